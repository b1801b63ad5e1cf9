// The data viewer's chart views, cursor texts, peak start and grid.
#include "viewer_views.h"

#include "kvd_fixture.h"
#include "qstring_print.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace lumeris::test {
namespace {

class ViewerViews : public ::testing::Test {
  protected:
    // The default locale is process-wide. With the C locale set here, the texts below can be
    // compared with a point as decimal separator, whatever the machine uses.
    ViewerViews() { QLocale::setDefault(QLocale::c()); }
    TSpectrumFileContent File = ParseSpectrumFile(KvdFile().Text(), "a.kvd").Content;
};

TEST_F(ViewerViews, EachViewShowsItsArraysWithItsTitles) {
    struct Row {
        int View;
        const char *Title;
        const char *Series1;
        // A reference, so that its address is that of the array inside File. A copy would make the
        // address comparison below fail for every view.
        const kv::T1DRealArray &Data;
        bool Overlays;
    };
    const auto &s = File.Series;
    for (const Row &r :
         {Row{0, "CCD Raw Data", "CCDRaw_Data_1", s[0].Raw, true},
          Row{1, "Calibrated Data", "Calib_Data_1", s[0].Calib, true},
          Row{2, "Dark Data", "Dark_Data", File.Dark, false}, Row{3, "Ref Data", "Ref_Data", File.Ref, false},
          Row{4, "Dark Subtracted Data", "DarkSub_Data_1", s[0].DarkSub, true},
          Row{5, "%T/R Data", "%T/R_Data_1", s[0].TvR, true},
          Row{6, "Absorbance Data", "Absorb_Data_1", s[0].Absorb, true},
          Row{7, "Absolute Irradiance Data", "Absolute_irrad_1", s[0].AbsIrrad, true}}) {
        SCOPED_TRACE(r.View);
        EXPECT_STREQ(ViewerView(r.View).ChartTitle, r.Title);
        EXPECT_STREQ(ViewerView(r.View).SeriesTitles[0], r.Series1);
        EXPECT_EQ(&ViewData(File, r.View, 0), &r.Data);
        EXPECT_TRUE(ViewShowsSeries(File, r.View, 0));
        // Dark and reference data belong to the file and not to a series, so views 2 and 3 have
        // nothing to overlay.
        EXPECT_EQ(ViewShowsSeries(File, r.View, 1), r.Overlays);
        EXPECT_EQ(ViewShowsSeries(File, r.View, 2), r.Overlays);
        EXPECT_EQ(ViewLeftAxisTitle(File, r.View), r.View == 7 ? "mW/(cm^2*nm)" : "Rel.");
    }
    EXPECT_STREQ(ViewerView(0).SeriesTitles[1], "CCDRAW_Data_2");
    EXPECT_EQ(&ViewData(File, 6, 2), &s[2].Absorb);
    EXPECT_THROW(ViewerView(8), std::out_of_range);
}

TEST_F(ViewerViews, OverlaysWithoutRawDataNeverShow) {
    // The two flags stand for series 1 and 2, so the index is the series number less one: series 1
    // is hidden here and series 2 shown.
    File.OverlayHasData = {false, true};
    EXPECT_FALSE(ViewShowsSeries(File, 1, 1));
    EXPECT_TRUE(ViewShowsSeries(File, 1, 2));
}

TEST_F(ViewerViews, CursorAnnotation) {
    EXPECT_EQ(CursorAnnotationText(1023.6, 2345.67891, XUnitPixel), "1024 , 2345.679");
    EXPECT_EQ(CursorAnnotationText(512.34567, 0.5, XUnitWavelength), "512.346 , 0.5");
    // A wavelength below one loses its leading zero (.25), while a value keeps it (0.5 in the line
    // before).
    EXPECT_EQ(CursorAnnotationText(0.25, 12, XUnitWavelength), ".25 , 12");
    const QRect chart(0, 0, 400, 300);
    // The text goes 10 pixels right of and below the point. If it would leave the chart it flips
    // to the other side: 350 + 10 + 80 = 440 is past 400, so x is 350 - 10 - 80 = 260; likewise y
    // is 290 - 10 - 20 = 260.
    EXPECT_EQ(AnnotationTopLeft({100, 100}, {80, 20}, chart), QPoint(110, 110));
    EXPECT_EQ(AnnotationTopLeft({350, 100}, {80, 20}, chart), QPoint(260, 110));
    EXPECT_EQ(AnnotationTopLeft({100, 290}, {80, 20}, chart), QPoint(110, 260));
}

TEST_F(ViewerViews, PeakSearchStartsAtThePixelUnderTheClick) {
    EXPECT_EQ(PeakStartPixel(File, 2.4, XUnitPixel), 2);
    // A click halfway between two pixels gives the lower one here. Pixel 4 is refused because the
    // file's four pixels are 0 to 3.
    EXPECT_EQ(PeakStartPixel(File, 2.5, XUnitPixel), 2);
    EXPECT_EQ(PeakStartPixel(File, 4, XUnitPixel), std::nullopt);
    EXPECT_EQ(PeakStartPixel(File, -3, XUnitPixel), std::nullopt);
    // In wavelengths the nearest pixel, not the wavelength as an index.
    EXPECT_EQ(PeakStartPixel(File, 401.2, XUnitWavelength), 1);
    EXPECT_EQ(PeakStartPixel(File, 403.4, XUnitWavelength), 3);
    EXPECT_EQ(PeakStartPixel(File, 500, XUnitWavelength), std::nullopt);
}

// What a screen reader says of the cursor: the pixel and its wavelength
// where there is one, the value in the view's unit.
TEST_F(ViewerViews, CursorReadoutNamesPixelWavelengthAndUnit) {
    EXPECT_EQ(CursorReadoutText(File, 1, 2.4, 501.25, XUnitPixel), "Pixel: 2, Wavelength: 402 nm, Value: 501.25 Rel.");
    // The readout names the wavelength of the pixel found, 401 nm, and not the 401.2 under the
    // cursor.
    EXPECT_EQ(CursorReadoutText(File, 7, 401.2, 0.5, XUnitWavelength),
              "Pixel: 1, Wavelength: 401 nm, Value: 0.5 mW/(cm^2*nm)");
    EXPECT_EQ(CursorReadoutText(File, 1, 9, 3, XUnitPixel), "Value: 3 Rel.");
}

TEST_F(ViewerViews, GridShowsEveryColumnWithDarkBeforeRef) {
    TSpectrumGridModel grid;
    // The grid works on the file behind this pointer: the raw value changed further down shows
    // without another SetFile. File must therefore outlive the grid's use of it.
    grid.SetFile(&File);
    EXPECT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.columnCount(), 22);
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), "Pixel");
    EXPECT_EQ(grid.headerData(14, Qt::Horizontal).toString(), "Dark Data");
    EXPECT_EQ(grid.headerData(15, Qt::Horizontal).toString(), "Ref Data");
    EXPECT_EQ(grid.headerData(21, Qt::Horizontal).toString(), "Abs Irrad__3");
    EXPECT_EQ(grid.CellText(2, 0), "2");
    EXPECT_EQ(grid.CellText(2, 1), "402");
    EXPECT_EQ(grid.CellText(2, 2), "202.25");   // CCD_1
    EXPECT_EQ(grid.CellText(2, 14), "1502.25"); // Dark: file column 15
    EXPECT_EQ(grid.CellText(2, 15), "1402.25"); // Ref: file column 14
    EXPECT_EQ(grid.data(grid.index(3, 21)).toString(), "2103.25");
    File.Series[0].Raw[1] = 1.5e-6;
    EXPECT_EQ(grid.CellText(1, 2), "1.5E-06");
}

TEST_F(ViewerViews, CopyTakesThePixelAndTheSelectedColumns) {
    TSpectrumGridModel grid;
    grid.SetFile(&File);
    // The order of selection does not matter: rows and columns come out ascending. The pixel
    // column leads although it was not selected, and no line end follows the last row.
    EXPECT_EQ(grid.CopyText({1, 0}, {3, 2}), "0\t200.25\t300.25\r\n1\t201.25\t301.25");
    EXPECT_EQ(grid.CopyText({3}, {0, 1}), "3\t403");
    EXPECT_EQ(grid.CopyText({}, {1}), "");
}

} // namespace
} // namespace lumeris::test
