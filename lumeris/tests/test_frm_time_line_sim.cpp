// The time-line window on the real spectrometer library over the simulated
// bus ("known-light": a noiseless 3648-pixel spectrometer whose every value
// is known): a five-frame series is taken at its pacer, written, replayed
// in order, and its text form compared with a golden file.
#include "frm_time_line.h"
#include "gui_fakes.h"
#include "kv_text_files.h"
#include "quellan_api.h"
#include "spectrometer.h"
#include "timeline_fakes.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstring>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

GrabController *FrameTarget = nullptr;

extern "C" void ForwardFrame(std::int32_t FrameType, std::int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                             TFrameArrayRecord *const *Frames, std::int32_t FramesHigh) {
    if (FrameTarget) FrameTarget->OnDeviceFrame(FrameType, PixelCount, Prop, Frames, FramesHigh);
}

constexpr std::int32_t ExposureUs = 2000;

// The text form without its date line, which says when the frame was taken.
std::string WithoutDate(std::string Text) {
    std::size_t start = 0;
    for (int line = 0; line < 2; ++line) start = Text.find('\n', start) + 1;
    return Text.erase(start, Text.find('\n', start) + 1 - start);
}

// Device 1 of the library bound as the main window binds it, with the frame
// dispatch and the time-line window on top.
struct Session {
    Session() {
        G.SetPaths(Folder.Work);
        fs::create_directories(G.AppDataPath);
        fs::create_directories(G.DataPath);
        IQuellan &quellan = QuellanLibrary();
        G.DeviceCount = quellan.InitDevice(0);
        if (G.DeviceCount < 1) return;
        std::array<char, 17> module{}, serial{};
        quellan.GetDeviceModuleNoSerialNo(1, module.data(), serial.data());
        module.back() = serial.back() = '\0';
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, module.data(), serial.data()},
            TSpectrometerEnv{quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl, G.AppDataPath});
        quellan.SetDeviceActiveStatus(1, 1);
        G.Spectrometer->SetExposureTime(ExposureUs);
        G.Spectrometer->SetAverageFrameNum(1);
        FrameTarget = &Grab;
        quellan.InstallDeviceFrameHooker(1, ForwardFrame);
        Window = std::make_unique<TFrmTimeLine>(G, Grab, TimeLineFormContext{quellan, Messages, Dialogs});
    }
    ~Session() {
        Window.reset();
        FrameTarget = nullptr;
        QuellanLibrary().UnInitDevice();
    }

    template <class T> T *Find(const char *Name) const {
        T *w = Window->findChild<T *>(QLatin1String(Name));
        if (!w) qFatal("no control %s", Name);
        return w;
    }
    void Click(const char *Name) { QTest::mouseClick(Find<QWidget>(Name), Qt::LeftButton); }

    WorkFolder Folder;
    FakeUserMessages Messages;
    FakeTimeLineDialogs Dialogs;
    CountingGrabView GrabView;
    SystemClock Clock;
    AppGlobals G;
    GrabController Grab{G, QuellanLibrary(), GrabView, Clock};
    std::unique_ptr<TFrmTimeLine> Window;
};

} // namespace

class TestFrmTimeLineSim : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void fiveFramesAreTakenSavedAndReplayed();

  private:
    QTemporaryDir Runtime_;
};

void TestFrmTimeLineSim::initTestCase() {
    QVERIFY(Runtime_.isValid());
    qputenv("XDG_RUNTIME_DIR", Runtime_.path().toLocal8Bit());
}

void TestFrmTimeLineSim::fiveFramesAreTakenSavedAndReplayed() {
    Session s;
    QVERIFY(s.G.Spectrometer);
    QCOMPARE(s.G.Spectrometer->PixelCount, 3648);
    const fs::path folder = s.G.DataPath / "series";

    // As the main window's time-line button does, with raw counts on display.
    QVERIFY(!PrepareTimeLineGrab(s.G.TimeLineCtrl, dkRaw));
    s.Window->show();
    s.Dialogs.Folder = folder.string();
    s.Click("TbtnOpenSaveDiag");
    s.Find<QLineEdit>("EditSaveName")->setText(QStringLiteral("Data"));
    s.Find<QLineEdit>("EditFrameCount")->setText(QStringLiteral("5"));
    s.Find<QLineEdit>("EditInterPacer")->setText(QStringLiteral("0.2"));
    s.Click("ToolBtnStart");
    QCOMPARE(s.Window->Controller().State(), TimeLineState::Running);
    QTRY_VERIFY_WITH_TIMEOUT(s.Window->Controller().State() == TimeLineState::Idle, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(s.Find<QProgressBar>("ProgressBarTimeline")->value(), 5, 10000);
    QVERIFY2(s.Messages.Errors.empty(), s.Messages.Errors.empty() ? "" : s.Messages.Errors[0].c_str());

    // Exactly five files, in the record layout.
    QCOMPARE(ListTimeLineFiles(folder),
             (std::vector<std::string>{"Data_1.dat", "Data_2.dat", "Data_3.dat", "Data_4.dat", "Data_5.dat"}));
    const TSpectrometer &spectrometer = *s.G.Spectrometer;
    std::vector<double> times;
    for (int n = 1; n <= 5; ++n) {
        const fs::path file = TimeLineFileName(folder, "Data", n);
        const std::string bytes = kv::ReadFileBytes(file);
        QCOMPARE(bytes.size(), std::size_t{58400});
        TimeLineFrameRecord r;
        std::memcpy(&r, bytes.data(), sizeof r);
        QCOMPARE(std::memcmp(bytes.data(), "LTVK", 4), 0);
        QCOMPARE(r.Version, std::uint16_t{220});
        QCOMPARE(r.Reserved1, std::uint16_t{0});
        QCOMPARE(r.Reserved2, std::uint16_t{1});
        QCOMPARE(r.PixelCount, std::uint16_t{3648});
        QCOMPARE(r.Exposure, ExposureUs);
        QCOMPARE(r.Averages, std::uint16_t{1});
        QCOMPARE(r.DataKind, std::uint16_t{dkRaw});
        QCOMPARE(r.Reserved3, std::uint32_t{0});
        QVERIFY(std::equal(spectrometer.Wavelengths.begin(), spectrometer.Wavelengths.end(), r.Wavelengths.begin()));
        // Pixel p sees 300 + p/4 nm, which gives nm/8 counts per ms over a
        // dark level of 1000.
        for (int p : {0, 1000, 3647}) {
            const double expected = 1000 + (300 + p / 4.0) / 8 * ExposureUs / 1000;
            QVERIFY2(std::abs(r.Values[static_cast<std::size_t>(p)] - expected) < 1,
                     qPrintable(QStringLiteral("pixel %1: %2").arg(p).arg(r.Values[static_cast<std::size_t>(p)])));
        }
        times.push_back(r.Time);
    }
    // One frame per pacer tick: frame n no earlier than its tick, n - 1
    // intervals of 200 ms after the first (the stamps are whole milliseconds).
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double afterFirstMs = (times[i] - times[0]) * 86400000.0;
        QVERIFY2(afterFirstMs >= static_cast<double>(i) * 200 - 2,
                 qPrintable(QStringLiteral("frame %1 came %2 ms after the first").arg(i + 1).arg(afterFirstMs)));
    }

    // The Load page shows them in the order they were taken.
    s.Find<QTabWidget>("PageControlTimeLine")->setCurrentIndex(1);
    s.Click("TBtnOpenLoadDiag");
    s.Find<QLineEdit>("EditLoadname")->setText(QStringLiteral("Data"));
    for (int n = 1; n <= 5; ++n) {
        s.Click("BtnLoadNext");
        QCOMPARE(s.Window->Controller().LoadIndex(), n);
        QCOMPARE(s.Window->Controller().LoadedFrame().Time, times[static_cast<std::size_t>(n - 1)]);
        QVERIFY(s.Find<QLineEdit>("EditLoadStatus")->text().endsWith(QStringLiteral("Data_%1.dat loaded!").arg(n)));
    }
    s.Click("BtnLoadNext");
    QVERIFY(!s.Find<QWidget>("BtnLoadNext")->isEnabled());

    // Their text form is the golden one, whatever the date.
    const std::string golden = kv::ReadFileBytes(TIMELINE_GOLDEN_TEXT);
    for (int n = 1; n <= 5; ++n) {
        const fs::path file = TimeLineFileName(folder, "Data", n);
        QVERIFY(ConvertTimeLineFile(file));
        const std::string text = kv::ReadFileBytes(fs::path(file).replace_extension(".txt"));
        if (WithoutDate(text) != WithoutDate(golden)) {
            const QByteArray dir = qgetenv("KV_ARTEFACTS_DIR");
            if (!dir.isEmpty()) kv::WriteFileAtomically(fs::path(dir.toStdString()) / "timeline_known_light.txt", text);
            QFAIL(qPrintable(QStringLiteral("Data_%1.txt differs from the golden text").arg(n)));
        }
    }
    s.Window->reject();
}

QTEST_MAIN(TestFrmTimeLineSim)
#include "test_frm_time_line_sim.moc"
