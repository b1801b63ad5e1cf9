// Several threads in the KV functions at once: the engine's grab thread and a
// host thread (the factory panel) share the one transport.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "kv_fixture.h"
#include "kv_test_wait.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

class Concurrency : public KvTest {
 protected:
  void SetUp() override {
    KvTest::SetUp();
    bus().setVirtualClock(false);  // threads meet in real time
  }
};
KV_BACKEND_SUITE(Concurrency);

TEST_P(Concurrency, NoDeviceClosesUnderAPendingRead) {
  startOne();
  ASSERT_EQ(KVSetEPParameters(0x82, 200, 0x200000), 1);
  bus().setFault(0, kvsim::Fault::Silence, 0x82);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  std::thread grab([&] { KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1); });
  ASSERT_TRUE(kv::test::wait_until([this] { return position(Kind::ReadQueued, 0x82) >= 0; }, 60s,
                                   "the grab thread's read on EP2 to start"));
  EXPECT_EQ(KVUSBUnInit(), 1);  // waits for the read to end
  grab.join();
  EXPECT_EQ(received, -1);
  const auto done = position(Kind::ReadDone, 0x82);
  const auto closed = position(Kind::Close, 0);
  ASSERT_GE(done, 0);
  EXPECT_LT(done, closed);
}

TEST_P(Concurrency, HostExchangesBesideTheGrabLoop) {
  // 2048 pixels and a trailer: the batch ends with a short packet, so each
  // read takes exactly its frame.
  constexpr std::size_t kFrame = 4160;
  add(camera(), kFrame);
  add(camera(), kFrame);
  start(2);
  for (std::int32_t n : {1, 2}) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, n), 1);
    ASSERT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 1);
    ASSERT_EQ(KVSetEPParameters(0x81, 10, 64), 1);
  }
  constexpr int kRounds = 100;
  std::atomic<int> badFrames = 0;
  std::atomic<int> badReplies = 0;
  std::thread grab([&] {
    std::vector<std::uint8_t> buffer(kFrame);
    for (int i = 0; i < kRounds; ++i) {
      KVOpenDevice(kVendor, kProduct, 1);
      std::int32_t received = 0;
      KVBulkInEP2_GetRawData2(buffer.data(), kFrame, &received, 1);
      // Request and read are one call, so the frame always lands in it.
      if (received != static_cast<std::int32_t>(kFrame)) ++badFrames;
    }
  });
  std::thread host([&] {
    const Bytes query{0x21, 0x01, 0x00};
    Bytes reply(45);
    for (int i = 0; i < kRounds; ++i) {
      KVOpenDevice(kVendor, kProduct, 2);
      if (KVBulkOutEP1_SendData(query.data(), 3) != 3) ++badReplies;
      const std::int32_t got = KVBulkInEP1_GetData(reply.data(), 45);
      if (got != 45 && got != -1) ++badReplies;
    }
  });
  grab.join();
  host.join();
  EXPECT_EQ(badFrames, 0);
  EXPECT_EQ(badReplies, 0);
}

}  // namespace
}  // namespace kvtest
