// The engine started through the C interface, and its grab thread against
// the simulated cameras: frames of every camera type on the starting thread,
// what goes on the wire, the visiting order, the grab buffer's bound, lost
// cameras and data out of step.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "engine_fixture.h"

namespace {

using framegate::engine;
using namespace framegate::test;

using EngineGrabTest = EngineTest;

// Bus trace entries of one kind on one endpoint.
std::vector<kvsim::TraceEntry> traced(kvsim::TraceEntry::Kind kind, std::uint8_t endpoint) {
  // Entries come back in the order the bus recorded them and from every device on it, so a test
  // with several cameras still has to filter on entry.device.
  std::vector<kvsim::TraceEntry> found;
  for (const kvsim::TraceEntry& entry : kvsim::bus().trace())
    if (entry.kind == kind && entry.endpoint == endpoint) found.push_back(entry);
  return found;
}

// The empty check comes first because a transfer may carry no data, and then there is no opcode
// byte to read.
bool isCommand(const Bytes& bytes, std::uint8_t opcode) { return !bytes.empty() && bytes[0] == opcode; }

// count_if returns a signed count; the cast lets callers compare it with unsigned literals such as
// 1u.
std::size_t countCommands(const std::vector<Bytes>& wire, std::uint8_t opcode) {
  return std::size_t(std::count_if(wire.begin(), wire.end(), [&](const Bytes& b) { return isCommand(b, opcode); }));
}

// Thread counts taken around each call show whether a refused start left anything running, since
// the return code alone could not tell.
TEST_F(EngineGrabTest, AnEmptyWorkingSetStartsNothingAndASecondStartIsRefused) {
  loadCameras("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  // Taken after the device initialisation, so that the later differences come from the engine
  // start and stop alone.
  const std::size_t before = threadCount();
  EXPECT_EQ(CCDUSB_StartCameraEngine(0), -1);
  EXPECT_FALSE(engine().running());
  EXPECT_EQ(threadCount(), before);

  ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(1), 1);
  ASSERT_EQ(CCDUSB_StartCameraEngine(0), 1);
  const auto first = engine().runningEngine();
  // The grab and the processing thread (a sanitizer may add one of its own).
  const std::size_t during = threadCount();
  EXPECT_GE(during, before + 2);
  EXPECT_EQ(CCDUSB_StartCameraEngine(0), -2);
  // The refused second start must leave the first engine object in place, not swap in a new one
  // that happens to have as many threads.
  EXPECT_EQ(engine().runningEngine(), first);
  EXPECT_EQ(threadCount(), during);
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
  // Compared with `during` rather than `before`, because a thread added by a sanitizer may outlive
  // the engine.
  EXPECT_EQ(threadCount(), during - 2);
  // A stop without a running engine also reports 1, so callers need not check first.
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
}

// One camera set-up with the row the host must get: `columns` is the width after conversion, which
// for types 0 and 6 differs from the number of values the camera sends.
struct TypeCase {
  const char* scenario;
  int type;
  int bits;
  std::int32_t columns;
};

// The values a host sees, from those the camera sent: type 6 averages its
// four samples per pixel; an unclassified camera fills its wider row with 0.
std::vector<std::uint16_t> seen(const TypeCase& c, const std::vector<std::uint16_t>& sent) {
  std::vector<std::uint16_t> values;
  if (c.type == 6) {
    // The bound i + 4 <= size keeps the four reads inside the row and drops an incomplete last
    // group. The sum is computed as int, so four samples of 65535 give 262140 without wrapping and
    // average to 65535 again; 10, 11, 12 and 14 sum to 47 and give 11, as the division truncates.
    for (std::size_t i = 0; i + 4 <= sent.size(); i += 4)
      values.push_back(std::uint16_t((sent[i] + sent[i + 1] + sent[i + 2] + sent[i + 3]) / 4));
  } else {
    values = sent;
  }
  // Rows already at full width pass through unchanged; a shorter one gains zeros at its end.
  values.resize(std::size_t(c.columns), 0);
  return values;
}

// Each case compares the delivered frames with what the simulated camera recorded as sent, so the
// expected pixels, gains and times come from the camera and not from constants in the test.
TEST_F(EngineGrabTest, FramesOfEveryCameraTypeArriveOnTheStartingThreadInOrder) {
  // An unclassified camera is sent no bit mode: it keeps its power-on 8 bits.
  const TypeCase cases[] = {
      {"type-0", 0, 8, 3648},  {"type-1", 1, 16, 3648}, {"type-2", 2, 16, 2048}, {"type-3", 3, 8, 8100},
      {"type-3", 3, 16, 8100}, {"type-4", 4, 8, 1024},  {"type-4", 4, 16, 1024}, {"type-5", 5, 8, 1024},
      {"type-5", 5, 16, 1024}, {"type-6", 6, 16, 1024},
  };
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(std::string(c.scenario) + ", " + std::to_string(c.bits) + " bits");
    loadCameras(c.scenario);
    // The lamp is set to 45 percent of this value, about 29491 for types 1, 3 and 6 and about 1843
    // for the others. That leaves room below the top of the range, as the checks below expect
    // OverSaturated to be 0.
    const int largest = c.type == 1 || c.type == 3 || c.type == 6 ? 65535 : 4095;
    cam(0).setScene(kvsim::warmLamp(2856, 0.45 * largest));
    startEngine();
    // Only types 3 to 5 are switched here; the 16-bit rows of types 1, 2 and 6 need no request.
    // The call returns before the camera has the command, so the test waits for the camera's own
    // setting; otherwise the first frames could still be in the 8-bit layout.
    if (c.bits == 16 && c.type >= 3 && c.type <= 5) {
      ASSERT_EQ(CCDUSB_SetBitMode(1, 16), 1);
      ASSERT_TRUE(wait_until([&] { return cam(0).settings().bitMode == 16; }, 60s, "the camera in 16-bit mode"));
    }
    // Lets the camera collect frames before the grab begins, so that all three can come in one
    // batch. The size check on lastBatch() below depends on that.
    advance(100ms);
    ASSERT_EQ(CCDUSB_StartFrameGrab(3), 1);
    ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 3; }, 60s, "three frames delivered"));
    // Keeps the loop running a little longer, so that a surplus fourth frame would be seen by the
    // size check.
    loop->iterate_for(50ms);

    const std::vector<DeliveredFrame> delivered = frames();
    const std::vector<kvsim::FrameContent> sent = cam(0).lastBatch();
    ASSERT_EQ(delivered.size(), 3u);
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE("frame " + std::to_string(k));
      const DeliveredFrame& f = delivered[k];
      const kvsim::FrameTrailer& t = sent[k].trailer;
      // The callback must run on the thread that started the engine, which is this one while it
      // iterates the loop, and not on a thread of the engine.
      EXPECT_EQ(f.thread, std::this_thread::get_id());
      EXPECT_EQ(f.frameType, 1);
      EXPECT_EQ(f.row, 1);
      EXPECT_EQ(f.column, c.columns);
      // The pixels pass through the same conversion the host should see, so this covers the
      // averaging and padding as well as the transfer.
      EXPECT_EQ(f.pixels, seen(c, sent[k].pixels));
      EXPECT_EQ(f.property.CameraID, 1);
      EXPECT_EQ(f.property.ExposureTime, t.exposureSteps);
      EXPECT_EQ(f.property.TimeStamp, t.timeStamp);
      EXPECT_EQ(f.property.TriggerOccurred, 0);
      EXPECT_EQ(f.property.OverSaturated, 0);
      // Types 1 and 2 report 0 for all three gains. Types 0 and 4 have one gain, taken from the
      // trailer's green field and repeated for red and blue. Types 3, 5 and 6 report three
      // separate gains.
      const bool noGains = c.type == 1 || c.type == 2;
      const bool oneGain = c.type == 0 || c.type == 4;
      EXPECT_EQ(f.property.RedGain, noGains ? 0 : oneGain ? t.greenGain : t.redGain);
      EXPECT_EQ(f.property.GreenGain, noGains ? 0 : t.greenGain);
      EXPECT_EQ(f.property.BlueGain, noGains ? 0 : oneGain ? t.greenGain : t.blueGain);
    }
    EXPECT_LT(delivered[0].property.TimeStamp, delivered[2].property.TimeStamp);
    EXPECT_TRUE(cam(0).violations().empty());
    // The fixture is torn down and set up by hand so that each case starts from a fresh engine and
    // bus. The order leaves a set-up fixture behind for the framework's own final TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(EngineGrabTest, AnUnclassifiedCameraAskedFor16BitsKeepsSendingItsOwnFrames) {
  // The camera is sent no bit mode, so its frames stay in the 8-bit layout it
  // powered up in, however the host asks for 16 bits.
  const struct {
    // Both ways a host can ask for 16 bits are tried. The lambdas capture nothing, which is what
    // lets them convert to plain function pointers.
    const char* what;
    std::int32_t (*ask)();
  } asks[] = {
      {"bit mode", [] { return CCDUSB_SetBitMode(1, 16); }},
      {"settings record",
       [] {
         // The record is read first and only BitMode is changed, so the other settings go back as
         // they were. A failed read returns 0, which the caller's check for 1 turns into a test
         // failure.
         TFrameSetting setting;
         if (CCDUSB_GetFrameSetting(1, &setting) != 1) return 0;
         setting.BitMode = 16;
         return CCDUSB_SetFrameSetting(1, &setting);
       }},
  };
  const TypeCase type0{"type-0", 0, 8, 3648};
  for (const auto& a : asks) {
    SCOPED_TRACE(a.what);
    loadCameras(type0.scenario);
    cam(0).setScene(kvsim::warmLamp(2856, 0.45 * 4095));
    startEngine();
    // The request is accepted with 1 even though the camera stays at 8 bits, so the return value
    // does not tell the host which mode is in force.
    ASSERT_EQ(a.ask(), 1);
    advance(100ms);
    ASSERT_EQ(CCDUSB_StartFrameGrab(3), 1);
    // A device fault also ends the wait: if the engine expected 16-bit frames, the batch would not
    // fit its layout, and the test would fail at once instead of after 60 seconds.
    ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 3 || !deviceFaults().empty(); }, 60s,
                                    "three frames or a device fault"));
    loop->iterate_for(50ms);

    EXPECT_TRUE(deviceFaults().empty());
    EXPECT_EQ(cam(0).settings().bitMode, 8);
    const std::vector<DeliveredFrame> delivered = frames();
    const std::vector<kvsim::FrameContent> sent = cam(0).lastBatch();
    ASSERT_EQ(delivered.size(), 3u);
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(delivered[k].pixels, seen(type0, sent[k].pixels)) << "frame " << k;
      EXPECT_EQ(delivered[k].property.ExposureTime, sent[k].trailer.exposureSteps) << "frame " << k;
    }
    EXPECT_TRUE(cam(0).violations().empty());
    TearDown();
    SetUp();
  }
}

// The counts cover a single frame, a small batch and 150 frames, which need many batches as the
// clock moves 5 ms at a time.
TEST_F(EngineGrabTest, AGrabDeliversExactlyTheFramesAskedFor) {
  for (const std::int32_t wanted : {1, 7, 150}) {
    SCOPED_TRACE(std::to_string(wanted) + " frames");
    startEngine("type-1");
    ASSERT_EQ(CCDUSB_StartFrameGrab(wanted), 1);
    // The camera exposes a frame every 2 ms while the clock moves on.
    ASSERT_TRUE(loop->iterate_until(
        [&] {
          // Each pass gives the camera time for two or three more frames, so a long grab never
          // runs dry.
          advance(5ms);
          return frameCount() >= std::size_t(wanted);
        },
        60s, "the frames asked for"));
    // sent() hands over the commands recorded since its last call; discarding them here means the
    // count below covers only what follows the target.
    sent();
    // The camera goes on exposing during this time, so a grab that failed to stop would have
    // frames to fetch and would be caught.
    loop->iterate_for(200ms, [] { advance(5ms); });
    EXPECT_EQ(frameCount(), std::size_t(wanted));
    // Once the target is reached the camera is not asked again.
    EXPECT_EQ(countCommands(sent(), 0x33), 0u);
    TearDown();
    SetUp();
  }
}

// Five frames are waiting but one is wanted, so the request must be limited by the target and not
// by the ready count.
TEST_F(EngineGrabTest, AOneFrameGrabAsksOnceAndReadsOneFrame) {
  startEngine("type-1");
  advance(10ms);  // five frames ready
  sent();
  // The trace is cleared separately from the command list, so that the read count starts from the
  // grab as well.
  kvsim::bus().clearTrace();
  ASSERT_EQ(CCDUSB_StartFrameGrab(1), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() == 1; }, 60s, "the frame delivered"));
  loop->iterate_for(50ms);
  const auto reads = traced(kvsim::TraceEntry::Kind::ReadDone, 0x82);
  ASSERT_EQ(reads.size(), 1u);
  // One frame takes 7680 bytes on the wire, which is 15 packets of 512 bytes.
  EXPECT_EQ(reads[0].result, 7680);
  // First the ready query, then the frame request, whose last byte is the number of frames.
  EXPECT_EQ(sent(), (std::vector<Bytes>{{0x33, 0x01, 0x00}, {0x34, 0x01, 0x01}}));
  EXPECT_EQ(frameCount(), 1u);
}

// 255 is the largest count one byte can hold; this type sends its counts in two bytes, and the
// whole backlog must still come in one request and one read.
TEST_F(EngineGrabTest, AType5CameraReporting255FramesHasThemAllRead) {
  startEngine("type-5");
  advance(255ms);  // a frame every millisecond
  ASSERT_EQ(CCDUSB_StartFrameGrab(255), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() == 255; }, 60s, "255 frames delivered"));
  const auto reads = traced(kvsim::TraceEntry::Kind::ReadDone, 0x82);
  ASSERT_EQ(reads.size(), 1u);
  // 255 x 1088 is 277440, which is 541.875 packets of 512 bytes; rounded up to 542 packets it is
  // 277504.
  EXPECT_EQ(reads[0].result, 277504);  // 255 frames of 1088 bytes, padded to whole packets
  const std::vector<Bytes> wire = sent();
  EXPECT_EQ(countCommands(wire, 0x33), 1u);
  EXPECT_EQ(countCommands(wire, 0x34), 1u);
  // The length byte is 2 and the count follows high byte first, 0x00 0xFF, unlike the single count
  // byte of a type-1 camera.
  EXPECT_NE(std::find(wire.begin(), wire.end(), Bytes{0x34, 0x02, 0x00, 0xFF}), wire.end());
  EXPECT_TRUE(deviceFaults().empty());
  EXPECT_TRUE(cam(0).violations().empty());
}

TEST_F(EngineGrabTest, TheStartSendsTheSettingsButAsksForNoFrameBeforeAGrab) {
  const struct {
    const char* scenario;
    // The settings in the exact order they must be sent. Types 5 and 6 get 0x38 and 0x39 as well,
    // which a type-1 camera is not sent.
    std::vector<Bytes> burst;
  } cases[] = {
      {"type-1", {{0x31, 0x02, 0x00, 0x0A}, {0x40, 0x02, 0x03, 0xFF}, {0x40, 0x02, 0x01, 0x00}}},
      {"type-5",
       {{0x38, 0x01, 0x08},
        {0x31, 0x02, 0x00, 0x64},
        {0x39, 0x03, 6, 6, 6},
        {0x40, 0x02, 0x03, 0xFF},
        {0x40, 0x02, 0x01, 0x00}}},
      {"type-6",
       {{0x38, 0x01, 0x10},
        {0x31, 0x02, 0x00, 0x64},
        {0x39, 0x03, 14, 14, 14},
        {0x40, 0x02, 0x03, 0xFF},
        {0x40, 0x02, 0x01, 0x00}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    startEngine(c.scenario);
    // Bus time passes and the loop runs, so frames become ready and an engine that polled before a
    // grab would have the chance to show it.
    advance(10ms);
    loop->iterate_for(50ms);
    // The identity read comes before the settings. Comparing the whole list checks the order and
    // also that no ready query or frame request slipped in.
    std::vector<Bytes> expected{{0x21, 0x01, 0x00}};
    expected.insert(expected.end(), c.burst.begin(), c.burst.end());
    EXPECT_EQ(sent(), expected);
    // The timeout and the transfer size of 0x200000 bytes (2097152) are already set on the frame
    // endpoint before any grab has begun.
    const kvsim::EndpointSettings ep2 = kvsim::bus().endpointSettings(0, 0x82);
    EXPECT_EQ(ep2.timeoutMs, 500);
    EXPECT_EQ(ep2.transferSize, 0x200000u);
    EXPECT_EQ(frameCount(), 0u);
    TearDown();
    SetUp();
  }
}

TEST_F(EngineGrabTest, TwoCamerasAreVisitedInTurn) {
  startEngine("eight-devices", {1, 2});  // types 1 and 5
  // The count is far above the frames collected here, so the grab is still running when the checks
  // are made.
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  std::map<std::int32_t, std::size_t> byCamera;
  // The bus clock moves only once the grab thread has asked again, so that a
  // slow machine cannot let a buffer fill while the thread is held up.
  std::size_t asked = 0;
  ASSERT_TRUE(loop->iterate_until(
      [&] {
        // The sum over both cameras grows with each ready query. Time moves 3 ms only when it has
        // grown, so a stalled grab thread also stalls the cameras.
        if (const std::size_t now = cam(0).commandsReceived(0x33) + cam(1).commandsReceived(0x33); now > asked) {
          asked = now;
          advance(3ms);
        }
        // frames() returns everything delivered so far, so the map is cleared and counted again on
        // each pass; adding to the old counts would count frames twice.
        byCamera.clear();
        for (const DeliveredFrame& f : frames()) ++byCamera[f.property.CameraID];
        return byCamera[1] >= 20 && byCamera[2] >= 20;
      },
      60s, "20 frames from each camera"));
  // The ready queries alternate: neither camera's buffer fills up.
  std::vector<std::size_t> queried;
  for (const kvsim::TraceEntry& entry : traced(kvsim::TraceEntry::Kind::Write, 0x01))
    if (isCommand(entry.data, 0x33)) queried.push_back(entry.device);
  // Without a minimum number of queries, the loop below could pass without comparing anything.
  ASSERT_GE(queried.size(), 10u);
  // Bus indices start at 0, so cameras 1 and 2 appear as 0 and 1; two equal neighbours would mean
  // that one camera was asked twice in a row.
  for (std::size_t i = 1; i < queried.size(); ++i) EXPECT_NE(queried[i], queried[i - 1]) << "query " << i;
  EXPECT_TRUE(cam(0).violations().empty());
  EXPECT_TRUE(cam(1).violations().empty());
}

TEST_F(EngineGrabTest, ABatchNeverOverrunsTheGrabBuffer) {
  // A type-1 camera sizes the grab buffer (timing class 3: 983072 bytes), too
  // small for 64 frames of a 16-bit type-3 camera (16896 bytes each).
  startEngine("camera-types", {2, 4});
  // Camera 2 is made inactive but stays in the working set, where it still determines the size of
  // the buffer while the frames come from camera 4.
  ASSERT_EQ(CCDUSB_ActiveDeviceInWorkingSet(2, 0), 1);
  ASSERT_EQ(CCDUSB_SetBitMode(4, 16), 1);
  ASSERT_TRUE(wait_until([&] { return cam(3).settings().bitMode == 16; }, 60s, "the type-3 camera in 16-bit mode"));
  advance(2s);  // the type-3 camera's buffer is full
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 100; }, 60s, "100 frames delivered"));
  // Byte 2 of a frame request is the count for this camera. The bus index 3 used below is camera
  // 4.
  std::vector<int> requests;
  for (const kvsim::TraceEntry& entry : traced(kvsim::TraceEntry::Kind::Write, 0x01))
    if (entry.device == 3 && isCommand(entry.data, 0x34)) requests.push_back(entry.data[2]);
  ASSERT_FALSE(requests.empty());
  // 983072 / 16896 is 58.18, so 58 frames fit, taking 979968 bytes; a 59th would need 996864. With
  // the camera's buffer full, the first request must use the whole room.
  EXPECT_EQ(requests.front(), 983072 / 16896);
  for (int count : requests) EXPECT_LE(count, 58);
  // The request count alone is not enough: the bytes that arrived, with any padding, must also
  // stay within the buffer.
  for (const kvsim::TraceEntry& read : traced(kvsim::TraceEntry::Kind::ReadDone, 0x82)) EXPECT_LE(read.result, 983072);
  EXPECT_TRUE(cam(3).violations().empty());
}

// One soft trigger with a burst count of 5 makes five frames wait at the camera, so a batch would
// be possible and the single requests are the engine's choice.
TEST_F(EngineGrabTest, ATriggeredType1CameraIsAskedForOneFrameAtATime) {
  startEngine("type-1");
  ASSERT_EQ(CCDUSB_SetCameraWorkMode(1, 1), 1);
  ASSERT_EQ(CCDUSB_SetTriggerBurstCount(1, 5), 1);
  ASSERT_EQ(CCDUSB_SetSoftTrigger(1), 1);
  ASSERT_TRUE(wait_until([&] { return cam(0).softTriggers() == 1; }, 60s, "the soft trigger at the camera"));
  advance(50ms);
  // Drops the mode, burst and trigger commands, so that only the grab's own traffic is examined.
  sent();
  ASSERT_EQ(CCDUSB_StartFrameGrab(5), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() == 5; }, 60s, "five triggered frames delivered"));
  const std::vector<Bytes> wire = sent();
  EXPECT_EQ(countCommands(wire, 0x34), 5u);
  for (const Bytes& command : wire)
    if (isCommand(command, 0x34)) {
      EXPECT_EQ(command, (Bytes{0x34, 0x01, 0x01}));
    }
  // Frames from a triggered camera carry the flag, whereas the free-running ones in the type test
  // report 0.
  for (const DeliveredFrame& f : frames()) EXPECT_EQ(f.property.TriggerOccurred, 1);
}

TEST_F(EngineGrabTest, DataOutOfStepResetsTheCameraOrDropsTheRestOfTheBatch) {
  const struct {
    const char* scenario;
    std::chrono::milliseconds framePeriod;
    // Types 0 to 4 are reset after such data; types 5 and 6 only lose the remainder of the batch.
    bool reset;  // types 0 to 4
  } cases[] = {{"type-1", 2ms, true}, {"type-3", 4ms, true}, {"type-5", 1ms, false}, {"type-6", 1ms, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    startEngine(c.scenario);
    // Five frame periods are 10 ms for type 1, 20 ms for type 3 and 5 ms for types 5 and 6, so
    // every case gets one batch of five.
    advance(5 * c.framePeriod);  // five frames ready
    // The index counts from 0: the third frame is spoiled, so frames 0 and 1 are the ones that
    // must arrive.
    faulty(0).spoilTriggerWord(2);
    sent();
    ASSERT_EQ(CCDUSB_StartFrameGrab(5), 1);
    ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 2; }, 60s, "the frames before the one out of step"));
    // Gives any frame from the discarded rest time to arrive before the size check. The bus clock
    // is not moved, so the camera makes no new frames in their place.
    loop->iterate_for(100ms);
    // The frames before the one out of step stay delivered.
    const std::vector<kvsim::FrameContent> batch = cam(0).lastBatch();
    const std::vector<DeliveredFrame> delivered = frames();
    ASSERT_EQ(batch.size(), 5u);
    ASSERT_EQ(delivered.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) EXPECT_EQ(delivered[k].property.TimeStamp, batch[k].trailer.timeStamp);
    // The reset follows the frame request at once.
    const std::vector<Bytes> wire = sent();
    EXPECT_EQ(countCommands(wire, 0x50), c.reset ? 1u : 0u);
    const auto request = std::find_if(wire.begin(), wire.end(), [](const Bytes& b) { return isCommand(b, 0x34); });
    ASSERT_NE(request, wire.end());
    if (c.reset) {
      // Checked before request[1] is read, since the frame request could be the last command on
      // the wire.
      ASSERT_NE(request + 1, wire.end());
      EXPECT_EQ(request[1], (Bytes{0x50, 0x01, 0x01}));
    }
    // Data out of step is handled within the grab: the host hears of no device fault and the
    // engine goes on running.
    EXPECT_TRUE(deviceFaults().empty());
    EXPECT_FALSE(running->faulted());
    TearDown();
    SetUp();
  }
}

// `inject` runs once the grab is delivering frames; the two flags say which reaction the engine
// must show to that fault.
struct FaultCase {
  const char* what;
  const char* scenario;
  std::function<void(FaultyCamera&)> inject;
  bool lost;   // the camera is marked absent
  bool reset;  // reset and re-enumerated first
};

TEST_F(EngineGrabTest, AFaultIsReportedOnceAndStopsAllTraffic) {
  const FaultCase cases[] = {
      {"silence on EP2", "type-1", [](FaultyCamera&) { kvsim::bus().setFault(0, kvsim::Fault::Silence, 0x82); }, true,
       true},
      // The reset cannot reach a camera that is gone.
      {"unplugged during a read", "type-1", [](FaultyCamera& c) { c.unplugOnFrameRequest(); }, true, false},
      {"a ready count of 0xFFFF", "type-5",
       [](FaultyCamera& c) {
         // Two count bytes, as this camera type sends them, giving 65535 frames.
         c.answerReadyQuery(Bytes{0x33, 0xA5, 0xFF, 0xFF});
       },
       false, false},
      {"a ready count of 255 from a type-1 camera", "type-1",
       [](FaultyCamera& c) {
         // A single count byte of 255 is refused for this type, while a type-5 camera reporting
         // 255 frames is read normally.
         c.answerReadyQuery(Bytes{0x33, 0xA5, 0xFF});
       },
       false, false},
      {"no reply to the ready query", "type-1",
       [](FaultyCamera& c) { c.camera().setReplyFault(0x33, kvsim::ReplyFault::Silent); }, false, false},
  };
  const auto isReset = [](const kvsim::TraceEntry& e) {
    return e.kind == kvsim::TraceEntry::Kind::Write && e.data == Bytes{0x50, 0x01, 0x01};
  };
  const auto isReenumeration = [](const kvsim::TraceEntry& e) { return e.kind == kvsim::TraceEntry::Kind::Reconnect; };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    startEngine(c.scenario);
    ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
    // The fault must strike a grab that is known to work, so three frames are awaited first.
    ASSERT_TRUE(loop->iterate_until(
        [] {
          advance(2ms);
          return frameCount() >= 3;
        },
        60s, "three frames delivered"));
    c.inject(faulty(0));
    ASSERT_TRUE(loop->iterate_until(
        [] {
          advance(2ms);
          return !deviceFaults().empty();
        },
        60s, "the fault reported"));
    // The report can arrive before the camera is marked, so the flag is awaited too; for a camera
    // that is not lost, the condition holds at once.
    ASSERT_TRUE(
        wait_until([&] { return !running->grab.DeviceExist[0] || !c.lost; }, 60s, "the lost camera marked absent"));
    EXPECT_EQ(running->grab.DeviceExist[0], !c.lost);

    // Neither frames nor commands go out any more, and the hooker stays cleared.
    const std::vector<kvsim::TraceEntry> before = kvsim::bus().trace();
    // The trace shows whether the reset and the re-enumeration took place. Both are expected
    // together, or neither.
    EXPECT_EQ(std::any_of(before.begin(), before.end(), isReset), c.reset);
    EXPECT_EQ(std::any_of(before.begin(), before.end(), isReenumeration), c.reset);
    // The setting is still accepted with 1 after the fault; it just must not reach the bus.
    ASSERT_EQ(CCDUSB_SetExposureTime(1, 2000, 0), 1);
    loop->iterate_for(300ms, [] { advance(2ms); });
    // Comparing the size of the whole trace catches traffic of every kind, not only commands.
    EXPECT_EQ(kvsim::bus().trace().size(), before.size());
    EXPECT_EQ(deviceFaults(), (std::vector<std::int32_t>{0}));

    // A hooker installed again hears of the fault again, once.
    installDeviceHooker();
    EXPECT_TRUE(loop->iterate_until([] { return deviceFaults().size() == 2; }, 60s, "the fault told the new hooker"));
    loop->iterate_for(50ms);
    EXPECT_EQ(deviceFaults(), (std::vector<std::int32_t>{0, 0}));

    // A camera still on the bus works again after a restart.
    if (c.what != std::string("unplugged during a read")) {
      // All three kinds of injected fault are cleared in every case, so this code needs no
      // knowledge of which one was set. An empty optional gives the ready query its normal answer
      // back.
      kvsim::bus().setFault(0, kvsim::Fault::None);
      faulty(0).answerReadyQuery(std::nullopt);
      cam(0).setReplyFault(0x33, kvsim::ReplyFault::None);
      ASSERT_EQ(CCDUSB_StopCameraEngine(), 1);
      ASSERT_EQ(CCDUSB_StartCameraEngine(0), 1);
      ASSERT_EQ(CCDUSB_StartFrameGrab(2), 1);
      // Frames are delivered only while this thread iterates the loop, so a count taken after the
      // grab has started misses none.
      const std::size_t delivered = frameCount();
      EXPECT_TRUE(loop->iterate_until(
          [&] {
            advance(2ms);
            return frameCount() == delivered + 2;
          },
          60s, "two frames after the restart"));
      // Still the two reports from before: the restart neither repeats the old fault nor causes a
      // new one.
      EXPECT_EQ(deviceFaults().size(), 2u);
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
