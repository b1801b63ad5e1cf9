#include "vertical_scroll_area.h"

#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using lumeris::TVerticalScrollArea;

class TestVerticalScrollArea : public QObject {
    Q_OBJECT

  private slots:
    void asWideAsItsWidgetWithTheScrollBar();
};

// A side panel of controls is never cut at its right edge: the area asks for
// the widget's smallest width beside the scroll bar, and follows it when the
// widget's controls change.
void TestVerticalScrollArea::asWideAsItsWidgetWithTheScrollBar() {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *area = new TVerticalScrollArea(&window);
    layout->addWidget(area);
    auto *panel = new QWidget;
    auto *controls = new QVBoxLayout(panel);
    auto *control = new QWidget;
    control->setMinimumSize(300, 900);
    controls->addWidget(control);
    area->setWidget(panel);
    const int bar = area->verticalScrollBar()->sizeHint().width();
    QVERIFY(area->minimumSizeHint().width() >= panel->minimumSizeHint().width() + bar);
    QVERIFY(window.minimumSizeHint().width() >= 300 + bar);
    QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    control->setMinimumWidth(400);
    QCoreApplication::sendPostedEvents(); // the panel's layout request
    QVERIFY(area->minimumSizeHint().width() >= 400 + bar);
    window.resize(window.minimumSizeHint());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(panel->width() >= 400);
    QVERIFY(area->viewport()->width() >= panel->width());
}

QTEST_MAIN(TestVerticalScrollArea)
#include "test_vertical_scroll_area.moc"
