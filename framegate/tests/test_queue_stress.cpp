// The queues under load: producer and consumer threads moving records through
// the frame queues and commands through the command queues, with the engine's
// wake-ups. Nothing may be lost, duplicated or reordered.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

#include "engine_events.h"
#include "frame_queues.h"
#include "image_ctl_manager.h"
#include "kv_test_wait.h"

namespace {

using framegate::EngineEvent;
using framegate::EngineEvents;
using namespace std::chrono_literals;

// Moves numbered records through the queues on real threads and checks the numbers at the far end.
// In the first test, raw records go from the grab thread to the processing thread, whose output
// the test thread takes, while emptied records travel back for reuse. In the second, producers
// call the settings manager and the test thread empties both device queues. A deadline ends the
// receiving loop and giveUp then releases the other threads, so the joins return even after a
// failure.
constexpr int kFrames = 200000;
// Well beyond what the sanitizers need; a queue that loses records ends the
// test here instead of hanging it.
constexpr auto kLimit = 120s;

TEST(QueueStress, FramesPassRawToProcessedToDeliveryInOrder) {
  const auto size = framegate::frameQueueSize(3, 3);  // 64 records
  framegate::TRawImageQueue raw(size);
  framegate::TProcessedDataQueue processed(size);
  EngineEvents events;
  std::atomic<bool> giveUp{false};

  std::thread grab([&] {
    for (int seq = 0; seq < kFrames && !giveUp;) {
      framegate::TRAWImageData* record = raw.ElementAvailableGet();
      if (record == nullptr) {
        // No free raw record: wait for the processing thread to hand one back. The 10 ms bound
        // also makes the loop look at giveUp again.
        events.waitAny({EngineEvent::PelvarRawDataQueueEvent}, 10ms);
        continue;
      }
      record->ImageAttachData.TimeStamp = seq;
      // The pixel holds only the low 16 bits, so 65536 is stored as 0 again; TimeStamp carries the
      // full number.
      record->RawImage.row(0)[0] = static_cast<std::uint16_t>(seq);
      raw.ElementUsedPut(record);
      events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
      ++seq;
    }
  });
  std::thread processing([&] {
    for (int done = 0; done < kFrames && !giveUp;) {
      framegate::TProcessedData* out = nullptr;
      framegate::TRAWImageData* in = nullptr;
      // The output record is claimed first, so a raw frame leaves its queue only when there is
      // somewhere to put it.
      if (raw.GetElementUsedCount() > 0) out = processed.ElementAvailableGet();
      if (out != nullptr) in = raw.ElementUsedGet();
      if (in == nullptr) {
        // Without a raw frame the claimed output record goes back, or the pool would shrink and
        // the final count of 64 would fail.
        if (out != nullptr) processed.ElementAvailablePut(out);
        events.waitAny({EngineEvent::PelvarProcessedDataQueueEvent}, 10ms);
        continue;
      }
      out->ImageProperty.TimeStamp = in->ImageAttachData.TimeStamp;
      out->ImageData.row(0)[0] = in->RawImage.row(0)[0];
      raw.ElementAvailablePut(in);
      processed.ElementUsedPut(out);
      events.signal(EngineEvent::PelvarRawDataQueueEvent);
      ++done;
    }
  });

  int expected = 0;
  bool inOrder = true;
  const kv::test::Deadline deadline(kLimit);
  while (expected < kFrames && !deadline.expired()) {
    framegate::TProcessedData* frame = processed.ElementUsedGet();
    if (frame == nullptr) {
      std::this_thread::yield();
      continue;
    }
    // The &= keeps an earlier mismatch. The pixel is compared after the same 16-bit cut as when it
    // was written.
    inOrder &= frame->ImageProperty.TimeStamp == expected &&
               frame->ImageData.row(0)[0] == static_cast<std::uint16_t>(expected);
    ++expected;
    processed.ElementAvailablePut(frame);
    // The processing thread waits on this one event both for new raw frames and for free output
    // records.
    events.signal(EngineEvent::PelvarProcessedDataQueueEvent);
  }
  // Must come before the joins: after a timeout the two threads would otherwise keep looping.
  giveUp = true;
  grab.join();
  processing.join();
  ASSERT_EQ(expected, kFrames) << "frames delivered in " << deadline.limit().count() << " ms";
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(raw.GetElementAvailableCount(), 64u);
  EXPECT_EQ(processed.GetElementAvailableCount(), 64u);
}

// Four host threads queue numbered commands for two devices through the
// settings manager while one thread drains them, as the grab thread does.
TEST(QueueStress, CommandsOfEveryProducerArriveInTheirOrder) {
  constexpr int kProducers = 4;
  constexpr int kPerProducer = 5000;
  framegate::WorkingSet devices;
  devices.reset(2);
  devices.add(1);
  devices.add(2);
  framegate::CommandQueues queues;
  EngineEvents events;
  const framegate::timeouts::HostWaits waits;
  framegate::TImageCtlManager manager(devices, queues, events, waits);

  std::atomic<int> refused{0};
  std::atomic<bool> giveUp{false};
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p] {
      for (int n = 0; n < kPerProducer; ++n) {
        // Devices alternate, so n / 2 runs from 0 to 2499 for each device. That fits the 13 bits
        // below the producer number.
        const std::int32_t dev = 1 + (n % 2);
        // The count carries the producer and its running number.
        const auto count = static_cast<std::uint16_t>(p << 13 | (n / 2));
        // A refused command is retried with the same number, so a refusal delays the sequence
        // without leaving a gap.
        while (!manager.SetTriggerBurstCount(dev, count) && !giveUp) {
          ++refused;
          std::this_thread::yield();
        }
      }
    });
  }

  // The next number due, by device and producer. Producers may interleave freely; only the order
  // within one producer's commands to one device is fixed.
  std::array<std::array<int, kProducers>, 2> next{};
  bool inOrder = true;
  int received = 0;
  const kv::test::Deadline deadline(kLimit);
  while (received < kProducers * kPerProducer && !deadline.expired()) {
    bool any = false;
    for (std::int32_t dev = 1; dev <= 2; ++dev) {
      framegate::TCommandQueue& queue = queues[static_cast<std::size_t>(dev - 1)];
      while (framegate::QueuedCommand* command = queue.ElementUsedGet()) {
        // The count arrives high byte first: producer 2 with number 5 is 0x4005, sent as 0x40,
        // 0x05, and splits back into 2 and 5.
        const int value = command->command.Data[0] << 8 | command->command.Data[1];
        const int producer = value >> 13;
        // The producer test must stand before the lookup: three bits can give up to 7, while next
        // has four entries per device.
        inOrder &= command->command.CommandID == 0x3C && producer < kProducers &&
                   (value & 0x1FFF) == next[static_cast<std::size_t>(dev - 1)][static_cast<std::size_t>(producer)]++;
        // Gives the record back to its queue, which the count of 16 at the end depends on.
        queue.CommandSent(command);
        ++received;
        any = true;
      }
    }
    if (!any) events.waitAny({EngineEvent::PelvarCommandQueueEvent}, 10ms);
  }
  giveUp = true;
  for (std::thread& producer : producers) producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, kProducers * kPerProducer) << "commands received in " << deadline.limit().count() << " ms";
  for (framegate::TCommandQueue& queue : queues) EXPECT_EQ(queue.GetElementAvailableCount(), 16u);
}

}  // namespace
