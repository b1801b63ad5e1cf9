/*
 * Runs the time-line window: saving a series, stepping through saved frames and converting them to
 * text. Saving is a state machine in which ChangeState calls Leave for the old state and Enter for
 * the new one. While it runs, the pacer sets Ctrl_.TakeNext, frames arrive through the hook placed
 * in Grab_.Requesters, and a filled copy of Header_ goes to Writer_ for each frame saved. The
 * writer's reports come back as progress, failure or a final count. Loading has its own state and
 * timer, with LoadIndex_ as its position in the series.
 */
#include "timeline_controller.h"

#include "kv_real_text.h"
#include "kv_rounding.h"
#include "kvlyn.h"
#include "quellan_api.h"
#include "spectrometer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace fs = std::filesystem;
namespace text = timeline_text;

namespace {

// With PacerKind 1 a tick does not ask for a frame; it just checks whether the wanted count is
// reached.
constexpr int ExternalPacerPollMs = 10;
constexpr int StartWaitMs = 1000;

// A folder as the edits show it: with a trailing separator.
std::string WithTrailingSeparator(std::string Folder) {
    // An empty folder stays empty, so callers can still test for it afterwards.
    if (!Folder.empty() && Folder.back() != '/') Folder += '/';
    return Folder;
}

// A number typed into an edit: "." or "," as the decimal separator; what is
// no number counts as 0, as an empty edit does.
double EditReal(std::string Text) {
    std::replace(Text.begin(), Text.end(), ',', '.');
    const auto v = kv::ParseReal(Text);
    // Infinity and NaN become 0 as well, because the comparisons and clamps that follow could not
    // handle a NaN.
    return v && std::isfinite(*v) ? *v : 0.0;
}

// Seconds to whole milliseconds (halves to even), within a timer's range.
int Milliseconds(double Seconds) {
    // The clamp comes before the cast, since converting a double outside the range of int is
    // undefined. 0.0625 s is 62.5 ms and gives 62; a negative time gives 0.
    const double ms = std::clamp(Seconds * 1000.0, 0.0, static_cast<double>(INT_MAX));
    return static_cast<int>(kv::Round(ms));
}

} // namespace

// A refusal comes back as the message to show. The count and the chart flag are reset by then,
// while DataKind keeps its old value.
std::optional<std::string_view> PrepareTimeLineGrab(TTimeLineFuncCtrl &Ctrl, std::int32_t DisplayKind) {
    Ctrl.TotalCount = 0;
    Ctrl.ShowOnMainChart = false;
    if (DisplayKind == dkDark || DisplayKind == dkReference) return text::CannotGrabDarkOrRef;
    Ctrl.DataKind = static_cast<std::uint8_t>(DisplayKind);
    return std::nullopt;
}

// Takes microseconds and gives milliseconds. An exposure of 10000 us with 5 averages needs 10000 *
// 5 / 1000 + 20 = 70 ms; one of 1000 us counts as 8000 and needs 60 ms.
std::int64_t MinPacerIntervalFor(std::int32_t ExposureUs, std::int32_t Averages) {
    // In 64 bits: the longest exposure times the most averages overflows 32.
    return std::max<std::int64_t>(ExposureUs, 8000) * Averages / 1000 + 20;
}

TimeLineController::TimeLineController(AppGlobals &G, GrabController &Grab, TTimeLineFuncCtrl &Ctrl,
                                       TimeLineSurroundings S)
    : G_(G), Grab_(Grab), Ctrl_(Ctrl), S_(std::move(S)),
      Writer_(S_.Post, {[this](std::int32_t N) {
                            Written_ = N;
                            S_.View.SetProgress(N, Ctrl_.TotalCount);
                        },
                        [this](const std::string &Reason) { OnWriteFailed(Reason); },
                        [this](std::int32_t N) {
                            Written_ = N;
                            if (EndedByDeviceFault_) S_.View.SetStatus(DeviceLostStatus(N));
                        }}) {
    Grab_.Requesters.SaveTimeLineFrame = [this](const TSpectrometerFrameProperty &) { SaveFrameToFile(); };
    Grab_.Requesters.EndTimeLineOnDeviceFault = [this] { EndOnDeviceFault(); };
}

TimeLineController::~TimeLineController() {
    // The hooks and the timer callbacks hold this object, so they are cut off before its members
    // are destroyed.
    Grab_.Requesters.SaveTimeLineFrame = nullptr;
    Grab_.Requesters.EndTimeLineOnDeviceFault = nullptr;
    S_.Pacer.Stop();
    S_.StartWait.Stop();
    S_.AutoLoad.Stop();
}

bool TimeLineController::IsBound() const { return G_.Spectrometer != nullptr; }

// ---- The window ------------------------------------------------------------------

void TimeLineController::FormShow() {
    auto &view = S_.View;
    // Values from older settings files that no radio button shows.
    if (Ctrl_.TriggerKind > 2) Ctrl_.TriggerKind = 0;
    if (Ctrl_.PacerKind > 1) Ctrl_.PacerKind = 0;
    if (const TSpectrometer *s = G_.Spectrometer.get()) {
        MinPacerInterval_ = MinPacerIntervalFor(s->Exposure, s->AverageCount);
        view.SetSavePageEnabled(true);
        view.ShowSavePage();
        view.ShowSettings(Ctrl_);
        // Comes after the save page is shown, because a header that cannot be made disables that
        // page again and switches to the load page.
        PrepareWriteHeader();
    } else {
        view.ShowSettings(Ctrl_);
        view.SetSavePageEnabled(false);
        view.ShowLoadPage();
    }
    view.SetProgress(0, Ctrl_.TotalCount);
    LoadIndex_ = 0;
    view.SetLoadPreviousEnabled(false);
    // Whatever grab is going stops.
    Grabbing_ = true;
    // The state is set directly, so no Leave step runs. EnterIdle stops the engine only when
    // Grabbing_ is true, which is why it was forced above.
    State_ = TimeLineState::Idle;
    EnterIdle();
}

// Builds the header that saved frames are copied from. Exposure, averages, data kind and
// wavelengths in the files are therefore those of the moment the window was shown.
void TimeLineController::PrepareWriteHeader() {
    const TSpectrometer &s = *G_.Spectrometer;
    try {
        Header_ = std::make_unique<TimeLineFrameRecord>(
            MakeTimeLineHeader(s.PixelCount, s.Exposure, s.AverageCount, Ctrl_.DataKind, s.Wavelengths));
    } catch (const std::out_of_range &e) {
        // Without a header StartClicked and SaveTimeLineFrame return at once, so no series can
        // start on numbers the record cannot hold.
        Header_.reset();
        S_.View.SetSavePageEnabled(false);
        S_.View.ShowLoadPage();
        S_.Messages.Information(s.PixelCount > TimeLineMaxPixels ? std::string(text::TooManyPixels)
                                                                 : std::string(e.what()));
    }
}

void TimeLineController::FormClose() {
    // An open series ends as with Stop: its end job goes behind the frames already queued, which
    // are still written.
    ChangeState(TimeLineState::Idle);
    LoadStopClicked();
    Converter_.reset();
    S_.View.SetConvertCaption(text::SelectAndStart);
}

// ---- Save page ---------------------------------------------------------------------

void TimeLineController::TriggerChanged(int Index) {
    // Clamped before it is narrowed: an index of -1, for no selection, becomes 0 and not 255.
    Ctrl_.TriggerKind = static_cast<std::uint8_t>(std::clamp(Index, 0, 2));
}

void TimeLineController::PacerChanged(int Index) {
    Ctrl_.PacerKind = static_cast<std::uint8_t>(std::clamp(Index, 0, 1));
}

void TimeLineController::ShowDataFlagChanged(bool Checked) { Ctrl_.ShowOnMainChart = Checked; }

void TimeLineController::ChooseSaveFolder() {
    const std::string start = Ctrl_.SavePath.empty() ? G_.DataPath.string() : Ctrl_.SavePath;
    if (auto folder = S_.Dialogs.ChooseFolder(start)) {
        Ctrl_.SavePath = WithTrailingSeparator(std::move(*folder));
        S_.View.SetSavePath(Ctrl_.SavePath);
    }
}

void TimeLineController::StartClicked() {
    if (!IsBound() || !Header_) return;
    switch (State_) {
    case TimeLineState::Idle:
        if (!ValidateStartSettings()) return;
        // Kind 1 waits for the time of day first; the two others start the grab at once.
        if (Ctrl_.TriggerKind == 1)
            ChangeState(TimeLineState::Waiting);
        else if (Ctrl_.TriggerKind == 0 || Ctrl_.TriggerKind == 2)
            ChangeState(TimeLineState::Running);
        break;
    case TimeLineState::Running:
    case TimeLineState::Waiting: ChangeState(TimeLineState::Paused); break;
    // The pause left the interrupted state in Previous_, so a paused wait goes back to waiting and
    // a paused series to running.
    case TimeLineState::Paused: ChangeState(Previous_); break;
    }
}

void TimeLineController::StopClicked() { ChangeState(TimeLineState::Idle); }

// The checks write to Ctrl_ and the view as they go, and may create the folder. A refusal further
// down starts nothing but does not undo what the earlier steps set.
bool TimeLineController::ValidateStartSettings() {
    auto &view = S_.View;
    const TimeLineSaveInputs in = view.SaveInputs();

    // Text that is no integer counts as 0 and is refused together with zero and negative counts.
    Ctrl_.TotalCount = kv::ParseInteger(in.FrameCount).value_or(0);
    if (Ctrl_.TotalCount <= 0) {
        S_.Messages.Information(text::SetTotalNo);
        view.FocusFrameCount();
        return false;
    }

    // The prefix becomes part of a file name: it must not lead elsewhere.
    if (in.SaveName.find_first_of(std::string_view("/\0", 2)) != std::string::npos) {
        S_.Messages.Information(text::SetValidPrefix);
        return false;
    }
    // An empty prefix is replaced, so the first file of such a series is Data_1.dat.
    Ctrl_.SaveName = in.SaveName.empty() ? "Data" : in.SaveName;
    if (in.SaveName.empty()) view.SetSaveName(Ctrl_.SaveName);
    view.SetLoadName(Ctrl_.SaveName);

    Ctrl_.SavePath = in.SavePath.empty() ? std::string() : WithTrailingSeparator(in.SavePath);
    if (Ctrl_.SavePath.empty()) {
        S_.Messages.Information(text::SpecifySavePath);
        return false;
    }
    std::error_code ec;
    if (!fs::is_directory(Ctrl_.SavePath, ec)) {
        if (!S_.Dialogs.Confirm(text::CreateFolder)) return false;
        fs::create_directories(Ctrl_.SavePath, ec);
        // Judged by the folder being there and not by what create_directories returns, which is
        // also false when the folder already exists by then.
        if (ec || !fs::is_directory(Ctrl_.SavePath, ec)) {
            S_.Messages.Information(text::CannotCreateFolder);
            return false;
        }
    } else if (HoldsSeriesFrames(Ctrl_.SavePath, Ctrl_.SaveName, Ctrl_.TotalCount) &&
               !S_.Dialogs.Confirm(text::ReplaceSeries)) {
        return false;
    }

    // The edit holds seconds and the minimum is in milliseconds. With a minimum of 70, a typed
    // 0.05 is 50 and asks for confirmation. An external pacer has no interval to check.
    if (Ctrl_.PacerKind == 0 && EditReal(in.InterPacer) * 1000 < static_cast<double>(MinPacerInterval_)) {
        if (!S_.Dialogs.Confirm(text::PacerTooSmall)) return false;
        // EnterRunning reads the interval from the edit again, so raising it there is enough: 70
        // ms is shown as 0.07.
        view.SetInterPacer(static_cast<double>(MinPacerInterval_) / 1000.0);
    }
    return true;
}

// Asking for the current state enters it again without a Leave and keeps Previous_. Entering can
// itself change the state, as when the grab is refused or the start time has passed, so a caller
// with more to do must look at State_ afterwards.
void TimeLineController::ChangeState(TimeLineState New) {
    if (New == State_) {
        Enter(State_);
        return;
    }
    // Leave runs while Previous_ still names the state before the old one; Enter then finds the
    // old state there.
    Leave(State_);
    Previous_ = State_;
    State_ = New;
    Enter(New);
}

void TimeLineController::Enter(TimeLineState S) {
    switch (S) {
    case TimeLineState::Idle: EnterIdle(); break;
    case TimeLineState::Running: EnterRunning(); break;
    case TimeLineState::Paused:
        S_.View.SetStartButton(TimeLineStartImage::Resume, "Resume");
        // A paused wait has not begun its series, so its settings may be edited. A series paused
        // while running keeps them locked.
        if (Previous_ == TimeLineState::Waiting) S_.View.SetSettingsEnabled(true);
        break;
    case TimeLineState::Waiting: EnterWaiting(); break;
    }
}

void TimeLineController::Leave(TimeLineState S) {
    switch (S) {
    case TimeLineState::Idle:
        S_.View.SetSettingsEnabled(false);
        // Idle is left at the start of a series and not on a resume, so a pause does not wipe the
        // chart. There may be no display.
        if (Ctrl_.ShowOnMainChart && S_.Display) S_.Display->ClearMainChart();
        break;
    case TimeLineState::Running:
        S_.Pacer.Stop();
        StopTimeLineGrab();
        break;
    case TimeLineState::Paused:
        // Previous_ is still the state the pause interrupted.
        if (Previous_ == TimeLineState::Waiting) S_.View.SetSettingsEnabled(false);
        break;
    case TimeLineState::Waiting: S_.StartWait.Stop(); break;
    }
}

void TimeLineController::EnterIdle() {
    // Leaving Running has stopped the grab already; stopping again would
    // only hold the window for the engine's settling time.
    if (Grabbing_) StopTimeLineGrab();
    S_.View.SetSettingsEnabled(true);
    S_.View.SetStartButton(TimeLineStartImage::Start, "Start");
    S_.Pacer.Stop();
    S_.StartWait.Stop();
    if (SeriesOpen_) {
        // Cleared before the end job is queued, so entering Idle again, by another Stop or by
        // closing the window, does not end the same series twice.
        SeriesOpen_ = false;
        Writer_.EndSeries();
    }
}

void TimeLineController::EnterRunning() {
    auto &view = S_.View;
    view.SetStartButton(TimeLineStartImage::Pause, "Pause");
    // Resumed after a pause, the series and its pacer go on as they were.
    if (Previous_ != TimeLineState::Paused) {
        view.SetProgress(0, Ctrl_.TotalCount);
        Ctrl_.FrameCounter = 0;
        Written_ = 0;
        SeriesFailed_ = false;
        EndedByDeviceFault_ = false;
        SeriesOpen_ = true;
        Writer_.BeginSeries(Ctrl_.SavePath);
        // A typed 0.25 gives 250 ms. Zero or text that is no number gives 1 ms, so the interval is
        // not zero.
        PacerIntervalMs_ = Ctrl_.PacerKind == 0 ? std::max(1, Milliseconds(EditReal(view.SaveInputs().InterPacer)))
                                                : ExternalPacerPollMs;
    }
    StartTimeLineGrab();
    if (State_ != TimeLineState::Running) return; // the grab was refused
    StartPacer();
}

// Counts from now with no ticks done, so the time spent in a pause is not made up by a burst of
// ticks.
void TimeLineController::StartPacer() {
    PacerStart_ = Grab_.Clock().Now();
    PacerTicks_ = 0;
    ScheduleNextTick();
}

// A tick that comes late does not move the ones after it: the next waits
// only for what is left of its interval, none when it is due already.
void TimeLineController::ScheduleNextTick() {
    using std::chrono::milliseconds;
    const auto due = PacerStart_ + milliseconds(PacerIntervalMs_) * (PacerTicks_ + 1);
    // Rounded up so that the timer is not set to fire before the tick is due. At 100 ms with 3
    // ticks done, the next is due 400 ms after the start: handled at 330 it waits 70, handled at
    // 430 it waits 0.
    const auto left = std::chrono::ceil<milliseconds>(due - Grab_.Clock().Now()).count();
    S_.Pacer.Start(static_cast<int>(std::clamp<std::int64_t>(left, 0, PacerIntervalMs_)), [this] { PacerTimer(); });
}

void TimeLineController::PacerTimer() {
    S_.Pacer.Stop();
    ++PacerTicks_;
    // The series ends on a tick after its last frame, not in the frame's own call. With 5 wanted,
    // the tick that finds 5 counted stops the grab and asks for no sixth.
    if (Ctrl_.FrameCounter >= Ctrl_.TotalCount) {
        ChangeState(TimeLineState::Idle);
        return;
    }
    // A flag and not a count: ticks that find it still set do not add up to extra frames.
    if (Ctrl_.PacerKind == 0) Ctrl_.TakeNext = true;
    ScheduleNextTick();
}

int TimeLineController::SecondsOfDay() const {
    const kv::CivilDateTime now = S_.Clock.LocalNow();
    return now.Hour * 3600 + now.Minute * 60 + now.Second;
}

void TimeLineController::EnterWaiting() {
    S_.View.SetStartButton(TimeLineStartImage::Pause, "Pause");
    const TimeLineSaveInputs in = S_.View.SaveInputs();
    StartSeconds_ = in.StartHour * 3600 + in.StartMinute * 60 + in.StartSecond;
    // Both are seconds since midnight, so a wait cannot cross it: at 23:00 a start time of 01:00
    // is 3600 against 82800 and counts as passed. The very second of the start time does not, and
    // goes through the timer.
    if (SecondsOfDay() > StartSeconds_) {
        // This changes the state from within Enter, so nothing of the waiting state may be set up
        // after it.
        ChangeState(S_.Dialogs.Confirm(text::StartTimePassed) ? TimeLineState::Running : TimeLineState::Idle);
        return;
    }
    S_.View.SetStatus(text::Waiting);
    S_.StartWait.Start(StartWaitMs, [this] { WaitTimer(); });
}

void TimeLineController::WaitTimer() {
    // Tested with at least and not with equal, because a late tick may step over the exact second.
    if (SecondsOfDay() >= StartSeconds_) {
        S_.StartWait.Stop();
        ChangeState(TimeLineState::Running);
        return;
    }
    S_.View.SetStatus(kv::DateTimeToText(S_.Clock.LocalNow()));
}

// The series ends as if stopped: what is written stays, and the status says
// how much once the writer has finished (the fault itself is reported by the
// main window).
void TimeLineController::EndOnDeviceFault() {
    if (State_ == TimeLineState::Idle) return;
    // Read before the change to Idle, which clears SeriesOpen_. A fault during the wait for the
    // start time has no open series and leaves no count to report.
    EndedByDeviceFault_ = SeriesOpen_;
    ChangeState(TimeLineState::Idle);
}

std::string DeviceLostStatus(std::int32_t Written) {
    return "Stopped: the spectrometer was lost. " + std::to_string(Written) + " frames written are kept.";
}

void TimeLineController::StartTimeLineGrab() {
    if (Grab_.DeviceLost()) {
        // The series is ended before the message comes up, so events handled while it is open find
        // the window idle.
        ChangeState(TimeLineState::Idle);
        S_.Messages.Error(DeviceLostText);
        return;
    }
    G_.GrabMode = TGrabMode::TimeLine;
    G_.GrabSubMode = TGrabSubMode::Normal;
    G_.SeriesIndex = 0;
    // The first frame, also the first after a pause, is asked for here without waiting for a tick.
    Ctrl_.TakeNext = true;
    Grabbing_ = true;
    if (S_.Quellan.StartFrameGrab(KVLYN_CONTINUOUS_GRAB) == 1) return;
    // No frame would ever come: the series ends here instead of waiting.
    ChangeState(TimeLineState::Idle);
    S_.Messages.Error(text::GrabRefused);
}

void TimeLineController::StopTimeLineGrab() {
    Grabbing_ = false;
    S_.Quellan.StopFrameGrab();
}

void TimeLineController::SaveFrameToFile() {
    // The frame's time is read before the pacer starts from it: no later
    // frame is stamped less than its intervals after the first.
    const kv::CivilDateTime arrived = S_.Clock.LocalNow();
    // The schedule runs from the first frame, which may have waited for a
    // trigger since the start.
    if (++Ctrl_.FrameCounter == 1 && Ctrl_.PacerKind == 0 && State_ == TimeLineState::Running) StartPacer();
    // The counter has already gone up, so numbering starts at 1 and the third frame of prefix Data
    // is Data_3.dat. A resumed series goes on from its last number.
    SaveTimeLineFrame(TimeLineFileName(WithTrailingSeparator(Ctrl_.SavePath), Ctrl_.SaveName, Ctrl_.FrameCounter),
                      arrived);
}

void TimeLineController::SaveTimeLineFrame(const fs::path &FileName, const kv::CivilDateTime &Arrived) {
    const TSpectrometer *s = G_.Spectrometer.get();
    if (!s || !Header_ || s->Series[0].Raw.empty()) return;
    // Each frame gets its own copy, because the writer's thread may still hold earlier ones. A
    // record is 58400 bytes, so a full queue of 1024 takes about 60 MB.
    auto record = std::make_unique<TimeLineFrameRecord>(*Header_);
    record->Time = kv::CivilToOleDate(Arrived);
    const kv::TDisplayData &d = s->Series[0];
    const kv::T1DRealArray *values = nullptr;
    switch (Ctrl_.DataKind) {
    case dkRaw: values = &d.Raw; break;
    case dkCalibrated: values = &d.Calib; break;
    case dkDarkSubtracted: values = &d.DarkSub; break;
    case dkTvR: values = &d.TvR; break;
    case dkAbsorbance: values = &d.Absorb; break;
    case dkAbsIrradiance: values = &d.AbsIrrad; break;
    default: break; // dark and reference are refused before a series starts
    }
    if (values) {
        // Extra values are cut off and missing ones stay 0 from the header: 2000 values for 2048
        // pixels leave the last 48 at 0. MakeTimeLineHeader has bounded PixelCount, so the copy
        // stays inside the array.
        const auto n = std::min<std::size_t>(values->size(), record->PixelCount);
        std::copy_n(values->begin(), n, record->Values.begin());
    }
    Writer_.Write(FileName, std::move(record));
}

void TimeLineController::OnWriteFailed(const std::string &Reason) {
    // A full queue and a failed write are reported separately, so one series can fail twice; the
    // user gets one message.
    if (SeriesFailed_) return;
    SeriesFailed_ = true;
    // The writer runs behind the grab, so the failure may arrive when the series has already been
    // stopped.
    if (State_ != TimeLineState::Idle) ChangeState(TimeLineState::Idle);
    S_.Messages.Error(std::string(text::WriteFailed) + Reason);
}

// ---- Load page ---------------------------------------------------------------------

void TimeLineController::ChooseLoadFolder() {
    const std::string edit = S_.View.LoadInputs().LoadPath;
    if (auto folder = S_.Dialogs.ChooseFolder(edit.empty() ? G_.DataPath.string() : edit)) {
        Ctrl_.LoadPath = WithTrailingSeparator(std::move(*folder));
        S_.View.SetLoadPath(Ctrl_.LoadPath);
    }
}

fs::path TimeLineController::LoadFileName(int Index) const {
    // The name is read from the edit at each call, but the folder is the one last stored in
    // Ctrl_.LoadPath, which CheckLoadFolder brings up to date.
    return TimeLineFileName(Ctrl_.LoadPath, S_.View.LoadInputs().LoadName, Index);
}

bool TimeLineController::CheckLoadFolder() {
    Ctrl_.LoadPath = WithTrailingSeparator(S_.View.LoadInputs().LoadPath);
    std::error_code ec;
    if (Ctrl_.LoadPath.empty() || !fs::is_directory(Ctrl_.LoadPath, ec)) {
        S_.Messages.Information(text::NoLoadFolder);
        return false;
    }
    // A series is recognised by its frame 1: a folder whose files begin at 2 counts as having
    // none.
    if (fs::exists(LoadFileName(1), ec)) return true;
    S_.Messages.Information(text::NoFramesInFolder);
    return false;
}

bool TimeLineController::LoadTimeLineFile(int Index) {
    const fs::path file = LoadFileName(Index);
    std::string error;
    // The qualification is needed because the member of the same name hides the free function.
    auto frame = lumeris::LoadTimeLineFile(file, &error);
    if (!frame) {
        S_.View.SetLoadStatus(file.string() + std::string(text::NotLoaded));
        // A missing file has no error text and changes the status line alone; a refused one also
        // brings up a message. In both cases Loaded_ and its title keep the frame on show.
        if (!error.empty()) S_.Messages.Error(std::string(text::LoadFailed) + "\r" + error);
        return false;
    }
    Loaded_ = std::move(*frame);
    LoadedTitle_ = file.filename().string() + "  " + Loaded_.KindName;
    ShowLoadedFrame();
    S_.View.SetLoadStatus(file.string() + std::string(text::Loaded));
    return true;
}

void TimeLineController::ShowLoadedFrame() {
    const auto &x = XIsWavelength_ ? Loaded_.Wavelengths : Loaded_.PixelIndexes;
    S_.View.ShowLoadedFrame(LoadedTitle_, x, Loaded_.Values, XIsWavelength_);
    if (LoadOnChart_ && S_.Display) {
        S_.Display->ClearMainChart();
        S_.Display->ShowOnMainChart(LoadedTitle_, x, Loaded_.Values, XIsWavelength_);
    }
}

void TimeLineController::SetNavigation(bool Enabled) {
    // Frame 1 has nothing before it, so going back needs an index of at least 2.
    S_.View.SetLoadPreviousEnabled(Enabled && LoadIndex_ >= 2);
    S_.View.SetLoadNextEnabled(Enabled);
    S_.View.SetXUnitEnabled(Enabled);
}

void TimeLineController::LoadContinuousClicked() {
    switch (LoadState_) {
    case TimeLineLoadState::Idle: {
        if (!CheckLoadFolder()) return;
        // The test is on whole seconds, halves going to even: 0.5 rounds to 0 and is refused,
        // while 0.6 rounds to 1 and then runs at 600 ms.
        if (kv::Round(LoadIntervalSeconds()) <= 0) {
            S_.Messages.Information(text::PositiveLoadInterval);
            return;
        }
        // No frame is on show yet in this run; the first tick, one interval from now, loads frame
        // 1.
        LoadIndex_ = 0;
        LoadState_ = TimeLineLoadState::Running;
        S_.View.SetLoadButton(LoadState_, "Pause Load");
        SetNavigation(false);
        StartAutoLoadTimer();
        break;
    }
    case TimeLineLoadState::Running:
        LoadState_ = TimeLineLoadState::Paused;
        S_.AutoLoad.Stop();
        SetNavigation(true);
        S_.View.SetLoadButton(LoadState_, "Resume Load");
        break;
    case TimeLineLoadState::Paused:
        LoadState_ = TimeLineLoadState::Running;
        SetNavigation(false);
        S_.View.SetLoadButton(LoadState_, "Pause Load");
        StartAutoLoadTimer();
        break;
    }
}

double TimeLineController::LoadIntervalSeconds() const {
    return std::clamp(EditReal(S_.View.LoadInputs().LoadInterval), 0.0, TimeLineLimits::MaxLoadSeconds);
}

void TimeLineController::StartAutoLoadTimer() {
    // AutoLoadTimer stops the timer and calls this again after a load, so loads do not overlap and
    // an interval edited meanwhile applies from the next frame.
    S_.AutoLoad.Start(std::max(1, Milliseconds(LoadIntervalSeconds())), [this] { AutoLoadTimer(); });
}

void TimeLineController::AutoLoadTimer() {
    S_.AutoLoad.Stop();
    // LoadIndex always names the file on show, also while paused, so that
    // Next and Previous go on from it.
    const int next = LoadIndex_ + 1;
    std::error_code ec;
    // The first missing number ends the run, even if files with higher numbers follow the gap.
    if (!fs::exists(LoadFileName(next), ec)) {
        EndAutoLoad(text::AllLoaded);
        return;
    }
    const int shown = LoadIndex_;
    LoadIndex_ = next;
    if (!LoadTimeLineFile(next)) {
        // The old frame is still on show, so the index goes back before EndAutoLoad uses it to
        // decide whether Previous is enabled.
        LoadIndex_ = shown;
        EndAutoLoad(LoadFileName(next).string() + std::string(text::NotLoaded));
        return;
    }
    StartAutoLoadTimer();
}

void TimeLineController::EndAutoLoad(std::string_view Status) {
    LoadStopClicked();
    S_.View.SetLoadStatus(Status);
    // Must follow LoadStopClicked, which has just enabled Next again.
    S_.View.SetLoadNextEnabled(false);
}

void TimeLineController::LoadStopClicked() {
    S_.AutoLoad.Stop();
    LoadState_ = TimeLineLoadState::Idle;
    S_.View.SetLoadButton(LoadState_, "Auto Load");
    SetNavigation(true);
}

void TimeLineController::LoadPreviousClicked() {
    if (!CheckLoadFolder()) return;
    if (LoadIndex_ < 2) {
        // From 0, Next loads frame 1.
        LoadIndex_ = 0;
        S_.View.SetLoadPreviousEnabled(false);
        return;
    }
    --LoadIndex_;
    if (LoadTimeLineFile(LoadIndex_)) S_.View.SetLoadNextEnabled(true);
    S_.View.SetLoadPreviousEnabled(LoadIndex_ >= 2);
}

void TimeLineController::LoadNextClicked() {
    // The folder may have changed since the last load.
    if (!CheckLoadFolder()) return;
    ++LoadIndex_;
    if (LoadTimeLineFile(LoadIndex_)) {
        S_.View.SetLoadPreviousEnabled(LoadIndex_ >= 2);
        return;
    }
    // Back to the frame still on show. Next stays off until something enables it again, such as a
    // successful Previous.
    --LoadIndex_;
    S_.View.SetLoadNextEnabled(false);
}

void TimeLineController::XUnitClicked() {
    XIsWavelength_ = !XIsWavelength_;
    // An empty title means nothing has been loaded yet. Otherwise the frame in memory is redrawn
    // on the other axis without reading its file again.
    if (!LoadedTitle_.empty()) ShowLoadedFrame();
}

void TimeLineController::LoadOnChartChanged(bool Checked) { LoadOnChart_ = Checked; }

// ---- Timeline Tools page -----------------------------------------------------------

void TimeLineController::StartConvertClicked(bool WholeFolder) {
    auto &view = S_.View;
    // The same button stops a running conversion. The converter stays until its end callback
    // clears it, so a further click before then repeats the stop and does not start another.
    if (Converter_) {
        Converter_->Stop();
        return;
    }
    const std::string start = Ctrl_.LoadPath.empty() ? G_.DataPath.string() : Ctrl_.LoadPath;
    if (WholeFolder) {
        const auto folder = S_.Dialogs.ChooseFolder(start);
        if (!folder) return;
        view.SetConvertCaption(text::Stop);
        view.SetConvertProgress(0, 0);
        Converter_ = std::make_unique<TimeLineFolderConverter>(
            WithTrailingSeparator(*folder), S_.Post,
            TimeLineFolderConverter::Events{[this](const std::string &Line, int Done, int Total) {
                                                S_.View.AddConvertLine(Line);
                                                S_.View.SetConvertProgress(Done, Total);
                                            },
                                            // ResetConvertButton; the worker has ended, the join is at once.
                                            [this] {
                                                S_.View.SetConvertCaption(text::SelectAndStart);
                                                Converter_.reset();
                                            }});
        return;
    }
    const auto file = S_.Dialogs.ChooseFile(start, text::DataFileFilter);
    if (!file) return;
    std::string error;
    bool ok = false;
    try {
        // Failures come two ways: false, with a reason if a .dat file was refused, or an exception
        // when the text cannot be written. The exception leaves ok false, so both end in the same
        // line and message below.
        ok = ConvertTimeLineFile(*file, kv::Durability::Synced, &error);
    } catch (const kv::IoError &e) {
        error = e.what();
    }
    view.AddConvertLine(*file + std::string(ok ? text::FileConverted : text::FileNotConverted));
    if (!error.empty()) S_.Messages.Error(std::string(text::LoadFailed) + "\r" + error);
}

} // namespace lumeris
