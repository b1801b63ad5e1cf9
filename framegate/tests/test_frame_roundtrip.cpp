// Frames of every camera type and bit mode, sent by the simulated cameras and
// read through bulkport as the grab thread reads them, cut into raw records:
// pixels, optical-black average and trailer fields equal what the camera put
// in, and a batch that is out of step is recognised.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <numeric>
#include <vector>

#include "bulkport.h"
#include "frame_layouts.h"
#include "kv_test_environment.h"
#include "sim_camera.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;

constexpr std::int32_t kVendor = 0x04B4;
constexpr std::int32_t kProduct = 0x0328;

struct Mode {
  int type;
  int bits;
};

// Every frame format; the "camera-types" scenario has type t at bus index t.
constexpr Mode kModes[] = {{0, 16}, {0, 8}, {1, 16}, {2, 16}, {3, 16}, {3, 8},
                           {4, 16}, {4, 8}, {5, 16}, {5, 8},  {6, 16}};

// An unclassified camera is never told a bit mode (the engine sends it no
// setting of that kind), so it sends its power-on 8-bit frames only.
bool reachable(const Mode& m) { return m.type != 0 || m.bits == 8; }

std::string name(const Mode& m) { return "type " + std::to_string(m.type) + ", " + std::to_string(m.bits) + " bits"; }

class SimulatedFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("KVUSB_BACKEND", "sim");
    kvsim::bus().clear();
    kvsim::bus().setVirtualClock(true);
    ASSERT_TRUE(kvsim::loadScenario("camera-types", kvsim::bus()));
    ASSERT_EQ(KVUSBInit(0), 1);
    ASSERT_EQ(KVOurDevices(kVendor, kProduct), 7);
  }
  void TearDown() override {
    KVUSBUnInit();
    kvsim::bus().clear();
  }

  std::shared_ptr<kvsim::CameraModel> camera(int type) { return kvsim::cameraAt(kvsim::bus(), std::size_t(type)); }

  void command(Bytes bytes) {
    ASSERT_EQ(KVBulkOutEP1_SendData(bytes.data(), std::int32_t(bytes.size())), std::int32_t(bytes.size()));
  }

  // Opens the camera and sets the bit mode, exposure and gains that its frames will carry.
  void prepare(const Mode& m) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, m.type + 1), 1);
    ASSERT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 1);
    if (m.type >= 3) {
      if (m.type != 6) command({0x38, 0x01, std::uint8_t(m.bits)});
      // Red 200 lies outside the gains that type 6 scales its black level by.
      command({0x39, 0x03, 200, std::uint8_t(m.type == 4 ? 3 : 12), 9});
    }
    command({0x31, 0x02, 0x00, exposureSteps(m)});
    kvsim::bus().advanceClock(std::chrono::milliseconds(100));
  }

  // 0.8 ms: the default scene stays well below saturation.
  static std::uint8_t exposureSteps(const Mode& m) { return m.type >= 4 ? 80 : 8; }

  unsigned ready(int type) {
    command({0x33, 0x01, 0x00});
    std::array<std::uint8_t, 64> reply{};
    const std::int32_t got = KVBulkInEP1_GetData(reply.data(), std::int32_t(reply.size()));
    EXPECT_EQ(got, type == 5 ? 4 : 3);
    return type == 5 ? unsigned{reply[2]} << 8 | reply[3] : reply[2];
  }

  // n frames, read as the grab thread reads them: the request goes with the
  // first read, and reads go on until every byte is in.
  Bytes grab(const Mode& m, int n) {
    std::int32_t bytes = n * framegate::frameSizeInBytes(m.type, m.bits);
    if (m.type == 5) bytes = (bytes + 511) / 512 * 512;
    Bytes buffer(std::size_t(bytes), 0);
    std::int32_t received = 0;
    std::int32_t request = n;
    while (received < bytes) {
      std::int32_t got = 0;
      const auto read = m.type == 5 ? KVBulkInEP2_GetRawData3 : KVBulkInEP2_GetRawData2;
      EXPECT_EQ(read(buffer.data() + received, bytes - received, &got, request), 1);
      if (got < 0) {
        ADD_FAILURE() << "EP2 read failed";
        break;
      }
      received += got;
      request = 0;
    }
    return buffer;
  }

  std::span<const std::uint8_t> frameOf(const Bytes& batch, const Mode& m, int k) {
    const auto size = std::size_t(framegate::frameSizeInBytes(m.type, m.bits));
    return std::span(batch).subspan(std::size_t(k) * size, size);
  }

  kv::test::EnvGuard env;
};

// The values a host sees, from the values the camera put in.
Words seen(const Mode& m, const Words& values) {
  if (m.type != 6) return values;
  Words pixels;
  for (std::size_t i = 0; i < values.size(); i += 4)
    pixels.push_back(std::uint16_t((values[i] + values[i + 1] + values[i + 2] + values[i + 3]) / 4));
  return pixels;
}

int blackAverage(const Mode& m, const Words& black) {
  const Words values = seen(m, black);
  return int(std::accumulate(values.begin(), values.end(), 0) / int(values.size()));
}

TEST_F(SimulatedFrames, EveryTypeAndModeIsCutIntoWhatTheCameraSent) {
  for (const Mode& m : kModes) {
    if (!reachable(m)) continue;
    SCOPED_TRACE(name(m));
    prepare(m);
    ASSERT_GE(ready(m.type), 3u);
    const Bytes batch = grab(m, 3);
    const std::vector<kvsim::FrameContent> sent = camera(m.type)->lastBatch();
    ASSERT_EQ(sent.size(), 3u);

    const framegate::FrameLayout& layout = *framegate::frameLayout(m.type, m.bits);
    // An unclassified camera keeps the 3648 columns of its timing class.
    Words row(m.type == 0 ? 3648 : std::size_t(layout.rowWords()));
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const kvsim::FrameContent& frame = sent[std::size_t(k)];
      ASSERT_FALSE(framegate::isOutOfStep(layout, frameOf(batch, m, k)));
      framegate::TImageAttachData attach;
      framegate::parseFrame(layout, frameOf(batch, m, k), {}, row, attach);

      const Words expected = seen(m, frame.pixels);
      Words pixels(expected.size());
      if (layout.keepPacked)
        framegate::unpackPackedRow(row, m.bits, int(pixels.size()), pixels);
      else
        std::copy_n(row.begin(), pixels.size(), pixels.begin());
      EXPECT_EQ(pixels, expected);
      EXPECT_EQ(attach.LightShieldAverageValue, blackAverage(m, frame.opticalBlack));
      EXPECT_EQ(attach.OverSaturated, 0);

      const kvsim::FrameTrailer& t = frame.trailer;
      EXPECT_EQ(attach.ExposureTime, exposureSteps(m));
      EXPECT_EQ(attach.ExposureTime, t.exposureSteps);
      EXPECT_EQ(attach.TimeStamp, t.timeStamp);
      EXPECT_EQ(attach.TriggerOccurred, 0);
      EXPECT_EQ(attach.TriggerEventCount, t.triggerEventCount);
      const bool noGains = m.type == 1 || m.type == 2;
      const bool oneGain = m.type == 4 || m.type == 0;
      EXPECT_EQ(attach.RedGain, noGains ? 0 : oneGain ? t.greenGain : t.redGain);
      EXPECT_EQ(attach.GreenGain, noGains ? 0 : t.greenGain);
      EXPECT_EQ(attach.BlueGain, noGains ? 0 : oneGain ? t.greenGain : t.blueGain);
    }
    EXPECT_GT(sent[2].trailer.timeStamp, sent[0].trailer.timeStamp) << "a ms counter";
    EXPECT_TRUE(camera(m.type)->violations().empty());
  }
}

TEST_F(SimulatedFrames, TriggeredFramesCarryTheTriggerFields) {
  const Mode m{4, 16};
  prepare(m);
  command({0x50, 0x01, 0x01});  // no frame of continuous mode left
  command({0x30, 0x01, 0x01});
  command({0x3B, 0x01, 0x01});
  camera(4)->trigger(kvsim::bus().now() + std::chrono::milliseconds(5));
  kvsim::bus().advanceClock(std::chrono::milliseconds(20));
  ASSERT_EQ(ready(4), 2u);
  const Bytes batch = grab(m, 2);
  for (int k = 0; k < 2; ++k) {
    framegate::TImageAttachData attach;
    Words row(1024);
    const auto frame = frameOf(batch, m, k);
    ASSERT_FALSE(framegate::isOutOfStep(*framegate::frameLayout(4, 16), frame));
    framegate::parseFrame(*framegate::frameLayout(4, 16), frame, {}, row, attach);
    EXPECT_EQ(attach.TriggerOccurred, 1);
    EXPECT_EQ(attach.TriggerEventCount, k + 1);
  }
}

TEST_F(SimulatedFrames, ABatchThatStartsWithStrayBytesIsOutOfStep) {
  for (const Mode& m : kModes) {
    if (!reachable(m)) continue;
    SCOPED_TRACE(name(m));
    prepare(m);
    ASSERT_GE(ready(m.type), 2u);
    // 512 stray bytes move every frame's trigger word onto image pixels.
    camera(m.type)->misalignNextBatch(512);
    const Bytes batch = grab(m, 2);
    EXPECT_TRUE(framegate::isOutOfStep(*framegate::frameLayout(m.type, m.bits), frameOf(batch, m, 0)));
    command({0x50, 0x01, 0x01});  // drops what is left of the batch
  }
}

TEST(FrameCanary, WordsOutsideTheLayoutChangeNothing) {
  for (const Mode& m : kModes) {
    SCOPED_TRACE(name(m));
    const kvsim::FrameShape shape = kvsim::frameShape(m.type, m.bits);
    kvsim::FrameContent content;
    content.pixels.resize(shape.pixelValues);
    content.opticalBlack.resize(shape.opticalBlackValues);
    const unsigned keep = (0xFFFFu << (shape.valueBits - shape.transmittedBits)) & ((1u << shape.valueBits) - 1);
    for (std::size_t i = 0; i < content.pixels.size(); ++i)
      content.pixels[i] = std::uint16_t((i * 97 + 11) & keep & 0x7FF);
    for (std::size_t i = 0; i < content.opticalBlack.size(); ++i)
      content.opticalBlack[i] = std::uint16_t((i * 7 + 40) & keep);
    content.trailer = {12, 34, 1, 56, 2, 3, 4};

    const framegate::FrameLayout& layout = *framegate::frameLayout(m.type, m.bits);
    const auto parse = [&](std::uint8_t fill, Words& row, framegate::TImageAttachData& attach) {
      Bytes frame(shape.bytes, fill);
      kvsim::encodeFrame(m.type, m.bits, content, frame);
      row.assign(std::size_t(layout.rowWords()), 0);
      framegate::parseFrame(layout, frame, {}, row, attach);
    };
    Words clean, canary;
    framegate::TImageAttachData cleanAttach, canaryAttach;
    parse(0x00, clean, cleanAttach);
    parse(0xA5, canary, canaryAttach);
    EXPECT_EQ(clean, canary);
    EXPECT_EQ(std::memcmp(&cleanAttach, &canaryAttach, sizeof cleanAttach), 0);
    if (!layout.keepPacked) {
      EXPECT_EQ(clean, seen(m, content.pixels));
    }
  }
}

}  // namespace
