// The camera's side of the EP2 frame formats. Written apart from the engine's
// parser, so that one misreading of the format cannot pass on both sides.
#include <stdexcept>
#include <string>

#include "sim_frames.h"

namespace kvsim {
namespace {

// How values become the two bytes of a word (bytes in the order sent).
enum class Wire {
  Plain,        // [v & 0xFF, v >> 8]
  HighBytes,    // two values a, b: [b >> 8, a >> 8]
  Nibbles,      // a 12-bit value: [v >> 4, v & 0x0F]
  NibbleBytes,  // two 12-bit values a, b: [a >> 4, b >> 4]
  BigEndian,    // [v >> 8, v & 0xFF]
};

struct Run {
  int word = 0;
  int words = 0;
};

constexpr int kNone = -1;

struct Format {
  int type;
  int bits;
  int bytes;
  Wire wire;
  Run black[2];
  Run pixels;
  int valueBits;
  // Trailer word indexes.
  int exposure, stamp, triggered, triggers, red, green, blue;
};

// Type 4 sends one gain word, its green gain.
constexpr Format kFormats[] = {
    {1, 16, 7680, Wire::Plain, {{16, 13}, {}}, {32, 3648}, 16, 3833, 3832, 3834, 3835, kNone, kNone, kNone},
    {2, 16, 4608, Wire::Plain, {{13, 16}, {}}, {32, 2048}, 12, 2288, 2289, 2290, 2291, kNone, kNone, kNone},
    {3, 16, 16896, Wire::Plain, {{39, 144}, {}}, {192, 8100}, 16, 8432, 8433, 8434, 8435, 8436, 8437, 8438},
    {3, 8, 8704, Wire::HighBytes, {{21, 69}, {}}, {96, 4050}, 16, 4336, 4337, 4338, 4339, 4340, 4341, 4342},
    {4, 16, 2560, Wire::Nibbles, {{0, 4}, {1036, 4}}, {8, 1024}, 12, 1264, 1265, 1266, 1267, kNone, 1268, kNone},
    {4, 8, 1536, Wire::NibbleBytes, {{0, 2}, {518, 2}}, {4, 512}, 12, 752, 753, 754, 755, kNone, 756, kNone},
    {5, 16, 2112, Wire::Nibbles, {{2, 6}, {1040, 6}}, {12, 1024}, 12, 1048, 1049, 1050, 1051, 1052, 1053, 1054},
    {5, 8, 1088, Wire::NibbleBytes, {{1, 3}, {520, 3}}, {6, 512}, 12, 536, 537, 538, 539, 540, 541, 542},
    {6, 16, 8704, Wire::BigEndian, {{4112, 32}, {}}, {4, 4096}, 16, 4336, 4337, 4338, 4339, 4340, 4341, 4342},
};

bool twoPerWord(Wire wire) { return wire == Wire::HighBytes || wire == Wire::NibbleBytes; }

const Format& formatOf(int cameraType, int bitMode) {
  const int type = cameraType == 0 ? 4 : cameraType;
  const int bits = type == 1 || type == 2 || type == 6 || bitMode == 16 ? 16 : 8;
  for (const Format& format : kFormats)
    if (format.type == type && format.bits == bits) return format;
  throw std::invalid_argument("no camera type " + std::to_string(cameraType));
}

std::size_t valuesOf(const Format& format, const Run& run) {
  return static_cast<std::size_t>(run.words) * (twoPerWord(format.wire) ? 2 : 1);
}

void put(std::span<std::uint8_t> out, int word, std::uint8_t first, std::uint8_t second) {
  const auto at = static_cast<std::size_t>(word) * 2;
  out[at] = first;
  out[at + 1] = second;
}

std::uint8_t byte(unsigned value) { return static_cast<std::uint8_t>(value & 0xFF); }

void putPlain(std::span<std::uint8_t> out, int word, unsigned value) {
  if (word != kNone) put(out, word, byte(value), byte(value >> 8));
}

// Writes the run's words from the first values; returns how many values it used.
std::size_t putRun(const Format& format, const Run& run, std::span<const std::uint16_t> values,
                   std::span<std::uint8_t> out) {
  const int first = run.word;
  const int end = run.word + run.words;
  const auto a = [&](int w) { return unsigned{values[static_cast<std::size_t>(w - first)]}; };
  // Two values per word: the word's first and second value.
  const auto a2 = [&](int w) { return unsigned{values[2 * static_cast<std::size_t>(w - first)]}; };
  const auto b2 = [&](int w) { return unsigned{values[2 * static_cast<std::size_t>(w - first) + 1]}; };
  switch (format.wire) {
    case Wire::Plain:
      for (int w = first; w < end; ++w) put(out, w, byte(a(w)), byte(a(w) >> 8));
      return static_cast<std::size_t>(run.words);
    case Wire::Nibbles:
      for (int w = first; w < end; ++w) put(out, w, byte(a(w) >> 4), byte(a(w) & 0x0F));
      return static_cast<std::size_t>(run.words);
    case Wire::BigEndian:
      for (int w = first; w < end; ++w) put(out, w, byte(a(w) >> 8), byte(a(w)));
      return static_cast<std::size_t>(run.words);
    case Wire::HighBytes:
      for (int w = first; w < end; ++w) put(out, w, byte(b2(w) >> 8), byte(a2(w) >> 8));
      break;
    case Wire::NibbleBytes:
      for (int w = first; w < end; ++w) put(out, w, byte(a2(w) >> 4), byte(b2(w) >> 4));
      break;
  }
  return 2 * static_cast<std::size_t>(run.words);
}

}  // namespace

FrameShape frameShape(int cameraType, int bitMode) {
  const Format& format = formatOf(cameraType, bitMode);
  FrameShape shape;
  shape.bytes = static_cast<std::size_t>(format.bytes);
  shape.pixelValues = valuesOf(format, format.pixels);
  shape.opticalBlackValues = valuesOf(format, format.black[0]) + valuesOf(format, format.black[1]);
  shape.valueBits = format.valueBits;
  shape.transmittedBits = format.bits == 8 ? 8 : format.valueBits;
  return shape;
}

void encodeFrame(int cameraType, int bitMode, const FrameContent& content, std::span<std::uint8_t> out) {
  const Format& format = formatOf(cameraType, bitMode);
  const FrameShape shape = frameShape(cameraType, bitMode);
  if (content.pixels.size() != shape.pixelValues || content.opticalBlack.size() != shape.opticalBlackValues ||
      out.size() < shape.bytes)
    throw std::invalid_argument("frame content does not fit camera type " + std::to_string(cameraType));

  std::span<const std::uint16_t> black(content.opticalBlack);
  for (const Run& run : format.black) black = black.subspan(putRun(format, run, black, out));
  putRun(format, format.pixels, content.pixels, out);

  const FrameTrailer& t = content.trailer;
  putPlain(out, format.exposure, t.exposureSteps);
  putPlain(out, format.stamp, t.timeStamp);
  putPlain(out, format.triggered, t.triggerOccurred);
  putPlain(out, format.triggers, t.triggerEventCount);
  putPlain(out, format.red, t.redGain);
  putPlain(out, format.green, t.greenGain);
  putPlain(out, format.blue, t.blueGain);
}

}  // namespace kvsim
