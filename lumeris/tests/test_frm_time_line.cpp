// The time-line window on the recording fake library, on the offscreen
// platform: its controls, what the edits accept, a series run by the
// window's own timers, the folder conversion stopped and closed mid-way,
// and pictures of its pages for people to look at.
#include "artefacts.h"
#include "delivered_frame.h"
#include "fake_quellan.h"
#include "frm_time_line.h"
#include "gui_fakes.h"
#include "spectrometer.h"
#include "timeline_fakes.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

// One test's window with its spectrometer on the fake library.
struct Session {
    // The order matters: SetPaths comes first because the directories, the spectrometer and the
    // save path all read the paths it sets. The fake's pixel count and wavelength coefficients are
    // in place before the spectrometer is built on it.
    Session() {
        G.SetPaths(Folder.Work);
        fs::create_directories(G.AppDataPath);
        fs::create_directories(G.DataPath);
        Quellan.Property.PixelCount = 4;
        Quellan.HasWavCal = true;
        Quellan.WavCoefs = {360, 1, 0, 0, -360, 1, 0, 0};
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl, G.AppDataPath});
        G.Spectrometer->Exposure = 1000; // pacing down to 28 ms
        // The path is kept as a string with a closing slash. This folder is only named here, not
        // created like the two above.
        G.TimeLineCtrl.SavePath = (G.DataPath / "series").string() + "/";
        G.TimeLineCtrl.SaveName = "Data";
        // The window comes last, when G already holds its spectrometer and its save settings.
        Window = std::make_unique<TFrmTimeLine>(G, Grab, TimeLineFormContext{Quellan, Messages, Dialogs});
    }

    // Looks a control up by object name and type together, so a control of another class is not
    // found either. qFatal ends the whole test program, which is why callers use the result
    // without a null check.
    template <class T> T *Find(const char *Name) const {
        T *w = Window->findChild<T *>(QLatin1String(Name));
        if (!w) qFatal("no control %s", Name);
        return w;
    }

    // Plays the library's part: hands Grab one frame of device 1 with the same value in all four
    // pixels. The pixel count matches the one set on the fake, as a frame of another size would be
    // dropped.
    void Deliver(double Value) {
        Frame f({Value, Value, Value, Value});
        TSpectrometerFrameProperty prop{1, 1000, 0, 0, 0, 0, 0};
        Grab.OnDeviceFrame(0, 4, &prop, f.Records, 31);
    }

    WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    FakeTimeLineDialogs Dialogs;
    CountingGrabView GrabView;
    SystemClock Clock;
    AppGlobals G;
    // Built from the members above it, so it must stay below them. G has no spectrometer yet at
    // this point; the constructor body adds it.
    GrabController Grab{G, Quellan, GrabView, Clock};
    // Declared last so that it is destroyed first, while the controller, the globals and the fakes
    // it was given still exist.
    std::unique_ptr<TFrmTimeLine> Window;
};

// Writes Data_1.dat to Data_<Count>.dat, each with values that tell the frame and the pixel apart.
// Frame 2, for example, holds 20, 21, 24 and 29.
void WriteFrames(const fs::path &Folder, int Count) {
    fs::create_directories(Folder);
    const double axis[] = {500, 510, 520, 530};
    for (int n = 1; n <= Count; ++n) {
        TimeLineFrameRecord r = MakeTimeLineHeader(4, 1000, 1, dkCalibrated, axis);
        for (int i = 0; i < 4; ++i) r.Values[static_cast<std::size_t>(i)] = n * 10 + i * i;
        WriteTimeLineRecord(TimeLineFileName(Folder, "Data", n), r, kv::Durability::Deferred);
    }
}

// QVERIFY returns only from the function it stands in. A picture that cannot be kept marks the
// test as failed, but the calling test goes on to its next step.
void SavePicture(QWidget &W, const QString &Name) { QVERIFY(KeepPicture(W, Name)); }

} // namespace

// Qt Test runs the private slots in the order they are declared. Each one builds its own Session,
// so no settings, files or window state pass from one to the next.
class TestFrmTimeLine : public QObject {
    Q_OBJECT

  private slots:
    void controlsCarryTheirNamesAndCaptions();
    void editsRefuseValuesOutOfRange();
    void showAppliesTheSettings();
    void seriesRunsOnTheWindowsTimers();
    void conversionStopsOnRequestAndOnClose();
    void picturesOfThePages();
};

// The window is not shown here, so the names, captions and default texts checked are those it has
// from its construction.
void TestFrmTimeLine::controlsCarryTheirNamesAndCaptions() {
    Session s;
    QCOMPARE(s.Window->windowTitle(), QStringLiteral("Time Line"));
    auto *pages = s.Find<QTabWidget>("PageControlTimeLine");
    QCOMPARE(pages->tabText(0), QStringLiteral("Save"));
    QCOMPARE(pages->tabText(1), QStringLiteral("Load"));
    QCOMPARE(pages->tabText(2), QStringLiteral("Timeline Tools"));
    for (const char *name : {"EditSavePath",
                             "TbtnOpenSaveDiag",
                             "EditSaveName",
                             "EditFrameCount",
                             "ToolBtnStart",
                             "ToolBtnStop",
                             "ProgressBarTimeline",
                             "CheckBoxShowDataFlag",
                             "EditStatus",
                             "PanelMoreSetting",
                             "RadioGroupTrigger",
                             "PanelInternalTrigger",
                             "EditStartHour",
                             "EditStartMinute",
                             "EditStartSecond",
                             "RadioGroupPacer",
                             "PanelInternalPacer",
                             "EditInterPacer",
                             "EditLoadPath",
                             "TBtnOpenLoadDiag",
                             "EditLoadname",
                             "CheckBoxLoadDataOnChart",
                             "EditLoadTimeIntvl",
                             "BtnLoadContinuous",
                             "BtnLoadStop",
                             "BtnLoadPrevious",
                             "BtnLoadNext",
                             "EditLoadStatus",
                             "Chart1",
                             "TBtnxUnit",
                             "RdSelectFolder",
                             "RdSelectFile",
                             "btnStartConvert",
                             "MemoConvert"})
        QVERIFY2(s.Window->findChild<QWidget *>(QLatin1String(name)), name);
    QCOMPARE(s.Find<QAbstractButton>("btnStartConvert")->text(), QStringLiteral("Select and Start"));
    QCOMPARE(s.Find<QAbstractButton>("CheckBoxShowDataFlag")->text(), QStringLiteral("Show Data On MainChart"));
    QCOMPARE(s.Find<QGroupBox>("RadioGroupTrigger")->title(), QStringLiteral("Start Signal Type"));
    QCOMPARE(s.Find<QGroupBox>("RadioGroupPacer")->title(), QStringLiteral("Pacer Selection"));
    QCOMPARE(s.Find<QGroupBox>("PanelInternalPacer")->title(), QStringLiteral("Internal Pacer Setting"));
    // These two defaults are why editsRefuseValuesOutOfRange clears an edit before it types into
    // it.
    QCOMPARE(s.Find<QLineEdit>("EditInterPacer")->text(), QStringLiteral("1"));
    QCOMPARE(s.Find<QLineEdit>("EditLoadTimeIntvl")->text(), QStringLiteral("1.0"));
    // Everything the user works with says what it is to assistive tools.
    for (QWidget *w : s.Window->findChildren<QWidget *>()) {
        // The kinds of widget a user works with. The chart is none of these classes, so it is let
        // in by its name.
        const bool control = qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w) ||
                             qobject_cast<QSpinBox *>(w) || qobject_cast<QProgressBar *>(w) ||
                             qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QGroupBox *>(w) ||
                             w->objectName() == QLatin1String("Chart1");
        // Names with this prefix belong to helper widgets that Qt creates inside its own controls.
        if (!control || w->objectName().startsWith(QLatin1String("qt_"))) continue;
        if (w->parentWidget() && w->parentWidget()->inherits("QSpinBox")) continue; // its own edit
        // A tab bar owns the buttons that scroll its tabs; they are Qt's, not the window's.
        if (w->parentWidget() && w->parentWidget()->inherits("QTabBar")) continue;
        QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

// Types each text key by key. A key that would make the text unacceptable is refused and the ones
// after it are still tried, so "1.5.2" loses only its second point and becomes "1.52", and "1e3"
// becomes "13". A comma does pass in the pacer edit.
void TestFrmTimeLine::editsRefuseValuesOutOfRange() {
    Session s;
    struct Case {
        const char *Edit;
        const char *Typed;
        const char *Kept;
    } cases[] = {
        {"EditFrameCount", "-5", "5"},
        {"EditFrameCount", "12x", "12"},
        {"EditFrameCount", "99999999999", "999999999"},
        {"EditFrameCount", "1.5", "15"},
        {"EditInterPacer", "100000", "10000"},
        {"EditInterPacer", "0.0005", "0.000"},
        {"EditInterPacer", "-1", "1"},
        {"EditInterPacer", "1.5.2", "1.52"},
        {"EditInterPacer", "2,5", "2,5"},
        {"EditLoadTimeIntvl", "7000", "700"},
        {"EditLoadTimeIntvl", "1e3", "13"},
    };
    for (const Case &c : cases) {
        auto *edit = s.Find<QLineEdit>(c.Edit);
        // Without this the keys would be added to the default or to what the case before left
        // behind.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.Typed));
        QVERIFY2(edit->text() == QLatin1String(c.Kept),
                 qPrintable(QStringLiteral("%1 after %2: %3").arg(c.Edit, c.Typed, edit->text())));
    }
    auto *hour = s.Find<QSpinBox>("EditStartHour");
    // Hours, minutes and seconds are bounded by the spin boxes themselves, so their limits are
    // read instead of typed against.
    QCOMPARE(hour->maximum(), 23);
    QCOMPARE(s.Find<QSpinBox>("EditStartMinute")->maximum(), 59);
    QCOMPARE(s.Find<QSpinBox>("EditStartSecond")->maximum(), 59);
}

void TestFrmTimeLine::showAppliesTheSettings() {
    Session s;
    // The settings change after the window was built, so the controls can only have them from
    // show().
    auto &c = s.G.TimeLineCtrl;
    c.TotalCount = 7;
    c.TriggerKind = 1;
    c.PacerKind = 1;
    c.LoadPath = "/somewhere/";
    s.Window->show();
    QCOMPARE(s.Find<QLineEdit>("EditFrameCount")->text(), QStringLiteral("7"));
    QCOMPARE(s.Find<QLineEdit>("EditLoadname")->text(), QStringLiteral("Data"));
    QCOMPARE(s.Find<QLineEdit>("EditLoadPath")->text(), QStringLiteral("/somewhere/"));
    // Trigger kind 1 shows the start-time panel, while pacer kind 1 hides the interval panel.
    QVERIFY(s.Find<QWidget>("PanelInternalTrigger")->isVisible());
    QVERIFY(!s.Find<QWidget>("PanelInternalPacer")->isVisible());
    QVERIFY(!s.Find<QWidget>("EditStatus")->isVisible());
    // Now the other way round: a click must reach the settings as well as the panels. Pacer kind 0
    // brings the interval panel back, and trigger kind 2 hides the start time.
    s.Find<QAbstractButton>("RadioPacerInternal")->click();
    QCOMPARE(c.PacerKind, 0);
    QVERIFY(s.Find<QWidget>("PanelInternalPacer")->isVisible());
    s.Find<QAbstractButton>("RadioTriggerExternal")->click();
    QCOMPARE(c.TriggerKind, 2);
    QVERIFY(!s.Find<QWidget>("PanelInternalTrigger")->isVisible());
    s.Window->reject();
}

// Three frames 50 ms apart, delivered as the library would while the
// window's pacer runs; the window ends the series by itself.
void TestFrmTimeLine::seriesRunsOnTheWindowsTimers() {
    Session s;
    s.Window->show();
    s.Find<QLineEdit>("EditFrameCount")->setText(QStringLiteral("3"));
    // The edit takes seconds, so 0.05 is the 50 ms the check on the time stamps below counts with.
    s.Find<QLineEdit>("EditInterPacer")->setText(QStringLiteral("0.05"));
    QTimer frames;
    double value = 0;
    // A frame every 5 ms is about ten per pacer interval, so the series has to choose among them.
    // The mode check keeps frames from arriving before the start or after the end, when no
    // time-line grab runs.
    QObject::connect(&frames, &QTimer::timeout, [&] {
        if (s.G.GrabMode == TGrabMode::TimeLine) s.Deliver(++value);
    });
    frames.start(5);
    QTest::mouseClick(s.Find<QAbstractButton>("ToolBtnStart"), Qt::LeftButton);
    // The click is handled before mouseClick returns, so the running state, the Pause name and the
    // locked settings can be checked without waiting.
    QCOMPARE(s.Window->Controller().State(), TimeLineState::Running);
    QCOMPARE(s.Find<QWidget>("ToolBtnStart")->accessibleName(), QStringLiteral("Pause"));
    QVERIFY(!s.Find<QWidget>("PanelMoreSetting")->isEnabled());
    // The wait also runs the event loop, without which neither the frame timer nor the window's
    // pacer would fire.
    QTRY_VERIFY_WITH_TIMEOUT(s.Window->Controller().State() == TimeLineState::Idle, 10000);
    // Waited for on its own, so the test does not depend on the bar being up to date at the moment
    // the state turns idle.
    QTRY_COMPARE_WITH_TIMEOUT(s.Find<QProgressBar>("ProgressBarTimeline")->value(), 3, 10000);
    frames.stop();
    QCOMPARE(s.Find<QProgressBar>("ProgressBarTimeline")->maximum(), 3);
    QCOMPARE(s.Find<QWidget>("ToolBtnStart")->accessibleName(), QStringLiteral("Start"));
    QVERIFY(s.Find<QWidget>("PanelMoreSetting")->isEnabled());
    const fs::path folder = s.G.TimeLineCtrl.SavePath;
    // Exactly three files, although far more frames were delivered than were asked for.
    QCOMPARE(ListTimeLineFiles(folder), (std::vector<std::string>{"Data_1.dat", "Data_2.dat", "Data_3.dat"}));
    // Paced, not one after the other: frame n no earlier than its tick,
    // n - 1 intervals after the first (the stamps are whole milliseconds).
    const auto taken = [&](int N) { return ReadTimeLineFrame(folder / ("Data_" + std::to_string(N) + ".dat")).Time; };
    for (int n = 2; n <= 3; ++n) {
        // Time counts in days, and a day has 86400000 ms. Frame 3 must come at least 2 * 50 - 2 =
        // 98 ms after the first; the 2 ms allow for the rounding of both stamps. There is no upper
        // limit, so a slow machine does not fail the test.
        const double afterFirstMs = (taken(n) - taken(1)) * 86400000.0;
        QVERIFY2(afterFirstMs >= (n - 1) * 50 - 2,
                 qPrintable(QStringLiteral("frame %1 came %2 ms after the first").arg(n).arg(afterFirstMs)));
    }
    QVERIFY(s.Messages.Errors.empty());
    s.Window->reject();
}

void TestFrmTimeLine::conversionStopsOnRequestAndOnClose() {
    Session s;
    const fs::path folder = s.G.DataPath / "many";
    // Far more files than the few converted before each interruption, so neither run reaches its
    // end by itself.
    WriteFrames(folder, 300);
    s.Dialogs.Folder = folder.string();
    s.Window->show();
    auto *button = s.Find<QAbstractButton>("btnStartConvert");
    auto *memo = s.Find<QPlainTextEdit>("MemoConvert");
    auto *progress = s.Find<QProgressBar>("ProgressBarConvert");
    // The user acts while the worker waits for its line to be shown.
    std::function<void(int)> at;
    // One connection serves both runs; at is exchanged between them to choose when and how the
    // user steps in.
    QObject::connect(progress, &QProgressBar::valueChanged, [&](int Done) {
        if (at) at(Done);
    });
    const auto lines = [&] { return memo->toPlainText().split(u'\n', Qt::SkipEmptyParts).size(); };

    at = [&](int Done) {
        // The zero timer puts the click off until the event loop runs again, so it does not happen
        // inside the handler of valueChanged.
        if (Done == 3) QTimer::singleShot(0, button, &QAbstractButton::click); // Stop
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Stop"));
    QTRY_COMPARE_WITH_TIMEOUT(button->text(), QStringLiteral("Select and Start"), 10000);
    QVERIFY(!s.Window->Controller().Converting());
    // Three lines, and the line of the file that was in hand when the stop came.
    const auto stopped = lines();
    QVERIFY2(stopped == 3 || stopped == 4, qPrintable(QString::number(stopped)));
    int texts = 0;
    // Each converted file gets a .txt beside it, so the number of texts must equal the number of
    // lines shown.
    for (const auto &e : fs::directory_iterator(folder)) texts += e.path().extension() == ".txt";
    QCOMPARE(texts, stopped);
    QCOMPARE(progress->maximum(), 300);
    QVERIFY(memo->toPlainText().startsWith(QString::fromStdString((folder / "Data_1.dat").string()) +
                                           QStringLiteral("- Converted.")));

    // The second run goes over the same folder again. Replacing at also removes the click at 3,
    // which would stop this run too early.
    at = [&](int Done) {
        if (Done == 5) QTimer::singleShot(0, s.Window.get(), &QDialog::reject);
    };
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!s.Window->isVisible(), 10000);
    // Closed mid-way: the worker has stopped and is joined, nothing follows.
    QVERIFY(!s.Window->Controller().Converting());
    QCOMPARE(button->text(), QStringLiteral("Select and Start"));
    const auto closed = lines();
    // The memo is not cleared between the runs, so the new lines are added to the old: after 3
    // lines from the first run there are now 8 or 9. The extra one is again the file in hand.
    QVERIFY2(closed == stopped + 5 || closed == stopped + 6, qPrintable(QString::number(closed)));
    // Whatever the joined worker posted before it ended is handled now.
    QCoreApplication::sendPostedEvents();
    // A line that arrived only now would mean the closed window was still being written to.
    QCOMPARE(lines(), closed);
}

void TestFrmTimeLine::picturesOfThePages() {
    Session s;
    WriteFrames(s.G.DataPath / "replay", 2);
    // Set before the window is shown, since show() is what carries the settings into the controls.
    s.G.TimeLineCtrl.LoadPath = (s.G.DataPath / "replay").string() + "/";
    s.Window->resize(640, 600);
    s.Window->show();
    auto *pages = s.Find<QTabWidget>("PageControlTimeLine");
    SavePicture(*s.Window, QStringLiteral("time_line_save.png"));
    s.G.TimeLineCtrl.TriggerKind = 1;
    // A setting changed while the window is open does not reach the controls by itself. Closing
    // and showing it again applies the trigger kind, so the second picture has the start-time
    // panel.
    s.Window->reject();
    s.Window->show();
    SavePicture(*s.Window, QStringLiteral("time_line_save_timer.png"));
    pages->setCurrentIndex(1);
    QTest::mouseClick(s.Find<QAbstractButton>("BtnLoadNext"), Qt::LeftButton);
    QTest::mouseClick(s.Find<QAbstractButton>("BtnLoadNext"), Qt::LeftButton);
    // Loading starts before the first file, so two clicks lead to Data_2.
    QCOMPARE(s.Window->Controller().LoadIndex(), 2);
    QTest::mouseClick(s.Find<QAbstractButton>("TBtnxUnit"), Qt::LeftButton);
    // The last pixel of frame 2 is 2 * 10 + 3 * 3 = 29; changing the x unit must leave the values
    // alone.
    QCOMPARE(s.Window->Controller().LoadedFrame().Values.at(3), 29.0);
    QVERIFY(s.Find<QLineEdit>("EditLoadStatus")->text().endsWith(QStringLiteral("Data_2.dat loaded!")));
    SavePicture(*s.Window, QStringLiteral("time_line_load.png"));
    pages->setCurrentIndex(2);
    s.Find<QAbstractButton>("RdSelectFile")->click();
    s.Dialogs.File = (s.G.DataPath / "replay" / "Data_1.dat").string();
    QTest::mouseClick(s.Find<QAbstractButton>("btnStartConvert"), Qt::LeftButton);
    // A single file is converted within the click, so the memo is read without waiting. Its line
    // ends in an exclamation mark, where the lines of a folder end in a full stop.
    QCOMPARE(s.Find<QPlainTextEdit>("MemoConvert")->toPlainText(),
             QString::fromStdString(*s.Dialogs.File) + QStringLiteral("- Converted!"));
    SavePicture(*s.Window, QStringLiteral("time_line_tools.png"));
    s.Window->reject();
}

// The Q_OBJECT class is defined in this source file and not in a header, so the generated moc code
// has to be included after it.
QTEST_MAIN(TestFrmTimeLine)
#include "test_frm_time_line.moc"
