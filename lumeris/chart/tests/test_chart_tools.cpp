// The user's tools: cursor, colour lines, annotation and the mouse zoom.
#include "chart.h"
#include "test_chart_support.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

namespace lumeris::test {
namespace {

// Points at x = 0, 10, 20, 30 on fixed axes 0..30 and 0..10.
struct StepChart {
    Chart C;
    StepChart() {
        const int S = C.AddSeries("S1");
        C.SetSeriesData(S, std::vector<double>{0, 10, 20, 30}, std::vector<double>{5, 6, 7, 8});
        // Two points far apart show which series the cursor follows: at x = 12 this one snaps to
        // 0, the first one to 10.
        C.AddSeries("S2");
        C.SetSeriesData(1, std::vector<double>{0, 30}, std::vector<double>{1, 2});
        // Fixed axes give the tests known numbers to count with. They are set before ShowChart,
        // whose replot makes PixelOf usable.
        C.SetAxisFixed(ChartAxis::Bottom, 0, 30);
        C.SetAxisFixed(ChartAxis::Left, 0, 10);
        ShowChart(C);
    }
    void MoveMouse(double X, double Y) {
        SendMouse(C, QEvent::MouseMove, PixelOf(C, X, Y), Qt::NoButton, Qt::NoButton);
    }
};

} // namespace

// Most tests take a fresh StepChart, send it mouse or key input, and compare the chart's state
// with what its signals reported. A QSignalSpy counts from its creation, so where it is created
// decides which input is counted.
class ChartToolTest : public QObject {
    Q_OBJECT
  private slots:
    void cursorSnapsToThePointNearestInX_data() {
        QTest::addColumn<double>("MouseX");
        QTest::addColumn<double>("X");
        QTest::addColumn<double>("Y");
        // Each row gives the mouse's x and the point expected for it. At 13 the distances to 10
        // and 20 are 3 and 7, so the cursor takes (10, 6); at 17 they are 7 and 3, and it takes
        // (20, 7).
        QTest::newRow("below the first point") << 0.4 << 0.0 << 5.0;
        QTest::newRow("nearer the lower") << 13.0 << 10.0 << 6.0;
        QTest::newRow("nearer the upper") << 17.0 << 20.0 << 7.0;
        QTest::newRow("on a point") << 20.0 << 20.0 << 7.0;
        QTest::newRow("at the end") << 29.6 << 30.0 << 8.0;
    }

    void cursorSnapsToThePointNearestInX() {
        QFETCH(double, MouseX);
        QFETCH(double, X);
        QFETCH(double, Y);
        StepChart F;
        F.C.SetCursorActive(true);
        QSignalSpy Changed(&F.C, &Chart::cursorChanged);
        // The mouse is at y = 2, well below the points at 5 to 8, so the height of the mouse plays
        // no part in the choice.
        F.MoveMouse(MouseX, 2);
        QCOMPARE(Changed.count(), 1);
        QCOMPARE(Changed.at(0).at(0).toDouble(), X);
        QCOMPARE(Changed.at(0).at(1).toDouble(), Y);
        // The third argument is the mouse's own pixel and not that of the snapped point: with the
        // mouse at 13 the signal reports x = 10 but the pixel of 13.
        QCOMPARE(Changed.at(0).at(2).toPoint(), PixelOf(F.C, MouseX, 2).toPoint());
        QCOMPARE(F.C.CursorX(), X);
        QCOMPARE(F.C.CursorY(), Y);
    }

    void cursorFollowsItsSeriesOrTheMouse() {
        StepChart F;
        F.C.SetCursorActive(true);
        F.C.SetCursorSeries(1);
        F.MoveMouse(12, 2);
        // The second series has points at 0 and 30, and 12 is nearer to 0, where its value is 1.
        QCOMPARE(F.C.CursorX(), 0.0);
        QCOMPARE(F.C.CursorY(), 1.0);
        F.C.SetCursorSnap(false);
        F.MoveMouse(12, 2);
        // Without snapping, the cursor reads the axes at the mouse. A chart 800 pixels wide shows
        // 30 units, roughly 0.04 per pixel, so 0.1 leaves room for rounding to whole pixels.
        QVERIFY(std::abs(F.C.CursorX() - 12) < 0.1);
        QVERIFY(std::abs(F.C.CursorY() - 2) < 0.1);
    }

    void anInactiveCursorStaysStill() {
        StepChart F;
        QSignalSpy Changed(&F.C, &Chart::cursorChanged);
        // Two moves that must not be reported: this one while the cursor is off, the next with it
        // on but in the chart's margin. Switching the cursor on reports nothing either.
        F.MoveMouse(13, 2);
        F.C.SetCursorActive(true);
        SendMouse(F.C, QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton); // outside the plot area
        QCOMPARE(Changed.count(), 0);
    }

    void aCursorThatDoesNotFollowIsDragged() {
        StepChart F;
        F.C.SetCursorActive(true);
        // Places the cursor on the point at 10 while it still follows the mouse; the later move to
        // 28 then leaves it there.
        F.MoveMouse(10, 2);
        F.C.SetCursorFollowMouse(false);
        F.MoveMouse(28, 2);
        QCOMPARE(F.C.CursorX(), 10.0);
        // The press has to hit the cursor where it stands, so that the drag moves it and does not
        // start a zoom. Let go at 21, it snaps to 20, which is 1 away, while 30 is 9 away.
        Drag(F.C, PixelOf(F.C, 10, 2), PixelOf(F.C, 21, 2));
        QCOMPARE(F.C.CursorX(), 20.0);
        QVERIFY(!F.C.IsZoomed());
    }

    // The focused chart moves an active cursor with the arrow keys: point to
    // point when it snaps, in hundredths of the shown range when not, Shift
    // ten times as far, never beyond the shown range. Each move is reported
    // with the point's pixel, where the annotation goes.
    void arrowKeysMoveTheCursor_data() {
        QTest::addColumn<bool>("Snap");
        QTest::addColumn<double>("ShownTo");  // the bottom axis' maximum
        QTest::addColumn<QList<int>>("Keys"); // key, or -key with Shift
        QTest::addColumn<double>("X");
        QTest::addColumn<double>("Y");
        // Every row starts with the cursor on the point (20, 7). A negative number stands for the
        // key with Shift.
        const int R = Qt::Key_Right, L = Qt::Key_Left;
        QTest::newRow("next point") << true << 30.0 << QList<int>{R} << 30.0 << 8.0;
        QTest::newRow("point before") << true << 30.0 << QList<int>{L} << 10.0 << 6.0;
        // Shift asks for ten points back, but two lie before the cursor, so it stops at the first.
        QTest::newRow("shift stops at the first point") << true << 30.0 << QList<int>{-L} << 0.0 << 5.0;
        QTest::newRow("stays on the last point") << true << 30.0 << QList<int>{R, R} << 30.0 << 8.0;
        // With the axis cut to 0..10 the cursor at 20 is out of sight to the right. Left brings it
        // to the last shown point, 10; in the next row Right brings it to the first shown point,
        // 0.
        QTest::newRow("comes in at the right edge") << true << 10.0 << QList<int>{L} << 10.0 << 6.0;
        QTest::newRow("comes in at the left edge") << true << 10.0 << QList<int>{R} << 0.0 << 5.0;
        // A hundredth of 30 is 0.3, so 20 becomes 20.3. With Shift it is 3, so 20 becomes 17. Y
        // keeps its value, since these keys move along X.
        QTest::newRow("a hundredth of the range") << false << 30.0 << QList<int>{R} << 20.3 << 7.0;
        QTest::newRow("shift: a tenth") << false << 30.0 << QList<int>{-L} << 17.0 << 7.0;
        // Four steps of 3 from 20 would reach 32; the last is cut short, 23, 26, 29, 30.
        QTest::newRow("stops at the edge") << false << 30.0 << QList<int>{-R, -R, -R, -R} << 30.0 << 7.0;
    }

    void arrowKeysMoveTheCursor() {
        QFETCH(bool, Snap);
        QFETCH(double, ShownTo);
        QFETCH(QList<int>, Keys);
        QFETCH(double, X);
        QFETCH(double, Y);
        StepChart F;
        F.C.SetCursorActive(true);
        // Done while snapping is on and the axis still shows 0..30. After the changes below, the
        // mouse would miss the exact point, or 20 would lie outside the plot.
        F.MoveMouse(20, 2); // on the point (20, 7)
        F.C.SetCursorSnap(Snap);
        F.C.SetAxisFixed(ChartAxis::Bottom, 0, ShownTo);
        // Brings the new axis range into effect before the keys are pressed.
        F.C.ReplotNow();
        QSignalSpy Changed(&F.C, &Chart::cursorChanged);
        QVERIFY(F.C.focusPolicy() & Qt::TabFocus);
        F.C.setFocus();
        for (int Key : Keys)
            QTest::keyClick(&F.C, static_cast<Qt::Key>(std::abs(Key)), Key < 0 ? Qt::ShiftModifier : Qt::NoModifier);
        // A key press is reported even when the cursor cannot move: the second Right on the last
        // point counts too.
        QCOMPARE(Changed.count(), Keys.size());
        // Sums of steps such as 20 + 0.3 need not be exact in binary, hence the small tolerance.
        QVERIFY2(std::abs(F.C.CursorX() - X) < 1e-9, qPrintable(QString::number(F.C.CursorX())));
        QCOMPARE(F.C.CursorY(), Y);
        // Unlike a mouse move, a key reports the pixel of the cursor's point, as there is no mouse
        // position to go by.
        QCOMPARE(Changed.last().at(2).toPoint(), PixelOf(F.C, X, Y).toPoint());
    }

    void arrowKeysLeaveAnInactiveCursor() {
        StepChart F;
        QSignalSpy Changed(&F.C, &Chart::cursorChanged);
        F.C.setFocus();
        QTest::keyClick(&F.C, Qt::Key_Right);
        QCOMPARE(Changed.count(), 0);
    }

    // One key scheme on every chart: zoom, undo, scroll and the legend's
    // boxes, each as its button or click does, and only where the chart
    // lets the mouse do it.
    void keysOfTheFocusedChart_data() {
        QTest::addColumn<bool>("Zoom");
        QTest::addColumn<bool>("Legend");
        QTest::addColumn<QList<int>>("Keys");    // key combinations
        QTest::addColumn<QList<double>>("View"); // x min, x max, y min, y max
        QTest::addColumn<bool>("SecondShown");
        // Packs a key and its modifiers into one int for the Keys column; the test takes it apart
        // again with fromCombined.
        const auto k = [](Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier) {
            return QKeyCombination(Mods, Key).toCombined();
        };
        const QList<double> Still{0, 30, 0, 10};
        const Qt::KeyboardModifiers Ctrl = Qt::ControlModifier;
        // Zooming in takes a twentieth of the range off each side: 30 / 20 = 1.5 gives 1.5..28.5,
        // and 10 / 20 = 0.5 gives 0.5..9.5. Zooming out adds the same amounts.
        QTest::newRow("+ zooms in") << true << true << QList<int>{k(Qt::Key_Plus)} << QList<double>{1.5, 28.5, 0.5, 9.5}
                                    << true;
        QTest::newRow("= zooms in") << true << true << QList<int>{k(Qt::Key_Equal)}
                                    << QList<double>{1.5, 28.5, 0.5, 9.5} << true;
        QTest::newRow("- zooms out") << true << true << QList<int>{k(Qt::Key_Minus)}
                                     << QList<double>{-1.5, 31.5, -0.5, 10.5} << true;
        QTest::newRow("Backspace undoes")
            << true << true << QList<int>{k(Qt::Key_Plus), k(Qt::Key_Backspace)} << Still << true;
        // The arrows name the way the curves move, so the range goes the other way: Left raises X
        // from 0..30 to 10..40, and Up lowers Y from 0..10 to -1..9. One step is 10 in X and 1 in
        // Y.
        QTest::newRow("Ctrl+Left") << true << true << QList<int>{k(Qt::Key_Left, Ctrl)} << QList<double>{10, 40, 0, 10}
                                   << true;
        QTest::newRow("Ctrl+Right") << true << true << QList<int>{k(Qt::Key_Right, Ctrl)}
                                    << QList<double>{-10, 20, 0, 10} << true;
        QTest::newRow("Ctrl+Up") << true << true << QList<int>{k(Qt::Key_Up, Ctrl)} << QList<double>{0, 30, -1, 9}
                                 << true;
        QTest::newRow("Ctrl+Down") << true << true << QList<int>{k(Qt::Key_Down, Ctrl)} << QList<double>{0, 30, 1, 11}
                                   << true;
        // Ten steps of 10 take the view to 100..130, past the last data point at 30: scrolling
        // does not stop at the data.
        QTest::newRow("Ctrl+Shift+Left: ten steps")
            << true << true << QList<int>{k(Qt::Key_Left, Ctrl | Qt::ShiftModifier)} << QList<double>{100, 130, 0, 10}
            << true;
        // The keys count series from 1 and the code from 0, so key 2 switches series index 1.
        QTest::newRow("2 hides series 2") << true << true << QList<int>{k(Qt::Key_2)} << Still << false;
        QTest::newRow("2 twice shows it again")
            << true << true << QList<int>{k(Qt::Key_2), k(Qt::Key_2)} << Still << true;
        QTest::newRow("3: no such series") << true << true << QList<int>{k(Qt::Key_3)} << Still << true;
        // The digit keys stand in for clicks on the legend's boxes, so they do nothing while the
        // legend is hidden.
        QTest::newRow("no legend, no boxes") << true << false << QList<int>{k(Qt::Key_2)} << Still << true;
        // Switching zoom off also stops scrolling, and the view stays as it was after four
        // different keys.
        QTest::newRow("zoom off") << false << true
                                  << QList<int>{k(Qt::Key_Plus), k(Qt::Key_Minus), k(Qt::Key_Left, Ctrl),
                                                k(Qt::Key_Up, Ctrl)}
                                  << Still << true;
    }

    void keysOfTheFocusedChart() {
        QFETCH(bool, Zoom);
        QFETCH(bool, Legend);
        QFETCH(QList<int>, Keys);
        QFETCH(QList<double>, View);
        QFETCH(bool, SecondShown);
        StepChart F;
        F.C.SetZoomEnabled(Zoom);
        F.C.SetLegendVisible(Legend);
        QSignalSpy Toggled(&F.C, &Chart::seriesActiveChanged);
        F.C.setFocus();
        for (int Key : Keys) {
            const QKeyCombination Combination = QKeyCombination::fromCombined(Key);
            QTest::keyClick(&F.C, Combination.key(), Combination.keyboardModifiers());
        }
        QCOMPARE(F.C.AxisRange(ChartAxis::Bottom), (ChartRange{View[0], View[1]}));
        QCOMPARE(F.C.AxisRange(ChartAxis::Left), (ChartRange{View[2], View[3]}));
        QCOMPARE(F.C.IsSeriesActive(1), SecondShown);
        QVERIFY(F.C.IsSeriesActive(0));
        // Hiding the series must be announced once, as a click on its box would be.
        if (!SecondShown) QCOMPARE(Toggled.count(), 1);
        // The keys that work are the ones the chart names.
        const QString Help = F.C.KeyHelp();
        QCOMPARE(Help.contains(QStringLiteral("zoom")), Zoom);
        QCOMPARE(Help.contains(QStringLiteral("1 to 2: show or hide")), Legend);
        // The cursor is off in this test, so the help leaves out the keys that need it.
        QVERIFY(!Help.contains(QStringLiteral("cursor")));
        // With no cursor reading set, assistive technology gets the same key help as its
        // description.
        QCOMPARE(QAccessible::queryAccessibleInterface(&F.C)->text(QAccessible::Description), Help);
    }

    // Enter picks the cursor's point only where the window gave it a use.
    void enterPicksTheCursorsPoint() {
        StepChart F;
        QSignalSpy Picked(&F.C, &Chart::cursorPicked);
        F.C.setFocus();
        F.C.SetCursorActive(true);
        F.MoveMouse(20, 2);
        // The cursor is active and on a point, but no use has been given for a pick, so Enter
        // stays silent and the help does not mention it.
        QTest::keyClick(&F.C, Qt::Key_Return);
        QCOMPARE(Picked.count(), 0);
        QVERIFY(!F.C.KeyHelp().contains(QStringLiteral("Enter")));
        F.C.SetCursorPick(QStringLiteral("take it"));
        QVERIFY2(F.C.KeyHelp().contains(QStringLiteral("Enter: take it")), qPrintable(F.C.KeyHelp()));
        // Moves the cursor from 20 to 30, so the pick below must report the point the keys reached
        // and not the one the mouse left. The Enter of the number pad counts like Return.
        QTest::keyClick(&F.C, Qt::Key_Right);
        QTest::keyClick(&F.C, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(Picked.count(), 1);
        QCOMPARE(Picked.at(0).at(0).toDouble(), 30.0);
        QCOMPARE(Picked.at(0).at(1).toDouble(), 8.0);
        // The pick's text is still set, but a cursor that is off has no point to pick, so the
        // count stays at 1.
        F.C.SetCursorActive(false);
        QTest::keyClick(&F.C, Qt::Key_Return);
        QCOMPARE(Picked.count(), 1);
    }

    // The reading the window gives is the chart's value and description;
    // without it the description names the keys.
    void theCursorsReadingIsTheChartsValue() {
        StepChart F;
        // Qt keeps the interface for the life of the chart, so it is not deleted here, and the
        // same reference shows the later changes.
        QAccessibleInterface &A = *QAccessible::queryAccessibleInterface(&F.C);
        QCOMPARE(A.role(), QAccessible::Chart);
        F.C.SetCursorActive(true);
        F.C.SetCursorReadout(QStringLiteral("Pixel: 2, Value: 7 Rel"));
        QCOMPARE(A.text(QAccessible::Value), QStringLiteral("Pixel: 2, Value: 7 Rel"));
        QCOMPARE(A.text(QAccessible::Description), QStringLiteral("Pixel: 2, Value: 7 Rel"));
        // Switching the cursor off empties the value, and the description falls back to the key
        // help, although the reading was not cleared.
        F.C.SetCursorActive(false);
        QCOMPARE(A.text(QAccessible::Value), QString());
        QCOMPARE(A.text(QAccessible::Description), F.C.KeyHelp());
    }

    // Tab onto the chart frames it, as a focused edit box is framed; Tab
    // away and it looks as before.
    void theFocusedChartIsFramed() {
        QWidget Window;
        auto *Layout = new QVBoxLayout(&Window);
        // Created before the chart, so it comes first in the tab order and Tab leads from it to
        // the chart.
        auto *Before = new QLineEdit(&Window);
        auto *C = new Chart(&Window);
        Layout->addWidget(Before);
        Layout->addWidget(C);
        C->AddSeries("S1");
        C->SetSeriesData(0, std::vector<double>{0, 30}, std::vector<double>{1, 9});
        Window.resize(600, 400);
        Window.show();
        Window.activateWindow();
        // Keyboard focus takes effect in an active window only, so the test waits for that before
        // it moves the focus.
        QVERIFY(QTest::qWaitForWindowActive(&Window));
        Before->setFocus();
        C->ReplotNow();
        // Taken with the focus known to be on the edit box; the comparisons below rest on this
        // picture.
        const QImage Unfocused = C->grab().toImage();
        QTest::keyClick(Before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), C);
        const QImage Focused = C->grab().toImage();
        QVERIFY(Focused != Unfocused);
        if (const QString Path = ArtefactPath(QStringLiteral("chart_focused.png")); !Path.isEmpty()) Focused.save(Path);
        QTest::keyClick(C, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), Before);
        // Equality of the whole picture shows that the frame leaves no trace and that gaining
        // focus shifted nothing in the layout.
        QCOMPARE(C->grab().toImage(), Unfocused);
    }

    void draggingAColourLineReportsItsPosition() {
        StepChart F;
        F.C.SetColorLineActive(1, true);
        F.C.SetColorLinePosition(1, 10);
        QSignalSpy Dragged(&F.C, &Chart::colorLineDragged);
        Drag(F.C, PixelOf(F.C, 10, 5), PixelOf(F.C, 20, 5));
        // A drag consists of several moves, so there may be several reports; the last one has to
        // hold the final position.
        QVERIFY(Dragged.count() >= 1);
        QCOMPARE(Dragged.last().at(0).toInt(), 1);
        const double At = Dragged.last().at(1).toDouble();
        QVERIFY2(std::abs(At - 20) < 0.1, qPrintable(QString::number(At)));
        // The chart must hold exactly the value it reported, while 20 itself is met just to within
        // the rounding of a pixel.
        QCOMPARE(F.C.ColorLinePosition(1), At);
        // A press on the line takes hold of it, so the same drag must not zoom as well.
        QVERIFY(!F.C.IsZoomed());
        // Dragged past the axis' end, the line stops there.
        Drag(F.C, PixelOf(F.C, At, 5), PixelOf(F.C, 30, 5) + QPointF(60, 0));
        QCOMPARE(F.C.ColorLinePosition(1), 30.0);
    }

    void anInactiveColourLineCannotBeDragged() {
        StepChart F;
        // The position is stored although the line is off, but a press at that place finds nothing
        // to take hold of.
        F.C.SetColorLinePosition(0, 10);
        QSignalSpy Dragged(&F.C, &Chart::colorLineDragged);
        Drag(F.C, PixelOf(F.C, 10, 5), PixelOf(F.C, 5, 5));
        QCOMPARE(Dragged.count(), 0);
        QCOMPARE(F.C.ColorLinePosition(0), 10.0);
    }

    void annotationBoxIsMeasuredAndPlacedInPixels() {
        StepChart F;
        F.C.SetAnnotationActive(true);
        F.C.SetAnnotationText("812,1.23457E+004");
        F.C.SetAnnotationTopLeft({100, 50});
        F.C.ReplotNow();
        QCOMPARE(F.C.AnnotationTopLeft(), QPoint(100, 50));
        const QSize Box = F.C.AnnotationSize();
        const QFontMetrics Metrics(F.C.font());
        // The box is larger than its text both ways, which leaves room for a margin; staying under
        // three line heights shows that the text was not wrapped over several lines.
        QVERIFY(Box.width() > Metrics.horizontalAdvance("812,1.23457E+004"));
        QVERIFY(Box.height() > Metrics.height());
        QVERIFY(Box.height() < 3 * Metrics.height());
        F.C.SetAnnotationText("two\nlines");
        // The size follows the new text at once, with no replot between, so callers can place a
        // box as soon as its text is set.
        QVERIFY(F.C.AnnotationSize().height() > Box.height());
    }

    void draggingDownRightZoomsAndUpLeftUndoes() {
        StepChart F;
        QSignalSpy Zoomed(&F.C, &Chart::zoomed);
        QSignalSpy Undone(&F.C, &Chart::zoomUndone);
        // Y grows upwards, so going from 8 to 2 is a move down the screen; together with 5 to 25
        // this is a drag to the lower right.
        Drag(F.C, PixelOf(F.C, 5, 8), PixelOf(F.C, 25, 2));
        QCOMPARE(Zoomed.count(), 1);
        QVERIFY(F.C.IsZoomed());
        const kv::TRealRect View = F.C.View();
        // The rectangle's fields do not mean its sides here: Left and Top hold the least and
        // greatest X, Right and Bottom the least and greatest Y. This drag gives 5, 25, 2 and 8.
        QVERIFY(std::abs(View.Left - 5) < 0.1 && std::abs(View.Top - 25) < 0.1);
        QVERIFY(std::abs(View.Right - 2) < 0.1 && std::abs(View.Bottom - 8) < 0.1);
        QCOMPARE(F.C.ZoomHistory().Count(), 1);
        // Goes up and to the left. The direction alone means undo; the corners do not become a
        // view.
        Drag(F.C, PixelOf(F.C, 20, 3), PixelOf(F.C, 10, 7));
        QCOMPARE(Undone.count(), 1);
        QVERIFY(!F.C.IsZoomed());
        // Compared without tolerance: undoing has to bring back the ranges from before the zoom
        // exactly.
        QCOMPARE(F.C.AxisRange(ChartAxis::Bottom), (ChartRange{0, 30}));
        QCOMPARE(F.C.AxisRange(ChartAxis::Left), (ChartRange{0, 10}));
    }

    void clicksRightDragsAndDisabledZoomLeaveTheView() {
        StepChart F;
        QSignalSpy Released(&F.C, &Chart::mouseReleased);
        // Three gestures that must not zoom: a click without a move, a drag with the right button,
        // and a left drag once zoom is switched off. Each still reports its release, hence three
        // signals, with the right button in the second.
        Click(F.C, PixelOf(F.C, 10, 5));
        Drag(F.C, PixelOf(F.C, 5, 8), PixelOf(F.C, 25, 2), Qt::RightButton);
        F.C.SetZoomEnabled(false);
        Drag(F.C, PixelOf(F.C, 5, 8), PixelOf(F.C, 25, 2));
        QVERIFY(!F.C.IsZoomed());
        QCOMPARE(F.C.AxisRange(ChartAxis::Bottom), (ChartRange{0, 30}));
        QCOMPARE(Released.count(), 3);
        QCOMPARE(Released.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    }
};

// Gives main the result of this run, 0 when no test failed.
int RunToolTests(int Argc, char **Argv) {
    ChartToolTest T;
    return QTest::qExec(&T, Argc, Argv);
}

} // namespace lumeris::test

#include "test_chart_tools.moc"
