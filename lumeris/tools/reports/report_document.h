// A prepared report: the texts of a TReportContent and the chart pictures,
// laid out once on A4 pages (portrait; margins left and right 10 mm, top
// 5 mm, bottom 10 mm) with the page header and footer on every page. The
// preview, the printer and the PDF export all draw the same pages, so what
// was captured when the report was made is what prints, however the charts
// change afterwards.
//
// Layout units are 1/96 inch. Text that does not fit on a page (the colour
// values, a long comment) goes on at the top of the next one, broken between
// lines; a picture that does not fit moves to the next page whole.
#pragma once

#include "report_texts.h"

#include <QImage>
#include <QPageLayout>
#include <QPicture>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;
class QTextDocument;

namespace lumeris {

// The bands the user chose to print; every band prints by default.
struct TReportBands {
    bool WorkPara = true;   // "Print Working Parameters"
    bool Chart = true;      // graph report: "Print Current Chart"
    bool ColorChart = true; // colour report: "Print CIE Color Charts"
    bool Spectrum = true;   // colour report: "Print Relative Spectrum Chart"
    bool CIEPara = true;    // colour report: "Print Calculated CIE Parameters"
    bool Comment = true;    // "Print User Commnets"
};

enum class ReportPicture { Chart, CIE1931, CIE1976, Spectrum };

// The size, in layout units, at which a report shows a picture: charts are
// drawn at this size, so their text has its on-screen size on paper.
QSize ReportPictureSize(ReportPicture Which);

struct TReportPictures {
    QPicture Chart;   // the graph report's chart
    QPicture CIE1931; // the colour report's charts
    QPicture CIE1976;
    QPicture Spectrum;
    QImage Logo; // at the right of the page header; none when null
};

class TReportDocument {
  public:
    TReportDocument(TReportContent Content, TReportPictures Pictures, TReportBands Bands);
    ~TReportDocument();
    TReportDocument(const TReportDocument &) = delete;
    TReportDocument &operator=(const TReportDocument &) = delete;

    const TReportContent &Content() const { return Content_; }
    int PageCount() const;

    // A4 portrait without margins: the pages draw their own.
    static QPageLayout PageLayout();
    // The paper in layout units.
    static QSizeF PaperSize();

    // Draws page Page (from 0) with Painter in layout units, the paper's
    // top left corner at the origin.
    void PaintPage(QPainter &Painter, int Page) const;
    // Every page on a device set up with PageLayout(); false when the
    // painter cannot start.
    bool Print(QPagedPaintDevice &Device) const;
    // The same on a printer, on whatever paper the user chose there.
    void Print(QPrinter &Printer) const;
    // A PDF of A4 pages, written whole or not at all. Throws
    // std::runtime_error naming the file and the reason.
    void ExportPdf(const QString &FileName) const;

  private:
    struct TextBlock;
    struct Placed;
    struct PageItems;

    void Layout();
    std::shared_ptr<TextBlock> MakeText(const std::vector<RichLine> &Lines, double Width, double PointSize,
                                        bool AllBold) const;
    void NewPage();
    void PlaceText(const std::shared_ptr<TextBlock> &Text, double Left, bool TopRule);
    // A band of pictures side by side, each at its rectangle within the band.
    void PlacePictures(const std::vector<std::pair<const QPicture *, QRectF>> &Band, double Height);
    void PaintSlice(QPainter &Painter, const Placed &Item) const;
    void PaintHeader(QPainter &Painter) const;
    void PaintFooter(QPainter &Painter, int Page) const;

    TReportContent Content_;
    TReportPictures Pictures_;
    TReportBands Bands_;
    std::vector<PageItems> Pages_;
    double Y_ = 0; // the next free line of the current page
};

} // namespace lumeris
