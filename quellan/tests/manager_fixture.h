// A device manager over the fake engine, in a working folder of its own, and
// a host that records what the callbacks hand it.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "camera_manager.h"
#include "fake_framegate.h"
#include "kv_test_folders.h"

namespace quellan::test {

// One call of the host's frame callback, with copies of what it pointed at.
struct HostFrame {
    std::int32_t FrameType = 0;
    std::int32_t PixelCount = 0;
    std::int32_t FramesHigh = 0;
    TSpectrometerFrameProperty Prop{};
    std::array<TFrameArrayRecord *, KV_FRAME_RECORD_SLOTS> Frames{};
    std::vector<double> Raw;
    std::vector<double> Calib;
    std::vector<double> AbsIrrad;
};

// What the host callbacks saw; cleared by every ManagerTest.
struct HostLog {
    std::vector<HostFrame> Frames;
    std::vector<std::array<std::int32_t, 4>> Messages;
    std::vector<std::int32_t> DeviceCodes;
    // Runs inside the frame callback, after the frame is recorded.
    std::function<void()> InsideFrameCallback;
};

HostLog &Host();

void RecordFrame(std::int32_t FrameType, std::int32_t PixelCount,
                 const TSpectrometerFrameProperty *Prop, TFrameArrayRecord *const *Frames,
                 std::int32_t FramesHigh);
void RecordMessage(std::int32_t MsgType, std::int32_t Param1, std::int32_t Param2,
                   std::int32_t Param3);
void RecordDeviceCode(std::int32_t Code);

class ManagerTest : public ::testing::Test {
  protected:
    void SetUp() override;

    // InitDevice over these devices; the fake engine starts.
    std::int32_t Open(std::vector<FakeFramegate::Device> Devices);
    // One processed frame of Column pixels, all of Value, from engine device DeviceNo.
    void Deliver(std::int32_t DeviceNo, std::int32_t ExposureField, std::uint16_t Value,
                 std::int32_t LightShield = 0, std::int32_t Column = 3648);
    void Deliver(const TProcessedDataProperty &Attributes, const std::vector<std::uint16_t> &Data);

    kv::test::WorkFolder Work;
    FakeFramegate Link;
    TCameraManager Manager{Link, nullptr, nullptr};
};

} // namespace quellan::test
