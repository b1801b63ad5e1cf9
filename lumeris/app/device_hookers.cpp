/*
 * Carries the spectrometer library's C callbacks to the main window held in Target. Each callback
 * wraps its arguments in a lambda for Forward, which drops the call when no window is set.
 * SetHookTarget therefore decides whether callbacks have any effect.
 */
#include "device_hookers.h"

#include "frm_main.h"

#include <exception>

namespace lumeris {
namespace {

TFrmMain *Target = nullptr;

template <class F> void Forward(F &&Call) noexcept {
    // Read once, so the null check, the call and the error report all use the same window.
    TFrmMain *window = Target;
    if (!window) return;
    // An exception leaving this noexcept function would end the program, so it is queued as text
    // instead.
    try {
        Call(*window);
    } catch (const std::exception &e) {
        window->QueueError(e.what());
    } catch (...) {
        window->QueueError("Unexpected failure in a spectrometer callback");
    }
}

} // namespace

void SetHookTarget(TFrmMain *Window) noexcept { Target = Window; }
TFrmMain *HookTarget() noexcept { return Target; }

} // namespace lumeris

extern "C" {

void OnDeviceFrame(int32_t FrameType, int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                   TFrameArrayRecord *const *Frames, int32_t FramesHigh) noexcept {
    lumeris::Forward([&](lumeris::TFrmMain &w) { w.DeviceFrame(FrameType, PixelCount, Prop, Frames, FramesHigh); });
}

void OnSDKMessage(int32_t MsgType, int32_t, int32_t Param2, int32_t) noexcept {
    lumeris::Forward([&](lumeris::TFrmMain &w) { w.SDKMessage(MsgType, Param2); });
}

void OnUSBDeviceError(int32_t Code) noexcept {
    lumeris::Forward([&](lumeris::TFrmMain &w) { w.USBDeviceError(Code); });
}

} // extern "C"
