// The spectrometer library and the engine on the transport's libusb backend,
// over libusb-1.0 itself and an emulated kernel (umockdev): a host finds the
// camera, reads its identity, changes its settings and grabs averaged frames
// on the code path of a real device; the commands cross the bus as they do
// over the simulated backend, every average is the exact mean of frames the
// camera sent, and a camera that stops answering or is pulled out during a
// grab reaches the host as a device fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "kv_test_context_pump.h"
#include "kv_test_usb_testbed.h"
#include "kv_test_wait.h"
#include "library_fixture.h"
#include "recording_camera.h"

namespace {

using namespace std::chrono_literals;
using namespace quellan::test;
using kv::test::UsbTestbed;

constexpr std::uint8_t ReadyCountQuery = 0x33;

std::vector<std::int32_t> *Faults = nullptr;
void OnFault(std::int32_t Code) { Faults->push_back(Code); }

// The commands the host's calls sent on EP1, without the grab thread's
// ready-count queries, whose number depends on timing.
std::vector<std::vector<std::uint8_t>> Commands() {
    std::vector<std::vector<std::uint8_t>> Out;
    for (const kvsim::TraceEntry &E : kvsim::bus().trace())
        if (E.kind == kvsim::TraceEntry::Kind::Write && E.endpoint == 0x01 &&
            (E.data.empty() || E.data[0] != ReadyCountQuery))
            Out.push_back(E.data);
    return Out;
}

class UsbSession : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        Env.set("KVUSB_BACKEND", "usb");
        ExposeOnRealTime();
        Faults = &FaultLog;
        Host = &Log;
    }
    void TearDown() override {
        LibraryTest::TearDown();
        Testbed.sync();
        Host = nullptr;
        Faults = nullptr;
    }

    // A recording camera at 1-1, plugged in, and the library started on it.
    void Start() {
        Camera = std::make_shared<RecordingCamera>();
        kvsim::DeviceDesc Desc;
        Desc.portPath = "1-1";
        kvsim::bus().add(Desc, Camera);
        Testbed.sync();
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
        ASSERT_EQ(KVLYN_InstallDeviceFrameHooker(1, OnFrame), 1);
        ASSERT_EQ(KVLYN_InstallUSBDeviceHooker(OnFault), 1);
    }

    // Ends at a device fault too: the engine gives a camera up when one EP2
    // read gets nothing within its 500 ms, which a host starved that long
    // (the emulated kernel's round trips on a badly overloaded machine) sees.
    ::testing::AssertionResult PumpUntil(std::size_t Count) {
        auto Result =
            Loop.iterate_until([&] { return Log.Deliveries.size() >= Count || !FaultLog.empty(); },
                               60s, std::to_string(Count) + " averaged frames delivered");
        if (Result && !FaultLog.empty())
            return ::testing::AssertionFailure() << "a device fault after " << Log.Deliveries.size()
                                                 << " of " << Count << " averaged frames";
        return Result;
    }

    UsbTestbed &Testbed = UsbTestbed::instance();
    kv::test::ContextPump Loop;
    std::shared_ptr<RecordingCamera> Camera;
    HostLog Log;
    std::vector<std::int32_t> FaultLog;
};

// Identity and settings: the same commands as over the simulated backend.
TEST_F(UsbSession, SendsTheSameCommandsAsOverTheSimulatedBackend) {
    std::vector<std::vector<std::uint8_t>> Sent[2];
    for (const char *Backend : {"sim", "usb"}) {
        SCOPED_TRACE(Backend);
        Env.set("KVUSB_BACKEND", Backend);
        kvsim::bus().clear();
        kvsim::bus().setTracing(true);
        Start();
        EXPECT_EQ(Identity(1), (std::pair<std::string, std::string>{"LYN-3648", "RECORDED-1"}));
        ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, 12300), 12300);
        ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 3), 1);
        ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, 4000), 4000);
        // The engine sends queued commands in order: the last exposure and
        // the work mode that follows it end them.
        const std::vector<std::vector<std::uint8_t>> Last{{0x31, 0x02, 0x00, 4000 / ExposureStep},
                                                          {0x30, 0x01, 0x00}};
        ASSERT_TRUE(kv::test::wait_until(
            [&] {
                const auto C = Commands();
                return C.size() >= 2 && std::equal(Last.begin(), Last.end(), C.end() - 2);
            },
            60s, "the last exposure command on the bus"))
            << ::testing::PrintToString(Commands());
        ASSERT_EQ(KVLYN_UnInitDevice(), 1);
        Sent[std::string(Backend) == "usb"] = Commands();
        kvsim::bus().setTracing(false);
        kvsim::bus().clearTrace();
    }
    ASSERT_FALSE(Sent[0].empty());
    EXPECT_EQ(Sent[1], Sent[0]);
}

TEST_F(UsbSession, AveragesAreTheMeanOfTheFramesTheCameraSent) {
    constexpr std::int32_t Exposure = 5000;
    constexpr std::size_t Average = 4;
    Start();
    Camera->Camera().setNoiseSeed(5);
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, Exposure), Exposure);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, Average), 1);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    ASSERT_TRUE(PumpUntil(6));
    EXPECT_EQ(KVLYN_StopFrameGrab(), 1);

    const std::vector<kvsim::FrameContent> Sent = Camera->Sent();
    for (std::size_t k = 0; k < Log.Deliveries.size(); ++k) {
        std::size_t Last = 0;
        EXPECT_TRUE(IsMeanOfSent(Log.Deliveries[k], Sent, Average, Exposure, Last))
            << "average " << k;
    }
    EXPECT_TRUE(FaultLog.empty());
}

TEST_F(UsbSession, ACameraThatStopsSendingFramesIsADeviceFault) {
    Start();
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, 2000), 2000);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    ASSERT_TRUE(PumpUntil(1));
    kvsim::bus().setFault(0, kvsim::Fault::Silence, 0x82);
    EXPECT_TRUE(Loop.iterate_until([&] { return !FaultLog.empty(); }, 60s, "the device fault"));
    EXPECT_EQ(FaultLog, std::vector<std::int32_t>{0});
}

TEST_F(UsbSession, ACameraPulledOutDuringAGrabIsADeviceFault) {
    Start();
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, 2000), 2000);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    ASSERT_TRUE(PumpUntil(1));
    Testbed.unplug(0);
    EXPECT_TRUE(Loop.iterate_until([&] { return !FaultLog.empty(); }, 60s, "the device fault"));
    EXPECT_EQ(FaultLog, std::vector<std::int32_t>{0});
}

} // namespace
