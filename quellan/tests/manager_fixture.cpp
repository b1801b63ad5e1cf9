#include "manager_fixture.h"

namespace quellan::test {

HostLog &Host() {
    static HostLog Log;
    return Log;
}

void RecordFrame(std::int32_t FrameType, std::int32_t PixelCount,
                 const TSpectrometerFrameProperty *Prop, TFrameArrayRecord *const *Frames,
                 std::int32_t FramesHigh) {
    HostFrame Frame;
    Frame.FrameType = FrameType;
    Frame.PixelCount = PixelCount;
    Frame.FramesHigh = FramesHigh;
    Frame.Prop = *Prop;
    std::copy_n(Frames, Frame.Frames.size(), Frame.Frames.begin());
    if (const TFrameArrayRecord *First = Frames[0]) {
        const auto Copy = [](const double *Array) {
            return std::vector<double>(Array, Array + kv_lparray_count(Array));
        };
        Frame.Raw = Copy(First->Raw);
        Frame.Calib = Copy(First->Calib);
        Frame.AbsIrrad = Copy(First->AbsIrrad);
    }
    Host().Frames.push_back(std::move(Frame));
    if (Host().InsideFrameCallback) Host().InsideFrameCallback();
}

void RecordMessage(std::int32_t MsgType, std::int32_t Param1, std::int32_t Param2,
                   std::int32_t Param3) {
    Host().Messages.push_back({MsgType, Param1, Param2, Param3});
}

void RecordDeviceCode(std::int32_t Code) { Host().DeviceCodes.push_back(Code); }

void ManagerTest::SetUp() { Host() = HostLog{}; }

std::int32_t ManagerTest::Open(std::vector<FakeFramegate::Device> Devices) {
    Link.Devices = std::move(Devices);
    return Manager.InitDevice(0);
}

void ManagerTest::Deliver(std::int32_t DeviceNo, std::int32_t ExposureField, std::uint16_t Value,
                          std::int32_t LightShield, std::int32_t Column) {
    TProcessedDataProperty Attributes{};
    Attributes.CameraID = DeviceNo;
    Attributes.ExposureTime = ExposureField;
    Attributes.LightShieldAverageValue = LightShield;
    Deliver(Attributes, std::vector<std::uint16_t>(static_cast<std::size_t>(Column), Value));
}

void ManagerTest::Deliver(const TProcessedDataProperty &Attributes,
                          const std::vector<std::uint16_t> &Data) {
    Manager.DeviceFrame(static_cast<std::int32_t>(Data.size()), &Attributes, Data.data());
}

} // namespace quellan::test
