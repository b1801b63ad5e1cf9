// Stand-ins for what the calibration tools wait on: a step timer the test
// fires by hand, and a frame source that answers their grabs with frames
// from a programmed sensor response, delivered through the real frame
// dispatch (GrabController) to a TSpectrometer on the recording fake library.
// Free of any test framework, for GoogleTest and Qt Test alike.
#pragma once

#include "app_globals.h"
#include "grab_controller.h"
#include "seams.h"
#include "kv_lparray.h"
#include "spectrometer.h"
#include "wizard_seams.h"

#include <functional>
#include <string>
#include <optional>
#include <vector>

namespace lumeris::test {

// A timer the test runs out by hand.
class ManualTimer final : public ITimer {
  public:
    void Start(int IntervalMs, std::function<void()> Run) override {
        Active = true;
        Interval = IntervalMs;
        Handler = std::move(Run);
        ++Starts;
    }
    void Stop() override { Active = false; }
    bool IsActive() const override { return Active; }
    // The handler may restart the timer with another: it runs on a copy.
    void Fire() {
        if (!Active || !Handler) return;
        const auto handler = Handler;
        handler();
    }
    bool Active = false;
    int Interval = 0;
    int Starts = 0;
    std::function<void()> Handler;
};

class RecordedMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override { Errors.emplace_back(Text); }
    void Information(std::string_view Text) override { Informations.emplace_back(Text); }
    std::vector<std::string> Errors;
    std::vector<std::string> Informations;
};

class NullGrabView final : public IGrabView {
  public:
    bool HasDisplay() const override { return false; }
    void ClearMainChart() override {}
    void UpdateBtmChartAxes() override {}
    void HideBtmChartLegend() override {}
    void RefreshDisplay(const TSpectrometerFrameProperty *) override {}
    std::int32_t DisplayKind() const override { return dkCalibrated; }
    void ShowDarkStatus(bool) override {}
    void ShowRefStatus(bool) override {}
    void ShowGrabButtons(const TGrabButtons &) override {}
    void ShowFrameRate(const std::string &) override {}
    void ShowRTInfo(const std::string &) override {}
};

class ZeroClock final : public IClock {
  public:
    std::chrono::steady_clock::time_point Now() const override { return {}; }
};

// Grabs are remembered; Deliver answers the oldest with one frame whose
// every pixel is Response(exposure in us), or PixelResponse(pixel,
// exposure) when that is set, the exposure being the one the device was
// last set to (or Exposure when given).
class FrameSource final : public IMeasureGrab {
  public:
    FrameSource(AppGlobals &G, IQuellan &Quellan) : G_(G), Grab(G, Quellan, View_, Clock_) {}

    void StartMeasureGrab(TGrabSubMode SubMode) override {
        SubModes.push_back(SubMode);
        ++Pending;
        Grab.StartMeasureGrab(SubMode);
    }
    void EndRunningGrab() override {
        ++Ended;
        Grab.EndRunningGrab();
    }

    void Deliver(std::optional<std::int32_t> Exposure = std::nullopt) {
        TSpectrometer &s = *G_.Spectrometer;
        const std::int32_t t = Exposure.value_or(s.Exposure);
        std::vector<double> values(static_cast<std::size_t>(s.PixelCount), PixelResponse ? 0.0 : Response(t));
        if (PixelResponse)
            for (std::size_t i = 0; i < values.size(); ++i) values[i] = PixelResponse(static_cast<int>(i), t);
        const auto raw = kv::LpArray<double>::copy_of(values);
        const auto calib = kv::LpArray<double>::copy_of(values);
        const auto abs = kv::LpArray<double>::copy_of(values);
        TFrameArrayRecord record{raw.data(), calib.data(), abs.data()};
        TFrameArrayRecord *records[1] = {&record};
        TSpectrometerFrameProperty prop{s.DeviceIndex, t, 0, 0, 0, 0, 0};
        if (Pending > 0) --Pending;
        ++Delivered;
        Grab.OnDeviceFrame(0, s.PixelCount, &prop, records, 0);
    }

    std::function<double(std::int32_t)> Response = [](std::int32_t t) { return t / 10.0; };
    std::function<double(int, std::int32_t)> PixelResponse;
    std::vector<TGrabSubMode> SubModes;
    int Pending = 0;
    int Delivered = 0;
    int Ended = 0;

  private:
    AppGlobals &G_;
    NullGrabView View_;
    ZeroClock Clock_;

  public:
    GrabController Grab;
};

} // namespace lumeris::test
