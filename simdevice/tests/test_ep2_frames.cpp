// The camera's frames on EP2: their bytes per camera type and bit mode, the
// ready query, frame requests, pacing by exposure and frame time, triggers,
// resets and injected misalignment.
#include <gtest/gtest.h>

#include <numeric>

#include "sim_port.h"

namespace {

using kvsim::test::Bytes;
using kvsim::test::CameraRig;
using kvsim::test::milliseconds;

// Joins two bytes low byte first, so 0x2C then 0x01 reads as 0x012C, 300. The index counts words
// while offset counts bytes, which lets a caller look into a later frame of a batch or past stray
// bytes. at() throws beyond the end instead of reading foreign memory.
unsigned wordAt(const Bytes& frame, std::size_t word, std::size_t offset = 0) {
  return frame.at(offset + 2 * word) | unsigned{frame.at(offset + 2 * word + 1)} << 8;
}

// The EP2 formats as the frame tables give them; indexes are words in a frame.
struct Row {
  // Optical black and pixels are given as first words, and the pixels also by their last word,
  // inclusive. The letters after them are the trailer words, and wire names the rule by which
  // wireBytes turns values into bytes.
  int type, bits;
  std::size_t bytes;
  std::size_t firstBlack, firstPixel, lastPixel;
  int e, t, o, c, r, g, b;  // -1: not sent
  enum Wire { Plain, HighBytes, Nibbles, NibbleBytes, BigEndian } wire;
};

// The pixel range shows how densely a mode packs. Type 0 at 16 bits spans words 8 to 1031, 1024
// words of one value each; at 8 bits words 4 to 515 are 512 words that hold two values each. Type
// 6 has its optical black behind the pixels, so no order between the two may be assumed.
constexpr Row kRows[] = {
    {0, 16, 2560, 0, 8, 1031, 1264, 1265, 1266, 1267, -1, 1268, -1, Row::Nibbles},
    {0, 8, 1536, 0, 4, 515, 752, 753, 754, 755, -1, 756, -1, Row::NibbleBytes},
    {1, 16, 7680, 16, 32, 3679, 3833, 3832, 3834, 3835, -1, -1, -1, Row::Plain},
    {2, 16, 4608, 13, 32, 2079, 2288, 2289, 2290, 2291, -1, -1, -1, Row::Plain},
    {3, 16, 16896, 39, 192, 8291, 8432, 8433, 8434, 8435, 8436, 8437, 8438, Row::Plain},
    {3, 8, 8704, 21, 96, 4145, 4336, 4337, 4338, 4339, 4340, 4341, 4342, Row::HighBytes},
    {4, 16, 2560, 0, 8, 1031, 1264, 1265, 1266, 1267, -1, 1268, -1, Row::Nibbles},
    {4, 8, 1536, 0, 4, 515, 752, 753, 754, 755, -1, 756, -1, Row::NibbleBytes},
    {5, 16, 2112, 2, 12, 1035, 1048, 1049, 1050, 1051, 1052, 1053, 1054, Row::Nibbles},
    {5, 8, 1088, 1, 6, 517, 536, 537, 538, 539, 540, 541, 542, Row::NibbleBytes},
    {6, 16, 8704, 4112, 4, 4099, 4336, 4337, 4338, 4339, 4340, 4341, 4342, Row::BigEndian},
};

// The two bytes that the first one or two values a, b become.
Bytes wireBytes(Row::Wire wire, unsigned a, unsigned b) {
  // b matters just where a word carries two values. For a = 0x12C and b = 0x151, Nibbles gives
  // 0x12, 0x0C: the upper eight bits, then the lower four. NibbleBytes gives 0x12, 0x15, the upper
  // eight bits of both values. HighBytes puts the second value's byte first in memory.
  switch (wire) {
    case Row::Plain: return {std::uint8_t(a & 0xFF), std::uint8_t(a >> 8)};
    case Row::HighBytes: return {std::uint8_t(b >> 8), std::uint8_t(a >> 8)};
    case Row::Nibbles: return {std::uint8_t(a >> 4), std::uint8_t(a & 0x0F)};
    case Row::NibbleBytes: return {std::uint8_t(a >> 4), std::uint8_t(b >> 4)};
    case Row::BigEndian: return {std::uint8_t(a >> 8), std::uint8_t(a & 0xFF)};
  }
  return {};
}

TEST(FrameEncoding, EveryTypeAndModeHasItsBytesWhereTheTablesPutThem) {
  for (const Row& row : kRows) {
    SCOPED_TRACE("type " + std::to_string(row.type) + ", " + std::to_string(row.bits) + " bits");
    const kvsim::FrameShape shape = kvsim::frameShape(row.type, row.bits);
    ASSERT_EQ(shape.bytes, row.bytes);
    const unsigned largest = (1u << shape.valueBits) - 1;
    kvsim::FrameContent content;
    content.pixels.resize(shape.pixelValues);
    content.opticalBlack.resize(shape.opticalBlackValues);
    // Distinct values with nothing in the bits that do not travel.
    const unsigned keep = 0xFFFFu << (shape.valueBits - shape.transmittedBits) & largest;
    // Where eight of twelve bits travel, keep is 0xFF0: the first two pixels, 300 and 337, become
    // 0x120 and 0x150. The mask also holds the growing products within the value range. The
    // different steps, 37 here and 53 below, keep pixels and optical black from passing for each
    // other.
    for (std::size_t i = 0; i < content.pixels.size(); ++i) content.pixels[i] = std::uint16_t((i * 37 + 300) & keep);
    for (std::size_t i = 0; i < content.opticalBlack.size(); ++i)
      content.opticalBlack[i] = std::uint16_t((i * 53 + 200) & keep);
    // Every entry differs from the others, so two trailer words that change places fail the checks
    // below.
    content.trailer = {101, 202, 1, 303, 11, 22, 33};
    // The zero fill matters for the check of the word behind the last pixel: it reads zero just
    // when the encoder left it alone.
    Bytes frame(row.bytes, 0);
    kvsim::encodeFrame(row.type, row.bits, content, frame);

    const auto firstBytes = [&](std::size_t word) {
      return Bytes(frame.begin() + 2 * word, frame.begin() + 2 * word + 2);
    };
    const auto& px = content.pixels;
    const auto& ob = content.opticalBlack;
    EXPECT_EQ(firstBytes(row.firstPixel), wireBytes(row.wire, px[0], px[1]));
    EXPECT_EQ(firstBytes(row.firstBlack), wireBytes(row.wire, ob[0], ob[1]));
    // A packed word starts with the last value but one: of 1024 values it holds 1022 and 1023. In
    // the other modes the word holds value 1023 by itself, and wireBytes ignores the second
    // argument.
    const std::size_t lastValue = px.size() - (row.wire == Row::HighBytes || row.wire == Row::NibbleBytes ? 2 : 1);
    EXPECT_EQ(firstBytes(row.lastPixel), wireBytes(row.wire, px[lastValue], px[px.size() - 1]));
    EXPECT_EQ(firstBytes(row.lastPixel + 1), (Bytes{0, 0})) << "nothing after the pixels";
    EXPECT_EQ(wordAt(frame, std::size_t(row.e)), 101u);
    EXPECT_EQ(wordAt(frame, std::size_t(row.t)), 202u);
    EXPECT_EQ(wordAt(frame, std::size_t(row.o)), 1u);
    EXPECT_EQ(wordAt(frame, std::size_t(row.c)), 303u);
    const std::pair<int, unsigned> gains[] = {{row.r, 11}, {row.g, 22}, {row.b, 33}};
    for (const auto& [word, value] : gains) {
      // Must stay ahead of the cast: -1 turned into a size_t would be a huge index, not an absent
      // word.
      if (word >= 0) {
        EXPECT_EQ(wordAt(frame, std::size_t(word)), value);
      }
    }
  }
}

TEST(FrameEncoding, WordsOutsideTheLayoutKeepWhatTheBufferHeld) {
  const kvsim::FrameShape shape = kvsim::frameShape(1, 16);
  kvsim::FrameContent content;
  content.pixels.assign(shape.pixelValues, 7);
  content.opticalBlack.assign(shape.opticalBlackValues, 5);
  // A nonzero fill tells an untouched word from one the encoder wrote as zero. The last word
  // checked, 3839, is the end of the frame, since 7680 bytes are 3840 words.
  Bytes frame(shape.bytes, 0xA5);
  kvsim::encodeFrame(1, 16, content, frame);
  EXPECT_EQ(wordAt(frame, 0), 0xA5A5u);
  EXPECT_EQ(wordAt(frame, 29), 0xA5A5u);  // between the optical-black run and the pixels
  EXPECT_EQ(wordAt(frame, 3839), 0xA5A5u);
}

TEST(FrameEncoding, ContentOfTheWrongSizeIsRefused) {
  kvsim::FrameContent content;
  // Type 6 takes 4096 pixel values, so 100 must be refused although the output buffer itself has
  // the full 8704 bytes.
  content.pixels.resize(100);
  Bytes frame(8704);
  EXPECT_THROW(kvsim::encodeFrame(6, 16, content, frame), std::invalid_argument);
  EXPECT_THROW(kvsim::frameShape(7, 16), std::invalid_argument);
}

TEST(ReadyQuery, RepliesCarryTheCountInTheirLastBytes) {
  CameraRig one(1);
  // Emptied so that the reply to the next query is the sole entry and can be checked by index.
  one.port.queued.clear();
  one.send({0x33, 0x01, 0x00});
  ASSERT_EQ(one.port.queued.size(), 1u);
  EXPECT_EQ(one.port.queued[0].endpoint, 0x81);
  EXPECT_EQ(one.port.queued[0].bytes, (Bytes{0x33, 0xA5, 0}));

  CameraRig five(5);
  five.send({0x33, 0x01, 0x00});
  five.wait(milliseconds(300));  // 1 ms frames: 300 ready
  five.port.queued.clear();
  five.send({0x33, 0x01, 0x00});
  // Type 5 answers with two count bytes, high byte first: 0x012C is 300. Type 1 above has a single
  // one.
  EXPECT_EQ(five.port.queued.at(0).bytes, (Bytes{0x33, 0xA5, 0x01, 0x2C}));
  EXPECT_TRUE(one.camera.violations().empty());
  EXPECT_TRUE(five.camera.violations().empty());
}

TEST(Pacing, ContinuousFramesComeOneFramePeriodApartWithTheirExposure) {
  CameraRig rig(1);  // 1 ms exposure, 2 ms readout
  EXPECT_EQ(rig.ready(), 0u);
  // Frames of 2 ms are done at 2, 4, 6, 8 and 10 ms. The sixth, begun at 10 ms, is still open at
  // 11 and is lost when the new exposure restarts the sequence.
  rig.wait(milliseconds(11));
  EXPECT_EQ(rig.ready(), 5u);
  rig.send({0x31, 0x02, 0x00, 50});  // 5 ms: the exposures start again from here
  rig.wait(milliseconds(10));
  EXPECT_EQ(rig.ready(), 7u);

  const auto batch = rig.request(7);
  EXPECT_EQ(batch.bytes.size(), 7u * 7680);
  const auto frames = rig.camera.lastBatch();
  ASSERT_EQ(frames.size(), 7u);
  // Pairs of exposure steps of 0.1 ms and start time in ms. After the change at 11 ms the 5 ms
  // exposure outlasts the 2 ms readout and sets the period, so the last two frames start at 11 and
  // 16 and are done by 21.
  const unsigned expected[][2] = {{10, 0}, {10, 2}, {10, 4}, {10, 6}, {10, 8}, {50, 11}, {50, 16}};
  for (std::size_t k = 0; k < frames.size(); ++k) {
    EXPECT_EQ(frames[k].trailer.exposureSteps, expected[k][0]) << k;
    EXPECT_EQ(frames[k].trailer.timeStamp, expected[k][1]) << k;
    EXPECT_EQ(frames[k].trailer.triggerOccurred, 0u);
    // Reads the exposure from the bytes sent as well, which ties the recorded trailer to the wire:
    // frame k starts at byte k * 7680.
    EXPECT_EQ(wordAt(batch.bytes, 3833, k * 7680), expected[k][0]);
  }
  EXPECT_EQ(rig.ready(), 0u);
  EXPECT_TRUE(rig.camera.violations().empty());
}

TEST(Pacing, TheType5FrameTimeSetsThePeriodWhenLonger) {
  CameraRig rig(5);                    // 1 ms exposure
  rig.send({0x3A, 0x02, 0x01, 0xF4});  // 500 x 10 us = 5 ms
  rig.wait(milliseconds(50));
  EXPECT_EQ(rig.ready(), 10u);
}

TEST(Pacing, AFullBufferLosesNewFramesAndReportsItsDepth) {
  CameraRig one(1);
  one.ready();
  // Two hours at 2 ms a frame would be 3.6 million frames, far beyond the depth. The type 5 case
  // below makes 60000 in its minute.
  one.wait(std::chrono::hours(2));
  EXPECT_EQ(one.ready(), 218u);
  CameraRig five(5);
  five.ready();
  five.wait(std::chrono::seconds(60));
  EXPECT_EQ(five.ready(), 4096u);
  // The oldest frames are the ones kept.
  five.request(1, true);
  EXPECT_EQ(five.camera.lastBatch().at(0).trailer.timeStamp, 0u);
}

// The burst length and spacing are sent high byte first, the spacing in steps of 0.1 ms: 0x0032 is
// 50, or 5 ms. Frames of a burst start that far apart, and each is ready 2 ms after its start.
TEST(Pacing, TriggerModeExposesABurstPerTrigger) {
  CameraRig rig(1);
  rig.send({0x30, 0x01, 0x01});
  rig.send({0x3C, 0x02, 0x00, 0x03});  // three frames per trigger
  rig.send({0x3D, 0x02, 0x00, 0x32});  // 5 ms apart
  rig.wait(milliseconds(100));
  EXPECT_EQ(rig.ready(), 0u);

  rig.send({0x3B, 0x01, 0x01});  // at 100 ms
  rig.wait(milliseconds(8));
  EXPECT_EQ(rig.ready(), 2u);  // done at 102 and 107 ms
  rig.wait(milliseconds(10));
  EXPECT_EQ(rig.ready(), 3u);

  rig.camera.trigger(rig.port.time + milliseconds(20));  // the external input, at 138 ms
  // Reaches 158 ms. The second burst starts its frames at 138, 143 and 148 ms, so the last is done
  // at 150 and all three join those of the first.
  rig.wait(milliseconds(40));
  EXPECT_EQ(rig.ready(), 6u);
  rig.request(6);
  const auto frames = rig.camera.lastBatch();
  ASSERT_EQ(frames.size(), 6u);
  const unsigned stamps[] = {100, 105, 110, 138, 143, 148};
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(frames[k].trailer.triggerOccurred, 1u) << k;
    // The event count numbers triggers, not frames: all three frames of a burst share one value.
    EXPECT_EQ(frames[k].trailer.triggerEventCount, k < 3 ? 1u : 2u) << k;
    EXPECT_EQ(frames[k].trailer.timeStamp, stamps[k]) << k;
  }
  EXPECT_TRUE(rig.camera.violations().empty());
}

// Frames exposed free-running before the switch are not triggered frames:
// in trigger mode the camera sends only what a trigger exposed.
TEST(Pacing, TriggerModeWaitsForATriggerWhateverRanBefore) {
  CameraRig rig(1);
  rig.ready();
  rig.wait(milliseconds(20));
  ASSERT_EQ(rig.ready(), 10u);
  rig.send({0x30, 0x01, 0x01});
  // The switch itself empties the buffer; the ten frames counted just before must be gone at the
  // same moment, without any time passing.
  EXPECT_EQ(rig.ready(), 0u);
  rig.wait(milliseconds(100));
  EXPECT_EQ(rig.ready(), 0u);
  for (unsigned n = 1; n <= 2; ++n) {
    rig.send({0x3B, 0x01, 0x01});
    rig.wait(milliseconds(2));
    ASSERT_EQ(rig.ready(), 1u);
    rig.request(1);
    ASSERT_EQ(rig.camera.lastBatch().size(), 1u);
    EXPECT_EQ(rig.camera.lastBatch()[0].trailer.triggerOccurred, 1u);
    EXPECT_EQ(rig.camera.lastBatch()[0].trailer.triggerEventCount, n);
  }
  // Back to free running: no triggered frame is left to pass for a free one.
  rig.send({0x3B, 0x01, 0x01});
  // Sent at the moment of the trigger, while its frame is still being exposed. The two frames
  // requested after 4 ms must therefore come from the restarted free run.
  rig.send({0x30, 0x01, 0x00});
  rig.wait(milliseconds(4));
  rig.request(2);
  for (const auto& frame : rig.camera.lastBatch()) EXPECT_EQ(frame.trailer.triggerOccurred, 0u);
  EXPECT_TRUE(rig.camera.violations().empty());
}

TEST(Pacing, TriggersOverlappingABurstWaitForIt) {
  CameraRig rig(1);
  rig.send({0x30, 0x01, 0x01});
  rig.send({0x3B, 0x01, 0x01});
  rig.send({0x3B, 0x01, 0x01});  // at the same moment: its frame follows the first
  // The first frame runs from 0 to 2 ms and the queued one from 2 to 4 ms, so one is ready at 3 ms
  // and both at 5.
  rig.wait(milliseconds(3));
  EXPECT_EQ(rig.ready(), 1u);
  rig.wait(milliseconds(2));
  EXPECT_EQ(rig.ready(), 2u);
}

TEST(Pacing, ContinuousModeIgnoresTriggers) {
  CameraRig rig(1);
  rig.send({0x3B, 0x01, 0x01});
  rig.wait(milliseconds(4));
  EXPECT_EQ(rig.ready(), 2u);
  rig.request(2);
  for (const auto& frame : rig.camera.lastBatch()) EXPECT_EQ(frame.trailer.triggerEventCount, 0u);
}

TEST(FrameRequest, AsksForMoreThanReadyAreRecordedAndServedAsTheyAreExposed) {
  CameraRig rig(1);
  rig.ready();
  rig.wait(milliseconds(4));  // 2 ready, the next two done at 6 and 8 ms
  const auto batch = rig.request(4);
  EXPECT_EQ(batch.bytes.size(), 4u * 7680);
  // The batch is complete when its last frame is, at 8 ms, which is 4 ms after the request made at
  // 4 ms.
  EXPECT_EQ(batch.readyAt, rig.port.time + milliseconds(4));
  ASSERT_EQ(rig.camera.violations().size(), 1u);
  EXPECT_NE(rig.camera.violations()[0].find("4 frames asked for, 2 ready"), std::string::npos);
}

TEST(FrameRequest, InTriggerModeOnlyFramesThatAreComingAreSent) {
  CameraRig rig(4);
  rig.send({0x30, 0x01, 0x01});
  rig.send({0x3B, 0x01, 0x01});
  const auto batch = rig.request(3);  // one frame under way, none after it
  // A single 8-bit frame of type 4 is 1536 bytes. The request for three is cut to what will be
  // exposed, as no further trigger is pending to supply the rest.
  EXPECT_EQ(batch.bytes.size(), 1536u);
  EXPECT_EQ(rig.camera.lastBatch().size(), 1u);
}

TEST(FrameRequest, TheCountHasTheWidthOfTheType) {
  CameraRig five(5);
  // Sets the 16-bit width, on which the 2112 bytes per frame below depend; an 8-bit frame has
  // 1088.
  five.send({0x38, 0x01, 16});
  five.wait(milliseconds(10));
  five.request(3);  // one byte: not a type-5 request
  EXPECT_EQ(five.camera.violations().size(), 1u);
  const auto batch = five.request(3, true);
  // Three frames are 6336 bytes, and 13 packets of 512 make 6656. The 320 bytes added at the end
  // must be zero.
  EXPECT_EQ(batch.bytes.size(), 6656u) << "3 x 2112 bytes, padded to 512";
  EXPECT_TRUE(std::all_of(batch.bytes.begin() + 3 * 2112, batch.bytes.end(), [](auto b) { return b == 0; }));

  CameraRig one(1);
  one.request(0);
  EXPECT_EQ(one.camera.violations().size(), 1u);
  EXPECT_TRUE(one.port.queued.empty());
}

TEST(FrameRequest, ANewBitModeDropsTheFramesOfTheOldWidth) {
  CameraRig rig(3);  // 8-bit at power-on
  rig.ready();
  rig.wait(milliseconds(20));
  // Type 3 takes 4 ms a frame, so 20 ms give five. After the switch, 8 ms give the two that are
  // requested at the new size.
  EXPECT_EQ(rig.ready(), 5u);
  rig.send({0x38, 0x01, 16});
  EXPECT_EQ(rig.ready(), 0u);
  rig.wait(milliseconds(8));
  EXPECT_EQ(rig.request(2).bytes.size(), 2u * 16896);
}

TEST(HardwareReset, DropsTheReadyFramesAndThoseOnTheWay) {
  CameraRig rig(2);
  rig.ready();
  rig.wait(milliseconds(10));
  rig.request(3);
  // Makes sure data is still queued in the port, as otherwise the check after the reset would
  // prove nothing about frames on the way.
  ASSERT_FALSE(rig.port.queued.empty());
  rig.send({0x50, 0x01, 0x01});
  EXPECT_TRUE(rig.port.queued.empty());
  EXPECT_EQ(rig.ready(), 0u);
  rig.wait(milliseconds(3));
  EXPECT_EQ(rig.ready(), 3u);
}

TEST(Misalignment, TheNextBatchStartsWithStrayBytes) {
  CameraRig rig(2);
  rig.ready();
  rig.wait(milliseconds(3));
  rig.camera.misalignNextBatch(6);
  const auto batch = rig.request(2);
  ASSERT_EQ(batch.bytes.size(), 6u + 2 * 4608);
  EXPECT_EQ(Bytes(batch.bytes.begin(), batch.bytes.begin() + 6), Bytes(6, 0x5A));
  // With the offset of 6 the word is found at byte 6 + 2 * 2288. Its value 10 is the 1 ms exposure
  // in steps of 0.1 ms.
  EXPECT_EQ(wordAt(batch.bytes, 2288, 6), 10u);  // the exposure word, shifted by the stray bytes
  rig.wait(milliseconds(2));
  EXPECT_EQ(rig.request(1).bytes.size(), 4608u) << "one batch only";
}

}  // namespace
