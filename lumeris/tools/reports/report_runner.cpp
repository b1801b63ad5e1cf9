#include "report_runner.h"

#include "chart.h"
#include "report_band_dialog.h"
#include "seams.h"
#include "spectrometer.h"

namespace lumeris {

namespace {

// The program's logo when its pictures are linked in (the application and
// the viewer program); reports of other hosts go without.
QImage ReportLogo() { return QImage(QStringLiteral(":/icons/korvane_logo.svg")); }

} // namespace

void RunReport(const ReportServices &Services, QWidget *Parent, TReportContent Content, TReportPictures Pictures) {
    TReportBandDialog bands(Content.Kind, Parent);
    if (Services.Dialogs.Exec(bands) != 1) return;
    TReportPreview preview(std::make_unique<TReportDocument>(std::move(Content), std::move(Pictures), bands.Bands()),
                           Services, Parent);
    Services.Dialogs.Exec(preview);
}

TReportPictures GraphReportPictures(Chart &Main) {
    TReportPictures p;
    p.Chart = Main.ToPicture(ReportPictureSize(ReportPicture::Chart));
    p.Logo = ReportLogo();
    return p;
}

TReportPictures ColourReportPictures(Chart &Chart1931, Chart &Chart1976, Chart &Spectrum) {
    TReportPictures p;
    p.CIE1931 = Chart1931.ToPicture(ReportPictureSize(ReportPicture::CIE1931));
    p.CIE1976 = Chart1976.ToPicture(ReportPictureSize(ReportPicture::CIE1976));
    p.Spectrum = Spectrum.ToPicture(ReportPictureSize(ReportPicture::Spectrum));
    p.Logo = ReportLogo();
    return p;
}

void PrintGraphReport(const ReportServices &Services, QWidget *Parent, const TSpectrometer &S,
                      const std::optional<std::vector<std::string>> &Comments, Chart &MainChart) {
    RunReport(Services, Parent, GraphReportContent(S, Comments), GraphReportPictures(MainChart));
}

void PrintColourReport(const ReportServices &Services, QWidget *Parent, const TSpectrometer &S,
                       const std::optional<std::vector<std::string>> &Comments, std::int32_t DisplayKind,
                       Chart &Chart1931, Chart &Chart1976, Chart &Spectrum) {
    // The texts first: an irradiance unit out of range stops the report
    // before anything is shown. The values are those of the arrays now
    // held, whatever view they were last computed for.
    TReportContent content = ColourReportContent(S, S.ColourOfSeries0(), Comments, DisplayKind);
    RunReport(Services, Parent, std::move(content), ColourReportPictures(Chart1931, Chart1976, Spectrum));
}

} // namespace lumeris
