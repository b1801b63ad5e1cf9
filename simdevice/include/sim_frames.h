// The frames a simulated camera sends on EP2, byte by byte, per camera type and
// bit mode. A batch is whole frames back to back; type-5 batches are padded
// with zeros to a multiple of 512 bytes.
//
// Values are in the camera's own range: 16 bits for types 1, 3 and 6, 12 bits
// for types 0, 2, 4 and 5. In 8-bit modes only the high 8 of those bits travel.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kvsim.h"

namespace kvsim {

struct FrameTrailer {
  std::uint16_t exposureSteps = 0;
  std::uint16_t timeStamp = 0;  // ms counter at the start of the exposure
  std::uint16_t triggerOccurred = 0;
  std::uint16_t triggerEventCount = 0;
  // Types 3, 5, 6; type 4 sends the green gain only; types 1 and 2 none.
  std::uint16_t redGain = 0;
  std::uint16_t greenGain = 0;
  std::uint16_t blueGain = 0;
};

// What one frame carries. Type 6 sends four samples per pixel, so its pixels
// and optical-black values are samples, four to a pixel.
struct FrameContent {
  std::vector<std::uint16_t> pixels;
  std::vector<std::uint16_t> opticalBlack;  // in frame order
  FrameTrailer trailer;
};

struct FrameShape {
  std::size_t bytes = 0;
  std::size_t pixelValues = 0;  // values in FrameContent::pixels
  std::size_t opticalBlackValues = 0;
  int valueBits = 16;        // bits of the camera's values
  int transmittedBits = 16;  // of which the high ones travel
};

// The frames of a camera type in a bit mode. Types 1, 2 and 6 have one format
// whatever the mode; type 0 sends type-4 frames. std::invalid_argument for an
// unknown type.
KVSIM_API FrameShape frameShape(int cameraType, int bitMode);

// Writes one frame into `out` (at least frameShape().bytes long). Only the
// words that the layout defines are written; the others keep what `out` held.
// Bits that do not travel are dropped. std::invalid_argument when the content
// does not have the shape's sizes or `out` is too short.
KVSIM_API void encodeFrame(int cameraType, int bitMode, const FrameContent& content, std::span<std::uint8_t> out);

}  // namespace kvsim
