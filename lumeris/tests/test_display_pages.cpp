// The display's table and CIE pages in the main window at its default size,
// on the recording fake library with a sensor of 3648 pixels and frames
// delivered through the frame callback: the table lists every pixel, is
// refreshed only while it shows and copies its selection as tab-separated
// text; the CIE page puts the markers of a D65-like spectrum and of a
// 520 nm line where the diagrams draw those chromaticities. Pictures of
// both pages go to the artefacts folder.
#include "chart.h"
#include "cx_colorchart.h"
#include "delivered_frame.h"
#include "device_hookers.h"
#include "fixed_column_table.h"
#include "frame_display.h"
#include "frm_main_session.h"
#include "spectrometer.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyledItemDelegate>
#include <QtTest>

#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace lumeris;
using namespace lumeris::test;

namespace {

constexpr int Pixels = 3648;
// Pixel i looks at 340 + 0.14 i nm: the sensor spans 340..850 nm.
constexpr double FirstNm = 340, NmPerPixel = 0.14;

double PixelNm(int Pixel) { return FirstNm + NmPerPixel * Pixel; }

// The main window as it starts, at its default size, on a calibrated sensor.
struct Pages {
    Pages() {
        s.Quellan.Property.PixelCount = Pixels;
        s.Quellan.HasWavCal = true;
        s.Quellan.WavCoefs = {FirstNm, NmPerPixel, 0, 0, -FirstNm / NmPerPixel, 1 / NmPerPixel, 0, 0};
        s.Quellan.AICValid = true;
        w = s.Open();
        QCoreApplication::sendPostedEvents(w.get());
        w->show();
    }
    TFrameDisplay &Display() const { return *w->FrameDisplay(); }
    QAction *Button(const char *Name) const { return w->findChild<QAction *>(QLatin1String(Name)); }
    template <class T> T &Control(const char *Name) const {
        T *c = w->findChild<T *>(QLatin1String(Name));
        if (!c) qFatal("no control %s", Name);
        return *c;
    }
    // One frame of these values, grabbed and shown as the user grabs it.
    void Grab(const std::vector<double> &Values) {
        Button("TBtnGrabOnce")->trigger();
        w->AllowGuiUpdate();
        Frame f(Values);
        const TSpectrometerFrameProperty prop{1, s.G.Spectrometer->Exposure, 1, 0, 0, 0, 0};
        OnDeviceFrame(1, Pixels, &prop, f.Records, KV_FRAME_RECORD_SLOTS - 1);
    }

    Session s;
    std::unique_ptr<TFrmMain> w;
};

QString Artefact(const QString &Name) {
    return qEnvironmentVariable("KV_ARTEFACTS_DIR", QStringLiteral(".")) + u'/' + Name;
}

// ---- Spectra and chromaticities ---------------------------------------------------

struct ChartPoint {
    double X, Y;
};

// CIE 015: u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).
ChartPoint ToUV(ChartPoint P) {
    const double d = -2 * P.X + 12 * P.Y + 3;
    return {4 * P.X / d, 9 * P.Y / d};
}

// CIE illuminant D65 from the CIE's own 1 nm table, at each pixel's wavelength.
std::vector<double> D65Spectrum() {
    std::ifstream in(KV_D65_CSV);
    std::map<int, double> table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        int nm = 0;
        char comma = 0;
        double value = 0;
        if (fields >> nm >> comma >> value) table[nm] = value;
    }
    std::vector<double> v(Pixels);
    for (int i = 0; i < Pixels; ++i) {
        const double nm = PixelNm(i);
        const int below = static_cast<int>(std::floor(nm));
        if (!table.count(below) || !table.count(below + 1)) continue;
        v[static_cast<std::size_t>(i)] = table[below] + (nm - below) * (table[below + 1] - table[below]);
    }
    return v;
}

// A line far narrower than the colour grid's 1 nm steps.
std::vector<double> Line(double Nm) {
    std::vector<double> v(Pixels);
    for (int i = 0; i < Pixels; ++i)
        v[static_cast<std::size_t>(i)] = std::exp(-std::pow((PixelNm(i) - Nm) / 0.3, 2) / 2);
    return v;
}

// ---- Pictures ------------------------------------------------------------------------

bool IsWhite(QRgb C) { return qRed(C) > 245 && qGreen(C) > 245 && qBlue(C) > 245; }

int Distance(QRgb A, QRgb B) {
    return std::abs(qRed(A) - qRed(B)) + std::abs(qGreen(A) - qGreen(B)) + std::abs(qBlue(A) - qBlue(B));
}

// The centre of what the marker changed in the picture, within Reach of Near.
std::optional<QPointF> MarkerCentre(const QImage &Bare, const QImage &Marked, QPointF Near, int Reach) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = qRound(Near.y()) - Reach; y <= qRound(Near.y()) + Reach; ++y)
        for (int x = qRound(Near.x()) - Reach; x <= qRound(Near.x()) + Reach; ++x)
            if (Bare.valid(x, y) && Distance(Bare.pixel(x, y), Marked.pixel(x, y)) > 90) {
                sx += x;
                sy += y;
                ++n;
            }
    if (n == 0) return std::nullopt;
    return QPointF(sx / n, sy / n);
}

// The colour the diagram picture holds at a point of its chart.
QRgb DiagramColour(const QImage &Diagram, ChartPoint P) {
    const int x = static_cast<int>(P.X / CX_CHART_AXIS_MAX * Diagram.width());
    const int y = static_cast<int>((1 - P.Y / CX_CHART_AXIS_MAX) * Diagram.height());
    return Diagram.pixel(std::clamp(x, 0, Diagram.width() - 1), std::clamp(y, 0, Diagram.height() - 1));
}

// Whether the diagram is drawn within Reach pixels of a point.
bool OnDiagram(const QImage &Picture, QPointF At, int Reach) {
    for (int dy = -Reach; dy <= Reach; ++dy)
        for (int dx = -Reach; dx <= Reach; ++dx) {
            const int x = qRound(At.x()) + dx, y = qRound(At.y()) + dy;
            if (Picture.valid(x, y) && !IsWhite(Picture.pixel(x, y))) return true;
        }
    return false;
}

QImage Picture(Chart &C) {
    C.ReplotNow();
    return C.grab().toImage();
}

} // namespace

class TestDisplayPages : public QObject {
    Q_OBJECT

  private slots:
    void tableOfTheWholeSensor();
    void aFrameRepaintsOnlyTheChangedCellsOnScreen();
    void cieMarkersLandOnTheDiagrams_data();
    void cieMarkersLandOnTheDiagrams();
    void ciePageAsTheUserSeesIt();
    void ciePageBuiltOnlyWhileShown();
};

void TestDisplayPages::tableOfTheWholeSensor() {
    Pages p;
    std::vector<double> values(Pixels);
    for (int i = 0; i < Pixels; ++i) values[static_cast<std::size_t>(i)] = 1000.5 + i;
    p.Grab(values);
    auto &grid = p.Control<TFixedColumnTableView>("GridData");
    QAbstractItemModel &model = *grid.model();
    QCOMPARE(model.rowCount(), Pixels);
    QCOMPARE(model.columnCount(), 22);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Pixel"));
    QCOMPARE(model.headerData(14, Qt::Horizontal).toString(), QStringLiteral("Dark Data"));

    // Hidden, the table is not refreshed; shown, all of it and then the
    // columns of the current series per frame.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const auto changedColumns = [&] {
        std::set<int> columns;
        for (const auto &args : changed)
            for (int c = args[0].value<QModelIndex>().column(); c <= args[1].value<QModelIndex>().column(); ++c)
                columns.insert(c);
        changed.clear();
        return columns;
    };
    p.Grab(values);
    QVERIFY(changedColumns().empty());
    p.Button("TBtnViewTable")->trigger();
    QCOMPARE(p.Display().Page(), TDisplayPage::Table);
    QCOMPARE(changedColumns().size(), 20u);
    values.back() = 7.25;
    p.Grab(values);
    QCOMPARE(changedColumns(), (std::set<int>{2, 5, 8, 11, 16, 19}));
    QCOMPARE(model.index(Pixels - 1, 2).data().toString(), QStringLiteral("7.25"));
    QCOMPARE(model.index(Pixels - 1, 1).data().toString(), QStringLiteral("850.58"));

    // The selection, by Ctrl+C and by the pop-up menu's "Copy".
    p.w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.w.get()));
    grid.setFocus();
    grid.selectionModel()->select(QItemSelection(model.index(1, 2), model.index(2, 3)),
                                  QItemSelectionModel::ClearAndSelect);
    const QString copied = QStringLiteral("1\t1001.5\t0\r\n2\t1002.5\t0");
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(&grid, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
    auto *popup = grid.findChild<QMenu *>(QStringLiteral("PopupGridData"));
    QVERIFY(popup);
    QAction *copy = popup->findChild<QAction *>(QStringLiteral("GridDataCopytoClipbrd"));
    QVERIFY(copy && popup->actions().contains(copy));
    QCOMPARE(copy->text(), QStringLiteral("Copy"));
    QGuiApplication::clipboard()->clear();
    copy->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);

    // The pixel column stays in sight at the far right and at the last row.
    QTableView &fixed = grid.FixedColumn();
    QCOMPARE(fixed.selectionModel(), grid.selectionModel());
    grid.scrollTo(model.index(Pixels - 1, 21));
    QVERIFY(grid.horizontalScrollBar()->value() > 0);
    QCOMPARE(fixed.verticalScrollBar()->value(), grid.verticalScrollBar()->value());
    QVERIFY(fixed.isVisible() && !fixed.isColumnHidden(0) && fixed.isColumnHidden(1));
    QCOMPARE(fixed.geometry().left(), grid.frameWidth());
    QCOMPARE(fixed.columnWidth(0), grid.columnWidth(0));
    // The last cell is not hidden under the pixel column.
    QVERIFY(grid.visualRect(model.index(Pixels - 1, 21)).left() >= grid.columnWidth(0));
    QCoreApplication::processEvents(); // the layouts and the queued redraws
    QVERIFY(p.w->grab().save(Artefact(QStringLiteral("display_table_page.png"))));
    QVERIFY(p.s.Messages.Errors.empty());
}

namespace {

// Paints as the view's own delegate does and notes each cell it paints.
class PaintedCells final : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override {
        Cells.insert({Index.row(), Index.column()});
        QStyledItemDelegate::paint(Painter, Option, Index);
    }
    mutable std::set<std::pair<int, int>> Cells;
};

} // namespace

void TestDisplayPages::aFrameRepaintsOnlyTheChangedCellsOnScreen() {
    Pages p;
    std::vector<double> values(Pixels, 1000.5);
    p.Grab(values);
    p.Button("TBtnViewTable")->trigger();
    auto &grid = p.Control<TFixedColumnTableView>("GridData");
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum() / 2);
    auto *table = new PaintedCells(&grid);
    auto *fixed = new PaintedCells(&grid);
    grid.setItemDelegate(table);
    grid.FixedColumn().setItemDelegate(fixed);
    QTRY_VERIFY(!table->Cells.empty() && !fixed->Cells.empty());
    QCoreApplication::processEvents(); // the paints already queued
    table->Cells.clear();
    fixed->Cells.clear();

    // Series 1 changes: its six columns, and of them only the rows shown.
    values.assign(Pixels, 2000.25);
    p.Grab(values);
    QTRY_VERIFY(!table->Cells.empty());
    const QRect shown = grid.viewport()->rect();
    const int top = grid.rowAt(shown.top()), bottom = grid.rowAt(shown.bottom());
    std::set<std::pair<int, int>> expected;
    for (int column : {2, 5, 8, 11, 16, 19}) {
        const int left = grid.columnViewportPosition(column);
        if (left + grid.columnWidth(column) <= 0 || left > shown.right()) continue;
        for (int row = top; row <= bottom; ++row) expected.insert({row, column});
    }
    QVERIFY(!expected.empty());
    QCOMPARE(table->Cells, expected);
    QVERIFY(fixed->Cells.empty());
    const auto [row, column] = *expected.begin();
    QCOMPARE(grid.model()->index(row, column).data().toString(), QStringLiteral("2000.25"));
}

void TestDisplayPages::cieMarkersLandOnTheDiagrams_data() {
    QTest::addColumn<QString>("spectrum");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("u");
    QTest::addColumn<double>("v");
    // The D65 white point (CIE 015) and the CIE 1931 2° spectrum locus.
    QTest::newRow("D65") << "D65" << 0.3127 << 0.3290 << 0.1978 << 0.4683;
    const ChartPoint locus520{0.0743, 0.8338}, locus540{0.2296, 0.7543};
    QTest::newRow("520 nm") << "520" << locus520.X << locus520.Y << ToUV(locus520).X << ToUV(locus520).Y;
    QTest::newRow("540 nm") << "540" << locus540.X << locus540.Y << ToUV(locus540).X << ToUV(locus540).Y;
}

// Each marker sits at its chromaticity on the chart's axes and on the
// diagram's point for it: the white point's colour under D65, the outline of
// the locus under a spectral line. The CIE 1931 chart's axes end at 0.8, so
// the 520 nm point (y 0.834) lies above that chart.
void TestDisplayPages::cieMarkersLandOnTheDiagrams() {
    QFETCH(QString, spectrum);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, u);
    QFETCH(double, v);
    Pages p;
    p.Button("TBtnViewCIEGraph")->trigger();
    QCOMPARE(p.Display().Page(), TDisplayPage::CIE);
    QCOMPARE(p.Display().DisplayKind(), int(dkDarkSubtracted));
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    auto &chart1931 = p.Control<Chart>("Chart1931");
    auto &chart1976 = p.Control<Chart>("Chart1976");
    const QImage bare1931 = Picture(chart1931), bare1976 = Picture(chart1976);

    p.Control<QCheckBox>("CheckBoxCIE").setChecked(true);
    QVERIFY(p.s.G.Spectrometer->CIEFlag);
    p.Grab(spectrum == "D65" ? D65Spectrum() : Line(spectrum.toDouble()));
    const TSpectrometer &s = *p.s.G.Spectrometer;
    QVERIFY2(std::abs(s.DarkSubX - x) < 5e-4 && std::abs(s.DarkSubY - y) < 5e-4,
             qPrintable(QStringLiteral("x, y = %1, %2").arg(s.DarkSubX).arg(s.DarkSubY)));
    QVERIFY2(std::abs(s.DarkSubU - u) < 5e-4 && std::abs(s.DarkSubV - v) < 5e-4,
             qPrintable(QStringLiteral("u', v' = %1, %2").arg(s.DarkSubU).arg(s.DarkSubV)));
    const QStringList memo = p.Control<QPlainTextEdit>("MemoCIEInfo").toPlainText().split(u'\n');
    QCOMPARE(memo.value(0), QStringLiteral("CIE 1931 Coordinates:"));
    QVERIFY(memo.value(1).startsWith(QStringLiteral("    x: ")));
    QCOMPARE(QLocale().toDouble(memo.value(1).mid(7)), s.DarkSubX);

    const ChartPoint xy{x, y}, uv{u, v};
    const struct {
        Chart &Target;
        const QImage &Bare;
        ChartPoint Point;
        int System;
    } charts[] = {{chart1931, bare1931, xy, 0}, {chart1976, bare1976, uv, 2}};
    for (const auto &c : charts) {
        const QString where = spectrum + (c.System == 0 ? " on the 1931 chart" : " on the 1976 chart");
        const QPointF at(c.Target.XToPixel(c.Point.X), c.Target.YToPixel(c.Point.Y));
        const QImage marked = Picture(c.Target);
        if (!QRectF(c.Target.PlotArea()).contains(at)) {
            QVERIFY2(spectrum == "520" && c.System == 0, qPrintable(where + " lies off the chart"));
            QVERIFY(at.y() < c.Target.PlotArea().top());
            continue;
        }
        const auto centre = MarkerCentre(c.Bare, marked, at, 8);
        QVERIFY2(centre, qPrintable(where + ": no marker drawn"));
        QVERIFY2(std::hypot(centre->x() - at.x(), centre->y() - at.y()) <= 1.5,
                 qPrintable(QStringLiteral("%1: marker at %2, %3 instead of %4, %5")
                                .arg(where)
                                .arg(centre->x())
                                .arg(centre->y())
                                .arg(at.x())
                                .arg(at.y())));
        if (spectrum == "D65") {
            // The white point is white on the diagram as on the screen: around
            // it the diagram shows the tints its picture holds there.
            const QImage diagram = CX_ColorChart(c.System, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0);
            const std::pair<double, double> steps[] = {{0.06, 0}, {-0.06, 0}, {0, 0.06}, {0, -0.06}};
            int tinted = 0;
            for (const auto &[dx, dy] : steps) {
                const ChartPoint probe{c.Point.X + dx, c.Point.Y + dy};
                const QRgb shown = c.Bare.pixel(qRound(c.Target.XToPixel(probe.X)), qRound(c.Target.YToPixel(probe.Y)));
                const QRgb want = DiagramColour(diagram, probe);
                QVERIFY2(Distance(shown, want) < 60, qPrintable(where + ": the diagram shows " + QColor(shown).name() +
                                                                ", its picture holds " + QColor(want).name()));
                tinted += !IsWhite(shown);
            }
            QVERIFY2(tinted >= 3, qPrintable(where + ": no tints around the white point"));
        } else {
            // On the locus: away from the white point the diagram ends within
            // a few pixels of the marker, and towards it the diagram goes on.
            const ChartPoint white = c.System == 0 ? ChartPoint{0.3127, 0.3290} : ChartPoint{0.1978, 0.4683};
            const QPointF whiteAt(c.Target.XToPixel(white.X), c.Target.YToPixel(white.Y));
            const QPointF out = (at - whiteAt) / std::hypot(at.x() - whiteAt.x(), at.y() - whiteAt.y());
            const auto ends = [&](double From, double To) {
                for (double t = From; t <= To; t += 0.5)
                    if (IsWhite(c.Bare.pixel((at + t * out).toPoint()))) return true;
                return false;
            };
            QVERIFY2(OnDiagram(c.Bare, at, 1), qPrintable(where + ": off the locus"));
            QVERIFY2(ends(0, 5), qPrintable(where + ": the diagram reaches beyond the locus point"));
            QVERIFY2(!ends(-12, -3), qPrintable(where + ": the diagram is not drawn inside the locus point"));
        }
    }
    QVERIFY(p.s.Messages.Errors.empty());
}

// The CIE page at the main window's default size: square diagrams side by
// side above the spectrum, the values beside them, the graph buttons away;
// the pictures (the D65 view, then absolute irradiance with its long list
// of values) are kept.
void TestDisplayPages::ciePageAsTheUserSeesIt() {
    Pages p;
    // The window's design size, or its smallest where that is wider.
    QCOMPARE(p.w->height(), 720);
    QVERIFY(p.w->width() <= std::max(1024, p.w->minimumSizeHint().width()));
    p.Control<QCheckBox>("CheckBoxCIE").setChecked(true);
    p.Button("TBtnViewCIEGraph")->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(p.w.get()));
    QVERIFY(!p.Control<QGroupBox>("GroupBoxGraph").isVisible());
    p.Grab(D65Spectrum());
    auto &chart1931 = p.Control<Chart>("Chart1931");
    auto &chart1976 = p.Control<Chart>("Chart1976");
    auto &spectrum = p.Control<Chart>("ChartSpectrum");
    auto &memo = p.Control<QPlainTextEdit>("MemoCIEInfo");
    QCOMPARE(chart1931.width(), chart1931.height());
    QCOMPARE(chart1976.size(), chart1931.size());
    QVERIFY2(chart1931.width() >= 220, qPrintable(QString::number(chart1931.width())));
    QCOMPARE(chart1976.geometry().left(), chart1931.geometry().right() + 1);
    QVERIFY(spectrum.geometry().top() >= chart1931.geometry().bottom());
    QVERIFY(spectrum.height() >= 150);
    QVERIFY(memo.isVisible() && memo.width() >= 180);
    QCOMPARE(spectrum.Title(), QStringLiteral("Relative Spectrum"));
    QCOMPARE(spectrum.PointCount(0), 471);
    QCOMPARE(chart1976.AxisRange(ChartAxis::Left).Max, 0.64);
    QCoreApplication::processEvents(); // the layouts and the queued redraws
    QVERIFY(p.w->grab().save(Artefact(QStringLiteral("display_cie_page_d65.png"))));

    p.Display().SelectView(dkAbsIrradiance);
    p.Grab(D65Spectrum());
    QVERIFY(memo.toPlainText().contains(QStringLiteral("CCT: ")));
    QCoreApplication::processEvents(); // the layouts and the queued redraws
    QVERIFY(p.w->grab().save(Artefact(QStringLiteral("display_cie_page_irradiance.png"))));
    // In a lower window the list scrolls; the next frame leaves it where the user read.
    p.w->resize(p.w->width(), 450);
    QTRY_VERIFY(memo.verticalScrollBar()->maximum() > 0);
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
    const int scrolled = memo.verticalScrollBar()->value();
    p.Grab(D65Spectrum());
    QCOMPARE(memo.verticalScrollBar()->value(), scrolled);

    // A view without colour values: one line, both markers at the origin.
    p.Button("TBtnViewGraph")->trigger();
    QVERIFY(p.Control<QGroupBox>("GroupBoxGraph").isVisible());
    p.Display().SelectView(dkRaw);
    p.Display().UpdateCIEPage();
    QCOMPARE(memo.toPlainText(), QStringLiteral("No CIE parameters definition for this display Option!"));
    QCOMPARE(chart1931.SeriesX(0), std::vector<double>{0});
    QCOMPARE(chart1976.SeriesY(0), std::vector<double>{0});
    QCOMPARE(spectrum.PointCount(0), 0);
    QVERIFY(p.s.Messages.Errors.empty());
}

// The CIE page is not rebuilt for frames that come while another page
// shows; shown again, it shows the values of the newest of them.
void TestDisplayPages::ciePageBuiltOnlyWhileShown() {
    Pages p;
    p.Control<QCheckBox>("CheckBoxCIE").setChecked(true);
    auto &memo = p.Control<QPlainTextEdit>("MemoCIEInfo");
    auto &spectrum = p.Control<Chart>("ChartSpectrum");
    auto &chart1931 = p.Control<Chart>("Chart1931");
    const TSpectrometer &s = *p.s.G.Spectrometer;
    const auto shows = [&](const char *Where) {
        const QStringList lines = memo.toPlainText().split(u'\n');
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("    x: ")), Where);
        QVERIFY2(QLocale().toDouble(lines.value(1).mid(7)) == s.DarkSubX, Where);
        QCOMPARE(spectrum.PointCount(0), 471);
        QCOMPARE(chart1931.SeriesX(0), std::vector<double>{s.DarkSubX});
    };

    p.Button("TBtnViewCIEGraph")->trigger();
    p.Grab(D65Spectrum());
    shows("the page shown");
    const QString d65 = memo.toPlainText();

    // On the graph page (and then the table) frames leave the page as it was.
    for (const char *page : {"TBtnViewGraph", "TBtnViewTable"}) {
        p.Button(page)->trigger();
        p.Grab(Line(540));
        QCOMPARE(memo.toPlainText(), d65);
    }
    QVERIFY(std::abs(s.DarkSubX - 0.2296) < 5e-4); // the colour values follow every frame drawn
    p.Button("TBtnViewCIEGraph")->trigger();
    shows("the page shown again");
    QVERIFY(memo.toPlainText() != d65);
    QVERIFY(p.s.Messages.Errors.empty());
}

QTEST_MAIN(TestDisplayPages)
#include "test_display_pages.moc"
