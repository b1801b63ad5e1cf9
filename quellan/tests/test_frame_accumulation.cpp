// Frames from the engine: matching, averaging, the host callbacks and the
// frame fetch, fed with synthetic processed frames.
#include <gtest/gtest.h>

#include "manager_fixture.h"

namespace {

using namespace quellan;
using namespace quellan::test;

// Feeds processed frames to the manager by hand and checks what a host would see: the recorded
// frame callbacks, the messages and the fetched frame. A frame counts only if its device, row
// length and exposure field fit an open camera; it then joins that camera's running average, and a
// complete average goes to the hooker and becomes the ready frame. The fixture's Manager, Link and
// Host() log carry the state of a test. Devices must be opened first, and hookers and settings
// come before the frames they are to affect.
const FakeFramegate::Device Spectrometer{"LYN-3648", "S1"};
const FakeFramegate::Device SmallSpectrometer{"LYN-1024", "S2"};

// The exposure field of a frame taken at the default 100 us on a 100 us camera.
constexpr std::int32_t Field100us = 1;

// Devices opened and grabbing continuously, unless a test starts a single grab.
class FrameTest : public ManagerTest {
  protected:
    // Hides the fixture's Open to start a continuous grab as well. The count is passed on so that
    // a test can assert it before it touches a camera.
    std::int32_t Open(std::vector<FakeFramegate::Device> Devices) {
        const std::int32_t Count = ManagerTest::Open(std::move(Devices));
        Manager.StartFrameGrab(ContinuousGrab);
        return Count;
    }
    // Dereferences without a check, so Dev must be a device that Open has already made; numbering
    // starts at 1.
    TCamera &Camera(std::int32_t Dev = 1) { return *Manager.Camera(Dev); }
};

TEST_F(FrameTest, AveragesGroupsOfFramesIntoOneDelivery) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().SetAverageFrameNum(4);
    // Eight frames make two groups of four: (10+20+30+40)/4 = 25 and (50+60+70+80)/4 = 65.
    for (std::uint16_t Value = 10; Value <= 80; Value += 10) Deliver(1, Field100us, Value);

    ASSERT_EQ(Host().Frames.size(), 2u);
    const std::pair<double, std::size_t> Expected[] = {{25.0, 0}, {65.0, 1}};
    for (const auto &[Mean, Index] : Expected) {
        const HostFrame &Frame = Host().Frames[Index];
        EXPECT_EQ(Frame.FrameType, 1);
        EXPECT_EQ(Frame.PixelCount, 3648);
        EXPECT_EQ(Frame.FramesHigh, 31);
        EXPECT_EQ(Frame.Prop.DeviceIndex, 1);
        EXPECT_EQ(Frame.Prop.ExposureTime, 100);
        ASSERT_EQ(Frame.Raw.size(), 3648u);
        EXPECT_EQ(Frame.Raw.front(), Mean);
        EXPECT_EQ(Frame.Raw.back(), Mean);
        // Uncalibrated: Calib is Raw, no irradiance.
        EXPECT_EQ(Frame.Calib, Frame.Raw);
        EXPECT_EQ(Frame.AbsIrrad, std::vector<double>(3648, 0.0));
        // Only the device's own slice has an entry.
        EXPECT_EQ(Frame.Frames[0], Camera().Slice(1)->Frame());
        for (std::size_t k = 1; k < Frame.Frames.size(); ++k) EXPECT_EQ(Frame.Frames[k], nullptr);
    }
}

TEST_F(FrameTest, NewExposureRestartsTheAverageAndDropsStaleFrames) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().SetAverageFrameNum(4);
    Deliver(1, Field100us, 1000);
    Deliver(1, Field100us, 1000);
    // The setter returns the exposure now in force. The two frames of 1000 already summed must go
    // with the old exposure.
    ASSERT_EQ(Camera().SetExposureTime(200), 200);
    Deliver(1, Field100us, 999); // still the old exposure
    Deliver(1, Field100us, 999);
    // 200 us is 2 steps of 100 us. Had the earlier 1000s stayed in the sum, the average would be
    // complete after two of these and its mean 503.5, not 7.
    for (int i = 0; i < 4; ++i) Deliver(1, 2, 7);

    ASSERT_EQ(Host().Frames.size(), 1u);
    EXPECT_EQ(Host().Frames[0].Raw.front(), 7.0);
    EXPECT_EQ(Host().Frames[0].Prop.ExposureTime, 200);
}

TEST_F(FrameTest, NewExposureForgetsTheReadyFrameOfTheEarlierOne) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Deliver(1, Field100us, 42);
    ASSERT_NE(Manager.FrameReadyCamera(1, false), nullptr);
    // The exposure it has, and one the engine refuses, change nothing.
    ASSERT_EQ(Camera().SetExposureTime(100), 100);
    EXPECT_NE(Manager.FrameReadyCamera(1, false), nullptr);
    // Makes the engine refuse the next setting: the setter then returns -1, and the frame of 100
    // us stays ready because the exposure has not changed.
    Link.SetterResult = -2;
    ASSERT_EQ(Camera().SetExposureTime(300), -1);
    EXPECT_NE(Manager.FrameReadyCamera(1, false), nullptr);

    Link.SetterResult = 1;
    ASSERT_EQ(Camera().SetExposureTime(200), 200);
    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr) << "no frame of 200 us yet";
    // Carries the old field, as a frame still on its way would, and must not become ready under
    // the new exposure.
    Deliver(1, Field100us, 42);
    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr);
    Deliver(1, 2, 7);
    const TCamera *Ready = Manager.FrameReadyCamera(1, false);
    ASSERT_NE(Ready, nullptr);
    EXPECT_EQ(Ready->FrameProperty().ExposureTime, 200);
    EXPECT_EQ(Camera().Slice(1)->Frame()->Raw[0], 7.0);
}

TEST_F(FrameTest, DropsFramesThatAreNotThisCamerasRows) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Deliver(1, Field100us, 5, 0, 1024); // a 1024-pixel row
    Deliver(2, Field100us, 5);          // an unknown device
    TProcessedDataProperty Attributes{};
    Attributes.CameraID = 1;
    Attributes.ExposureTime = Field100us;
    // Valid attributes without pixel data; the next call lacks the attributes too. Both must be
    // dropped without being read.
    Manager.DeviceFrame(3648, &Attributes, nullptr);
    Manager.DeviceFrame(3648, nullptr, nullptr);
    EXPECT_TRUE(Host().Frames.empty());
    // Checked besides the callback, since a host that polls would otherwise still be handed a
    // dropped frame.
    EXPECT_FALSE(Camera().FrameReady());
}

TEST_F(FrameTest, MatchesTheExposureInTheEnginesStepForThatCamera) {
    // The model table counts this camera in 100 us, the engine in 10 us.
    ASSERT_EQ(Open({{"LYN-947M", "S9"}}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Deliver(1, Field100us, 5);
    EXPECT_TRUE(Host().Frames.empty());
    // The same 100 us is 10 steps of 10 us, so only this field matches. No average number was set,
    // and one frame is enough for a delivery.
    Deliver(1, 10, 5);
    EXPECT_EQ(Host().Frames.size(), 1u);
}

TEST_F(FrameTest, PropertySumsTriggersSaturationAndOpticalBlack) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().SetAverageFrameNum(3);
    const std::int32_t LightShield[] = {100, 101, 103};
    const std::int32_t Trigger[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        TProcessedDataProperty Attributes{};
        Attributes.CameraID = 1;
        Attributes.ExposureTime = Field100us;
        Attributes.TimeStamp = 1000 + i;
        Attributes.TriggerOccurred = Trigger[i];
        Attributes.TriggerEventCount = 7 + i;
        Attributes.LightShieldAverageValue = LightShield[i];
        Deliver(Attributes, std::vector<std::uint16_t>(3648, 500));
    }
    ASSERT_EQ(Host().Frames.size(), 1u);
    const TSpectrometerFrameProperty &Prop = Host().Frames[0].Prop;
    EXPECT_EQ(Prop.LightShieldAverageValue, 101); // 304 div 3
    // One triggered frame among the three is enough to mark the average.
    EXPECT_EQ(Prop.TriggerOccurred, 1);
    EXPECT_EQ(Prop.OverSaturated, 0);
    // The time stamp and the event count are those of the last frame, 1000 + 2 and 7 + 2, not
    // means.
    EXPECT_EQ(Prop.TimeStamp, 1002);
    EXPECT_EQ(Prop.TriggerEventCount, 9);
    EXPECT_EQ(Host().Frames[0].Raw.front(), 500.0); // auto-dark off
}

TEST_F(FrameTest, AutoDarkSubtractsEachFramesOpticalBlack) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().Slice(1)->SetAutoDark(true);
    Deliver(1, Field100us, 80, 100);
    ASSERT_EQ(Host().Frames.size(), 1u);
    // 80 below an optical black of 100 accumulates -20, which the slice's
    // fix-up turns positive.
    EXPECT_EQ(Host().Frames[0].Raw.front(), 20.0);
}

TEST_F(FrameTest, AutoDarkAveragesThenFixesTheSlice) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().Slice(1)->SetAutoDark(true);
    Camera().SetAverageFrameNum(2);
    // Less their optical black the first three pixels are -20, 0, 30 and then -18, 0, 32, which
    // average to -19, 0 and 31.
    const std::pair<std::int32_t, std::vector<std::uint16_t>> Frames[] = {{100, {80, 100, 130}},
                                                                          {102, {84, 102, 134}}};
    for (const auto &[LightShield, Head] : Frames) {
        TProcessedDataProperty Attributes{};
        Attributes.CameraID = 1;
        Attributes.ExposureTime = Field100us;
        Attributes.LightShieldAverageValue = LightShield;
        // The other pixels equal the optical black, so they come to exactly zero and show how the
        // fix-up fills a run of zeros.
        std::vector<std::uint16_t> Data(3648, static_cast<std::uint16_t>(LightShield));
        std::copy(Head.begin(), Head.end(), Data.begin());
        Deliver(Attributes, Data);
    }
    ASSERT_EQ(Host().Frames.size(), 1u);
    // Averaged -19, 0, 31, 0, ...: a negative turns positive, a zero takes
    // the fixed value before it.
    const std::vector<double> &Raw = Host().Frames[0].Raw;
    ASSERT_EQ(Raw.size(), 3648u);
    EXPECT_EQ(std::vector<double>(Raw.begin(), Raw.begin() + 4),
              (std::vector<double>{19, 19, 31, 31}));
    // Every pixel after the third averages to zero, so the 31 is carried on to the end of the row.
    EXPECT_EQ(Raw.back(), 31.0);
    EXPECT_EQ(Host().Frames[0].Calib, Raw);
    // The optical black is averaged as well: (100 + 102) / 2.
    EXPECT_EQ(Host().Frames[0].Prop.LightShieldAverageValue, 101);
}

TEST_F(FrameTest, LongExposuresReportEveryFrameOfTheAverage) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Manager.InstallMsgHooker(RecordMessage);
    ASSERT_EQ(Camera().SetExposureTime(120000), 120000);
    Camera().SetAverageFrameNum(3);
    // 120000 us is 1200 steps. The third number of a message holds the average number in its high
    // word and the frame's place in the average in its low word, so 0x30002 is frame 2 of 3; the
    // fourth frame begins again at 1.
    for (int i = 0; i < 4; ++i) Deliver(1, 1200, 1);
    const std::vector<std::array<std::int32_t, 4>> Expected{{0, 0x10000, 0x30001, 0},
                                                            {0, 0x10000, 0x30002, 0},
                                                            {0, 0x10000, 0x30003, 0},
                                                            {0, 0x10000, 0x30001, 0}};
    EXPECT_EQ(Host().Messages, Expected);

    // Up to 100000 us there is no message.
    Host().Messages.clear();
    // Exactly 100000 us is still below the reporting range. One frame is enough to show it, as
    // above the limit the first frame of an average already gives a message.
    ASSERT_EQ(Camera().SetExposureTime(100000), 100000);
    Deliver(1, 1000, 1);
    EXPECT_TRUE(Host().Messages.empty());
}

TEST_F(FrameTest, SetterInsideTheCallbackStartsTheNextAverageAfresh) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    Camera().SetAverageFrameNum(2);
    // Changes the exposure while the delivery of the first average is still under way. What the
    // manager does after the callback must not spoil the average that the setter has restarted.
    Host().InsideFrameCallback = [&] { Camera().SetExposureTime(300); };
    Deliver(1, Field100us, 1000);
    Deliver(1, Field100us, 1000);
    ASSERT_EQ(Host().Frames.size(), 1u);
    Host().InsideFrameCallback = nullptr;

    Deliver(1, 3, 100);
    // The second delivery needs both frames of 300 us; a count or sum left from the first average
    // would bring it early or shift its mean from 100.
    Deliver(1, 3, 100);
    ASSERT_EQ(Host().Frames.size(), 2u);
    EXPECT_EQ(Host().Frames[1].Raw.front(), 100.0);
    EXPECT_EQ(Host().Frames[1].Prop.ExposureTime, 300);
}

TEST_F(FrameTest, SingleGrabStopsOnTheFrameAfterTheAverage) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().InstallFrameHooker(RecordFrame);
    // Replaces the continuous grab that Open started. With one frame to an average, the first
    // frame completes it and the second triggers the stop.
    ASSERT_EQ(Manager.StartFrameGrab(1), 1);
    Deliver(1, Field100us, 5);
    EXPECT_EQ(Link.Count("StopFrameGrab"), 0u);
    Deliver(1, Field100us, 6);
    EXPECT_EQ(Link.Count("StopFrameGrab"), 1u);
    ASSERT_EQ(Host().Frames.size(), 1u) << "the stopping frame is dropped";
}

TEST_F(FrameTest, SingleGrabWaitsOnlyForActiveDevices) {
    ASSERT_EQ(Open({Spectrometer, Spectrometer}), 2);
    ASSERT_EQ(Manager.SetActiveStatus(1, true), 1);
    ASSERT_EQ(Manager.StartFrameGrab(1), 1);
    Deliver(1, Field100us, 5);
    Deliver(1, Field100us, 5);
    // The second camera has sent nothing, yet the grab ends, since only the first was set active.
    EXPECT_EQ(Link.Count("StopFrameGrab"), 1u);
}

TEST_F(FrameTest, ContinuousGrabNeverStopsByItself) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    ASSERT_EQ(Manager.StartFrameGrab(ContinuousGrab), 1);
    for (int i = 0; i < 5; ++i) Deliver(1, Field100us, 5);
    EXPECT_EQ(Link.Count("StopFrameGrab"), 0u);
}

TEST_F(FrameTest, PollingWorksWithoutCallbacks) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr);
    Deliver(1, Field100us, 42);
    TCamera *Ready = Manager.FrameReadyCamera(1, false);
    ASSERT_EQ(Ready, &Camera());
    EXPECT_EQ(Ready->Slice(1)->Frame()->Raw[0], 42.0);
    EXPECT_EQ(Manager.FrameReadyCamera(2, false), nullptr);

    // A new grab forgets the frame.
    Manager.StartFrameGrab(1);
    // Otherwise a host that starts a grab and polls at once would take the earlier grab's frame
    // for the new one.
    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr);
}

TEST_F(FrameTest, WaitingFetchGivesUpAfterItsRounds) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    ASSERT_EQ(Camera().SetExposureTime(50000), 50000);
    Camera().SetAverageFrameNum(3);
    EXPECT_EQ(Manager.FrameReadyCamera(1, true), nullptr);
    // Each round is one delivery pass and one nap of 2 ms, so 1800 rounds nap for 3.6 s in all
    // before the fetch returns null.
    EXPECT_EQ(Link.DeliveryPasses, 1800);
    EXPECT_EQ(Link.Naps, 1800);
    EXPECT_EQ(Link.LastNap, std::chrono::milliseconds(2));

    // The passes add up over the whole test, so the count is cleared before the second fetch.
    Link.DeliveryPasses = 0;
    ASSERT_EQ(Camera().SetExposureTime(500000), 500000);
    Camera().SetAverageFrameNum(1);
    EXPECT_EQ(Manager.FrameReadyCamera(1, true), nullptr);
    EXPECT_EQ(Link.DeliveryPasses, 3000);
}

TEST_F(FrameTest, WaitingFetchReturnsOnceTheAverageCompletes) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Camera().SetAverageFrameNum(2);
    Link.OnDeliveryPass = [&] {
        // A frame comes on every second pass, so the average of two is complete on pass 4 and the
        // fetch must return there, without further rounds.
        if (Link.DeliveryPasses % 2 == 0) Deliver(1, Field100us, 9);
    };
    EXPECT_EQ(Manager.FrameReadyCamera(1, true), &Camera());
    EXPECT_EQ(Link.DeliveryPasses, 4);
}

TEST(FrameWaitRounds, CountsWithoutOverflow) {
    // The values fit six rounds per millisecond of exposure and frame, with the exposure taken as
    // at least 100 ms: 100 * 3 * 6 here, 500 * 1 * 6 next, and 100 * 1 * 6 for 100 us.
    EXPECT_EQ(FrameWaitRounds(50000, 3), 1800);
    EXPECT_EQ(FrameWaitRounds(500000, 1), 3000);
    EXPECT_EQ(FrameWaitRounds(100, 1), 600);
    // 6553500 us counts as 6553 whole milliseconds. The product, 3931800000, is beyond 32 bits,
    // hence the 64-bit operand.
    EXPECT_EQ(FrameWaitRounds(6553500, 100000), std::int64_t{6553} * 100000 * 6);
}

TEST_F(FrameTest, DevicesAverageApart) {
    ASSERT_EQ(Open({Spectrometer, SmallSpectrometer}), 2);
    ASSERT_EQ(Manager.SetActiveStatus(AllDevices, true), 1);
    Camera(1).InstallFrameHooker(RecordFrame);
    Camera(2).InstallFrameHooker(RecordFrame);
    Camera(1).SetAverageFrameNum(2);
    Deliver(1, Field100us, 10);
    Deliver(2, 4, 3, 0, 1024); // 40 us on a 10 us camera
    // Completes the first camera's average as (10 + 30) / 2 = 20. The second camera's frame came
    // in between and was delivered at once, so it is first in the log and has no part in this
    // mean.
    Deliver(1, Field100us, 30);
    ASSERT_EQ(Host().Frames.size(), 2u);
    EXPECT_EQ(Host().Frames[0].Prop.DeviceIndex, 2);
    EXPECT_EQ(Host().Frames[0].PixelCount, 1024);
    EXPECT_EQ(Host().Frames[0].Raw.front(), 3.0);
    EXPECT_EQ(Host().Frames[1].Prop.DeviceIndex, 1);
    EXPECT_EQ(Host().Frames[1].Raw.front(), 20.0);
}

} // namespace
