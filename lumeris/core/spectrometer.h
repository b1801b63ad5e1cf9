// The application's picture of the one spectrometer it drives: identity and
// limits, a copy of the four calibrations, the acquisition settings and the
// setters that forward them to the library, reference and dark spectra, the
// wavelength axis, three series of spectra and the colour results derived
// from series 0.
#pragma once

#include "app_messages.h"
#include "app_records.h"
#include "colour_results.h"
#include "kv_dataops.h"
#include "kv_datatypes.h"
#include "kv_records.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace lumeris {

class IQuellan;

// What the object needs from the application.
struct TSpectrometerEnv {
    IQuellan &Quellan;
    MessagePoster Post;
    // Where SetRefData and SetDarkData save on request.
    const TSpectrometerRefDrkFileCtrl &RefDrkFileCtrl;
    // The AppData folder; the device folder is made inside it when it exists.
    std::filesystem::path AppDataPath;
};

// The colour results it holds are those of series 0 as the frame dispatch
// last computed them, block by block for the view shown.
class TSpectrometer : public TColourResults {
  public:
    // Reads the device's property and calibrations and pushes the default
    // settings. Throws std::runtime_error "Cannot Initilize Spectrometer <n>"
    // when the property cannot be read, and "Can not Create Device
    // Directory!" when the device folder cannot be made.
    TSpectrometer(std::int32_t DeviceIndex, const TDevice &Device, TSpectrometerEnv Env);
    ~TSpectrometer();
    TSpectrometer(const TSpectrometer &) = delete;
    TSpectrometer &operator=(const TSpectrometer &) = delete;

    // ---- Calibrations. Each Set... posts its message whatever the outcome
    // and returns 0, or -1 when the record is not Valid (nothing changes).
    int SetWavCalPara(const TWavCalibPara &Para);
    // Throws std::out_of_range for a Degree above 20.
    int SetETCCalPara(const TETCCalibPara &Para);
    // Coefficients shorter than PixelCount throw std::out_of_range.
    int SetRRCCalPara(const kv::TRRCCalib &Para);
    int SetAICCalPara(const kv::TAICCalib &Para);
    // -1 when Count <= 0 or an array's length differs from Count.
    int SetETCCalData(const kv::TETCCalibTable &Data);

    // Store through the library (its result) and, only when it stored the
    // record, apply it with the Set... method; -1 without calling the library
    // when the Set... method would refuse the record.
    int SaveWavCalPara(const TWavCalibPara &Para);
    int SaveETCCalPara(const TETCCalibPara &Para);
    int SaveAICCalPara(const kv::TAICCalib &Para);
    int SaveETCCalData(const kv::TETCCalibTable &Data);
    // Both in one save, so that the calibration file never holds the one
    // beside the other's predecessor; -1 when either would be refused.
    int SaveETCCalibration(const TETCCalibPara &Para, const kv::TETCCalibTable &Data);

    // ---- Device settings; each keeps the old value when the library refuses.
    int SetExposureTime(std::int32_t Value);
    void SetWorkMode(std::uint8_t Mode);
    void SetAverageFrameNum(std::int32_t N);
    int SetAutoDarkStatus(bool On);
    int SetETCStatus(bool On);
    void SetRRCStatus(bool On);
    void SetSoftBlackLevel(std::int32_t Level);
    int SetSoftTrigger();
    void SetGPIOConfig(std::uint8_t Mask);
    void SetGPIOInOut(std::uint8_t Out, std::uint8_t &In);

    // ---- Colour settings; -1 when refused.
    int SetCIEFlag(bool On);
    int SetStandardObserver(std::uint8_t Code);
    int SetTvRLightSource(std::int32_t Code);
    int SetTvRRange(double Start, double End);
    int SetAbsRange(double Start, double End);
    // The quasi-spectral range follows the Abs range; this changes nothing.
    int SetQuasiSpectralRange(double Start, double End);

    // ---- Reference and dark. Data must hold PixelCount values; shorter data
    // fails with "Set reference data for spectromter <n> failed" (or dark).
    void SetRefData(std::span<const double> Data, bool SaveToFile);
    void SetDarkData(std::span<const double> Data, bool SaveToFile);

    // ---- Series-0 replacement (smoothed data); a length other than the
    // array's changes nothing.
    void SetRawData(std::span<const double> Data);
    void SetCalibratedData(std::span<const double> Data);
    void SetDarkSubData(std::span<const double> Data);
    void SetTvRData(std::span<const double> Data);
    void SetAbsorbanceData(std::span<const double> Data);
    void SetAbsIrradData(std::span<const double> Data);

    // ---- Derived spectra of series S (0..2) and colour values of series 0.
    // After the reference or dark changed: the derived spectra of every
    // series that holds a frame, and the colour values of series 0.
    void RecalcDerivedSpectra();
    void CalcDarkSubtracted(int S);
    void CalcTransmittance(int S);
    void CalcAbsorbance(int S);
    void CalcCIE(std::int32_t Kind);
    void CalcDarkSubCIE();
    void CalcTvRCIE();
    void CalcAbsorbanceCIE();
    void CalcAbsIrradCIE();
    double CalcIrradiance() const;
    double CalcIlluminance() const;
    void ClearCIEResults();

    // The colour values of the series-0 arrays as they stand, every block
    // computed afresh whatever view is shown and whether or not colour
    // computation is on, so that what is saved or printed belongs to the
    // arrays beside it. A value no array can give (no reference, an empty
    // range) is NaN.
    TColourResults ColourOfSeries0() const;

    // ---- Identity and limits.
    std::int32_t DeviceIndex = 1;
    std::int32_t DeviceReserved[3]{};
    std::string ModuleNo;
    std::string SerialNo;
    std::filesystem::path DeviceDir; // empty when AppData does not exist or it cannot be made
    std::int32_t PixelCount = 0;
    std::int32_t MinExposureTime = 0;
    std::int32_t MaxExposureTime = 0;
    std::int32_t ExposureTimeStep = 0;
    // The largest raw value the sensor gives: a saturated pixel (0 unknown).
    std::int32_t MaxPixelValue = 0;

    // What the library reported when it loaded the calibrations, as one
    // message for the user that names the file and each problem; empty when
    // they loaded as stored.
    std::string CalibrationMessage;
    // What the library had to tell about that load though nothing failed
    // (which copy of the calibration is in use, and why), as information
    // for the user; empty mostly.
    std::string CalibrationNote;

    // ---- Calibrations (the library holds the master copy).
    TWavCalibPara WavCalPara{};
    TETCCalibPara ETCCalPara{};
    kv::TETCCalibTable ETCCalData;
    kv::TRRCCalib RRCCalPara;
    kv::TAICCalib AICCalPara;

    // ---- What the device was last told.
    std::int32_t Exposure = 0;
    std::uint8_t WorkMode = 0;
    std::uint8_t DataGain = 0;
    std::uint8_t GPIOConfig = 0;
    std::uint8_t GPIOIn = 0;
    std::uint8_t GPIOOut = 0;
    std::int32_t AverageCount = 1;
    bool AutoDark = false;
    bool ETCStatus = false;
    bool RRCStatus = false;
    std::int32_t SoftBlackLevel = 0;

    // ---- Colour settings.
    bool CIEFlag = false;
    std::uint8_t StandardObserver = 0;
    std::int32_t TvRLightSource = 1;
    double TvRRangeStart = 0, TvRRangeEnd = 0;
    double AbsRangeStart = 0, AbsRangeEnd = 0;
    double QuasiRangeStart = 0, QuasiRangeEnd = 0;

    // ---- Reference and dark.
    bool RefValid = false;
    bool DarkValid = false;
    kv::T1DRealArray Ref;
    kv::T1DRealArray Dark;
    bool CIESettingChanged = false;

    // ---- Axis and series.
    kv::T1DRealArray Wavelengths;
    kv::T1DRealArray WavelengthSteps;
    std::array<kv::TDisplayData, 3> Series;
    // Whether each series holds a grabbed frame.
    std::array<bool, 3> SeriesHeld{};
    // What each held series' frame was grabbed under.
    std::array<TFrameState, 3> SeriesState{};

    // The settings a frame delivered now goes through the library under.
    TFrameState CurrentFrameState() const;
    // What series S (0..2) describes: its frame's state once it holds one,
    // the settings of the moment before.
    TFrameState StateOfSeries(int S) const;

  private:
    void ReadDeviceProperty();
    void InitCalibrationData();
    void LoadCalibrationFromDevice();
    void ReadCalibrationReport();
    void CalcWavelengths();
    // The three colour blocks of series 0, written into R; a block that
    // cannot be computed leaves R's values as they are.
    void DarkSubColour(TColourResults &R) const;
    void TvRColour(TColourResults &R) const;
    void AbsIrradColour(TColourResults &R) const;
    double IlluminanceOf(const kv::TColorGrid &AbsIrrad) const;
    // False, changing nothing, when the lengths differ.
    bool ReplaceSeries0(kv::T1DRealArray &Target, std::span<const double> Data);
    // Both pixels of a wavelength range, ascending, within the sensor.
    std::pair<int, int> PixelRange(double Start, double End) const;
    bool RangeWithinAxis(double Start, double End) const;
    bool RangeAcceptable(double Start, double End, double OldStart, double OldEnd) const;
    // Ranges the axis cannot show become the whole axis, rounded inwards.
    void FitColourRangesToAxis();

    TSpectrometerEnv Env_;
};

} // namespace lumeris
