// Averaged frames as a host with a main loop receives them, through the
// running engine, from a simulated camera that keeps a copy of every frame it
// sends: each average is the exact mean of frames the camera sent, and once
// an exposure setter has returned no frame of an earlier exposure reaches the
// host, and a fresh start averages no frame exposed before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kv_test_context_pump.h"
#include "kv_test_wait.h"
#include "library_fixture.h"
#include "recording_camera.h"

namespace {

using namespace std::chrono_literals;
using namespace quellan::test;

class FrameDelivery : public LibraryTest {
  protected:
    void SetUp() override {
        LibraryTest::SetUp();
        ExposeOnRealTime();
        kvsim::DeviceDesc Desc;
        Desc.portPath = "1-1";
        kvsim::bus().add(Desc, Camera);
        Host = &Log;
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
        ASSERT_EQ(KVLYN_InstallDeviceFrameHooker(1, OnFrame), 1);
    }
    void TearDown() override {
        // The engine stops first, and its source leaves the context.
        LibraryTest::TearDown();
        Host = nullptr;
    }

    // Runs the main loop until Count averaged frames have come in all,
    // within a generous limit.
    ::testing::AssertionResult PumpUntil(std::size_t Count) {
        return Loop.iterate_until([&] { return Log.Deliveries.size() >= Count; }, 30s,
                                  std::to_string(Count) + " averaged frames delivered");
    }

    // The engine delivers on this thread's main context, which the test
    // iterates as a host's event loop would.
    kv::test::ContextPump Loop;
    std::shared_ptr<RecordingCamera> Camera = std::make_shared<RecordingCamera>();
    HostLog Log;
};

TEST_F(FrameDelivery, AveragesAreTheMeanOfTheFramesTheCameraSent) {
    constexpr std::int32_t Exposure = 5000;
    constexpr std::size_t Average = 4;
    // With noise, no two frames are alike.
    Camera->Camera().setNoiseSeed(11);
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, Exposure), Exposure);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, Average), 1);

    // One frame, fetched by a host that waits.
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    TSpectrometerFrameProperty Prop{};
    TFrameArrayRecord *Record = nullptr;
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 1, &Prop, &Record), 1);
    ASSERT_EQ(Log.Deliveries.size(), 1u);
    EXPECT_EQ(Log.Deliveries[0].Raw, std::vector<double>(Record->Raw, Record->Raw + Pixels));
    EXPECT_EQ(Prop.TimeStamp, Log.Deliveries[0].Prop.TimeStamp);

    // A continuous series, delivered by the main loop.
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    ASSERT_TRUE(PumpUntil(8));
    EXPECT_EQ(KVLYN_StopFrameGrab(), 1);

    const std::vector<kvsim::FrameContent> Sent = Camera->Sent();
    std::size_t Previous = 0;
    for (std::size_t k = 0; k < Log.Deliveries.size(); ++k) {
        const Delivery &Delivered = Log.Deliveries[k];
        EXPECT_EQ(Delivered.Prop.DeviceIndex, 1);
        EXPECT_EQ(Delivered.Prop.ExposureTime, Exposure);
        std::size_t Last = 0;
        EXPECT_TRUE(IsMeanOfSent(Delivered, Sent, Average, Exposure, Last)) << "average " << k;
        // In a running grab no frame is lost between averages, or used twice.
        if (k >= 2) {
            EXPECT_EQ(Last, Previous + Average) << "average " << k;
        }
        Previous = Last;
    }
}

TEST_F(FrameDelivery, NoFrameOfAnEarlierExposureComesAfterTheSetterReturns) {
    constexpr std::size_t Average = 3;
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, Average), 1);
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, 4000), 4000);
    ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
    ASSERT_TRUE(PumpUntil(1));

    // The deliveries from First on belong to Exposure.
    struct Setting {
        std::size_t First;
        std::int32_t Exposure;
    };
    std::vector<Setting> Settings{{0, 4000}};
    for (std::int32_t Exposure : {6000, 10000, 8000, 12000}) {
        // Meanwhile frames of the exposure in force pile up in the camera
        // and in the engine's queues: sent after the last average delivered.
        // (Counting from now could wait for ever: the queues may be full
        // already, and then the camera sends nothing until the host takes
        // an average.)
        const Delivery &Latest = Log.Deliveries.back();
        ASSERT_TRUE(kv::test::wait_until(
            [&] {
                const std::vector<kvsim::FrameContent> Sent = Camera->Sent();
                const std::size_t End = SentEndOf(Latest, Sent);
                return End > 0 && Sent.size() > End;
            },
            60s, "frames sent after the last average delivered"));
        ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, Exposure), Exposure);
        Settings.push_back({Log.Deliveries.size(), Exposure});
        ASSERT_TRUE(PumpUntil(Log.Deliveries.size() + 2)) << Exposure;
    }
    // And from inside the frame hooker, as a host's measurement does.
    Log.Inside = [&] {
        EXPECT_EQ(KVLYN_SetDeviceExposureTime(1, 14000), 14000);
        Settings.push_back({Log.Deliveries.size(), 14000});
    };
    ASSERT_TRUE(PumpUntil(Log.Deliveries.size() + 3));
    EXPECT_EQ(KVLYN_StopFrameGrab(), 1);

    const std::vector<kvsim::FrameContent> Sent = Camera->Sent();
    std::vector<std::size_t> Last(Log.Deliveries.size());
    for (std::size_t s = 0; s < Settings.size(); ++s) {
        const std::size_t End =
            s + 1 < Settings.size() ? Settings[s + 1].First : Log.Deliveries.size();
        const std::int32_t Exposure = Settings[s].Exposure;
        for (std::size_t k = Settings[s].First; k < End; ++k) {
            EXPECT_EQ(Log.Deliveries[k].Prop.ExposureTime, Exposure) << "average " << k;
            EXPECT_TRUE(IsMeanOfSent(Log.Deliveries[k], Sent, Average, Exposure, Last[k]))
                << "average " << k << " after the exposure became " << Exposure;
        }
    }
    // Each setter on the host's thread had frames of the earlier exposure on
    // their way: sent after the last average before it.
    for (std::size_t s = 1; s + 1 < Settings.size(); ++s) {
        const auto Earlier = static_cast<std::uint16_t>(Settings[s - 1].Exposure / ExposureStep);
        std::size_t Stale = 0;
        for (std::size_t k = Last[Settings[s].First - 1] + 1; k < Sent.size(); ++k)
            Stale += Sent[k].trailer.exposureSteps == Earlier;
        EXPECT_GT(Stale, 0u) << "before " << Settings[s].Exposure << " us";
    }
}

// The light goes off after a lit grab, and the next grab starts at once, as
// a dark capture after a lit one does. Meanwhile the camera went on exposing
// lit frames: a start takes them first, a fresh start none of them.
TEST_F(FrameDelivery, AFreshStartAveragesOnlyFramesExposedAfterIt) {
    constexpr std::int32_t Exposure = 3000;
    kvsim::CameraModel &Model = Camera->Camera();
    // Without noise a dark frame is flat and a lit one is not.
    Model.setNoise(false);
    ASSERT_EQ(KVLYN_SetDeviceExposureTime(1, Exposure), Exposure);
    ASSERT_EQ(KVLYN_SetDeviceAverageFrameNum(1, 2), 1);
    const auto Flat = [](const TFrameArrayRecord *Record) {
        const auto [Low, High] = std::minmax_element(Record->Raw, Record->Raw + Pixels);
        return *Low == *High;
    };
    const auto TakeFrame = [&](std::int32_t (*Start)(std::int32_t)) {
        EXPECT_EQ(Start(KVLYN_SINGLE_GRAB), 1);
        TFrameArrayRecord *Record = nullptr;
        EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 1, &Record), 1);
        return Record;
    };
    // Lit frames pile up in the camera once the grab has stopped.
    const auto LightOff = [&] {
        const kvsim::Clock::time_point Since = kvsim::bus().now();
        ASSERT_TRUE(kv::test::wait_until(
            [&] { return kvsim::bus().now() >= Since + std::chrono::microseconds(4 * Exposure); },
            10s, "four lit exposures"));
        Model.setScene(kvsim::darkScene(), kvsim::bus().now());
    };

    const TFrameArrayRecord *Lit = TakeFrame(KVLYN_StartFrameGrab);
    ASSERT_NE(Lit, nullptr);
    ASSERT_FALSE(Flat(Lit));
    LightOff();
    const TFrameArrayRecord *Stale = TakeFrame(KVLYN_StartFrameGrab);
    ASSERT_NE(Stale, nullptr);
    EXPECT_FALSE(Flat(Stale)) << "a start averages frames the camera held";

    Model.setScene(kvsim::warmLamp(2856, 3000));
    ASSERT_FALSE(Flat(TakeFrame(KVLYN_StartFrameGrab)));
    LightOff();
    const TFrameArrayRecord *Dark = TakeFrame(KVLYN_StartFreshFrameGrab);
    ASSERT_NE(Dark, nullptr);
    EXPECT_TRUE(Flat(Dark)) << "a fresh start averages only frames of the dark";
}

} // namespace
