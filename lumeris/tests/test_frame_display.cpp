// The display frame, its camera-control panel and the acquisition wiring of
// the main window, on the recording fake library with frames delivered
// through the frame callback as the library delivers them.
#include "app_globals.h"
#include "app_message_event.h"
#include "chart.h"
#include "device_hookers.h"
#include "dm_invisual.h"
#include "fake_quellan.h"
#include "frame_camera_ctrl.h"
#include "frame_display.h"
#include "frame_wav_calib.h"
#include "frm_wav_calib_setup.h"
#include "frm_main.h"
#include "frm_smooth_display.h"
#include "gui_fakes.h"
#include "kv_lparray.h"
#include "kv_text_files.h"
#include "layout_holder.h"
#include "spectrometer.h"
#include "report_texts.h"
#include "spc_file.h"
#include "spectrum_file.h"
#include "spectrum_file_reader.h"
#include "cie_sheet.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QGroupBox>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;

namespace {

// All that a main window needs, with the fakes it runs on. A test declares its Session before the
// window, so the window is destroyed first and does not outlive what it refers to.
struct Session {
    // Sets up a calibrated device. A test that needs other properties changes Quellan between this
    // constructor and Open, as the window reads the device while it is being built.
    explicit Session(std::int32_t Pixels = 8, std::int32_t MinExposure = 100) {
        G.SetPaths(Folder.Work);
        std::filesystem::create_directories(G.AppDataPath);
        std::filesystem::create_directories(G.DataPath);
        Quellan.Property.PixelCount = Pixels;
        Quellan.Property.MinExposureTime = MinExposure;
        // Step and smallest exposure are the same, so one notch of the exposure slider is 100 us
        // by default, and 10 us in the test that passes 10.
        Quellan.Property.ExposureTimeStep = MinExposure;
        Quellan.HasWavCal = true;
        Quellan.WavCoefs = {400, 1, 0, 0, -400, 1, 0, 0}; // pixel i looks at 400 + i nm
    }
    // Opens the window and then clears what the fake recorded, so that the call counts in a test
    // come from the test's own actions and not from start-up.
    std::unique_ptr<TFrmMain> Open() {
        auto w = std::make_unique<TFrmMain>(Ctx, G);
        QCoreApplication::sendPostedEvents(w.get()); // the messages of start-up
        Quellan.Calls.clear();
        Quellan.ExposuresSent.clear();
        // The stored settings are loaded by now: the test's own come after them.
        G.ChartSetting.ChartTitle.clear();
        // Clearing the stored title does not touch the charts; they have to be told to build their
        // titles again.
        w->FrameDisplay()->UpdateChartTitles();
        return w;
    }
    // Pixel mode Mode, as the pixel-mode command sets it.
    void SetPixelMode(TFrmMain &W, std::uint8_t Mode) {
        // The globals change first, then the buttons and the display are brought in line with
        // them. GrabMode follows from Mode and must not be left at the previous mode's value.
        G.PixelModeSetting.Mode = Mode;
        G.GrabMode = GrabModeForPixelMode(Mode);
        W.UpdateGrabButtons();
        W.FrameDisplay()->ApplyPixelMode();
    }

    WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    FakeDialogRunner Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppGlobals G;
    // Built from the members above, so it has to stay declared after them.
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
};

// One frame as the library hands it over: length-prefixed arrays.
struct Frame {
    // Copies the values and points Record at the copies. Members are initialised in the order of
    // their declaration, so the three arrays must stay declared ahead of Record. The calibrated
    // values serve as the absolute ones too, and the 77 is what the debug pane shows.
    Frame(std::vector<double> Raw, std::vector<double> Calib, std::int32_t Exposure = 1000, std::int32_t Stamp = 1)
        : RawArray(kv::LpArray<double>::copy_of(Raw)), CalibArray(kv::LpArray<double>::copy_of(Calib)),
          AbsArray(kv::LpArray<double>::copy_of(Calib)), Record{RawArray.data(), CalibArray.data(), AbsArray.data()},
          Prop{1, Exposure, Stamp, 0, 0, 0, 77} {}
    explicit Frame(std::vector<double> Values) : Frame(Values, Values) {}
    // Calls the library's callback directly on the test's thread. A frame that may be drawn has
    // been drawn when this returns, so a test can look at the charts on the next line.
    void Deliver() {
        OnDeviceFrame(1, static_cast<std::int32_t>(RawArray.size()), &Prop, Records, KV_FRAME_RECORD_SLOTS - 1);
    }
    kv::LpArray<double> RawArray, CalibArray, AbsArray;
    TFrameArrayRecord Record;
    // Points into this very object. A copied Frame would still hand over the record of the one it
    // was copied from, so frames are built where they are used.
    TFrameArrayRecord *Records[1] = {&Record};
    // Open to the tests, which may change a field and deliver the same frame again.
    TSpectrometerFrameProperty Prop;
};

// A constant spectrum keeps the derived ones constant as well, so a whole series can be checked
// against one number worked out by hand.
std::vector<double> Flat(std::size_t N, double V) { return std::vector<double>(N, V); }

// Toolbar buttons are actions, found by object name; a name that does not exist gives null.
QAction *Button(const TFrmMain &W, const char *Name) { return W.findChild<QAction *>(QLatin1String(Name)); }
// The same for widgets. Without a type it finds a widget of whatever class, which is enough to ask
// whether it is visible.
template <class T = QWidget> T *Control(const TFrmMain &W, const char *Name) {
    return W.findChild<T *>(QLatin1String(Name));
}
QString PaneText(const TFrameDisplay &D, const char *Name) { return D.Pane(Name).text(); }
// Red text is how the status panes mark a dark, a reference or a compensation in use.
bool IsRed(const QLabel &L) { return L.palette().color(QPalette::WindowText) == QColor(Qt::red); }

// The camera-control panel's controls, by their names.
struct Panel {
    // Looks the controls up once by object name. The pointers belong to the panel, so a Panel is
    // good as long as the window it was taken from is open.
    explicit Panel(const QWidget &P)
        : ComboBoxMaxExposureTime(P.findChild<QComboBox *>("ComboBoxMaxExposureTime")),
          TrackBarExposureTime(P.findChild<QSlider *>("TrackBarExposureTime")),
          edtExpTime(P.findChild<QLineEdit *>("edtExpTime")),
          SpinEditFrameAverageCount(P.findChild<QSpinBox *>("SpinEditFrameAverageCount")),
          CheckboxDC(P.findChild<QCheckBox *>("CheckboxDC")), CheckboxETC(P.findChild<QCheckBox *>("CheckboxETC")),
          CheckboxRRc(P.findChild<QCheckBox *>("CheckboxRRc")), CheckBoxCIE(P.findChild<QCheckBox *>("CheckBoxCIE")),
          spedtSoftBlackLevel(P.findChild<QSpinBox *>("spedtSoftBlackLevel")),
          GroupWorkMode(P.findChild<QGroupBox *>("GroupWorkMode")),
          GroupWorkModeNormal(P.findChild<QRadioButton *>("GroupWorkModeNormal")),
          GroupWorkModeExtTrig(P.findChild<QRadioButton *>("GroupWorkModeExtTrig")),
          sbtnSoftTrigger(P.findChild<QToolButton *>("sbtnSoftTrigger")) {}
    QComboBox *ComboBoxMaxExposureTime;
    QSlider *TrackBarExposureTime;
    QLineEdit *edtExpTime;
    QSpinBox *SpinEditFrameAverageCount;
    QCheckBox *CheckboxDC, *CheckboxETC, *CheckboxRRc, *CheckBoxCIE;
    QSpinBox *spedtSoftBlackLevel;
    QGroupBox *GroupWorkMode;
    QRadioButton *GroupWorkModeNormal, *GroupWorkModeExtTrig;
    QToolButton *sbtnSoftTrigger;
};

// Presses a key in a widget as the user types it.
void Type(QWidget *W, const QString &Text) {
    // One key at a time, so that the widget can turn down single characters. setText would put the
    // whole string in without asking.
    for (QChar c : Text) QTest::keyClick(W, c.toLatin1());
}

} // namespace

// The slots run in the order of their declaration, but none builds on another: each makes its own
// Session, with its own folder and device.
class TestFrameDisplay : public QObject {
    Q_OBJECT

  private slots:
    void createdAsTheUserFirstSeesIt();
    void oneFrameDrawsSeriesZeroAndThePanes();
    void overlayFillsThreeSeries();
    void throttledFrameDrawnAtTheNextTick();
    void continuousButtonsStartAndStop();
    void aSaveBetweenRedrawsWritesTheNewestFrame();
    void aHeldBarIsLaidOutOnItsOwn();
    void darkThenReferenceThenSample();
    void aNewReferenceOrDarkRedrawsWhatDerivesFromIt();
    void viewsRefusedWithoutTheirData();
    void savesAndViewsDescribeTheFrameAsGrabbed();
    void aFaultOnTheFirstGrabLeavesTheChartsEmpty();
    void indicatorsFollowTheSpectra();
    void timedPixelModeDrawsGapsAndStopsItself();
    void refreshFailureReportedOnce();
    void cameraPanel();
    void exposureBox();
    void exposureShownIsTheOneInForce();
    void compensationBoxes();
    void softTriggerGesture();
    void wavCalibTabOnlyInP0();
    void wavCalibAutoFillAndFitPlot();
    void wavelengthSetsSurviveARestart();
    void viewButtonsSwitchPages();
    void unitButtonSwitchesToWavelengths();
    void replaceData();
    void smoothingSaveAsksAboutTheCsvFile();
    void picture();
};

void TestFrameDisplay::createdAsTheUserFirstSeesIt() {
    Session s;
    LogWatch log;
    auto w = s.Open();
    TFrameDisplay *d = w->FrameDisplay();
    QVERIFY(d);
    QCOMPARE(d->DisplayKind(), 1);
    QVERIFY(Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem1")->isChecked());
    QCOMPARE(d->MainChart().Title(), QStringLiteral("Calibrated Data,P0"));
    // Open has cleared the chart title, so nothing stands before the comma.
    QCOMPARE(d->BtmChart().Title(), QStringLiteral(",CCD Raw Data"));
    QCOMPARE(d->MainChart().AxisTitle(ChartAxis::Bottom), QStringLiteral("Pixel"));
    QCOMPARE(d->MainChart().AxisTitle(ChartAxis::Left), QStringLiteral("Rel"));
    QCOMPARE(d->MainChart().SeriesCount(), 6);
    QCOMPARE(d->MainChart().SeriesTitle(5), QStringLiteral("S6"));
    // Six series exist from the start because the pixel modes can use them all; the spectrum views
    // begin with the first three active.
    QVERIFY(d->MainChart().IsSeriesActive(2) && !d->MainChart().IsSeriesActive(3));
    QCOMPARE(d->BtmChart().SeriesTitle(1), QStringLiteral("FittedData"));
    QCOMPARE(Control<QTabWidget>(*w, "PgCtrlCtrl")->currentWidget()->objectName(), QStringLiteral("TabControl"));
    QCOMPARE(d->Page(), TDisplayPage::Graph);
    QCOMPARE(PaneText(*d, "PaneMode"), QStringLiteral("P0"));
    QCOMPARE(PaneText(*d, "PaneExpTime"), QStringLiteral("1"));
    QCOMPARE(PaneText(*d, "PaneOverFlowFlag"), QStringLiteral("Normal"));
    QCOMPARE(d->Pane("PaneDrkFlag").toolTip(), QStringLiteral("Dark Compensation  Status"));
    QVERIFY(!d->Pane("PaneRRCFlag").isEnabled());
    // With nothing loaded the panes read "Drk:OFF" and "Ref:OFF", with a colon; once there is data
    // they change to "Drk ON" and "Ref ON".
    QCOMPARE(PaneText(*d, "PanelDrkFile"), QStringLiteral("Drk:OFF"));
    QCOMPARE(PaneText(*d, "PanelRefFile"), QStringLiteral("Ref:OFF"));
    // The window is not shown in this test, so isVisible would be false for every control.
    // isVisibleTo tells whether it would show along with the window.
    QVERIFY(Control(*w, "BtmChart")->isVisibleTo(w.get()));
    QVERIFY(!Control<QCheckBox>(*w, "CheckBoxViewBtmChart")->isChecked());
    // Grab buttons ready; the view buttons with the CIE view for a calibrated device.
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabContinue", "TBtnGrabRef", "TBtnGrabDrk"})
        QVERIFY2(Button(*w, name)->isEnabled(), name);
    // This button belongs to the timed pixel modes, and the session starts in P0.
    QVERIFY(!Button(*w, "TBtnGrabPixelModeTime")->isEnabled());
    QVERIFY(Button(*w, "TBtnViewCIEGraph")->isEnabled());
    QCOMPARE(log.Lines().front(), std::string("Main : Initating Spectrometer. "));
    QVERIFY(std::find(log.Lines().begin(), log.Lines().end(), "Create TFrameDisplay") != log.Lines().end());
    // Closing takes the display down at once, while the window object itself lives on until the
    // end of the test.
    w->close();
    QVERIFY(!w->FrameDisplay());
    const auto lines = log.Lines();
    // The display uses the spectrometer and so has to be gone before it. If its line were missing,
    // find would return the end of the list and the check would fail.
    QVERIFY(std::find(lines.begin(), lines.end(), "Destroy TFrameDisplay") <
            std::find(lines.begin(), lines.end(), "Destroy TSpectrometer"));
}

void TestFrameDisplay::oneFrameDrawsSeriesZeroAndThePanes() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Starts the grab at the fake library. No frame comes of itself: the test delivers it below.
    Button(*w, "TBtnGrabOnce")->trigger();
    QCOMPARE(s.Quellan.CallCount("StartFreshFrameGrab"), std::size_t(1));
    // Gives one permit to redraw. Without it the next frame is stored but not drawn, and the
    // checks on the charts would come too early.
    w->AllowGuiUpdate();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    // The calibrated values are ten times the raw ones, which shows that each chart gets the right
    // array: calibrated on the main chart, raw on the bottom one.
    Frame f({1, 2, 3, 4, 5, 6, 7, 8}, {10, 20, 30, 40, 50, 60, 70, 80}, 1200, 42);
    f.Prop.OverSaturated = 1;
    f.Deliver();
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(d.MainChart().SeriesY(0), (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80}));
    QCOMPARE(d.MainChart().PointCount(1), 0);
    QCOMPARE(d.BtmChart().SeriesY(0), (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(PaneText(d, "PaneExpTime"), QStringLiteral("1200 us"));
    QCOMPARE(PaneText(d, "PaneTimeStamp"), QStringLiteral("42"));
    QCOMPARE(PaneText(d, "PaneDebugInfo"), QStringLiteral("77"));
    QCOMPARE(PaneText(d, "PaneOverFlowFlag"), QStringLiteral("Over"));
    f.Prop.OverSaturated = 2; // unknown: the pane stays
    // The first frame used up the permit; without a new one the pane would stay the same simply
    // because nothing was redrawn.
    w->AllowGuiUpdate();
    f.Deliver();
    QCOMPARE(PaneText(d, "PaneOverFlowFlag"), QStringLiteral("Over"));
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrameDisplay::overlayFillsThreeSeries() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Each press goes on to the next series instead of starting over, so the scenes 1, 2 and 3 end
    // up in series 0, 1 and 2.
    for (double scene : {1.0, 2.0, 3.0}) {
        Button(*w, "TBtnGrabOverLay")->trigger();
        w->AllowGuiUpdate();
        Frame(Flat(8, scene)).Deliver();
    }
    for (int i = 0; i < 3; ++i) QCOMPARE(d.MainChart().SeriesY(i), Flat(8, i + 1.0));
    // The dark and reference views show one curve.
    s.G.Spectrometer->SetDarkData(Flat(8, 0.5), false);
    s.G.Spectrometer->SetRefData(Flat(8, 9), false);
    d.SelectView(dkDark);
    QCOMPARE(d.DisplayKind(), int(dkDark));
    // Series 1 and 2 still hold their spectra, but the dark view must empty those curves rather
    // than leave the old ones under its title.
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 0.5));
    QCOMPARE(d.MainChart().PointCount(1), 0);
    QCOMPARE(d.MainChart().Title(), QStringLiteral("Dark Data,P0"));
}

// A frame that comes while redraws are held back is drawn at the next tick.
void TestFrameDisplay::throttledFrameDrawnAtTheNextTick() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    Button(*w, "TBtnGrabOnce")->trigger();
    // One permit for two frames: the first uses it, and the second has to wait.
    w->AllowGuiUpdate();
    Frame(Flat(8, 1)).Deliver();
    Frame(Flat(8, 2)).Deliver(); // no permit: stored, not drawn
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 1));
    // The timer draws the waiting frame with no further call from the test. The long limit is for
    // slow machines and costs nothing when the tick comes in time.
    QTRY_COMPARE_WITH_TIMEOUT(refreshed.count(), 2, 10000); // the 50 ms timer
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 2));
}

// A save while continuous grabbing holds a frame back for the next redraw
// writes that frame, the newest, with its derived spectra, not the one drawn
// last.
void TestFrameDisplay::aSaveBetweenRedrawsWritesTheNewestFrame() {
    Session s;
    auto w = s.Open();
    Button(*w, "TBtnGrabContinue")->trigger();
    w->AllowGuiUpdate();
    Frame(Flat(8, 1)).Deliver(); // drawn
    Frame(Flat(8, 7)).Deliver(); // held until the next tick
    // The held frame is not in the series yet. A save that simply wrote the series would put 1
    // into the file, so it has to take in the waiting frame first.
    QCOMPARE(s.G.Spectrometer->Series[0].Raw, Flat(8, 1));
    const std::filesystem::path file = s.G.DataPath / "newest.kvd";
    // Called in place of running the dialog; what it returns is the dialog's result. The cast to a
    // reference throws if some dialog other than the file chooser turns up.
    s.Dialogs.Play = [&](QDialog &D) {
        dynamic_cast<QFileDialog &>(D).selectFile(QString::fromStdString(file.string()));
        return int(QDialog::Accepted);
    };
    Button(*w, "TBtnSave")->trigger();
    const TSpectrumFileContent saved = ReadSpectrumFile(file).Content;
    QCOMPARE(saved.Series[0].Raw, Flat(8, 7));
    // No dark has been taken, so the dark-subtracted values equal the raw ones. It is the 7 that
    // matters: derived spectra left from the drawn frame would read 1.
    QCOMPARE(saved.Series[0].DarkSub, Flat(8, 7));
    QCOMPARE(s.G.Spectrometer->Series[0].Calib, Flat(8, 7));
    QVERIFY(s.Messages.Errors.empty());
}

// A status bar in a holder: a pane's new text, longer or shorter, lays out
// the bar, not the frame around it; the frame hears of the bar only when its
// smallest size or its height changes.
void TestFrameDisplay::aHeldBarIsLaidOutOnItsOwn() {
    // A bare frame with a filler above a status bar stands for the main window, so that no other
    // widget can ask for a layout and spoil the count.
    QWidget frame;
    auto *layout = new QVBoxLayout(&frame);
    layout->addWidget(new QWidget, 1);
    auto *bar = new QStatusBar;
    bar->setObjectName(QStringLiteral("Bar"));
    layout->addWidget(bar);
    // Panes as the display's: each with room for its usual value.
    auto *pane = new QLabel(QStringLiteral("1"));
    pane->setMinimumWidth(40);
    bar->addWidget(pane);
    auto *right = new QLabel(QStringLiteral("right"));
    right->setMinimumWidth(40);
    bar->addWidget(right, 1);
    // The holder takes the bar's place in the layout: it becomes the frame's child at the same
    // index, with the bar inside it.
    auto *holder = new TLayoutHolder(*bar);
    QCOMPARE(holder->parentWidget(), &frame);
    QCOMPARE(bar->parentWidget(), holder);
    QCOMPARE(layout->indexOf(holder), 1);
    frame.resize(600, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Counts the layout requests that reach the frame. It returns false, so the requests are still
    // carried out and the layout behaves as usual.
    struct LayoutCounter final : QObject {
        int Requests = 0;
        bool eventFilter(QObject *, QEvent *Event) override {
            Requests += Event->type() == QEvent::LayoutRequest;
            return false;
        }
    } outer;
    // Requests left over from showing the window are worked off before the filter is installed;
    // otherwise they would count as caused by the texts.
    QCoreApplication::processEvents();
    frame.installEventFilter(&outer);
    // Longer, shorter, longer again: the pane has to shrink as well as grow.
    for (const char *text : {"1234567", "12", "123456789012"}) {
        pane->setText(QLatin1String(text));
        QCoreApplication::processEvents();
        // The bar has laid its panes out for the text, across the frame's width.
        QCOMPARE(pane->width(), pane->sizeHint().width());
        QCOMPARE(bar->geometry(), holder->rect());
        QCOMPARE(holder->width(), frame.width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    }
    // Three new texts, and the frame has not been asked to lay itself out once.
    QCOMPARE(outer.Requests, 0);
    // A pane that needs more room than there was widens the frame's minimum.
    pane->setMinimumWidth(900);
    // The request is posted, not sent, so it needs turns of the event loop. 900 is more than the
    // 600 the frame was given, so its minimum has to grow.
    QTRY_VERIFY(outer.Requests > 0);
    QTRY_VERIFY(frame.minimumSizeHint().width() >= 900);
}

void TestFrameDisplay::continuousButtonsStartAndStop() {
    Session s;
    auto w = s.Open();
    QAction *cont = Button(*w, "TBtnGrabContinue");
    // One button both starts and stops. It has to stay enabled while the grab runs, since it is
    // the way to end it, and its picture changes from 20 to 22 and back.
    cont->trigger();
    QCOMPARE(s.G.GrabMode, TGrabMode::Continuous);
    QCOMPARE(cont->property("imageIndex").toInt(), 22);
    QCOMPARE(cont->text(), QStringLiteral("Stop Continuous Grabbing"));
    QVERIFY(cont->isEnabled());
    // A second grab started now would take frames from the running one, so the other grab buttons
    // are off until it stops.
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabRef", "TBtnGrabDrk", "TBtnGrabPixelModeTime"})
        QVERIFY2(!Button(*w, name)->isEnabled(), name);
    // Every frame is counted; the last one stays in the series once the
    // grab stops (frames between redraws are post-processed only then).
    for (int i = 0; i < 50; ++i) Frame(Flat(8, i)).Deliver();
    QVERIFY(!Control<QLabel>(*w, "StatusPaneTest2")->text().isEmpty()); // the frame rate
    cont->trigger();
    // Stopping has to take in the waiting frame and work out its derived spectra; otherwise the
    // series would keep an older one.
    QCOMPARE(s.G.Spectrometer->Series[0].Raw[0], 49.0);
    QCOMPARE(s.G.Spectrometer->Series[0].DarkSub[0], 49.0);
    QCOMPARE(s.Quellan.CallCount("StopFrameGrab"), std::size_t(1));
    QCOMPARE(s.G.GrabMode, TGrabMode::Single);
    QCOMPARE(cont->property("imageIndex").toInt(), 20);
    QCOMPARE(cont->toolTip(), QStringLiteral("Start Continuous Grabbing (F6)"));
    for (const char *name : {"TBtnGrabOnce", "TBtnGrabOverLay", "TBtnGrabRef", "TBtnGrabDrk"})
        QVERIFY2(Button(*w, name)->isEnabled(), name);
}

void TestFrameDisplay::darkThenReferenceThenSample() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    Button(*w, "TBtnGrabDrk")->trigger();
    // No permit is given here: a dark or reference capture has to take effect with its frame,
    // whether or not a redraw is due.
    Frame(Flat(8, 100)).Deliver();
    QCOMPARE(PaneText(d, "PanelDrkFile"), QStringLiteral("Drk ON"));
    QVERIFY(IsRed(d.Pane("PanelDrkFile")));
    QCOMPARE(d.DisplayKind(), int(dkDark)); // the capture shows what it took
    // The capture is over: the grab buttons work again.
    QCOMPARE(s.G.GrabSubMode, TGrabSubMode::Normal);
    QVERIFY(Button(*w, "TBtnGrabOnce")->isEnabled());
    Button(*w, "TBtnGrabRef")->trigger();
    // Grabbed with a dark in force, so the reference that counts is 2100 - 100 = 2000.
    Frame(Flat(8, 2100)).Deliver();
    QCOMPARE(PaneText(d, "PanelRefFile"), QStringLiteral("Ref ON"));
    QCOMPARE(d.DisplayKind(), int(dkReference));
    Button(*w, "TBtnGrabOnce")->trigger();
    Frame(Flat(8, 1100)).Deliver();
    d.SelectView(dkTvR);
    QCOMPARE(d.DisplayKind(), int(dkTvR));
    // (1100 - 100) / (2100 - 100) = 0.5. Had the dark been left out, 1100 / 2100 would give about
    // 0.524.
    for (double t : d.MainChart().SeriesY(0)) QCOMPARE(t, 0.5);
    d.SelectView(dkAbsorbance);
    // The absorbance is -log10(0.5), about 0.30103. The logarithm does not come out even, hence
    // the tolerance.
    for (double a : d.MainChart().SeriesY(0)) QVERIFY(std::abs(a - 0.30103) < 1e-5);
    QVERIFY(s.Messages.Informations.empty());
}

// The setup dialog's new reference or dark shows at once, not with the next frame.
void TestFrameDisplay::aNewReferenceOrDarkRedrawsWhatDerivesFromIt() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    Button(*w, "TBtnGrabRef")->trigger();
    Frame(Flat(8, 2000)).Deliver();
    Button(*w, "TBtnGrabOnce")->trigger();
    w->AllowGuiUpdate();
    Frame(Flat(8, 1000)).Deliver();
    d.SelectView(dkTvR);
    // 1000 / 2000, with no dark yet.
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 0.5));
    s.G.Spectrometer->SetRefData(Flat(8, 4000), false);
    // The change is announced by a posted message, so the curve follows after a turn of the event
    // loop. No frame is delivered from here on.
    QCoreApplication::processEvents();
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 0.25));
    s.G.Spectrometer->SetDarkData(Flat(8, 200), false);
    QCoreApplication::processEvents();
    // (1000 - 200) / 4000 = 0.2. A reference set this way counts as it stands: the dark is taken
    // from the sample but not from the 4000, which would have given 800 / 3800.
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 0.2));
    QVERIFY(s.Messages.Errors.empty());
}

void TestFrameDisplay::viewsRefusedWithoutTheirData() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // The click has already moved the mark to the second button. When the view is refused, the
    // mark has to go back to the view still shown, or the buttons and the chart would disagree.
    Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem2")->click();
    QCOMPARE(d.DisplayKind(), int(dkCalibrated));
    QVERIFY(Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem1")->isChecked());
    QCOMPARE(s.Messages.Informations,
             std::vector<std::string>{"Dark File does not exist,\rPlease grab or load Dark File first!"});
    Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem5")->click();
    QCOMPARE(s.Messages.Informations.back(),
             std::string("Dark and Reference File do not exist,\rPlease grab or load Dark and Reference file first!"));
    // %T/R needs a reference only.
    s.G.Spectrometer->SetRefData(Flat(8, 9), false);
    // The same click as before, with a reference and still no dark: now the view opens.
    Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem5")->click();
    QCOMPARE(d.DisplayKind(), int(dkTvR));
    QCOMPARE(d.MainChart().Title(), QStringLiteral("%T/R,P0"));
    // Absolute irradiance needs the AIC calibration, which the device lacks.
    QVERIFY(!Control<QRadioButton>(*w, "RadioGroupDisplayOptionItem7")->isEnabled());
}

// What a save, a report, the panes and the CIE page say of the absolute
// irradiance's offset and of the compensations is what the frame saved was
// grabbed with, not what is set at the moment of saving.
void TestFrameDisplay::savesAndViewsDescribeTheFrameAsGrabbed() {
    // What happens between the grab and the save: the compensation box is clicked, or a dark is
    // taken.
    enum class Then { ToggleDC, GrabDark };
    // Each case is a history and what the save must say of it. DarkFirst and DCAtGrab set the
    // state at the grab; SavedDC and Note are the compensation flag and the offset notice expected
    // afterwards. In the first row the box is ticked after the grab, so the save still says off
    // and carries the notice. In the last a dark was there at the grab, so there is no notice
    // although the box was off.
    struct Case {
        const char *Name;
        bool DarkFirst, DCAtGrab;
        Then Between;
        bool SavedDC, Note;
        double Series0; // the frame series 0 holds at the save
    } cases[] = {
        {"DC ticked after the grab", false, false, Then::ToggleDC, false, true, 1000},
        {"DC unticked after the grab", false, true, Then::ToggleDC, true, false, 1000},
        {"a dark taken after the grab", false, false, Then::GrabDark, false, true, 100},
        {"DC ticked after a grab with a dark", true, false, Then::ToggleDC, false, false, 1000},
    };
    const auto lines = [](const std::filesystem::path &File) { return kv::ReadTextLines(File); };
    const auto has = [](const std::vector<std::string> &Lines, const std::string &Line) {
        return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
    };
    for (const Case &c : cases) {
        Session s;
        // Without this calibration the absolute irradiance view is disabled.
        s.Quellan.AICValid = true;
        auto w = s.Open();
        TFrameDisplay &d = *w->FrameDisplay();
        TSpectrometer &sp = *s.G.Spectrometer;
        Panel p(d.CameraCtrl());
        p.CheckBoxCIE->click();
        // Presses a grab button and delivers one constant frame with a permit, so that the frame
        // is taken in and drawn before the next step of the case.
        const auto grab = [&](const char *Button_, double Value) {
            Button(*w, Button_)->trigger();
            w->AllowGuiUpdate();
            Frame(Flat(8, Value)).Deliver();
        };
        // The order follows the case: the dark, then the box, then the sample. Both have to be in
        // place before the grab that the save describes.
        if (c.DarkFirst) grab("TBtnGrabDrk", 100);
        if (c.DCAtGrab) p.CheckboxDC->click();
        d.SelectView(dkAbsIrradiance);
        grab("TBtnGrabOnce", 1000);
        if (c.Between == Then::ToggleDC)
            p.CheckboxDC->click();
        else
            grab("TBtnGrabDrk", 100);
        // The live setting: DCAtGrab, turned round if the box was clicked since. In the first row
        // it is now on while the save must say off, which shows that the two are really kept
        // apart.
        QCOMPARE(sp.AutoDark, c.DCAtGrab != (c.Between == Then::ToggleDC));
        // Chosen again because taking a dark switches to the dark view.
        d.SelectView(dkAbsIrradiance);
        const std::string note = IrradianceOffsetNotice;

        // From here on each place that describes the frame is checked for the same answer: the
        // pane, the colour page, the report and the files.
        QVERIFY2(PaneText(d, "PaneIrrad").contains("incl. offset") == c.Note, c.Name);
        d.ShowPage(TDisplayPage::CIE);
        const QString memo = d.CIESheet().findChild<QPlainTextEdit *>("MemoCIEInfo")->toPlainText();
        QVERIFY2(memo.contains(IrradianceOffsetNotice) == c.Note, c.Name);
        d.ShowPage(TDisplayPage::Graph);
        const TReportContent report = ColourReportContent(sp, sp.ColourOfSeries0(), s.G.Comments, dkAbsIrradiance);
        QVERIFY2(report.CIELines.contains(IrradianceOffsetNotice) == c.Note, c.Name);
        // The flag of the frame, not the state of the box: in the second row the box is now off,
        // and the report still says DC:ON.
        QVERIFY2(PlainText(report.WorkPara).contains(c.SavedDC ? "DC:ON" : "DC:OFF"), c.Name);

        // The data file, read back as the viewer reads it.
        const std::filesystem::path kvd = s.G.DataPath / "saved.kvd";
        SaveSpectrumFile(kvd, kv::SpectrumDataFileDesc, sp, s.G.Comments);
        const TSpectrumFileContent saved = ReadSpectrumFile(kvd).Content;
        QVERIFY2(saved.AutoDark == c.SavedDC, c.Name);
        // A file may hold no comments at all; it then counts as one without the notice.
        QVERIFY2(has(saved.Comments.value_or(std::vector<std::string>{}), note) == c.Note, c.Name);
        // In the third row the dark frame itself has passed through series 0, so the save holds
        // 100 and not the sample's 1000.
        QVERIFY2(saved.Series[0].AbsIrrad == Flat(8, c.Series0), c.Name);
        // Its CSV and text forms: line 19 is the dark compensation flag.
        for (const kv::tKV_FT_Descriptor *desc : {&kv::CsvFileDesc, &kv::TxtFileDesc}) {
            const std::filesystem::path file = s.G.DataPath / ("saved." + std::string(desc->Ext));
            SaveSpectrumFile(file, *desc, sp, s.G.Comments);
            const std::vector<std::string> text = lines(file);
            QVERIFY2(text.at(18) == (c.SavedDC ? "1" : "0"), c.Name);
            QVERIFY2(has(text, note) == c.Note, c.Name);
        }
        // The SPC export.
        const std::filesystem::path spc = s.G.DataPath / "saved.spc";
        SaveSPC(spc, sp, s.G.Comments);
        const SpcFile read = ReadSpcFile(spc);
        // The log has to be there before the two checks below read through it.
        QVERIFY(read.Log);
        QVERIFY2(ReadSpcParameterBlock(*read.Log)->AutoDarkFlag == (c.SavedDC ? 1 : 0), c.Name);
        QVERIFY2((read.Log->Text.find(note) != std::string::npos) == c.Note, c.Name);
        QVERIFY2(read.Subfiles.at(18).Y == Flat(8, c.Series0), c.Name); // AbsIrrad_1
    }
}

// A fault before the first frame leaves nothing to draw: a line of zeros
// under the view's title would read as a measured spectrum.
void TestFrameDisplay::aFaultOnTheFirstGrabLeavesTheChartsEmpty() {
    // All the ways to start a grab that could leave a view open with nothing in it, a dark capture
    // included.
    for (const char *grab : {"TBtnGrabOnce", "TBtnGrabDrk", "TBtnGrabOverLay", "TBtnGrabContinue"}) {
        Session s;
        auto w = s.Open();
        TFrameDisplay &d = *w->FrameDisplay();
        QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
        Button(*w, grab)->trigger();
        // The library's error callback comes in place of a frame.
        OnUSBDeviceError(0);
        // The fault is handled through the event queue, so the redraw comes later. Looking at the
        // charts before it would prove nothing, as they start empty.
        QTRY_VERIFY(refreshed.count() >= 1);
        // Works off what is still posted, so that a late redraw could not fill the charts after
        // they were checked.
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < 3; ++i) QVERIFY2(d.MainChart().PointCount(i) == 0, grab);
        QVERIFY2(d.BtmChart().PointCount(0) == 0, grab);
        // Empty charts alone would leave the user guessing; the fault has to be reported too.
        QVERIFY2(!s.Messages.Errors.empty(), grab);
    }
}

void TestFrameDisplay::indicatorsFollowTheSpectra() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Counts the posted messages the window has worked off, which gives the test a definite moment
    // to look at the panes.
    QSignalSpy handled(w.get(), &TFrmMain::appMessageHandled);
    s.G.Spectrometer->SetRefData(Flat(8, 9), false);
    QCOMPARE(PaneText(d, "PanelRefFile"), QStringLiteral("Ref:OFF")); // only once the message is handled
    QTRY_COMPARE(handled.count(), 1);
    QCOMPARE(PaneText(d, "PanelRefFile"), QStringLiteral("Ref ON"));
    QCOMPARE(d.DisplayKind(), int(dkCalibrated)); // a message does not change the view
    // From now on the library turns a dark down. The pane must then say so, and without the red
    // that marks data in use.
    s.Quellan.DarkDataResult = -1;
    s.G.Spectrometer->SetDarkData(Flat(8, 1), false);
    QTRY_COMPARE(handled.count(), 2);
    QCOMPARE(PaneText(d, "PanelDrkFile"), QStringLiteral("No Drk"));
    QVERIFY(!IsRed(d.Pane("PanelDrkFile")));
}

void TestFrameDisplay::timedPixelModeDrawsGapsAndStopsItself() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Six pixels to follow over time, one per series. The legend names them, so the second becomes
    // "S2:1500" although the sensor has no such pixel.
    s.G.PixelModeSetting.Pixels = {0, 1500, 2, 3, 4, 5}; // 1500: beyond the 8-pixel sensor
    s.SetPixelMode(*w, 4);
    QCOMPARE(d.MainChart().SeriesTitle(1), QStringLiteral("S2:1500"));
    QVERIFY(d.MainChart().IsLegendVisible());
    QCOMPARE(d.MainChart().AxisTitle(ChartAxis::Bottom), QStringLiteral("Time/Count"));
    QCOMPARE(d.MainChart().AxisTitle(ChartAxis::Left), QStringLiteral("Rel."));
    QCOMPARE(PaneText(d, "PaneMode"), QStringLiteral("P4"));
    // The bottom axis counts time here, so there is no choice between pixels and wavelengths.
    QVERIFY(!Control<QToolButton>(*w, "TBUnit")->isEnabled());
    QAction *pixel = Button(*w, "TBtnGrabPixelModeTime");
    QVERIFY(pixel->isEnabled());
    pixel->trigger();
    QCOMPARE(pixel->property("imageIndex").toInt(), 22);
    // One permit for each frame, since it is redraws that add a point and are counted. The values
    // run from 0 to 255.
    for (int i = 0; i < 256; ++i) {
        w->AllowGuiUpdate();
        Frame(Flat(8, i)).Deliver();
    }
    // The 256th redraw stops the grab and is still drawn.
    QCOMPARE(s.Quellan.CallCount("StopFrameGrab"), std::size_t(1));
    // At rest this button shows picture 24, where the continuous button shows 20; while running
    // both show 22.
    QCOMPARE(pixel->property("imageIndex").toInt(), 24);
    QCOMPARE(d.MainChart().PointCount(0), 256);
    // The last point is the 256th frame's, so the grab was not stopped before that frame was
    // drawn.
    QCOMPARE(d.MainChart().SeriesY(0).back(), 255.0);
    // A pixel the sensor does not have gives NaN, which the chart leaves as a gap; the curve still
    // has a value for each moment.
    QVERIFY(std::isnan(d.MainChart().SeriesY(1).back()));
    QVERIFY(s.Messages.Errors.empty());
}

// A helper that fails during redraw: one message, not one per redraw.
void TestFrameDisplay::refreshFailureReportedOnce() {
    Session s;
    auto w = s.Open();
    // With an interval of 0 the pixel mode cannot be worked out, so each redraw below fails.
    s.G.PixelModeSetting.Interval = 0;
    s.G.PixelModeSetting.StartPixel = 1;
    s.G.PixelModeSetting.EndPixel = 5;
    s.SetPixelMode(*w, 3);
    Button(*w, "TBtnGrabContinue")->trigger();
    for (int i = 0; i < 5; ++i) {
        // A permit for each frame, so that all five are really drawn and fail, rather than being
        // held back.
        w->AllowGuiUpdate();
        Frame(Flat(8, i)).Deliver();
    }
    QCoreApplication::sendPostedEvents(); // the reports were queued as the redraws failed
    QCOMPARE(s.Messages.Errors.size(), std::size_t(1));
    // A new pixel mode may report again.
    w->FrameDisplay()->ApplyPixelMode();
    // The redraw that fails a second time needs a permit of its own.
    w->AllowGuiUpdate();
    Frame(Flat(8, 1)).Deliver();
    QTRY_COMPARE(s.Messages.Errors.size(), std::size_t(2));
}

void TestFrameDisplay::cameraPanel() {
    Session s;
    // 65 s, well beyond the largest range, so the ranges are not cut short by the device.
    s.Quellan.Property.MaxExposureTime = 65000000;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    Panel c(d.CameraCtrl());
    // Exposure 1 ms on a 100 us device: range "10ms".
    QCOMPARE(c.ComboBoxMaxExposureTime->currentText(), QStringLiteral("10ms"));
    // The slider counts exposure steps: 10 ms / 0.1 ms = 100, and 1 ms stands at 10. The marks are
    // a fiftieth of the range apart, 2 here and 1300 on the range of 65000.
    QCOMPARE(c.TrackBarExposureTime->maximum(), 100);
    QCOMPARE(c.TrackBarExposureTime->tickInterval(), 2);
    QCOMPARE(c.TrackBarExposureTime->value(), 10);
    QCOMPARE(c.edtExpTime->text(), QStringLiteral("1"));
    QVERIFY(!s.G.PendingPara.Changed); // loading posts nothing
    // The largest range: 65000 steps of 0.1 ms are 6500 ms. Changing the range moves the slider's
    // limits but not the exposure, so nothing may be posted.
    c.ComboBoxMaxExposureTime->setCurrentIndex(3);
    QCOMPARE(c.TrackBarExposureTime->maximum(), 65000);
    QCOMPARE(c.TrackBarExposureTime->tickInterval(), 1300);
    QVERIFY(!s.G.PendingPara.Changed);
    // One step is 100 us. The change is held in PendingPara until the window applies it, so
    // dragging the slider does not send each position to the device.
    c.TrackBarExposureTime->setValue(1);
    QVERIFY(s.G.PendingPara.Changed);
    QCOMPARE(s.G.PendingPara.Value, 100);
    QCOMPARE(c.edtExpTime->text(), QStringLiteral("0.1"));
    // Two changes within one timer period, the second by an assistive tool,
    // which reads and sets the slider in milliseconds as the box shows them:
    // only the last reaches the device.
    QAccessibleInterface *track = QAccessible::queryAccessibleInterface(c.TrackBarExposureTime);
    QCOMPARE(track->text(QAccessible::Value), QStringLiteral("0.1 ms"));
    // 2.5 ms / 0.1 ms = 25 steps. The interface does the conversion, so a tool that sets 2.5 does
    // not land on step 2.
    track->valueInterface()->setCurrentValue(2.5);
    QCOMPARE(c.TrackBarExposureTime->value(), 25);
    QCOMPARE(track->text(QAccessible::Value), QStringLiteral("2.5 ms"));
    QCOMPARE(track->valueInterface()->maximumValue().toDouble(), 6500.0);
    QCOMPARE(c.edtExpTime->text(), QStringLiteral("2.5"));
    // What the timer does, called by hand. The 100 us posted first was overwritten by 2500 and is
    // not sent.
    w->ApplyPendingDeviceParameter();
    QCOMPARE(s.Quellan.ExposuresSent, std::vector<std::int32_t>{2500});
    QCOMPARE(s.G.Spectrometer->Exposure, 2500);
    QVERIFY(!s.G.PendingPara.Changed);
    // The averaging count goes at once; the work mode on a click.
    c.SpinEditFrameAverageCount->setValue(7);
    QCOMPARE(s.G.Spectrometer->AverageCount, 7);
    // Taken before the click, so the check is on what the click adds. A second command for the
    // same click would show as sent + 2.
    const std::size_t sent = s.Quellan.CallCount("SetDeviceWorkMode");
    c.GroupWorkModeExtTrig->click();
    QCOMPARE(s.G.Spectrometer->WorkMode, std::uint8_t(1));
    QCOMPARE(s.Quellan.CallCount("SetDeviceWorkMode"), sent + 1); // once for the click
    // This device lacks both features, so their controls are hidden and not just disabled.
    QVERIFY(!c.CheckboxRRc->isVisibleTo(&d) && !c.spedtSoftBlackLevel->isVisibleTo(&d));
}

void TestFrameDisplay::exposureBox() {
    Session s;
    auto w = s.Open();
    // Shown so that the box can take the keyboard.
    w->show();
    Panel c(w->FrameDisplay()->CameraCtrl());
    // A range of 100 ms in steps of 0.1 ms: the slider runs to 1000.
    c.ComboBoxMaxExposureTime->setCurrentIndex(1); // 100 ms
    QLineEdit *box = c.edtExpTime;
    box->setFocus();
    box->clear();
    Type(box, QStringLiteral("12.34a-,"));
    QCOMPARE(box->text(), QStringLiteral("12.34")); // other keys never reach the box
    QTest::keyClick(box, Qt::Key_Return);
    // Return rounds the entry to the step: 12.34 ms becomes 12.3, which is 12300 us and slider
    // step 123.
    QCOMPARE(box->text(), QStringLiteral("12.3"));
    QCOMPARE(s.G.PendingPara.Value, 12300);
    QCOMPARE(c.TrackBarExposureTime->value(), 123);
    // Cleared by hand, without applying the value: the exposure in force is still 1 ms, and the
    // next check sees just what the next entry does.
    s.G.PendingPara.Changed = false;
    box->setText(QStringLiteral("1")); // the current exposure
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(!s.G.PendingPara.Changed);
    // Held to the range, not refused: 500 becomes 100 ms, posted as 100000 us.
    box->setText(QStringLiteral("500")); // above the range: its largest value
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QStringLiteral("100"));
    QCOMPARE(s.G.PendingPara.Value, 100000);
    // Put in with setText, as the box takes such text from there without the check on single keys.
    // Return then has to cope with it.
    box->setText(QStringLiteral("1..2"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QStringLiteral("1")); // not a number: the exposure as it is
}

// A device whose largest exposure (655.35 ms) lies inside the "6500ms"
// range: what the box, the track bar and the pane show after a change is
// what the device took, also after a wizard that left another exposure set.
void TestFrameDisplay::exposureShownIsTheOneInForce() {
    Session s(8, 10);
    s.Quellan.Property.MaxExposureTime = 655350;
    auto w = s.Open();
    w->show();
    Panel c(w->FrameDisplay()->CameraCtrl());
    QLabel *pane = &w->FrameDisplay()->Pane("PaneExpTime");
    c.ComboBoxMaxExposureTime->setCurrentIndex(3);
    // The device's limit and not the range's decides: 655350 us / 10 us = 65535 steps.
    QCOMPARE(c.TrackBarExposureTime->maximum(), 65535);
    QLineEdit *box = c.edtExpTime;
    box->setFocus();
    // 1000 ms fits the chosen range but not the device, so the entry is cut to 655.35 already
    // before it is posted.
    box->setText(QStringLiteral("1000"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QStringLiteral("655.35"));
    QCOMPARE(s.G.PendingPara.Value, 655350);
    // Applying reads back what the device took, and the box, the slider and the pane all have to
    // follow that value.
    w->ApplyPendingDeviceParameter();
    QCOMPARE(s.G.Spectrometer->Exposure, 655350);
    QCOMPARE(box->text(), QStringLiteral("655.35"));
    QCOMPARE(c.TrackBarExposureTime->value(), 65535);
    QCOMPARE(pane->text(), QStringLiteral("655350 us"));
    // The device takes whole steps of its own: 12.345 ms becomes 12.34 ms.
    s.Quellan.Property.ExposureTimeStep = 20;
    c.ComboBoxMaxExposureTime->setCurrentIndex(1);
    // Posted as 12350 us. The device now works in steps of 20 and takes 12340, that is 617 steps,
    // while the panel still counts in tens: slider step 1234.
    box->setText(QStringLiteral("12.35"));
    QTest::keyClick(box, Qt::Key_Return);
    w->ApplyPendingDeviceParameter();
    QCOMPARE(s.G.Spectrometer->Exposure, 12340);
    QCOMPARE(box->text(), QStringLiteral("12.34"));
    QCOMPARE(c.TrackBarExposureTime->value(), 1234);
    QCOMPARE(pane->text(), QStringLiteral("12340 us"));
    // The ETC wizard leaves its last exposure set: 300 ms needs the
    // "1000ms" range.
    s.Dialogs.Play = [&](QDialog &) {
        s.G.Spectrometer->SetExposureTime(300000);
        return 1;
    };
    w->DMInvisual()->Item("MainMenuToolETC")->trigger();
    // 300 ms lies above the 100 ms range, so the panel moves to the next one that holds it; on the
    // old range the slider would stop at its end. 300000 us / 10 us is step 30000.
    QCOMPARE(c.ComboBoxMaxExposureTime->currentText(), QStringLiteral("1000ms"));
    QCOMPARE(box->text(), QStringLiteral("300"));
    QCOMPARE(c.TrackBarExposureTime->value(), 30000);
    QCOMPARE(pane->text(), QStringLiteral("300000 us"));
    // The panel shows a value that is already in force, so showing it must not post it again.
    QVERIFY(!s.G.PendingPara.Changed);
}

void TestFrameDisplay::compensationBoxes() {
    Session s;
    // A valid calibration in the device is what enables the ETC box.
    s.Quellan.ETC.Valid = 1;
    s.Quellan.ETC.Degree = 1;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    Panel c(d.CameraCtrl());
    c.CheckboxDC->click();
    QCOMPARE(PaneText(d, "PaneDrkFlag"), QStringLiteral("DC:ON"));
    QVERIFY(IsRed(d.Pane("PaneDrkFlag")));
    c.CheckboxDC->click();
    QCOMPARE(PaneText(d, "PaneDrkFlag"), QStringLiteral("DC:OFF"));
    QVERIFY(!IsRed(d.Pane("PaneDrkFlag")));
    QVERIFY(c.CheckboxETC->isEnabled());
    // The device refuses each setting from here on. A box ticked by the click has to go back, as
    // it must show what is in force and not what was asked for.
    s.Quellan.SetterResult = -1; // refused
    c.CheckboxETC->click();
    QVERIFY(!c.CheckboxETC->isChecked());
    QCOMPARE(PaneText(d, "PaneETCFlag"), QStringLiteral("ETC:OFF"));
    c.CheckboxDC->click();
    QVERIFY(!c.CheckboxDC->isChecked());
    QVERIFY(!s.G.Spectrometer->AutoDark);
    // The CIE flag: allowed with wavelengths in P0..P3, cleared otherwise.
    c.CheckBoxCIE->click();
    QVERIFY(s.G.Spectrometer->CIEFlag);
    // Mode 5 lies outside the allowed ones. The flag has to be cleared along with the box, or
    // colour values would still be worked out behind a disabled control.
    s.SetPixelMode(*w, 5);
    QVERIFY(!c.CheckBoxCIE->isEnabled());
    QVERIFY(!c.CheckBoxCIE->isChecked());
    QVERIFY(!s.G.Spectrometer->CIEFlag);
}

void TestFrameDisplay::softTriggerGesture() {
    Session s;
    auto w = s.Open();
    Panel panel(w->FrameDisplay()->CameraCtrl());
    QToolButton *st = panel.sbtnSoftTrigger;
    QVERIFY(st->isHidden());
    // The gesture needs exactly Ctrl and Alt with the right button; with Shift as well it must do
    // nothing.
    QTest::mouseClick(panel.GroupWorkMode, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QVERIFY(st->isHidden());
    QTest::mouseClick(panel.GroupWorkMode, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!st->isHidden());
    st->click();
    QCOMPARE(s.Quellan.CallCount("SetDeviceSoftTrigger"), std::size_t(1));
    // The same gesture hides the button again. It counts on a radio button inside the group too,
    // which would otherwise take the click for itself.
    QTest::mouseClick(panel.GroupWorkModeNormal, Qt::RightButton, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(st->isHidden());
}

void TestFrameDisplay::wavCalibTabOnlyInP0() {
    Session s;
    auto w = s.Open();
    s.SetPixelMode(*w, 2);
    // Works off the messages of the mode change before the spy is set up, so that it records just
    // those of the tab.
    QCoreApplication::sendPostedEvents(w.get());
    QSignalSpy handled(w.get(), &TFrmMain::appMessageHandled);
    auto *tabs = Control<QTabWidget>(*w, "PgCtrlCtrl");
    tabs->setCurrentIndex(1);
    // The tab has switched back by itself before setCurrentIndex returned, and the user is told
    // why.
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TabControl"));
    QCOMPARE(s.Messages.Informations,
             std::vector<std::string>{"Current PixelMode is not P0, Wav.Calib is only supported in P0 Mode"});
    QTRY_VERIFY(!handled.isEmpty());
    QCOMPARE(handled.last()[0].toUInt(), WM_SET_CURSOR_MENU_AUTOCHECK);
    // 0 comes with the refused change, 1 with the one that succeeds below.
    QCOMPARE(handled.last()[1].value<qintptr>(), qintptr(0));
    // The mode is looked up when the tab is chosen, so setting it is enough; the display need not
    // be told first.
    s.G.PixelModeSetting.Mode = 0;
    tabs->setCurrentIndex(1);
    QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("TabWavCalib"));
    QTRY_COMPARE(handled.last()[1].value<qintptr>(), qintptr(1));
}

// The calibration tab inside the frame: picking shows the first series
// alone and ends with the tab; a fit shows on the bottom chart until the
// next frame.
void TestFrameDisplay::wavCalibAutoFillAndFitPlot() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    auto *tabs = Control<QTabWidget>(*w, "PgCtrlCtrl");
    tabs->setCurrentIndex(1);
    Control<QCheckBox>(*w, "CheckBoxAutoFill")->click();
    QVERIFY(d.WavCalib().AutoFill());
    // Applying the pixel mode sets the active series afresh. While picking is on it must leave the
    // first one alone, so that a click cannot land on another curve.
    d.ApplyPixelMode();
    QVERIFY(d.MainChart().IsSeriesActive(0));
    QVERIFY(!d.MainChart().IsSeriesActive(1));
    // Leaving the tab ends the picking; otherwise clicks on the chart would go on filling a table
    // the user no longer sees.
    tabs->setCurrentIndex(0);
    QVERIFY(!d.WavCalib().AutoFill());
    QVERIFY(!Control<QCheckBox>(*w, "CheckBoxAutoFill")->isChecked());
    d.ApplyPixelMode();
    QVERIFY(d.MainChart().IsSeriesActive(1));

    TWavCalibSession &calib = d.WavCalib().Session();
    calib.Table().LoadWavelengths(std::vector<double>{400, 402, 404, 406});
    for (int r = 0; r < 4; ++r) calib.FillPixel(r, 2 * r);
    tabs->setCurrentIndex(1);
    QTest::mouseClick(Control<QToolButton>(*w, "ToolBarCalibCurveFit"), Qt::LeftButton);
    QVERIFY(s.Messages.Errors.empty());
    QCOMPARE(s.Dialogs.Shown.back(), std::string("FrmMsgBox"));
    Chart &bottom = d.BtmChart();
    // The fit is drawn on the bottom chart, so the box that shows this chart is ticked along with
    // it.
    QVERIFY(Control<QCheckBox>(*w, "CheckBoxViewBtmChart")->isChecked());
    QVERIFY(bottom.IsLegendVisible());
    QCOMPARE(bottom.AxisTitle(ChartAxis::Bottom), QStringLiteral("Pixel"));
    // Fixed to the sensor's pixels 0 to 7. An automatic axis would end at the last picked pixel,
    // 6.
    QCOMPARE(bottom.AxisRange(ChartAxis::Bottom).Max, 7.0);
    QVERIFY(!bottom.IsAxisAutomatic(ChartAxis::Bottom));
    QVERIFY(bottom.IsAxisAutomatic(ChartAxis::Left));
    QCOMPARE(bottom.SeriesX(0), (std::vector<double>{0, 2, 4, 6}));
    // The fitted curve has a point for each of the 8 pixels, while the picked series has its four.
    QCOMPARE(bottom.PointCount(1), 8);
    QVERIFY(bottom.IsSeriesActive(1));
    // Pixel 7 was not picked, so this value comes from the curve: 400 + 7 = 407, up to rounding in
    // the fit.
    QVERIFY(std::fabs(bottom.SeriesY(1)[7] - 407) < 1e-9);

    // The next frame brings the raw spectrum back.
    w->AllowGuiUpdate();
    Button(*w, "TBtnGrabOnce")->trigger();
    Frame f(Flat(8, 5));
    f.Deliver();
    QCOMPARE(bottom.SeriesY(0), Flat(8, 5));
    // The fitted curve goes as well; left in place it would lie over a raw spectrum it has nothing
    // to do with.
    QCOMPARE(bottom.PointCount(1), 0);
}

// Sets made, renamed, overwritten and deleted with the editor that "Cal.Set"
// shows are the tab's sets after the application starts again.
void TestFrameDisplay::wavelengthSetsSurviveARestart() {
    Session s;
    auto w = s.Open();
    auto *editor = w->findChild<TFrmWavCalibSetup *>();
    QVERIFY(editor);
    editor->show();
    // Makes one set the way a user does: add, name, choose the lamp, add the wanted lines, save.
    // Rows are positions in the lamp's table, so the lamp has to be chosen before them.
    const auto save = [&](const QString &Name, int Lamp, std::initializer_list<int> Rows) {
        QTest::mouseClick(Control<QToolButton>(*w, "ToolBarBtnAddSet"), Qt::LeftButton);
        Control<QLineEdit>(*w, "EditSetName")->setText(Name);
        Control<QComboBox>(*w, "ComboBoxlampType")->setCurrentIndex(Lamp);
        auto *lamp = Control<QTableWidget>(*w, "StringGridLampData");
        for (int row : Rows) {
            lamp->setCurrentCell(row, 1);
            QTest::mouseClick(Control<QPushButton>(*w, "BitBtnAddWavelength"), Qt::LeftButton);
        }
        QTest::mouseClick(Control<QPushButton>(*w, "BitBtnSave"), Qt::LeftButton);
    };
    // The main window asks with a message box: answered Yes once it shows.
    const auto answerYes = [] {
        // The box blocks the test until it is closed, so the answer has to be arranged beforehand.
        // The timer fires inside the box's own event loop, when it is the active modal widget.
        QTimer::singleShot(0, [] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Yes)->click();
        });
    };
    save(QStringLiteral("Hg"), 0, {6, 9});
    save(QStringLiteral("Ar"), 1, {0, 1});
    save(QStringLiteral("Hg Ar"), 0, {6});
    save(QStringLiteral("Neon"), 1, {2});
    // Renamed: edited under a new name, it is saved as a set of its own.
    Control<QTableWidget>(*w, "StringGridCalibSet")->setCurrentCell(3, 0);
    QTest::mouseClick(Control<QPushButton>(*w, "BitBtnCalibSetEdit"), Qt::LeftButton);
    Control<QLineEdit>(*w, "EditSetName")->setText(QStringLiteral("Neon lamp"));
    QTest::mouseClick(Control<QPushButton>(*w, "BitBtnSave"), Qt::LeftButton);
    // Overwritten by name, in other letter case.
    answerYes();
    // Matches "Ar" in spite of the case, takes its place in the list and replaces its two lines by
    // one.
    save(QStringLiteral("ar"), 1, {5});
    // Deleted.
    Control<QTableWidget>(*w, "StringGridCalibSet")->setCurrentCell(3, 0);
    answerYes();
    QTest::mouseClick(Control<QToolButton>(*w, "ToolBarBtnDelSet"), Qt::LeftButton);
    QVERIFY(s.Messages.Errors.empty());
    editor->close();

    // The first window has to be gone before the second opens. Without the reset, Open would run
    // while it still existed, and only the assignment would destroy it.
    w.reset();
    w = s.Open();
    auto *sets = Control<QComboBox>(*w, "ComBoBoxCalibSet");
    QStringList names;
    for (int i = 0; i < sets->count(); ++i) names << sets->itemText(i);
    // "ar" stands where "Ar" was, and "Neon lamp" has moved up into the deleted row.
    QCOMPARE(names, (QStringList{"Hg", "ar", "Hg Ar", "Neon lamp"}));
    Control<QTabWidget>(*w, "PgCtrlCtrl")->setCurrentIndex(1);
    // Qt sends this signal for a choice by the user and not for setCurrentIndex, so the test sends
    // it itself.
    emit sets->activated(1);
    const TWavCalibTable &table = w->FrameDisplay()->WavCalib().Session().Table();
    // One row shows that the lines of "ar" came back and not the two that "Ar" once had.
    QCOMPARE(table.Rows(), 1);
    QCOMPARE(table.Cell(0, 0), QStringLiteral("750.387"));
}

void TestFrameDisplay::viewButtonsSwitchPages() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    Button(*w, "TBtnViewTable")->trigger();
    QCOMPARE(d.Page(), TDisplayPage::Table);
    // The view buttons exclude one another, so switching one on has to switch the other off.
    QVERIFY(Button(*w, "TBtnViewTable")->isChecked() && !Button(*w, "TBtnViewGraph")->isChecked());
    Button(*w, "TBtnViewCIEGraph")->trigger();
    QCOMPARE(d.Page(), TDisplayPage::CIE);
    // These views give no colour values, so they cannot be chosen while the colour page is open.
    // Going back to the graph has to enable them again.
    for (int item : {0, 1, 2, 3, 6}) QVERIFY(!d.IsViewItemEnabled(item));
    QCOMPARE(d.DisplayKind(), int(dkDarkSubtracted)); // the calibrated view has no colour values
    Button(*w, "TBtnViewGraph")->trigger();
    QCOMPARE(d.Page(), TDisplayPage::Graph);
    for (int item : {0, 1, 2, 3, 6}) QVERIFY(d.IsViewItemEnabled(item));
}

void TestFrameDisplay::unitButtonSwitchesToWavelengths() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Every third pixel is shown: of 0 to 7 these are 0, 3 and 6.
    s.G.PixelModeSetting.Interval = 3;
    s.SetPixelMode(*w, 1);
    Button(*w, "TBtnGrabOnce")->trigger();
    w->AllowGuiUpdate();
    Frame(Flat(8, 5)).Deliver();
    QCOMPARE(d.MainChart().SeriesX(0), (std::vector<double>{0, 3, 6}));
    auto *unit = Control<QToolButton>(*w, "TBUnit");
    QVERIFY(unit->isEnabled());
    unit->click();
    QCOMPARE(s.G.ChartSetting.XUnit, std::uint8_t(1));
    // The same points in wavelengths, 400 + pixel. No new frame comes: the click redraws the one
    // that is there.
    QCOMPARE(d.MainChart().SeriesX(0), (std::vector<double>{400, 403, 406}));
    QCOMPARE(d.MainChart().AxisTitle(ChartAxis::Bottom), QStringLiteral("Wavelength(nm)"));
    // The bottom chart is not thinned out: its last point is pixel 7, at 407 nm.
    QCOMPARE(d.BtmChart().SeriesX(0).back(), 407.0);
}

void TestFrameDisplay::replaceData() {
    Session s;
    auto w = s.Open();
    TFrameDisplay &d = *w->FrameDisplay();
    // Smoothed data replaces a grabbed frame.
    Button(*w, "TBtnGrabOnce")->trigger();
    w->AllowGuiUpdate();
    Frame(Flat(8, 1)).Deliver();
    QSignalSpy refreshed(&d, &TFrameDisplay::refreshed);
    // Neither call may change anything: the dark is not a spectrum that can be replaced this way,
    // and an empty one would wipe out the grabbed frame.
    d.ReplaceData(Flat(8, 3), dkDark);
    d.ReplaceData({}, dkCalibrated);
    QCOMPARE(refreshed.count(), 0);
    d.ReplaceData(Flat(8, 3), dkCalibrated);
    QCOMPARE(refreshed.count(), 1);
    // The series itself is replaced and not just the curve, so a later save or redraw uses the new
    // values.
    QCOMPARE(s.G.Spectrometer->Series[0].Calib, Flat(8, 3));
    QCOMPARE(d.MainChart().SeriesY(0), Flat(8, 3));
    // The smoothing window opens on the shown spectrum, owned by the frame.
    d.TBClearClick();
    d.TBSmoothClick();
    QVERIFY(!d.findChild<TFrmSmoothDisplay *>()); // nothing drawn, nothing to smooth
    d.SelectView(dkRaw);
    // Redraws from the stored series without a new frame. Clearing emptied the chart but not the
    // data.
    d.RefreshDisplay(nullptr);
    Control<QToolButton>(*w, "TBSmooth")->click();
    auto *window = d.findChild<TFrmSmoothDisplay *>();
    QVERIFY(window && window->isVisible());
    // Assistive tools meet a window, not a filler.
    QCOMPARE(QAccessible::queryAccessibleInterface(window)->role(), QAccessible::Window);
    window->close();
    // The window is deleted through the event loop, some time after close returns, so the test
    // waits for it.
    QTRY_VERIFY(!d.findChild<TFrmSmoothDisplay *>()); // it frees itself
    QVERIFY(s.Messages.Informations.empty());
    s.G.Spectrometer->SetRefData(Flat(8, 9), false);
    d.SelectView(dkReference);
    d.TBSmoothClick();
    // The one message so far: the attempt on the cleared chart ended quietly, this one tells the
    // user why.
    QCOMPARE(s.Messages.Informations,
             std::vector<std::string>{"Smooth function does not perform on Reference/Dark Data"});
}

// The smoothing window always writes a .csv: the question before replacing
// a file names that file, and only that file is asked about.
void TestFrameDisplay::smoothingSaveAsksAboutTheCsvFile() {
    Session s;
    const std::filesystem::path out = s.Folder.Work / "out";
    std::filesystem::create_directories(out);
    kv::WriteFileAtomically(out / "f6.txt", "keep me");
    // The window is given this by name and works on it, so it is declared first and outlives the
    // window.
    TSmoothSetting setting;
    const kv::T1DRealArray data = Flat(8, 3);
    TFrmSmoothDisplay window(s.Ctx, setting, out, nullptr, nullptr);
    window.SetSource(data, QStringLiteral("S1"), dkRaw);
    // Smooths before saving, so that there is a result to write.
    window.TBtnSmoothClick();
    QStringList questions;
    bool yes = false;
    // Handles both dialogs of a save, first the file chooser and then the question. Anything that
    // is not a file chooser is taken to be the message box.
    s.Dialogs.Play = [&](QDialog &dialog) {
        if (auto *files = qobject_cast<QFileDialog *>(&dialog)) {
            // The dialog asks nothing itself: its own question would name
            // the typed file.
            if (!files->testOption(QFileDialog::DontConfirmOverwrite)) questions << QStringLiteral("dialog");
            files->selectFile(QString::fromStdString((out / "f6.txt").string()));
            return int(QDialog::Accepted);
        }
        questions << static_cast<QMessageBox &>(dialog).text();
        return int(yes ? QMessageBox::Yes : QMessageBox::No);
    };
    window.MenuSaveAllClick(); // f6.csv is new: nothing to ask
    // The existing f6.txt is not the file that will be written, so it raises no question.
    QCOMPARE(questions, QStringList{});
    QVERIFY(std::filesystem::exists(out / "f6.csv"));
    QCOMPARE(kv::ReadFileBytes(out / "f6.txt"), std::string("keep me"));
    kv::WriteFileAtomically(out / "f6.csv", "keep me");
    window.MenuSaveAllClick();
    // The list is compared as a whole: one question, naming the .csv, and no "dialog" entry from a
    // chooser that would have asked as well.
    QCOMPARE(questions, QStringList{QStringLiteral("f6.csv already exists.\nDo you want to replace it?")});
    QCOMPARE(kv::ReadFileBytes(out / "f6.csv"), std::string("keep me"));
    yes = true;
    window.MenuSaveAllClick();
    // With Yes the same save goes through; the content merely has to differ from the old text.
    QVERIFY(kv::ReadFileBytes(out / "f6.csv") != "keep me");
}

// The window as the user sees it after a few frames, kept for people to look at.
void TestFrameDisplay::picture() {
    // 512 pixels, so that the peaks look like a spectrum and not like a few corners.
    Session s(512);
    auto w = s.Open();
    w->resize(1280, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    for (int k = 0; k < 3; ++k) {
        std::vector<double> v(512);
        // Series k gets a peak of 20000 over a base of 1000, at pixel 150 + 100 * k, so at 150,
        // 250 and 350. Each curve is raised by another 40 so that the base lines can be told
        // apart.
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = 1000 + 20000 * std::exp(-std::pow((double(i) - 150 - 100 * k) / 12.0, 2)) + 40 * k;
        Button(*w, "TBtnGrabOverLay")->trigger();
        w->AllowGuiUpdate();
        Frame(v, v).Deliver();
    }
    QCoreApplication::processEvents(); // the layouts and the queued redraws
    // The picture goes to the folder named in the environment, or else to the current one. The
    // folder has to exist: save does not create it, and the test would fail.
    const QString folder = qEnvironmentVariable("KV_ARTEFACTS_DIR", QStringLiteral("."));
    QVERIFY(w->grab().save(folder + QStringLiteral("/frame_display_overlay.png")));
}

QTEST_MAIN(TestFrameDisplay)
#include "test_frame_display.moc"
