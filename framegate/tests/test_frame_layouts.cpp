// Cutting single frames into raw records: value decoding, optical-black
// averages and flags, type-4 dark compensation, type-6 multi-sampling, and
// frames whose trailer words are out of range.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_layouts.h"

namespace {

using framegate::frameLayout;
using framegate::FrameLayout;
using framegate::ParseOptions;
using framegate::TImageAttachData;

// A frame of one layout, built word by word.
class Frame {
 public:
  Frame(int type, int bits) : layout_(*frameLayout(type, bits)), bytes_(std::size_t(layout_.frameBytes), 0) {}

  Frame& word(int index, unsigned value) {
    bytes_.at(std::size_t(index) * 2) = std::uint8_t(value & 0xFF);
    bytes_.at(std::size_t(index) * 2 + 1) = std::uint8_t(value >> 8);
    return *this;
  }
  Frame& words(int first, int count, unsigned value) {
    for (int i = 0; i < count; ++i) word(first + i, value);
    return *this;
  }
  // A 12-bit value as types 4 and 5 send it in 16-bit mode.
  Frame& nibbles(int index, unsigned value) { return word(index, (value & 0x0F) << 8 | value >> 4); }
  // A type-6 sample: big-endian inside its word.
  Frame& sample(int index, unsigned value) { return word(index, (value & 0xFF) << 8 | value >> 8); }

  struct Parsed {
    std::vector<std::uint16_t> row;
    TImageAttachData attach;
  };
  Parsed parse(ParseOptions options = {}, std::size_t columns = 0) const {
    Parsed parsed;
    parsed.row.assign(columns ? columns : std::size_t(layout_.rowWords()), 0xBEEF);
    framegate::parseFrame(layout_, bytes_, options, parsed.row, parsed.attach);
    return parsed;
  }
  bool outOfStep() const { return framegate::isOutOfStep(layout_, bytes_); }

 private:
  const FrameLayout& layout_;
  std::vector<std::uint8_t> bytes_;
};

TEST(FrameLayouts, FrameSizesPerTypeAndMode) {
  const struct {
    int type, bits, bytes;
  } sizes[] = {{0, 16, 2560}, {0, 8, 1536},  {1, 16, 7680}, {1, 8, 7680},  {2, 16, 4608}, {2, 8, 4608},  {3, 16, 16896},
               {3, 8, 8704},  {4, 16, 2560}, {4, 8, 1536},  {5, 16, 2112}, {5, 8, 1088},  {6, 16, 8704}, {6, 8, 8704}};
  for (const auto& s : sizes)
    EXPECT_EQ(framegate::frameSizeInBytes(s.type, s.bits), s.bytes) << s.type << "/" << s.bits;
  EXPECT_EQ(frameLayout(6, 8), nullptr) << "read, not parsed";
  EXPECT_EQ(frameLayout(7, 16), nullptr);
  EXPECT_EQ(framegate::frameSizeInBytes(7, 16), 0);
}

TEST(FrameLayouts, EveryWordOfEveryLayoutLiesInsideItsFrame) {
  for (int type = 0; type <= 6; ++type) {
    for (int bits : {8, 16}) {
      const FrameLayout* layout = frameLayout(type, bits);
      if (!layout) continue;
      const int words = layout->frameBytes / 2;
      for (const auto& range : layout->ob) EXPECT_LE(range.first + range.count, words) << type << "/" << bits;
      EXPECT_LE(layout->firstPixelWord + layout->pixelWords, words) << type << "/" << bits;
      const auto& t = layout->trailer;
      for (int w :
           {t.exposureTime, t.timeStamp, t.triggerOccurred, t.triggerEventCount, t.redGain, t.greenGain, t.blueGain})
        EXPECT_LT(w, words) << type << "/" << bits;
    }
  }
}

TEST(FrameLayouts, TenSaturatedPixelsOrAHighBlackLevelFlagAType1Frame) {
  const struct {
    int saturated;
    unsigned black;
    int flag;
  } cases[] = {{9, 3999, 0}, {10, 3999, 1}, {9, 4000, 1}};
  for (const auto& c : cases) {
    Frame frame(1, 16);
    frame.words(16, 13, c.black).words(32, c.saturated, 0xF001).words(32 + c.saturated, 5, 0xF000);
    const auto parsed = frame.parse();
    EXPECT_EQ(parsed.attach.OverSaturated, c.flag) << c.saturated << " " << c.black;
    EXPECT_EQ(parsed.attach.LightShieldAverageValue, int(c.black));
  }
}

TEST(FrameLayouts, Type4DarkCompensationSubtractsTheFrontColumnMeans) {
  Frame frame(4, 16);
  const unsigned front[] = {100, 110, 100, 110}, back[] = {120, 130, 120, 130};
  for (int i = 0; i < 4; ++i) frame.nibbles(i, front[i]).nibbles(1036 + i, back[i]);
  frame.nibbles(8, 95).nibbles(9, 200).word(1268, 1);
  ParseOptions on;
  on.obDarkCompensation = true;
  const auto parsed = frame.parse(on);
  EXPECT_EQ(parsed.row[0], 0) << "95 at an even index is not above A = 100";
  EXPECT_EQ(parsed.row[1], 90) << "200 at an odd index less B = 110";
  EXPECT_EQ(parsed.attach.LightShieldAverageValue, 115);
  EXPECT_EQ(parsed.attach.OverSaturated, 0);
  const auto plain = frame.parse();
  EXPECT_EQ(plain.row[0], 95);
  EXPECT_EQ(plain.row[1], 200);
}

TEST(FrameLayouts, Type4And5WordsCarryNibbleSwapped12BitValues) {
  Frame frame(4, 16);
  frame.word(8, 0x3412);
  EXPECT_EQ(frame.parse().row[0], 0x154);
  // Kept packed by the grab (type 5), unpacked later with the same rule.
  const std::vector<std::uint16_t> packed{0x3412, 0x0FFF};
  std::vector<std::uint16_t> out(2);
  EXPECT_EQ(framegate::unpackPackedRow(packed, 16, 2, out), 1) << "4095 is above 3968";
  EXPECT_EQ(out, (std::vector<std::uint16_t>{0x154, 0xFFF}));
  EXPECT_THROW(framegate::unpackPackedRow(packed, 16, 3, std::span(out.data(), 3)), std::length_error);
}

TEST(FrameLayouts, Type5EightBitUnpacksTwoValuesPerWord) {
  // Low byte first, both scaled to 12 bits.
  const std::vector<std::uint16_t> packed{0x3412, 0xFFF9};
  std::vector<std::uint16_t> out(4);
  EXPECT_EQ(framegate::unpackPackedRow(packed, 8, 4, out), 2);
  EXPECT_EQ(out, (std::vector<std::uint16_t>{0x120, 0x340, 0xF90, 0xFF0}));
}

TEST(FrameLayouts, Type6PixelsAreTheMeanOrTheLastOfFourSamples) {
  Frame frame(6, 16);
  frame.sample(4, 100).sample(5, 200).sample(6, 300).sample(7, 400);
  EXPECT_EQ(frame.parse().row[0], 250);
  ParseOptions single;
  single.multiSampling = false;
  EXPECT_EQ(frame.parse(single).row[0], 400);
}

TEST(FrameLayouts, Type3EightBitWordsCarryTwoPixelsHighByteFirst) {
  Frame frame(3, 8);
  frame.word(96, 0x12E9);
  for (int w = 97; w < 101; ++w) frame.word(w, 0x00E9);  // 4 more saturated second pixels
  frame.words(101, 5, 0xE900);                           // and 5 saturated first pixels
  const auto parsed = frame.parse();
  EXPECT_EQ(parsed.row[0], 0x1200);
  EXPECT_EQ(parsed.row[1], 0xE900);
  EXPECT_EQ(parsed.attach.OverSaturated, 1) << "10 values above 0xE800";
  frame.word(105, 0);
  EXPECT_EQ(frame.parse().attach.OverSaturated, 0);
}

// The optical-black flag just below and at its threshold, per layout.
TEST(FrameLayouts, BlackLevelThresholds) {
  struct Case {
    const char* what;
    int type, bits;
    unsigned below, at;
    void (*fill)(Frame&, unsigned);
  };
  const Case cases[] = {
      {"type 2", 2, 16, 767, 768, [](Frame& f, unsigned v) { f.words(13, 16, v); }},
      {"type 3 16-bit", 3, 16, 2499, 2500, [](Frame& f, unsigned v) { f.words(39, 144, v); }},
      // 138 values, multiples of 256 (9 or 10 x 256): 105 tens average 2498, 106 average 2500.
      {"type 3 8-bit", 3, 8, 2498, 2500,
       [](Frame& f, unsigned v) {
         f.words(21, 69, 0x0909).words(21, 52, 0x0A0A).word(73, v == 2500 ? 0x0A0A : 0x0A09);
       }},
      {"type 5 16-bit", 5, 16, 511, 512,
       [](Frame& f, unsigned v) {
         for (int w : {2, 3, 4, 5, 6, 7, 1040, 1041, 1042, 1043, 1044, 1045}) f.nibbles(w, v);
       }},
      {"type 5 8-bit", 5, 8, 512, 528,
       [](Frame& f, unsigned v) {
         for (int w : {1, 2, 3, 520, 521, 522}) f.word(w, (v / 16) * 0x101);
       }},
  };
  for (const Case& c : cases) {
    Frame below(c.type, c.bits), at(c.type, c.bits);
    c.fill(below, c.below);
    c.fill(at, c.at);
    EXPECT_EQ(below.parse().attach.OverSaturated, 0) << c.what;
    EXPECT_EQ(at.parse().attach.OverSaturated, 1) << c.what;
  }
}

TEST(FrameLayouts, Type3EightBitBlackAverageCountsBothValuesOfEachWord) {
  Frame frame(3, 8);
  frame.words(21, 69, 0x0A0A);
  EXPECT_EQ(frame.parse().attach.LightShieldAverageValue, 0x0A00);
}

TEST(FrameLayouts, Type4FlagsByLevelAndDriftOfItsGain) {
  // Front and back values; equal ones show no drift.
  const auto parse = [](unsigned gain, unsigned front, unsigned back) {
    Frame frame(4, 16);
    for (int i = 0; i < 4; ++i) frame.nibbles(i, front).nibbles(1036 + i, back);
    frame.word(1268, gain);
    return frame.parse().attach.OverSaturated;
  };
  EXPECT_EQ(parse(2, 667, 667), 0);
  EXPECT_EQ(parse(2, 668, 668), 1) << "level threshold of gain 2";
  EXPECT_EQ(parse(2, 100, 412), 0);
  EXPECT_EQ(parse(2, 100, 413), 1) << "drift threshold of gain 2";
  // Gain words outside 1..4 use the nearest end of the tables.
  EXPECT_EQ(parse(0, 511, 511), 0);
  EXPECT_EQ(parse(0, 512, 512), 1);
  for (unsigned gain : {5u, 65535u}) {
    EXPECT_EQ(parse(gain, 887, 887), 0) << gain;
    EXPECT_EQ(parse(gain, 888, 888), 1) << gain;
  }
}

TEST(FrameLayouts, Type6FlagsTheBlackLevelScaledByItsRedGain) {
  const auto parse = [](unsigned gain, unsigned black) {
    Frame frame(6, 16);
    for (int w = 4112; w < 4144; ++w) frame.sample(w, black);
    frame.word(4340, gain);
    const auto parsed = frame.parse();
    EXPECT_EQ(parsed.attach.LightShieldAverageValue, int(black));
    return parsed.attach.OverSaturated;
  };
  const struct {
    unsigned gain, below, at;
  } cases[] = {{0, 3999, 4000},
               {14, 4879, 4880},
               {63, 23999, 24000},
               // Out of range: clamped to 63, never a division by zero.
               {64, 23999, 24000},
               {7636, 23999, 24000},
               {65535, 23999, 24000}};
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.gain, c.below), 0) << c.gain;
    EXPECT_EQ(parse(c.gain, c.at), 1) << c.gain;
  }
}

TEST(FrameLayouts, TrailerFieldsAreCopiedAndTypes1And2HaveNoGains) {
  Frame three(3, 16);
  three.word(8432, 10).word(8433, 65535).word(8434, 1).word(8435, 7).word(8436, 3).word(8437, 4).word(8438, 5);
  const auto parsed = three.parse();
  EXPECT_EQ(parsed.attach.ExposureTime, 10);
  EXPECT_EQ(parsed.attach.TimeStamp, 65535) << "zero-extended";
  EXPECT_EQ(parsed.attach.TriggerOccurred, 1);
  EXPECT_EQ(parsed.attach.TriggerEventCount, 7);
  EXPECT_EQ(parsed.attach.RedGain, 3);
  EXPECT_EQ(parsed.attach.GreenGain, 4);
  EXPECT_EQ(parsed.attach.BlueGain, 5);

  Frame one(1, 16);
  one.word(3832, 20).word(3833, 30);
  TImageAttachData attach;
  attach.RedGain = attach.GreenGain = attach.BlueGain = 9;  // what another camera's frame left
  std::vector<std::uint16_t> row(3648);
  framegate::parseFrame(*frameLayout(1, 16), std::vector<std::uint8_t>(7680, 0), {}, row, attach);
  EXPECT_EQ(attach.RedGain, 0);
  EXPECT_EQ(attach.GreenGain, 0);
  EXPECT_EQ(attach.BlueGain, 0);
  const auto timed = one.parse();
  EXPECT_EQ(timed.attach.TimeStamp, 20);
  EXPECT_EQ(timed.attach.ExposureTime, 30);
}

TEST(FrameLayouts, AnUnclassifiedCameraFillsOnlyItsFrameAndZeroesTheRestOfItsRow) {
  for (int bits : {16, 8}) {
    Frame frame(0, bits);
    const FrameLayout& layout = *frameLayout(0, bits);
    for (int w = 0; w < layout.pixelWords; ++w) frame.word(layout.firstPixelWord + w, 0x0101);
    const auto parsed = frame.parse({}, 3648);
    EXPECT_EQ(parsed.row[0], bits == 16 ? 0x11 : 0x10) << bits;
    EXPECT_EQ(parsed.row[1023], bits == 16 ? 0x11 : 0x10) << bits;
    for (std::size_t i = 1024; i < 3648; ++i) ASSERT_EQ(parsed.row[i], 0) << bits << " " << i;
  }
}

TEST(FrameLayouts, StepCheckIsTheTriggerWordAboveOne) {
  Frame frame(2, 16);
  EXPECT_FALSE(frame.outOfStep());
  frame.word(2290, 1);
  EXPECT_FALSE(frame.outOfStep());
  frame.word(2290, 2);
  EXPECT_TRUE(frame.outOfStep());
}

TEST(FrameLayouts, ShortBuffersAreRefused) {
  const FrameLayout& layout = *frameLayout(1, 16);
  std::vector<std::uint8_t> bytes(7679);
  std::vector<std::uint16_t> row(3648);
  TImageAttachData attach;
  EXPECT_THROW(framegate::parseFrame(layout, bytes, {}, row, attach), std::length_error);
  EXPECT_THROW(framegate::isOutOfStep(layout, bytes), std::length_error);
  bytes.resize(7680);
  row.resize(3647);
  EXPECT_THROW(framegate::parseFrame(layout, bytes, {}, row, attach), std::length_error);
}

}  // namespace
