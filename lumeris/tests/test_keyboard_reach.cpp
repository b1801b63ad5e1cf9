// Every window and dialog walked with Tab and Shift+Tab alone: each enabled
// control is reached and the focus leaves every table; and what assistive
// tools are told of each: every control and chart named, in a role that
// says what it is.
#include "about_box.h"
#include "chart.h"
#include "data_viewers.h"
#include "dm_invisual.h"
#include "focus_cycle.h"
#include "frm_main_session.h"
#include "frm_view_data.h"
#include "kvd_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QTabWidget>
#include <QTest>

#include <fstream>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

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
    }
    return faults;
}

// Both walks of a window.
QStringList Faults(QWidget &Window) { return KeyboardFaults(Window) + AccessibleFaults(Window); }

// The main window of a session, shown and active.
struct ShownWindow {
    explicit ShownWindow(Session &S) : Box(S.Ctx) {
        Window = S.Open();
        Window->SetAboutBox(&Box);
        Window->show();
        QCoreApplication::sendPostedEvents(Window.get());
    }
    TAboutBox Box;
    std::unique_ptr<TFrmMain> Window;
};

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
    QStringList faults = Faults(w);
    // The exposure box takes Tab for a character of its own; the walk goes on past it.
    const QStringList box = faults.filter(QStringLiteral("\"edtExpTime\""));
    for (const QString &fault : box) faults.removeAll(fault);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    if (!box.isEmpty()) QEXPECT_FAIL("", "the exposure box keeps Tab", Continue);
    QVERIFY2(box.isEmpty(), qPrintable(box.join(QLatin1Char('\n'))));
}

void TestKeyboardReach::dialogs_data() {
    QTest::addColumn<QString>("dialog");
    const auto row = [](const char *Item, const char *Dialog) { QTest::newRow(Item) << QString::fromLatin1(Dialog); };
    row("MainMenuViewWavCal", "FrmWavCalViewer");
    row("MainMenuViewETC", "FrmETCCalCoeffViewer");
    row("MainMenuViewAIC", "FrmAICCalCoeffViewer");
    row("MainMenuToolETC", "FrmETC");
    row("MainMenuToolAIC", "FrmAIC");
    row("MainMenuSetupSmooth", "FrmDataSmooth");
    row("MainMenuSetupChart", "FrmSettingChart");
    row("MainMenuSetupRefDrk", "FormRefDarkSetup");
    row("MainMenuSetupPixelMonitor", "FormPixelMonitor");
    row("MainMenuSetupCIE", "FrmCIESetting");
    row("MainMenuHelpAbout", "AboutBox");
    row("MainMenuFilePrint", "DialogComment");
    // Qt's own print preview and file dialogs are left out.
    row("TBtnComment", "FrmComment");
    row("TBtnGrabTimeLine", "FrmTimeLine");
}

// Every dialog of the main window, each as its command opens it.
void TestKeyboardReach::dialogs() {
    QFETCH(QString, dialog);
    Session s;
    // Calibrated for wavelength and exposure time, as the irradiance calibration needs.
    s.Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    s.Quellan.HasWavCal = true;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QStringList faults;
    QString opened;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        opened = Dialog.objectName();
        Dialog.show();
        faults = Faults(Dialog);
        Dialog.hide();
        return 0;
    };
    QAction *item = w.DMInvisual()->Item(QTest::currentDataTag());
    if (!item) item = w.findChild<QAction *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(item);
    item->trigger();
    QCOMPARE(opened, dialog);
    // The comment box takes Tab for a character and has no way out by keys yet.
    const QStringList memo = faults.filter(QStringLiteral("\"MemoComment\""));
    for (const QString &fault : memo) faults.removeAll(fault);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    if (!memo.isEmpty()) QEXPECT_FAIL("", "the comment box keeps Tab", Continue);
    QVERIFY2(memo.isEmpty(), qPrintable(memo.join(QLatin1Char('\n'))));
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
    std::ofstream(s.Folder.Work / "a.kvd", std::ios::binary) << KvdFile().Text();
    w.OpenDataFile(QString::fromStdString((s.Folder.Work / "a.kvd").string()));
    QCOMPARE(w.DataViewers().Windows().size(), 1);
    TFrmViewData &viewer = *w.DataViewers().Windows()[0];
    viewer.findChild<QTabWidget *>(QStringLiteral("PageControl"))->setCurrentIndex(page);
    const QStringList faults = Faults(viewer);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestKeyboardReach)
#include "test_keyboard_reach.moc"
