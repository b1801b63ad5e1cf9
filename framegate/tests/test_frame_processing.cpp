// Raw frames turned into processed frames, the current-frame buffer's layout,
// and the grab control's counting and generations, without threads.
#include <gtest/gtest.h>

#include <vector>

#include "current_frame.h"
#include "grab_control.h"
#include "processing_thread.h"

namespace {

using namespace framegate;

// A raw and a processed record with room for one row of `columns` words.
struct Records {
  explicit Records(std::size_t columns) : rawWords(columns), processedWords(columns, 0xA5A5) {
    raw.RawImage = {rawWords, columns};
    processed.ImageData = {processedWords, columns};
    raw.ImageRow = 1;
    raw.ImageColumn = static_cast<std::int32_t>(columns);
  }
  std::vector<std::uint16_t> rawWords;
  std::vector<std::uint16_t> processedWords;
  TRAWImageData raw;
  TProcessedData processed;
};

TEST(ProcessData, Type5RowsAreUnpackedInTheBitModeTheyWereReadIn) {
  // 16 bits: a word w holds (w >> 8) + (w & 0xFF) * 16; 250 is 4000, 248 is 3968.
  // 8 bits: each byte of a word is one value times 16; 0xFA is 4000, 0xF8 is 3968.
  const struct {
    const char* what;
    int bits;
    std::vector<std::uint16_t> packed;
    int rawFlag;
    int flag;
    std::uint16_t firstValue;
  } cases[] = {
      {"16 bits, ten values above 3968", 16, std::vector<std::uint16_t>(10, 250), 0, 1, 4000},
      {"16 bits, nine values above 3968", 16, std::vector<std::uint16_t>(9, 250), 0, 0, 4000},
      {"16 bits, ten values at 3968", 16, std::vector<std::uint16_t>(10, 248), 0, 0, 3968},
      {"16 bits, the grab thread's flag stays", 16, {}, 1, 1, 0},
      {"8 bits, ten values in five words", 8, std::vector<std::uint16_t>(5, 0xFAFA), 0, 1, 4000},
      {"8 bits, nine values", 8, {0xFAFA, 0xFAFA, 0xFAFA, 0xFAFA, 0x00FA}, 0, 0, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Records r(1024);
    std::copy(c.packed.begin(), c.packed.end(), r.rawWords.begin());
    r.raw.BitMode = c.bits;
    r.raw.Generation = 7;
    r.raw.ImageAttachData.CameraID = 3;
    r.raw.ImageAttachData.LightShieldAverageValue = 100;
    r.raw.ImageAttachData.OverSaturated = c.rawFlag;
    ProcessData(r.raw, r.processed, 5);
    EXPECT_EQ(r.processed.ImageProperty.OverSaturated, c.flag);
    EXPECT_EQ(r.processed.ImageProperty.CameraID, 3);
    EXPECT_EQ(r.processed.ImageProperty.LightShieldAverageValue, 100);
    EXPECT_EQ(r.processed.ImageColumn, 1024);
    EXPECT_EQ(r.processed.Generation, 7u);
    EXPECT_EQ(r.processedWords[0], c.firstValue);
    EXPECT_EQ(r.processedWords[1023], 0);
  }
}

TEST(ProcessData, OtherTypesAreCopiedWithTheirProperties) {
  Records r(3648);
  for (std::size_t i = 0; i < r.rawWords.size(); ++i) r.rawWords[i] = std::uint16_t(i * 7);
  r.raw.ImageAttachData = {1, 10, 1234, 1, 5, 1, 4000, 0, 0, 0, 99};
  ProcessData(r.raw, r.processed, 1);
  EXPECT_EQ(r.processedWords, r.rawWords);
  const TProcessedDataProperty& p = r.processed.ImageProperty;
  EXPECT_EQ(p.ExposureTime, 10);
  EXPECT_EQ(p.TimeStamp, 1234);
  EXPECT_EQ(p.TriggerOccurred, 1);
  EXPECT_EQ(p.TriggerEventCount, 5);
  EXPECT_EQ(p.OverSaturated, 1);
  EXPECT_EQ(p.LightShieldAverageValue, 4000);
}

TEST(CurrentFrame, TheHeaderDependsOnTheCameraType) {
  const struct {
    int type;
    std::vector<std::uint16_t> gains;  // words 7.. before the pixels
  } cases[] = {{0, {0}}, {1, {0}}, {2, {0}}, {3, {11, 12, 13}}, {4, {11}}, {5, {11, 12}}, {6, {11, 12}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type));
    std::vector<std::uint16_t> pixels{100, 200, 300};
    TProcessedData frame;
    frame.ImageRow = 1;
    frame.ImageColumn = 3;
    frame.ImageData = {pixels, 3};
    frame.ImageProperty = {2, 0x12345, 3, 1, 4, 1, 77, 11, 12, 13};
    CurrentFrameRequest request;
    request.request(2);
    request.serve(frame, c.type);
    EXPECT_FALSE(request.pending());
    EXPECT_TRUE(request.finish());
    std::vector<std::uint16_t> expected{2, 0x2345, 3, 1, 4, 1, 77};
    expected.insert(expected.end(), c.gains.begin(), c.gains.end());
    expected.insert(expected.end(), pixels.begin(), pixels.end());
    EXPECT_EQ(std::vector<std::uint16_t>(request.buffer(), request.buffer() + expected.size()), expected);
  }
}

TEST(CurrentFrame, OnlyAFrameOfTheRequestedDeviceServesIt) {
  std::vector<std::uint16_t> pixels{1};
  TProcessedData frame;
  frame.ImageRow = 1;
  frame.ImageColumn = 1;
  frame.ImageData = {pixels, 1};
  frame.ImageProperty.CameraID = 1;
  CurrentFrameRequest request;
  request.serve(frame, 1);  // nothing asked for
  EXPECT_EQ(request.buffer()[0], 0);
  request.request(2);
  request.serve(frame, 1);
  EXPECT_TRUE(request.pending());
  EXPECT_FALSE(request.finish());
  // A withdrawn request is not filled later.
  frame.ImageProperty.CameraID = 2;
  request.serve(frame, 1);
  EXPECT_EQ(request.buffer()[0], 0);
}

TEST(GrabControl, FramesAreCountedUntilTheTargetAndAStopEndsTheirGeneration) {
  GrabControl control;
  EXPECT_EQ(control.snapshot().wanted(), 0);  // engine start: no target yet
  control.start(3);
  GrabControl::Snapshot s = control.snapshot();
  EXPECT_EQ(s.wanted(), 3);
  EXPECT_TRUE(control.admit(s.generation));
  EXPECT_TRUE(control.admit(s.generation));
  EXPECT_EQ(control.snapshot().wanted(), 1);

  control.stop();
  EXPECT_FALSE(control.isCurrent(s.generation));
  EXPECT_FALSE(control.admit(s.generation));
  EXPECT_EQ(control.snapshot().wanted(), 0);

  control.start(kContinuousGrab);
  s = control.snapshot();
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(control.admit(s.generation));
  EXPECT_EQ(control.snapshot().CurrentFrames, 0);  // a continuous grab is not counted
  EXPECT_EQ(control.snapshot().wanted(), kContinuousGrab);
  // A start without a stop keeps the generation: its frames still count.
  control.start(2);
  EXPECT_TRUE(control.admit(s.generation));
  EXPECT_EQ(control.snapshot().wanted(), 1);
}

}  // namespace
