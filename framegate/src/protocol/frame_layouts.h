// Frame layouts on EP2: where each camera type puts its optical-black pixels,
// image pixels and trailer words in each bit mode, and how one frame is cut
// into a raw frame record.
//
// A batch read from EP2 is a run of whole frames of one camera, back to back;
// frame k starts at byte k × frameSizeInBytes(). Frames are read as
// little-endian 16-bit words. The layouts are one table, a row per camera type
// and bit mode.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace framegate {

// What a raw frame record carries besides its pixels.
struct TImageAttachData {
  std::int32_t CameraID = 0;
  std::int32_t ExposureTime = 0;  // in the camera's exposure steps
  std::int32_t TimeStamp = 0;
  std::int32_t TriggerOccurred = 0;
  std::int32_t TriggerEventCount = 0;
  std::int32_t OverSaturated = 0;
  std::int32_t LightShieldAverageValue = 0;  // optical-black average
  std::int32_t RedGain = 0;
  std::int32_t GreenGain = 0;
  std::int32_t BlueGain = 0;
  std::int32_t Reserved = 0;  // never written by the engine
};
static_assert(sizeof(TImageAttachData) == 44);

// How the words of a frame turn into values.
enum class PixelCoding {
  Word,             // the word is the value
  HighBytePair,     // two 8-bit values scaled to 16 bits: high byte first, then low byte
  Nibble12,         // a 12-bit value with its bytes swapped into nibbles
  NibblePair,       // two 8-bit values scaled to 12 bits: low byte first, then high byte
  BigEndianSample,  // a 16-bit sample with its bytes swapped; four samples make a pixel
};

// How the optical-black pixels decide the saturation flag.
enum class ObCheck {
  Average,          // flag when the average reaches obFlagAtOrAbove
  DriftByGain,      // level and front/back drift thresholds chosen by the gain word
  GainScaledLevel,  // the average scaled by the red-gain word reaches 4000
};

struct WordRange {
  int first = 0;
  int count = 0;
};

inline constexpr int kNoWord = -1;

// Word indexes inside a frame; kNoWord where the layout has no such word.
struct TrailerWords {
  int exposureTime;
  int timeStamp;
  int triggerOccurred;  // also the step check
  int triggerEventCount;
  int redGain;
  int greenGain;
  int blueGain;
};

struct FrameLayout {
  int cameraType;
  int bitMode;
  int frameBytes;
  PixelCoding coding;
  std::array<WordRange, 2> ob;
  int firstPixelWord;
  int pixelWords;
  bool keepPacked;  // the words go to the record unchanged and are unpacked later
  TrailerWords trailer;
  int saturatedAbove;  // a value above this counts as saturated; 0: counted after unpacking
  bool saturationAfterCompensation;
  ObCheck obCheck;
  int obFlagAtOrAbove;

  // Words of the record's row that a frame fills: its pixel values, or its
  // packed words when they are kept packed.
  int rowWords() const;
};

// The layout that frames of a camera type in a bit mode have, or null for
// frames that are read but not parsed (type 6 in 8-bit mode) and for unknown
// types. Types 1 and 2 have one layout whatever the bit mode; an unclassified
// camera (type 0) sends type-4 frames.
const FrameLayout* frameLayout(int cameraType, int bitMode);

// Bytes of one frame (FrameSizeInByte); 0 for an unknown camera type.
int frameSizeInBytes(int cameraType, int bitMode);

struct ParseOptions {
  bool obDarkCompensation = false;  // type-4 layout only
  bool multiSampling = true;        // type 6: average the four samples, else take the last
};

// The step check: a trigger word above 1 means the buffer is out of step with
// the frame boundaries. `frame` holds at least layout.frameBytes bytes.
bool isOutOfStep(const FrameLayout& layout, std::span<const std::uint8_t> frame);

// Cuts one frame into a raw record: the pixel values into `row` (the rest of
// the row zeroed), and into `attach` the trailer fields, the optical-black
// average and the saturation flag. CameraID and Reserved are the caller's.
// Gains the layout lacks are 0. `frame` holds at least layout.frameBytes bytes
// and `row` at least layout.rowWords() words (std::length_error otherwise);
// nothing outside the frame's own bytes is read.
void parseFrame(const FrameLayout& layout, std::span<const std::uint8_t> frame, const ParseOptions& options,
                std::span<std::uint16_t> row, TImageAttachData& attach);

// Unpacks the 12-bit values of a row kept packed by parseFrame (type 5):
// `columns` values into `out`, from `columns` words in 16-bit mode and from
// `columns` / 2 words in 8-bit mode. Returns how many are saturated (above
// 3968). std::length_error when either span is too short.
int unpackPackedRow(std::span<const std::uint16_t> packed, int bitMode, int columns, std::span<std::uint16_t> out);

}  // namespace framegate
