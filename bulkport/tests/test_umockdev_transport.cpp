// The libusb backend, unchanged, over libusb-1.0 itself and an emulated
// kernel: the simulated cameras appear as USB device nodes (umockdev) whose
// usbdevfs requests the simulated devices answer. Discovery, the EP1 and EP2
// traffic, time-outs, a device pulled out during a read and a device that
// re-enumerates after a reset all take the code path of a real device, and
// the simulated bus's trace shows what crossed it.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "bulkport.h"
#include "kv_test_environment.h"
#include "kv_test_usb_testbed.h"
#include "kv_test_wait.h"
#include "kvsim.h"
#include "test_model.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Kind = kvsim::TraceEntry::Kind;
using kv::test::UsbTestbed;
using kv::test::wait_until;

constexpr std::int32_t kVendor = 0x04B4;
constexpr std::int32_t kProduct = 0x0328;
const Bytes kIdentityQuery{0x21, 0x01, 0x00};

kvsim::DeviceDesc device(std::string product, std::string portPath,
                         std::uint16_t vendor = kVendor) {
  kvsim::DeviceDesc desc;
  desc.vendorId = vendor;
  desc.product = std::move(product);
  desc.portPath = std::move(portPath);
  return desc;
}

// What crossed the bus: each transfer's endpoint, direction, bytes and result.
struct Transfer {
  std::uint8_t endpoint;
  Kind kind;
  Bytes data;
  int result;
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

std::vector<Transfer> transfers() {
  std::vector<Transfer> out;
  for (const kvsim::TraceEntry& e : kvsim::bus().trace())
    if (e.kind == Kind::Write || e.kind == Kind::ReadDone)
      out.push_back({e.endpoint, e.kind, e.data, e.result});
  return out;
}

void PrintTo(const Transfer& t, std::ostream* os) {
  *os << (t.kind == Kind::Write ? "write " : "read ") << std::hex << int{t.endpoint} << std::dec
      << " " << t.data.size() << " bytes, result " << t.result;
}

class UsbOverEmulatedKernel : public ::testing::Test {
 protected:
  void SetUp() override {
    env.set("KVUSB_BACKEND", "usb");
    kvsim::bus().clear();
    kvsim::bus().setVirtualClock(false);
    kvsim::bus().setTracing(true);
    testbed.setReenumerateOnReset(false);
    testbed.sync();
  }

  void TearDown() override {
    KVUSBUnInit();
    kvsim::bus().clear();
    kvsim::bus().setTracing(false);
    kvsim::bus().clearTrace();
    testbed.sync();
  }

  std::size_t add(kvsim::DeviceDesc desc) {
    models.push_back(std::make_shared<TestModel>());
    return kvsim::bus().add(std::move(desc), models.back());
  }

  // Plugs the bus's devices in and starts the transport once libusb sees
  // all `onBus` of them.
  ::testing::AssertionResult start(std::int32_t onBus) {
    testbed.sync();
    if (KVUSBInit(0) != 1) return ::testing::AssertionFailure() << "KVUSBInit failed";
    std::int32_t seen = 0;
    auto waited = wait_until([&] { return (seen = KVCypressDevices()) == onBus; }, 5s,
                             std::to_string(onBus) + " devices on the bus");
    if (!waited) waited << "; libusb sees " << seen;
    return waited;
  }

  // One camera at 1-1, found and opened.
  void startOne() {
    add(device("Korvane Line Camera", "1-1"));
    ASSERT_TRUE(start(1));
    ASSERT_EQ(KVOurDevices(kVendor, kProduct), 1);
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
    kvsim::bus().clearTrace();
  }

  // The identity query and its reply, then a frame request for `frames`,
  // the first of which is the camera's frame number `first`.
  static void exchange(std::int32_t frames, std::size_t first = 0) {
    ASSERT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), 3);
    Bytes reply(64);
    ASSERT_EQ(KVBulkInEP1_GetData(reply.data(), kIdentityBytes), kIdentityBytes);
    reply.resize(kIdentityBytes);
    EXPECT_EQ(reply, identityReply());
    Bytes batch(frames * kFrameBytes);
    std::int32_t received = 0;
    ASSERT_EQ(KVBulkInEP2_GetRawData2(batch.data(), static_cast<std::int32_t>(batch.size()),
                                      &received, frames),
              1);
    ASSERT_EQ(received, static_cast<std::int32_t>(batch.size()));
    for (std::size_t i = 0; i < batch.size(); ++i)
      ASSERT_EQ(batch[i], frameByte(first + i / kFrameBytes, i % kFrameBytes)) << "byte " << i;
  }

  UsbTestbed& testbed = UsbTestbed::instance();
  std::vector<std::shared_ptr<TestModel>> models;
  kv::test::EnvGuard env;
};

TEST_F(UsbOverEmulatedKernel, FindsTheCamerasByIdsAndProductString) {
  add(device("Korvane Line Camera", "1-3"));
  add(device("Korvane Line Camera", "1-1", 0x1234));  // another vendor
  add(device("Mass Storage", "1-2"));                 // not ours
  // UTF-16 with a surrogate pair on the way.
  add(device("Korvane \xc2\xb5-Spektrometer \xf0\x9f\x94\xac", "2-1"));
  add(device("", "1-4"));  // no product string
  ASSERT_TRUE(start(5));
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 2);
  // In port-path order: 1-3, then 2-1.
  for (const auto& [n, index] : {std::pair{1, 0}, std::pair{2, 3}}) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, n), 1);
    kvsim::bus().clearTrace();
    ASSERT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), 3);
    ASSERT_FALSE(kvsim::bus().trace().empty());
    EXPECT_EQ(kvsim::bus().trace().front().device, static_cast<std::size_t>(index)) << n;
  }
}

// The same commands, replies and frames cross the bus as over the simulated
// backend, byte for byte.
TEST_F(UsbOverEmulatedKernel, MovesTheSameBytesAsTheSimulatedBackend) {
  std::vector<Transfer> seen[2];
  for (const char* backend : {"sim", "usb"}) {
    SCOPED_TRACE(backend);
    env.set("KVUSB_BACKEND", backend);
    kvsim::bus().clear();
    models.clear();
    startOne();
    exchange(3);
    ASSERT_EQ(KVSetEPParameters(0x82, 1000, 2 * kFrameBytes), 1);
    exchange(2, 3);
    seen[std::string(backend) == "usb"] = transfers();
    KVUSBUnInit();
  }
  EXPECT_EQ(seen[1], seen[0]);
}

TEST_F(UsbOverEmulatedKernel, ADeviceThatStopsAnsweringTimesOut) {
  startOne();
  ASSERT_EQ(KVSetEPParameters(0x81, 100, 64), 1);
  kvsim::bus().setFault(0, kvsim::Fault::Silence, 0x81);
  ASSERT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), 3);
  Bytes reply(64);
  const auto before = std::chrono::steady_clock::now();
  EXPECT_EQ(KVBulkInEP1_GetData(reply.data(), kIdentityBytes), -1);
  EXPECT_GE(std::chrono::steady_clock::now() - before, 100ms);
  // libusb withdrew the read when its time-out ran out.
  const auto trace = kvsim::bus().trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().kind, Kind::ReadDone);
  EXPECT_EQ(trace.back().result, static_cast<int>(kvsim::Error::Cancelled));

  kvsim::bus().setFault(0, kvsim::Fault::None);
  exchange(1);
}

TEST_F(UsbOverEmulatedKernel, ADevicePulledOutDuringAReadFailsTheReadAndIsGone) {
  startOne();
  ASSERT_EQ(KVSetEPParameters(0x82, 5000, kFrameBytes), 1);
  // The camera is slow to send: the read is still waiting when the device goes.
  models[0]->setFrameInterval(2s);
  auto read = std::async(std::launch::async, [] {
    Bytes frame(kFrameBytes);
    std::int32_t received = 0;
    EXPECT_EQ(KVBulkInEP2_GetRawData2(frame.data(), kFrameBytes, &received, 1), 1);
    return received;
  });
  ASSERT_TRUE(wait_until([] { return !transfers().empty(); }, 60s, "the frame request sent"));
  testbed.unplug(0);
  ASSERT_EQ(read.wait_for(5s), std::future_status::ready) << "the read ends with the device";
  EXPECT_EQ(read.get(), -1);
  EXPECT_TRUE(wait_until([] { return KVCypressDevices() == 0; }, 60s, "the device off the bus"));
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 0);

  models[0]->setFrameInterval({});
  testbed.replug(0);
  ASSERT_TRUE(
      wait_until([] { return KVCypressDevices() == 1; }, 60s, "the device back on the bus"));
  ASSERT_EQ(KVOurDevices(kVendor, kProduct), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  exchange(1, 1);
}

TEST_F(UsbOverEmulatedKernel, AResetKeepsTheDevice) {
  startOne();
  const int plugged = testbed.pluggedCount();
  ASSERT_EQ(KVResetDevice(), 1);
  EXPECT_EQ(models[0]->resets(), 1);
  EXPECT_EQ(testbed.pluggedCount(), plugged);
  exchange(1);
}

TEST_F(UsbOverEmulatedKernel, ADeviceThatReenumeratesAfterAResetIsFoundAgain) {
  startOne();
  testbed.setReenumerateOnReset(true);
  const int plugged = testbed.pluggedCount();
  ASSERT_EQ(KVReConnectDevice(), 1);
  const auto trace = kvsim::bus().trace();
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.back().kind, Kind::Reconnect);
  EXPECT_EQ(testbed.pluggedCount(), plugged + 1) << "a new device number";
  // The transport finds it again at its place on the bus, under its new number.
  ASSERT_TRUE(wait_until([] { return KVOpenDevice(kVendor, kProduct, 1) == 1; }, 60s,
                         "the re-enumerated device opened"));
  exchange(2);
}

}  // namespace
}  // namespace kvtest
