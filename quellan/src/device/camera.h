// One spectrometer: its model, folder and slices, the settings it sends
// through the engine, and the averaging of the frames the engine delivers.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration.h"
#include "calibration_store.h"
#include "ccd_slice.h"
#include "ccdusb.h"
#include "device.h"
#include "device_eeprom.h"
#include "framegate_link.h"
#include "kv_records.h"
#include "model_parser.h"
#include "result.h"

namespace quellan {

// The frame-record pointers handed to a host's frame callback; entry k-1
// belongs to slice k.
using TFrameRecordSlots = std::array<TFrameArrayRecord *, KV_FRAME_RECORD_SLOTS>;

// The largest averaging count: the progress message carries it in 16 bits,
// and a waiting fetch's time-out grows with it.
inline constexpr std::int32_t MaxAverageFrameNum = 65535;

class TCamera : public TDevice {
  public:
    // Sets the camera up from its model and, when AppDataDir is given,
    // creates its folder AppDataDir/<module name>_<serial number>. A module
    // or serial number that cannot name a folder leaves the camera without
    // one, and so does a folder that cannot be created (a read-only
    // AppData), which the calibration report then names.
    TCamera(std::int32_t Slot, const std::filesystem::path &AppDataDir, TDeviceInfo Info,
            Framegate &Link);
    // The calibration store holds on to the camera's EEPROM pages.
    TCamera(const TCamera &) = delete;
    TCamera &operator=(const TCamera &) = delete;

    std::int32_t Slot() const { return Slot_; }
    const std::filesystem::path &DeviceDir() const { return DeviceDir_; }
    // The calibration file, found whatever the case of its name; empty
    // without a device folder.
    std::filesystem::path CalibFile() const { return Store_->FileName(); }

    TDeviceProperty Property() const;
    int DeviceType() const { return DeviceType_; }
    std::int32_t PixelCount() const { return Sensor_.PixelCount; }
    std::int32_t RowCount() const { return Sensor_.RowCount; }
    std::int32_t MinExposureTime() const { return ExposureLimits_.Min; }
    std::int32_t MaxExposureTime() const { return ExposureLimits_.Max; }
    std::int32_t ExposureTimeStep() const { return ExposureLimits_.Step; }
    std::int32_t SliceCount() const { return static_cast<std::int32_t>(Slices_.size()); }
    // Slice 1..SliceCount; nullptr for any other index.
    TCCDSlice *Slice(std::int32_t Index);

    // What the last calibration load reported: the calibration file's name,
    // then one line per problem; empty when everything loaded as stored.
    const std::string &CalibrationReport() const { return CalibrationReport_; }
    // What the user should know about that load though nothing failed (which
    // copy of the calibration is in use, and why), in the report's form: the
    // file's name, then a line each; empty mostly.
    const std::string &CalibrationNotes() const { return CalibrationNotes_; }

    bool EngineRunning() const { return EngineRunning_; }
    bool Active() const { return Active_; }

    // The engine's working set; refused (Failure) while the engine runs.
    TResult AddToWorkingSet();
    // Follows the engine; only for a camera in the working set. When the
    // engine starts the camera loads its calibration into its slices.
    void SetEngineRunning(bool On);
    // Takes the device into grabbing or out of it; needs the running engine.
    TResult SetActive(bool On);

    // The setters below need the camera in the working set, the engine
    // running and the camera active (else Failure, nothing sent), and
    // restart the average unless said otherwise.
    // Mode 1 external trigger, else continuous. The engine's result.
    TResult SetWorkMode(int Mode);
    // Limited to the exposure range, rounded down to the step; the exposure
    // set, or Failure. The work mode is sent again either way. A new exposure
    // also forgets the ready frame, which shows the earlier one.
    std::int32_t SetExposureTime(std::int32_t Time);
    // The engine's result. Does not restart the average.
    TResult SetGPIOConfig(std::uint8_t Mask);
    TResult SetGPIOInOut(std::uint8_t Outputs, std::uint8_t *Inputs);
    // One software trigger; the engine's result. Needs only a camera still on the bus.
    TResult SoftTrigger();
    // Count 1..MaxAverageFrameNum frames per average; Count <= 0 keeps the
    // number. Failure for a larger count or a camera gone from the bus.
    TResult SetAverageFrameNum(std::int32_t Count);
    // The engine has lost a device and stops serving every camera until it
    // is started again: from now on every setter and frame fetch refuses,
    // and the last frame is no longer handed out.
    void MarkLost();
    bool Lost() const { return Lost_; }

    // Before a grab starts: for an active camera, restart the average, forget
    // the last frame and send the work mode again.
    void ResetForGrab();
    // After the engine starts, for an active camera: send every setting.
    void ApplySettings();

    // Calibration saves: the record is applied to slice Index, then written
    // to the calibration file and, on a model that keeps its calibration in
    // the device, to its EEPROM block (only while the camera is active with
    // the engine running). A bad slice, a missing calibration file, or a
    // record that fails its check or that the slice refuses gives Failure
    // and changes nothing. Otherwise both stores are tried, and the result
    // is Success when every step succeeded; when neither store took the
    // record, the slice keeps its old calibration.
    TResult SaveWavCalPara(std::int32_t Index, const TWavCalibPara &Para);
    TResult SaveETCCalPara(std::int32_t Index, const TETCCalibPara &Para);
    // The table has no EEPROM block: the file only.
    TResult SaveETCCalData(std::int32_t Index, const kv::TETCCalibTable &Table);
    // Both in one write of the file; either refused refuses both.
    TResult SaveETCCalibration(std::int32_t Index, const TETCCalibPara &Para,
                               const kv::TETCCalibTable &Table);
    // Stored only: slices never apply relative-response coefficients.
    TResult SaveRRCCalPara(std::int32_t Index, const kv::TRRCCalib &Para);
    TResult SaveAICCalPara(std::int32_t Index, const kv::TAICCalib &Para);

    std::int32_t Exposure() const { return Exposure_; }
    std::int32_t AverageFrameNum() const { return AverageFrameNum_; }
    std::int32_t CurrentFrame() const { return CurrentFrame_; }
    bool FrameReady() const { return FrameReady_; }
    const TSpectrometerFrameProperty &FrameProperty() const { return FrameProperty_; }
    void InstallFrameHooker(TSpectrometerFrameHooker Hooker) { FrameHooker_ = Hooker; }

    // Whether a frame belongs to the current setting: its row is a sensor
    // row and its exposure field, in the engine's steps, is the exposure set.
    bool AcceptsFrame(std::int32_t Column, std::int32_t ExposureField) const;
    // Adds a frame of Column pixels to the average when it belongs to the
    // current setting, and drops it otherwise. For long exposures the host's
    // progress callback hears of every frame taken. When the average
    // completes, every slice processes it and the host's frame callback gets
    // Shared pointing at the slices' records.
    void TakeFrame(std::int32_t Column, const TProcessedDataProperty &Attributes,
                   const std::uint16_t *Data, TSpectrometerMsgHooker MsgHooker,
                   TFrameRecordSlots &Shared);

  private:
    void SetupModel();
    void SetupFolder(const std::filesystem::path &AppDataDir);
    // The device in the log.
    std::string Name() const;
    void LoadCalibration();
    // The calibration file's name, then Lines, one a line; empty without Lines.
    std::string LoadText(const std::vector<std::string> &Lines) const;
    template <class Apply, class Store>
    TResult SaveCalibration(std::int32_t Index, const std::string &RecordProblem, Apply ToSlice,
                            Store ToStore);
    void RestartAverage() { CurrentFrame_ = 1; }
    bool Ready() const { return InWorkingSet_ && EngineRunning_ && Active_ && !Lost_; }
    std::int32_t SetFrameTime(std::int32_t Time);
    TResult SetGains();
    TResult SetOBDarkCompensation(std::int32_t Value);
    void Accumulate(const TProcessedDataProperty &Attributes, const std::uint16_t *Data,
                    TFrameRecordSlots &Shared);
    void CompleteAverage(const TProcessedDataProperty &Attributes, TFrameRecordSlots &Shared);

    Framegate &Link_;
    std::int32_t Slot_;
    bool InWorkingSet_ = false;
    bool EngineRunning_ = false;
    bool Active_ = false;
    bool Lost_ = false;
    std::vector<std::unique_ptr<TCCDSlice>> Slices_;
    // Module name and serial number as they name the folder; empty when
    // they cannot name one.
    std::string DeviceName_;
    std::filesystem::path DeviceDir_;
    TDeviceEeprom Eeprom_;
    std::optional<CalibrationStore> Store_; // set up with the camera

    int DeviceType_ = NoDeviceType;
    SensorSize Sensor_;
    std::int32_t MaxPixelValue_ = 4095;
    TExposureLimits ExposureLimits_;
    TEngineExposure EngineExposure_;
    TFrameTimeLimits FrameTimeLimits_;
    std::int32_t PixelDepth_ = 8;
    bool EepromCalibration_ = false;
    CalibVersion CalibVersion_ = VersionNotRead;
    std::string CalibrationReport_;
    std::string CalibrationNotes_;
    // Why the camera has no folder although it should have one.
    std::string FolderProblem_;

    // Settings, as last sent.
    std::int32_t Exposure_ = 0;
    std::uint8_t WorkMode_ = 0;
    std::uint8_t GainR_ = 14;
    std::uint8_t GainG_ = 14;
    std::uint8_t GainB_ = 14;
    std::int32_t OBDarkCompensation_ = 0;
    std::int32_t FrameTime_ = 20000;

    // The running average.
    std::int32_t AverageFrameNum_ = 1;
    std::int32_t CurrentFrame_ = 1;
    bool FrameReady_ = false;
    // The property of the last completed average; the running one collects
    // its exposure and sums apart, so the property never shows half an average.
    TSpectrometerFrameProperty FrameProperty_{};
    std::int32_t AverageExposure_ = 0;
    // Wide, so that long averages cannot overflow them.
    std::int64_t TriggerSum_ = 0;
    std::int64_t SaturationSum_ = 0;
    std::int64_t LightShieldSum_ = 0;
    std::vector<double> AccumArray_; // RowCount rows of PixelCount; frames fill row 0
    TSpectrometerFrameHooker FrameHooker_ = nullptr;
};

} // namespace quellan
