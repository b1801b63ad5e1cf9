// The main window's commands, walked from tables: every item of both main
// menus and every toolbar button with its caption, states and what it
// does; the application messages; files dropped on the window; and the
// comment, reference/dark and CIE commands.
#include "about_box.h"
#include "accessible_actions.h"
#include "app_config.h"
#include "app_message_event.h"
#include "chart.h"
#include "data_viewers.h"
#include "dm_invisual.h"
#include "cursor_commands.h"
#include "frame_display.h"
#include "frm_comment.h"
#include "frm_main_session.h"
#include "frm_view_data.h"
#include "key_routes.h"
#include "kvd_fixture.h"
#include "spectrometer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <fstream>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

// Menu item and button states, as the tables give them.
enum : int {
    Hidden = 1,
    Disabled = 2,
    Checkable = 4,
    Checked = 8,
    Later = 16, // its form comes with a later version: disabled, saying so
    Submenu = 32,
};

void WriteFile(const fs::path &Name, const std::string &Text) { std::ofstream(Name, std::ios::binary) << Text; }

// A window of a session, shown, with the About box and a user manual.
struct ShownWindow {
    explicit ShownWindow(Session &S) : Box(S.Ctx) {
        fs::create_directories(S.Folder.Root() / "Documents");
        WriteFile(S.Folder.Root() / "Documents" / "Korvane Spectrometer User Manual.pdf", "manual");
        Window = S.Open();
        Window->SetAboutBox(&Box);
        Window->show();
        // What the window posted to itself while it was made.
        QCoreApplication::sendPostedEvents(Window.get());
        // As after a grab: the spectrum saves then ask for their file.
        if (S.G.Spectrometer) S.G.Spectrometer->SeriesHeld[0] = true;
    }
    TAboutBox Box;
    std::unique_ptr<TFrmMain> Window;
};

QStringList VisibleToolbars(const TFrmMain &W) {
    QStringList names;
    for (const QToolBar *bar : W.findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        if (bar->isVisibleTo(&W)) names << bar->objectName();
    names.sort();
    return names;
}

// Checks an action's caption and states against a table row.
void CheckStates(const QAction *Item, const QString &Caption, int Flags) {
    QVERIFY(Item);
    QCOMPARE(WithoutMnemonic(Item->text()), Caption);
    QCOMPARE(Item->isVisible(), !(Flags & Hidden));
    // Qt takes a hidden action for a disabled one.
    QCOMPARE(Item->isEnabled(), !(Flags & (Hidden | Disabled | Later)));
    QCOMPARE(Item->isCheckable(), bool(Flags & Checkable));
    QCOMPARE(Item->isChecked(), bool(Flags & Checked));
    QCOMPARE(Item->menu() != nullptr, bool(Flags & Submenu));
    if (Flags & Later) QVERIFY2(Item->toolTip().contains("Not available yet"), qPrintable(Item->toolTip()));
}

// Triggers Item in S's window and checks that it did Effect and nothing
// else: "" nothing, "dialog:<form>" (which the user then cancels),
// "document" (the manual), "url" (the maker's page), "toolbar:<bar>"
// (hides and shows it), "grab" (starts grabbing), "page:Graph" or
// "page:Table" (the display's page), "cursor:<series>" (the main chart's
// cursor on that series), "exit".
void CheckEffect(Session &S, TFrmMain &W, QAction *Item, const QString &Effect) {
    const QStringList toolbars = VisibleToolbars(W);
    S.Dialogs.Result = 0;
    // Captures start fresh, continuous grabbing does not.
    const auto startedGrabs = [&] {
        return S.Quellan.CallCount("StartFrameGrab") + S.Quellan.CallCount("StartFreshFrameGrab");
    };
    const std::size_t grabs = startedGrabs();
    Item->trigger();
    QCoreApplication::processEvents();
    std::vector<std::string> dialogs, documents, urls;
    if (Effect.startsWith("dialog:")) dialogs = {Effect.mid(7).toStdString()};
    if (Effect == "document")
        documents = {(S.Folder.Root() / "Documents" / "Korvane Spectrometer User Manual.pdf").string()};
    if (Effect == "url") urls = {LUMERIS_HOME_PAGE};
    QCOMPARE(S.Dialogs.Shown, dialogs);
    QCOMPARE(S.Shell.Documents, documents);
    QCOMPARE(S.Shell.Urls, urls);
    QVERIFY(S.Messages.Errors.empty());
    QCOMPARE(startedGrabs() - grabs, std::size_t(Effect == "grab" ? 1 : 0));
    if (W.FrameDisplay()) {
        const Chart &chart = W.FrameDisplay()->MainChart();
        QCOMPARE(chart.IsCursorActive(), Effect.startsWith("cursor:"));
        if (Effect.startsWith("cursor:")) QCOMPARE(chart.CursorSeries(), Effect.mid(7).toInt());
    }
    if (Effect.startsWith("page:")) {
        QVERIFY(W.FrameDisplay());
        QCOMPARE(W.FrameDisplay()->Page(), Effect == "page:Table" ? TDisplayPage::Table : TDisplayPage::Graph);
    }
    if (Effect.startsWith("toolbar:")) {
        auto *bar = W.findChild<QToolBar *>(Effect.mid(8));
        QVERIFY(bar && !bar->isVisible());
        QVERIFY(!Item->isChecked());
        Item->trigger();
        QVERIFY(bar->isVisible());
        QVERIFY(Item->isChecked());
    } else if (Effect == "exit") {
        QTRY_VERIFY(!W.isVisible());
        QVERIFY(!W.DMInvisual());
    } else {
        QVERIFY(W.isVisible());
        QCOMPARE(VisibleToolbars(W), toolbars);
    }
}

} // namespace

class TestFrmMainCommands : public QObject {
    Q_OBJECT

  private slots:
    void deviceMenu_data();
    void deviceMenu();
    void voidMenu_data();
    void voidMenu();
    void toolbarButtons_data();
    void toolbarButtons();
    void applicationMessages_data();
    void applicationMessages();
    void droppedFiles_data();
    void droppedFiles();
    void dropOnTheWindow();
    void commentCommand();
    void viewerCommentsReadOnly();
    void cieCommand_data();
    void cieCommand();
    void formCommandsWithoutForms();
    void badStartUpFilesAreRefused();
    void cursorCommands();
    void cursorWithoutActiveSeries();
    void cursorMenuAutoCheck();
    void cursorMenuFollowsTheChart();
};

void TestFrmMainCommands::deviceMenu_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("effect");
    const auto row = [](const char *Name, const char *Caption, int Flags, const char *Effect = "") {
        QTest::newRow(Name) << QString::fromUtf8(Caption) << Flags << QString::fromUtf8(Effect);
    };
    row("MainMenuFile", "File", Submenu);
    row("MainMenuFileLoad", "Load", 0, "dialog:DialogOpen");
    row("MainMenuFileSaveAs", "Save As...", 0, "dialog:DialogSaveData");
    row("MainMenuFileExportTo", "Export To", Submenu);
    row("MainMenuFileExportToSPC", "SPC File", 0, "dialog:DialogSaveData");
    row("MainMenuFileSaveMainChart", "Save MainChart As", Submenu);
    // The chart holds no spectrum yet: no values to save, so no question.
    row("MainMenuFileSaveMainChartAsText", "Text Data File", 0);
    row("MainMenuFileSaveMainChartAsCSV", "CSV Data File", 0);
    row("MainMenuFileSaveMainChartAspdf", "PDF File", Hidden);
    row("MainMenuFileSaveMainChartAsbmp", "BMP File", 0, "dialog:DialogSaveData");
    row("MainMenuFileSaveMainChartPrint", "Print", 0, "dialog:ChartPreviewer");
    // The graph report's band page comes first.
    row("MainMenuFilePrint", "Print Current Chart", 0, "dialog:DialogComment");
    // Only the CIE page prints its view.
    row("MainMenuFilePrintCIE", "Print Current CIE View", Disabled);
    row("MainMenuFilePrinter", "Printer Setup...", Hidden | Disabled);
    row("MainMenuFileImport", "Import", Submenu | Hidden);
    row("MainMenuFileImportParameter", "Import Parameter File", 0, "dialog:DialogOpen");
    row("MainMenuFileExit", "Exit", 0, "exit");
    row("MainMenuView", "View", Submenu);
    row("MainMenuViewCursor", "Cusor On", Submenu | Checkable);
    // Only the series the main chart shows (three in pixel mode P0) have items.
    row("MainMenuViewCursorSeries1", "Series 1", Checkable, "cursor:0");
    row("MainMenuViewCursorSeries2", "Series 2", Checkable, "cursor:1");
    row("MainMenuViewCursorSeries3", "Series 3", Checkable, "cursor:2");
    row("MainMenuViewCursorSeries4", "Series 4", Checkable | Hidden);
    row("MainMenuViewCursorSeries5", "Series 5", Checkable | Hidden);
    row("MainMenuViewCursorSeries6", "Series 6", Checkable | Hidden);
    row("MainMenuViewCursorSnap", "Snap to Point", Checkable | Checked | Disabled);
    row("MainMenuViewCursorInfo", "Cursor Info", Checkable | Disabled);
    row("MainMenuViewToolBar", "ToolBar", Submenu);
    row("MainMenuViewToolBarStandard", "Standard", Checkable | Checked, "toolbar:ToolBarFile");
    row("MainMenuViewToolBarViewer", "Data Viewer", Checkable | Checked, "toolbar:ToolbarView");
    row("MainMenuViewToolBarFetcher", "Spectrum Fetcher", Checkable | Checked, "toolbar:ToolBarGrab");
    row("MainMenuViewToolBarChart", "Chart Control", Checkable | Checked, "toolbar:ToolBarChart");
    row("MainMenuViewToolbarComment", "Commentting Tools", Checkable | Checked, "toolbar:ToolBarEdit");
    row("MainMenuViewToolBarHelp", "Help", Checkable | Checked, "toolbar:ToolBarHelp");
    row("MainMenuViewWavCal", "Wav. Cal. Coefficients", 0, "dialog:FrmWavCalViewer");
    row("MainMenuViewETC", "ETC Coefficients", 0, "dialog:FrmETCCalCoeffViewer");
    row("MainMenuViewRRC", "RRC Coefficients", Hidden);
    row("MainMenuViewAIC", "AIC Coefficients", 0, "dialog:FrmAICCalCoeffViewer");
    row("MainMenuViewETLinearTest", "ET Linear Test Form", Hidden);
    row("MainMenuTool", "Tools", Submenu);
    row("MainMenuToolETC", "Exposure Time Linear Calibration(ETC)", 0, "dialog:FrmETC");
    row("MainMenuToolRRC", "Relative Radiometric Calibration(RRC)", Hidden);
    row("MainMenuToolAIC", "Absolute Irradiance Calibration(AIC)", 0, "dialog:FrmAIC");
    row("MainMenuSetup", "Setup", Submenu);
    row("MainMenuSetupSmooth", "Smooth Function", 0, "dialog:FrmDataSmooth");
    row("MainMenuSetupChart", "Setup Chart", 0, "dialog:FrmSettingChart");
    row("MainMenuSetupRefDrk", "Reference&&Dark File Setup", 0, "dialog:FormRefDarkSetup");
    row("MainMenuSetupPixelMonitor", "Pixel Monitoring Mode", 0, "dialog:FormPixelMonitor");
    row("MainMenuSetupCIE", "CIE Parameters", 0, "dialog:FrmCIESetting");
    row("MainMenuSetupGPIO", "GPIO", 0, "dialog:GPIOForm");
    row("MainMenuHelp", "Help", Submenu);
    row("MainMenuHelpDoc", "Online Help", 0, "document");
    row("MainMenuHelpSpectrometer", "Spectrometer Info", Hidden);
    row("MainMenuHelpHomePage", "Visit Korvane", 0, "url");
    row("MainMenuHelpAbout", "About...", 0, "dialog:AboutBox");
}

// Each item of the device menu: caption, states and what it does. The
// device menu is the menu bar's menu only while a device is present.
void TestFrmMainCommands::deviceMenu() {
    QFETCH(QString, caption);
    QFETCH(int, flags);
    QFETCH(QString, effect);
    const QByteArray name = QTest::currentDataTag();
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QAction *item = w.DMInvisual()->Item(name);
    CheckStates(item, caption, flags);
    QCOMPARE(w.DMInvisual()->MainMenuDevice().findChild<QAction *>(QString::fromLatin1(name)), item);
    QVERIFY(w.menuBar()->actions().first()->menu()->objectName() == "MainMenuFile");
    if (flags & Hidden) return; // the user cannot reach it
    CheckEffect(s, w, item, effect);
}

void TestFrmMainCommands::voidMenu_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("effect");
    const auto row = [](const char *Name, const char *Caption, int Flags, const char *Effect = "") {
        QTest::newRow(Name) << QString::fromUtf8(Caption) << Flags << QString::fromUtf8(Effect);
    };
    row("VoidMenuFile", "File", Submenu);
    row("VoidMenuFileLoad", "Load Data", 0, "dialog:DialogOpen");
    row("VoidMenuFileExit", "Exit", 0, "exit");
    row("VoidMenuHelp", "Help", Submenu);
    row("VoidMenuHelpDoc", "Online Help", 0, "document");
    row("VoidMenuHelpHomePage", "Visit Korvane", 0, "url");
    row("VoidMenuHelpAbout", "About...", 0, "dialog:AboutBox");
}

// Without a device the menu bar shows only the load-only menu.
void TestFrmMainCommands::voidMenu() {
    QFETCH(QString, caption);
    QFETCH(int, flags);
    QFETCH(QString, effect);
    const QByteArray name = QTest::currentDataTag();
    Session s;
    s.Quellan.DeviceCount = 0;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QStringList bar;
    for (const QAction *a : w.menuBar()->actions()) bar << a->menu()->objectName();
    QCOMPARE(bar, (QStringList{"VoidMenuFile", "VoidMenuHelp"}));
    QAction *item = w.DMInvisual()->Item(name);
    CheckStates(item, caption, flags);
    QCOMPARE(w.DMInvisual()->MainMenuVoid().findChild<QAction *>(QString::fromLatin1(name)), item);
    CheckEffect(s, w, item, effect);
}

void TestFrmMainCommands::toolbarButtons_data() {
    QTest::addColumn<bool>("device");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("effect");
    // Buttons on a toolbar that the no-device state hides are Hidden there.
    struct Button {
        const char *Name, *Caption;
        int Flags;
        const char *Effect;
    };
    const Button buttons[] = {
        {"TBtnLoad", "Load Data File", 0, "dialog:DialogOpen"},
        {"TBtnSave", "Save Data File", 0, "dialog:DialogSaveData"},
        {"TBtnSaveAsTxt", "Save As Text File", 0, "dialog:DialogSaveData"},
        {"TBtnSaveAsCsv", "Save As CSV File", 0, "dialog:DialogSaveData"},
        {"TBtnPrint", "Print", 0, "dialog:DialogComment"},
        {"TBtnGrabOnce", "Grab One Frame", 0, "grab"},
        {"TBtnGrabOverLay", "Grab Overlay Frame", 0, "grab"},
        {"TBtnGrabContinue", "Start Continuous Grabbing", 0, "grab"},
        {"TBtnGrabRef", "Grab Reference", 0, "grab"},
        {"TBtnGrabDrk", "Grab Dark", 0, "grab"},
        // Only timed pixel modes use it.
        {"TBtnGrabPixelModeTime", "Start Pixel Monitoring", Disabled, ""},
        {"TBtnGrabTimeLine", "Time Line", 0, "dialog:FrmTimeLine"},
        {"TBtnViewGraph", "Graph View", Checkable | Checked, "page:Graph"},
        {"TBtnViewTable", "Table View", Checkable, "page:Table"},
        // Without a wavelength calibration there are no colour values.
        {"TBtnViewCIEGraph", "CIE View", Checkable | Disabled, ""},
        {"TBtnChartSetting", "Chart Settings", 0, "dialog:FrmSettingChart"},
        {"tbnCursorVisible", "Cursor", Checkable, "cursor:0"},
        // The cursor's options wait for the cursor.
        {"tbnCursorSnap", "Snap Cursor to Point", Checkable | Checked | Disabled, ""},
        {"tbnCursorInfo", "Cursor Info", Checkable | Disabled, ""},
        {"TBtnComment", "Comments", 0, "dialog:FrmComment"},
        {"TBtnHelp", "Online Help", 0, "document"},
        {"TBtnOpenSPCFile", "Open SPC File", Later, ""},
    };
    for (const bool device : {true, false})
        for (const Button &b : buttons) {
            int flags = b.Flags;
            const QString effect = QString::fromUtf8(b.Effect);
            const bool onHelpBar = QByteArray(b.Name) == "TBtnHelp";
            if (!device && !onHelpBar) flags |= Hidden;
            QTest::addRow("%s %s", device ? "device" : "no device", b.Name)
                << device << QString::fromUtf8(b.Caption) << flags << (device || onHelpBar ? effect : QString());
        }
}

// Each toolbar button with and without a device: the buttons of the
// device state sit on toolbars that the no-device state hides.
void TestFrmMainCommands::toolbarButtons() {
    QFETCH(bool, device);
    QFETCH(QString, caption);
    QFETCH(int, flags);
    QFETCH(QString, effect);
    const QString name = QString::fromLatin1(QTest::currentDataTag()).section(' ', -1);
    Session s;
    s.Quellan.DeviceCount = device ? 1 : 0;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QAction *button = w.findChild<QAction *>(name);
    QVERIFY(button);
    QCOMPARE(button->text(), caption);
    QVERIFY(button->toolTip().startsWith(caption));
    // On a hidden toolbar a button's enabled state is nothing the user meets.
    if (!(flags & Hidden)) QCOMPARE(button->isEnabled(), !(flags & (Later | Disabled)));
    QCOMPARE(button->isCheckable(), bool(flags & Checkable));
    QCOMPARE(button->isChecked(), bool(flags & Checked));
    const QList<QObject *> places = button->associatedObjects();
    const bool shownOnBar = std::any_of(places.begin(), places.end(), [&](QObject *o) {
        auto *bar = qobject_cast<QToolBar *>(o);
        return bar && bar->isVisibleTo(&w);
    });
    QCOMPARE(shownOnBar, !(flags & Hidden) && name != "TBtnOpenSPCFile");
    if (flags & Hidden) return; // the user cannot reach it
    CheckEffect(s, w, button, effect);
}

void TestFrmMainCommands::applicationMessages_data() {
    QTest::addColumn<unsigned>("msg");
    QTest::addColumn<unsigned>("number");
    QTest::addColumn<int>("wParam");
    QTest::newRow("WM_UPDATE_CURSOR_MENU") << WM_UPDATE_CURSOR_MENU << 1127u << 0;
    QTest::newRow("WM_WAVCAL_CHANGED") << WM_WAVCAL_CHANGED << 1128u << 0;
    QTest::newRow("WM_ETCPARA_CHANGED") << WM_ETCPARA_CHANGED << 1129u << 0;
    QTest::newRow("WM_RRCPARA_CHANGED") << WM_RRCPARA_CHANGED << 1130u << 0;
    QTest::newRow("WM_AICPARA_CHANGED") << WM_AICPARA_CHANGED << 1131u << 0;
    QTest::newRow("WM_REFDATA_CHANGED") << WM_REFDATA_CHANGED << 1132u << 1;
    QTest::newRow("WM_DARKDATA_CHANGED accepted") << WM_DARKDATA_CHANGED << 1133u << 1;
    QTest::newRow("WM_DARKDATA_CHANGED refused") << WM_DARKDATA_CHANGED << 1133u << 0;
    QTest::newRow("WM_SET_CURSOR_MENU_AUTOCHECK on") << WM_SET_CURSOR_MENU_AUTOCHECK << 1144u << 0;
    QTest::newRow("WM_SET_CURSOR_MENU_AUTOCHECK off") << WM_SET_CURSOR_MENU_AUTOCHECK << 1144u << 1;
    QTest::newRow("WM_SET_CURSOR_MENU_AUTOCHECK 2") << WM_SET_CURSOR_MENU_AUTOCHECK << 1144u << 2;
}

// Each message keeps its number, is handled only once the event loop runs,
// and in both states leaves the toolbars and the menus' checks as they are.
void TestFrmMainCommands::applicationMessages() {
    QFETCH(unsigned, msg);
    QFETCH(unsigned, number);
    QFETCH(int, wParam);
    QCOMPARE(msg, number);
    for (const int devices : {1, 0}) {
        Session s;
        s.Quellan.DeviceCount = devices;
        ShownWindow shown(s);
        TFrmMain &w = *shown.Window;
        QCoreApplication::sendPostedEvents(&w);
        QSignalSpy handled(&w, &TFrmMain::appMessageHandled);
        const QStringList toolbars = VisibleToolbars(w);
        std::vector<bool> checks;
        for (const QAction *a : w.DMInvisual()->MainMenuDevice().findChildren<QAction *>())
            checks.push_back(a->isChecked());
        PostAppMessage(&w, msg, wParam);
        QCOMPARE(handled.count(), 0);
        QTRY_COMPARE(handled.count(), 1);
        QCOMPARE(handled[0][0].toUInt(), number);
        QCOMPARE(handled[0][1].value<qintptr>(), qintptr(wParam));
        QCOMPARE(VisibleToolbars(w), toolbars);
        std::vector<bool> after;
        for (const QAction *a : w.DMInvisual()->MainMenuDevice().findChildren<QAction *>())
            after.push_back(a->isChecked());
        QCOMPARE(after, checks);
        QVERIFY(s.Messages.Errors.empty());
    }
}

void TestFrmMainCommands::droppedFiles_data() {
    QTest::addColumn<QStringList>("dropped"); // relative to the work folder; "http:" for a web address
    QTest::addColumn<QStringList>("opened");
    QTest::newRow("one file") << QStringList{"A.KVD"} << QStringList{"A.KVD"};
    QTest::newRow("with another type") << QStringList{"A.KVD", "b.txt"} << QStringList{"A.KVD"};
    QTest::newRow("several in order") << QStringList{"c.kvd", "b.txt", "A.KVD", "d.Kvd"}
                                      << QStringList{"c.kvd", "A.KVD", "d.Kvd"};
    QTest::newRow("a folder") << QStringList{"folder.kvd"} << QStringList{};
    QTest::newRow("another type only") << QStringList{"b.txt", "e.kvd.txt"} << QStringList{};
    QTest::newRow("missing file") << QStringList{"gone.kvd"} << QStringList{};
    QTest::newRow("web address") << QStringList{"http:"} << QStringList{};
    QTest::newRow("nothing") << QStringList{} << QStringList{};
}

// Which of the dropped things are spectrum data files to open.
void TestFrmMainCommands::droppedFiles() {
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, opened);
    WorkFolder folder;
    for (const char *file : {"A.KVD", "b.txt", "c.kvd", "d.Kvd", "e.kvd.txt"}) WriteFile(folder.Work / file, "x");
    fs::create_directories(folder.Work / "folder.kvd");
    QList<QUrl> urls;
    for (const QString &d : dropped)
        urls << (d == "http:" ? QUrl("http://example.com/A.kvd")
                              : QUrl::fromLocalFile(QString::fromStdString((folder.Work / d.toStdString()).string())));
    QMimeData data;
    data.setUrls(urls);
    QStringList expected;
    for (const QString &o : opened) expected << QString::fromStdString((folder.Work / o.toStdString()).string());
    QCOMPARE(TDataViewers::DroppedDataFiles(data), expected);
}

// The window takes drops of files, in both states: a spectrum data file
// opens in a viewer, the rest is ignored without a message.
void TestFrmMainCommands::dropOnTheWindow() {
    for (const int devices : {1, 0}) {
        Session s;
        s.Quellan.DeviceCount = devices;
        ShownWindow shown(s);
        TFrmMain &w = *shown.Window;
        QVERIFY(w.acceptDrops());
        WriteFile(s.Folder.Work / "A.KVD", KvdFile().Text());
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(QString::fromStdString((s.Folder.Work / "A.KVD").string())),
                       QUrl::fromLocalFile(QString::fromStdString((s.Folder.Work / "b.txt").string()))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &drop);
        QVERIFY(drop.isAccepted());
        const QList<TFrmViewData *> viewers = w.DataViewers().Windows();
        QCOMPARE(viewers.size(), 1);
        QCOMPARE(viewers[0]->File().ModuleNo, std::string("LYN-3648E"));

        QMimeData text;
        text.setText("not a file");
        QDragEnterEvent other(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        other.ignore();
        QCoreApplication::sendEvent(&w, &other);
        QVERIFY(!other.isAccepted());
        QVERIFY(s.Messages.Errors.empty());
    }
}

// The comment button edits the user's comment lines under the device's name.
void TestFrmMainCommands::commentCommand() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    *s.G.Comments = {"lamp 3", "run 2"};
    QString caption, shownText;
    bool editable = false;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        caption = Dialog.windowTitle();
        auto *memo = Dialog.findChild<QPlainTextEdit *>("MemoComment");
        shownText = memo->toPlainText();
        editable = !memo->isReadOnly();
        memo->setPlainText("lamp 4\nrun 3\n");
        return 2;
    };
    w.findChild<QAction *>("TBtnComment")->trigger();
    QCOMPARE(caption, QStringLiteral("Korvane Spectrometer:LYN-2048E_13-0001"));
    QCOMPARE(shownText, QStringLiteral("lamp 3\nrun 2"));
    QVERIFY(editable);
    QCOMPARE(*s.G.Comments, (std::vector<std::string>{"lamp 3", "run 2"})); // cancelled

    const auto play = s.Dialogs.Play;
    s.Dialogs.Play = [&](QDialog &Dialog) { return play(Dialog), 1; };
    w.findChild<QAction *>("TBtnComment")->trigger();
    QCOMPARE(*s.G.Comments, (std::vector<std::string>{"lamp 4", "run 3"}));
    QCOMPARE(s.Dialogs.Shown, (std::vector<std::string>{"FrmComment", "FrmComment"}));
}

// A viewer shows its file's comments in the comment dialog, read-only and
// under the file's module caption, in both states; the user's own comments
// stay as they were, and the comment button edits them again afterwards.
void TestFrmMainCommands::viewerCommentsReadOnly() {
    for (const int devices : {1, 0}) {
        Session s;
        s.Quellan.DeviceCount = devices;
        ShownWindow shown(s);
        TFrmMain &w = *shown.Window;
        if (devices) *s.G.Comments = {"lamp 3"};
        WriteFile(s.Folder.Work / "a.kvd", KvdFile().Text());
        w.OpenDataFile(QString::fromStdString((s.Folder.Work / "a.kvd").string()));
        QCOMPARE(w.DataViewers().Windows().size(), 1);
        TFrmViewData &viewer = *w.DataViewers().Windows()[0];
        QString caption, shownText;
        bool editable = true;
        s.Dialogs.Play = [&](QDialog &Dialog) {
            caption = Dialog.windowTitle();
            auto *memo = Dialog.findChild<QPlainTextEdit *>("MemoComment");
            shownText = memo->toPlainText();
            editable = !memo->isReadOnly();
            return 1;
        };
        viewer.findChild<QToolButton *>("TBtnViewComment")->click();
        QCOMPARE(s.Dialogs.Shown, std::vector<std::string>{"FrmComment"});
        QCOMPARE(caption, viewer.findChild<QLabel *>("LabelModule")->text());
        QCOMPARE(shownText, QStringLiteral("first comment\nsecond <b>& comment"));
        QVERIFY(!editable);
        QVERIFY(s.Messages.Errors.empty());
        if (!devices) continue;
        QCOMPARE(*s.G.Comments, std::vector<std::string>{"lamp 3"});
        w.findChild<QAction *>("TBtnComment")->trigger();
        QCOMPARE(caption, QStringLiteral("Korvane Spectrometer:LYN-2048E_13-0001"));
        QCOMPARE(shownText, QStringLiteral("lamp 3"));
        QVERIFY(editable);
    }
}

void TestFrmMainCommands::cieCommand_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("change");
    QTest::addColumn<bool>("recomputed");
    QTest::newRow("OK with a change") << 1 << true << true;
    QTest::newRow("OK without a change") << 1 << false << false;
    QTest::newRow("Cancel") << 2 << true << false;
}

// New colour settings recompute the colour values of the current data and
// redraw it.
void TestFrmMainCommands::cieCommand() {
    QFETCH(int, result);
    QFETCH(bool, change);
    QFETCH(bool, recomputed);
    Session s;
    s.Quellan.HasWavCal = true;
    s.Quellan.WavCoefs = {360, 0.25, 0, 0, 0, 0, 0, 0};
    ShownWindow shown(s);
    TSpectrometer &sp = *s.G.Spectrometer;
    // With colour values off, a recomputation clears them.
    sp.DarkSubX = 0.25;
    // Loading the settings at start may have changed them already.
    sp.CIESettingChanged = false;
    const std::int32_t illuminant = sp.TvRLightSource;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        Dialog.show();
        if (change) Dialog.findChild<QRadioButton *>("GroupIlluminantItem2")->click();
        Dialog.findChild<QAbstractButton *>(result == 1 ? "BtnOK" : "BtnCancel")->click();
        return Dialog.result();
    };
    s.Dialogs.Shown.clear();
    QCoreApplication::processEvents();
    QSignalSpy refreshed(shown.Window->FrameDisplay(), &TFrameDisplay::refreshed);
    shown.Window->DMInvisual()->Item("MainMenuSetupCIE")->trigger();
    QCOMPARE(s.Dialogs.Shown, std::vector<std::string>{"FrmCIESetting"});
    QCOMPARE(sp.TvRLightSource, change && result == 1 ? 4 : illuminant);
    QCOMPARE(sp.DarkSubX, recomputed ? 0.0 : 0.25);
    QCOMPARE(refreshed.count(), recomputed ? 1 : 0);
}

// Commands whose form or frame does not exist do nothing: without a
// device, and once the window has closed.
void TestFrmMainCommands::formCommandsWithoutForms() {
    for (const int devices : {0, 1}) {
        Session s;
        s.Quellan.DeviceCount = devices;
        auto w = s.Open();
        if (devices) w->close();
        // Neither the tool forms nor the cursor commands exist without the
        // display frame, so none of their commands can run.
        QVERIFY(!w->Forms());
        QVERIFY(!w->CursorCommands());
        for (const char *item : {"TBtnComment", "TBtnChartSetting", "tbnCursorVisible", "tbnCursorSnap"}) {
            if (auto *action = w->findChild<QAction *>(QLatin1String(item))) action->trigger();
        }
        QVERIFY(s.Dialogs.Shown.empty());
        QVERIFY(s.Messages.Errors.empty());
    }
}

// A start-up file that is not one value per pixel is refused with a message
// once the window runs; the other one still loads.
void TestFrmMainCommands::badStartUpFilesAreRefused() {
    Session s;
    s.Quellan.Property.PixelCount = 3;
    const fs::path ref = s.G.AppDataPath / "ref.txt";
    const fs::path dark = s.G.AppDataPath / "drk.txt";
    WriteFile(ref, "01.01.2024 10:00:00\r\n1\r\n2\r\n");
    WriteFile(dark, "01.01.2024 10:00:00\r\n0.5\r\n0.5\r\n0.5\r\n");
    WriteFile(s.G.AppDataPath / "para.ini", "[COMMON]\r\nRef_File_Name=" + ref.string() + "\r\nDark_File_Name=" +
                                                dark.string() + "\r\nload_ref_on_start=1\r\nload_dark_on_start=1\r\n");
    auto w = s.Open();
    QVERIFY(!s.G.Spectrometer->RefValid);
    QCOMPARE(s.G.Spectrometer->Ref, (kv::T1DRealArray{0, 0, 0}));
    QVERIFY(s.G.Spectrometer->DarkValid);
    QVERIFY(s.Messages.Errors.empty()); // not while the window is made
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(1));
    QCOMPARE(s.Messages.Errors[0], "The reference file " + ref.string() +
                                       " was not loaded:\rThe file holds 2 values; 3 are needed, one per pixel.");
    QCOMPARE(s.G.RefDrkFileCtrl.RefFileName, ref.string());
}

namespace {

// The cursor's controls as the tests look at them.
struct CursorControls {
    explicit CursorControls(TFrmMain &W)
        : Plot(W.FrameDisplay()->MainChart()), Visible(W.findChild<QAction *>("tbnCursorVisible")),
          Snap(W.findChild<QAction *>("tbnCursorSnap")), Info(W.findChild<QAction *>("tbnCursorInfo")),
          Combo(W.findChild<QComboBox *>("tbnedtCursorSeries")), On(W.DMInvisual()->Item("MainMenuViewCursor")),
          SnapItem(W.DMInvisual()->Item("MainMenuViewCursorSnap")),
          InfoItem(W.DMInvisual()->Item("MainMenuViewCursorInfo")) {
        for (int i = 0; i < 6; ++i)
            Series[static_cast<std::size_t>(i)] =
                W.DMInvisual()->Item(qPrintable(QString("MainMenuViewCursorSeries%1").arg(i + 1)));
    }
    QStringList ComboItems() const {
        QStringList items;
        for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
        return items;
    }
    // The checked cursor-series items, numbered from 1.
    QList<int> CheckedSeries() const {
        QList<int> checked;
        for (int i = 0; i < 6; ++i)
            if (Series[static_cast<std::size_t>(i)]->isChecked()) checked << i + 1;
        return checked;
    }
    // Whether the options that need the cursor can be used: all or none.
    bool OptionsEnabled() const {
        const bool on = Snap->isEnabled();
        const bool same = on == Info->isEnabled() && on == Combo->isEnabled() && on == SnapItem->isEnabled() &&
                          on == InfoItem->isEnabled();
        if (!same) qWarning("the cursor's options disagree");
        return same && on;
    }
    Chart &Plot;
    QAction *Visible, *Snap, *Info;
    QComboBox *Combo;
    QAction *On, *SnapItem, *InfoItem;
    std::array<QAction *, 6> Series{};
};

} // namespace

// The cursor on the main chart from its toolbar buttons, its series box and
// the View menu.
void TestFrmMainCommands::cursorCommands() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    CursorControls c(w);
    QVERIFY(!c.Plot.IsCursorActive());
    QVERIFY(c.Visible->isEnabled() && !c.Visible->isChecked());
    QVERIFY(c.Snap->isChecked() && c.SnapItem->isChecked());
    QVERIFY(!c.OptionsEnabled());
    QCOMPARE(c.Combo->currentText(), QStringLiteral("1"));

    // On: the first shown series, in its colour.
    c.Visible->trigger();
    QVERIFY(c.Plot.IsCursorActive());
    QVERIFY(c.OptionsEnabled());
    QCOMPARE(c.ComboItems(), (QStringList{"1", "2", "3"}));
    QCOMPARE(c.Plot.CursorSeries(), 0);
    QCOMPARE(c.Plot.CursorColor(), c.Plot.SeriesColor(0));
    QCOMPARE(c.CheckedSeries(), QList<int>{1});
    QVERIFY(c.On->isChecked());

    // The series box picks series 3.
    c.Combo->setFocus();
    QTest::keyClick(c.Combo, Qt::Key_End);
    QCOMPARE(c.Plot.CursorSeries(), 2);
    QCOMPARE(c.Plot.CursorColor(), c.Plot.SeriesColor(2));
    QCOMPARE(c.CheckedSeries(), QList<int>{3});

    // Named by its purpose; an assistive tool opens its list, where the
    // keys pick series 1.
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(c.Combo);
    QCOMPARE(combo->text(QAccessible::Name), QStringLiteral("Cursor Series"));
    QCOMPARE(combo->text(QAccessible::Value), QStringLiteral("3"));
    QVERIFY(DoAccessibleAction(*c.Combo, QAccessibleActionInterface::showMenuAction()));
    QTRY_VERIFY(c.Combo->view()->isVisible());
    QTest::keyClick(c.Combo->view(), Qt::Key_Home);
    QTest::keyClick(c.Combo->view(), Qt::Key_Return);
    QTRY_VERIFY(!c.Combo->view()->isVisible());
    QCOMPARE(c.Plot.CursorSeries(), 0);
    QCOMPARE(c.CheckedSeries(), QList<int>{1});

    // "Series 2" from the menu; a second click takes the cursor off.
    c.Series[1]->trigger();
    QCOMPARE(c.Plot.CursorSeries(), 1);
    QCOMPARE(c.Combo->currentText(), QStringLiteral("2"));
    QCOMPARE(combo->text(QAccessible::Value), QStringLiteral("2"));
    QCOMPARE(c.CheckedSeries(), QList<int>{2});
    QVERIFY(c.On->isChecked());
    c.Series[1]->trigger();
    QVERIFY(!c.Plot.IsCursorActive());
    QVERIFY(!c.Visible->isChecked());
    QVERIFY(!c.On->isChecked());
    QVERIFY(c.CheckedSeries().isEmpty());
    QVERIFY(!c.OptionsEnabled());

    // "Cursor Info" shows and hides the information without hiding the cursor.
    c.Visible->trigger();
    c.InfoItem->trigger();
    QVERIFY(c.Plot.IsAnnotationActive());
    QVERIFY(c.Info->isChecked());
    QVERIFY(c.Plot.IsCursorActive());
    c.InfoItem->trigger();
    QVERIFY(!c.Plot.IsAnnotationActive());
    QVERIFY(!c.Info->isChecked());
    QVERIFY(c.Plot.IsCursorActive());

    // Snapping, from the menu and from the button.
    c.SnapItem->trigger();
    QVERIFY(!c.Plot.CursorSnaps());
    QVERIFY(!c.Snap->isChecked());
    c.Snap->trigger();
    QVERIFY(c.Plot.CursorSnaps());
    QVERIFY(c.SnapItem->isChecked());

    // Off.
    c.Visible->trigger();
    QVERIFY(!c.Plot.IsCursorActive());
    QVERIFY(c.CheckedSeries().isEmpty());
    QVERIFY(!c.OptionsEnabled());
    QVERIFY(s.Messages.Errors.empty());
}

// With no series shown the cursor has nothing to follow: it stays off and
// nothing else happens.
void TestFrmMainCommands::cursorWithoutActiveSeries() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    CursorControls c(w);
    for (int i = 0; i < c.Plot.SeriesCount(); ++i) c.Plot.SetSeriesActive(i, false);
    c.Visible->trigger();
    QVERIFY(!c.Plot.IsCursorActive());
    QVERIFY(!c.Visible->isChecked());
    QVERIFY(!c.OptionsEnabled());
    QVERIFY(c.ComboItems().isEmpty());
    QVERIFY(c.CheckedSeries().isEmpty());
    for (const int index : {-1, 6, 99}) w.CursorCommands()->SelectCursorSeries(index);
    QVERIFY(!c.Plot.IsCursorActive());
    QVERIFY(c.CheckedSeries().isEmpty());
    QVERIFY(s.Messages.Errors.empty());
}

// While the display shows its wavelength-calibration sheet, the series items
// neither check themselves nor move the cursor; wParam 2 changes nothing.
void TestFrmMainCommands::cursorMenuAutoCheck() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    CursorControls c(w);
    QSignalSpy handled(&w, &TFrmMain::appMessageHandled);
    auto *pages = w.FrameDisplay()->findChild<QTabWidget *>("PgCtrlCtrl");
    pages->setCurrentWidget(w.FrameDisplay()->findChild<QWidget *>("TabWavCalib"));
    QTRY_COMPARE(handled.count(), 1);
    QCOMPARE(handled[0][0].toUInt(), WM_SET_CURSOR_MENU_AUTOCHECK);
    QCOMPARE(handled[0][1].value<qintptr>(), qintptr(1));
    c.Series[2]->trigger();
    QVERIFY(c.CheckedSeries().isEmpty());
    QVERIFY(!c.Plot.IsCursorActive());

    PostAppMessage(&w, WM_SET_CURSOR_MENU_AUTOCHECK, 2);
    QTRY_COMPARE(handled.count(), 2);
    c.Series[2]->trigger();
    QVERIFY(c.CheckedSeries().isEmpty());

    // Back on the control sheet the items work again.
    pages->setCurrentWidget(w.FrameDisplay()->findChild<QWidget *>("TabControl"));
    QTRY_COMPARE(handled.count(), 3);
    QCOMPARE(handled[2][1].value<qintptr>(), qintptr(0));
    c.Series[2]->trigger();
    QCOMPARE(c.CheckedSeries(), QList<int>{3});
    QCOMPARE(c.Plot.CursorSeries(), 2);
    QVERIFY(c.Plot.IsCursorActive());
}

// The series items follow the series the main chart shows.
void TestFrmMainCommands::cursorMenuFollowsTheChart() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    CursorControls c(w);
    QSignalSpy handled(&w, &TFrmMain::appMessageHandled);
    c.Plot.SetSeriesActive(4, true);
    c.Plot.SetSeriesActive(1, false);
    PostAppMessage(&w, WM_UPDATE_CURSOR_MENU, 0);
    QTRY_COMPARE(handled.count(), 1);
    QList<int> visible;
    for (int i = 0; i < 6; ++i)
        if (c.Series[static_cast<std::size_t>(i)]->isVisible()) visible << i + 1;
    QCOMPARE(visible, (QList<int>{1, 3, 5}));
    c.Visible->trigger();
    QCOMPARE(c.ComboItems(), (QStringList{"1", "3", "5"}));
}

QTEST_MAIN(TestFrmMainCommands)
#include "test_frm_main_commands.moc"
