// The three callbacks the application installs in the spectrometer library.
// The library's callback types carry no context, so they reach the one main
// window through a pointer it sets while the device is open. Nothing escapes
// them: a failure inside becomes an error message shown after the callback
// has returned, and nothing modal opens inside one.
#pragma once

#include "kv_records.h"

namespace lumeris {

class TFrmMain;

// The window the callbacks forward to; null drops them.
void SetHookTarget(TFrmMain *Window) noexcept;
TFrmMain *HookTarget() noexcept;

} // namespace lumeris

extern "C" {

// A frame of the device, dispatched by the acquisition's grab mode.
void OnDeviceFrame(int32_t FrameType, int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                   TFrameArrayRecord *const *Frames, int32_t FramesHigh) noexcept;

// Progress of long exposures (MsgType 0; Param2 holds the averaging count in
// its high and the frame within the average in its low 16 bits).
void OnSDKMessage(int32_t MsgType, int32_t Param1, int32_t Param2, int32_t Param3) noexcept;

// The device stopped answering.
void OnUSBDeviceError(int32_t Code) noexcept;

} // extern "C"
