// The main window on the recording fake library: start-up order, the device
// and no-device states, close order, messages and callbacks, help and About.
#include "about_box.h"
#include "app_texts.h"
#include "app_config.h"
#include "app_globals.h"
#include "app_message_event.h"
#include "data_viewers.h"
#include "device_hookers.h"
#include "dm_invisual.h"
#include "fake_quellan.h"
#include "frame_display.h"
#include "frm_main.h"
#include "frm_main_session.h"
#include "frm_view_data.h"
#include "gui_fakes.h"
#include "key_routes.h"
#include "kvd_fixture.h"
#include "program.h"
#include "spectrometer.h"

#include <QAccessible>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

// Finds the label by object name among the window's descendants. A missing pane gives "<no pane>"
// instead of an empty string, so a check that a pane is empty cannot pass because the pane is not
// there.
QString PaneText(const TFrmMain &W, const char *Name) {
    const auto *pane = W.findChild<QLabel *>(QLatin1String(Name));
    return pane ? pane->text() : QStringLiteral("<no pane>");
}

// Titles come in menu bar order with their mnemonic marks removed by WithoutMnemonic, so the
// expected lists are written as the user reads them. A menu that is missing, added or moved fails
// the comparison.
QStringList MenuBarTitles(const TFrmMain &W) {
    QStringList titles;
    for (const QAction *a : W.menuBar()->actions()) titles << WithoutMnemonic(a->text());
    return titles;
}

// The action must carry a submenu: menu() is used without a check. Separators are actions too and
// would show up as entries of their own, so the expected lists also settle that there are none.
QStringList ItemTexts(const QAction *Submenu) {
    QStringList texts;
    for (const QAction *a : Submenu->menu()->actions()) texts << WithoutMnemonic(a->text());
    return texts;
}

// isVisibleTo asks whether a bar would show if the window did, so this works on a window that has
// not been shown yet. The names are sorted because findChildren promises no useful order; the sort
// is case-sensitive, which puts "ToolbarView" after "ToolBarHelp" ('B' comes before 'b').
QStringList VisibleToolbars(const TFrmMain &W) {
    QStringList names;
    for (const QToolBar *bar : W.findChildren<QToolBar *>())
        if (bar->isVisibleTo(&W)) names << bar->objectName();
    names.sort();
    return names;
}

// Toolbar buttons are looked up as their QAction, not as button widgets, so trigger(), isEnabled()
// and toolTip() act on what the toolbar was given. The name must exist, since callers use the
// result at once.
QAction *Button(const TFrmMain &W, const char *Name) { return W.findChild<QAction *>(QLatin1String(Name)); }

// Gives the first line equal to Line in full, leading and trailing blanks included, or -1. Because
// -1 is less than any found index, a check that one line comes before another must also make sure
// that the earlier one was found.
std::ptrdiff_t IndexOf(const std::vector<std::string> &Lines, const std::string &Line) {
    const auto it = std::find(Lines.begin(), Lines.end(), Line);
    return it == Lines.end() ? -1 : it - Lines.begin();
}

// True as soon as one of the two files exists, so its negation proves that neither was written. To
// prove that both were written, closeOrder tests each file on its own.
bool SettingsFilesExist(const AppGlobals &G) {
    return fs::exists(G.AppDataPath / "para.ini") || fs::exists(G.AppDataPath / "pixel_mode.Ini");
}

// The messages a spy on appMessageHandled has seen, in order.
QList<unsigned> Handled(const QSignalSpy &Spy) {
    QList<unsigned> messages;
    // The signal's first argument is the message number; the value sent with it is the second,
    // which appMessagesArePosted reads directly.
    for (const QList<QVariant> &signal : Spy) messages << signal[0].toUInt();
    return messages;
}

// Binary mode keeps the "\r\n" in the test texts as written on every platform. The stream is a
// temporary that closes at the end of the statement, so the text is in the file before the next
// line runs. The folder must already exist.
void WriteFile(const fs::path &Name, const std::string &Text) { std::ofstream(Name, std::ios::binary) << Text; }

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name with _data
// supplies rows. Each test builds its own Session, sets up the fakes first and then opens the
// window, because start-up calls the library while the window is being made. The session is
// declared before the window, so the window is destroyed first. Tests of RunProgram and
// CreateAppFolders pass false to Session and open no window through it.
class TestFrmMain : public QObject {
    Q_OBJECT

  private slots:
    void deviceStateStartUp();
    void noDeviceState_data();
    void noDeviceState();
    void spectrometerCreationFailure();
    void calibrationLoadIsToldByWhatHappened();
    void deviceIdentity_data();
    void deviceIdentity();
    void closeOrder();
    void unwritableSettingsAreNamedAtStartAndAtClose();
    void grabStateFromStoredPixelMode_data();
    void grabStateFromStoredPixelMode();
    void referenceAndDarkLoadedAtStart();
    void appMessagesArePosted();
    void sdkMessageShowsProgress();
    void usbDeviceErrorShownAfterCallback();
    void userManual_data();
    void userManual();
    void helpCommandsInBothStates();
    void homePageAndAbout_data();
    void homePageAndAbout();
    void aboutBox();
    void smoothFunctionShowsTheSettingsDialog();
    void timeLineButtonShowsTheTimeLineWindow();
    void printCurrentChart();
    void printCurrentCIEView();
    void savedDataOpensInViewers_data();
    void savedDataOpensInViewers();
    void toolbarItems();
    void menuCaptionsAndStates();
    void accessibleNames();
    void onlyTheDebugDumpWaitsForALaterVersion_data();
    void onlyTheDebugDumpWaitsForALaterVersion();
    void picturesLoad();
    void centredOnPrimaryScreen();
    void programBlock();
    void folderFailure_data();
    void folderFailure();
    void folderFailureSaysWhy();
    void startRemovesWhatKilledSavesLeft();
    void deviceInUseIsSaid_data();
    void deviceInUseIsSaid();
};

void TestFrmMain::deviceStateStartUp() {
    Session s;
    auto w = s.Open();

    const auto &calls = s.Quellan.Calls;
    // Seven is the four opening calls plus the activation and its two hooks; the check also keeps
    // the fixed indexes below inside the list.
    QVERIFY(calls.size() >= 7);
    QCOMPARE(calls[0], std::string("InstallMsgHooker"));
    QCOMPARE(calls[1], std::string("InitDevice"));
    QCOMPARE(calls[2], std::string("GetDeviceModuleNoSerialNo"));
    QCOMPARE(calls[3], std::string("GetDeviceProperty"));
    // The activation is found by name, since other calls may come between GetDeviceProperty and
    // it. The two hooks must follow it directly, so they are checked by offset.
    const auto active = IndexOf(calls, "SetDeviceActiveStatus");
    QVERIFY(active > 3);
    QCOMPARE(calls[active + 1], std::string("InstallDeviceFrameHooker"));
    QCOMPARE(calls[active + 2], std::string("InstallUSBDeviceHooker"));
    QVERIFY(!s.Quellan.Called("UnInitDevice"));

    QCOMPARE(s.G.AppState, AppStateDevice);
    QVERIFY(s.G.Spectrometer);
    QVERIFY(s.G.Comments);
    QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Spectrometer v1.2"));
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerNum"), QStringLiteral("1"));
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerID"), QStringLiteral("1"));
    // The module and serial numbers are joined with an underscore: "LYN-2048E" and "13-0001" make
    // "LYN-2048E_13-0001". The same text names the device folder, as deviceIdentity checks.
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerModuleNo"), QStringLiteral("LYN-2048E_13-0001"));
    QCOMPARE(MenuBarTitles(*w), (QStringList{"File", "View", "Tools", "Setup", "Help"}));
    QCOMPARE(VisibleToolbars(*w),
             (QStringList{"ToolBarChart", "ToolBarEdit", "ToolBarFile", "ToolBarGrab", "ToolBarHelp", "ToolbarView"}));
    QVERIFY(w->acceptDrops());

    const auto lines = s.Log.Lines();
    // These texts must match the log exactly, spelling and blanks included, because IndexOf
    // compares whole lines.
    const std::vector<std::string> steps{"Main : Initating Spectrometer. ", "Create TSpectrometer",
                                         "Main :Loading Files : PixelMode, Para, ref, drk", "Main: Create GUI Form...",
                                         " Create TDMInvisual"};
    // Starting at -1 lets the first step stand at index 0. A step that is missing gives -1 and
    // fails "at > last" even in the first round, so one comparison checks both presence and order.
    std::ptrdiff_t last = -1;
    for (const auto &step : steps) {
        const auto at = IndexOf(lines, step);
        QVERIFY2(at > last, step.c_str());
        last = at;
    }
}

void TestFrmMain::noDeviceState_data() {
    // A count of 0 and a refusal of -1 must lead to the same window; they differ only in the
    // number shown in the first pane.
    QTest::addColumn<int>("count");
    QTest::newRow("no device") << 0;
    QTest::newRow("library refused") << -1;
}

void TestFrmMain::noDeviceState() {
    QFETCH(int, count);
    Session s;
    // Has to be set before Open: the library is asked for its devices while the window is made.
    s.Quellan.DeviceCount = count;
    {
        // The window lives in this inner block, so the release count after it covers both the
        // close and the destruction.
        auto w = s.Open();
        QCOMPARE(s.G.AppState, AppStateNoDevice);
        QCOMPARE(w->windowTitle(), QStringLiteral("Korvane Spectrometer v1.2"));
        // The library's answer is shown as it came, so a refusal reads "-1".
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerNum"), QString::number(count));
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerID"), QString());
        QCOMPARE(PaneText(*w, "StatusPaneSpectrometerModuleNo"), QString());

        QCOMPARE(MenuBarTitles(*w), (QStringList{"File", "Help"}));
        const QList<QAction *> menus = w->menuBar()->actions();
        QCOMPARE(ItemTexts(menus[0]), (QStringList{"Load Data", "Exit"}));
        QCOMPARE(ItemTexts(menus[1]), (QStringList{"Online Help", "Visit Korvane", "About..."}));
        QCOMPARE(VisibleToolbars(*w), QStringList{"ToolBarHelp"});
        // The main panel itself exists but holds no child widgets, so there is no display frame in
        // this state.
        QVERIFY(w->findChild<QWidget *>("PanelMain")->findChildren<QWidget *>().isEmpty());

        QVERIFY(!s.G.Spectrometer);
        QVERIFY(!s.G.Comments);
        // The forms object exists in both states, because it holds the menus, the load-only one
        // included.
        QVERIFY(w->DMInvisual());
        QVERIFY(!s.Quellan.Called("GetDeviceModuleNoSerialNo"));
        QVERIFY(!s.Quellan.Called("InstallDeviceFrameHooker"));
        QVERIFY(!s.Quellan.Called("InstallUSBDeviceHooker"));
        QVERIFY(!s.Quellan.Called("UnInitDevice"));
        w->close();
    }
    // InitDevice is paired with one UnInitDevice even when it found no device or was refused, and
    // only at close: the check before the close found none.
    QCOMPARE(s.Quellan.CallCount("UnInitDevice"), std::size_t(1));
    // Settings are saved only with a spectrometer, so a run without one leaves the folder as it
    // was.
    QVERIFY(!SettingsFilesExist(s.G));
    QVERIFY(s.Messages.Errors.empty());
}

// The spectrometer object cannot be made: the user is told once the window
// runs, the device is released and the window carries on without it.
void TestFrmMain::spectrometerCreationFailure() {
    Session s;
    // The device is still counted and identified; only reading its property fails, and that is
    // what keeps the spectrometer object from being made.
    s.Quellan.PropertyResult = -1;
    auto w = s.Open();
    QCOMPARE(s.G.AppState, AppStateNoDevice);
    QVERIFY(!s.G.Spectrometer);
    // Here the release happens during start-up, before any close. SetDeviceActiveStatus is never
    // reached.
    QCOMPARE(s.Quellan.CallCount("UnInitDevice"), std::size_t(1));
    QVERIFY(!s.Quellan.Called("SetDeviceActiveStatus"));
    // The pane keeps the number of devices the library found, although none of them is in use.
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerNum"), QStringLiteral("1"));
    QCOMPARE(MenuBarTitles(*w), (QStringList{"File", "Help"}));
    QCOMPARE(VisibleToolbars(*w), QStringList{"ToolBarHelp"});

    QVERIFY(s.Messages.Errors.empty()); // not while the window is being made
    // QTRY_COMPARE runs the event loop until the posted report arrives.
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(1));
    QCOMPARE(s.Messages.Errors[0], std::string("Cannot Initilize Spectrometer 1"));

    w->close();
    // The count is still 1: the close must not release a device that start-up has already
    // released.
    QCOMPARE(s.Quellan.CallCount("UnInitDevice"), std::size_t(1));
    QVERIFY(!SettingsFilesExist(s.G));
}

// A calibration that loaded as stored but has a word to say (which copy is
// in use) is information; one that did not load as stored is an error.
void TestFrmMain::calibrationLoadIsToldByWhatHappened() {
    {
        // This session and its window end with the block, so the two windows of this test never
        // exist side by side.
        Session s;
        // The first line of the notes is the file and the rest is the text about it. The message
        // puts "Calibration file: " before the whole, which gives the ending checked below.
        s.Quellan.CalibrationNotes = "F\nThe device's is in use.";
        auto w = s.Open();
        QTRY_COMPARE(s.Messages.Informations.size(), std::size_t(1));
        QVERIFY(s.Messages.Informations[0].ends_with(":\nCalibration file: F\nThe device's is in use."));
        QVERIFY(s.Messages.Errors.empty());
    }
    Session s;
    // Same layout as the notes, but given as a report of something that did not load, so the same
    // start-up step raises an error and no information.
    s.Quellan.CalibrationReport = "F\nslice 1: WAVELENGTH: no coefs_a0 element";
    auto w = s.Open();
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(1));
    QVERIFY(s.Messages.Errors[0].find("did not load as it was stored") != std::string::npos);
    QVERIFY(s.Messages.Informations.empty());
}

void TestFrmMain::deviceIdentity_data() {
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("pane");
    // Expected panes: the parts joined by "_", trimmed at both ends. The longest row gives 16 + 1
    // + 16 = 33 characters, which shows that nothing is cut. A refused read leaves the pane empty
    // even though the fake holds both numbers.
    QTest::newRow("plain") << "LYN-2048E"
                           << "13-0001" << 1 << "LYN-2048E_13-0001";
    QTest::newRow("16 characters each") << "ABCDEFGHIJKLMNOP"
                                        << "0123456789012345" << 1 << "ABCDEFGHIJKLMNOP_0123456789012345";
    QTest::newRow("blanks trimmed") << "  LYN-2048E "
                                    << " 13-0001  " << 1 << "LYN-2048E_13-0001";
    QTest::newRow("read refused") << "LYN-2048E"
                                  << "13-0001" << -1 << "";
}

void TestFrmMain::deviceIdentity() {
    QFETCH(QString, module);
    QFETCH(QString, serial);
    QFETCH(int, result);
    QFETCH(QString, pane);
    Session s;
    s.Quellan.ModuleNo = module.toStdString();
    s.Quellan.SerialNo = serial.toStdString();
    s.Quellan.IdentityResult = result;
    auto w = s.Open();
    QCOMPARE(PaneText(*w, "StatusPaneSpectrometerModuleNo"), pane);
    if (result == 1) {
        // The pane text doubles as the name of the device folder below AppDataPath, so the blanks
        // must be gone from the folder name too.
        QVERIFY(fs::is_directory(s.G.AppDataPath / pane.toStdString()));
        return;
    }
    // Without an identity there is no device folder: the no-device state.
    QVERIFY(IndexOf(s.Log.Lines(), "Main : Cannot read the module and serial numbers of device 1") >= 0);
    QCOMPARE(s.G.AppState, AppStateNoDevice);
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(1));
    QCOMPARE(s.Messages.Errors[0], std::string("Can not Create Device Directory!"));
}

// The device is released before anything is freed; the settings are saved
// with a spectrometer.
void TestFrmMain::closeOrder() {
    Session s;
    auto w = s.Open();
    w->show();
    // Nothing is written during start-up, so the files found after the close were made by the
    // close.
    QVERIFY(!SettingsFilesExist(s.G));
    w->close();
    QVERIFY(!s.G.Spectrometer);
    QVERIFY(!s.G.Comments);
    // The forms are freed by close() itself, while the window object still exists. DMInvisual()
    // then returns null, and code that can run after a close has to allow for that.
    QVERIFY(!w->DMInvisual());
    // The fake library writes its release to the same log as the destructors do, so the order of
    // both can be read from one list.
    const auto lines = s.Log.Lines();
    const auto uninit = IndexOf(lines, "Test : UnInitDevice");
    const auto forms = IndexOf(lines, " Destroy TDMInvisual");
    const auto spectrometer = IndexOf(lines, "Destroy TSpectrometer");
    // One check for -1 is enough: each later index must be greater than the one before it, so a
    // missing line further on fails as well.
    QVERIFY(uninit >= 0);
    QVERIFY(uninit < forms);
    QVERIFY(forms < spectrometer);
    QVERIFY(fs::exists(s.G.AppDataPath / "para.ini"));
    QVERIFY(fs::exists(s.G.AppDataPath / "pixel_mode.Ini"));

    w.reset(); // destroying a closed window frees nothing twice
    QCOMPARE(s.Quellan.CallCount("UnInitDevice"), std::size_t(1));
    const auto after = s.Log.Lines();
    // The log is read again after the destructor has run; a second "Destroy TSpectrometer" would
    // mean the spectrometer was freed by both the close and the destructor.
    QCOMPARE(std::count(after.begin(), after.end(), "Destroy TSpectrometer"), 1);
}

// Settings that cannot be written: said at start, and at close one message
// naming every file, while the window is still whole.
void TestFrmMain::unwritableSettingsAreNamedAtStartAndAtClose() {
    Session s;
    // Names taken by folders: no save can replace them.
    for (const char *name : {"pixel_mode.Ini", "para.ini"}) fs::create_directories(s.G.AppDataPath / name);
    // One message names both files, pixel_mode.Ini first. The same text is expected at start and
    // at close, so it is built once here.
    const std::string told = "The settings cannot be saved: \"" + (s.G.AppDataPath / "pixel_mode.Ini").string() +
                             "\", \"" + (s.G.AppDataPath / "para.ini").string() +
                             "\" cannot be written. Settings changed in this session are lost when the program "
                             "closes.";
    auto w = s.Open();
    w->show();
    // Counts the exact text, so other errors raised at start do not matter. At close the list must
    // hold this message and nothing else.
    QTRY_VERIFY(std::count(s.Messages.Errors.begin(), s.Messages.Errors.end(), told) == 1);

    // Cleared so that what follows can only come from the close.
    s.Messages.Errors.clear();
    bool whole = false;
    // Runs at the moment the error is shown and notes whether the forms and the spectrometer are
    // still alive. The flag starts false, so it also proves that the callback ran.
    s.Messages.OnError = [&] { whole = w->DMInvisual() != nullptr && s.G.Spectrometer != nullptr; };
    w->close();
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{told});
    QVERIFY(whole);
    // The failed save left the folder that blocks the name in place.
    QVERIFY(fs::is_directory(s.G.AppDataPath / "para.ini"));
}

// Modes 0 and 3 give grab mode 0, modes 4 and 7 give grab mode 3, so the rows pin the change to
// the step from 3 to 4.
void TestFrmMain::grabStateFromStoredPixelMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("grabMode");
    QTest::newRow("P0") << 0 << 0;
    QTest::newRow("P3") << 3 << 0;
    QTest::newRow("P4") << 4 << 3;
    QTest::newRow("P7") << 7 << 3;
}

void TestFrmMain::grabStateFromStoredPixelMode() {
    QFETCH(int, mode);
    QFETCH(int, grabMode);
    Session s;
    // The mode is given both in the file and in the setting already loaded, so the two agree
    // wherever start-up looks.
    WriteFile(s.G.AppDataPath / "pixel_mode.Ini", "[PIXEL MODE]\r\nPMODE=" + std::to_string(mode) + "\r\n");
    s.G.PixelModeSetting.Mode = static_cast<std::uint8_t>(mode);
    // These four values differ from the ones expected below, so passing shows that start-up sets
    // them again and did not just find them right.
    s.G.GrabMode = static_cast<TGrabMode>(9);
    s.G.GrabSubMode = TGrabSubMode::Reference;
    s.G.SeriesIndex = 2;
    s.G.PendingPara.Changed = true;
    // P7 needs a wavelength calibration to place its two wavelengths.
    s.Quellan.HasWavCal = true;
    // Read as constant and slope, the second four undo the first: 360 + 40 = 400, and -360 + 400 =
    // 40.
    s.Quellan.WavCoefs = {360, 1, 0, 0, -360, 1, 0, 0};
    auto w = s.Open();
    QCOMPARE(int(s.G.GrabMode), grabMode);
    QCOMPARE(int(s.G.GrabSubMode), 0);
    QCOMPARE(s.G.SeriesIndex, 0);
    QVERIFY(!s.G.PendingPara.Changed);
}

// The reference and dark files named in the settings are read at start; the
// indicators hear of them only once the event loop runs.
void TestFrmMain::referenceAndDarkLoadedAtStart() {
    Session s;
    // Matches the four values in each file below; the count must be set before the window reads
    // the device's property.
    s.Quellan.Property.PixelCount = 4;
    const fs::path ref = s.G.AppDataPath / "ref.txt";
    const fs::path dark = s.G.AppDataPath / "drk.txt";
    // One date line, then one value per pixel. The first line does not count as data: Ref[3] is 4,
    // the last of the four values.
    WriteFile(ref, "01.01.2024 10:00:00\r\n1\r\n2\r\n3\r\n4\r\n");
    WriteFile(dark, "01.01.2024 10:00:00\r\n0.5\r\n0.5\r\n0.5\r\n0.5\r\n");
    WriteFile(s.G.AppDataPath / "para.ini", "[COMMON]\r\nRef_File_Name=" + ref.string() + "\r\nDark_File_Name=" +
                                                dark.string() + "\r\nload_ref_on_start=1\r\nload_dark_on_start=1\r\n");
    // Repeats what para.ini says: both load flags, then the reference file, then the dark file.
    // The start-up settings and the file must agree.
    s.G.RefDrkFileCtrl = {true, true, ref.string(), dark.string()};

    auto w = s.Open();
    // The spy is attached after start-up and still sees the start-up messages, which works only
    // because they are posted and wait in the queue until the event loop runs.
    QSignalSpy handled(w.get(), &TFrmMain::appMessageHandled);
    // The data is in the spectrometer as soon as Open returns; only the news of it is late.
    QVERIFY(s.G.Spectrometer->RefValid);
    QVERIFY(s.G.Spectrometer->DarkValid);
    QCOMPARE(s.G.Spectrometer->Ref[3], 4.0);
    QCOMPARE(s.G.Spectrometer->Dark[0], 0.5);
    QCOMPARE(handled.count(), 0);
    // Waits for the dark message, which comes last, so the reference message must be in the list
    // by then.
    QTRY_VERIFY(Handled(handled).contains(WM_DARKDATA_CHANGED));
    const QList<unsigned> messages = Handled(handled);
    // Needed before the comparison: a missing reference message would give -1, which is less than
    // any index and would pass the order check.
    QVERIFY(messages.indexOf(WM_REFDATA_CHANGED) >= 0);
    QVERIFY(messages.indexOf(WM_REFDATA_CHANGED) < messages.indexOf(WM_DARKDATA_CHANGED));
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrmMain::appMessagesArePosted() {
    Session s;
    auto w = s.Open();
    // Emptying the queue first makes the spy's count start from a known state; otherwise start-up
    // messages would be counted with those of this test.
    QCoreApplication::sendPostedEvents(w.get()); // what the spectrometer object posted while made
    QSignalSpy handled(w.get(), &TFrmMain::appMessageHandled);
    // One value per pixel of the device, as the spectrometer expects.
    const std::vector<double> spectrum(static_cast<std::size_t>(s.G.Spectrometer->PixelCount), 100.0);
    s.G.Spectrometer->SetRefData(spectrum, false);
    // SetRefData has returned but the window has not been told yet: the message is posted, not
    // sent.
    QCOMPARE(handled.count(), 0);
    QTRY_COMPARE(handled.count(), 1);
    QCOMPARE(handled[0][0].toUInt(), WM_REFDATA_CHANGED);
    QCOMPARE(handled[0][1].value<qintptr>(), qintptr(1));

    // Every message is taken; without the display frame none changes the window.
    const QStringList before = MenuBarTitles(*w);
    for (unsigned msg : {WM_UPDATE_CURSOR_MENU, WM_WAVCAL_CHANGED, WM_ETCPARA_CHANGED, WM_RRCPARA_CHANGED,
                         WM_AICPARA_CHANGED, WM_DARKDATA_CHANGED, WM_SET_CURSOR_MENU_AUTOCHECK})
        PostAppMessage(w.get(), msg, 2);
    // One message from SetRefData and the seven posted here make 8. Index 7 is the last one
    // posted, so the order is kept.
    QTRY_COMPARE(handled.count(), 8);
    QCOMPARE(handled[7][0].toUInt(), WM_SET_CURSOR_MENU_AUTOCHECK);
    QCOMPARE(MenuBarTitles(*w), before);
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrmMain::sdkMessageShowsProgress() {
    Session s;
    auto w = s.Open();
    // The third argument packs two 16-bit numbers: 40 in the upper half and 7 in the lower half
    // give "40,7". The pane is updated inside the call, with no event loop in between.
    OnSDKMessage(0, 1 << 16, (40 << 16) | 7, 0);
    QCOMPARE(PaneText(*w, "StatusPaneRTInfo"), QStringLiteral("Frames: 40,7"));
    // The upper half is 0xFFFF and the whole value is negative as a signed 32-bit number. It must
    // be read as unsigned 65535; a plain signed shift would show -1.
    OnSDKMessage(0, 0, static_cast<std::int32_t>(0xFFFF0001u), 0);
    QCOMPARE(PaneText(*w, "StatusPaneRTInfo"), QStringLiteral("Frames: 65535,1"));
    // With 1 as the first argument the pane is cleared, even though the third argument still holds
    // 40 and 8.
    OnSDKMessage(1, 0, (40 << 16) | 8, 0);
    QCOMPARE(PaneText(*w, "StatusPaneRTInfo"), QString());
    w.reset();
    OnSDKMessage(0, 0, 1, 0); // no window: dropped
}

void TestFrmMain::usbDeviceErrorShownAfterCallback() {
    Session s;
    auto w = s.Open();
    OnUSBDeviceError(0);
    // Nothing may be shown while the library's callback is still running; the report waits for the
    // event loop, where QTRY_COMPARE finds it.
    QVERIFY(s.Messages.Errors.empty());
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(1));
    QCOMPARE(s.Messages.Errors[0], std::string("Error communication with Spectrometer,please restart the software"));
}

void TestFrmMain::userManual_data() {
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QString>("opened");
    // With both files present the PDF is taken; the .doc file is used only when there is no PDF.
    QTest::newRow("both") << QStringList{".pdf", ".doc"} << ".pdf";
    QTest::newRow("doc only") << QStringList{".doc"} << ".doc";
    QTest::newRow("none") << QStringList{} << "";
}

void TestFrmMain::userManual() {
    QFETCH(QStringList, present);
    QFETCH(QString, opened);
    Session s;
    const fs::path documents = s.Folder.Root() / "Documents";
    fs::create_directories(documents);
    for (const QString &ext : present)
        WriteFile(documents / ("Korvane Spectrometer User Manual" + ext.toStdString()), "manual");
    auto w = s.Open();
    w->MainMenuHelpDocClick();
    if (opened.isEmpty()) {
        QVERIFY(s.Shell.Documents.empty());
        // The message names the folder with a trailing separator, which joining an empty name to
        // the path adds.
        QCOMPARE(s.Messages.Errors,
                 std::vector<std::string>{"Failed to open user manual at \r\n" + (documents / "").string()});
    } else {
        // The whole list is compared, so the manual must be opened once and the other file not at
        // all.
        QCOMPARE(s.Shell.Documents,
                 std::vector<std::string>{
                     (documents / ("Korvane Spectrometer User Manual" + opened.toStdString())).string()});
        QVERIFY(s.Messages.Errors.empty());
    }
}

// The help button and the menu item open the manual with and without a
// device.
void TestFrmMain::helpCommandsInBothStates() {
    // The number is both the device count and the choice of menu: 1 uses the main menu's help
    // item, 0 the one of the load-only menu. The toolbar button is the same in both.
    for (const int count : {1, 0}) {
        Session s;
        s.Quellan.DeviceCount = count;
        fs::create_directories(s.Folder.Root() / "Documents");
        WriteFile(s.Folder.Root() / "Documents" / "Korvane Spectrometer User Manual.pdf", "manual");
        auto w = s.Open();
        Button(*w, "TBtnHelp")->trigger();
        w->DMInvisual()->Item(count ? "MainMenuHelpDoc" : "VoidMenuHelpDoc")->trigger();
        // One document from the button and one from the menu item.
        QCOMPARE(s.Shell.Documents.size(), std::size_t(2));
    }
}

void TestFrmMain::homePageAndAbout_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("about");
    // The two states have separate menus with separate actions, so each row names its own items.
    QTest::newRow("device") << 1 << "MainMenuHelpHomePage"
                            << "MainMenuHelpAbout";
    QTest::newRow("no device") << 0 << "VoidMenuHelpHomePage"
                               << "VoidMenuHelpAbout";
}

void TestFrmMain::homePageAndAbout() {
    QFETCH(int, count);
    QFETCH(QString, home);
    QFETCH(QString, about);
    Session s;
    s.Quellan.DeviceCount = count;
    auto w = s.Open();
    // The box is a child of the window but lives on the stack. Declared after the window it is
    // destroyed first and leaves the window's list of children; in the other order the window
    // would delete it.
    TAboutBox box(s.Ctx, w.get());
    w->SetAboutBox(&box);
    w->DMInvisual()->Item(home.toLatin1())->trigger();
    QCOMPARE(s.Shell.Urls, std::vector<std::string>{LUMERIS_HOME_PAGE});
    w->DMInvisual()->Item(about.toLatin1())->trigger();
    // The dialog runner notes the name of the dialog and returns, so the test does not wait for a
    // user.
    QCOMPARE(s.Dialogs.Shown, std::vector<std::string>{"AboutBox"});
}

// The dialog is made once with the device state and freed with the forms.
void TestFrmMain::smoothFunctionShowsTheSettingsDialog() {
    Session s;
    auto w = s.Open();
    QAction *item = w->DMInvisual()->Item("MainMenuSetupSmooth");
    QVERIFY(item->isEnabled());
    // Triggered twice to show that the same dialog is used again: it is shown two times, but the
    // log below holds one creation.
    item->trigger();
    item->trigger();
    QCOMPARE(s.Dialogs.Shown, (std::vector<std::string>{"FrmDataSmooth", "FrmDataSmooth"}));
    w->close();
    const auto lines = s.Log.Lines();
    QCOMPARE(std::count(lines.begin(), lines.end(), "Create TfrmDataSmooth."), 1);
    const auto destroyed = IndexOf(lines, "Destroy TfrmDataSmooth.");
    // Must be checked first, since a missing line gives -1 and would pass as coming before the
    // spectrometer.
    QVERIFY(destroyed >= 0);
    QVERIFY(destroyed < IndexOf(lines, "Destroy TSpectrometer"));
}

// The window is made once with the device state and freed with the forms;
// dark and reference data are not recorded.
void TestFrmMain::timeLineButtonShowsTheTimeLineWindow() {
    Session s;
    auto w = s.Open();
    QAction *button = Button(*w, "TBtnGrabTimeLine");
    QVERIFY(button->isEnabled());
    // A leftover count, so that the 0 expected below shows that opening the window starts a fresh
    // recording.
    s.G.TimeLineCtrl.TotalCount = 9;
    const std::vector<double> dark(static_cast<std::size_t>(s.G.Spectrometer->PixelCount), 100.0);
    s.G.Spectrometer->SetDarkData(dark, false);
    w->FrameDisplay()->SelectView(dkDark);
    // Makes sure the dark view is really the one on display; otherwise the refusal below could
    // come from some other view.
    QCOMPARE(w->FrameDisplay()->DisplayKind(), int(dkDark));
    button->trigger();
    // The button stays enabled on the dark view, and it is the click that answers with a message
    // instead of the window.
    QVERIFY(s.Dialogs.Shown.empty());
    QCOMPARE(s.Messages.Informations, std::vector<std::string>{"Can not grab timeline for Dark or Ref!"});
    w->FrameDisplay()->SelectView(dkCalibrated);
    button->trigger();
    QCOMPARE(s.Dialogs.Shown, std::vector<std::string>{"FrmTimeLine"});
    // Opening sets the 9 back to 0 and takes the kind of data to record from the view on display.
    QCOMPARE(s.G.TimeLineCtrl.TotalCount, 0);
    QCOMPARE(int(s.G.TimeLineCtrl.DataKind), int(dkCalibrated));
    w->TBtnGrabContinueClick(); // continuous grabbing leaves no room for a time line
    QVERIFY(!button->isEnabled());
    // A second click ends continuous grabbing, and the time line button comes back.
    w->TBtnGrabContinueClick();
    QVERIFY(button->isEnabled());
    w->close();
    const auto lines = s.Log.Lines();
    QCOMPARE(std::count(lines.begin(), lines.end(), "Create TFrmTimeLine"), 1);
    const auto destroyed = IndexOf(lines, "Destroy TFrmTimeLine");
    QVERIFY(destroyed >= 0);
    // The time line window must go before the spectrometer, in the same order as the smoothing
    // dialog.
    QVERIFY(destroyed < IndexOf(lines, "Destroy TSpectrometer"));
}

void TestFrmMain::aboutBox() {
    Session s;
    {
        // Made without a parent and inside a block, so its destructor has written to the log by
        // the time the list is read below.
        TAboutBox box(s.Ctx);
        QCOMPARE(box.windowTitle(), QStringLiteral("About Korvane"));
        QVERIFY(box.findChild<QLabel *>("lblProduct")->text() == "Korvane LYN Application");
        auto *memo = box.findChild<QPlainTextEdit *>("MemoVer");
        QVERIFY(memo->isReadOnly());
        // Taken before the box is shown, because showing it fills in the version line. Comparing
        // the rest with this copy proves that only the first line changes.
        const QStringList before = memo->toPlainText().split('\n');
        box.show();
        const QStringList after = memo->toPlainText().split('\n');
        QCOMPARE(after.first(), QStringLiteral("Version: %1.%2.%3.0")
                                    .arg(LUMERIS_TEST_VERSION_MAJOR)
                                    .arg(LUMERIS_TEST_VERSION_MINOR)
                                    .arg(LUMERIS_TEST_VERSION_PATCH));
        QCOMPARE(after.mid(1), before.mid(1));

        auto *link = box.findChild<QLabel *>("lblKorvaneWeb");
        // Emits the label's own signal, as a click on the link would; the shell fake records the
        // address instead of opening it.
        emit link->linkActivated(QString::fromUtf8(LUMERIS_HOME_PAGE));
        QCOMPARE(s.Shell.Urls, std::vector<std::string>{LUMERIS_HOME_PAGE});

        auto *ok = box.findChild<QAbstractButton *>();
        QVERIFY(ok);
        ok->click();
        // A result of 1 is QDialog::Accepted, so the button closes the box as accepted.
        QCOMPARE(box.result(), 1);
    }
    // The whole log is compared, so making the box, showing it and following the link write
    // nothing to it.
    QCOMPARE(s.Log.Lines(), std::vector<std::string>{"Destroy TAboutBox"});
}

// The toolbar items show and hide their toolbars and follow them.
void TestFrmMain::toolbarItems() {
    Session s;
    auto w = s.Open();
    w->show();
    // isVisible is true only when the parents are visible too, so the window has to be on screen
    // before the bar can be tested with it.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *bar = w->findChild<QToolBar *>("ToolBarGrab");
    QAction *item = w->DMInvisual()->Item("MainMenuViewToolBarFetcher");
    QVERIFY(item->isChecked());
    item->trigger();
    QVERIFY(!item->isChecked());
    QVERIFY(!bar->isVisible());
    item->trigger();
    QVERIFY(bar->isVisible());
    // Hides the bar without going through the menu item. The item must follow, or its check mark
    // would be wrong after the user closes a toolbar directly.
    bar->hide();
    QVERIFY(!item->isChecked());
}

// "Print Current Chart" and the print button show the graph report's band
// page and its preview; the table prints nothing.
void TestFrmMain::printCurrentChart() {
    Session s;
    auto w = s.Open();
    QAction *print = w->DMInvisual()->Item("MainMenuFilePrint");
    QAction *button = Button(*w, "TBtnPrint");
    QVERIFY(print->isEnabled() && button->isEnabled());
    QVERIFY(!w->DMInvisual()->Item("MainMenuFilePrintCIE")->isEnabled());
    print->trigger();
    // Each print shows two dialogs in this order, the band page and then the preview.
    QCOMPARE(s.Dialogs.Shown, (std::vector<std::string>{"DialogComment", "FrmReportPreview"}));
    button->trigger();
    // The button takes the same path as the menu item: 2 dialogs from the item and 2 from the
    // button make 4.
    QCOMPARE(s.Dialogs.Shown.size(), 4u);
    // Cancelled on the band page: no preview.
    s.Dialogs.Result = 2;
    print->trigger();
    // The band page is the last dialog shown, so no preview came after it.
    QCOMPARE(s.Dialogs.Shown.back(), std::string("DialogComment"));
    // The item and the button follow the view together: off for the table, on again for the graph.
    Button(*w, "TBtnViewTable")->trigger();
    QVERIFY(!print->isEnabled() && !button->isEnabled());
    Button(*w, "TBtnViewGraph")->trigger();
    QVERIFY(print->isEnabled() && button->isEnabled());
    QVERIFY(s.Messages.Errors.empty());
}

// "Print Current CIE View" and the print button on the CIE page show the
// colour report's band page and its preview; elsewhere the item is off.
void TestFrmMain::printCurrentCIEView() {
    Session s;
    s.Quellan.HasWavCal = true;
    // As constant and slope, the second four undo the first: 400 + 50 = 450, and -400 + 450 = 50.
    // The calibration is set before Open so that it is there at start-up.
    s.Quellan.WavCoefs = {400, 1, 0, 0, -400, 1, 0, 0};
    auto w = s.Open();
    QAction *printCIE = w->DMInvisual()->Item("MainMenuFilePrintCIE");
    QAction *print = w->DMInvisual()->Item("MainMenuFilePrint");
    QAction *button = Button(*w, "TBtnPrint");
    QVERIFY(!printCIE->isEnabled());
    // The item is off because of the page on display, not because the command is missing, so its
    // tooltip must not carry the note.
    QVERIFY(!printCIE->toolTip().contains("Not available yet"));
    Button(*w, "TBtnViewCIEGraph")->trigger();
    // One print button serves both reports and is on for either page; of the two menu items just
    // the one that fits the page is on.
    QVERIFY(printCIE->isEnabled() && button->isEnabled() && !print->isEnabled());
    printCIE->trigger();
    QCOMPARE(s.Dialogs.Shown, (std::vector<std::string>{"DialogComment", "FrmReportPreview"}));
    button->trigger();
    QCOMPARE(s.Dialogs.Shown.size(), 4u);
    Button(*w, "TBtnViewTable")->trigger();
    QVERIFY(!printCIE->isEnabled() && !button->isEnabled());
    Button(*w, "TBtnViewGraph")->trigger();
    // Back on the graph the two menu items have changed places again.
    QVERIFY(!printCIE->isEnabled() && print->isEnabled());
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrmMain::savedDataOpensInViewers_data() {
    QTest::addColumn<int>("Devices");
    QTest::addColumn<QString>("LoadItem");
    QTest::newRow("device") << 1 << "MainMenuFileLoad";
    QTest::newRow("no device") << 0 << "VoidMenuFileLoad";
}

// "Load" and files dropped on the window open each spectrum data file in a
// viewer window of its own, which the main window frees when it closes.
void TestFrmMain::savedDataOpensInViewers() {
    QFETCH(int, Devices);
    QFETCH(QString, LoadItem);
    Session s;
    s.Quellan.DeviceCount = Devices;
    const fs::path file = s.G.DataPath / "saved.kvd";
    WriteFile(file, KvdFile().Text());
    // The open dialog answers with the saved file.
    class OpenDialogRunner final : public IDialogRunner {
      public:
        QString Answer;
        int Exec(QDialog &Dialog) override {
            // Any dialog other than the open dialog is answered with 0, which is
            // QDialog::Rejected. The open dialog gets its file by selectFile and is accepted
            // without being shown.
            auto *files = qobject_cast<QFileDialog *>(&Dialog);
            if (!files || files->objectName() != "DialogOpen") return 0;
            files->selectFile(Answer);
            return QDialog::Accepted;
        }
    } dialogs;
    dialogs.Answer = QString::fromStdString(file.string());
    // The session's fakes with this test's dialog runner in place of its own, which is why the
    // window is made here and not by Open. Context and runner are declared before the window and
    // so outlive it.
    const AppContext ctx{s.Quellan, s.Messages, dialogs, s.Shell, s.Clock};
    auto w = std::make_unique<TFrmMain>(ctx, s.G);
    QAction *load = w->DMInvisual()->Item(qPrintable(LoadItem));
    QVERIFY(load->isEnabled());
    load->trigger();
    QCOMPARE(w->DataViewers().Windows().size(), 1);
    // A QPointer turns null when its object is deleted, which is how the last line sees that the
    // close freed the viewer.
    QPointer<TFrmViewData> viewer = w->DataViewers().Windows()[0];
    QCOMPARE(viewer->parentWidget(), w.get());
    QVERIFY(viewer->isVisible());
    QCOMPARE(viewer->File().ModuleNo, std::string("LYN-3648E"));

    // The extension is in capitals here: files are recognised whatever the case of ".kvd".
    const fs::path other = s.G.DataPath / "other.KVD";
    WriteFile(other, KvdFile(6).Text());
    WriteFile(s.G.DataPath / "export.csv", "@korvane_spectrum_save,2,3,0\r\n");
    QMimeData data;
    // One data file and one export in the same drop. The count goes from 1 to 2 and no error is
    // shown, so the export is passed over silently and does not stop the other file.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other.string())),
                  QUrl::fromLocalFile(QString::fromStdString((s.G.DataPath / "export.csv").string()))});
    // The window has to accept the drag before a drop can follow, so both events are sent in that
    // order, straight to the window.
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w.get(), &drop);
    QCOMPARE(w->DataViewers().Windows().size(), 2);
    QVERIFY(s.Messages.Errors.empty());

    // A damaged file is reported with its line and opens nothing.
    WriteFile(s.G.DataPath / "bad.kvd", "@korvane_spectrum_save\t2\t3\t0\r\nonly a line\r\n");
    w->OpenDataFile(QString::fromStdString((s.G.DataPath / "bad.kvd").string()));
    QCOMPARE(w->DataViewers().Windows().size(), 2);
    QCOMPARE(s.Messages.Errors.size(), 1u);
    QVERIFY(QString::fromStdString(s.Messages.Errors[0]).contains("bad.kvd, line 3:"));

    w->close();
    QVERIFY(viewer.isNull());
}

// Captions as the user knows them, the form's initial states, and the
// commands of later versions disabled with a note.
void TestFrmMain::menuCaptionsAndStates() {
    Session s;
    auto w = s.Open();
    const TDMInvisual &dm = *w->DMInvisual();
    // The captions are compared as the program shows them, unusual spellings included, so a change
    // to one of them fails here.
    QCOMPARE(WithoutMnemonic(dm.Item("MainMenuViewCursor")->text()), QStringLiteral("Cusor On"));
    QCOMPARE(WithoutMnemonic(dm.Item("MainMenuViewToolbarComment")->text()), QStringLiteral("Commentting Tools"));
    // In a menu text "&&" stands for one visible ampersand. WithoutMnemonic leaves the pair alone.
    QCOMPARE(WithoutMnemonic(dm.Item("MainMenuSetupRefDrk")->text()), QStringLiteral("Reference&&Dark File Setup"));
    QVERIFY(!dm.Item("MainMenuFileSaveMainChartAspdf")->isVisible());
    QVERIFY(!dm.Item("MainMenuFileImport")->isVisible());
    QVERIFY(!dm.Item("MainMenuHelpSpectrometer")->isVisible());
    QAction *snap = dm.Item("MainMenuViewCursorSnap");
    // Snap starts checked but disabled: its state is set before there is a cursor to use it.
    QVERIFY(snap->isCheckable() && snap->isChecked() && !snap->isEnabled());

    for (const char *working :
         {"MainMenuFileExit", "MainMenuHelpDoc", "MainMenuHelpHomePage", "MainMenuHelpAbout",
          "MainMenuViewToolBarStandard", "VoidMenuFileExit", "VoidMenuHelpDoc", "MainMenuFileSaveAs",
          "MainMenuFileExportToSPC", "MainMenuFileImportParameter", "MainMenuFileLoad", "MainMenuSetupChart",
          "MainMenuSetupPixelMonitor", "MainMenuToolETC", "MainMenuToolAIC", "MainMenuViewWavCal", "MainMenuViewETC",
          "MainMenuViewAIC"})
        QVERIFY2(dm.Item(working)->isEnabled(), working);
    // The load-only menu's load waits for the no-device state to bind it.
    QVERIFY(!dm.Item("VoidMenuFileLoad")->isEnabled());
    for (const char *working : {"TBtnHelp", "TBtnLoad", "TBtnSave", "TBtnSaveAsTxt", "TBtnSaveAsCsv", "TBtnPrint",
                                "TBtnComment", "TBtnChartSetting", "TBtnGrabTimeLine"})
        QVERIFY2(Button(*w, working)->isEnabled(), working);
    for (const char *later : {"TBtnOpenSPCFile"}) {
        QAction *b = Button(*w, later);
        QVERIFY2(!b->isEnabled(), later);
        // The tooltip of such a button is its caption, then the note on a new line. Starting with
        // the caption keeps it in line with accessibleNames.
        QVERIFY2(b->toolTip().startsWith(b->text() + "\nNot available yet"), later);
    }
    QVERIFY(Button(*w, "TBtnViewGraph")->isChecked());
    QCOMPARE(w->findChild<QComboBox *>("tbnedtCursorSeries")->currentText(), QStringLiteral("1"));
    QVERIFY(!w->findChild<QToolBar *>("ToolBarDebug")->isVisibleTo(w.get()));

    // Exit closes the window once the menu has finished with the click: the
    // close frees the menu.
    w->show();
    dm.Item("MainMenuFileExit")->trigger();
    QVERIFY(w->isVisible());
    QVERIFY(w->DMInvisual());
    // The queued close runs here, in the event loop. Until then the window and its menus must be
    // whole, because the menu is still handling the click.
    QTRY_VERIFY(!w->isVisible());
    QVERIFY(!w->DMInvisual());
    QVERIFY(s.Quellan.Called("UnInitDevice"));
}

// Every control can be named by assistive technology: by its caption, or
// by what it does for a picture-only button, which is also its tooltip.
void TestFrmMain::accessibleNames() {
    Session s;
    auto w = s.Open();
    // Declared after the window, its parent, so that it is destroyed first and is not deleted by
    // the window.
    TAboutBox box(s.Ctx, w.get());
    for (const QWidget *top : {static_cast<QWidget *>(w.get()), static_cast<QWidget *>(&box)}) {
        for (QWidget *c : top->findChildren<QWidget *>()) {
            if (c->objectName().startsWith("qt_")) continue; // Qt's own parts
            // Kinds of widget a user reads or works with, plus the main panel by name. Plain
            // containers and helper widgets need no name and are skipped.
            const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QComboBox *>(c) ||
                                 qobject_cast<QLabel *>(c) || qobject_cast<QPlainTextEdit *>(c) ||
                                 qobject_cast<QToolBar *>(c) || qobject_cast<QMenuBar *>(c) ||
                                 qobject_cast<QStatusBar *>(c) || c->objectName() == "PanelMain";
            if (!control) continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
            QVERIFY(a);
            QVERIFY2(!a->text(QAccessible::Name).isEmpty(),
                     qPrintable(c->metaObject()->className() + QStringLiteral(" ") + c->objectName()));
        }
    }
    for (const QToolBar *bar : w->findChildren<QToolBar *>())
        for (const QAction *b : bar->actions()) {
            // Separators and actions without a caption have nothing to compare.
            if (b->isSeparator() || !b->text().size()) continue;
            QVERIFY2(b->toolTip().startsWith(b->text()), qPrintable(b->objectName()));
        }
}

void TestFrmMain::onlyTheDebugDumpWaitsForALaterVersion_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("device") << 1;
    QTest::newRow("no device") << 0;
}

// Every command is wired: the one item marked for a later version, in
// either state and either menu, is the debug dump on the toolbar the window
// never shows.
void TestFrmMain::onlyTheDebugDumpWaitsForALaterVersion() {
    QFETCH(int, count);
    Session s;
    s.Quellan.DeviceCount = count;
    auto w = s.Open();
    // The note is taken with its explicit length, so this does not rely on a terminating zero.
    const QString note = QString::fromUtf8(text::NotAvailableYet.data(), qsizetype(text::NotAvailableYet.size()));
    // The items of both menus are added to the window's own, so the menu that is not in use in
    // this state is searched too. The result must be exactly one name, so a second marked item
    // anywhere fails the test.
    QList<QAction *> items = w->findChildren<QAction *>();
    items += w->DMInvisual()->MainMenuDevice().findChildren<QAction *>();
    items += w->DMInvisual()->MainMenuVoid().findChildren<QAction *>();
    QStringList waiting;
    for (const QAction *item : items)
        if (item->toolTip().contains(note)) waiting << item->objectName();
    QCOMPARE(waiting, QStringList{QStringLiteral("TBtnOpenSPCFile")});
    QVERIFY(!w->findChild<QToolBar *>(QStringLiteral("ToolBarDebug"))->isVisibleTo(w.get()));
    // The wavelength tab's coefficient viewer.
    if (count) QVERIFY(w->findChild<QToolButton *>(QStringLiteral("ToolBarCoeffSet"))->isEnabled());
}

// The toolbar pictures and the logo are drawings that need Qt's SVG support
// at run time. (The dialogs' toolbars have captions only.)
void TestFrmMain::picturesLoad() {
    Session s;
    auto w = s.Open();
    // Direct children only, which leaves out the toolbars inside dialogs that belong to the
    // window. A picture that cannot be drawn gives a null pixmap at size 24.
    for (const QToolBar *bar : w->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly))
        for (const QAction *b : bar->actions())
            if (!b->isSeparator() && b->text().size())
                QVERIFY2(!b->icon().pixmap(24).isNull(), qPrintable(b->objectName()));
    TAboutBox box(s.Ctx);
    QVERIFY(!box.findChild<QLabel *>("ImageLogo")->pixmap().isNull());
}

void TestFrmMain::centredOnPrimaryScreen() {
    Session s;
    auto w = s.Open();
    // Sized before it is shown, so that the position is worked out from this size.
    w->resize(1000, 700);
    w->show();
    // The window's outer size, frame included, is centred; where it is
    // wider or taller than the screen, its title bar and left edge stay on
    // the screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = w->frameGeometry();
    // On a screen 1920 wide starting at 0, a frame 1000 wide is placed at (1920 - 1000) / 2 = 460.
    // On one 800 wide the sum gives -100, and max brings it back to the left edge, 0.
    QCOMPARE(frame.topLeft(), QPoint(std::max(screen.left(), screen.left() + (screen.width() - frame.width()) / 2),
                                     std::max(screen.top(), screen.top() + (screen.height() - frame.height()) / 2)));
}

// The whole program block in the working folder: folders, title, the three
// start-up lines, the window, and the About box freed after the loop.
void TestFrmMain::programBlock() {
    Session s(false);
    QString title, caption;
    std::uint8_t state = 0;
    // The function passed in runs where the event loop would. What the test needs from the window
    // is copied out there, before the window closes.
    const int code = RunProgram(s.G, s.Ctx, [&](TFrmMain &w) {
        title = QApplication::applicationName();
        caption = w.windowTitle();
        state = s.G.AppState;
        w.close();
    });
    QCOMPARE(code, 0);
    QCOMPARE(title, QStringLiteral("Lumeris  v%1.%2").arg(LUMERIS_TEST_VERSION_MAJOR).arg(LUMERIS_TEST_VERSION_MINOR));
    QCOMPARE(
        caption,
        QStringLiteral("Korvane Spectrometer v%1.%2").arg(LUMERIS_TEST_VERSION_MAJOR).arg(LUMERIS_TEST_VERSION_MINOR));
    QCOMPARE(state, AppStateDevice);
    QVERIFY(fs::is_directory(s.Folder.Work / "AppData"));
    QVERIFY(fs::is_directory(s.Folder.Work / "Data"));
    // Joining an empty name adds the trailing separator that AppPath carries.
    QCOMPARE(s.G.AppPath, s.Folder.Work / "");

    const auto lines = s.Log.Lines();
    const auto create = IndexOf(lines, "Sys : Create Main Form");
    const auto initiating = IndexOf(lines, "Main : Initating Spectrometer. ");
    const auto about = IndexOf(lines, "Sys : Create About Box.");
    const auto running = IndexOf(lines, "Sys : Running.");
    const auto destroyAbout = IndexOf(lines, "Destroy TAboutBox");
    QVERIFY(create == 0);
    // The first log line is at index 0 and each later one must have a greater index, so a line
    // that is missing (-1) fails the chain.
    QVERIFY(create < initiating && initiating < about && about < running && running < destroyAbout);
}

void TestFrmMain::folderFailure_data() {
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<QString>("message");
    QTest::newRow("AppData") << "AppData"
                             << "Cannot Create App Para Directory";
    QTest::newRow("Data") << "Data"
                          << "Cannot Create App Data Directory";
}

// A folder that cannot be made ends the program before any window exists.
void TestFrmMain::folderFailure() {
    QFETCH(QString, blocked);
    QFETCH(QString, message);
    Session s(false);
    // A plain file with the folder's name keeps the folder from being made, on every platform and
    // whatever the user's rights.
    WriteFile(s.Folder.Work / blocked.toStdString(), "not a folder");
    const int code = RunProgram(s.G, s.Ctx, [](TFrmMain &w) { w.close(); });
    QVERIFY(code != 0);
    const std::string folder = (s.Folder.Work / blocked.toStdString()).string();
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{message.toStdString() + " \"" + folder +
                                                         "\": a file of that name is in the way."});
    // Neither the library nor the log has been touched, so the program stopped before it made the
    // window.
    QVERIFY(s.Quellan.Calls.empty());
    QVERIFY(s.Log.Lines().empty());
}

// The system's reason, here a working folder that is gone.
void TestFrmMain::folderFailureSaysWhy() {
    Session s(false);
    // Uses globals of its own, with paths below a folder that does not exist. The AppData folder
    // is not made together with its missing parent, so the system's reason comes through.
    AppGlobals g;
    g.SetPaths(s.Folder.Work / "gone");
    QVERIFY(!CreateAppFolders(g, s.Messages));
    const std::string folder = (s.Folder.Work / "gone" / "AppData").string();
    // The list holds one error: after the first folder fails, the Data folder is not reported as
    // well.
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{"Cannot Create App Para Directory \"" + folder +
                                                         "\": No such file or directory."});
}

// Saves killed half-way left their temporary files; the next start removes
// them and nothing else.
void TestFrmMain::startRemovesWhatKilledSavesLeft() {
    Session s(false);
    const fs::path work = s.Folder.Work;
    fs::create_directories(work / "AppData" / "LYN-3648_0001");
    fs::create_directories(work / "Data");
    // Leftovers have the full file name, ".tmp" and eight hexadecimal digits. They lie in AppData,
    // in a device folder one level below it and in Data, and all three places must be searched.
    const fs::path stale[] = {
        work / "AppData" / "para.ini.tmp0a1b2c3d", work / "AppData" / "pixel_mode.Ini.tmpdeadbeef",
        work / "AppData" / "LYN-3648_0001" / "CalibrationPara.xml.tmp00000001", work / "Data" / "spec.kvd.tmp7f3e9a10"};
    // Near misses: "notes.tmp" has no digits after ".tmp", "spec.kvd.tmp123" has three instead of
    // eight, and the finished "spec.kvd" stands right beside its leftover.
    const fs::path kept[] = {work / "Data" / "spec.kvd", work / "Data" / "notes.tmp", work / "Data" / "spec.kvd.tmp123",
                             work / "AppData" / "readme.txt"};
    for (const fs::path &f : stale) WriteFile(f, "half");
    for (const fs::path &f : kept) WriteFile(f, "kept");
    QCOMPARE(RunProgram(s.G, s.Ctx, [](TFrmMain &w) { w.close(); }), 0);
    for (const fs::path &f : stale) QVERIFY2(!fs::exists(f), f.c_str());
    for (const fs::path &f : kept) QVERIFY2(fs::exists(f), f.c_str());
}

void TestFrmMain::deviceInUseIsSaid_data() {
    QTest::addColumn<bool>("inUse");
    QTest::newRow("in use") << true;
    QTest::newRow("none plugged in") << false;
}

// A second copy of the program finds the spectrometer held by the first: it
// starts without it, and says why.
void TestFrmMain::deviceInUseIsSaid() {
    QFETCH(bool, inUse);
    Session s(false);
    // No device is reported in either row, so the in-use answer alone decides whether the user is
    // told anything.
    s.Quellan.DeviceCount = 0;
    s.Quellan.InUse = inUse ? 1 : 0;
    std::vector<std::string> shown;
    const int code = RunProgram(s.G, s.Ctx, [&](TFrmMain &w) {
        // Copied before the close, so it holds what the user was told by the time the window runs
        // and nothing that closing might add.
        shown = s.Messages.Errors;
        w.close();
    });
    QCOMPARE(code, 0);
    QCOMPARE(s.G.AppState, AppStateNoDevice);
    // With no spectrometer plugged in the list must be empty: starting without a device is not an
    // error in itself.
    QCOMPARE(shown, inUse ? std::vector<std::string>{std::string(text::DeviceInUse)} : std::vector<std::string>{});
}

// QTEST_MAIN makes the application object that the widgets need and runs the slots. The class with
// Q_OBJECT is declared in this source file, so the moc output has to be included here, after it.
QTEST_MAIN(TestFrmMain)
#include "test_frm_main.moc"
