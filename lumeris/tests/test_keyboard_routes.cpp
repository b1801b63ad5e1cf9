// The main window, its dialogs and its windows driven by the keyboard
// alone: the exposure box lets focus keys through, the toolbar commands and
// the menus have keys, the comments are kept from the keyboard, a focused
// chart moves its cursor, speaks its reading, shows its focus and takes the
// keys for what only the mouse did, and the main journey from start to close.
#include "artefacts.h"
#include "chart.h"
#include "frame_wav_calib.h"
#include "data_viewers.h"
#include "device_hookers.h"
#include "dm_invisual.h"
#include "frame_display.h"
#include "frm_comment.h"
#include "frm_main_session.h"
#include "frm_smooth_display.h"
#include "frm_view_data.h"
#include "kv_lparray.h"
#include "spectrometer.h"
#include "window_walk.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <set>
#include <vector>

using namespace lumeris;
using namespace lumeris::test;

namespace {

constexpr int Pixels = 8;

// One frame handed to the frame callback.
struct SentFrame {
    explicit SentFrame(const std::vector<double> &Values) : F(Values), Prop{1, 1000, 1, 0, 0, 0, 77} {}
    explicit SentFrame(double Value) : SentFrame(std::vector<double>(Pixels, Value)) {}
    void Deliver() { OnDeviceFrame(1, Pixels, &Prop, F.Records, KV_FRAME_RECORD_SLOTS - 1); }
    Frame F;
    TSpectrometerFrameProperty Prop;
};

// Window takes the keys, once the window system has made it active.
bool Activate(QWidget &Window) {
    Window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &Window; }, 10000);
}

// The window shown and active, on a calibrated device of a few pixels.
std::unique_ptr<TFrmMain> OpenShown(Session &S) {
    S.Quellan.Property.PixelCount = Pixels;
    S.Quellan.HasWavCal = true;
    S.Quellan.WavCoefs = {400, 1, 0, 0, -400, 1, 0, 0};
    auto w = S.Open();
    QCoreApplication::sendPostedEvents(w.get());
    w->show();
    if (!Activate(*w)) qFatal("the main window never became active");
    return w;
}

// Where a key goes: the open menu, else the focused control, else the
// active window.
QWidget *KeyTarget() {
    if (QWidget *popup = QApplication::activePopupWidget()) return popup;
    if (QWidget *focus = QApplication::focusWidget()) return focus;
    return QApplication::activeWindow();
}

void Press(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QWidget *target = KeyTarget();
    if (!target) qFatal("no window takes keys");
    QTest::keyClick(target, Key, Modifiers);
}

void Type(const QString &Text) {
    for (QChar c : Text) QTest::keyClick(KeyTarget(), c.toLatin1());
}

// Tabs forward until Target has the focus; false when it never comes.
bool TabTo(const QWidget *Target) {
    for (int i = 0; i < 200 && QApplication::focusWidget() != Target; ++i) Press(Qt::Key_Tab);
    return QApplication::focusWidget() == Target;
}

QAction *Button(const TFrmMain &W, const char *Name) { return W.findChild<QAction *>(QLatin1String(Name)); }

// The letters that open a menu's items from the keyboard.
QString Mnemonics(const QList<QAction *> &Items) {
    QString letters;
    for (const QAction *item : Items)
        if (item->isVisible() && !item->isSeparator())
            letters += QKeySequence::mnemonic(item->text()).toString(QKeySequence::PortableText).right(1);
    return letters;
}

// The accessibility events Qt sends while it lives, as the AT-SPI bridge
// would get them. Qt sends them only while assistive tools listen: on a
// desktop with the accessibility bus (the run that sets KV_ATSPI_BUS).
struct AccessibleEvents {
    AccessibleEvents() { Previous = QAccessible::installUpdateHandler(&Record); }
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(Previous);
        Descriptions.clear();
    }
    static bool Expected() { return qEnvironmentVariableIsSet("KV_ATSPI_BUS"); }
    static void Record(QAccessibleEvent *Event) {
        QAccessibleInterface *changed = Event->accessibleInterface();
        if (Event->type() == QAccessible::DescriptionChanged && changed)
            Descriptions.push_back({Event->object(), changed->text(QAccessible::Description)});
    }
    // What the object's description said at each change.
    static QStringList Of(const QObject *Object) {
        QStringList said;
        for (const auto &[object, text] : Descriptions)
            if (object == Object) said << text;
        return said;
    }
    static inline std::vector<std::pair<QObject *, QString>> Descriptions;
    QAccessible::UpdateHandler Previous;
};

// The viewer's chart, shown and its window active, for Session S.
Chart &ViewerChart(Session &S, TFrmMain &W) {
    TFrmViewData &viewer = OpenViewer(S, W, 0);
    viewer.show();
    if (!Activate(viewer)) qFatal("the viewer never became active");
    return *viewer.findChild<Chart *>(QStringLiteral("Chart1"));
}

} // namespace

class TestKeyboardRoutes : public QObject {
    Q_OBJECT

  private slots:
    void exposureBoxLetsFocusKeysThrough();
    void toolbarCommandsHaveKeys_data();
    void toolbarCommandsHaveKeys();
    void menusHaveMnemonicsAndKeys();
    void commentsKeptByKeyboard_data();
    void commentsKeptByKeyboard();
    void smoothingWindowClosesByKeyboard_data();
    void smoothingWindowClosesByKeyboard();
    void mainJourneyByKeyboard();
    void theFocusedChartSpeaksItsReading_data();
    void theFocusedChartSpeaksItsReading();
    void theFocusedChartIsFramed();
    void legendBoxesByKey_data();
    void legendBoxesByKey();
    void zoomAndScrollByKey_data();
    void zoomAndScrollByKey();
    void autoFillAndPeakFinderByKey();
};

// Tab and Shift+Tab leave the box, Ctrl+A selects its text; letters still
// never reach it.
void TestKeyboardRoutes::exposureBoxLetsFocusKeysThrough() {
    Session s;
    auto w = OpenShown(s);
    auto *box = w->findChild<QLineEdit *>(QStringLiteral("edtExpTime"));
    box->setFocus();
    Press(Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(box->selectedText(), box->text());
    Type(QStringLiteral("x5"));
    QCOMPARE(box->text(), QStringLiteral("5"));
    Press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != box);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), box);
    Press(Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(QApplication::focusWidget() != box);
}

void TestKeyboardRoutes::toolbarCommandsHaveKeys_data() {
    QTest::addColumn<QString>("Item");
    QTest::addColumn<QKeySequence>("Keys");
    QTest::addColumn<QString>("ToolTip");
    const auto row = [](const char *Item, QKeySequence Keys, const char *Tip) {
        QTest::newRow(Item) << QString::fromLatin1(Item) << Keys << QString::fromLatin1(Tip);
    };
    row("TBtnGrabOnce", QKeySequence(Qt::Key_F5), "Grab One Frame (F5)");
    row("TBtnGrabOverLay", QKeySequence(Qt::SHIFT | Qt::Key_F5), "Grab Overlay Frame (Shift+F5)");
    row("TBtnGrabContinue", QKeySequence(Qt::Key_F6), "Start Continuous Grabbing (F6)");
    row("TBtnGrabDrk", QKeySequence(Qt::Key_F7), "Grab Dark (F7)");
    row("TBtnGrabRef", QKeySequence(Qt::Key_F8), "Grab Reference (F8)");
    row("TBtnGrabPixelModeTime", QKeySequence(Qt::Key_F9), "Start Pixel Monitoring (F9)");
    row("TBtnGrabTimeLine", QKeySequence(Qt::CTRL | Qt::Key_T), "Time Line (Ctrl+T)");
    row("TBtnViewGraph", QKeySequence(Qt::CTRL | Qt::Key_1), "Graph View (Ctrl+1)");
    row("TBtnViewTable", QKeySequence(Qt::CTRL | Qt::Key_2), "Table View (Ctrl+2)");
    row("TBtnViewCIEGraph", QKeySequence(Qt::CTRL | Qt::Key_3), "CIE View (Ctrl+3)");
    row("TBtnComment", QKeySequence(Qt::CTRL | Qt::Key_M), "Comments (Ctrl+M)");
}

// Each command that lives only on a toolbar runs from its key, pressed
// anywhere in the window, and its tooltip names the key.
void TestKeyboardRoutes::toolbarCommandsHaveKeys() {
    QFETCH(QString, Item);
    QFETCH(QKeySequence, Keys);
    QFETCH(QString, ToolTip);
    Session s;
    auto w = OpenShown(s);
    QAction *item = Button(*w, Item.toLatin1().constData());
    QCOMPARE(item->toolTip(), ToolTip);
    item->setEnabled(true); // pixel monitoring waits for a timed mode
    if (Item == QLatin1String("TBtnViewGraph")) Button(*w, "TBtnViewTable")->trigger();
    QSignalSpy triggered(item, &QAction::triggered);
    w->findChild<QLineEdit *>(QStringLiteral("edtExpTime"))->setFocus();
    Press(Keys[0].key(), Keys[0].keyboardModifiers());
    QCOMPARE(triggered.count(), 1);
}

// Alt and a letter opens each menu, every entry has a letter of its own in
// its menu, and the usual keys run load, save, print, exit and the help.
void TestKeyboardRoutes::menusHaveMnemonicsAndKeys() {
    Session s;
    auto w = OpenShown(s);
    const TDMInvisual &dm = *w->DMInvisual();
    for (const QMenu *menu : {&dm.MainMenuDevice(), &dm.MainMenuVoid()}) {
        QList<const QMenu *> menus{menu};
        for (int i = 0; i < menus.size(); ++i) {
            const QString letters = Mnemonics(menus[i]->actions());
            int visible = 0;
            for (const QAction *item : menus[i]->actions()) {
                visible += item->isVisible();
                if (item->menu()) menus << item->menu();
            }
            QCOMPARE(letters.size(), visible);
            QCOMPARE(QSet<QChar>(letters.begin(), letters.end()).size(), letters.size());
        }
    }
    const struct {
        const char *Item;
        QKeySequence Keys;
    } keys[] = {{"MainMenuFileLoad", QKeySequence(Qt::CTRL | Qt::Key_O)},
                {"MainMenuFileSaveAs", QKeySequence(Qt::CTRL | Qt::Key_S)},
                {"MainMenuFilePrint", QKeySequence(Qt::CTRL | Qt::Key_P)},
                {"MainMenuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                {"MainMenuHelpDoc", QKeySequence(Qt::Key_F1)},
                {"VoidMenuFileLoad", QKeySequence(Qt::CTRL | Qt::Key_O)},
                {"VoidMenuFileExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
                {"VoidMenuHelpDoc", QKeySequence(Qt::Key_F1)}};
    for (const auto &k : keys) QCOMPARE(dm.Item(k.Item)->shortcut(), k.Keys);
    QCOMPARE(dm.Item("MainMenuFileExit")->toolTip(), QStringLiteral("Exit (Ctrl+Q)"));
    // The help runs from F1 in the window.
    Press(Qt::Key_F1);
    QCOMPARE(s.Shell.Documents.size() + s.Messages.Errors.size(), std::size_t(1));
    for (const char *title : {"File", "View", "Tools", "Setup", "Help"}) {
        const QString name = QString::fromLatin1(title);
        Press(static_cast<Qt::Key>(name.front().toUpper().unicode()), Qt::AltModifier);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);
        QCOMPARE(QApplication::activePopupWidget()->objectName(),
                 QStringLiteral("MainMenu") + (name == "Tools" ? "Tool" : name));
        Press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 10000);
        QVERIFY(Activate(*w));
    }
}

void TestKeyboardRoutes::commentsKeptByKeyboard_data() {
    QTest::addColumn<bool>("ByOKButton"); // else Ctrl+Enter in the memo
    QTest::newRow("Ctrl+Enter") << false;
    QTest::newRow("Tab to OK, Space") << true;
}

// Tab leaves the memo instead of typing into it; the memo is named for a
// screen reader.
void TestKeyboardRoutes::commentsKeptByKeyboard() {
    QFETCH(bool, ByOKButton);
    TFrmComment form;
    form.ShowLines({"first"}, true);
    form.show();
    QVERIFY(Activate(form));
    auto *memo = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoComment"));
    QCOMPARE(memo->accessibleName(), QStringLiteral("Comments"));
    memo->setFocus();
    memo->moveCursor(QTextCursor::End);
    Press(Qt::Key_Return);
    Type(QStringLiteral("second"));
    Press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != memo);
    QCOMPARE(memo->toPlainText(), QStringLiteral("first\nsecond"));
    if (ByOKButton) {
        auto *ok = qobject_cast<QToolButton *>(
            form.findChild<QToolBar *>()->widgetForAction(form.findChild<QAction *>(QStringLiteral("TBtnOK"))));
        for (int i = 0; i < 4 && QApplication::focusWidget() != ok; ++i) Press(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), ok);
        QVERIFY(KeepPicture(form, QStringLiteral("keyboard_comment_ok.png")));
        Press(Qt::Key_Space);
    } else {
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), memo);
        Press(Qt::Key_Return, Qt::ControlModifier);
    }
    QCOMPARE(form.result(), 1);
    QVERIFY(!form.isVisible());
    QCOMPARE(form.Lines(), (std::vector<std::string>{"first", "second"}));
}

void TestKeyboardRoutes::smoothingWindowClosesByKeyboard_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

void TestKeyboardRoutes::smoothingWindowClosesByKeyboard() {
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    Session s;
    auto w = OpenShown(s);
    Press(Qt::Key_F5);
    w->AllowGuiUpdate(); // the redraw timer's tick
    SentFrame(100).Deliver();
    w->findChild<QAbstractButton *>(QStringLiteral("TBSmooth"))->click();
    QPointer<TFrmSmoothDisplay> window = w->findChild<TFrmSmoothDisplay *>();
    QVERIFY(window);
    QVERIFY(Activate(*window));
    Press(static_cast<Qt::Key>(Key), Qt::KeyboardModifiers(Modifiers));
    QVERIFY(!window->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 10000);
}

// Start, one frame, continuous on and off, dark and reference, a new
// exposure, the pages, the cursor, comments, save, the file in a viewer
// and the close: every step a key.
void TestKeyboardRoutes::mainJourneyByKeyboard() {
    Session s;
    auto w = OpenShown(s);
    TFrameDisplay &d = *w->FrameDisplay();

    Press(Qt::Key_F5);
    QCOMPARE(s.Quellan.CallCount("StartFreshFrameGrab"), std::size_t(1));
    SentFrame(1000).Deliver();
    QCOMPARE(s.G.Spectrometer->Series[0].Raw[0], 1000.0);

    Press(Qt::Key_F6);
    QCOMPARE(s.G.GrabMode, TGrabMode::Continuous);
    SentFrame(1200).Deliver();
    Press(Qt::Key_F6);
    QCOMPARE(s.G.GrabMode, TGrabMode::Single);
    QCOMPARE(s.Quellan.CallCount("StopFrameGrab"), std::size_t(1));

    Press(Qt::Key_F7);
    SentFrame(100).Deliver();
    QCOMPARE(d.Pane("PanelDrkFile").text(), QStringLiteral("Drk ON"));
    Press(Qt::Key_F8);
    SentFrame(2100).Deliver();
    QCOMPARE(d.Pane("PanelRefFile").text(), QStringLiteral("Ref ON"));

    // The exposure box is on the Tab chain, and Tab leaves it again.
    auto *box = w->findChild<QLineEdit *>(QStringLiteral("edtExpTime"));
    QVERIFY(TabTo(box));
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QStringLiteral("5"));
    Press(Qt::Key_Return);
    QVERIFY(s.G.PendingPara.Changed);
    QCOMPARE(s.G.PendingPara.Value, 5000);
    Press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != box);

    Press(Qt::Key_2, Qt::ControlModifier);
    QCOMPARE(d.Page(), TDisplayPage::Table);
    Press(Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(d.Page(), TDisplayPage::CIE);
    Press(Qt::Key_1, Qt::ControlModifier);
    QCOMPARE(d.Page(), TDisplayPage::Graph);

    // The cursor on series 1 from the menu, then moved on the focused chart.
    Press(Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget(), 10000);
    Press(Qt::Key_C);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::activePopupWidget()->objectName(), QStringLiteral("MainMenuViewCursor"),
                              10000);
    Press(Qt::Key_1);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 10000);
    QVERIFY(Activate(*w)); // the offscreen platform leaves no window active after a menu
    Chart &chart = d.MainChart();
    QVERIFY(chart.IsCursorActive());
    QVERIFY(TabTo(&chart));
    const QString before = d.Pane("PaneCursor").text();
    Press(Qt::Key_Right);
    Press(Qt::Key_Right); // from pixel 0
    QCOMPARE(chart.CursorX(), 2.0);
    QVERIFY(d.Pane("PaneCursor").text() != before);
    QVERIFY2(d.Pane("PaneCursor").text().contains(QStringLiteral("Pixel: 2")), qPrintable(d.Pane("PaneCursor").text()));
    QVERIFY(KeepPicture(*w, QStringLiteral("keyboard_main_cursor.png")));

    // Comments typed into the form and kept with Ctrl+Enter.
    s.Dialogs.Play = [](QDialog &Form) {
        Form.show();
        if (!Activate(Form)) return 0;
        Type(QStringLiteral("lamp"));
        Press(Qt::Key_Return, Qt::ControlModifier);
        return Form.result();
    };
    Press(Qt::Key_M, Qt::ControlModifier);
    QCOMPARE(*s.G.Comments, std::vector<std::string>{"lamp"});
    QVERIFY(Activate(*w));

    // Saved, then opened in a viewer, which Ctrl+W closes.
    const std::filesystem::path file = s.G.DataPath / "journey.kvd";
    s.Dialogs.Play = [&file](QDialog &Dialog) {
        auto &files = dynamic_cast<QFileDialog &>(Dialog);
        files.selectNameFilter(files.nameFilters().front());
        files.selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    Press(Qt::Key_S, Qt::ControlModifier);
    QVERIFY2(std::filesystem::exists(file), file.c_str());
    Press(Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w->DataViewers().Windows().size(), std::size_t(1));
    QPointer<TFrmViewData> viewer = w->DataViewers().Windows().front();
    QVERIFY(Activate(*viewer));
    // The viewer's chart, focused, moves its cursor too.
    Chart &viewed = *viewer->findChild<Chart *>(QStringLiteral("Chart1"));
    QVERIFY(TabTo(viewer->findChild<QAbstractButton *>(QStringLiteral("CheckCursor"))));
    Press(Qt::Key_Space);
    QVERIFY(viewed.IsCursorActive());
    QVERIFY(TabTo(&viewed));
    Press(Qt::Key_Right); // from pixel 0
    QCOMPARE(viewed.CursorX(), 1.0);
    QVERIFY2(viewed.AnnotationText().startsWith(QStringLiteral("1")), qPrintable(viewed.AnnotationText()));
    Press(Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(viewer.isNull(), 10000);

    QVERIFY(Activate(*w));
    Press(Qt::Key_Q, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 10000);
    QVERIFY(s.Messages.Errors.empty());
}

void TestKeyboardRoutes::theFocusedChartSpeaksItsReading_data() {
    QTest::addColumn<bool>("Viewer");
    QTest::addColumn<QString>("Reading"); // after one step right from pixel 0
    QTest::newRow("main window") << false << QStringLiteral("Pixel: 1, Wavelength: 401 nm, Intensity: 1000 Rel");
    QTest::newRow("viewer") << true << QStringLiteral("Pixel: 1, Wavelength: 401 nm, Value: 501.25 Rel.");
}

// The arrows move the cursor of the focused chart: its value and its
// description become the reading (pixel, wavelength, value with its unit),
// and the change is announced from the chart a screen reader is on.
void TestKeyboardRoutes::theFocusedChartSpeaksItsReading() {
    QFETCH(bool, Viewer);
    QFETCH(QString, Reading);
    Session s;
    auto w = OpenShown(s);
    Chart *chart = &w->FrameDisplay()->MainChart();
    if (Viewer) {
        chart = &ViewerChart(s, *w);
        QVERIFY(TabTo(chart->window()->findChild<QAbstractButton *>(QStringLiteral("CheckCursor"))));
        Press(Qt::Key_Space);
    } else {
        Press(Qt::Key_F5);
        w->AllowGuiUpdate(); // the redraw timer's tick
        SentFrame(1000).Deliver();
        w->DMInvisual()->Item("MainMenuViewCursorSeries1")->trigger();
    }
    QVERIFY(chart->IsCursorActive());
    QVERIFY(TabTo(chart));
    if (AccessibleEvents::Expected()) QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
    AccessibleEvents events;
    Press(Qt::Key_Right); // from pixel 0
    Press(Qt::Key_Right);
    Press(Qt::Key_Left);
    QAccessibleInterface &a = *QAccessible::queryAccessibleInterface(chart);
    QCOMPARE(a.text(QAccessible::Value), Reading);
    QCOMPARE(a.text(QAccessible::Description), Reading);
    if (AccessibleEvents::Expected()) {
        // One announcement a step: pixel 1, 2, then 1 again.
        const QStringList said = AccessibleEvents::Of(chart);
        QCOMPARE(said.size(), 3);
        QCOMPARE(said.first(), Reading);
        QVERIFY(said[1] != Reading);
        QCOMPARE(said.last(), Reading);
    }
}

// A chart with the focus looks otherwise than without it.
void TestKeyboardRoutes::theFocusedChartIsFramed() {
    Session s;
    auto w = OpenShown(s);
    Chart &chart = w->FrameDisplay()->MainChart();
    QVERIFY(TabTo(&chart));
    QVERIFY(KeepPicture(*w, QStringLiteral("keyboard_chart_focus.png")));
    const QImage focused = chart.grab().toImage();
    Press(Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != &chart);
    const QImage unfocused = chart.grab().toImage();
    QCOMPARE(unfocused.size(), focused.size());
    QVERIFY(focused != unfocused);
}

void TestKeyboardRoutes::legendBoxesByKey_data() {
    QTest::addColumn<QString>("Chart");
    QTest::newRow("main window") << QStringLiteral("MainChart");
    QTest::newRow("viewer") << QStringLiteral("Chart1");
    QTest::newRow("smoothing") << QStringLiteral("chartsmooth");
    QTest::newRow("MainMenuToolETC") << QStringLiteral("ChartFrmETCData");
    QTest::newRow("MainMenuToolAIC") << QStringLiteral("Chart");
}

// Digit n on a focused chart whose legend shows does what a click on the
// box of series n does; its description names the keys.
void TestKeyboardRoutes::legendBoxesByKey() {
    QFETCH(QString, Chart);
    const auto toggle = [](lumeris::Chart &C) {
        QVERIFY(C.IsLegendVisible());
        QVERIFY(C.SeriesCount() >= 2);
        QVERIFY(TabTo(&C));
        QVERIFY2(QAccessible::queryAccessibleInterface(&C)
                     ->text(QAccessible::Description)
                     .contains(QStringLiteral(": show or hide a series")),
                 qPrintable(C.KeyHelp()));
        const bool first = C.IsSeriesActive(0), second = C.IsSeriesActive(1);
        QSignalSpy toggled(&C, &Chart::seriesActiveChanged);
        Press(Qt::Key_2);
        QCOMPARE(C.IsSeriesActive(1), !second);
        QCOMPARE(C.IsSeriesActive(0), first);
        QCOMPARE(toggled.count(), 1);
        Press(Qt::Key_2);
        QCOMPARE(C.IsSeriesActive(1), second);
    };
    if (Chart.startsWith(QStringLiteral("ChartFrm")) || Chart == QLatin1String("Chart")) {
        bool looked = false;
        OpenMainWindowDialog([&](QDialog &Dialog) {
            if (!Activate(Dialog)) return;
            toggle(*Dialog.findChild<lumeris::Chart *>(Chart));
            looked = true;
        });
        QVERIFY(looked);
        return;
    }
    Session s;
    auto w = OpenShown(s);
    if (Chart == QLatin1String("Chart1")) {
        toggle(ViewerChart(s, *w));
        return;
    }
    Press(Qt::Key_F5);
    w->AllowGuiUpdate();
    SentFrame(100).Deliver();
    if (Chart == QLatin1String("MainChart")) {
        // The legend shows in the pixel modes of six series.
        s.G.PixelModeSetting.Mode = 4;
        w->FrameDisplay()->ApplyPixelMode();
        toggle(w->FrameDisplay()->MainChart());
        return;
    }
    w->findChild<QAbstractButton *>(QStringLiteral("TBSmooth"))->click();
    QPointer<TFrmSmoothDisplay> window = w->findChild<TFrmSmoothDisplay *>();
    QVERIFY(window && Activate(*window));
    toggle(*window->findChild<lumeris::Chart *>(Chart));
    window->close();
}

void TestKeyboardRoutes::zoomAndScrollByKey_data() {
    QTest::addColumn<QString>("Chart");
    QTest::newRow("viewer") << QStringLiteral("Chart1");
    QTest::newRow("MainMenuToolETC") << QStringLiteral("ChartFrmETCCoeff");
}

// +, -, Backspace and Ctrl with an arrow zoom, undo and scroll the focused
// chart of the viewer and of a wizard, as the mouse's rectangle and the main
// chart's buttons do.
void TestKeyboardRoutes::zoomAndScrollByKey() {
    QFETCH(QString, Chart);
    const auto drive = [](lumeris::Chart &C) {
        QVERIFY(TabTo(&C));
        QVERIFY2(C.KeyHelp().contains(QStringLiteral("+, -: zoom in, out")), qPrintable(C.KeyHelp()));
        const ChartRange x = C.AxisRange(ChartAxis::Bottom);
        const double w = x.Max - x.Min;
        const auto shows = [&C](double Min, double Max) {
            const ChartRange r = C.AxisRange(ChartAxis::Bottom);
            return qFuzzyCompare(r.Min + 1, Min + 1) && qFuzzyCompare(r.Max + 1, Max + 1);
        };
        Press(Qt::Key_Plus);
        QVERIFY(C.IsZoomed());
        QVERIFY(shows(x.Min + w * 0.05, x.Max - w * 0.05));
        Press(Qt::Key_Backspace);
        QVERIFY(!C.IsZoomed());
        QVERIFY(shows(x.Min, x.Max));
        Press(Qt::Key_Minus);
        QVERIFY(shows(x.Min - w * 0.05, x.Max + w * 0.05));
        Press(Qt::Key_Backspace);
        const ChartRange back = C.AxisRange(ChartAxis::Bottom);
        Press(Qt::Key_Left, Qt::ControlModifier);
        QCOMPARE(C.AxisRange(ChartAxis::Bottom), (ChartRange{back.Min + 10, back.Max + 10}));
        const ChartRange y = C.AxisRange(ChartAxis::Left);
        Press(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(C.AxisRange(ChartAxis::Left), Shifted(y, VerticalScrollStep(y, 0)));
    };
    if (Chart == QLatin1String("Chart1")) {
        Session s;
        auto w = OpenShown(s);
        drive(ViewerChart(s, *w));
        return;
    }
    bool looked = false;
    OpenMainWindowDialog([&](QDialog &Dialog) {
        if (!Activate(Dialog)) return;
        auto *chart = Dialog.findChild<lumeris::Chart *>(Chart);
        // The coefficient view's page, as its view button shows it, with a
        // curve its axes follow.
        auto *pages = Dialog.findChild<QStackedWidget *>(QStringLiteral("PageCtrlView"));
        pages->setCurrentWidget(Dialog.findChild<QWidget *>(QStringLiteral("TabShtCoeff")));
        chart->SetSeriesData(0, std::vector<double>{10, 200}, std::vector<double>{0.5, 1.5});
        drive(*chart);
        looked = true;
    });
    QVERIFY(looked);
}

// The calibration tab's picks by key: Auto-Fill and Peak Finder checked
// from the keyboard, the cursor moved with the arrows on the focused main
// chart, Enter fills the current row.
void TestKeyboardRoutes::autoFillAndPeakFinderByKey() {
    Session s;
    auto w = OpenShown(s);
    TFrameDisplay &d = *w->FrameDisplay();
    if (s.G.ChartSetting.XUnit != 0) w->findChild<QAbstractButton *>(QStringLiteral("TBUnit"))->click(); // pixels
    Press(Qt::Key_F5);
    w->AllowGuiUpdate();
    // A line at pixel 5 on a flat spectrum.
    SentFrame({100, 100, 100, 200, 500, 900, 500, 200}).Deliver();
    w->findChild<QTabWidget *>(QStringLiteral("PgCtrlCtrl"))->setCurrentIndex(1);
    for (const char *box : {"CheckBoxEnableDataSet", "CheckBoxAutoFill", "CheckBoxPeakTools"}) {
        QVERIFY2(TabTo(w->findChild<QCheckBox *>(QLatin1String(box))), box);
        Press(Qt::Key_Space);
    }
    d.WavCalib().Session().Table().LoadWavelengths(std::vector<double>{400, 402});
    auto *table = w->findChild<QTableView *>(QStringLiteral("StringGridCalibTable"));
    table->setCurrentIndex(table->model()->index(0, 1));
    QVERIFY(d.WavCalib().AutoFill() && d.WavCalib().PeakFinder());
    Chart &chart = d.MainChart();
    QVERIFY(TabTo(&chart));
    // Snapping is off: a step is a hundredth of the shown 0..7.
    for (int i = 0; i < 60; ++i) Press(Qt::Key_Right);
    Press(Qt::Key_Return);
    QCOMPARE(table->model()->index(0, 1).data().toString(), QStringLiteral("5"));
    QCOMPARE(table->currentIndex().row(), 1);
}

QTEST_MAIN(TestKeyboardRoutes)
#include "test_keyboard_routes.moc"
