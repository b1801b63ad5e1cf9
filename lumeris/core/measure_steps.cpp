/*
 * Holds the steps around one measured frame: set the exposure, open a request and start its grab,
 * then ask whether the frame has come. The request carries the state between these calls,
 * including a lost device, which MeasuredFrame turns back into an exception for the step timer to
 * show.
 */
#include "measure_steps.h"

#include "kv_rounding.h"
#include "spectrometer.h"

#include <algorithm>
#include <exception>

namespace lumeris {

std::int32_t SetMeasureExposure(TSpectrometer &S, std::int64_t Wanted) {
    const auto wanted = static_cast<std::int32_t>(std::clamp<std::int64_t>(Wanted, INT32_MIN, INT32_MAX));
    const std::int32_t set = S.SetExposureTime(wanted);
    return set != -1 ? set : wanted;
}

void RequestMeasureFrame(TMeasureRequest &Request, IMeasureGrab &Grab, TGrabSubMode SubMode) {
    Request.DeviceLost = false;
    Request.MeasureRequested = 1;
    try {
        Grab.StartMeasureGrab(SubMode);
    } catch (const DeviceLostError &) {
        // No frame will come: the tool hears it where it looks for its frame.
        Request.MeasureRequested = 0;
        Request.DeviceLost = true;
    }
}

TMeasuredFrame MeasuredFrame(const TMeasureRequest &Request, std::int32_t Requested) {
    // Checked first, because a lost device also leaves MeasureRequested at 0 and would otherwise
    // pass for a filled request.
    if (Request.DeviceLost) throw DeviceLostError();
    if (Request.MeasureRequested) return TMeasuredFrame::Waiting;
    return Request.FrameExposure == Requested ? TMeasuredFrame::Ready : TMeasuredFrame::OtherExposure;
}

int MeasureTimeoutSeconds(std::int32_t Exposure, std::int32_t AverageCount) {
    // An exposure of 2500000 with 4 averages gives 2500 per frame, 13000 in all, and so 13 + 2 =
    // 15 seconds.
    const std::int64_t perFrame = Exposure < 1000000 ? 1000 : kv::Round(Exposure / 1000.0);
    const std::int64_t wait = kv::Round(static_cast<double>(perFrame) * AverageCount * 13 / 10);
    return static_cast<int>(wait / 1000 + 2);
}

void StartStepTimer(ITimer &Timer, std::chrono::milliseconds Interval, IUserMessages &Messages,
                    std::function<void()> Step, std::function<void()> Failed) {
    Timer.Start(static_cast<int>(Interval.count()),
                [&Timer, &Messages, Step = std::move(Step), Failed = std::move(Failed)] {
                    try {
                        Step();
                    } catch (const std::exception &e) {
                        // Stopped before the message opens, so the failing step cannot fire again
                        // behind it.
                        Timer.Stop();
                        if (Failed) Failed();
                        Messages.Error(e.what());
                    }
                });
}

} // namespace lumeris
