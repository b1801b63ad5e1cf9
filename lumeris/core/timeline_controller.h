// The time-line window's logic without widgets: a series of frames taken at
// once, at a clock time or on a trigger, paced by a timer or by the trigger
// input, each frame written to its own file as it arrives (Save page); the
// files of a series replayed one by one (Load page); frame files converted
// to text, a whole folder on a worker thread (Timeline Tools page). The
// window TFrmTimeLine shows it and passes the user's actions on.
#pragma once

#include "app_globals.h"
#include "grab_controller.h"
#include "owner_thread.h"
#include "seams.h"
#include "timeline_converter.h"
#include "timeline_file.h"
#include "timeline_frame_writer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumeris {

class IQuellan;

namespace timeline_text {
inline constexpr std::string_view CannotGrabDarkOrRef = "Can not grab timeline for Dark or Ref!";
inline constexpr std::string_view SetTotalNo = "Please Set total No.!";
inline constexpr std::string_view SetValidPrefix = "Please Set a valid PreFix Name!";
inline constexpr std::string_view SpecifySavePath = "Please Specify Save Path!";
inline constexpr std::string_view CreateFolder = "Direcotry does not Exist, Create?";
inline constexpr std::string_view CannotCreateFolder = "Can not create Directory!";
inline constexpr std::string_view ReplaceSeries = "The folder holds frames of an earlier series of this name: "
                                                  "the new series replaces them.\rReplace them?";
inline constexpr std::string_view PacerTooSmall = "The pacer interval is too small,Adjust Automatically?";
inline constexpr std::string_view StartTimePassed = "Start time is earlier than current time,Start now?";
inline constexpr std::string_view Waiting = "Waiting...";
inline constexpr std::string_view TooManyPixels = "Time line supports at most 3648 pixels";
inline constexpr std::string_view GrabRefused = "The spectrometer did not start grabbing: the time line stopped.";
inline constexpr std::string_view WriteFailed = "The time line stopped; the frames written before are kept.\r";
inline constexpr std::string_view NoLoadFolder = "Directory does not exists, please specify a valid one";
inline constexpr std::string_view NoFramesInFolder = "Direcotry does not contain any valid timeline frame data!";
inline constexpr std::string_view PositiveLoadInterval = "Please specify a positive value for aoto load timer";
inline constexpr std::string_view LoadFailed = "Load Time Line File Failed";
inline constexpr std::string_view AllLoaded = "All File have been loaded!";
inline constexpr std::string_view Loaded = " loaded!";
inline constexpr std::string_view NotLoaded = " load failed!";
inline constexpr std::string_view SelectAndStart = "Select and Start";
inline constexpr std::string_view Stop = "Stop";
inline constexpr std::string_view FileConverted = "- Converted!";
inline constexpr std::string_view FileNotConverted = "- Falied.";
inline constexpr std::string_view DataFileFilter = "Data File(*.DAT)|*.dat";
} // namespace timeline_text

enum class TimeLineState : int { Idle = 0, Running = 1, Paused = 2, Waiting = 3 };
// The pictures of the start button and of the Load page's auto-load button.
enum class TimeLineStartImage { Start, Pause, Resume };
enum class TimeLineLoadState { Idle, Running, Paused };

// What the edits accept while they are typed into; smaller values than the
// minima (0 while typing 0.5) are answered when the series or the
// auto-load starts.
struct TimeLineLimits {
    static constexpr std::int32_t MaxFrameCount = 2147483647;
    static constexpr double MinPacerSeconds = 0.001;
    static constexpr double MaxPacerSeconds = 86400; // a day
    static constexpr double MaxLoadSeconds = 6000;
    static constexpr int PacerDecimals = 3; // whole milliseconds
};

// What the controller reads from the edits when it needs them.
struct TimeLineSaveInputs {
    std::string FrameCount; // EditFrameCount
    std::string SaveName;   // EditSaveName
    std::string InterPacer; // EditInterPacer, seconds
    int StartHour = 0, StartMinute = 0, StartSecond = 0;
    std::string SavePath; // EditSavePath: the series goes where the window says
};
struct TimeLineLoadInputs {
    std::string LoadPath;     // EditLoadPath
    std::string LoadName;     // EditLoadname
    std::string LoadInterval; // EditLoadTimeIntvl, seconds
};

// What the controller changes in the window.
class ITimeLineView {
  public:
    virtual ~ITimeLineView() = default;
    // Save page.
    virtual TimeLineSaveInputs SaveInputs() const = 0;
    // Fills the Save page's edits, radio groups and check box, and the Load
    // page's folder and prefix, from the settings record.
    virtual void ShowSettings(const TTimeLineFuncCtrl &Ctrl) = 0;
    virtual void SetSavePageEnabled(bool Enabled) = 0;
    virtual void ShowSavePage() = 0;
    virtual void ShowLoadPage() = 0;
    virtual void SetSettingsEnabled(bool Enabled) = 0; // PanelMoreSetting
    virtual void SetStartButton(TimeLineStartImage Image, std::string_view Hint) = 0;
    virtual void SetProgress(int Value, int Maximum) = 0;
    virtual void SetStatus(std::string_view Text) = 0;
    virtual void SetSavePath(std::string_view Folder) = 0;
    virtual void SetSaveName(std::string_view Name) = 0;
    virtual void SetInterPacer(double Seconds) = 0;
    virtual void FocusFrameCount() = 0;
    // Load page.
    virtual TimeLineLoadInputs LoadInputs() const = 0;
    virtual void SetLoadPath(std::string_view Folder) = 0;
    virtual void SetLoadName(std::string_view Name) = 0;
    virtual void ShowLoadedFrame(const std::string &Title, std::span<const double> X, std::span<const double> Y,
                                 bool XIsWavelength) = 0;
    virtual void SetLoadStatus(std::string_view Text) = 0;
    virtual void SetLoadButton(TimeLineLoadState State, std::string_view Hint) = 0;
    virtual void SetLoadPreviousEnabled(bool Enabled) = 0;
    virtual void SetLoadNextEnabled(bool Enabled) = 0;
    virtual void SetXUnitEnabled(bool Enabled) = 0;
    // Timeline Tools page.
    virtual void SetConvertCaption(std::string_view Caption) = 0;
    virtual void AddConvertLine(const std::string &Line) = 0;
    virtual void SetConvertProgress(int Done, int Total) = 0;
};

// The questions and file dialogs of the window.
class ITimeLineDialogs {
  public:
    virtual ~ITimeLineDialogs() = default;
    // An error dialog with OK and Cancel; true for OK.
    virtual bool Confirm(std::string_view Text) = 0;
    virtual std::optional<std::string> ChooseFolder(const std::string &Start) = 0;
    // Filter in the "Description|*.ext" form.
    virtual std::optional<std::string> ChooseFile(const std::string &Start, std::string_view Filter) = 0;
};

// The main chart of the display frame.
class ITimeLineDisplay {
  public:
    virtual ~ITimeLineDisplay() = default;
    virtual void ClearMainChart() = 0;
    // The main chart takes Title and its first series the points.
    virtual void ShowOnMainChart(const std::string &Title, std::span<const double> X, std::span<const double> Y,
                                 bool XIsWavelength) = 0;
};

struct TimeLineSurroundings {
    IQuellan &Quellan;
    IUserMessages &Messages;
    ITimeLineDialogs &Dialogs;
    ITimeLineView &View;
    ITimeLineDisplay *Display; // null without the display frame
    ITimer &Pacer;             // series pacer (also polls the external pacer)
    ITimer &StartWait;         // waits for the start time
    ITimer &AutoLoad;          // the Load page's, so replay never takes a series' timer
    const IWallClock &Clock;
    PostToOwner Post; // to this (the GUI) thread, for the worker threads
};

// The main window's time-line button before it shows the window: the count
// and the main-chart flag start afresh and the kind on display is the one
// recorded; dark and reference data are refused with the message returned.
std::optional<std::string_view> PrepareTimeLineGrab(TTimeLineFuncCtrl &Ctrl, std::int32_t DisplayKind);

// (max(exposure, 8000 us) x averages) div 1000 + 20 ms: a frame with its
// averages must be done before the pacer asks for the next.
std::int64_t MinPacerIntervalFor(std::int32_t ExposureUs, std::int32_t Averages);

// The status of a series that the device fault ended, once Written frames are on the disk.
std::string DeviceLostStatus(std::int32_t Written);

class TimeLineController {
  public:
    // Ctrl is the record the frame dispatch reads (AppGlobals::TimeLineCtrl);
    // the controller fills Grab's time-line hook until it is destroyed.
    TimeLineController(AppGlobals &G, GrabController &Grab, TTimeLineFuncCtrl &Ctrl, TimeLineSurroundings S);
    ~TimeLineController();
    TimeLineController(const TimeLineController &) = delete;
    TimeLineController &operator=(const TimeLineController &) = delete;

    // ---- The window.
    void FormShow();
    // Ends a series, the auto-load and a conversion: a closed window starts
    // nothing later and leaves no thread behind.
    void FormClose();

    // ---- Save page.
    void StartClicked(); // ToolBtnStartClick
    void StopClicked();  // ToolBtnStopClick
    void TriggerChanged(int Index);
    void PacerChanged(int Index);
    void ShowDataFlagChanged(bool Checked);
    void ChooseSaveFolder(); // TbtnOpenSaveDiagClick
    void ChangeState(TimeLineState New);
    TimeLineState State() const { return State_; }
    TimeLineState PreviousState() const { return Previous_; }
    std::int64_t MinPacerInterval() const { return MinPacerInterval_; }
    // Frames of the current series complete on the disk.
    std::int32_t FramesWritten() const { return Written_; }

    // ---- For the frame dispatch, on the GUI thread.
    // Numbers and queues the frame just copied into series 0.
    void SaveFrameToFile();
    void StartTimeLineGrab();
    void StopTimeLineGrab();
    // The device is lost: a series that runs or waits ends as if stopped.
    void EndOnDeviceFault();

    // ---- Load page.
    void ChooseLoadFolder(); // TBtnOpenLoadDiagClick
    bool CheckLoadFolder();
    void LoadContinuousClicked();
    void LoadStopClicked();
    void LoadPreviousClicked();
    void LoadNextClicked();
    void XUnitClicked();
    void LoadOnChartChanged(bool Checked);
    int LoadIndex() const { return LoadIndex_; }
    const TTimeLineFrame &LoadedFrame() const { return Loaded_; }

    // ---- Timeline Tools page.
    // "Select and Start": a folder on the worker thread, or one file here;
    // "Stop": ends the folder conversion after the file in hand.
    void StartConvertClicked(bool WholeFolder);
    bool Converting() const { return Converter_ != nullptr; }

  private:
    bool IsBound() const;
    bool ValidateStartSettings();
    void PrepareWriteHeader();
    void Enter(TimeLineState S);
    void Leave(TimeLineState S);
    void EnterIdle();
    void EnterRunning();
    void EnterWaiting();
    // The pacer's schedule starts now: tick n comes at the start + n intervals.
    void StartPacer();
    void ScheduleNextTick();
    void PacerTimer();
    void WaitTimer();
    int SecondsOfDay() const;
    void SaveTimeLineFrame(const std::filesystem::path &FileName, const kv::CivilDateTime &Arrived);
    void OnWriteFailed(const std::string &Reason);

    std::filesystem::path LoadFileName(int Index) const;
    bool LoadTimeLineFile(int Index);
    void ShowLoadedFrame();
    void SetNavigation(bool Enabled);
    double LoadIntervalSeconds() const;
    void StartAutoLoadTimer();
    void AutoLoadTimer();
    void EndAutoLoad(std::string_view Status);

    AppGlobals &G_;
    GrabController &Grab_;
    TTimeLineFuncCtrl &Ctrl_;
    TimeLineSurroundings S_;

    TimeLineState State_ = TimeLineState::Idle;
    TimeLineState Previous_ = TimeLineState::Idle;
    std::int64_t MinPacerInterval_ = 0;
    std::int32_t StartSeconds_ = 0;
    int PacerIntervalMs_ = 1000;
    std::chrono::steady_clock::time_point PacerStart_{};
    std::int64_t PacerTicks_ = 0; // ticks since PacerStart_
    bool Grabbing_ = false;       // this window started a grab not stopped since

    std::unique_ptr<TimeLineFrameRecord> Header_; // null: nothing can be recorded
    TimeLineFrameWriter Writer_;
    bool SeriesOpen_ = false;
    bool SeriesFailed_ = false;
    bool EndedByDeviceFault_ = false; // the status says what was kept
    std::int32_t Written_ = 0;

    int LoadIndex_ = 0;
    TTimeLineFrame Loaded_;
    std::string LoadedTitle_; // empty until a frame is loaded
    bool XIsWavelength_ = false;
    bool LoadOnChart_ = false;
    TimeLineLoadState LoadState_ = TimeLineLoadState::Idle;

    std::unique_ptr<TimeLineFolderConverter> Converter_;
};

} // namespace lumeris
