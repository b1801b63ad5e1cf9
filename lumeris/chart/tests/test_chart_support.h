// What the chart layer's tests share: a shown, laid-out chart, mouse input
// sent to its plot, and pixels of its pictures.
#pragma once

#include "chart.h"

#include <QColor>
#include <QEvent>
#include <QImage>
#include <QString>

namespace lumeris::test {

// Shows the chart at Size on the offscreen screen and draws it.
void ShowChart(Chart &Target, QSize Size = {800, 500});
void SendMouse(Chart &Target, QEvent::Type Type, QPointF At, Qt::MouseButton Button, Qt::MouseButtons Held);
// Press at From, move in steps to To, release there.
void Drag(Chart &Target, QPointF From, QPointF To, Qt::MouseButton Button = Qt::LeftButton);
void Click(Chart &Target, QPointF At, Qt::MouseButton Button = Qt::LeftButton);
// The widget pixel of a plot point.
QPointF PixelOf(const Chart &Target, double X, double Y);
// Where pictures for people go; empty when the test runs outside CTest.
QString ArtefactPath(const QString &FileName);

int RunChartTests(int Argc, char **Argv);
int RunToolTests(int Argc, char **Argv);
int RunExportTests(int Argc, char **Argv);

} // namespace lumeris::test
