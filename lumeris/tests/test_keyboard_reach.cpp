// Every window and dialog walked with Tab and Shift+Tab alone: each enabled
// control is reached and the focus leaves every table; and what assistive
// tools are told of each: every control and chart named, in a role that
// says what it is.
#include "chart.h"
#include "focus_cycle.h"
#include "window_walk.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lumeris;
using namespace lumeris::test;

namespace {

// What assistive tools are told wrongly about Window and its controls.
QStringList AccessibleFaults(QWidget &Window) {
    QStringList faults;
    const QAccessible::Role windowRole = QAccessible::queryAccessibleInterface(&Window)->role();
    if (windowRole != QAccessible::Window && windowRole != QAccessible::Dialog)
        faults << QStringLiteral("the window has the role %1").arg(windowRole);
    QList<QWidget *> named = UsableControls(Window);
    for (Chart *c : Window.findChildren<Chart *>())
        if (c->isVisible()) named << c;
    for (QWidget *w : named) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
        const QString name = a->text(QAccessible::Name);
        if (name.trimmed().isEmpty() || name.contains(QLatin1Char('\t')) || name.contains(QLatin1Char('\n')))
            faults << Describe(w) + QStringLiteral(" is named \"%1\"").arg(name);
        if (!w->accessibleName().isEmpty() && name != w->accessibleName())
            faults << Describe(w) + QStringLiteral(" is named \"%1\", not \"%2\"").arg(name, w->accessibleName());
        const QAccessible::Role role = a->role();
        if (role == QAccessible::Client || role == QAccessible::Border)
            faults << Describe(w) + QStringLiteral(" has the role %1").arg(role);
        if (qobject_cast<Chart *>(w) && role != QAccessible::Chart)
            faults << Describe(w) + QStringLiteral(" is not a chart");
        // A panel that only holds controls is no stop of its own: Tab on
        // it does nothing, and its controls scroll into view with the focus.
        if (auto *area = qobject_cast<QScrollArea *>(w); area && area->widget())
            faults << Describe(w) + QStringLiteral(" takes a Tab stop that does nothing");
    }
    return faults;
}

// Both walks of a window.
QStringList Faults(QWidget &Window) { return KeyboardFaults(Window) + AccessibleFaults(Window); }

} // namespace

class TestKeyboardReach : public QObject {
    Q_OBJECT

  private slots:
    void mainWindow_data();
    void mainWindow();
    void dialogs_data();
    void dialogs();
    void viewer_data();
    void viewer();
    void reportPreview();
};

void TestKeyboardReach::mainWindow_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("controlPage");
    for (const char *page : {"TBtnViewGraph", "TBtnViewTable", "TBtnViewCIEGraph"})
        for (int control : {0, 1}) QTest::addRow("%s/%d", page, control) << QString::fromLatin1(page) << control;
}

// Each display page with each page of the control panel.
void TestKeyboardReach::mainWindow() {
    QFETCH(QString, page);
    QFETCH(int, controlPage);
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    w.findChild<QAction *>(page)->trigger();
    auto *control = w.findChild<QTabWidget *>(QStringLiteral("PgCtrlCtrl"));
    QVERIFY(control);
    control->setCurrentIndex(controlPage);
    const QStringList faults = Faults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestKeyboardReach::dialogs_data() { MainWindowDialogRows(); }

// Every dialog of the main window, each as its command opens it.
void TestKeyboardReach::dialogs() {
    QFETCH(QString, dialog);
    QStringList faults;
    QCOMPARE(OpenMainWindowDialog([&](QDialog &Dialog) { faults = Faults(Dialog); }), dialog);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

void TestKeyboardReach::viewer_data() {
    QTest::addColumn<int>("page");
    QTest::newRow("chart") << 0;
    QTest::newRow("grid") << 1;
    QTest::newRow("cie") << 2;
}

// The data viewer, page by page.
void TestKeyboardReach::viewer() {
    QFETCH(int, page);
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    const QStringList faults = Faults(OpenViewer(s, w, page));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The report's preview, from the viewer's print button.
void TestKeyboardReach::reportPreview() {
    Session s;
    ShownWindow shown(s);
    TFrmViewData &viewer = OpenViewer(s, *shown.Window, 0);
    QStringList opened, faults;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        opened << Dialog.objectName();
        if (Dialog.objectName() == QLatin1String("FrmReportPreview")) {
            Dialog.show();
            faults = Faults(Dialog);
            Dialog.hide();
        }
        return 1;
    };
    viewer.findChild<QToolButton *>(QStringLiteral("TBtnViewDataPrint"))->click();
    QCOMPARE(opened, QStringList({QStringLiteral("DialogComment"), QStringLiteral("FrmReportPreview")}));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestKeyboardReach)
#include "test_keyboard_reach.moc"
