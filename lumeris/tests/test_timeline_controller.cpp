// The time-line window's logic on the recording library, with timers and a
// clock the test moves by hand. Frames come through the frame dispatch, as
// the library would deliver them; the files are written by the real writer
// thread, whose reports the test runs as the GUI thread would.
#include "timeline_controller.h"

#include "delivered_frame.h"
#include "spectrometer_fixture.h"
#include "timeline_fakes.h"

#include "kv_test_folders.h"
#include "kv_test_task_queue.h"

namespace lumeris::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Hand-driven timer: Start only records the interval and handler, and nothing runs until a test
// calls Fire. A tick leaves the timer active, as a repeating timer would, so it goes inactive only
// when Stop is called. Starts counts every Start, which lets a test see a restart even when the
// interval stays the same.
class FakeTimer final : public ITimer {
  public:
    void Start(int Ms, std::function<void()> H) override {
        ++Starts;
        Interval = Ms;
        Handler = std::move(H);
        Active = true;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    // One tick, as the event loop would run it.
    void Fire() {
        ASSERT_TRUE(Active) << "a stopped timer does not tick";
        // The handler is called through a copy because it may call Start again on this very timer.
        // That would assign a new function to Handler and destroy the one still running.
        const auto h = Handler;
        h();
    }
    int Interval = 0;
    int Starts = 0;
    bool Active = false;
    std::function<void()> Handler;
};

class FakeWallClock final : public IWallClock {
  public:
    kv::CivilDateTime LocalNow() const override { return Now; }
    // Only the time of day changes; the date stays at that of Now, so tests cannot cross midnight
    // with this.
    void At(int H, int M, int S) { Now.Hour = H, Now.Minute = M, Now.Second = S; }
    kv::CivilDateTime Now{2024, 5, 6, 10, 0, 0, 0};
};

// Errors and plain information land in one list in the order shown, so a check on Shown covers
// both kinds and also proves that no further message came.
class FakeMessages final : public IUserMessages {
  public:
    void Error(std::string_view T) override { Shown.emplace_back(T); }
    void Information(std::string_view T) override { Shown.emplace_back(T); }
    std::vector<std::string> Shown;
};

// Stands in for both pages of the window. Save and Load act as the edit fields: the tests type
// into them, the controller reads them through SaveInputs and LoadInputs, and its setters write
// back into the same members. A value the controller corrects is therefore what it reads at the
// next click.
class FakeView final : public ITimeLineView {
  public:
    TimeLineSaveInputs SaveInputs() const override { return Save; }
    void ShowSettings(const TTimeLineFuncCtrl &C) override {
        Save.FrameCount = std::to_string(C.TotalCount);
        // One name goes to both pages, so the load page is already set to the series being saved.
        // The pacer interval and the start time are not touched here and keep what the test typed.
        Save.SaveName = Load.LoadName = C.SaveName;
        Save.SavePath = C.SavePath;
        Load.LoadPath = C.LoadPath;
    }
    void SetSavePageEnabled(bool E) override { SavePageEnabled = E; }
    void ShowSavePage() override { Page = "Save"; }
    void ShowLoadPage() override { Page = "Load"; }
    void SetSettingsEnabled(bool E) override { SettingsEnabled = E; }
    void SetStartButton(TimeLineStartImage I, std::string_view H) override {
        Image = I;
        Hint = H;
    }
    void SetProgress(int V, int M) override { Progress = {V, M}; }
    void SetStatus(std::string_view T) override { Status = T; }
    void SetSavePath(std::string_view F) override { Save.SavePath = F; }
    void SetSaveName(std::string_view N) override { Save.SaveName = N; }
    void SetInterPacer(double S) override { Save.InterPacer = std::to_string(S); }
    void FocusFrameCount() override { ++FrameCountFocused; }
    TimeLineLoadInputs LoadInputs() const override { return Load; }
    void SetLoadPath(std::string_view F) override { Load.LoadPath = F; }
    void SetLoadName(std::string_view N) override { Load.LoadName = N; }
    void ShowLoadedFrame(const std::string &T, std::span<const double> X, std::span<const double> Y, bool) override {
        Title = T;
        // The spans are valid only for the length of the call, so the values are copied for the
        // checks that come later.
        ShownX.assign(X.begin(), X.end());
        ShownY.assign(Y.begin(), Y.end());
    }
    void SetLoadStatus(std::string_view T) override { LoadStatus = T; }
    void SetLoadButton(TimeLineLoadState S, std::string_view H) override {
        LoadButton = S;
        LoadHint = H;
    }
    void SetLoadPreviousEnabled(bool E) override { Previous = E; }
    void SetLoadNextEnabled(bool E) override { Next = E; }
    void SetXUnitEnabled(bool E) override { XUnit = E; }
    void SetConvertCaption(std::string_view C) override { ConvertCaption = C; }
    void AddConvertLine(const std::string &L) override { ConvertLines.push_back(L); }
    void SetConvertProgress(int D, int T) override { ConvertProgress = {D, T}; }

    TimeLineSaveInputs Save{"5", "Data", "1", 0, 0, 0, ""};
    TimeLineLoadInputs Load{"", "Data", "1.0"};
    bool SavePageEnabled = true, SettingsEnabled = true;
    std::string Page, Hint, Status, Title, LoadStatus, LoadHint, ConvertCaption;
    TimeLineStartImage Image = TimeLineStartImage::Start;
    // No real progress report has negative numbers, so -1 tells "not reported yet" from a report
    // of zero.
    std::pair<int, int> Progress{-1, -1}, ConvertProgress{-1, -1};
    int FrameCountFocused = 0;
    std::vector<double> ShownX, ShownY;
    TimeLineLoadState LoadButton = TimeLineLoadState::Idle;
    // These start enabled so that a later false proves the controller switched them off.
    bool Previous = true, Next = true, XUnit = true;
    std::vector<std::string> ConvertLines;
};

class FakeDisplay final : public ITimeLineDisplay {
  public:
    void ClearMainChart() override { ++Cleared; }
    void ShowOnMainChart(const std::string &T, std::span<const double>, std::span<const double> Y, bool) override {
        Title = T;
        // An empty frame gives -1, the same as no frame at all; tests therefore use other first
        // values.
        Y0 = Y.empty() ? -1 : Y[0];
    }
    int Cleared = 0;
    std::string Title;
    double Y0 = -1;
};

// Joins the real TimeLineController and GrabController to fakes for the device library, window,
// dialogs, timers and clocks. Two clocks are kept apart: SteadyClock drives the pacer schedule,
// Clock gives the start time of day and the time stamp in the files. Declaration order matters,
// since members are built from top to bottom and destroyed in reverse.
class TimeLineTest : public SpectrometerTest {
  protected:
    // The controllers are member initialisers, so they already exist when this body runs. The
    // spectrometer and the settings reach them later through the shared G and its TimeLineCtrl,
    // which is why the tests call FormShow after this setup.
    TimeLineTest() {
        UseNanometrePixels(4);
        G.Spectrometer = Make();
        G.Spectrometer->Exposure = 5000;
        G.Spectrometer->AverageCount = 4; // 52 ms between frames at least
        G.SetPaths(Work.path());
        // The folder is named but not created, so the first start in most tests raises the
        // question whether to make it.
        Ctrl.SavePath = (Work.path() / "series").string() + "/";
        Ctrl.DataKind = dkCalibrated;
        Ctrl.TotalCount = 5; // what the window shows at first
        Ctrl.SaveName = "Data";
        // Drops the library calls recorded during the setup, so Grabs and Stops count from zero in
        // each test.
        Quellan.Calls.clear();
    }

    // A frame delivered to the dispatch; Value fills every pixel.
    void Deliver(double Value, std::int32_t Trigger = 0) {
        // The four pixels get rising values, so Deliver(300) gives 300, 301, 302, 303 and the
        // first value of a file tells which delivery it came from.
        Frame f({Value, Value + 1, Value + 2, Value + 3});
        TSpectrometerFrameProperty prop{1, 100, 0, Trigger, 0, 0, 0};
        Grab.OnDeviceFrame(0, 4, &prop, f.Records, 31);
    }

    // Runs the writer's reports until N frames of the series are on disk.
    ::testing::AssertionResult Written(std::int32_t N) {
        // Writing happens on another thread and the count moves on when its reports run here, so a
        // test must wait on this before it opens a file. The limit of 20 s turns a lost report
        // into a failure instead of a hang.
        return Owner.run_until([&] { return Timeline->FramesWritten() >= N; }, 20s,
                               std::to_string(N) + " frames written");
    }

    std::vector<std::string> Files(const fs::path &Folder) const {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(Folder)) names.push_back(e.path().filename());
        // Directory iteration has no fixed order. Sorting is by plain text, which would put
        // Data_10 before Data_2, so the expected lists stay below ten frames.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::size_t Grabs() const { return Quellan.CallCount("StartFrameGrab"); }
    std::size_t Stops() const { return Quellan.CallCount("StopFrameGrab"); }

    // Declared first and so destroyed last: the folder must outlive the controller, whose writer
    // may still have files open in it.
    kv::test::TempFolder Work;
    AppGlobals G;
    TTimeLineFuncCtrl &Ctrl = G.TimeLineCtrl;
    CountingGrabView GrabView;
    ManualClock SteadyClock;
    GrabController Grab{G, Quellan, GrabView, SteadyClock};
    FakeMessages Messages;
    FakeTimeLineDialogs Dialogs;
    FakeView View;
    FakeDisplay Display;
    FakeTimer Pacer, StartWait, AutoLoad;
    FakeWallClock Clock;
    // Must be declared before Timeline, because the controller posts its reports here and has to
    // be gone before the queue is.
    kv::test::TaskQueue Owner;
    std::unique_ptr<TimeLineController> Timeline =
        std::make_unique<TimeLineController>(G, Grab, Ctrl,
                                             TimeLineSurroundings{Quellan, Messages, Dialogs, View, &Display, Pacer,
                                                                  StartWait, AutoLoad, Clock, Owner.poster()});
};

TEST(TimeLinePacer, MinimumIntervalFollowsExposureAndAverages) {
    EXPECT_EQ(MinPacerIntervalFor(1000, 1), 28);
    EXPECT_EQ(MinPacerIntervalFor(100000, 10), 1020);
    EXPECT_EQ(MinPacerIntervalFor(5000, 4), 52);
    // 6500000 * 1000 is 6.5e9, more than 32 bits can hold, so the product must be formed in a
    // wider type before it is divided.
    EXPECT_EQ(MinPacerIntervalFor(6500000, 1000), 6500020); // past 32 bits on the way
}

TEST(TimeLineButton, RefusesDarkAndReferenceAndStartsAfresh) {
    TTimeLineFuncCtrl c;
    c.TotalCount = 9;
    c.ShowOnMainChart = true;
    EXPECT_EQ(PrepareTimeLineGrab(c, dkDark), "Can not grab timeline for Dark or Ref!");
    EXPECT_EQ(PrepareTimeLineGrab(c, dkReference), "Can not grab timeline for Dark or Ref!");
    // The settings are reset even when the kind is refused: the count of 9 and the chart flag from
    // before are gone. An empty optional, as for absorbance below, means the grab may go on.
    EXPECT_EQ(c.TotalCount, 0);
    EXPECT_FALSE(c.ShowOnMainChart);
    EXPECT_EQ(PrepareTimeLineGrab(c, dkAbsorbance), std::nullopt);
    EXPECT_EQ(c.DataKind, dkAbsorbance);
}

TEST_F(TimeLineTest, ShowStopsAnyGrabAndWaitsIdle) {
    Timeline->FormShow();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_EQ(Timeline->MinPacerInterval(), 52);
    EXPECT_EQ(View.Page, "Save");
    EXPECT_TRUE(View.SettingsEnabled);
    EXPECT_EQ(View.Hint, "Start");
    EXPECT_FALSE(View.Previous);
    // FormShow sends a stop without knowing of a running grab. Later tests have to count this one
    // in.
    EXPECT_EQ(Stops(), 1u);
}

TEST_F(TimeLineTest, StartIsRefusedUntilTheSettingsHold) {
    Timeline->FormShow();
    // Each case spoils one input of an otherwise valid set. A null Said marks a refusal by the
    // user's own answer, for which no message is checked.
    struct Case {
        const char *Name;
        std::function<void()> Set;
        const char *Said;
    } cases[] = {
        {"no count", [&] { View.Save.FrameCount = "0"; }, "Please Set total No.!"},
        {"empty count", [&] { View.Save.FrameCount = ""; }, "Please Set total No.!"},
        {"prefix leading elsewhere", [&] { View.Save.SaveName = "../x"; }, "Please Set a valid PreFix Name!"},
        {"no folder", [&] { View.Save.SavePath.clear(); }, "Please Specify Save Path!"},
        {"folder not to be made", [&] { Dialogs.Answers = {false}; }, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // A start can carry the typed values into the settings, and the next turn builds its
        // inputs from Ctrl.SavePath. Without the copy put back at the end, the "no folder" case
        // could leave an empty path for the case after it.
        const TTimeLineFuncCtrl saved = Ctrl;
        View.Save = {"5", "Data", "1", 0, 0, 0, Ctrl.SavePath};
        Messages.Shown.clear();
        c.Set();
        Timeline->StartClicked();
        EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
        EXPECT_EQ(Grabs(), 0u);
        if (c.Said) {
            EXPECT_THAT(Messages.Shown, ElementsAre(c.Said));
        }
        Ctrl = saved;
    }
    // The two count cases put the cursor back into the count field; the other refusals leave it
    // alone.
    EXPECT_EQ(View.FrameCountFocused, 2);
    // One question for five cases shows the order of the checks: count, prefix and path are
    // settled before the user is asked to make a folder, so a refused start leaves nothing on
    // disk.
    EXPECT_THAT(Dialogs.Asked, ElementsAre("Direcotry does not Exist, Create?"));
    EXPECT_FALSE(fs::exists(Ctrl.SavePath));
}

TEST_F(TimeLineTest, AnEmptyPrefixBecomesDataAndAMissingFolderIsMade) {
    Timeline->FormShow();
    View.Save.SaveName = "";
    // Two levels are missing, so the parents must be made too. Without the added separator the
    // file would become a/bData_1.dat instead of a/b/Data_1.dat.
    View.Save.SavePath = (Work.path() / "a" / "b").string(); // and no trailing separator
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_EQ(Ctrl.SaveName, "Data");
    EXPECT_EQ(View.Save.SaveName, "Data");
    EXPECT_EQ(View.Load.LoadName, "Data");
    EXPECT_TRUE(fs::is_directory(Work.path() / "a" / "b"));
    Deliver(10);
    ASSERT_TRUE(Written(1));
    EXPECT_THAT(Files(Work.path() / "a" / "b"), ElementsAre("Data_1.dat"));
}

// The folder the window shows, however it got there, is the one written:
// one it does not hold yet is made on request.
TEST_F(TimeLineTest, TheSeriesGoesIntoTheFolderTheWindowShows) {
    Timeline->FormShow();
    const fs::path typed = Work.path() / "typed";
    View.Save.SavePath = typed.string();
    Timeline->StartClicked();
    ASSERT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_THAT(Dialogs.Asked, ElementsAre("Direcotry does not Exist, Create?"));
    EXPECT_EQ(Ctrl.SavePath, typed.string() + "/"); // and the settings keep it
    Deliver(10);
    ASSERT_TRUE(Written(1));
    EXPECT_THAT(Files(typed), ElementsAre("Data_1.dat"));
    // The folder from the earlier settings must not be made on the side.
    EXPECT_FALSE(fs::exists(Work.path() / "series"));
}

// A second series of the same name into the same folder replaces the
// first's frames only when the user says so; another name is not asked about.
TEST_F(TimeLineTest, ANewSeriesReplacesAnEarlierOnesFramesOnlyOnRequest) {
    const fs::path folder = Work.path() / "series";
    fs::create_directories(folder);
    // Any file under the first name of the coming series is enough to raise the question; its
    // header and values differ from what the test delivers later.
    WriteTimeLineRecord(folder / "Data_1.dat", MakeTimeLineHeader(4, 1000, 1, 0, {}), kv::Durability::Synced);
    Timeline->FormShow();
    // One frame makes Data_1.dat the whole series, so the file on disk clashes with it completely.
    View.Save.FrameCount = "1";
    Dialogs.Answers = {false};
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_THAT(Dialogs.Asked, ElementsAre(std::string(timeline_text::ReplaceSeries)));
    EXPECT_EQ(Grabs(), 0u);

    View.Save.SaveName = "Other";
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    // Still the single question from the first start: the folder exists by now and holds no frames
    // named Other.
    EXPECT_EQ(Dialogs.Asked.size(), 1u);
    Timeline->StopClicked();

    View.Save.SaveName = "Data";
    Dialogs.Answers = {true};
    Timeline->StartClicked();
    ASSERT_EQ(Timeline->State(), TimeLineState::Running);
    Deliver(42);
    ASSERT_TRUE(Written(1));
    // The earlier record did not hold 42, so this value shows that the file was really replaced
    // after the yes.
    EXPECT_EQ(ReadTimeLineFrame(folder / "Data_1.dat").Values[0], 42);
}

// Temporaries that a killed writer left in the folder go when a series
// starts there, whichever file they were meant to become.
TEST_F(TimeLineTest, ASeriesClearsItsFolderOfLeftoverTemporaries) {
    const fs::path folder = Work.path() / "series";
    fs::create_directories(folder);
    // Frame 7 lies outside this series of one frame, so its temporary would never be replaced by a
    // write of the series itself. Only a sweep of the folder removes it.
    kv::WriteFileAtomically(folder / "Data_7.dat.tmp0123abcd", "half", kv::Durability::Deferred);
    kv::WriteFileAtomically(folder / "Data_1.dat.tmp89abcdef", "half", kv::Durability::Deferred);
    Timeline->FormShow();
    View.Save.FrameCount = "1";
    Timeline->StartClicked();
    Deliver(5);
    ASSERT_TRUE(Written(1));
    EXPECT_THAT(Files(folder), ElementsAre("Data_1.dat"));
}

TEST_F(TimeLineTest, APacerTooFastIsRaisedToTheMinimumOnRequest) {
    Timeline->FormShow();
    // 0.05 s is 50 ms, just below the 52 ms that the exposure and averages of the fixture call
    // for.
    View.Save.InterPacer = "0.05";
    Dialogs.Answers = {true, true, false}; // make the folder, adjust; then keep 0.05
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_EQ(Dialogs.Asked.back(), "The pacer interval is too small,Adjust Automatically?");
    EXPECT_EQ(Pacer.Interval, 52);
    Timeline->StopClicked();
    // Typed again because the view keeps the interval last written to it. The folder exists by
    // now, so the one remaining answer, false, goes to the pacer question and the start is called
    // off.
    View.Save.InterPacer = "0.05";
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
}

// Five frames at the internal pacer: the first at once, each further one
// at a tick, and only then; the end is found by a tick after the last.
TEST_F(TimeLineTest, ASeriesWritesExactlyItsFramesOnePerTick) {
    Timeline->FormShow();
    Timeline->StartClicked();
    ASSERT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_EQ(Grabs(), 1u);
    EXPECT_EQ(G.GrabMode, TGrabMode::TimeLine);
    EXPECT_EQ(Pacer.Interval, 1000);
    EXPECT_FALSE(View.SettingsEnabled);
    EXPECT_EQ(View.Hint, "Pause");
    // The first frame is taken without any tick, so the series begins as soon as the device
    // delivers.
    Deliver(100);
    EXPECT_EQ(Pacer.Starts, 2); // the interval runs from the first frame
    // Turn 0 adds 101 and 102 to the frame above, turns 1 to 3 deliver three frames after their
    // tick, and turn 4 delivers just 500. That makes 13 deliveries of which 5 may be written: 100,
    // 200, 300, 400 and 500.
    for (int tick = 0; tick < 5; ++tick) {
        if (tick > 0) Pacer.Fire();
        // The frame after the last would stop the grab (the dispatch's part).
        for (int f = tick == 0 ? 1 : 0; f < (tick < 4 ? 3 : 1); ++f) Deliver(100 * (tick + 1) + f);
    }
    EXPECT_EQ(Ctrl.FrameCounter, 5);
    // The counter has reached the total, yet the state changes only here, when the pacer handler
    // looks at it.
    Pacer.Fire();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_FALSE(Pacer.Active);
    EXPECT_EQ(Stops(), 2u); // once at the show, once at the end
    EXPECT_TRUE(View.SettingsEnabled);
    // The series is over for the window, but the writer may still be behind, so the files are
    // waited for after the state has gone to Idle.
    ASSERT_TRUE(Written(5));
    EXPECT_EQ(View.Progress, std::make_pair(5, 5));
    const fs::path folder = Ctrl.SavePath;
    EXPECT_THAT(Files(folder), ElementsAre("Data_1.dat", "Data_2.dat", "Data_3.dat", "Data_4.dat", "Data_5.dat"));
    const TTimeLineFrame third = ReadTimeLineFrame(folder / "Data_3.dat");
    EXPECT_THAT(third.Values, ElementsAre(300, 301, 302, 303)); // the first frame after the tick
    EXPECT_THAT(third.Wavelengths, ElementsAre(360, 361, 362, 363));
    EXPECT_EQ(third.KindName, "Calib");
    EXPECT_EQ(third.ExposureTime, 5000);
    EXPECT_EQ(third.AverageCount, 4);
    // An OLE date counts in days, so 1e-9 allows about 0.09 ms, enough for rounding in the stored
    // double.
    EXPECT_NEAR(third.Time, kv::CivilToOleDate(Clock.Now), 1e-9);
}

// Tick n comes at the first frame + n intervals, however late the ticks
// before it were handled; one that is due already comes at once.
TEST_F(TimeLineTest, ThePacerKeepsItsScheduleWhenATickComesLate) {
    Timeline->FormShow();
    // The first frame and the six ticks below take seven. Nine keeps the series from ending before
    // the pause and resume are checked.
    View.Save.FrameCount = "9";
    View.Save.InterPacer = "0.1";
    Timeline->StartClicked();
    // Sets the start and the first frame apart. A schedule counted from the start would give 63 ms
    // after the first tick (200 - 137) instead of the 100 expected.
    SteadyClock.T += 37ms; // the first frame comes a while after the start
    Deliver(1);
    EXPECT_EQ(Pacer.Interval, 100);
    const struct {
        int HandledAtMs; // after the first frame
        int NextIntervalMs;
    } ticks[] = {
        {100, 100},            // on time
        {260, 40},             // late: the next still comes at 300
        {300, 100}, {650, 0},  // two intervals late: the ticks due at 500 and 600 come at once
        {650, 0},   {650, 50}, // and the next at 700
    };
    // The table counts from the first frame. Setting the clock from this fixed point, not adding
    // to it, keeps an error in one row from shifting the rest.
    const auto first = SteadyClock.T;
    for (const auto &t : ticks) {
        SteadyClock.T = first + std::chrono::milliseconds(t.HandledAtMs);
        Pacer.Fire();
        EXPECT_EQ(Pacer.Interval, t.NextIntervalMs) << "tick handled at " << t.HandledAtMs << " ms";
        // Even a tick that comes late asks for its own frame, so lateness costs no frame. The
        // delivery below then uses the request up before the next tick.
        EXPECT_TRUE(Ctrl.TakeNext);
        Deliver(t.HandledAtMs);
    }
    // Resumed after a pause, the schedule starts afresh from the resume.
    Timeline->StartClicked();
    // Time spent paused must not count as missed ticks: 1234 ms would otherwise make a dozen of
    // them due at once on resume.
    SteadyClock.T += 1234ms;
    Timeline->StartClicked();
    EXPECT_EQ(Pacer.Interval, 100);
    // The first tick after the resume was due at 100 ms and is handled at 130 ms, so the one due
    // at 200 ms is 70 ms away.
    SteadyClock.T += 130ms;
    Pacer.Fire();
    EXPECT_EQ(Pacer.Interval, 70);
}

TEST_F(TimeLineTest, PauseAndResumeContinueTheNumbering) {
    Timeline->FormShow();
    View.Save.FrameCount = "4";
    Timeline->StartClicked();
    Deliver(1);
    Pacer.Fire();
    Deliver(2);
    Timeline->StartClicked(); // pause
    EXPECT_EQ(Timeline->State(), TimeLineState::Paused);
    EXPECT_EQ(View.Hint, "Resume");
    EXPECT_FALSE(Pacer.Active);
    EXPECT_FALSE(View.SettingsEnabled);
    Timeline->StartClicked(); // resume: the next frame is taken at once
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    // Resuming starts the grab anew instead of relying on the earlier one still running.
    EXPECT_EQ(Grabs(), 2u);
    EXPECT_TRUE(Pacer.Active);
    Deliver(3);
    // No tick has come since the resume took 3, so this frame is passed over and the counter stays
    // at 3.
    Deliver(4);
    EXPECT_EQ(Ctrl.FrameCounter, 3);
    ASSERT_TRUE(Written(3));
    // The first frame after the pause gets the next free number, so a pause neither leaves a gap
    // nor overwrites a file.
    EXPECT_EQ(ReadTimeLineFrame(fs::path(Ctrl.SavePath) / "Data_3.dat").Values[0], 3);
}

TEST_F(TimeLineTest, ExternalPacerTakesTriggeredFramesAndPollsForTheEnd) {
    Timeline->FormShow();
    // Set after FormShow, straight in the shared settings, where the controller looks when Start
    // is clicked.
    Ctrl.TriggerKind = 2;
    Ctrl.PacerKind = 1;
    View.Save.FrameCount = "2";
    View.Save.InterPacer = "0"; // not asked about: the trigger paces
    Timeline->StartClicked();
    // The timer does not pace here. It looks every 10 ms whether the trigger has completed the
    // count, since no pacer tick would otherwise notice the end.
    EXPECT_EQ(Pacer.Interval, 10);
    // Triggered frames carry 7 and the others 0. The third and fifth deliveries fill the count of
    // two, so the sixth is ignored although it is triggered.
    for (int trigger : {0, 0, 1, 0, 1, 1}) Deliver(trigger ? 7 : 0, trigger);
    EXPECT_EQ(Ctrl.FrameCounter, 2);
    EXPECT_EQ(Dialogs.Asked.size(), 1u); // the folder only
    Pacer.Fire();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    ASSERT_TRUE(Written(2));
    EXPECT_EQ(ReadTimeLineFrame(fs::path(Ctrl.SavePath) / "Data_1.dat").Values[0], 7);
}

TEST_F(TimeLineTest, WaitsForTheStartTime) {
    Timeline->FormShow();
    Ctrl.TriggerKind = 1;
    View.Save.StartHour = 10;
    // Start time and clock are equal here. That counts as not yet past, so the series waits
    // without a question and leaves the decision to the next tick.
    Clock.At(10, 0, 0);
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Waiting);
    EXPECT_EQ(View.Status, "Waiting...");
    EXPECT_EQ(StartWait.Interval, 1000);
    EXPECT_EQ(Grabs(), 0u);
    // The new time is typed while the wait still runs; it takes effect through the pause and
    // resume below.
    View.Save.StartSecond = 2;
    Timeline->StartClicked(); // pause: the start time may be changed now
    EXPECT_TRUE(View.SettingsEnabled);
    EXPECT_FALSE(StartWait.Active);
    Timeline->StartClicked(); // resume: the start time is read again
    EXPECT_EQ(Timeline->State(), TimeLineState::Waiting);
    EXPECT_FALSE(View.SettingsEnabled);
    Clock.At(10, 0, 1);
    // One second short of the start time the tick only refreshes the status with the current time.
    StartWait.Fire();
    EXPECT_EQ(Timeline->State(), TimeLineState::Waiting);
    EXPECT_THAT(View.Status, HasSubstr("10:00:01"));
    Clock.At(10, 0, 2);
    StartWait.Fire();
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_EQ(Timeline->PreviousState(), TimeLineState::Waiting);
    EXPECT_FALSE(StartWait.Active);
    EXPECT_EQ(Grabs(), 1u);
    // Beginning the grab takes no frame by itself; the counter moves with the first delivery.
    EXPECT_EQ(Ctrl.FrameCounter, 0);
}

TEST_F(TimeLineTest, AStartTimeGonePastAsksWhetherToStartNow) {
    Timeline->FormShow();
    Ctrl.TriggerKind = 1;
    // 9:59:59 is one second before the fake clock's 10:00:00, the smallest difference that counts
    // as past.
    View.Save = {"5", "Data", "1", 9, 59, 59, Ctrl.SavePath};
    // The first answer makes the folder, the second declines the late start. The next start finds
    // the folder there, so its single answer goes to the start question.
    Dialogs.Answers = {true, false};
    Timeline->StartClicked();
    EXPECT_EQ(Dialogs.Asked.back(), "Start time is earlier than current time,Start now?");
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    // The start time is judged from the Waiting state, so a declined start passes through Waiting
    // on its way back to Idle.
    EXPECT_EQ(Timeline->PreviousState(), TimeLineState::Waiting);
    Dialogs.Answers = {true};
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Running);
    EXPECT_EQ(Grabs(), 1u);
}

TEST_F(TimeLineTest, AClosedWindowStartsNothingLater) {
    Timeline->FormShow();
    Ctrl.TriggerKind = 1;
    View.Save.StartHour = 11;
    Timeline->StartClicked();
    ASSERT_EQ(Timeline->State(), TimeLineState::Waiting);
    // Closing during the wait must stop all three timers, since a tick left over would start a
    // grab for a window that is no longer shown.
    Timeline->FormClose();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_FALSE(StartWait.Active);
    EXPECT_FALSE(Pacer.Active);
    EXPECT_FALSE(AutoLoad.Active);
    EXPECT_EQ(Grabs(), 0u);
}

TEST_F(TimeLineTest, ARefusedGrabEndsTheSeriesWithAMessage) {
    Timeline->FormShow();
    // Makes the library turn down the grab after all settings have passed, so the controller has
    // to take back a series it had already begun.
    Quellan.StartGrabResult = -1;
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_FALSE(Pacer.Active);
    EXPECT_THAT(Messages.Shown, ElementsAre(std::string(timeline_text::GrabRefused)));
}

TEST_F(TimeLineTest, AWriteErrorStopsTheSeriesAndKeepsTheFramesBeforeIt) {
    Timeline->FormShow();
    Timeline->StartClicked();
    const fs::path folder = Ctrl.SavePath;
    // Made after the start, because the start creates the parent folder and create_directory makes
    // one level only. A directory under the frame's name makes the write of that file fail.
    fs::create_directory(folder / "Data_3.dat"); // nothing can be written there
    // Delivers 0 to 3 for files 1 to 4. With four of five frames delivered the series cannot end
    // by its count, so Idle can come only from the failed write.
    for (int tick = 0; tick < 4; ++tick) {
        if (tick > 0) Pacer.Fire();
        Deliver(tick);
    }
    ASSERT_TRUE(Owner.run_until([&] { return Timeline->State() == TimeLineState::Idle; }, 20s,
                                "the failed write to stop the series"));
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_THAT(Messages.Shown[0], HasSubstr("Data_3.dat"));
    EXPECT_FALSE(Pacer.Active);
    EXPECT_EQ(Timeline->FramesWritten(), 2);
    // Data_3.dat in this list is the directory made above. Data_4.dat is absent: frames queued
    // behind the failed one are dropped, so the files on disk have no gap.
    EXPECT_THAT(Files(folder), ElementsAre("Data_1.dat", "Data_2.dat", "Data_3.dat"));
    EXPECT_EQ(ReadTimeLineFrame(folder / "Data_2.dat").Values[0], 1);
    // Runs reports that arrive after the stop, where a second message would show up.
    Owner.run_pending();
    EXPECT_EQ(Messages.Shown.size(), 1u); // one message, not one per frame
}

// The device lost under a running series: it ends as a stopped one, its
// frames kept and counted in the status; no second message beside the
// window's, and a new series is refused with the reason.
TEST_F(TimeLineTest, ADeviceFaultEndsTheSeriesAndSaysWhatWasKept) {
    Timeline->FormShow();
    Timeline->StartClicked();
    for (int tick = 0; tick < 3; ++tick) {
        if (tick > 0) Pacer.Fire();
        Deliver(tick);
    }
    Grab.EndGrabOnDeviceFault();
    // The state, button and pacer change within the fault call itself, before any report from the
    // writer has run.
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_EQ(View.Image, TimeLineStartImage::Start);
    EXPECT_TRUE(View.SettingsEnabled);
    EXPECT_FALSE(Pacer.Active);
    // The count in the status comes later: frames taken before the fault may still be with the
    // writer, and the number is right once their reports have run.
    ASSERT_TRUE(Owner.run_until([&] { return View.Status == DeviceLostStatus(3); }, 20s, "the status"));
    EXPECT_EQ(View.Status, "Stopped: the spectrometer was lost. 3 frames written are kept.");
    EXPECT_THAT(Files(Ctrl.SavePath), ElementsAre("Data_1.dat", "Data_2.dat", "Data_3.dat"));
    EXPECT_TRUE(Messages.Shown.empty());

    // Compared with the count from before the click, so the check does not depend on how many
    // grabs the running series needed.
    const auto grabs = Grabs();
    Timeline->StartClicked();
    EXPECT_EQ(Timeline->State(), TimeLineState::Idle);
    EXPECT_EQ(Grabs(), grabs);
    EXPECT_THAT(Messages.Shown, ElementsAre(std::string(DeviceLostText)));
}

TEST_F(TimeLineTest, ShowsEachTakenFrameOnTheMainChartOnlyWhenAsked) {
    Timeline->FormShow();
    Timeline->ShowDataFlagChanged(true);
    Timeline->StartClicked();
    // No frame is delivered here, so the single clearing belongs to the start and not to a drawn
    // frame.
    EXPECT_EQ(Display.Cleared, 1); // leaving Idle
}

TEST_F(TimeLineTest, SpectrometersWithMorePixelsThanAFileHoldsOnlyReplay) {
    // One more than the 3648 a file can hold. It is set before FormShow because the limit is
    // checked when the window is shown.
    G.Spectrometer->PixelCount = 3649;
    Timeline->FormShow();
    EXPECT_FALSE(View.SavePageEnabled);
    EXPECT_EQ(View.Page, "Load");
    EXPECT_THAT(Messages.Shown, ElementsAre("Time line supports at most 3648 pixels"));
    Timeline->StartClicked();
    EXPECT_EQ(Grabs(), 0u);
}

// ---- Load page ---------------------------------------------------------------

class TimeLineLoadTest : public TimeLineTest {
  protected:
    // Runs after the base fixture and leaves five short files ready. The first value of each is
    // its number, so ShownY.at(0) tells which file is on show.
    TimeLineLoadTest() {
        Folder = Work.path() / "replay";
        fs::create_directories(Folder);
        const double axis[] = {500, 501, 502};
        for (int n = 1; n <= 5; ++n) {
            TimeLineFrameRecord r = MakeTimeLineHeader(3, 1000, 1, dkRaw, axis);
            r.Values[0] = n;
            WriteTimeLineRecord(TimeLineFileName(Folder, "Data", n), r, kv::Durability::Deferred);
        }
        Timeline->FormShow();
        // Typed after FormShow, because settings shown by the controller overwrite the load folder
        // and the name.
        View.Load = {Folder.string(), "Data", "0.6"};
    }
    fs::path Folder;
};

TEST_F(TimeLineLoadTest, AutoLoadRunsThroughTheSeries) {
    Timeline->LoadContinuousClicked();
    // The interval of 0.6 s is used as typed, 600 ms. Rounding to whole seconds serves only to
    // decide whether it is accepted.
    EXPECT_EQ(AutoLoad.Interval, 600);
    EXPECT_EQ(View.LoadHint, "Pause Load");
    EXPECT_FALSE(View.Next);
    EXPECT_FALSE(View.XUnit);
    std::vector<double> shown;
    for (int i = 0; i < 5; ++i) {
        // The click itself shows nothing; each tick loads one file, beginning with the first.
        AutoLoad.Fire();
        shown.push_back(View.ShownY.at(0));
    }
    EXPECT_THAT(shown, ElementsAre(1, 2, 3, 4, 5));
    EXPECT_EQ(View.Title, "Data_5.dat  Raw");
    EXPECT_EQ(View.LoadStatus, (Folder / "Data_5.dat").string() + " loaded!");
    // The sixth tick finds no further file. That is how the end is noticed, and the index stays on
    // 5, the last file shown.
    AutoLoad.Fire();
    EXPECT_EQ(View.LoadStatus, "All File have been loaded!");
    EXPECT_EQ(Timeline->LoadIndex(), 5);
    EXPECT_FALSE(View.Next);
    EXPECT_TRUE(View.Previous);
    EXPECT_FALSE(AutoLoad.Active);
    EXPECT_EQ(View.LoadButton, TimeLineLoadState::Idle);
}

TEST_F(TimeLineLoadTest, NextAfterAPauseShowsTheFileAfterTheOneOnShow) {
    Timeline->LoadContinuousClicked();
    for (int i = 0; i < 3; ++i) AutoLoad.Fire();
    Timeline->LoadContinuousClicked(); // pause
    EXPECT_EQ(View.LoadHint, "Resume Load");
    EXPECT_TRUE(View.Previous);
    // The index names the file on show, 3 after three ticks, so manual steps carry on from there:
    // next gives 4, and two steps back give 3 and 2.
    Timeline->LoadNextClicked();
    EXPECT_EQ(View.ShownY.at(0), 4);
    Timeline->LoadPreviousClicked();
    Timeline->LoadPreviousClicked();
    EXPECT_EQ(View.ShownY.at(0), 2);
    Timeline->LoadPreviousClicked();
    Timeline->LoadPreviousClicked(); // nothing before file 1
    // From file 2 the first step back reaches file 1 and the second moves the index to 0, the
    // place before the first file, where Previous is switched off.
    EXPECT_EQ(Timeline->LoadIndex(), 0);
    EXPECT_FALSE(View.Previous);
}

TEST_F(TimeLineLoadTest, IntervalsRoundingToNoSecondAreRefused) {
    // 0.4 and 0.5 both round to 0, a half going to the even number, while the 0.6 used elsewhere
    // rounds to 1 and passes. Empty text and "x" are not numbers and get the same refusal.
    for (const char *interval : {"0.4", "0.5", "", "x"}) {
        SCOPED_TRACE(interval);
        Messages.Shown.clear();
        View.Load.LoadInterval = interval;
        Timeline->LoadContinuousClicked();
        EXPECT_THAT(Messages.Shown, ElementsAre("Please specify a positive value for aoto load timer"));
        EXPECT_FALSE(AutoLoad.Active);
    }
}

TEST_F(TimeLineLoadTest, FoldersWithoutASeriesAreRefused) {
    View.Load.LoadPath = (Work.path() / "none").string();
    Timeline->LoadNextClicked();
    View.Load = {Folder.string(), "Other", "1"};
    Timeline->LoadContinuousClicked();
    // A missing folder and a folder without files of the given name are told apart, and each click
    // gives one message. Neither moves the index.
    EXPECT_THAT(Messages.Shown, ElementsAre("Directory does not exists, please specify a valid one",
                                            "Direcotry does not contain any valid timeline frame data!"));
    EXPECT_FALSE(AutoLoad.Active);
    EXPECT_EQ(Timeline->LoadIndex(), 0);
}

TEST_F(TimeLineLoadTest, ADamagedFileIsNamedAndEndsTheAutoLoad) {
    // Four bytes are too few for a record, so the file is found by name but cannot be read.
    kv::test::write_bytes(Folder / "Data_2.dat", "LTVK");
    Timeline->LoadContinuousClicked();
    AutoLoad.Fire();
    AutoLoad.Fire();
    EXPECT_FALSE(AutoLoad.Active);
    EXPECT_EQ(View.LoadStatus, (Folder / "Data_2.dat").string() + " load failed!");
    ASSERT_EQ(Messages.Shown.size(), 1u);
    EXPECT_THAT(Messages.Shown[0], HasSubstr("Load Time Line File Failed"));
    EXPECT_THAT(Messages.Shown[0], HasSubstr("Data_2.dat"));
    // The index stays on the last file that loaded, so the failed one does not count as shown.
    EXPECT_EQ(Timeline->LoadIndex(), 1);
}

TEST_F(TimeLineLoadTest, WavelengthsOrPixelsOnTheAxisAndTheMainChartOnRequest) {
    Timeline->LoadOnChartChanged(true);
    Timeline->LoadNextClicked();
    // Pixel numbers counted from 0 are on the axis at first, although the file holds wavelengths.
    EXPECT_THAT(View.ShownX, ElementsAre(0, 1, 2));
    EXPECT_EQ(Display.Title, "Data_1.dat  Raw");
    EXPECT_EQ(Display.Y0, 1);
    Timeline->XUnitClicked();
    // The switch redraws the frame on show with the wavelengths from its file; no other load is
    // needed.
    EXPECT_THAT(View.ShownX, ElementsAre(500, 501, 502));
}

// ---- Timeline Tools page -------------------------------------------------------

TEST_F(TimeLineLoadTest, ConvertsOneFileOrAWholeFolder) {
    Dialogs.File = (Folder / "Data_1.dat").string();
    // A single file is converted within the call, so its result can be checked at once. A whole
    // folder runs on in the background and reports through Owner, which is why it is waited for
    // below.
    Timeline->StartConvertClicked(false);
    EXPECT_THAT(View.ConvertLines, ElementsAre(*Dialogs.File + "- Converted!"));
    EXPECT_TRUE(fs::exists(Folder / "Data_1.txt"));

    Dialogs.Folder = Folder.string();
    Timeline->StartConvertClicked(true);
    EXPECT_EQ(View.ConvertCaption, "Stop");
    EXPECT_TRUE(Timeline->Converting());
    ASSERT_TRUE(Owner.run_until([&] { return !Timeline->Converting(); }, 20s, "the folder conversion"));
    EXPECT_EQ(View.ConvertCaption, "Select and Start");
    // One line from the single file and five from the folder. Data_1 is converted a second time,
    // and the text file it left behind is not taken for input.
    EXPECT_EQ(View.ConvertLines.size(), 6u);
    EXPECT_EQ(View.ConvertLines.back(), (Folder / "Data_5.dat").string() + "- Converted.");
    EXPECT_EQ(View.ConvertProgress, std::make_pair(5, 5));

    // Written after the folder run has ended, or it would have been a sixth file there. An empty
    // file has no record to read, so the conversion fails and the message names it.
    kv::test::write_bytes(Folder / "bad.dat", "");
    Dialogs.File = (Folder / "bad.dat").string();
    Timeline->StartConvertClicked(false);
    EXPECT_EQ(View.ConvertLines.back(), *Dialogs.File + "- Falied.");
    EXPECT_THAT(Messages.Shown.back(), HasSubstr("bad.dat"));
}

} // namespace
} // namespace lumeris::test
