// What only the libusb backend has: its own context, the order of libusb's
// device list, UTF-16 product strings, and giving back all it took.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend.h"
#include "fake_libusb.h"
#include "kv_fixture.h"
#include "libusb_backend.h"

namespace kvtest {

const char kTestBackend[] = "usb";

namespace {

class LibusbBackend : public KvTest {};
KV_BACKEND_SUITE(LibusbBackend);

// The counts are taken once while everything is in use, which shows that the fake sees it, and
// again after the end. KVReConnectDevice gives back just the current device's handle, from 2 to 1;
// KVUSBUnInit must release the other, the context, and every device reference and transfer.
TEST_P(LibusbBackend, GivesBackEverythingItTook) {
  add(camera());
  add(camera());
  start(2);
  for (std::int32_t n : {1, 2}) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, n), 1);
    std::vector<std::uint8_t> buffer(kFrameBytes);
    std::int32_t received = 0;
    ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
    ASSERT_EQ(received, static_cast<std::int32_t>(kFrameBytes));
  }
  const fakeusb::Held open = fakeusb::held();
  EXPECT_EQ(open.contexts, 1);
  EXPECT_EQ(open.handles, 2) << "both devices stay open for quick switching";
  EXPECT_EQ(open.claims, 2);
  ASSERT_EQ(KVReConnectDevice(), 1);
  EXPECT_EQ(fakeusb::held().handles, 1);
  ASSERT_EQ(KVUSBUnInit(), 1);
  const fakeusb::Held after = fakeusb::held();
  EXPECT_EQ(after.contexts, 0);
  EXPECT_EQ(after.handles, 0);
  EXPECT_EQ(after.claims, 0);
  EXPECT_EQ(after.deviceRefs, 0);
  EXPECT_EQ(after.transfers, 0);
}

// Without a KVUSBUnInit in between, the count of contexts stays at 1 and the first start's handle
// is closed.
TEST_P(LibusbBackend, ASecondInitReleasesTheFirst) {
  add(camera());
  start(1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(fakeusb::held().contexts, 1);
  EXPECT_EQ(fakeusb::held().handles, 0);
}

// A failed libusb start gives -1 and names libusb on stderr. The switch is turned back at once so
// that it cannot reach another test.
TEST_P(LibusbBackend, NoUsbIsAClearFailure) {
  fakeusb::setInitFails(true);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KVUSBInit(0), -1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("libusb"), std::string::npos);
  fakeusb::setInitFails(false);
  EXPECT_EQ(KVCypressDevices(), 0);
}

// The cameras are added out of order. The expected values are indexes in the order of adding: path
// 1-1 was added second, so ordinal 1 is device 1. Port 1-2 comes before 1-2.4, which hangs below
// it.
TEST_P(LibusbBackend, OrdinalsFollowThePortPath) {
  for (const char* path : {"1-3", "1-1", "2-1", "1-2.4", "1-2"}) {
    kvsim::DeviceDesc desc = camera();
    desc.portPath = path;
    add(desc);
  }
  start(5);
  // 1-1, 1-2, 1-2.4, 1-3, 2-1
  const std::size_t expected[] = {1, 4, 3, 0, 2};
  for (std::int32_t n = 1; n <= 5; ++n) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, n), 1);
    bus().clearTrace();
    const Bytes query{0x21, 0x01, 0x00};
    ASSERT_EQ(KVBulkOutEP1_SendData(query.data(), 3), 3);
    EXPECT_EQ(traced(Kind::Write).at(0).device, expected[n - 1]) << n;
  }
}

// The first name holds a character that takes four bytes in UTF-8 and two units in UTF-16, so
// converting unit by unit would spoil it.
TEST_P(LibusbBackend, ProductStringsTravelAsUtf16) {
  const std::vector<std::string> names = {"Korvane \xc2\xb5-Spektrometer \xf0\x9f\x94\xac",
                                          "K\xc3\xb6rvane"};
  for (const std::string& name : names) add(camera(name));
  start(1);  // "K\xc3\xb6rvane" is not the maker's name
  // Each string as the device sent it, surrogate pair and all.
  const std::unique_ptr<bulkport::Backend> backend = bulkport::makeLibusbBackend();
  std::size_t count = 0;
  ASSERT_EQ(backend->refresh(count), bulkport::Status::Ok);
  std::vector<std::string> read;
  for (std::size_t i = 0; i < count; ++i) {
    std::string product;
    ASSERT_EQ(backend->product(i, product), bulkport::Status::Ok) << i;
    read.push_back(product);
  }
  // Both lists are sorted because only the strings matter here, not the device order.
  std::sort(read.begin(), read.end());
  std::vector<std::string> sent = names;
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(read, sent);
}

}  // namespace
}  // namespace kvtest
