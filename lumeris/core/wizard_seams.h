// What the calibration tools (the ETC and AIC wizards, the linearity test)
// wait on besides their timer (ITimer, seams.h): one-frame grabs that fill
// their measurement requests (TMeasureRequest, grab_controller.h). The
// application hands in the acquisition; tests hand in a fake, or the real
// acquisition over the simulated spectrometer, and the tools run the same
// code either way.
#pragma once

#include "grab_modes.h"

namespace lumeris {

// Starts one single-frame grab with SubMode (the linearity test measures
// normal frames, the wizards calibration frames), into series 0.
// The frame arrives later, from the event loop, and the dispatch fills the
// tool's request with it.
class IMeasureGrab {
  public:
    virtual ~IMeasureGrab() = default;
    virtual void StartMeasureGrab(TGrabSubMode SubMode) = 0;
    // Ends a grab that may still run from an earlier request. The library
    // ends a single grab only with the frame after the one it delivered, and
    // a grab started before that takes the frames already on their way; a
    // tool whose light changes between two measurements (a lamp covered for
    // its dark) calls this first, so that none of them reaches the second.
    virtual void EndRunningGrab() {}
};

} // namespace lumeris
