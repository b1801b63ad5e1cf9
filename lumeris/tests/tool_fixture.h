// The calibration tools' GoogleTest fixture: a spectrometer on the fake
// library with frames from a FrameSource (tool_fakes.h).
#pragma once

#include "spectrometer_fixture.h"
#include "tool_fakes.h"

namespace lumeris::test {

// A spectrometer on the fake library with 100 pixels and a 100 us minimum
// exposure in steps of 100 us, ready for a tool.
class ToolTest : public SpectrometerTest {
  protected:
    ToolTest() {
        Quellan.Property.PixelCount = 100;
        Quellan.Property.MinExposureTime = 100;
        Quellan.Property.ExposureTimeStep = 100;
        Quellan.Property.MaxExposureTime = 10000000;
        G.Spectrometer = Make();
    }
    TSpectrometer &S() { return *G.Spectrometer; }

    AppGlobals G;
    FrameSource Source{G, Quellan};
    ManualTimer Timer;
    RecordedMessages Messages;
};

} // namespace lumeris::test
