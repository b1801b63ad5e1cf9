// The KV functions as their callers see them, over either backend.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "kv_fixture.h"

namespace kvtest {
namespace {

using namespace std::chrono_literals;

// TestModel answers these three bytes by queuing a 45-byte reply on 0x81, so one send both marks a
// device and leaves it something to read.
const Bytes kIdentityQuery{0x21, 0x01, 0x00};

// Sends the identity query on the current device and says which bus device got it.
std::optional<std::size_t> deviceAnswering(kvsim::Bus& bus) {
  // The trace is emptied first so that the first write found below can only be this query. Trace
  // entries from before the call are gone afterwards, and the reply stays queued unread on 0x81 of
  // the device that answered.
  bus.clearTrace();
  if (KVBulkOutEP1_SendData(kIdentityQuery.data(), 3) != 3) return std::nullopt;
  for (const auto& e : bus.trace())
    if (e.kind == Kind::Write) return e.device;
  return std::nullopt;
}

// --- discovery ---------------------------------------------------------------

class Discovery : public KvTest {};
KV_BACKEND_SUITE(Discovery);

// Bus devices 0 and 3 are flagged: both ids fit and "Korvane" may stand anywhere in the product
// string, as in "xKorvaney". Device 1 fails on the string; devices 2 and 4 carry it but fail on
// the ids.
TEST_P(Discovery, FlagsDevicesByIdsAndProductStringInBusOrder) {
  add(camera("Korvane LC"));
  add(camera("Other"));
  add(other(0x04B4, 0x1004, "Korvane"));
  add(camera("xKorvaney"));
  add(other(0x1234, 0x0328, "Korvane"));
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(KVCypressDevices(), 5);
  ASSERT_EQ(KVOurDevices(kVendor, kProduct), 2);

  // Ordinals start at 1 and count flagged devices only, so ordinal 2 is bus device 3, not bus
  // device 1.
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 0u);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 2), 1);
  EXPECT_EQ(deviceAnswering(bus()), 3u);

  // With two flagged devices, 0 and 3 lie just outside the range 1 to 2. Device 2 is opened again
  // in each round, since otherwise the check that it was closed would hold trivially after the
  // first failure.
  for (std::int32_t n : {0, 3, -1}) {
    SCOPED_TRACE(n);
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 2), 1);
    EXPECT_EQ(KVOpenDevice(kVendor, kProduct, n), 0);
    EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), -1);
    EXPECT_FALSE(bus().isOpen(3)) << "the failed open closes the device that was open";
  }
}

// The one camera sits at bus index 35 of 40, so a search that stopped after 31 devices would
// answer 0 here.
TEST_P(Discovery, FindsACameraBeyondTheFirstThirtyOneDevices) {
  for (int i = 0; i < 40; ++i) add(i == 35 ? camera() : other(0x1234, 0x0001, "Mouse"));
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(KVCypressDevices(), 40);
  ASSERT_EQ(KVOurDevices(kVendor, kProduct), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 35u);
}

// With 260 devices the count stays at 255; kept in eight bits it would wrap to 4.
TEST_P(Discovery, BusCountSaturatesAt255) {
  for (int i = 0; i < 260; ++i) add(other(0x1234, 0x0001, "Hub"));
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(KVCypressDevices(), 255);
}

// A second search over the same two cameras gives 2, not 4. Once bus device 0 is gone, the
// ordinals close up: 1 now means bus device 1, and 2 no longer exists.
TEST_P(Discovery, EachCallRebuildsTheListInsteadOfAddingToIt) {
  add(camera());
  add(camera());
  start(2);
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 2);
  bus().setFault(0, kvsim::Fault::Disconnect);
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 1u);
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 2), 0);
}

// Each wrong id differs from the true one only above bit 15: 0x104B4 cut to 16 bits is 0x04B4.
// Comparing cut values would flag the camera.
TEST_P(Discovery, IdsAreComparedWhole) {
  add(camera());
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_EQ(KVOurDevices(0x104B4, kProduct), 0);
  EXPECT_EQ(KVOurDevices(kVendor, 0x10328), 0);
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 1);
}

// The search must open a device to judge it, so camera 0 drops out with a hint on stderr, and the
// remaining camera takes ordinal 1.
TEST_P(Discovery, ADeviceThatCannotBeOpenedIsNotFlagged) {
  add(camera());
  add(camera());
  bus().setFault(0, kvsim::Fault::OpenFailure);
  ASSERT_EQ(KVUSBInit(0), 1);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 1);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("udev"), std::string::npos);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 1u);
}

// The list still holds one flagged device when the bus changes underneath it. Opening by ordinal
// must therefore look at the product string again, or the query would go to a foreign device.
TEST_P(Discovery, OpenChecksTheDeviceAgain) {
  add(camera());
  start(1);
  // Another device takes the camera's place on the bus.
  bus().clear();
  add(camera("Other"));
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 1), 0);
  EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), -1);
  EXPECT_TRUE(models_.back()->received().empty());
}

// Going back and forth three times shows that each device can be left and returned to. A
// successful switch closes nothing, whereas an open that fails does close the current device.
TEST_P(Discovery, SwitchingDevicesKeepsThemOpen) {
  add(camera());
  add(camera());
  start(2);
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
    EXPECT_EQ(deviceAnswering(bus()), 0u);
    ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 2), 1);
    EXPECT_EQ(deviceAnswering(bus()), 1u);
  }
  EXPECT_TRUE(bus().isOpen(0));
  EXPECT_TRUE(bus().isOpen(1));
}

// --- endpoint binding and parameters -------------------------------------------

class Binding : public KvTest {};
KV_BACKEND_SUITE(Binding);

// 0x86 is listed ahead of 0x82, so choosing the second IN endpoint by position would read from the
// wrong one. The endpoint has to be picked by its address.
TEST_P(Binding, Ep2IsTheEndpointAt0x82) {
  kvsim::DeviceDesc desc = camera();
  desc.endpoints = {{0x01, 512}, {0x81, 512}, {0x86, 512}, {0x82, 512}};
  add(desc);
  start(1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
  EXPECT_EQ(received, static_cast<std::int32_t>(kFrameBytes));
  EXPECT_GE(position(Kind::ReadQueued, 0x82), 0);
  EXPECT_EQ(position(Kind::ReadQueued, 0x86), -1);
}

// Without 0x82 no read can be pending, so no frame request may go out either. GetRawData2 still
// returns 1 and puts the failure in received, while GetRawData returns -1 itself.
TEST_P(Binding, ADeviceWithoutEp2ReadsNothingAndAsksForNothing) {
  kvsim::DeviceDesc desc = camera();
  desc.endpoints = {{0x01, 512}, {0x81, 512}};
  add(desc);
  start(1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 0);
  EXPECT_EQ(KVSetEPParameters(0x81, 500, 64), 1);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
  EXPECT_EQ(received, -1);
  EXPECT_TRUE(traced(Kind::Write).empty());
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), kFrameBytes), -1);
}

// Three answers are told apart: 1 for accepted, 0 for an address the device does not have, -1 for
// a negative time-out or a size below 1.
TEST_P(Binding, EndpointParameters) {
  startOne();
  struct Case {
    std::uint8_t address;
    std::int32_t timeout;
    std::int32_t size;
    std::int32_t result;
  };
  const Case cases[] = {
      {0x82, 500, 0x200000, 1}, {0x01, 200, 64, 1}, {0x81, 0, 64, 1},
      {0x02, 500, 64, 0},       {0x00, 500, 64, 0}, {0x83, 500, 64, 0},
      {0x82, -1, 64, -1},       {0x82, 50, 0, -1},  {0x82, 50, -64, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << std::hex << int(c.address) << std::dec << " " << c.timeout << " " << c.size);
    EXPECT_EQ(KVSetEPParameters(c.address, c.timeout, c.size), c.result);
  }
  // What was refused changed nothing; a time-out of 0 means 1 ms, not "for ever".
  Bytes buffer(512);
  // The refused calls for 0x82 asked for -1 and 50 ms, so a wait of exactly 500 ms shows that the
  // earlier accepted value survived. Exact equality works because the waits run on the bus's
  // virtual clock.
  auto before = bus().now();
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 512), -1);
  EXPECT_EQ(bus().now() - before, 500ms);
  before = bus().now();
  EXPECT_EQ(KVBulkInEP1_GetData(buffer.data(), 45), -1);
  EXPECT_EQ(bus().now() - before, 1ms);
}

// Device 1 is selected again without setting its parameters a second time. A single shared set
// would make the read wait 300 ms, the value given last.
TEST_P(Binding, ParametersStayWithTheirDevice) {
  add(camera());
  add(camera());
  start(2);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  ASSERT_EQ(KVSetEPParameters(0x82, 50, 0x200000), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 2), 1);
  ASSERT_EQ(KVSetEPParameters(0x82, 300, 0x200000), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  std::vector<std::uint8_t> buffer(512);
  const auto before = bus().now();
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 512), -1);
  EXPECT_EQ(bus().now() - before, 50ms);
}

// --- calls without a device ------------------------------------------------------

// Every call that needs a device, with what it answers when there is none.
void expectNothingBound() {
  std::uint8_t buffer[64] = {};
  // The start value 7 is neither a byte count expected here nor the failure mark, so finding -1
  // later proves that the call wrote it.
  std::int32_t received = 7;
  EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), -1);
  EXPECT_EQ(KVBulkInEP1_GetData(buffer, 45), -1);
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer, 64), -1);
  // The return value is 1 even with no device; callers of the two framed reads have to look at
  // received to learn of the failure.
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer, 64, &received, 1), 1);
  EXPECT_EQ(received, -1);
  received = 7;
  EXPECT_EQ(KVBulkInEP2_GetRawData3(buffer, 64, &received, 1), 1);
  EXPECT_EQ(received, -1);
  // With no device bound, every address counts as absent, hence 0 and not the -1 of a bad value.
  for (std::uint8_t address : {0x01, 0x81, 0x82}) EXPECT_EQ(KVSetEPParameters(address, 500, 64), 0);
  EXPECT_EQ(KVResetDevice(), -1);
  EXPECT_EQ(KVReConnectDevice(), -1);
}

class Unbound : public KvTest {};
KV_BACKEND_SUITE(Unbound);

// The camera is on the bus, yet without KVUSBInit neither the count nor the search sees it, and no
// call reaches the bus.
TEST_P(Unbound, BeforeInit) {
  add(camera());
  EXPECT_EQ(KVCypressDevices(), 0);
  EXPECT_EQ(KVOurDevices(kVendor, kProduct), 0);
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 1), 0);
  expectNothingBound();
  EXPECT_TRUE(bus().trace().empty());
}

// The search flags the camera but binds nothing: transfers stay refused until KVOpenDevice selects
// an ordinal.
TEST_P(Unbound, BeforeOpen) {
  add(camera());
  start(1);
  expectNothingBound();
  EXPECT_TRUE(bus().trace().empty());
}

// UnInit closes the device and forgets the list, so opening by ordinal fails too. A second UnInit
// finds nothing to release and still answers 1.
TEST_P(Unbound, AfterUnInit) {
  startOne();
  EXPECT_EQ(KVUSBUnInit(), 1);
  EXPECT_FALSE(bus().isOpen(0));
  EXPECT_EQ(KVCypressDevices(), 0);
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 1), 0);
  expectNothingBound();
  EXPECT_EQ(KVUSBUnInit(), 1);
}

// Ordinal 5 does not exist with one camera. The failed open drops the working device along with
// its binding, so even KVSetEPParameters answers 0 afterwards.
TEST_P(Unbound, AfterAFailedOpen) {
  startOne();
  ASSERT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 1);
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 5), 0);
  expectNothingBound();
}

// KVReConnectDevice resets the camera once and unbinds it, unlike KVResetDevice, which keeps it
// open. Callers must open it again before the next transfer.
TEST_P(Unbound, AfterReconnect) {
  startOne();
  EXPECT_EQ(KVReConnectDevice(), 1);
  expectNothingBound();
  EXPECT_EQ(model(0).resets(), 1);
  // Found again at its ordinal, without a new search.
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 0u);
}

// Without a place to store the count, the framed reads return -1 directly. With one, any other bad
// argument gives a return of 1 and -1 in received.
TEST_P(Unbound, BadArguments) {
  startOne();
  std::uint8_t buffer[8] = {};
  std::int32_t received = 7;
  EXPECT_EQ(KVBulkOutEP1_SendData(nullptr, 3), -1);
  EXPECT_EQ(KVBulkOutEP1_SendData(buffer, -1), -1);
  EXPECT_EQ(KVBulkInEP1_GetData(nullptr, 45), -1);
  EXPECT_EQ(KVBulkInEP1_GetData(buffer, -5), -1);
  EXPECT_EQ(KVBulkInEP2_GetRawData(nullptr, 8), -1);
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer, 8, nullptr, 1), -1);
  EXPECT_EQ(KVBulkInEP2_GetRawData3(buffer, 8, nullptr, 1), -1);
  EXPECT_EQ(KVBulkInEP2_GetRawData2(nullptr, 8, &received, 1), 1);
  EXPECT_EQ(received, -1);
  received = 7;
  EXPECT_EQ(KVBulkInEP2_GetRawData3(buffer, -8, &received, 1), 1);
  EXPECT_EQ(received, -1);
  // Nothing to send from, even for no bytes.
  EXPECT_EQ(KVBulkOutEP1_SendData(nullptr, 0), -1);
  EXPECT_TRUE(bus().trace().empty()) << "bad arguments start no transfer and send no request";
  // Zero lengths are no transfers but no errors either.
  EXPECT_EQ(KVBulkOutEP1_SendData(buffer, 0), 0);
  // A read of no bytes accepts a null buffer, whereas a send of no bytes refuses it with -1.
  EXPECT_EQ(KVBulkInEP1_GetData(nullptr, 0), 0);
}

// --- EP1 -------------------------------------------------------------------------

class Ep1 : public KvTest {};
KV_BACKEND_SUITE(Ep1);

// The three bytes must reach 0x01 unchanged and in a single write. The buffer has room for 64
// bytes, but just the 45 asked for are compared.
TEST_P(Ep1, CommandAndReply) {
  startOne();
  EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), 3);
  const auto writes = traced(Kind::Write);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].endpoint, 0x01);
  EXPECT_EQ(writes[0].data, kIdentityQuery);
  Bytes reply(64, 0);
  ASSERT_EQ(KVBulkInEP1_GetData(reply.data(), 45), 45);
  reply.resize(45);
  EXPECT_EQ(reply, identityReply());
}

// Until KVSetEPParameters is called here, an EP1 read waits 1000 ms; afterwards it waits the 20 ms
// given. Both waits are checked to the millisecond on the virtual clock.
TEST_P(Ep1, NoReplyTimesOut) {
  startOne();
  Bytes reply(45);
  const auto before = bus().now();
  EXPECT_EQ(KVBulkInEP1_GetData(reply.data(), 45), -1);
  EXPECT_EQ(bus().now() - before, 1000ms);
  ASSERT_EQ(KVSetEPParameters(0x81, 20, 64), 1);
  const auto again = bus().now();
  EXPECT_EQ(KVBulkInEP1_GetData(reply.data(), 45), -1);
  EXPECT_EQ(bus().now() - again, 20ms);
}

// Five bytes do not fit in three, so the read fails as a whole. The two surplus bytes are not kept
// for the next read, which would otherwise take them for a new reply.
TEST_P(Ep1, AReplyLongerThanAskedIsAnErrorAndIsConsumed) {
  startOne();
  const Bytes five{1, 2, 3, 4, 5};
  bus().port(0).queueIn(0x81, five);
  Bytes reply(3);
  EXPECT_EQ(KVBulkInEP1_GetData(reply.data(), 3), -1);
  ASSERT_EQ(KVSetEPParameters(0x81, 20, 64), 1);
  EXPECT_EQ(KVBulkInEP1_GetData(reply.data(), 3), -1) << "the reply is gone, nothing to read";
}

// The time-out of 100 ms decides the latency cases: 150 ms is too late, 50 ms is in time. Silence
// is the odd one: the send reports 3 bytes although the camera never sees them.
TEST_P(Ep1, TransferFaults) {
  startOne();
  ASSERT_EQ(KVSetEPParameters(0x01, 100, 64), 1);
  struct Case {
    kvsim::Fault fault;
    int param;
    std::int32_t sent;
    bool delivered;
  };
  const Case cases[] = {
      {kvsim::Fault::Fail, 0, -1, false},      {kvsim::Fault::Stall, 0, -1, false},
      {kvsim::Fault::Latency, 150, -1, false}, {kvsim::Fault::Latency, 50, 3, true},
      {kvsim::Fault::Silence, 0, 3, false},  // swallowed
      {kvsim::Fault::None, 0, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    bus().setFault(0, c.fault, 0x01, c.param);
    // The count is taken anew for each case, because earlier deliveries, and the extra send after
    // a stall, have already added to it.
    const std::size_t seen = model(0).received().size();
    EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), c.sent);
    EXPECT_EQ(model(0).received().size(), seen + (c.delivered ? 1 : 0));
    if (c.fault == kvsim::Fault::Stall) {
      EXPECT_EQ(KVResetDevice(), 1);  // a reset clears the halt
      EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), 3);
    }
    // The fault is lifted after each case so that the next one starts with a working endpoint.
    bus().setFault(0, kvsim::Fault::None, 0x01);
  }
}

// --- EP2 -------------------------------------------------------------------------

class Ep2 : public KvTest {
 protected:
  // Each Ep2 test begins with one open camera, a 500 ms time-out and a transfer size of 0x200000
  // bytes, that is 2 MiB. Tests that need other values set them again.
  void SetUp() override {
    KvTest::SetUp();
    startOne();
    ASSERT_EQ(KVSetEPParameters(0x82, 500, 0x200000), 1);
  }

  // Checks the first two bytes, the middle and the last of each frame. The model numbers frames on
  // across requests, so firstFrame counts from its first request, not from this read. For example,
  // frame 1 must hold 31 at byte 0 and 38 at byte 1.
  static void expectFrames(const std::vector<std::uint8_t>& buffer, std::size_t firstFrame,
                           std::size_t frames) {
    for (std::size_t f = 0; f < frames; ++f)
      for (std::size_t i : {std::size_t{0}, std::size_t{1}, kFrameBytes / 2, kFrameBytes - 1})
        ASSERT_EQ(buffer[f * kFrameBytes + i], frameByte(firstFrame + f, i)) << f << " " << i;
  }
};
KV_BACKEND_SUITE(Ep2);

// Two frames are 15360 bytes, exactly 30 packets, so the read ends because the buffer is full.
TEST_P(Ep2, TheFrameRequestFollowsThePendingRead) {
  std::vector<std::uint8_t> buffer(2 * kFrameBytes);
  std::int32_t received = 0;
  ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), 2 * kFrameBytes, &received, 2), 1);
  EXPECT_EQ(received, static_cast<std::int32_t>(2 * kFrameBytes));
  expectFrames(buffer, 0, 2);

  // The positions index the trace, so smaller means earlier. The read has to be waiting before the
  // camera is asked, so that the frames find a reader when they come.
  const auto queued = position(Kind::ReadQueued, 0x82);
  const auto request = position(Kind::Write, 0x01);
  const auto done = position(Kind::ReadDone, 0x82);
  ASSERT_GE(queued, 0);
  EXPECT_LT(queued, request);
  EXPECT_LT(request, done);
  EXPECT_EQ(bus().trace()[request].data, (Bytes{0x34, 0x01, 0x02}));
}

// The wide form uses 0x02 as its second byte and sends the count high byte first, so 3 becomes 00
// 03.
TEST_P(Ep2, SixteenBitRequest) {
  std::vector<std::uint8_t> buffer(3 * kFrameBytes);
  std::int32_t received = 0;
  ASSERT_EQ(KVBulkInEP2_GetRawData3(buffer.data(), 3 * kFrameBytes, &received, 3), 1);
  EXPECT_EQ(received, static_cast<std::int32_t>(3 * kFrameBytes));
  expectFrames(buffer, 0, 3);
  EXPECT_EQ(traced(Kind::Write).at(0).data, (Bytes{0x34, 0x02, 0x00, 0x03}));
}

// Only the low 8 or 16 bits of the count are sent, and no request goes out when those are zero. So
// 256 sends nothing in the narrow form but 01 00 in the wide one, -1 becomes 255 frames, and 65537
// becomes 1. A read of zero bytes starts no transfer and yields 0, yet the request still goes out.
TEST_P(Ep2, RequestBytesAndZeroLength) {
  struct Case {
    bool wide;
    std::int32_t count;
    std::optional<Bytes> request;
  };
  const Case cases[] = {
      {false, 5, Bytes{0x34, 0x01, 0x05}},
      {false, 256, std::nullopt},
      {false, 0, std::nullopt},
      {false, -1, Bytes{0x34, 0x01, 0xFF}},
      {true, 256, Bytes{0x34, 0x02, 0x01, 0x00}},
      {true, 65537, Bytes{0x34, 0x02, 0x00, 0x01}},
      {true, 0x10000, std::nullopt},
      {true, 0x1234, Bytes{0x34, 0x02, 0x12, 0x34}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.wide ? "16-bit " : "8-bit ") << c.count);
    bus().clearTrace();
    std::int32_t received = 7;
    // Both reads share one signature, so a single call below serves both request forms.
    const auto read = c.wide ? KVBulkInEP2_GetRawData3 : KVBulkInEP2_GetRawData2;
    EXPECT_EQ(read(nullptr, 0, &received, c.count), 1);
    EXPECT_EQ(received, 0);
    const auto writes = traced(Kind::Write);
    if (c.request) {
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].data, *c.request);
    } else {
      EXPECT_TRUE(writes.empty());
    }
    EXPECT_TRUE(traced(Kind::ReadQueued).empty());
    // The model has queued the requested frames though nobody reads them; 0x1234 frames alone are
    // 35788800 bytes. They are dropped before the next case.
    bus().port(0).clearIn(0x82);
  }
}

// How a bulk IN read ends, by what the device sends (512-byte packets; the
// camera's EP2 closes whole-packet data only with an explicit zero-length packet).
TEST_P(Ep2, CompletionRules) {
  struct Case {
    const char* what;
    std::vector<std::size_t> sent;  // transfers queued by the device
    std::size_t asked;
    std::vector<std::int32_t> results;  // of successive reads
  };
  // Each case follows packet by packet. 1000 bytes are 512 and 488, and the short second packet
  // ends the read. With 1000 bytes of room for 1024, the first packet leaves 488, so the second
  // full packet overflows and the result is -1.
  const Case cases[] = {
      {"short packet ends the read", {1000}, 2048, {1000}},
      {"zero-length packet ends a whole-packet transfer", {1024, 0}, 2048, {1024}},
      {"a full buffer ends the read, the ZLP comes next", {1024, 0}, 1024, {1024, 0}},
      {"frames stream in whole packets with no ZLP between them", {1024, 1024}, 1024, {1024, 1024}},
      {"a lone zero-length packet", {0}, 512, {0}},
      {"a packet larger than the room left overflows", {1024}, 1000, {-1}},
      {"a short packet larger than the buffer overflows", {100}, 50, {-1}},
      {"two transfers are two reads", {100, 200}, 512, {100, 200}},
      {"nothing sent times out", {}, 512, {-1}},
  };
  // The bytes are numbered through all transfers of a case, and offset carries on from read to
  // read. A byte lost, repeated or swapped between two reads therefore shows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t total = 0;
    for (std::size_t n : c.sent) {
      Bytes data(n);
      for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(total + i);
      bus().port(0).queueIn(0x82, data);
      total += n;
    }
    std::vector<std::uint8_t> buffer(c.asked);
    std::size_t offset = 0;
    for (std::int32_t expected : c.results) {
      const std::int32_t got =
          KVBulkInEP2_GetRawData(buffer.data(), static_cast<std::int32_t>(c.asked));
      EXPECT_EQ(got, expected);
      for (std::int32_t i = 0; i < got; ++i)
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(offset + i));
      // A failed read returns -1, which must not move the offset back.
      if (got > 0) offset += got;
    }
    // Anything a case leaves queued would be read by the next one as its own data.
    bus().port(0).clearIn(0x82);
  }
}

// The wait equals the time-out exactly, so a silent endpoint costs the caller one time-out and no
// retry. The return value is 1 all the same.
TEST_P(Ep2, SilenceTimesOutAfterTheEndpointTimeout) {
  ASSERT_EQ(KVSetEPParameters(0x82, 50, 0x200000), 1);
  bus().setFault(0, kvsim::Fault::Silence, 0x82);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  const auto before = bus().now();
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
  EXPECT_EQ(received, -1);
  EXPECT_EQ(bus().now() - before, 50ms);
}

// 1024 bytes arrive before the camera falls silent. They are in the buffer, yet received is -1:
// after a time-out the content must not be used as frames.
TEST_P(Ep2, ATimedOutReadNeverWritesTheBufferAfterwards) {
  bus().setFault(0, kvsim::Fault::PartialThenSilence, 0x82, 1024);
  std::vector<std::uint8_t> buffer(4 * kFrameBytes, 0);
  std::int32_t received = 0;
  ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), 4 * kFrameBytes, &received, 4), 1);
  EXPECT_EQ(received, -1);
  EXPECT_EQ(buffer[0], frameByte(0, 0)) << "the partial data did arrive";

  // The caller may reuse its buffer once the read has returned. The fill 0xCC differs from the
  // late data 0x11, so a transfer still tied to the buffer would leave a trace. The EP1 exchange
  // after the clock has moved on gives the transport more calls in which that could happen.
  std::fill(buffer.begin(), buffer.end(), 0xCC);
  bus().setFault(0, kvsim::Fault::None, 0x82);
  // The device catches up late, and time goes on.
  bus().port(0).queueIn(0x82, Bytes(4 * kFrameBytes, 0x11));
  bus().advanceClock(2s);
  Bytes reply(45);
  KVBulkOutEP1_SendData(kIdentityQuery.data(), 3);
  KVBulkInEP1_GetData(reply.data(), 45);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0xCC; }));
}

// If the request went out anyway, the camera would send a frame with no read waiting for it. Both
// the bus trace and the model's own record must be empty.
TEST_P(Ep2, AReadThatCannotStartSendsNoRequest) {
  bus().setFault(0, kvsim::Fault::Fail, 0x82);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
  EXPECT_EQ(received, -1);
  EXPECT_TRUE(traced(Kind::Write).empty());
  EXPECT_TRUE(model(0).received().empty());
}

// With a 500 ms time-out, 100 ms of latency still gives the full frame and 600 ms gives -1. A
// partial 1000 bytes ends on a short packet and counts as success, but the same bytes followed by
// silence are reported as -1.
TEST_P(Ep2, TransferFaults) {
  struct Case {
    kvsim::Fault fault;
    int param;
    std::int32_t received;
  };
  const std::int32_t full = static_cast<std::int32_t>(kFrameBytes);
  const Case cases[] = {
      {kvsim::Fault::Stall, 0, -1},        {kvsim::Fault::Babble, 0, -1},
      {kvsim::Fault::Partial, 1000, 1000}, {kvsim::Fault::PartialThenSilence, 1000, -1},
      {kvsim::Fault::Latency, 100, full},  {kvsim::Fault::Latency, 600, -1},
      {kvsim::Fault::None, 0, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault));
    bus().setFault(0, c.fault, 0x82, c.param);
    std::vector<std::uint8_t> buffer(kFrameBytes);
    std::int32_t received = 0;
    const auto before = bus().now();
    EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), full, &received, 1), 1);
    EXPECT_EQ(received, c.received);
    if (c.fault == kvsim::Fault::Latency && c.received > 0) {
      EXPECT_GE(bus().now() - before, 100ms);
    }
    bus().setFault(0, kvsim::Fault::None, 0x82);
    KVResetDevice();  // clears a halt and whatever the camera still holds
  }
}

// 5 MiB come back as 2, 2 and 1 MiB, because the transfer size limits each read. The frame count
// of 0 keeps these follow-up reads from asking the camera for more.
TEST_P(Ep2, OneReadAsksForAtMostTheTransferSize) {
  constexpr std::size_t kMiB = 1 << 20;
  Bytes stream(5 * kMiB);
  // The pattern repeats every 251 bytes, which does not divide 2 MiB: the second read starts at
  // value 47, not 0. Pieces stored in the wrong place would thus be noticed.
  for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i % 251);
  bus().port(0).queueIn(0x82, stream);
  std::vector<std::uint8_t> buffer(5 * kMiB);
  std::size_t got = 0;
  // As the engine reads a large batch: the rest of the buffer, no new request.
  for (std::int32_t expected : {2 * kMiB, 2 * kMiB, 1 * kMiB}) {
    std::int32_t received = 0;
    ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data() + got,
                                      static_cast<std::int32_t>(buffer.size() - got), &received, 0),
              1);
    ASSERT_EQ(received, expected);
    got += static_cast<std::size_t>(received);
  }
  EXPECT_EQ(buffer, stream);
}

// A size that is not a multiple of 512 is accepted and rounded when used. The 2048 queued bytes
// are four packets, and each of the two reads takes one although the buffer has room for all.
TEST_P(Ep2, TransferSizeIsRoundedToWholePackets) {
  ASSERT_EQ(KVSetEPParameters(0x82, 500, 1000), 1);
  bus().port(0).queueIn(0x82, Bytes(2048, 1));
  std::vector<std::uint8_t> buffer(2048);
  // 1000 bytes would overflow on the second 512-byte packet; the read asks for 512.
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 2048), 512);
  // Below one packet, no packet at all would never read: one packet it is.
  ASSERT_EQ(KVSetEPParameters(0x82, 500, 1), 1);
  EXPECT_EQ(KVBulkInEP2_GetRawData(buffer.data(), 2048), 512);
}

// The model releases the whole batch with its last frame, so four frames at 20 ms arrive after 80
// ms, well within the 500 ms time-out.
TEST_P(Ep2, PacedFramesArriveOnTheVirtualClock) {
  model(0).setFrameInterval(20ms);
  std::vector<std::uint8_t> buffer(4 * kFrameBytes);
  std::int32_t received = 0;
  const auto before = bus().now();
  ASSERT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), 4 * kFrameBytes, &received, 4), 1);
  EXPECT_EQ(received, static_cast<std::int32_t>(4 * kFrameBytes));
  EXPECT_EQ(bus().now() - before, 80ms);
  expectFrames(buffer, 0, 4);
}

// --- device life cycle -----------------------------------------------------------

class Lifecycle : public KvTest {};
KV_BACKEND_SUITE(Lifecycle);

// The reset shows up once in the trace and once in the model, and the query afterwards works
// without another KVOpenDevice.
TEST_P(Lifecycle, ResetIsRecorded) {
  startOne();
  EXPECT_EQ(KVResetDevice(), 1);
  EXPECT_EQ(traced(Kind::Reset).size(), 1u);
  EXPECT_EQ(model(0).resets(), 1);
  EXPECT_EQ(deviceAnswering(bus()), 0u) << "the device stays open after a reset";
}

// The failed send is what unbinds the device. Its place in the list survives, so after the
// reconnect ordinal 1 opens without another KVOurDevices.
TEST_P(Lifecycle, ALostDeviceIsFoundAgainWhenItComesBack) {
  startOne();
  bus().setFault(0, kvsim::Fault::Disconnect);
  EXPECT_EQ(KVBulkOutEP1_SendData(kIdentityQuery.data(), 3), -1);
  EXPECT_EQ(KVSetEPParameters(0x01, 100, 64), 0) << "a lost device is no longer bound";
  EXPECT_EQ(KVOpenDevice(kVendor, kProduct, 1), 0);
  bus().reconnect(0);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 0u);
}

// Here the read itself is the first call to meet the loss; it returns 1 with -1 in received, as
// for other read failures.
TEST_P(Lifecycle, ReadsFromALostDeviceFail) {
  startOne();
  bus().setFault(0, kvsim::Fault::Disconnect);
  std::vector<std::uint8_t> buffer(kFrameBytes);
  std::int32_t received = 0;
  EXPECT_EQ(KVBulkInEP2_GetRawData2(buffer.data(), kFrameBytes, &received, 1), 1);
  EXPECT_EQ(received, -1);
}

// No KVUSBUnInit comes between the two starts, so the second KVUSBInit has to close what the first
// left open.
TEST_P(Lifecycle, ASecondInitStartsAfresh) {
  startOne();
  ASSERT_TRUE(bus().isOpen(0));
  ASSERT_EQ(KVUSBInit(0), 1);
  EXPECT_FALSE(bus().isOpen(0)) << "the first start's devices are closed";
  expectNothingBound();
  ASSERT_EQ(KVOurDevices(kVendor, kProduct), 1);
  ASSERT_EQ(KVOpenDevice(kVendor, kProduct, 1), 1);
  EXPECT_EQ(deviceAnswering(bus()), 0u);
}

// A new search unbinds the device even when it finds the same camera again, so callers must follow
// it with KVOpenDevice.
TEST_P(Lifecycle, OurDevicesClosesTheCurrentDevice) {
  startOne();
  ASSERT_EQ(KVOurDevices(kVendor, kProduct), 1);
  EXPECT_FALSE(bus().isOpen(0));
  expectNothingBound();
}

}  // namespace
}  // namespace kvtest
