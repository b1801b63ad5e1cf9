#include "spectrometer.h"

#include <algorithm>
#include <cmath>

namespace quellan {
namespace {

kv::LpArray<double> FrameArray(std::int32_t PixelCount) {
    return kv::LpArray<double>(PixelCount > 0 ? static_cast<std::size_t>(PixelCount) : 0);
}

} // namespace

TSpectrometer::TSpectrometer(std::int32_t PixelCount)
    : PixelCount_(std::max(PixelCount, 0)), Raw_(FrameArray(PixelCount)),
      Calib_(FrameArray(PixelCount)), AbsIrrad_(FrameArray(PixelCount)),
      Frame_{Raw_.data(), Calib_.data(), AbsIrrad_.data()},
      Dark_(static_cast<std::size_t>(PixelCount_), 0.0) {
    Para_.WavCalPara = kv::UncalibratedWavCal;
    Para_.ETCCalPara.Slope = 1;
    Para_.ETCCalPara.Degree = 1;
    Para_.ETCCalPara.Coefs[0] = 1;
}

int TSpectrometer::SetETCStatus(bool On) {
    ETCStatus_ = Para_.ETCCalPara.Valid != 0 && On;
    return Para_.ETCCalPara.Valid != 0 ? 1 : -1;
}

int TSpectrometer::SetRRCStatus(bool On) {
    RRCStatus_ = Para_.RRCCalPara.Valid && On;
    return Para_.RRCCalPara.Valid ? 1 : -1;
}

int TSpectrometer::SetDarkData(std::span<const double> Dark) {
    if (Dark.size() != Dark_.size() ||
        !std::all_of(Dark.begin(), Dark.end(), [](double v) { return std::isfinite(v); }))
        return -1;
    std::copy(Dark.begin(), Dark.end(), Dark_.begin());
    DarkValid_ = true;
    return 1;
}

int TSpectrometer::ProcessRaw(std::int32_t Exposure, std::uint8_t Gain,
                              std::span<const double> Spectrum) {
    if (!Raw_.data() || Spectrum.size() != Raw_.size()) return -1;
    FrameExposure_ = Exposure;
    FrameGain_ = Gain;
    std::copy(Spectrum.begin(), Spectrum.end(), Raw_.data());
    // Uncalibrated: no exposure-time correction, so Calib is Raw; without an
    // absolute-irradiance calibration AbsIrrad keeps its zeros.
    std::copy(Spectrum.begin(), Spectrum.end(), Calib_.data());
    return 1;
}

} // namespace quellan
