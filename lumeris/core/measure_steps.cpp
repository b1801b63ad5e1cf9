#include "measure_steps.h"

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
    Request.MeasureRequested = 1;
    Grab.StartMeasureGrab(SubMode);
}

TMeasuredFrame MeasuredFrame(const TMeasureRequest &Request, std::int32_t Requested) {
    if (Request.MeasureRequested) return TMeasuredFrame::Waiting;
    return Request.FrameExposure == Requested ? TMeasuredFrame::Ready : TMeasuredFrame::OtherExposure;
}

void StartStepTimer(ITimer &Timer, std::chrono::milliseconds Interval, IUserMessages &Messages,
                    std::function<void()> Step, std::function<void()> Failed) {
    Timer.Start(static_cast<int>(Interval.count()),
                [&Timer, &Messages, Step = std::move(Step), Failed = std::move(Failed)] {
                    try {
                        Step();
                    } catch (const std::exception &e) {
                        Timer.Stop();
                        if (Failed) Failed();
                        Messages.Error(e.what());
                    }
                });
}

} // namespace lumeris
