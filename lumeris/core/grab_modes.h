// What the acquisition grabs (AppGlobals::GrabMode) and what a single grab
// is for (AppGlobals::GrabSubMode).
#pragma once

#include <cstdint>

namespace lumeris {

enum class TGrabMode : std::uint8_t {
    Single = 0,        // one frame: "Grab Once", the captures and the tools' measurements
    Overlay = 1,       // one frame into the next of the three overlay series
    Continuous = 2,    // every frame, until stopped
    PixelModeTime = 3, // the timed pixel modes P4..P7
    TimeLine = 4,      // the time line's series of frame files
};

enum class TGrabSubMode : std::uint8_t {
    Normal = 0,
    Dark = 1,        // the frame becomes the dark spectrum
    Reference = 2,   // the frame becomes the reference spectrum
    Calibration = 3, // the calibration tools' frames, into series 0 only
};

// The grab mode a pixel mode starts with: the timed modes P4..P7 grab on
// their own timer, the others single frames.
inline TGrabMode GrabModeForPixelMode(std::uint8_t Mode) {
    return Mode >= 4 && Mode <= 7 ? TGrabMode::PixelModeTime : TGrabMode::Single;
}

} // namespace lumeris
