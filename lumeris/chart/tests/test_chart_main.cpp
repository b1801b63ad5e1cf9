/*
 * Runs the chart, tool and export tests in turn under one QApplication and holds the helpers they
 * share. A test calls ShowChart first: it waits for the window and replots, so that PixelOf has a
 * laid-out chart to map with. Drag and Click are built on SendMouse, which hands events straight
 * to the plot widget. The exit code is 0 only when the three runs add up to no failures.
 */
#include "test_chart_support.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

namespace lumeris::test {

void ShowChart(Chart &Target, QSize Size) {
    Target.resize(Size);
    Target.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Target));
    Target.ReplotNow();
}

void SendMouse(Chart &Target, QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    // Takes the chart's first child widget for the plot; At is in that widget's pixels.
    QWidget *Plot = Target.findChild<QWidget *>();
    QMouseEvent Event(Type, At, Plot->mapToGlobal(At), Button, Held, Qt::NoModifier);
    QApplication::sendEvent(Plot, &Event);
}

void Drag(Chart &Target, QPointF From, QPointF To, Qt::MouseButton Button) {
    SendMouse(Target, QEvent::MouseButtonPress, From, Button, Button);
    for (int Step = 1; Step <= 4; ++Step) {
        // A move names no button of its own, only the held one.
        SendMouse(Target, QEvent::MouseMove, From + (To - From) * Step / 4.0, Qt::NoButton, Button);
    }
    SendMouse(Target, QEvent::MouseButtonRelease, To, Button, Qt::NoButton);
}

void Click(Chart &Target, QPointF At, Qt::MouseButton Button) {
    SendMouse(Target, QEvent::MouseButtonPress, At, Button, Button);
    SendMouse(Target, QEvent::MouseButtonRelease, At, Button, Qt::NoButton);
}

QPointF PixelOf(const Chart &Target, double X, double Y) { return {Target.XToPixel(X), Target.YToPixel(Y)}; }

QString ArtefactPath(const QString &FileName) {
    const QString Dir = qEnvironmentVariable("KV_ARTEFACTS_DIR");
    return Dir.isEmpty() ? QString() : QDir(Dir).filePath(FileName);
}

} // namespace lumeris::test

int main(int Argc, char **Argv) {
    QApplication App(Argc, Argv);
    int Failures = 0;
    Failures += lumeris::test::RunChartTests(Argc, Argv);
    Failures += lumeris::test::RunToolTests(Argc, Argv);
    Failures += lumeris::test::RunExportTests(Argc, Argv);
    return Failures == 0 ? 0 : 1;
}
