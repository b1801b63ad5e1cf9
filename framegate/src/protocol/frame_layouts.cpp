/*
 * Describes the raw frame of each camera type and bit mode in one table and decodes frames by it.
 * A caller looks up a layout, sizes its buffers from it and passes both to parseFrame, which
 * evaluates the OB words, writes the pixel row and then fills the attached data from the trailer.
 * Type 5 rows stay packed at that point, and unpackPackedRow expands them and counts their
 * saturated values later. The OB check, the pixel path and the unpacking share forEachValue, so a
 * coding is defined in one place.
 */
#include "frame_layouts.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace framegate {
namespace {

// Exposure, time stamp, trigger and trigger count from `first` on, then the
// red, green and blue gains where the type sends them.
constexpr TrailerWords trailerEtoc(int first, bool withGains) {
  // With first = 4336 and gains, the words run from 4336 to 4342. Missing gains are marked
  // kNoWord, which trailerWord reads as 0.
  return {first,
          first + 1,
          first + 2,
          first + 3,
          withGains ? first + 4 : kNoWord,
          withGains ? first + 5 : kNoWord,
          withGains ? first + 6 : kNoWord};
}

// Type 4 carries one gain word, reported as all three gains.
constexpr TrailerWords trailerWithOneGain(int first) {
  return {first, first + 1, first + 2, first + 3, first + 4, first + 4, first + 4};
}

// Packed 12-bit rows (type 5) count their saturated values when unpacked.
constexpr int kPackedSaturation = 3968;

// One row per camera type and bit mode; types 1 and 2 have one mode only.
// {type, bits, bytes, coding, OB words, first pixel word, pixel words, packed,
//  trailer, saturated above, saturation after compensation, OB check, OB flag}
constexpr FrameLayout kLayouts[] = {
    {1,
     16,
     7680,
     PixelCoding::Word,
     {{{16, 13}, {}}},
     32,
     3648,
     false,
     {3833, 3832, 3834, 3835, kNoWord, kNoWord, kNoWord},
     0xF000,
     false,
     ObCheck::Average,
     4000},
    {2,
     16,
     4608,
     PixelCoding::Word,
     {{{13, 16}, {}}},
     32,
     2048,
     false,
     trailerEtoc(2288, false),
     0xF80,
     false,
     ObCheck::Average,
     768},
    {3,
     16,
     16896,
     PixelCoding::Word,
     {{{39, 144}, {}}},
     192,
     8100,
     false,
     trailerEtoc(8432, true),
     0xE800,
     false,
     ObCheck::Average,
     2500},
    {3,
     8,
     8704,
     PixelCoding::HighBytePair,
     {{{21, 69}, {}}},
     96,
     4050,
     false,
     trailerEtoc(4336, true),
     0xE800,
     false,
     ObCheck::Average,
     2500},
    {4,
     16,
     2560,
     PixelCoding::Nibble12,
     {{{0, 4}, {1036, 4}}},
     8,
     1024,
     false,
     trailerWithOneGain(1264),
     3968,
     false,
     ObCheck::DriftByGain,
     0},
    {4,
     8,
     1536,
     PixelCoding::NibblePair,
     {{{0, 2}, {518, 2}}},
     4,
     512,
     false,
     trailerWithOneGain(752),
     3968,
     true,
     ObCheck::DriftByGain,
     0},
    {5,
     16,
     2112,
     PixelCoding::Nibble12,
     {{{2, 6}, {1040, 6}}},
     12,
     1024,
     true,
     trailerEtoc(1048, true),
     0,
     false,
     ObCheck::Average,
     512},
    // "Above 512" in 8-bit mode, "at least 512" in 16-bit mode.
    {5,
     8,
     1088,
     PixelCoding::NibblePair,
     {{{1, 3}, {520, 3}}},
     6,
     512,
     true,
     trailerEtoc(536, true),
     0,
     false,
     ObCheck::Average,
     513},
    {6,
     16,
     8704,
     PixelCoding::BigEndianSample,
     {{{4112, 32}, {}}},
     4,
     4096,
     false,
     trailerEtoc(4336, true),
     0xF000,
     false,
     ObCheck::GainScaledLevel,
     0},
};

// Type 6 sends four consecutive words for one pixel, so its 4096 pixel words make 1024 row values.
constexpr int kSamplesPerPixel = 4;

const FrameLayout* findRow(int cameraType, int bitMode) {
  for (const FrameLayout& layout : kLayouts)
    if (layout.cameraType == cameraType && layout.bitMode == bitMode) return &layout;
  return nullptr;
}

// Where frames are read, the mode whose frame size applies.
int effectiveBitMode(int cameraType, int bitMode) {
  // These types have a single table row, stored under 16, so the requested mode is ignored. For
  // the other types whatever is not 16 counts as 8.
  if (cameraType == 1 || cameraType == 2 || cameraType == 6) return 16;
  return bitMode == 16 ? 16 : 8;
}

// Type 0 has no row of its own and borrows those of type 4.
int layoutType(int cameraType) { return cameraType == 0 ? 4 : cameraType; }

std::uint16_t wordAt(std::span<const std::uint8_t> frame, int index) {
  // The index counts 16-bit words, low byte first: bytes 0x34, 0x12 read as 0x1234. There is no
  // bounds check here; isOutOfStep and parseFrame compare the frame with frameBytes beforehand,
  // and a new table row must keep its word indices within that size.
  const auto at = static_cast<std::size_t>(index) * 2;
  return static_cast<std::uint16_t>(frame[at] | frame[at + 1] << 8);
}

int trailerWord(std::span<const std::uint8_t> frame, int index) { return index == kNoWord ? 0 : wordAt(frame, index); }

// The low byte holds the upper eight bits of the sample and the high byte its lowest four: 0x0A5C
// gives 0x5C0 + 0x0A = 0x5CA. The result stays within 12 bits only if the high byte is at most 15.
int nibbleSwapped(unsigned word) { return static_cast<int>((word >> 8) + (word & 0xFF) * 16); }

unsigned byteSwapped(unsigned word) { return ((word & 0xFF) << 8) | (word >> 8); }

// Calls sink(value) for every value that `count` words carry, in order;
// word(i) gives the i-th of them.
template <class Word, class Sink>
void forEachValue(PixelCoding coding, int count, bool multiSampling, Word&& word, Sink&& sink) {
  switch (coding) {
    case PixelCoding::Word:
      for (int w = 0; w < count; ++w) sink(static_cast<int>(word(w)));
      break;
    case PixelCoding::HighBytePair:
      for (int w = 0; w < count; ++w) {
        const unsigned value = word(w);
        // High byte first, and both samples are moved to the top of a 16-bit value so that 8-bit
        // mode can use the same thresholds as 16-bit mode: 0xAB12 gives 0xAB00, then 0x1200.
        sink(static_cast<int>(value & 0xFF00));
        sink(static_cast<int>((value & 0xFF) << 8));
      }
      break;
    case PixelCoding::Nibble12:
      for (int w = 0; w < count; ++w) sink(nibbleSwapped(word(w)));
      break;
    case PixelCoding::NibblePair:
      for (int w = 0; w < count; ++w) {
        const unsigned value = word(w);
        // Low byte first, the reverse of HighBytePair, and scaled by 16 to the 12-bit range:
        // 0xAB12 gives 0x120, then 0xAB0.
        sink(static_cast<int>((value & 0xFF) * 16));
        sink(static_cast<int>((value >> 8) * 16));
      }
      break;
    case PixelCoding::BigEndianSample:
      // An incomplete group at the end is dropped, so that word() is not asked for an index beyond
      // count.
      for (int w = 0; w + kSamplesPerPixel <= count; w += kSamplesPerPixel) {
        unsigned sum = 0;
        unsigned last = 0;
        for (int s = 0; s < kSamplesPerPixel; ++s) {
          last = byteSwapped(word(w + s));
          sum += last;
        }
        // Samples 100, 102, 104 and 107 give 413 / 4 = 103 with multi-sampling, otherwise the last
        // one, 107.
        sink(static_cast<int>(multiSampling ? sum / kSamplesPerPixel : last));
      }
      break;
  }
}

// The values that the frame words of `range` carry.
template <class Sink>
void forEachValue(PixelCoding coding, std::span<const std::uint8_t> frame, WordRange range, bool multiSampling,
                  Sink&& sink) {
  forEachValue(
      coding, range.count, multiSampling, [&](int w) { return wordAt(frame, range.first + w); }, sink);
}

struct ObResult {
  int average = 0;
  bool flag = false;
  int evenBase = 0;  // type 4: front even and odd column means, the dark to compensate
  int oddBase = 0;
};

// Type-4 thresholds, indexed by the gain word 1..4.
constexpr int kType4Level[] = {512, 668, 768, 888};
constexpr int kType4Drift[] = {256, 312, 384, 512};

// Expects the eight values in frame order: four from the front range, then four from the back,
// even and odd columns alternating. The flag is raised by a single value at or above the level, or
// by a back mean that exceeds its front mean by more than the drift limit. With gain word 1, front
// means of 100 and a back mean of 360 differ by 260, which is above 256; a back mean below the
// front does not count.
ObResult checkType4(std::span<const int, 8> v, int gainWord) {
  // A gain word outside 1..4 would index past the tables.
  const auto g = static_cast<std::size_t>(std::clamp(gainWord, 1, 4) - 1);
  ObResult ob;
  ob.evenBase = (v[0] + v[2]) / 2;
  ob.oddBase = (v[1] + v[3]) / 2;
  const int backEven = (v[4] + v[6]) / 2;
  const int backOdd = (v[5] + v[7]) / 2;
  int sum = 0;
  for (int value : v) {
    sum += value;
    ob.flag = ob.flag || value >= kType4Level[g];
  }
  ob.average = sum / 8;
  ob.flag = ob.flag || backEven - ob.evenBase > kType4Drift[g] || backOdd - ob.oddBase > kType4Drift[g];
  return ob;
}

bool type6Flag(int average, int redGainWord) {
  // Clamped to the gain range, so that the divisor below stays positive.
  const int g = std::clamp(redGainWord, 0, 63);
  // The scale is a factor in hundredths that grows with the gain word, from 100 at 0 to 600 at 63.
  // An average of 4000 therefore raises the flag at gain word 0, while 24000 is needed at 63.
  const int scale = 600000 / ((63 - g) * 5000 / 63 + 1000);
  return average * 100 / scale >= 4000;
}

ObResult checkOb(const FrameLayout& layout, std::span<const std::uint8_t> frame, const ParseOptions& options) {
  // Large enough for the widest OB run (144 values of type 3).
  std::array<int, 144> values{};
  int count = 0;
  for (const WordRange& range : layout.ob)
    forEachValue(layout.coding, frame, range, options.multiSampling,
                 [&](int value) { values[static_cast<std::size_t>(count++)] = value; });
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += values[static_cast<std::size_t>(i)];
  ObResult ob;
  switch (layout.obCheck) {
    case ObCheck::Average:
      // The division relies on the layout having OB values; the averaged rows in the table yield
      // at least eight.
      ob.average = sum / count;
      ob.flag = ob.average >= layout.obFlagAtOrAbove;
      break;
    case ObCheck::DriftByGain: {
      // Both type-4 rows yield exactly eight values: 4 + 4 words of one value, or 2 + 2 words of
      // two. The three gain indices of type 4 name the same word, so green stands for them all.
      ob = checkType4(std::span(values).first<8>(), trailerWord(frame, layout.trailer.greenGain));
      break;
    }
    case ObCheck::GainScaledLevel:
      ob.average = sum / count;
      ob.flag = type6Flag(ob.average, trailerWord(frame, layout.trailer.redGain));
      break;
  }
  return ob;
}

}  // namespace

// Gives the number of row elements parseFrame writes from the frame, and thus the least size of
// its row. For type 3 in 8-bit mode 4050 words become 8100 values; a packed row keeps its word
// count whatever its coding.
int FrameLayout::rowWords() const {
  if (keepPacked) return pixelWords;
  switch (coding) {
    case PixelCoding::HighBytePair:
    case PixelCoding::NibblePair: return pixelWords * 2;
    case PixelCoding::BigEndianSample: return pixelWords / kSamplesPerPixel;
    case PixelCoding::Word:
    case PixelCoding::Nibble12: break;
  }
  return pixelWords;
}

const FrameLayout* frameLayout(int cameraType, int bitMode) {
  // Type 6 is parsed in 16-bit mode alone, whereas frameSizeInBytes still reports its frame size
  // for other modes.
  if (cameraType == 6 && bitMode != 16) return nullptr;
  return findRow(layoutType(cameraType), effectiveBitMode(cameraType, bitMode));
}

int frameSizeInBytes(int cameraType, int bitMode) {
  const FrameLayout* layout = findRow(layoutType(cameraType), effectiveBitMode(cameraType, bitMode));
  // An unknown type gives 0, which callers must handle before using the size.
  return layout ? layout->frameBytes : 0;
}

bool isOutOfStep(const FrameLayout& layout, std::span<const std::uint8_t> frame) {
  if (frame.size() < static_cast<std::size_t>(layout.frameBytes))
    throw std::length_error("frame shorter than its layout");
  // The trigger word is taken to be 0 or 1 in a frame that lines up with its layout; a larger
  // value means that other data sits in that place.
  return wordAt(frame, layout.trailer.triggerOccurred) > 1;
}

void parseFrame(const FrameLayout& layout, std::span<const std::uint8_t> frame, const ParseOptions& options,
                std::span<std::uint16_t> row, TImageAttachData& attach) {
  const auto rowWords = static_cast<std::size_t>(layout.rowWords());
  // Both sizes are checked before anything is written, so a throw leaves row and attach unchanged.
  if (frame.size() < static_cast<std::size_t>(layout.frameBytes) || row.size() < rowWords)
    throw std::length_error("frame or row shorter than its layout");

  // This has to precede the pixel loop, which subtracts the even and odd bases found here.
  const ObResult ob = checkOb(layout, frame, options);
  const WordRange pixels{layout.firstPixelWord, layout.pixelWords};
  int saturated = 0;
  if (layout.keepPacked) {
    // saturated stays 0 on this path, so OverSaturated then depends on the OB flag alone.
    for (int w = 0; w < pixels.count; ++w) row[static_cast<std::size_t>(w)] = wordAt(frame, pixels.first + w);
  } else {
    // The other OB checks leave both bases at 0, so the option has an effect for the DriftByGain
    // layouts only.
    const bool compensate = options.obDarkCompensation && layout.obCheck == ObCheck::DriftByGain;
    std::size_t i = 0;
    forEachValue(layout.coding, frame, pixels, options.multiSampling, [&](int value) {
      int written = value;
      if (compensate) {
        const int base = i % 2 == 0 ? ob.evenBase : ob.oddBase;
        // Clamped at zero because a negative difference would wrap to a large number in the 16-bit
        // row: with base 280, 300 becomes 20 and 270 becomes 0.
        written = value > base ? value - base : 0;
      }
      // The comparison is strict and adds 0 or 1. For a limit of 3968, a value of 4000 with base
      // 100 counts when judged raw, but not after compensation, where it is 3900.
      saturated += (layout.saturationAfterCompensation ? written : value) > layout.saturatedAbove;
      row[i++] = static_cast<std::uint16_t>(written);
    });
  }
  // A row longer than the layout is cleared behind the pixels, so values from an earlier use do
  // not remain.
  std::fill(row.begin() + static_cast<std::ptrdiff_t>(rowWords), row.end(), std::uint16_t{0});

  const TrailerWords& t = layout.trailer;
  attach.ExposureTime = trailerWord(frame, t.exposureTime);
  attach.TimeStamp = trailerWord(frame, t.timeStamp);
  attach.TriggerOccurred = trailerWord(frame, t.triggerOccurred);
  attach.TriggerEventCount = trailerWord(frame, t.triggerEventCount);
  attach.RedGain = trailerWord(frame, t.redGain);
  attach.GreenGain = trailerWord(frame, t.greenGain);
  attach.BlueGain = trailerWord(frame, t.blueGain);
  attach.LightShieldAverageValue = ob.average;
  // Fewer than ten saturated pixels are tolerated; the OB flag is enough by itself.
  attach.OverSaturated = saturated >= 10 || ob.flag ? 1 : 0;
}

int unpackPackedRow(std::span<const std::uint16_t> packed, int bitMode, int columns, std::span<std::uint16_t> out) {
  const auto values = static_cast<std::size_t>(std::max(columns, 0));
  // A negative column count was turned into 0 above. Outside 16-bit mode one word yields two
  // values, so 1024 columns need 512 words, and columns is expected to be even.
  const std::size_t words = bitMode == 16 ? values : values / 2;
  if (packed.size() < words || out.size() < values) throw std::length_error("packed row shorter than its columns");
  int saturated = 0;
  std::size_t i = 0;
  forEachValue(
      bitMode == 16 ? PixelCoding::Nibble12 : PixelCoding::NibblePair, static_cast<int>(words), false,
      [&](int w) { return packed[static_cast<std::size_t>(w)]; },
      [&](int value) {
        // Elements of out beyond the decoded values are left untouched, unlike the tail that
        // parseFrame clears.
        out[i++] = static_cast<std::uint16_t>(value);
        saturated += value > kPackedSaturation;
      });
  // The bare count is returned; no limit such as the ten of parseFrame is applied to it here.
  return saturated;
}

}  // namespace framegate
