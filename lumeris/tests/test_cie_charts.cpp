// The CIE page's chromaticity charts and the data table on screen: markers
// for the D65 white point and the 520 nm locus point land on the diagram
// under either chart's axes, and the table shows thousands of pixels and
// copies its selection. Pictures go to the artefacts folder.
#include "artefacts.h"
#include "chart.h"
#include "chromaticity_chart.h"
#include "cx_colorchart.h"
#include "data_table_model.h"
#include "fake_quellan.h"
#include "spectrometer.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdlib>

namespace lumeris::test {
namespace {

struct Point {
    const char *Name;
    double X, Y;
};

// CIE 015: u' = 4x / (-2x + 12y + 3), v' = 9y / (-2x + 12y + 3).
Point ToUV(const Point &P) {
    const double d = -2 * P.X + 12 * P.Y + 3;
    return {P.Name, 4 * P.X / d, 9 * P.Y / d};
}

// The CIE 1931 (2°) chromaticities of the D65 white point and of the
// spectrum locus at 520 and 540 nm; a point outside every colour as a
// control. 520 nm lies above the CIE 1931 chart's axes (y 0.834 > 0.8), so
// that chart shows the locus at 540 nm instead.
const Point D65{"D65", 0.3127, 0.3290};
const Point Locus520{"520 nm", 0.0743, 0.8338};
const Point Locus540{"540 nm", 0.2296, 0.7543};
const Point Outside{"outside", 0.62, 0.62};

bool IsWhite(QRgb C) { return qRed(C) > 245 && qGreen(C) > 245 && qBlue(C) > 245; }

bool Near(QRgb A, QRgb B) {
    return std::abs(qRed(A) - qRed(B)) < 48 && std::abs(qGreen(A) - qGreen(B)) < 48 &&
           std::abs(qBlue(A) - qBlue(B)) < 48;
}

// The colour the chart shows at a point's pixel.
QRgb ChartColour(const QImage &Picture, const Chart &C, const Point &P) {
    return Picture.pixel(qRound(C.XToPixel(P.X)), qRound(C.YToPixel(P.Y)));
}

// The colour the diagram picture holds at a chromaticity.
QRgb DiagramColour(const QImage &Diagram, const Point &P) {
    const int x = static_cast<int>(P.X / CX_CHART_AXIS_MAX * Diagram.width());
    const int y = static_cast<int>((1 - P.Y / CX_CHART_AXIS_MAX) * Diagram.height());
    return Diagram.pixel(std::clamp(x, 0, Diagram.width() - 1), std::clamp(y, 0, Diagram.height() - 1));
}

// Whether the diagram is drawn at the point's pixel or within Reach pixels
// of it (a locus point lies on the outline).
bool OnDiagram(const QImage &Picture, const Chart &C, const Point &P, int Reach) {
    const int x = qRound(C.XToPixel(P.X)), y = qRound(C.YToPixel(P.Y));
    for (int dy = -Reach; dy <= Reach; ++dy)
        for (int dx = -Reach; dx <= Reach; ++dx)
            if (Picture.valid(x + dx, y + dy) && !IsWhite(Picture.pixel(x + dx, y + dy))) return true;
    return false;
}

// Each point shows the colour the diagram gives its chromaticity: points
// of distinct colours around the white point pin the picture's placement.
void ExpectRegistered(const QImage &Picture, const Chart &C, const QImage &Diagram, const std::vector<Point> &Points) {
    for (const Point &p : Points) {
        const QRgb shown = ChartColour(Picture, C, p), want = DiagramColour(Diagram, p);
        QVERIFY2(Near(shown, want),
                 qPrintable(QStringLiteral("%1: chart %2, diagram %3")
                                .arg(QLatin1String(p.Name), QColor(shown).name(), QColor(want).name())));
    }
}

} // namespace

class TestCIECharts : public QObject {
    Q_OBJECT
  private slots:
    void markersLandOnTheDiagram();
    void tableOfAFullSensorCopiesItsSelection();
};

void TestCIECharts::markersLandOnTheDiagram() {
    QWidget page;
    auto *layout = new QHBoxLayout(&page);
    auto *chart1931 = new Chart(&page);
    auto *chart1976 = new Chart(&page);
    chart1931->setObjectName(QStringLiteral("Chart1931"));
    chart1976->setObjectName(QStringLiteral("Chart1976"));
    layout->addWidget(chart1931);
    layout->addWidget(chart1976);
    page.resize(760, 380);
    const int m1931 = SetupChromaticityChart(*chart1931, 0, 0.8, 1, QStringLiteral("Series1931Coord"));
    const int m1976 = SetupChromaticityChart(*chart1976, 2, 0.64, 2, QStringLiteral("Series1976Coord"));
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    // The diagram alone first: what lies under each marker's pixel.
    chart1931->ReplotNow();
    chart1976->ReplotNow();
    const QImage bare1931 = chart1931->grab().toImage();
    const QImage bare1976 = chart1976->grab().toImage();
    const std::vector<Point> probes{D65, {"green", 0.15, 0.6}, {"orange", 0.55, 0.4}, {"violet", 0.2, 0.15}};
    std::vector<Point> probesUV;
    for (const Point &p : probes) probesUV.push_back(ToUV(p));
    ExpectRegistered(bare1931, *chart1931, CX_ColorChart(0, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0), probes);
    ExpectRegistered(bare1976, *chart1976, CX_ColorChart(2, 0, 290, 1, 0, 1, 0, 0, 0, 0, 0, 0), probesUV);
    QVERIFY2(OnDiagram(bare1931, *chart1931, Locus540, 2), "540 nm off the 1931 locus");
    QVERIFY2(!OnDiagram(bare1931, *chart1931, Outside, 2), "the control point lies on the 1931 diagram");
    QVERIFY2(OnDiagram(bare1976, *chart1976, ToUV(Locus520), 2), "520 nm off the 1976 locus");
    QVERIFY2(OnDiagram(bare1976, *chart1976, ToUV(Locus540), 2), "540 nm off the 1976 locus");
    QVERIFY2(!OnDiagram(bare1976, *chart1976, {"outside", 0.55, 0.15}, 2), "the control lies on the 1976 diagram");

    // Then the markers, drawn where the diagram put those colours.
    chart1931->AppendPoint(m1931, D65.X, D65.Y);
    chart1931->AppendPoint(m1931, Locus540.X, Locus540.Y);
    for (const Point &p : {D65, Locus520}) {
        const Point uv = ToUV(p);
        chart1976->AppendPoint(m1976, uv.X, uv.Y);
    }
    chart1931->ReplotNow();
    chart1976->ReplotNow();
    const QImage marked1931 = chart1931->grab().toImage(), marked1976 = chart1976->grab().toImage();
    QVERIFY2(qGray(ChartColour(marked1931, *chart1931, D65)) < 80, "no marker at the D65 pixel (1931)");
    QVERIFY2(qGray(ChartColour(marked1976, *chart1976, ToUV(Locus520))) < 80, "no marker at 520 nm (1976)");
    if (const QString file = test::ArtefactPath(QStringLiteral("cie_page_charts.png")); !file.isEmpty()) {
        QVERIFY(page.grab().save(file));
    }
}

void TestCIECharts::tableOfAFullSensorCopiesItsSelection() {
    QTemporaryDir dir;
    FakeQuellan quellan;
    quellan.Property.PixelCount = 3648;
    TSpectrometerRefDrkFileCtrl files;
    TSpectrometer s(1, TDevice{0, 0, 0, quellan.ModuleNo, quellan.SerialNo},
                    TSpectrometerEnv{quellan, [](unsigned, std::intptr_t) {}, files, dir.path().toStdString()});
    for (std::size_t i = 0; i < 3648; ++i) s.Series[0].Raw[i] = 1000.5 + static_cast<double>(i);
    TDataTableModel model(&s);
    QTableView view;
    view.setObjectName(QStringLiteral("GridData"));
    view.setModel(&model);
    view.setSelectionMode(QAbstractItemView::ContiguousSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.resize(900, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(model.rowCount(), 3648);
    view.scrollToBottom();
    model.UpdateDataGrid(0, 0);
    QCOMPARE(model.data(model.index(3647, 2)).toString(), QStringLiteral("4647.5"));

    view.selectionModel()->select(QItemSelection(model.index(1, 2), model.index(2, 3)),
                                  QItemSelectionModel::ClearAndSelect);
    QGuiApplication::clipboard()->setText(model.CopyText(view.selectionModel()->selectedIndexes()));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1\t1001.5\t0\r\n2\t1002.5\t0"));
    if (const QString file = test::ArtefactPath(QStringLiteral("data_table.png")); !file.isEmpty()) {
        QVERIFY(view.grab().save(file));
    }
}

} // namespace lumeris::test

QTEST_MAIN(lumeris::test::TestCIECharts)
#include "test_cie_charts.moc"
