// What the calibration tools (the ETC and AIC wizards, the linearity test)
// wait on: one-frame grabs that fill their measurement requests
// (TMeasureRequest, grab_controller.h) and the timer that paces their steps.
// The application hands in the acquisition and Qt timers; tests hand in
// fakes, or the real acquisition over the simulated spectrometer, and the
// tools run the same code either way.
#pragma once

#include <cstdint>

namespace lumeris {

// Grab sub-modes of grab mode 0 that serve the requests: the linearity test
// measures normal frames, the wizards calibration frames.
inline constexpr std::uint8_t GrabSubModeNormal = 0;
inline constexpr std::uint8_t GrabSubModeCalibration = 3;

// Starts one single-frame grab in grab mode 0 with SubMode, into series 0.
// The frame arrives later, from the event loop, and the dispatch fills the
// tool's request with it.
class IMeasureGrab {
  public:
    virtual ~IMeasureGrab() = default;
    virtual void StartMeasureGrab(std::uint8_t SubMode) = 0;
};

// A tool's timer. Start (re)starts it with the interval it was made with;
// when it runs out its owner calls the tool's handler. The tool decides
// only when it runs, so a test can fire it by hand or shorten it.
class IStepTimer {
  public:
    virtual ~IStepTimer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
};

} // namespace lumeris
