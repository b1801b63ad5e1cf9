/*
 * Breaks a report into pages once and then paints those pages on whatever painter it is given. The
 * constructor runs Layout, which turns the texts into TextBlocks and puts slices of them, pictures
 * and rules on Pages_ as Placed items, with Y_ as the running position. PaintPage draws one page's
 * items between a header and a footer. Both Print functions call it page by page, and ExportPdf
 * uses the one for paged devices. Painting changes neither the pages nor their items, so it can be
 * repeated at different scales.
 */
#include "report_document.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <stdexcept>

namespace lumeris {

namespace {

constexpr double UnitsPerInch = 96;
// An inch is 25.4 mm, so 1 mm is about 3.78 units and the paper is about 794 units wide.
constexpr double Mm = UnitsPerInch / 25.4;

constexpr double PaperWidth = 210 * Mm;
constexpr double PaperHeight = 297 * Mm;
constexpr double Left = 10 * Mm;
constexpr double Right = PaperWidth - 10 * Mm;
constexpr double Top = 5 * Mm;
constexpr double Bottom = PaperHeight - 10 * Mm;
constexpr double Width = Right - Left;

constexpr double HeaderRule = Top + 17 * Mm;
constexpr double BodyTop = HeaderRule + 3 * Mm;
constexpr double FooterHeight = 6 * Mm;
// The body runs from 5 + 17 + 3 = 25 mm to 297 - 10 - 6 - 1 = 280 mm below the paper's top, which
// gives each page 255 mm, or about 964 units.
constexpr double BodyBottom = Bottom - FooterHeight - 1 * Mm;
constexpr double BandGap = 3 * Mm;
constexpr double PictureGap = 4 * Mm;
constexpr double TabStop = 40 * Mm;

constexpr double BodyPoints = 10;
constexpr double TitlePoints = 14;
constexpr double FooterPoints = 8;

// Text is laid out for this device, whatever it is drawn on later, so every
// output breaks the pages alike.
QPaintDevice &LayoutDevice() {
    // One pixel is enough, as only the resolution counts: 96 / 0.0254 rounds to 3780 dots per
    // metre, which is 96 per inch. It is static because the text layouts keep a pointer to it.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(UnitsPerInch / 0.0254));
        image.setDotsPerMeterY(qRound(UnitsPerInch / 0.0254));
        return image;
    }();
    return device;
}

// QSize holds whole numbers, so the 190 mm of Width, 718.1 units, become 718.
QSize SizeOf(double W, double H) { return QSize(qRound(W), qRound(H)); }

// Scales Painter from layout units to Device's pixels.
void ScaleToDevice(QPainter &Painter, const QPaintDevice &Device) {
    // A device of 1200 dots per inch gets the factor 1200 / 96 = 12.5.
    Painter.scale(Device.logicalDpiX() / UnitsPerInch, Device.logicalDpiY() / UnitsPerInch);
}

// Width and height are scaled separately, so a picture keeps its shape only if Target has the
// proportions of its bounding rectangle. An empty rectangle returns early, before its sides are
// used as divisors.
void DrawPicture(QPainter &Painter, const QPicture &Picture, const QRectF &Target) {
    const QRect bounds = Picture.boundingRect();
    if (Picture.isNull() || bounds.isEmpty()) return;
    Painter.save();
    Painter.translate(Target.topLeft());
    Painter.scale(Target.width() / bounds.width(), Target.height() / bounds.height());
    // A picture scales itself from the resolution it was recorded at to its
    // device's when played; the painter has done that already.
    const QPaintDevice &device = *Painter.device();
    // An empty picture is made just to ask for the recording resolution. If that is 96 and the
    // device has 1200, the factor is 0.08, which undoes the 12.5 that playing adds.
    const QPicture recorded;
    Painter.scale(double(recorded.logicalDpiX()) / device.logicalDpiX(),
                  double(recorded.logicalDpiY()) / device.logicalDpiY());
    Painter.translate(-bounds.topLeft());
    Painter.drawPicture(0, 0, Picture);
    Painter.restore();
}

} // namespace

// A text laid out once, and the top and bottom of each of its lines, where
// it may break between pages.
struct TReportDocument::TextBlock {
    std::unique_ptr<QTextDocument> Doc;
    // In units from the top of the document and in reading order, which PlaceText relies on when
    // it counts the lines that fit.
    std::vector<std::pair<double, double>> Lines;
};

// One thing on a page: a slice of a text, a picture, or a rule.
struct TReportDocument::Placed {
    enum class Kind { Text, Picture, Rule } What = Kind::Rule;
    // In layout units on the page. A rule uses just the top edge.
    QRectF Rect;
    // Shared, because a text that runs over several pages has an item on each of them, all using
    // one block.
    std::shared_ptr<TextBlock> Text;
    double SliceTop = 0; // the part of Text shown, in its own coordinates
    // Not owned: it points into Pictures_, which stays in place because the document cannot be
    // copied or moved.
    const QPicture *Picture = nullptr;
};

// The order of placing is also the order of painting.
struct TReportDocument::PageItems {
    std::vector<Placed> Items;
};

QSize ReportPictureSize(ReportPicture Which) {
    switch (Which) {
    case ReportPicture::Chart: return SizeOf(Width, 120 * Mm);
    case ReportPicture::CIE1931:
    // Two squares and the gap fill the width: (190 - 4) / 2 = 93 mm each, 351 units after
    // rounding.
    case ReportPicture::CIE1976: return SizeOf((Width - PictureGap) / 2, (Width - PictureGap) / 2);
    case ReportPicture::Spectrum: return SizeOf(Width, 70 * Mm);
    }
    // Reached only by a value outside the enumeration; the QSize is then invalid, with both sides
    // -1.
    return {};
}

TReportDocument::TReportDocument(TReportContent Content, TReportPictures Pictures, TReportBands Bands)
    : Content_(std::move(Content)), Pictures_(std::move(Pictures)), Bands_(Bands) {
    // Runs once the members are filled, because the placed items keep pointers into Pictures_.
    Layout();
}

// Defined here, where PageItems and the types it holds are complete, as destroying Pages_
// requires.
TReportDocument::~TReportDocument() = default;

int TReportDocument::PageCount() const { return static_cast<int>(Pages_.size()); }

QPageLayout TReportDocument::PageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
}

QSizeF TReportDocument::PaperSize() { return {PaperWidth, PaperHeight}; }

// Makes one text block for each RichLine and then records where the laid out lines fall. Wrapping
// at TextWidth can split a block, so the result may hold more lines than were passed in. AllBold
// overrides the Bold of the single runs.
std::shared_ptr<TReportDocument::TextBlock>
TReportDocument::MakeText(const std::vector<RichLine> &Lines, double TextWidth, double PointSize, bool AllBold) const {
    auto block = std::make_shared<TextBlock>();
    block->Doc = std::make_unique<QTextDocument>();
    QTextDocument &doc = *block->Doc;
    // Point sizes become units through this device: 10 points are 10 * 96 / 72 = 13.3 units.
    // Without it the sizes would depend on the screen.
    doc.documentLayout()->setPaintDevice(&LayoutDevice());
    // Uses the font's unrounded widths, so the line breaks suit any output scale.
    doc.setUseDesignMetrics(true);
    doc.setDocumentMargin(0);
    QFont font;
    font.setPointSizeF(PointSize);
    doc.setDefaultFont(font);
    doc.setTextWidth(TextWidth);
    // Wide tab stops keep the columns of the colour rendering grid aligned.
    QTextOption option = doc.defaultTextOption();
    option.setTabStopDistance(TabStop);
    doc.setDefaultTextOption(option);

    QTextCursor cursor(&doc);
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        // A new document already has one empty block, which takes the first line. Inserting one
        // there too would put a blank line on top.
        if (i > 0) cursor.insertBlock();
        for (const TextRun &run : Lines[i]) {
            QTextCharFormat format;
            format.setFontWeight(run.Bold || AllBold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.Italic);
            format.setFontUnderline(run.Underline);
            // Inserted as text: nothing a user typed is read as markup.
            cursor.insertText(run.Text, format);
        }
    }
    doc.documentLayout()->documentSize(); // lays the whole text out
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *layout = b.layout();
        for (int l = 0; l < layout->lineCount(); ++l) {
            const QTextLine line = layout->lineAt(l);
            // A line knows its place only within its block, so the block's own position is added.
            const double top = layout->position().y() + line.y();
            block->Lines.emplace_back(top, top + line.height());
        }
    }
    return block;
}

// The Place functions write to Pages_.back(), so a page must exist before they run. Layout calls
// this first, and a report without any bands still has one page.
void TReportDocument::NewPage() {
    Pages_.emplace_back();
    Y_ = BodyTop;
}

void TReportDocument::PlaceText(const std::shared_ptr<TextBlock> &Text, double At, bool TopRule) {
    if (TopRule) {
        // Asks for 3 mm although the rule moves Y_ by only 1 mm, so at least 2 mm stay free below
        // it.
        if (Y_ + 3 * Mm > BodyBottom) NewPage();
        Pages_.back().Items.push_back({Placed::Kind::Rule, QRectF(At, Y_, Right - At, 0), nullptr, 0, nullptr});
        Y_ += 1 * Mm;
    }
    const auto &lines = Text->Lines;
    std::size_t i = 0;
    while (i < lines.size()) {
        std::size_t j = i;
        while (j < lines.size() && lines[j].second - lines[i].first <= BodyBottom - Y_) ++j;
        if (j == i) {
            // Only a page with nothing in its body has Y_ at BodyTop, so a line that does not fit
            // is tried again on a new page just once.
            if (Y_ > BodyTop) {
                NewPage();
                continue;
            }
            j = i + 1; // a line taller than a page: it is clipped, never lost in a loop
        }
        const double top = lines[i].first, height = lines[j - 1].second - top;
        Pages_.back().Items.push_back(
            {Placed::Kind::Text, QRectF(At, Y_, Text->Doc->textWidth(), height), Text, top, nullptr});
        Y_ += height;
        i = j;
        // Asked only while lines remain; a text ending at the foot of a page leaves no blank page
        // behind.
        if (i < lines.size()) NewPage();
    }
    // This may push Y_ past BodyBottom. The next band then finds no room and starts a page itself.
    Y_ += BandGap;
}

// The test against BodyTop keeps a band taller than the body from leaving an empty page: on a
// fresh page it is placed as it is. The rectangles count from the top of the band, so Y_ is added
// to each.
void TReportDocument::PlacePictures(const std::vector<std::pair<const QPicture *, QRectF>> &Band, double Height) {
    if (Y_ + Height > BodyBottom && Y_ > BodyTop) NewPage();
    for (const auto &[picture, rect] : Band)
        Pages_.back().Items.push_back({Placed::Kind::Picture, rect.translated(0, Y_), nullptr, 0, picture});
    Y_ += Height + BandGap;
}

void TReportDocument::Layout() {
    NewPage();
    if (Bands_.WorkPara)
        PlaceText(MakeText({{{"Working Parameters:", true}}, Content_.WorkPara}, Width, BodyPoints, false), Left,
                  false);
    // The kind is checked before the flags, since the flags of the other kind may well be true:
    // that is their default.
    if (Content_.Kind == ReportKind::Graph) {
        if (Bands_.Chart) {
            const QSize size = ReportPictureSize(ReportPicture::Chart);
            PlacePictures({{&Pictures_.Chart, QRectF(QPointF(Left, 0), size)}}, size.height());
        }
    } else {
        if (Bands_.ColorChart) {
            const QSize size = ReportPictureSize(ReportPicture::CIE1931);
            // The second chart is placed from the right margin, so both outer edges line up with
            // the text and the gap falls in the middle.
            PlacePictures({{&Pictures_.CIE1931, QRectF(QPointF(Left, 0), size)},
                           {&Pictures_.CIE1976, QRectF(QPointF(Right - size.width(), 0), size)}},
                          size.height());
        }
        if (Bands_.Spectrum) {
            const QSize size = ReportPictureSize(ReportPicture::Spectrum);
            PlacePictures({{&Pictures_.Spectrum, QRectF(QPointF(Left, 0), size)}}, size.height());
        }
        if (Bands_.CIEPara) {
            std::vector<RichLine> lines;
            // Each string becomes a line of a single run, made bold by the AllBold argument below.
            for (const QString &line : Content_.CIELines) lines.push_back({{line}});
            PlaceText(MakeText(lines, Width, BodyPoints, true), Left, true);
        }
    }
    if (Bands_.Comment && !Content_.Comments.empty())
        PlaceText(MakeText(Content_.Comments, Width, BodyPoints, false), Left, false);
}

// The header is not among the placed items: its texts are laid out again each time a page is
// painted. The alignment is set on the finished document, which takes it up before drawing.
void TReportDocument::PaintHeader(QPainter &Painter) const {
    const auto draw = [&](const QString &Text, double X, double Y, double W, double Points, Qt::Alignment Align) {
        const auto block = MakeText({{{Text, true}}}, W, Points, true);
        QTextOption option = block->Doc->defaultTextOption();
        option.setAlignment(Align);
        block->Doc->setDefaultTextOption(option);
        Painter.save();
        Painter.translate(X, Y);
        block->Doc->drawContents(&Painter);
        Painter.restore();
    };
    double logoWidth = 0;
    if (!Pictures_.Logo.isNull()) {
        const double h = 14 * Mm;
        // Keeps the logo's proportions at a height of 14 mm. An image of 300 by 100 pixels becomes
        // 42 mm wide and leaves 148 mm for the title.
        logoWidth = h * Pictures_.Logo.width() / Pictures_.Logo.height();
        Painter.drawImage(QRectF(Right - logoWidth, Top, logoWidth, h), Pictures_.Logo);
    }
    draw(QString::fromLatin1(ReportTitle), Left, Top, Width - logoWidth, TitlePoints, Qt::AlignLeft);
    draw(Content_.ModuleNo, Left, Top + 9 * Mm, Width / 2, BodyPoints, Qt::AlignLeft);
    // A box half as wide as the body that starts a quarter of the way in is centred on the page.
    if (Content_.Kind == ReportKind::Colour)
        draw(Content_.DisplayOption, Left + Width / 4, Top + 9 * Mm, Width / 2, BodyPoints, Qt::AlignHCenter);
    Painter.drawLine(QPointF(Left, HeaderRule), QPointF(Right, HeaderRule));
}

void TReportDocument::PaintFooter(QPainter &Painter, int Page) const {
    const QLocale locale;
    // The time is taken from the content and not from the clock, so pages painted later carry the
    // same stamp.
    const QString stamp = locale.toString(Content_.Printed.date(), QLocale::ShortFormat) + "-" +
                          locale.toString(Content_.Printed.time(), QStringLiteral("HH:mm:ss"));
    const double y = Bottom - FooterHeight;
    for (const auto &[text, align] :
         {std::pair{stamp, Qt::AlignLeft}, std::pair{"p" + QString::number(Page + 1), Qt::AlignRight}}) {
        const auto block = MakeText({{{text}}}, Width, FooterPoints, false);
        QTextOption option = block->Doc->defaultTextOption();
        option.setAlignment(align);
        block->Doc->setDefaultTextOption(option);
        Painter.save();
        Painter.translate(Left, y);
        block->Doc->drawContents(&Painter);
        Painter.restore();
    }
}

// The lines of a text that the slice holds, and no others: a line of the
// next page is not even drawn clipped, so the PDF's text holds each line once.
void TReportDocument::PaintSlice(QPainter &Painter, const Placed &Item) const {
    const QTextDocument &doc = *Item.Text->Doc;
    // Half a unit inside the slice, so that the lines touching it stay out.
    const QRectF slice(0, Item.SliceTop + 0.5, Item.Rect.width(), Item.Rect.height() - 1);
    Painter.save();
    // Shifts the whole document so that SliceTop falls on the item's top edge. A slice from 400
    // placed at BodyTop, about 94.5, moves the document's origin to -305.5.
    Painter.translate(Item.Rect.left(), Item.Rect.top() - Item.SliceTop);
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // A block that crosses a page end meets the slices of both pages and is drawn on each,
        // with the slice as the clip that selects its lines.
        const QRectF box = doc.documentLayout()->blockBoundingRect(b);
        // A block's layout keeps its own place in the document.
        if (box.intersects(slice)) b.layout()->draw(&Painter, QPointF(), {}, slice);
    }
    Painter.restore();
}

void TReportDocument::PaintPage(QPainter &Painter, int Page) const {
    // at() throws std::out_of_range for a page that does not exist; a negative number turns into a
    // huge index and throws too.
    const auto &page = Pages_.at(static_cast<std::size_t>(Page));
    Painter.save();
    // The pen scales with the painter, so lines are 0.75 units, about 0.2 mm, thick on A4 from any
    // device.
    Painter.setPen(QPen(Qt::black, 0.75));
    PaintHeader(Painter);
    for (const Placed &item : page.Items) {
        switch (item.What) {
        case Placed::Kind::Rule: Painter.drawLine(item.Rect.topLeft(), item.Rect.topRight()); break;
        case Placed::Kind::Picture: DrawPicture(Painter, *item.Picture, item.Rect); break;
        case Placed::Kind::Text: PaintSlice(Painter, item); break;
        }
    }
    PaintFooter(Painter, Page);
    Painter.restore();
}

bool TReportDocument::Print(QPagedPaintDevice &Device) const {
    QPainter painter;
    if (!painter.begin(&Device)) return false;
    ScaleToDevice(painter, Device);
    for (int p = 0; p < PageCount(); ++p) {
        // The device opens with its first page ready, so a call before page 0 would leave a blank
        // sheet.
        if (p > 0) Device.newPage();
        PaintPage(painter, p);
    }
    return painter.end();
}

void TReportDocument::Print(QPrinter &Printer) const {
    // The pages are drawn from the paper's corner, margins included.
    Printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&Printer)) return;
    // Fitted to the paper the user chose, never cut.
    const QRectF paper = Printer.paperRect(QPrinter::DevicePixel);
    // The smaller ratio wins, so both sides fit. On US Letter, 216 by 279 mm, the height decides,
    // and the report comes out at 279 / 297 = 0.94 of its A4 size.
    const double scale = std::min(paper.width() / PaperWidth, paper.height() / PaperHeight);
    painter.scale(scale, scale);
    for (int p = 0; p < PageCount(); ++p) {
        if (p > 0) Printer.newPage();
        PaintPage(painter, p);
    }
    painter.end();
}

void TReportDocument::ExportPdf(const QString &FileName) const {
    const auto fail = [&](const QString &Reason) {
        throw std::runtime_error(QStringLiteral("Cannot save %1: %2").arg(FileName, Reason).toStdString());
    };
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // leaves an earlier report of that name intact.
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly)) fail(file.errorString());
    {
        // The writer has a block of its own, so it is destroyed and done with the file before
        // commit() closes it.
        QPdfWriter pdf(&file);
        pdf.setCreator(QStringLiteral("Lumeris"));
        pdf.setTitle(QString::fromLatin1(ReportTitle));
        pdf.setResolution(1200);
        pdf.setPageLayout(PageLayout());
        if (!Print(pdf)) {
            file.cancelWriting();
            fail(QStringLiteral("the report could not be drawn"));
        }
    }
    // Write errors on the way, such as a full disk, are remembered by QSaveFile and make commit()
    // fail.
    if (!file.commit()) fail(file.errorString());
}

} // namespace lumeris
