// One spectrum's calibration and corrections, and the frame record it hands
// to hosts. Unrelated to the application's class of the same name.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "kv_datatypes.h"
#include "kv_lparray.h"
#include "kv_records.h"
#include "result.h"

namespace quellan {

class TSpectrometer {
  public:
    // Uncalibrated; no frame arrays for PixelCount < 1.
    explicit TSpectrometer(std::int32_t PixelCount);

    std::int32_t PixelCount() const { return PixelCount_; }
    const kv::TSpectrometerProperty &Calibration() const { return Para_; }

    // The calibration setters give Success, or Failure and keep the old
    // record, except that a wavelength or ETC record not marked valid clears
    // that calibration (Failure) and an AIC record not marked valid clears it
    // (Success). Records must pass their checks in calibration.h.
    TResult SetWavCalPara(const TWavCalibPara &Para);
    TResult SetETCCalPara(const TETCCalibPara &Para);
    TResult SetETCCalData(const kv::TETCCalibTable &Table);
    // Relative-response coefficients are stored elsewhere and never
    // applied: nothing is kept, Success.
    TResult SetRRCCalPara(const kv::TRRCCalib &Para);
    TResult SetAICCalPara(const kv::TAICCalib &Para);
    // Puts back what Calibration() gave earlier, as after a save that
    // stored nothing; the ETC status goes off with the ETC calibration.
    void RestoreCalibration(const kv::TSpectrometerProperty &Para);

    bool ETCStatus() const { return ETCStatus_; }
    bool RRCStatus() const { return RRCStatus_; }
    // Success; Failure with the status off when there is no such calibration.
    TResult SetETCStatus(bool On);
    TResult SetRRCStatus(bool On);

    // The dark spectrum of the absolute-irradiance step: PixelCount finite
    // reals, else Failure and the old one stays.
    TResult SetDarkData(std::span<const double> Dark);
    bool DarkValid() const { return DarkValid_; }

    // The arrays of the last processed spectrum, length-prefixed.
    TFrameArrayRecord *Frame() { return &Frame_; }

    // Spectrum becomes Raw; the ETC correction (when switched on) fills
    // Calib, the AIC correction AbsIrrad (zeros without one). Failure without
    // frame arrays or when Spectrum is not PixelCount long.
    TResult ProcessRaw(std::int32_t Exposure, std::uint8_t Gain, std::span<const double> Spectrum);

    // PixelCount := Count (> 0, else Failure) with zeroed frame arrays, and
    // every calibration and the dark spectrum back to none; the statuses stay.
    TResult Reset(std::int32_t Count);

  private:
    // Zeroed frame arrays and dark spectrum of Count pixels.
    void Allocate(std::int32_t Count);
    // Uncalibrated: wavelength A0 = 1, B0 = 1, others 0; ETC slope 1,
    // degree 1, Coefs[0] 1, not valid; no ETC table, RRC, AIC or dark.
    void RestoreDefaults();

    std::int32_t PixelCount_ = 0;
    kv::TSpectrometerProperty Para_;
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
