// Delivery and the grab's start and stop, as a host meets them: what a stop
// discards, hookers that stop the grab or the engine, synchronous passes from
// other threads, the current-frame request, and engine starts and stops in
// long runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <thread>

#include "engine_fixture.h"

namespace {

using framegate::engine;
using namespace framegate::test;

using EngineDeliveryTest = EngineTest;

// Every record of both queues is back on its available list.
void expectQueuesEmpty(const framegate::RunningEngine& running) {
  EXPECT_EQ(running.rawQueue.GetElementUsedCount(), 0u);
  EXPECT_EQ(running.processedQueue.GetElementUsedCount(), 0u);
  EXPECT_EQ(running.rawQueue.GetElementAvailableCount(), running.queueSize.elements);
  EXPECT_EQ(running.processedQueue.GetElementAvailableCount(), running.queueSize.elements);
}

TEST_F(EngineDeliveryTest, AStopDiscardsWhatIsStillQueuedWithoutAHookerCall) {
  startEngine("type-1");
  advance(100ms);
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  // Frames pile up while the host's loop does not run.
  ASSERT_TRUE(wait_until([&] { return running->processedQueue.GetElementUsedCount() >= 20; }, 60s,
                         "20 frames waiting for delivery"));
  EXPECT_EQ(frameCount(), 0u);
  EXPECT_EQ(CCDUSB_StopFrameGrab(), 1);
  EXPECT_EQ(frameCount(), 0u);
  expectQueuesEmpty(*running);
  loop->iterate_for(50ms);
  EXPECT_EQ(frameCount(), 0u);
  // The next grab delivers again.
  ASSERT_EQ(CCDUSB_StartFrameGrab(2), 1);
  EXPECT_TRUE(loop->iterate_until(
      [] {
        advance(2ms);
        return frameCount() == 2;
      },
      60s, "the next grab's two frames"));
}

TEST_F(EngineDeliveryTest, FramesOfAStoppedGrabNeverReachTheNextOne) {
  // Real time: the grab thread is inside a slow read when the stop comes.
  kvsim::bus().setVirtualClock(false);
  startEngine("type-1");
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 3; }, 60s, "three frames delivered"));
  const std::size_t beforeStop = frameCount();
  kvsim::bus().setFault(0, kvsim::Fault::Latency, 0x82, 400);
  kvsim::bus().clearTrace();
  // Delivery goes on meanwhile: with the queues full the grab thread would read no more.
  ASSERT_TRUE(loop->iterate_until(
      [] {
        for (const kvsim::TraceEntry& e : kvsim::bus().trace())
          if (e.kind == kvsim::TraceEntry::Kind::ReadQueued && e.endpoint == 0x82) return true;
        return false;
      },
      60s, "the grab thread's next read"));
  EXPECT_EQ(CCDUSB_StopFrameGrab(), 1);
  // The read ended inside the stop; its frames were dropped.
  const std::vector<kvsim::FrameContent> stale = cam(0).lastBatch();
  ASSERT_FALSE(stale.empty());
  expectQueuesEmpty(*running);
  kvsim::bus().setFault(0, kvsim::Fault::None, 0x82);

  ASSERT_EQ(CCDUSB_StartFrameGrab(5), 1);
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 5; }, 60s, "five frames of the next grab"));
  std::set<std::int32_t> staleStamps;
  for (const kvsim::FrameContent& frame : stale) staleStamps.insert(frame.trailer.timeStamp);
  const std::vector<DeliveredFrame> delivered = frames();
  for (std::size_t k = beforeStop; k < delivered.size(); ++k)
    EXPECT_EQ(staleStamps.count(delivered[k].property.TimeStamp), 0u) << "frame " << k;
}

TEST_F(EngineDeliveryTest, AHookerThatStopsTheGrabGetsNoFurtherFrame) {
  startEngine("type-1");
  onFrame([](const DeliveredFrame&) { EXPECT_EQ(CCDUSB_StopFrameGrab(), 1); });
  advance(100ms);
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(wait_until([&] { return running->processedQueue.GetElementUsedCount() >= 10; }, 60s,
                         "ten frames waiting for delivery"));
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 1; }, 60s, "the first frame delivered"));
  loop->iterate_for(100ms);
  EXPECT_EQ(frameCount(), 1u);
  expectQueuesEmpty(*running);
}

// A single grab ends in the frame hooker, on the host's GUI thread: the stop
// there waits for no other thread, keeps nothing of the stopped grab queued,
// and no frame of it reaches the hooker afterwards.
TEST_F(EngineDeliveryTest, AStopInsideTheFrameHookerWaitsForNoOtherThread) {
  startEngine("type-1");
  // A settling wait on the hooker's thread would outlast the test.
  running->hostWaits.stopGrabSettle = std::chrono::hours(1);
  std::atomic<bool> returned{false}, passed{false}, released{false};
  std::size_t rawLeft = 1, processedLeft = 1;
  onFrame([&](const DeliveredFrame&) {
    EXPECT_EQ(CCDUSB_StopFrameGrab(), 1);
    rawLeft = running->rawQueue.GetElementUsedCount();
    processedLeft = running->processedQueue.GetElementUsedCount();
    returned = true;
  });
  // Should the stop wait after all, its wait ends with the engine's threads.
  const std::shared_ptr<framegate::RunningEngine> engineThreads = running;
  std::thread watchdog([&] {
    if (wait_until([&] { return returned || passed; }, 60s, "the stop's return")) return;
    released = true;
    engineThreads->events.stop();
  });
  advance(100ms);
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  // Frames keep coming while the grab runs, and the grab thread keeps reading.
  const bool delivered = loop->iterate_until(
      [] {
        advance(2ms);
        return frameCount() >= 1;
      },
      60s, "the first frame delivered");
  passed = true;
  watchdog.join();
  ASSERT_TRUE(delivered);
  ASSERT_FALSE(released) << "the stop waited on the hooker's thread";
  EXPECT_EQ(rawLeft, 0u);
  EXPECT_EQ(processedLeft, 0u);

  onFrame(nullptr);
  loop->iterate_for(50ms, [] { advance(2ms); });
  EXPECT_EQ(frameCount(), 1u);
  // The records the threads had in hand come back.
  ASSERT_TRUE(wait_until(
      [&] {
        return running->rawQueue.GetElementAvailableCount() == running->queueSize.elements &&
               running->processedQueue.GetElementAvailableCount() == running->queueSize.elements;
      },
      60s, "every record available"));
  expectQueuesEmpty(*running);
  // The next grab delivers again.
  ASSERT_EQ(CCDUSB_StartFrameGrab(2), 1);
  EXPECT_TRUE(loop->iterate_until(
      [] {
        advance(2ms);
        return frameCount() == 3;
      },
      60s, "the next grab's two frames"));
}

TEST_F(EngineDeliveryTest, AHookerThatStopsTheEngineEndsTheDelivery) {
  startEngine("type-1");
  std::atomic<int> stops{0};
  onFrame([&](const DeliveredFrame&) {
    ++stops;
    EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
  });
  advance(100ms);
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(wait_until([&] { return running->processedQueue.GetElementUsedCount() >= 10; }, 60s,
                         "ten frames waiting for delivery"));
  ASSERT_TRUE(loop->iterate_until([] { return frameCount() >= 1; }, 60s, "the first frame delivered"));
  EXPECT_FALSE(engine().running());
  loop->iterate_for(50ms);
  EXPECT_EQ(frameCount(), 1u);
  EXPECT_EQ(CCDUSB_ManualEnableCallBack(), 1);
  EXPECT_EQ(frameCount(), 1u);

  // A new start works, from inside a hooker too.
  onFrame([&](const DeliveredFrame&) {
    EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
    EXPECT_EQ(CCDUSB_StartCameraEngine(0), 1);
    EXPECT_EQ(CCDUSB_StartFrameGrab(1), 1);
  });
  ASSERT_EQ(CCDUSB_StartCameraEngine(0), 1);
  ASSERT_EQ(CCDUSB_StartFrameGrab(1), 1);
  ASSERT_TRUE(loop->iterate_until(
      [] {
        advance(2ms);
        return frameCount() >= 3;
      },
      60s, "frames of the engines started from the hooker"));
  EXPECT_TRUE(engine().running());
}

TEST_F(EngineDeliveryTest, WithoutTheHostLoopOnlyASynchronousPassDelivers) {
  startEngine("type-1");
  ASSERT_EQ(CCDUSB_StartFrameGrab(8), 1);
  ASSERT_TRUE(wait_until(
      [&] {
        advance(2ms);
        return running->processedQueue.GetElementUsedCount() == 8;
      },
      60s, "eight frames waiting for delivery"));
  EXPECT_EQ(frameCount(), 0u);
  EXPECT_EQ(CCDUSB_ManualEnableCallBack(), 1);
  EXPECT_EQ(frameCount(), 8u);
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
  EXPECT_EQ(CCDUSB_ManualEnableCallBack(), 1);  // nothing left to run on
  EXPECT_EQ(frameCount(), 8u);
}

// A hooker slower than the camera: another frame is queued during each call.
// A pass takes only the frames queued when it began and leaves the rest to
// the next one, so the host's loop gets its turn in between.
TEST_F(EngineDeliveryTest, APassTakesOnlyTheFramesQueuedWhenItBegan) {
  startEngine("type-1");
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(wait_until(
      [&] {
        advance(2ms);
        return running->processedQueue.GetElementUsedCount() >= 3;
      },
      60s, "three frames waiting for delivery"));
  // At the first call: the frame in hand and those behind it, at least all
  // that were queued when the pass began.
  std::size_t queuedAtStart = 0;
  std::size_t queuedMeanwhile = 0;
  bool stalled = false;
  onFrame([&](const DeliveredFrame&) {
    const std::size_t before = running->processedQueue.GetElementUsedCount();
    if (queuedAtStart == 0) queuedAtStart = before + 1;
    // The processing thread converts only while two records are free.
    if (stalled || frameCount() > 20 || running->processedQueue.GetElementAvailableCount() < 2) return;
    stalled = !wait_until(
        [&] {
          advance(2ms);
          return running->processedQueue.GetElementUsedCount() > before;
        },
        60s, "a frame queued during the hooker's call");
    if (!stalled) ++queuedMeanwhile;
  });
  EXPECT_EQ(CCDUSB_ManualEnableCallBack(), 1);
  EXPECT_FALSE(stalled);
  ASSERT_GT(queuedMeanwhile, 0u);
  EXPECT_LE(frameCount(), queuedAtStart);
  EXPECT_GT(running->processedQueue.GetElementUsedCount(), 0u);
}

TEST_F(EngineDeliveryTest, PassesOfTwoThreadsNeverOverlap) {
  startEngine("type-1");
  std::atomic<int> inside{0};
  std::atomic<int> overlaps{0};
  const std::thread::id host = std::this_thread::get_id();
  std::atomic<std::thread::id> pump{};
  onFrame([&](const DeliveredFrame& frame) {
    if (inside.fetch_add(1) > 0) ++overlaps;
    EXPECT_TRUE(frame.thread == host || frame.thread == pump.load());
    std::this_thread::sleep_for(50us);
    --inside;
  });
  std::atomic<bool> done{false};
  // A second thread pumps delivery as a host's frame wait does.
  std::thread pumping([&] {
    pump = std::this_thread::get_id();
    while (!done) {
      CCDUSB_ManualEnableCallBack();
      std::this_thread::sleep_for(200us);
    }
  });
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  EXPECT_TRUE(loop->iterate_until(
      [] {
        advance(1ms);
        return frameCount() >= 200;
      },
      60s, "200 frames delivered"));
  done = true;
  pumping.join();
  EXPECT_EQ(overlaps, 0);
  std::set<std::thread::id> threads;
  for (const DeliveredFrame& frame : frames()) threads.insert(frame.thread);
  EXPECT_EQ(threads.count(host), 1u);
}

TEST_F(EngineDeliveryTest, TheCurrentFrameHasItsCameraTypesLayout) {
  const struct {
    const char* scenario;
    std::size_t gains;  // after the seven common words; the pixels follow
  } cases[] = {{"type-1", 0}, {"type-3", 3}, {"type-4", 1}, {"type-5", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    // Every ready query finds frames, as a camera exposing all along would.
    loadCameras(c.scenario, 10ms);
    cam(0).setScene(kvsim::warmLamp(2856, 1500));
    startEngine();
    ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
    std::uint16_t* out = nullptr;
    std::uint16_t* const frame = CCDUSB_GetCurrentFrame(1, &out);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(out, frame);
    // The frame the buffer holds also reached the hooker.
    const std::vector<DeliveredFrame> delivered = frames();
    const auto same = std::find_if(delivered.begin(), delivered.end(), [&](const DeliveredFrame& f) {
      return std::uint16_t(f.property.TimeStamp) == frame[2];
    });
    ASSERT_NE(same, delivered.end());
    const TProcessedDataProperty& p = same->property;
    EXPECT_EQ(frame[0], 1);
    EXPECT_EQ(frame[1], std::uint16_t(p.ExposureTime));
    EXPECT_EQ(frame[6], std::uint16_t(p.LightShieldAverageValue));
    EXPECT_EQ(frame[7], c.gains == 0 ? 0 : std::uint16_t(p.RedGain));
    if (c.gains >= 2) {
      EXPECT_EQ(frame[8], std::uint16_t(p.GreenGain));
    }
    if (c.gains == 3) {
      EXPECT_EQ(frame[9], std::uint16_t(p.BlueGain));
    }
    const std::size_t firstPixel = 7 + std::max<std::size_t>(c.gains, 1);
    EXPECT_TRUE(std::equal(same->pixels.begin(), same->pixels.end(), frame + firstPixel));
    TearDown();
    SetUp();
  }
}

TEST_F(EngineDeliveryTest, NoCurrentFrameComesWhileNothingIsGrabbed) {
  startEngine("type-1");
  std::uint16_t* out = nullptr;
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_EQ(CCDUSB_GetCurrentFrame(1, &out), nullptr);
  const auto waited = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(out, nullptr);
  EXPECT_GE(waited, 2900ms);                            // every try made; that the call returned shows it gives up
  EXPECT_EQ(CCDUSB_GetCurrentFrame(2, &out), nullptr);  // no such device
}

TEST_F(EngineDeliveryTest, AnEngineStartsAndStopsAThousandTimes) {
  // A start zeroes about 2 MB of buffers, which the sanitizers make 10 (address)
  // to 30 (thread) times dearer: fewer runs there, a few seconds each.
  // FRAMEGATE_START_STOP_CYCLES sets the count.
#if defined(__SANITIZE_THREAD__)
  constexpr int kCycles = 100;
#elif defined(__SANITIZE_ADDRESS__)
  constexpr int kCycles = 300;
#else
  constexpr int kCycles = 1000;
#endif
  const char* configured = std::getenv("FRAMEGATE_START_STOP_CYCLES");
  const int cycles = configured ? std::atoi(configured) : kCycles;
  loadCameras("default");
  ASSERT_EQ(CCDUSB_InitDevice(), 1);
  ASSERT_EQ(CCDUSB_AddDeviceToWorkingSet(1), 1);
  std::size_t threads = 0;
  for (int i = 0; i < cycles; ++i) {
    // Counted after the first run, once a sanitizer has started its own thread.
    if (i == 1) threads = threadCount();
    ASSERT_EQ(CCDUSB_StartCameraEngine(0), 1) << "start " << i;
    // Every other run grabs, so that stops also meet busy threads.
    if (i % 2 == 1) {
      advance(10ms);
      ASSERT_EQ(CCDUSB_StartFrameGrab(5), 1);
    }
    ASSERT_EQ(CCDUSB_StopCameraEngine(), 1) << "stop " << i;
  }
  EXPECT_FALSE(engine().running());
  if (cycles > 1) {
    EXPECT_EQ(threadCount(), threads);
  }
}

}  // namespace
