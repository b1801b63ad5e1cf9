// Series, axes, the zoom history, scrolling and colours.
#include "chart.h"
#include "chart_colors.h"
#include "test_chart_support.h"

#include <qcustomplot.h>

#include <QHBoxLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace lumeris::test {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();

// A chart with one series and fixed axes 0..1000 and 0..100.
struct FixedChart {
    // The configured view is the known 0..1000 by 0..100, so tests can state in plain numbers what
    // a zoom yields and what an undo or reset must bring back.
    Chart C;
    FixedChart() {
        C.AddSeries("S1");
        C.SetAxisFixed(ChartAxis::Bottom, 0, 1000);
        C.SetAxisFixed(ChartAxis::Left, 0, 100);
    }
};

bool SameView(const kv::TRealRect &A, const kv::TRealRect &B) { return !kv::RealRectsDiffer(A, B); }

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table for the
// slot of the same name, which then runs once per row and reads its columns with QFETCH. The tests
// share no fixture members: they build their own charts, so their order does not matter.
class ChartTest : public QObject {
    Q_OBJECT
  private slots:
    void seriesDataRoundTrip() {
        Chart C;
        const int S = C.AddSeries("S1");
        std::vector<double> X(3648), Y(3648);
        for (std::size_t i = 0; i < X.size(); ++i) {
            X[i] = static_cast<double>(i);
            Y[i] = std::sin(static_cast<double>(i) / 100.0) * 1000.0;
        }
        C.SetSeriesData(S, X, Y);
        QCOMPARE(C.PointCount(S), 3648);
        QVERIFY(C.SeriesX(S) == X);
        QVERIFY(C.SeriesY(S) == Y);
        // The two points must replace the 3648 set before, not join them. After ClearSeries the
        // index still has to work, since the series stays and only its points go.
        C.SetSeriesData(S, std::vector<double>{1, 2}, std::vector<double>{3, 4});
        QCOMPARE(C.SeriesY(S), (std::vector<double>{3, 4}));
        C.ClearSeries(S);
        QCOMPARE(C.PointCount(S), 0);
    }

    void pointsAreKeptInAscendingXAndInfinitiesBecomeGaps() {
        Chart C;
        const int S = C.AddSeries("S1");
        // The points go in as (30, 3), (10, 1), (20, Inf) and (Inf, 9). The one with an infinite x
        // is dropped, the rest are sorted by x, and the infinite y comes back as NaN, so x 20
        // stays in the list as a gap.
        C.SetSeriesData(S, std::vector<double>{30, 10, 20, Inf}, std::vector<double>{3, 1, Inf, 9});
        QCOMPARE(C.SeriesX(S), (std::vector<double>{10, 20, 30}));
        const std::vector<double> Y = C.SeriesY(S);
        QCOMPARE(Y[0], 1.0);
        QVERIFY(std::isnan(Y[1]));
        QCOMPARE(Y[2], 3.0);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 C.SetSeriesData(S, std::vector<double>{1}, std::vector<double>{}));
        // The chart holds only series 0, so index 1 is the first one out of range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, C.PointCount(1));
    }

    void appendedPointsTakeTheNextIndex() {
        Chart C;
        const int S = C.AddSeries("S1");
        for (double Y : {5.0, 6.0, 7.0}) {
            // The overload without an x uses the number of the point as its x, here 0, 1 and 2.
            C.AppendPoint(S, Y);
        }
        QCOMPARE(C.SeriesX(S), (std::vector<double>{0, 1, 2}));
        QCOMPARE(C.SeriesY(S), (std::vector<double>{5, 6, 7}));
    }

    void plottedSeriesAreTheActiveOnesWithPoints() {
        Chart C;
        for (const char *Title : {"S1", "S2", "S3", "S4"}) {
            C.AddSeries(Title);
        }
        const std::vector<double> X{0, 1}, Y{2, 3};
        C.SetSeriesData(0, X, Y);
        C.SetSeriesData(1, X, Y);
        C.SetSeriesData(2, X, Y);
        // Series 1 is left out because it is inactive and series 3 because it never got points.
        // What remains is 0 and 2, so Index must be the chart's own series index and not the place
        // in the returned list.
        C.SetSeriesActive(1, false);
        const std::vector<ChartSeriesData> Plotted = C.PlottedSeries();
        QCOMPARE(Plotted.size(), std::size_t{2});
        QCOMPARE(Plotted[0].Index, 0);
        QCOMPARE(Plotted[1].Index, 2);
        QCOMPARE(Plotted[1].Title, QString("S3"));
        QVERIFY(Plotted[1].Y == Y);
    }

    void automaticAxesFollowTheDataAndFixedOnesStay() {
        Chart C;
        const int S = C.AddSeries("S1");
        C.SetSeriesData(S, std::vector<double>{100, 200, 300}, std::vector<double>{-5, 50, 20});
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{100, 300}));
        QCOMPARE(C.AxisRange(ChartAxis::Left), (ChartRange{-5, 50}));
        C.SetAxisFixed(ChartAxis::Left, 0, 65535);
        // The point lies beyond both ranges: the automatic bottom axis grows to 400, while the
        // fixed left axis must ignore the 70000.
        C.AppendPoint(S, 400, 70000);
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{100, 400}));
        QCOMPARE(C.AxisRange(ChartAxis::Left), (ChartRange{0, 65535}));
        // The only series is switched off before the axis turns automatic. With no data to fit,
        // the axis has to keep 0..65535 rather than collapse or jump to a default.
        C.SetSeriesActive(S, false);
        C.SetAxisAutomatic(ChartAxis::Left);
        QCOMPARE(C.AxisRange(ChartAxis::Left), (ChartRange{0, 65535})); // nothing shown to follow
    }

    void zoomButtonsMoveEachEndByFivePercent() {
        FixedChart F;
        QSignalSpy Zoomed(&F.C, &Chart::zoomed);
        F.C.ZoomIn();
        QCOMPARE(F.C.AxisRange(ChartAxis::Bottom), (ChartRange{50, 950}));
        QCOMPARE(F.C.AxisRange(ChartAxis::Left), (ChartRange{5, 95}));
        QVERIFY(F.C.IsZoomed());
        F.C.ResetZoom();
        F.C.ZoomOut();
        QCOMPARE(F.C.AxisRange(ChartAxis::Bottom), (ChartRange{-50, 1050}));
        // Two signals for ZoomIn and ZoomOut, so ResetZoom in between sends none. It also emptied
        // the history, which is why only the ZoomOut is left in it.
        QCOMPARE(Zoomed.count(), 2);
        QCOMPARE(F.C.ZoomHistory().Count(), 1);
    }

    void undoZoomWalksBackAndThenRestoresTheConfiguredRanges() {
        FixedChart F;
        const kv::TRealRect A = kv::MakeRealRect(100, 900, 10, 90);
        const kv::TRealRect B = kv::MakeRealRect(200, 300, 20, 30);
        F.C.ZoomTo(A);
        F.C.ZoomTo(B);
        QVERIFY(SameView(F.C.View(), B));
        F.C.UndoZoom();
        QVERIFY(SameView(F.C.View(), A));
        // View A is on the chart here, yet the chart no longer counts as zoomed: A leaves the
        // history when it is shown. The second undo therefore has no earlier view to take and
        // falls back to the configured ranges.
        QVERIFY(!F.C.IsZoomed());
        F.C.UndoZoom();
        QVERIFY(SameView(F.C.View(), kv::MakeRealRect(0, 1000, 0, 100)));
        QCOMPARE(F.C.ZoomHistory().Count(), 0);
    }

    void undoAfterAZoomThatFollowedAnUndoDropsTheRestoredView() {
        // zoom A, zoom B, undo (shows A, history empty), zoom C, undo: the
        // configured ranges, not A, since A left the history when shown.
        FixedChart F;
        F.C.ZoomTo(kv::MakeRealRect(100, 900, 10, 90));
        F.C.ZoomTo(kv::MakeRealRect(200, 300, 20, 30));
        F.C.UndoZoom();
        F.C.ZoomTo(kv::MakeRealRect(400, 500, 40, 50));
        F.C.UndoZoom();
        QVERIFY(SameView(F.C.View(), kv::MakeRealRect(0, 1000, 0, 100)));
    }

    // Every row spoils one axis and leaves the other valid, so a check that looks at x alone or y
    // alone fails some of them.
    void zoomToAnEmptyOrInvertedViewChangesNothing_data() {
        QTest::addColumn<double>("X0");
        QTest::addColumn<double>("X1");
        QTest::addColumn<double>("Y0");
        QTest::addColumn<double>("Y1");
        const double NaN = std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("empty x") << 300.0 << 300.0 << 10.0 << 20.0;
        QTest::newRow("inverted x") << 400.0 << 300.0 << 10.0 << 20.0;
        QTest::newRow("empty y") << 300.0 << 400.0 << 20.0 << 20.0;
        QTest::newRow("inverted y") << 300.0 << 400.0 << 30.0 << 20.0;
        QTest::newRow("endless") << 300.0 << Inf << 10.0 << 20.0;
        // Comparisons with NaN are false, so a test such as X0 >= X1 would let this row through;
        // the view has to be refused in a way that covers NaN too.
        QTest::newRow("not a number") << NaN << 400.0 << 10.0 << 20.0;
    }

    void zoomToAnEmptyOrInvertedViewChangesNothing() {
        QFETCH(double, X0);
        QFETCH(double, X1);
        QFETCH(double, Y0);
        QFETCH(double, Y1);
        FixedChart F;
        // A valid zoom comes first, so that a refused one has something to damage: the view, the
        // history or the next undo.
        F.C.ZoomTo(kv::MakeRealRect(100, 900, 10, 90));
        // Created after the valid zoom, so its signal is not counted and the expected number is 0.
        QSignalSpy Zoomed(&F.C, &Chart::zoomed);
        F.C.ZoomTo(kv::MakeRealRect(X0, X1, Y0, Y1));
        QCOMPARE(Zoomed.count(), 0);
        QVERIFY(SameView(F.C.View(), kv::MakeRealRect(100, 900, 10, 90)));
        // Still 1: the refused view was not recorded. Otherwise the undo below would go back to
        // 100..900 instead of the configured ranges.
        QCOMPARE(F.C.ZoomHistory().Count(), 1);
        F.C.UndoZoom();
        QVERIFY(SameView(F.C.View(), kv::MakeRealRect(0, 1000, 0, 100)));
    }

    void resetZoomRestoresTheConfiguredRangesAndEmptiesTheHistory() {
        Chart C;
        const int S = C.AddSeries("S1");
        C.SetSeriesData(S, std::vector<double>{0, 10}, std::vector<double>{0, 5});
        // One axis stays automatic and the other is fixed, so the reset has to bring back the mode
        // of both and not just some numbers. The bottom axis returns to the data's 0..10, the left
        // one to 0..100 although its data end at 5.
        C.SetAxisFixed(ChartAxis::Left, 0, 100);
        C.ZoomTo(kv::MakeRealRect(2, 4, 10, 20));
        C.ZoomTo(kv::MakeRealRect(3, 4, 10, 15));
        // The scroll comes on top of two zooms, so the reset must also clear a shift that was made
        // after the last zoom.
        C.ScrollLeft(0);
        QVERIFY(!C.IsAxisAutomatic(ChartAxis::Bottom));
        C.ResetZoom();
        QVERIFY(C.IsAxisAutomatic(ChartAxis::Bottom));
        QVERIFY(!C.IsZoomed());
        QCOMPARE(C.ZoomHistory().Count(), 0);
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{0, 10}));
        QCOMPARE(C.AxisRange(ChartAxis::Left), (ChartRange{0, 100}));
    }

    void scrollSteps_data() {
        // Min and Max are set on the axis the button works on, and NewMin and NewMax are what that
        // axis must show after one call.
        QTest::addColumn<int>("Button"); // 0 up, 1 down, 2 left, 3 right, 4 expand left, 5 expand right
        QTest::addColumn<int>("Count");
        QTest::addColumn<double>("Min");
        QTest::addColumn<double>("Max");
        QTest::addColumn<double>("NewMin");
        QTest::addColumn<double>("NewMax");
        // 40 / 100 is 0.4, which rounds to 0 and is raised to the least step of 1. Scrolling up
        // lowers both ends, giving -1..39.
        QTest::newRow("up 0..40 by 1") << 0 << 0 << 0.0 << 40.0 << -1.0 << 39.0;
        QTest::newRow("up 0..65535 by 655") << 0 << 0 << 0.0 << 65535.0 << -655.0 << 64880.0;
        // A half goes to the even neighbour: 2.5 gives 2 and, in the next row, 3.5 gives 4.
        // Rounding halves away from zero would give 3 here and fail.
        QTest::newRow("down 0..250: 2.5 rounds to 2") << 1 << 0 << 0.0 << 250.0 << 2.0 << 252.0;
        QTest::newRow("down 0..350: 3.5 rounds to 4") << 1 << 0 << 0.0 << 350.0 << 4.0 << 354.0;
        // The base step is 1000 / 100 = 10, and a count of 2 multiplies it by 3, so both ends move
        // by 30.
        QTest::newRow("up held 2 s: 3 steps") << 0 << 2 << 0.0 << 1000.0 << -30.0 << 970.0;
        QTest::newRow("negative count counts as 0") << 1 << -3 << 0.0 << 1000.0 << 10.0 << 1010.0;
        // Scrolling left raises the axis values, since the curve moves left under a fixed frame.
        // Unlike the vertical step, the 10 does not depend on the range.
        QTest::newRow("left by 10") << 2 << 0 << 0.0 << 1000.0 << 10.0 << 1010.0;
        QTest::newRow("left held 1 s by 20") << 2 << 1 << 0.0 << 1000.0 << 20.0 << 1020.0;
        QTest::newRow("right held 2 s by 30") << 3 << 2 << 0.0 << 1000.0 << -30.0 << 970.0;
        // Expanding moves one end only: the minimum by 2 x (0 + 1) here, while the maximum stays
        // at 1000.
        QTest::newRow("expand left by 2") << 4 << 0 << 0.0 << 1000.0 << 2.0 << 1000.0;
        QTest::newRow("expand left held 1 s by 4") << 4 << 1 << 0.0 << 1000.0 << 4.0 << 1000.0;
        QTest::newRow("expand right by 1") << 5 << 0 << 0.0 << 1000.0 << 0.0 << 999.0;
        // The new minimum would be 102, which is not below the maximum of 102, so the range stays
        // as it was. In the next row 101 - 1 = 100 meets the minimum in the same way.
        QTest::newRow("expand left 100..102 does nothing") << 4 << 0 << 100.0 << 102.0 << 100.0 << 102.0;
        QTest::newRow("expand right 100..101 does nothing") << 5 << 0 << 100.0 << 101.0 << 100.0 << 101.0;
    }

    void scrollSteps() {
        QFETCH(int, Button);
        QFETCH(int, Count);
        QFETCH(double, Min);
        QFETCH(double, Max);
        QFETCH(double, NewMin);
        QFETCH(double, NewMax);
        Chart C;
        C.AddSeries("S1");
        // Buttons 0 and 1 act on the vertical axis, the others on the horizontal one.
        const ChartAxis Axis = Button < 2 ? ChartAxis::Left : ChartAxis::Bottom;
        C.SetAxisFixed(Axis, Min, Max);
        switch (Button) {
        case 0: C.ScrollUp(Count); break;
        case 1: C.ScrollDown(Count); break;
        case 2: C.ScrollLeft(Count); break;
        case 3: C.ScrollRight(Count); break;
        case 4: C.ExpandLeft(Count); break;
        default: C.ExpandRight(Count); break;
        }
        QCOMPARE(C.AxisRange(Axis), (ChartRange{NewMin, NewMax}));
        QVERIFY(!C.IsAxisAutomatic(Axis));
        // Scrolling and expanding move the range without counting as a zoom.
        QVERIFY(!C.IsZoomed());
    }

    void scrollingAnAutomaticAxisStartsFromTheDataRange() {
        Chart C;
        const int S = C.AddSeries("S1");
        C.SetSeriesData(S, std::vector<double>{0, 1000}, std::vector<double>{0, 1});
        // The scroll takes the current data range 0..1000 as its start and fixes the axis at
        // 10..1010. A later point at x 5000 must not pull the axis back to following the data.
        C.ScrollLeft(0);
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{10, 1010}));
        C.AppendPoint(S, 5000, 1);
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{10, 1010}));
    }

    void legendCheckBoxTogglesItsSeries() {
        Chart C;
        C.AddSeries("first");
        C.AddSeries("second");
        C.SetSeriesData(1, std::vector<double>{0, 1}, std::vector<double>{0, 1});
        C.SetLegendVisible(true);
        ShowChart(C);
        QSignalSpy Toggled(&C, &Chart::seriesActiveChanged);
        auto *Plot = C.findChild<QCustomPlot *>();
        // Read after ShowChart, because the legend entry gets its place only when the plot is laid
        // out. The same spot is clicked twice, so the entry must also stay put while its series is
        // off.
        const QRect Entry = Plot->legend->itemWithPlottable(Plot->graph(1))->rect();
        Click(C, Entry.center());
        QVERIFY(!C.IsSeriesActive(1));
        QVERIFY(C.IsSeriesActive(0));
        QCOMPARE(Toggled.count(), 1);
        QCOMPARE(Toggled.at(0).at(0).toInt(), 1);
        QCOMPARE(Toggled.at(0).at(1).toBool(), false);
        Click(C, Entry.center());
        QVERIFY(C.IsSeriesActive(1));
        // The clicks on the legend must not be taken for a zoom drag on the plot.
        QVERIFY(!C.IsZoomed());
    }

    // Fixed ticks every 0.1 over 0..0.8: a narrow chart labels only some of
    // them, never two labels running into each other; a wide one labels all.
    void tickLabelsKeepClearOfEachOther_data() {
        QTest::addColumn<int>("Width");
        QTest::addColumn<bool>("EveryTick");
        QTest::newRow("narrow") << 170 << false;
        QTest::newRow("wide") << 700 << true;
    }

    void tickLabelsKeepClearOfEachOther() {
        QFETCH(int, Width);
        QFETCH(bool, EveryTick);
        Chart C;
        C.SetAxisFixed(ChartAxis::Bottom, 0, 0.8);
        C.SetAxisTicks(ChartAxis::Bottom, 0.1, 1);
        ShowChart(C, {Width, 300});
        const QCPAxis &Axis = *C.findChild<QCustomPlot *>()->xAxis;
        const QFontMetrics Metrics(Axis.tickLabelFont());
        const QVector<double> Ticks = Axis.tickVector();
        const QVector<QString> Labels = Axis.tickVectorLabels();
        // 0 to 0.8 in steps of 0.1 makes nine ticks; the ticks stay even where their labels are
        // left blank.
        QCOMPARE(Ticks.size(), 9);
        // Far left of any pixel, so the first label always passes. After that a label centred at
        // pixel 100 and 20 wide sets this to 110, and the next one must start beyond it.
        double LastRight = -1e9;
        int Labelled = 0;
        for (int i = 0; i < Ticks.size(); ++i) {
            if (Labels[i].isEmpty()) continue;
            ++Labelled;
            const double Middle = Axis.coordToPixel(Ticks[i]), Half = Metrics.horizontalAdvance(Labels[i]) / 2.0;
            QVERIFY2(Middle - Half > LastRight, qPrintable(Labels[i]));
            LastRight = Middle + Half;
        }
        QCOMPARE(Labels.first(), QStringLiteral("0"));
        // Keeps the narrow chart from passing by dropping nearly all of its labels, which would
        // trivially avoid overlaps.
        QVERIFY(Labelled >= 3);
        QCOMPARE(Labelled == Ticks.size(), EveryTick);
    }

    void platformColours_data() {
        QTest::addColumn<int>("Value");
        QTest::addColumn<QColor>("Expected");
        QTest::newRow("red is 0x0000FF") << 0x0000FF << QColor(255, 0, 0);
        QTest::newRow("blue is 0xFF0000") << 0xFF0000 << QColor(0, 0, 255);
        // Red sits in the lowest byte and blue in the third: 0x123456 is red 0x56, green 0x34 and
        // blue 0x12.
        QTest::newRow("mixed") << 0x123456 << QColor(0x56, 0x34, 0x12);
        // With 0xFF in the top byte the low byte names a system colour, which is looked up in the
        // palette. The cast is needed because the value does not fit a positive int and the column
        // holds int.
        QTest::newRow("button face") << int(0xFF00000Fu) << QColor(1, 2, 3);
        QTest::newRow("window") << int(0xFF000005u) << QColor(4, 5, 6);
        QTest::newRow("info background") << int(0xFF000018u) << QColor(7, 8, 9);
        // A system colour the conversion does not know comes out black.
        QTest::newRow("unknown system colour") << int(0xFF0000FFu) << QColor(0, 0, 0);
    }

    void platformColours() {
        QFETCH(int, Value);
        QFETCH(QColor, Expected);
        // Three made-up and distinct colours let each row show which palette role was read,
        // whatever the desktop theme is.
        QPalette P;
        P.setColor(QPalette::Button, QColor(1, 2, 3));
        P.setColor(QPalette::Base, QColor(4, 5, 6));
        P.setColor(QPalette::ToolTipBase, QColor(7, 8, 9));
        QCOMPARE(ToQColor(Value, P), Expected);
    }

    void theButtonFaceFollowsTheApplicationPalette() {
        QCOMPARE(ToQColor(ColorButtonFace), QGuiApplication::palette().color(QPalette::Button));
        // -16777201 is 0xFF00000F read as a signed 32-bit number: -16777216 + 15.
        QCOMPARE(ToQColor(static_cast<TColor>(-16777201)), QGuiApplication::palette().color(QPalette::Button));
    }

    void twilightMakesTheChartBlackWithARedTitle() {
        Chart C;
        C.SetTitle("Title");
        C.ApplyColorSet(TwilightColorSet);
        ShowChart(C, {400, 300});
        const QImage Picture = C.grab().toImage();
        // The corner lies outside the plot area, so this checks the widget's own background; the
        // point near the centre below checks the plot's.
        QCOMPARE(Picture.pixelColor(2, 2), QColor(Qt::black));
        const QRect Area = C.PlotArea();
        QCOMPARE(Picture.pixelColor(Area.center() + QPoint(3, 3)), QColor(Qt::black));
        auto *Plot = C.findChild<QCustomPlot *>();
        QCOMPARE(Plot->xAxis->basePen().color(), QColor(Qt::white));
        QCOMPARE(Plot->xAxis->tickLabelColor(), QColor(Qt::white));
        C.ApplyColorSet(DefaultColorSet);
        // Draws at once, so that the grab below does not depend on a redraw still waiting in the
        // event queue.
        C.ReplotNow();
        QCOMPARE(C.grab().toImage().pixelColor(2, 2), C.palette().color(QPalette::Button));
    }

    // A chart on a page that is not shown draws nothing while data come,
    // and shows the last of them when its page comes back.
    void aChartOnAHiddenPageDrawsWhenItShows() {
        QStackedWidget Pages;
        auto *C = new Chart;
        auto *Other = new QWidget;
        Pages.addWidget(C);
        Pages.addWidget(Other);
        C->AddSeries("S1");
        C->SetAxisFixed(ChartAxis::Bottom, 0, 1000);
        C->SetAxisFixed(ChartAxis::Left, 0, 100);
        Pages.resize(800, 500);
        Pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Pages));
        Pages.setCurrentWidget(Other);
        // Attached only after the page is hidden, so the redraws made while it was shown are not
        // counted.
        QSignalSpy Drawn(C->findChild<QCustomPlot *>(), &QCustomPlot::afterReplot);
        for (double Y : {20.0, 40.0, 60.0}) {
            C->SetSeriesData(0, std::vector<double>{0, 1000}, std::vector<double>{Y, Y});
            // Gives a queued redraw the chance to run. Without this a count of 0 could just mean
            // that the redraws were still waiting.
            QCoreApplication::processEvents();
        }
        QCOMPARE(Drawn.count(), 0);
        Pages.setCurrentWidget(C);
        // Three changes of data lead to a single redraw, and it has happened by the time
        // setCurrentWidget returns: no events are processed in between.
        QCOMPARE(Drawn.count(), 1);
        // The line at 60 is on the picture, the one at 20 is not (its edges
        // may be antialiased: a reddish pixel counts).
        const QImage Picture = C->grab().toImage();
        // The series is flat, so x 500, halfway along, stands for the whole line. Five rows around
        // the expected height are searched, which allows for rounding and a line spread over two
        // rows.
        const auto RedAround = [&](double Y) {
            const QPoint At = PixelOf(*C, 500, Y).toPoint();
            for (int Dy = -2; Dy <= 2; ++Dy) {
                const QColor Pixel = Picture.pixelColor(At + QPoint(0, Dy));
                if (Pixel.red() > 150 && Pixel.green() < 120 && Pixel.blue() < 120) return true;
            }
            return false;
        };
        QVERIFY(RedAround(60));
        QVERIFY(!RedAround(20));
    }

    // Redraws reach the screen with the window's next paint: two charts
    // given new data show them there, each painted whole over its own area
    // (the black one black to its edges, not the window's grey).
    void redrawsReachTheScreenWithTheNextPaint() {
        QWidget Window;
        auto *Layout = new QHBoxLayout(&Window);
        Layout->setContentsMargins(0, 0, 0, 0);
        Layout->setSpacing(0);
        std::array<Chart *, 2> Charts{new Chart, new Chart};
        for (Chart *C : Charts) {
            C->AddSeries("S1");
            C->SetAxisFixed(ChartAxis::Bottom, 0, 1000);
            C->SetAxisFixed(ChartAxis::Left, 0, 100);
            // The layout makes Window the parent of the charts, so they are deleted with it.
            Layout->addWidget(C);
        }
        Charts[1]->ApplyColorSet(TwilightColorSet);
        Window.resize(1000, 400);
        Window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&Window));
        // The data come only after the window is exposed, so the first paint cannot have shown
        // them already.
        for (Chart *C : Charts) C->SetSeriesData(0, std::vector<double>{0, 1000}, std::vector<double>{50, 50});
        // Kept outside the retry below, which grabs the window anew on every attempt and then
        // looks for both lines. The corner checks at the end thus use the very picture in which
        // the lines were found.
        QImage Screen;
        const auto LineShown = [&](const Chart &C) {
            // The picture is of the whole window, so a position within the chart has to be mapped
            // to the window first.
            const QPoint Line = C.mapTo(&Window, PixelOf(C, 500, 50).toPoint());
            for (int Dy = -1; Dy <= 1; ++Dy) {
                const QColor Pixel = Screen.pixelColor(Line + QPoint(0, Dy));
                // The line lies between two rows: antialiased, a reddish pixel counts.
                if (Pixel.red() - std::max(Pixel.green(), Pixel.blue()) > 50) return true;
            }
            return false;
        };
        // The queued redraws, then the paint.
        QTRY_VERIFY((Screen = Window.screen()->grabWindow(Window.winId()).toImage(),
                     LineShown(*Charts[0]) && LineShown(*Charts[1])));
        // One pixel in from the top left corner; the second check adds width - 3 and height - 3,
        // which lands one pixel in from the bottom right.
        const QPoint Corner = Charts[1]->mapTo(&Window, QPoint(1, 1));
        QCOMPARE(Screen.pixelColor(Corner), QColor(Qt::black));
        QCOMPARE(Screen.pixelColor(Corner + QPoint(Charts[1]->width() - 3, Charts[1]->height() - 3)),
                 QColor(Qt::black));
    }

    // The zoom rectangle shows on the chart while the mouse drags it, and is
    // gone once it is let go.
    void theZoomRectangleShowsWhileItIsDragged() {
        Chart C;
        C.AddSeries("S1");
        C.SetAxisFixed(ChartAxis::Bottom, 0, 1000);
        C.SetAxisFixed(ChartAxis::Left, 0, 100);
        ShowChart(C);
        const QImage Before = C.grab().toImage();
        const QPoint From = C.PlotArea().topLeft() + QPoint(60, 50);
        const QPoint To = From + QPoint(240, 150);
        SendMouse(C, QEvent::MouseButtonPress, From, Qt::LeftButton, Qt::LeftButton);
        // A move event names no button of its own; the held left button appears only in the last
        // argument, and that is what makes this a drag.
        SendMouse(C, QEvent::MouseMove, To, Qt::NoButton, Qt::LeftButton);
        const QImage During = C.grab().toImage();
        // Walks along the top and bottom edges of the dragged rectangle and counts the columns
        // where either differs from the picture taken before. The corners are skipped by 2 pixels,
        // leaving 236 columns; more than 240 / 4 = 60 must differ, so a line with gaps passes too.
        const auto EdgeChanged = [&](const QImage &Picture) {
            int Changed = 0;
            for (int X = From.x() + 2; X < To.x() - 2; ++X)
                Changed += Picture.pixel(X, From.y()) != Before.pixel(X, From.y()) ||
                           Picture.pixel(X, To.y()) != Before.pixel(X, To.y());
            return Changed;
        };
        QVERIFY2(EdgeChanged(During) > (To.x() - From.x()) / 4, qPrintable(QString::number(EdgeChanged(During))));
        SendMouse(C, QEvent::MouseButtonRelease, To, Qt::LeftButton, Qt::NoButton);
        QVERIFY(C.IsZoomed());
        // The release zoomed the chart, which alone would change the picture. Only with the old
        // ranges back and drawn does a difference of 0 show that the rectangle is gone.
        C.ResetZoom();
        C.ReplotNow();
        QCOMPARE(EdgeChanged(C.grab().toImage()), 0);
    }
};

int RunChartTests(int Argc, char **Argv) {
    ChartTest T;
    // Returns Qt Test's result, 0 when all tests passed; the arguments can select single tests by
    // name.
    return QTest::qExec(&T, Argc, Argv);
}

} // namespace lumeris::test

#include "test_chart.moc"
