#include "spectrometer.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "calibration.h"
#include "pipeline/aic.h"
#include "pipeline/etc.h"

namespace quellan {

TSpectrometer::TSpectrometer(std::int32_t PixelCount) {
    Allocate(std::max(PixelCount, 0));
    RestoreDefaults();
}

TResult TSpectrometer::Reset(std::int32_t Count) {
    if (Count <= 0) return Failure;
    Allocate(Count);
    RestoreDefaults();
    return Success;
}

void TSpectrometer::RestoreDefaults() {
    Para_ = kv::TSpectrometerProperty{};
    Para_.WavCalPara = kv::UncalibratedWavCal;
    Para_.ETCCalPara.Slope = 1;
    Para_.ETCCalPara.Degree = 1;
    Para_.ETCCalPara.Coefs[0] = 1;
    DarkValid_ = false;
}

void TSpectrometer::Allocate(std::int32_t Count) {
    PixelCount_ = Count;
    const auto Size = static_cast<std::size_t>(Count);
    Raw_ = kv::LpArray<double>(Size);
    Calib_ = kv::LpArray<double>(Size);
    AbsIrrad_ = kv::LpArray<double>(Size);
    Frame_ = {Raw_.data(), Calib_.data(), AbsIrrad_.data()};
    Dark_.assign(Size, 0.0);
}

TResult TSpectrometer::SetWavCalPara(const TWavCalibPara &Para) {
    if (!Para.Valid) {
        Para_.WavCalPara.Valid = 0;
        return Failure;
    }
    if (!WavelengthProblem(Para, PixelCount_).empty()) return Failure;
    Para_.WavCalPara = Para;
    Para_.WavCalPara.Valid = 1;
    return Success;
}

TResult TSpectrometer::SetETCCalPara(const TETCCalibPara &Para) {
    if (Para.Valid == 0) {
        Para_.ETCCalPara.Valid = 0;
        return Failure;
    }
    // A degree above 20 would reach past the coefficient slots.
    if (!EtcParametersProblem(Para).empty()) return Failure;
    TETCCalibPara &Etc = Para_.ETCCalPara;
    Etc.Slope = Para.Slope;
    Etc.Degree = Para.Degree;
    std::copy_n(Para.Coefs, Para.Degree, Etc.Coefs);
    std::fill(std::begin(Etc.Coefs) + Para.Degree, std::end(Etc.Coefs), 0.0);
    Etc.Valid = 1;
    return Success;
}

TResult TSpectrometer::SetETCCalData(const kv::TETCCalibTable &Table) {
    if (!EtcTableProblem(Table).empty()) return Failure;
    Para_.ETCCalData = Table;
    return Success;
}

TResult TSpectrometer::SetRRCCalPara(const kv::TRRCCalib &) { return Success; }

TResult TSpectrometer::SetAICCalPara(const kv::TAICCalib &Para) {
    if (!Para.Valid) {
        Para_.AICCalPara = kv::TAICCalib{};
        return Success;
    }
    if (!AicProblem(Para, PixelCount_).empty()) return Failure;
    Para_.AICCalPara = Para;
    return Success;
}

void TSpectrometer::RestoreCalibration(const kv::TSpectrometerProperty &Para) {
    Para_ = Para;
    ETCStatus_ = ETCStatus_ && Para_.ETCCalPara.Valid != 0;
}

TResult TSpectrometer::SetETCStatus(bool On) {
    ETCStatus_ = Para_.ETCCalPara.Valid != 0 && On;
    return Para_.ETCCalPara.Valid != 0 ? Success : Failure;
}

TResult TSpectrometer::SetRRCStatus(bool On) {
    RRCStatus_ = Para_.RRCCalPara.Valid && On;
    return Para_.RRCCalPara.Valid ? Success : Failure;
}

TResult TSpectrometer::SetDarkData(std::span<const double> Dark) {
    if (Dark.size() != Dark_.size() ||
        !std::all_of(Dark.begin(), Dark.end(), [](double v) { return std::isfinite(v); }))
        return Failure;
    std::copy(Dark.begin(), Dark.end(), Dark_.begin());
    DarkValid_ = true;
    return Success;
}

TResult TSpectrometer::ProcessRaw(std::int32_t Exposure, std::uint8_t Gain,
                                  std::span<const double> Spectrum) {
    if (!Raw_.data() || Spectrum.size() != Raw_.size()) return Failure;
    const std::span<double> Raw = Raw_.span();
    const std::span<double> Calib = Calib_.span();
    const std::span<double> AbsIrrad = AbsIrrad_.span();
    std::copy(Spectrum.begin(), Spectrum.end(), Raw.begin());

    if (ETCStatus_ && Para_.ETCCalPara.Valid)
        CorrectExposureTime(Para_.ETCCalPara, Para_.ETCCalData, Gain, Raw, Calib);
    else
        std::copy(Raw.begin(), Raw.end(), Calib.begin());
    // Relative-response coefficients are never applied: Calib is final.

    if (Para_.AICCalPara.Valid)
        CorrectAbsoluteIrradiance(Para_.AICCalPara,
                                  DarkValid_ ? std::span<const double>(Dark_)
                                             : std::span<const double>(),
                                  Exposure, Gain, Calib, AbsIrrad);
    else
        // Without a calibration there is no irradiance, rather than the
        // last one computed.
        std::fill(AbsIrrad.begin(), AbsIrrad.end(), 0.0);
    return Success;
}

} // namespace quellan
