// Acquisition control and frame dispatch: how grabbing starts and stops,
// what each delivered frame does (series copy, post-processing, captures,
// measurement requests, the time line), the throttled redraw, the frame
// rate and the deferred device parameter. No widgets: the main window and
// the display are reached through IGrabView.
#pragma once

#include "app_globals.h"
#include "colour_results.h"
#include "kv_datatypes.h"
#include "kv_records.h"
#include "seams.h"
#include "wizard_seams.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace lumeris {

class IQuellan;

// Images of the grab buttons that change with the state.
inline constexpr int ImageGrabStart = 20;
inline constexpr int ImageGrabStop = 22;
inline constexpr int ImagePixelModeStart = 24;

// The enabled state and image of the grab buttons.
struct TGrabButtons {
    bool Once = true, OverLay = true, Continue = true, Ref = true, Drk = true;
    bool PixelModeTime = false, TimeLine = true;
    int ContinueImage = ImageGrabStart;
    int PixelModeImage = ImagePixelModeStart;
    // The library has lost the device: the buttons say it must be reconnected.
    bool DeviceLost = false;
    friend bool operator==(const TGrabButtons &, const TGrabButtons &) = default;
};

// A tool's request for one measured frame. The tool writes the inputs and
// sets MeasureRequested; the frame dispatch writes the outputs.
struct TMeasureRequest {
    std::uint8_t MeasureRequested = 0;
    std::int32_t MeasureStartPixel = 0; // inclusive range of the mean
    std::int32_t MeasureEndPixel = 0;
    kv::T1DRealArray MeasureBuffer; // per-pixel requests: PixelCount entries
    std::int32_t FrameExposure = 0; // us, as reported with the frame
    double MeasureMean = 0;
    // The largest raw value of the range as the device gave it (ETC), to
    // tell a saturated measurement.
    double MeasurePeak = 0;
    // Set instead of the outputs when the device is lost: no frame will come.
    bool DeviceLost = false;
};

// What the dispatch needs of the main window and its display frame.
class IGrabView {
  public:
    virtual ~IGrabView() = default;
    virtual bool HasDisplay() const = 0;
    virtual void ClearMainChart() = 0;
    virtual void UpdateBtmChartAxes() = 0;
    virtual void HideBtmChartLegend() = 0;
    virtual void RefreshDisplay(const TSpectrometerFrameProperty *Prop) = 0;
    virtual std::int32_t DisplayKind() const = 0;
    virtual void ShowDarkStatus(bool Select) = 0;
    virtual void ShowRefStatus(bool Select) = 0;
    virtual void ShowGrabButtons(const TGrabButtons &Buttons) = 0;
    virtual void ShowFrameRate(const std::string &Text) = 0;
    virtual void ShowRTInfo(const std::string &Text) = 0;
};

// The tools waiting on frames; a null request means that tool does not exist.
struct TMeasureRequesters {
    TMeasureRequest *ETC = nullptr;
    TMeasureRequest *AIC = nullptr;
    TMeasureRequest *Linearity = nullptr;
    std::function<void()> ProcessLinearityMeasurement;
    // Writes a taken time-line frame and advances TimeLineCtrl.FrameCounter.
    std::function<void(const TSpectrometerFrameProperty &)> SaveTimeLineFrame;
    // Ends a time-line series that runs, since no frame will come.
    std::function<void()> EndTimeLineOnDeviceFault;
};

inline constexpr std::string_view DeviceErrorText = "Error communication with Spectrometer,please restart the software";
inline constexpr std::string_view DeviceLostText =
    "The spectrometer is no longer connected: reconnect it and restart the software to grab again.";

// A grab asked for after the library has lost the device.
class DeviceLostError : public std::runtime_error {
  public:
    DeviceLostError() : std::runtime_error(std::string(DeviceLostText)) {}
};

class GrabController final : public IMeasureGrab {
  public:
    GrabController(AppGlobals &G, IQuellan &Quellan, IGrabView &View, const IClock &Clock);

    TMeasureRequesters Requesters;

    void StartGrab();
    // A tool's request: grab mode 0 with SubMode, series 0, one frame.
    void StartMeasureGrab(TGrabSubMode SubMode) override;
    void EndRunningGrab() override;
    void UpdateGrabButtons();
    // Stops a continuous or timed grab that is running, so that a grab mode
    // chosen now never runs under it; the buttons follow at the next update.
    void StopRunningGrab();
    // The library lost the device: the grab that runs ends here, the series
    // keep what they hold and the chart shows them again, the tools waiting
    // for a frame are told, and the buttons show nothing running. From then
    // on every grab is refused with DeviceLostError.
    void EndGrabOnDeviceFault();
    bool DeviceLost() const { return DeviceLost_; }
    // Throws DeviceLostError once the device is lost.
    void RefuseIfDeviceLost() const;
    const TGrabButtons &Buttons() const { return Buttons_; }
    // The acquisition's monotonic clock, which the time line's pacer keeps its schedule by.
    const IClock &Clock() const { return Clock_; }

    // The grab toolbar.
    void GrabOnce();
    void GrabOverLay();
    void GrabContinue();
    void GrabRef();
    void GrabDrk();
    void GrabPixelModeTime();

    // The 50 ms and 1000 ms timers.
    void AllowGuiUpdate();
    void ApplyPendingDeviceParameter();

    // Continuous and timed grabbing hold back the frames that come between
    // two redraws: each replaces the one before, copied as it came but not
    // post-processed, since no one sees it. The frame held is post-processed
    // into its series here, when it is drawn, when grabbing stops, and
    // before a user command that may save or show it; nothing happens when
    // no frame is held.
    void TakeHeldFrame();

    // The library's callbacks. A frame whose arrays do not hold PixelCount
    // values is dropped; the first such frame returns a message to show.
    void OnSDKMessage(std::int32_t MsgType, std::int32_t Param1, std::int32_t Param2, std::int32_t Param3);
    std::optional<std::string> OnDeviceFrame(std::int32_t FrameType, std::int32_t PixelCount,
                                             const TSpectrometerFrameProperty *Prop, TFrameArrayRecord *const *Frames,
                                             std::int32_t FramesHigh);

    // The frame rate text of a block of 50 frames that took Elapsed.
    static std::string FrameRateText(std::chrono::duration<double, std::milli> Elapsed);

  private:
    // The arrays of a frame that is not drawn, and where it goes.
    struct HeldFrame {
        kv::T1DRealArray Raw, Calib, AbsIrrad;
        // The settings it came under: they may change before it is taken.
        TFrameState State;
        int SeriesIndex = 0;
        bool Continuous = false; // else a timed pixel mode's
        bool Held = false;
    };

    void CopyFrameToSeries(std::int32_t Kind, const TFrameArrayRecord &F, std::int32_t PixelCount);
    void HoldFrame(const TFrameArrayRecord &F, std::int32_t PixelCount);
    // Series Index holds a frame grabbed in State: its derived spectra, then
    // the colour values of Kind.
    void PostProcess(int Index, const TFrameState &State, std::int32_t Kind);
    void CountFrameRate();
    void Redraw(const TSpectrometerFrameProperty *Prop);
    void TimeLineGate(const TSpectrometerFrameProperty &Prop, const TFrameArrayRecord &F, std::int32_t PixelCount);
    // The request's pixels of Values, ordered and kept on the sensor.
    static std::span<const double> RangeOf(const kv::T1DRealArray &Values, const TMeasureRequest &R);
    static double MeanOfRange(const kv::T1DRealArray &Values, const TMeasureRequest &R);
    static double PeakOfRange(const kv::T1DRealArray &Values, const TMeasureRequest &R);

    AppGlobals &G_;
    IQuellan &Quellan_;
    IGrabView &View_;
    const IClock &Clock_;
    TGrabButtons Buttons_;

    bool GUIUpdatePermitted_ = false;
    // A frame stored while redraws were not permitted, drawn at the next tick.
    std::optional<TSpectrometerFrameProperty> PendingRedraw_;
    HeldFrame Held_;
    std::int32_t FrameRateCount_ = 0;
    std::chrono::steady_clock::time_point FrameRateStart_{};
    bool BadFrameReported_ = false;
    bool DeviceLost_ = false;
};

} // namespace lumeris
