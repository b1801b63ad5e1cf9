// What the calibration tools (the ETC and AIC wizards, the linearity test)
// do alike around one measured frame: the exposure set for it, the request
// that the frame dispatch fills, and the step timer whose handler may fail.
#pragma once

#include "grab_controller.h"
#include "seams.h"
#include "wizard_seams.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace lumeris {

class TSpectrometer;

// Sets the device's exposure to Wanted (cut to the int32 range) and returns
// the exposure the device took, or Wanted when the library refused. Taking
// the device's value as the one requested keeps a value that the device
// rounds (to its exposure step, or into its limits) from making every frame
// look like one of another exposure.
std::int32_t SetMeasureExposure(TSpectrometer &S, std::int64_t Wanted);

// Opens Request and starts the one-frame grab that fills it, with a frame
// exposed after the request (GrabController::StartMeasureGrab). With the
// device lost the request is marked so at once.
void RequestMeasureFrame(TMeasureRequest &Request, IMeasureGrab &Grab, TGrabSubMode SubMode);

enum class TMeasuredFrame { Waiting, OtherExposure, Ready };

// Where a request stands: still open, filled by a frame of another
// exposure than Requested, or filled as asked. Throws DeviceLostError when
// the device was lost while the request was open: the step timer then ends
// the tool's step with that message.
TMeasuredFrame MeasuredFrame(const TMeasureRequest &Request, std::int32_t Requested);

// The time-out of one measured frame in seconds: about 1.3 times what the
// averaged frame needs, counting at least one second per frame, plus two.
int MeasureTimeoutSeconds(std::int32_t Exposure, std::int32_t AverageCount);

// Starts Timer with Step as its handler. An exception that Step throws stops
// the timer, runs Failed (the tool's way back to idle) and is shown.
void StartStepTimer(ITimer &Timer, std::chrono::milliseconds Interval, IUserMessages &Messages,
                    std::function<void()> Step, std::function<void()> Failed);

} // namespace lumeris
