// The fixture of the contract suite: a simulated bus with tracing and, unless
// a test asks for real time, the virtual clock. The same tests run over the
// simulated backend and over the libusb backend: the test parameter is the
// KVUSB_BACKEND value, and it ends every test's name.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bulkport.h"
#include "kv_test_environment.h"
#include "kvsim.h"
#include "test_model.h"

namespace kvtest {

inline constexpr std::int32_t kVendor = 0x04B4;
inline constexpr std::int32_t kProduct = 0x0328;

inline kvsim::DeviceDesc camera(std::string product = "Korvane Line Camera") {
  kvsim::DeviceDesc desc;
  desc.product = std::move(product);
  return desc;
}

inline kvsim::DeviceDesc other(std::uint16_t vendor, std::uint16_t productId, std::string product) {
  kvsim::DeviceDesc desc;
  desc.vendorId = vendor;
  desc.productId = productId;
  desc.product = std::move(product);
  return desc;
}

using Bytes = std::vector<std::uint8_t>;
using Kind = kvsim::TraceEntry::Kind;

class KvTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    env.set("KVUSB_BACKEND", GetParam());
    kvsim::Bus& b = kvsim::bus();
    b.clear();
    b.clearTrace();
    b.setTracing(true);
    b.setVirtualClock(true);
  }

  void TearDown() override {
    KVUSBUnInit();
    kvsim::Bus& b = kvsim::bus();
    b.clear();
    b.setVirtualClock(false);
    b.setTracing(false);
    b.clearTrace();
  }

  kvsim::Bus& bus() { return kvsim::bus(); }

  std::size_t add(kvsim::DeviceDesc desc, std::size_t frameBytes = kFrameBytes) {
    auto model = std::make_shared<TestModel>(frameBytes);
    models_.push_back(model);
    return bus().add(std::move(desc), model);
  }

  // Every device comes from add(), so model i sits at bus index i.
  TestModel& model(std::size_t index) { return *models_.at(index); }

  // Starts the transport as the engine does and expects `own` cameras.
  void start(std::int32_t own) {
    ASSERT_EQ(KVUSBInit(0), 1);
    KVCypressDevices();
    ASSERT_EQ(KVOurDevices(kVendor, kProduct), own);
    bus().clearTrace();
  }

  // One camera, opened.
  void startOne() {
    add(camera());
    start(1);
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
    bus().clearTrace();
  }

  std::vector<kvsim::TraceEntry> traced(Kind kind) {
    std::vector<kvsim::TraceEntry> out;
    for (auto& e : bus().trace())
      if (e.kind == kind) out.push_back(e);
    return out;
  }

  // Positions in the trace of the first entry of a kind on an endpoint.
  std::ptrdiff_t position(Kind kind, std::uint8_t endpoint) {
    const auto t = bus().trace();
    auto it = std::find_if(t.begin(), t.end(), [&](const kvsim::TraceEntry& e) {
      return e.kind == kind && e.endpoint == endpoint;
    });
    return it == t.end() ? -1 : it - t.begin();
  }

  std::vector<std::shared_ptr<TestModel>> models_;
  kv::test::EnvGuard env;
};

}  // namespace kvtest

namespace kvtest {
// The backend this test program runs the suites over ("sim" or "usb"): each
// program defines it, so that the shared suites are compiled once for both.
extern const char kTestBackend[];
}  // namespace kvtest

// Runs a suite derived from KvTest over the backend this test program is for.
#define KV_BACKEND_SUITE(suite)                                                            \
  INSTANTIATE_TEST_SUITE_P(                                                                \
      Backend, suite, ::testing::Values(static_cast<const char*>(::kvtest::kTestBackend)), \
      [](const ::testing::TestParamInfo<const char*>& test) { return std::string(test.param); })
