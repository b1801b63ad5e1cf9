// Test support for frames through the whole stack: a 3648-pixel camera that
// keeps a copy of every frame it sends, what a host's frame hooker saw, and
// the check that an average the host got is the exact mean of frames sent.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "kvlyn.h"
#include "kvsim.h"
#include "sim_camera.h"

namespace quellan::test {

inline constexpr std::uint8_t FrameRequest = 0x34;
inline constexpr std::int32_t Pixels = 3648;
inline constexpr std::int32_t ExposureStep = 100; // us, the 3648-pixel camera's

// A 3648-pixel spectrometer's camera that records every frame it sends.
class RecordingCamera final : public kvsim::DeviceModel {
  public:
    RecordingCamera() : Camera_(Setup()) {}

    void onEp1Out(kvsim::DevicePort &Port, std::span<const std::uint8_t> Data) override {
        Camera_.onEp1Out(Port, Data);
        if (Data.empty() || Data[0] != FrameRequest) return;
        const std::vector<kvsim::FrameContent> Batch = Camera_.lastBatch();
        const std::lock_guard Lock(Mutex_);
        Sent_.insert(Sent_.end(), Batch.begin(), Batch.end());
    }
    void onReset(kvsim::DevicePort &Port) override { Camera_.onReset(Port); }

    kvsim::CameraModel &Camera() { return Camera_; }
    std::vector<kvsim::FrameContent> Sent() const {
        const std::lock_guard Lock(Mutex_);
        return Sent_;
    }

  private:
    static kvsim::CameraSetup Setup() {
        kvsim::CameraSetup Plugged;
        Plugged.cameraType = 1;
        Plugged.moduleNo = kvsim::identityField("LYN-3648");
        Plugged.serialNo = kvsim::identityField("RECORDED-1");
        return Plugged;
    }

    kvsim::CameraModel Camera_;
    mutable std::mutex Mutex_; // guards Sent_: the engine's grab thread adds, the test reads
    std::vector<kvsim::FrameContent> Sent_;
};

struct Delivery {
    TSpectrometerFrameProperty Prop;
    std::vector<double> Raw;
};

// What the host's frame hooker saw. The hooker is a plain function, so the
// running test lends it its log.
struct HostLog {
    std::vector<Delivery> Deliveries;
    // Runs once, inside the next delivery.
    std::function<void()> Inside;
};
inline HostLog *Host = nullptr;

inline void OnFrame(std::int32_t, std::int32_t PixelCount, const TSpectrometerFrameProperty *Prop,
                    TFrameArrayRecord *const *Frames, std::int32_t) {
    const double *Raw = Frames[0]->Raw;
    Host->Deliveries.push_back({*Prop, std::vector<double>(Raw, Raw + PixelCount)});
    if (Host->Inside) std::exchange(Host->Inside, nullptr)();
}

// Checks that Delivered is the mean of the Count frames that the camera sent
// up to the one whose time stamp it carries, each exposed for Exposure us, to
// the last bit; Last receives that frame's index in Sent.
// One past the last frame the camera sent for this average, found by its time
// stamp (milliseconds; these frames lie 2 ms or more apart); 0 when none.
inline std::size_t SentEndOf(const Delivery &Delivered,
                             const std::vector<kvsim::FrameContent> &Sent) {
    const auto Stamp = static_cast<std::uint16_t>(Delivered.Prop.TimeStamp);
    std::size_t End = Sent.size();
    while (End > 0 && Sent[End - 1].trailer.timeStamp != Stamp) --End;
    return End;
}

inline ::testing::AssertionResult IsMeanOfSent(const Delivery &Delivered,
                                               const std::vector<kvsim::FrameContent> &Sent,
                                               std::size_t Count, std::int32_t Exposure,
                                               std::size_t &Last) {
    const std::size_t End = SentEndOf(Delivered, Sent);
    if (End < Count)
        return ::testing::AssertionFailure()
               << "no " << Count << " frames sent up to time stamp "
               << static_cast<std::uint16_t>(Delivered.Prop.TimeStamp);
    Last = End - 1;
    std::vector<double> Sum(Pixels, 0.0);
    for (std::size_t k = End - Count; k < End; ++k) {
        const kvsim::FrameContent &Frame = Sent[k];
        if (Frame.trailer.exposureSteps * ExposureStep != Exposure)
            return ::testing::AssertionFailure()
                   << "frame " << k << " was exposed for "
                   << Frame.trailer.exposureSteps * ExposureStep << " us";
        for (std::size_t p = 0; p < Sum.size(); ++p) Sum[p] += Frame.pixels[p];
    }
    for (std::size_t p = 0; p < Sum.size(); ++p) {
        const double Mean = Sum[p] / static_cast<double>(Count);
        if (Delivered.Raw.at(p) != Mean)
            return ::testing::AssertionFailure()
                   << "pixel " << p << " is " << Delivered.Raw[p] << ", the mean sent " << Mean;
    }
    return ::testing::AssertionSuccess();
}

} // namespace quellan::test
