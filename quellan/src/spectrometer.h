// One spectrum's calibration and corrections, and the frame record it hands
// to hosts. Unrelated to the application's class of the same name.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kv_datatypes.h"
#include "kv_lparray.h"
#include "kv_records.h"

namespace quellan {

class TSpectrometer {
public:
    // Uncalibrated: wavelength A0 = 1, B0 = 1; no ETC, RRC or AIC; frame
    // arrays of PixelCount zeros (none for PixelCount < 1).
    explicit TSpectrometer(std::int32_t PixelCount);

    std::int32_t PixelCount() const { return PixelCount_; }
    const kv::TSpectrometerProperty &Calibration() const { return Para_; }

    bool ETCStatus() const { return ETCStatus_; }
    bool RRCStatus() const { return RRCStatus_; }
    // 1; -1 with the status off when there is no such calibration.
    int SetETCStatus(bool On);
    int SetRRCStatus(bool On);

    // The dark spectrum of the absolute-irradiance step: PixelCount finite
    // reals, else -1 and the old one stays.
    int SetDarkData(std::span<const double> Dark);
    bool DarkValid() const { return DarkValid_; }

    // The arrays of the last processed spectrum, length-prefixed.
    TFrameArrayRecord *Frame() { return &Frame_; }

    // Spectrum becomes Raw, then the corrections fill Calib and AbsIrrad.
    // -1 without frame arrays or when Spectrum is not PixelCount long.
    int ProcessRaw(std::int32_t Exposure, std::uint8_t Gain, std::span<const double> Spectrum);

private:
    std::int32_t PixelCount_;
    kv::TSpectrometerProperty Para_;
    std::int32_t FrameExposure_ = 0;
    std::uint8_t FrameGain_ = 0;
    bool ETCStatus_ = false;
    bool RRCStatus_ = false;
    kv::LpArray<double> Raw_;
    kv::LpArray<double> Calib_;
    kv::LpArray<double> AbsIrrad_;
    TFrameArrayRecord Frame_{};
    bool DarkValid_ = false;
    std::vector<double> Dark_;
};

} // namespace quellan
