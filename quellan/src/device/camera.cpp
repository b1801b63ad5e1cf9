#include "camera.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "host_calls.h"
#include "kv_device_name.h"
#include "problem_log.h"

namespace quellan {
namespace {

// Two 16-bit halves of a progress message parameter.
std::int32_t Pack16(std::int32_t High, std::int32_t Low) {
    return static_cast<std::int32_t>(((static_cast<std::uint32_t>(High) & 0xFFFFu) << 16) |
                                     (static_cast<std::uint32_t>(Low) & 0xFFFFu));
}

// Exposures above this report each arriving frame to the host.
constexpr std::int32_t LongExposure = 100000;

// A stored calibration into its slice: the band first, since setting it
// discards the slice's calibration, then every record that is valid.
void ApplyStored(TCCDSlice &Band, const SliceCalibration &Stored, std::int32_t Index,
                 std::vector<std::string> &Problems) {
    const auto Check = [&](TResult Result, const char *What) {
        if (Result != Success)
            Problems.push_back("Slice " + std::to_string(Index) + " refuses its stored " + What);
    };
    if (Stored.Geometry) Check(Band.SetGeometry(*Stored.Geometry), "band");
    const kv::TSpectrometerProperty &Para = Stored.Para;
    if (Para.WavCalPara.Valid) Check(Band.SetWavCalPara(Para.WavCalPara), "wavelength calibration");
    if (Para.ETCCalPara.Valid) Check(Band.SetETCCalPara(Para.ETCCalPara), "ETC parameters");
    if (Para.ETCCalData.Count > 0) Check(Band.SetETCCalData(Para.ETCCalData), "ETC table");
    if (Para.RRCCalPara.Valid) Check(Band.SetRRCCalPara(Para.RRCCalPara), "RRC calibration");
    if (Para.AICCalPara.Valid) Check(Band.SetAICCalPara(Para.AICCalPara), "AIC calibration");
}

} // namespace

TCamera::TCamera(std::int32_t Slot, const std::filesystem::path &AppDataDir, TDeviceInfo Info,
                 Framegate &Link)
    : TDevice(std::move(Info)), Link_(Link), Slot_(Slot), Eeprom_(Link, DeviceNo()) {
    SetupFolder(AppDataDir);
    SetupModel();
    // Without a name there is no Para.Ini section to read either.
    Store_.emplace(CalibrationDevice{DeviceName_,
                                     DeviceName_.empty() ? std::filesystem::path() : AppDataDir,
                                     DeviceDir_, Sensor_, SliceCount(), EepromCalibration_,
                                     DeviceCarriesCalibrationBlocks(DeviceType_)},
                   &Eeprom_);
    Exposure_ = ExposureLimits_.Min;
    FrameProperty_.DeviceIndex = Slot_;
    FrameTime_ = ExposureLimits_.Min > 19999 ? FrameTimeLimits_.Min : 20000;
    AccumArray_.assign(static_cast<std::size_t>(Sensor_.PixelCount) *
                           static_cast<std::size_t>(Sensor_.RowCount),
                       0.0);
}

void TCamera::SetupFolder(const std::filesystem::path &AppDataDir) {
    try {
        DeviceName_ = kv::DeviceFolderName(ModuleName(), SerialNo());
    } catch (const std::invalid_argument &) {
        return;
    }
    if (AppDataDir.empty()) return;
    std::error_code Error;
    const std::filesystem::path Dir = AppDataDir / DeviceName_;
    std::filesystem::create_directories(Dir, Error);
    if (!Error && std::filesystem::is_directory(Dir, Error)) {
        DeviceDir_ = Dir;
        return;
    }
    // A read-only AppData, or a file in the way: the camera still works,
    // without its calibration file, and the calibration report says why.
    std::error_code Other;
    const std::string Why = std::filesystem::exists(Dir, Other)
                                ? "a file of that name is in the way"
                            : Error ? Error.message()
                                    : "unknown error";
    FolderProblem_ = "The device folder " + Dir.string() + " cannot be created (" + Why +
                     "): calibrations cannot be stored";
}

void TCamera::SetupModel() {
    DeviceType_ = ParseDeviceType(ModuleNo());
    Sensor_ = GetSensorSize(DeviceType_);
    FrameTimeLimits_ = GetFrameTimeLimits(DeviceType_);
    PixelDepth_ = GetPixelDepth(ModuleNo());
    EngineExposure_ = GetEngineExposure(ModuleNo());
    // Report and use only exposures the engine can send, on the model's step.
    ExposureLimits_ = GetExposureLimits(DeviceType_);
    const std::int32_t Max = std::min(ExposureLimits_.Max, EngineExposure_.Max);
    ExposureLimits_.Max = std::max(Max - Max % ExposureLimits_.Step, ExposureLimits_.Min);

    std::int32_t Slices = 0;
    if (DeviceType_ <= 2) {
        EepromCalibration_ = HasEepromCalibration(ModuleName());
        Slices = 1;
        MaxPixelValue_ = DeviceType_ == 0 ? 65535 : 4095;
    } else if (DeviceType_ == 20 || DeviceType_ == 24) {
        Slices = GetSliceCount(ModuleName());
    }
    for (std::int32_t i = 0; i < Slices; ++i)
        Slices_.push_back(std::make_unique<TCCDSlice>(DefaultSliceGeometry(Sensor_), Sensor_));
}

TDeviceProperty TCamera::Property() const {
    return {DeviceType_,          Sensor_.PixelCount,
            Sensor_.RowCount,     ExposureLimits_.Max,
            ExposureLimits_.Min,  ExposureLimits_.Step,
            FrameTimeLimits_.Min, FrameTimeLimits_.Step,
            PixelDepth_,          EepromCalibration_ ? 1 : 0,
            SliceCount(),         CalibVersion_.Major,
            CalibVersion_.Minor,  CalibVersion_.Release,
            MaxPixelValue_};
}

TCCDSlice *TCamera::Slice(std::int32_t Index) {
    if (Index < 1 || Index > SliceCount()) return nullptr;
    return Slices_[static_cast<std::size_t>(Index - 1)].get();
}

TResult TCamera::AddToWorkingSet() {
    if (EngineRunning_) return Failure;
    InWorkingSet_ = EngineResult(Link_.AddDeviceToWorkingSet(DeviceNo())) == Success;
    return InWorkingSet_ ? Success : Failure;
}

void TCamera::SetEngineRunning(bool On) {
    if (!InWorkingSet_ || On == EngineRunning_) return;
    EngineRunning_ = On;
    if (On) LoadCalibration();
}

std::string TCamera::Name() const {
    return DeviceName_.empty() ? "device " + std::to_string(DeviceNo()) : DeviceName_;
}

void TCamera::LoadCalibration() {
    std::vector<std::string> Problems;
    std::vector<std::string> Notes;
    try {
        LoadedCalibration Loaded = Store_->Load();
        CalibVersion_ = Loaded.Calibration.Version;
        Problems = std::move(Loaded.Problems);
        Notes = std::move(Loaded.Notes);
        LogProblems(Name(), Notes);
        const std::vector<SliceCalibration> &Stored = Loaded.Calibration.Slices;
        for (std::size_t k = 0; k < Slices_.size() && k < Stored.size(); ++k)
            ApplyStored(*Slices_[k], Stored[k], static_cast<std::int32_t>(k + 1), Problems);
    } catch (const std::exception &Error) {
        Problems.push_back(std::string("The calibration is not loaded: ") + Error.what());
    }
    if (!FolderProblem_.empty()) Problems.insert(Problems.begin(), FolderProblem_);
    LogProblems(Name(), Problems);
    CalibrationReport_ = LoadText(Problems);
    CalibrationNotes_ = LoadText(Notes);
}

std::string TCamera::LoadText(const std::vector<std::string> &Lines) const {
    if (Lines.empty()) return {};
    const std::filesystem::path File = Store_->FileName();
    std::string Text = File.empty() ? "(no calibration file)" : File.string();
    for (const std::string &Line : Lines) Text += "\n" + Line;
    return Text;
}

template <class Apply, class Store>
TResult TCamera::SaveCalibration(std::int32_t Index, const std::string &RecordProblem,
                                 Apply ToSlice, Store ToStore) {
    TCCDSlice *Band = Slice(Index);
    if (!Band || !RecordProblem.empty()) return Failure;
    // Without its file (the calibration was never loaded, or there is no
    // device folder) nothing can be stored, so the slice keeps what it has.
    const std::filesystem::path File = Store_->FileName();
    std::error_code Error;
    if (File.empty() || !std::filesystem::exists(File, Error)) {
        LogProblems(Name(), {File.empty() ? "Nothing is saved: the device has no folder"
                                          : "Nothing is saved: " + File.string() + " is missing"});
        return Failure;
    }
    const kv::TSpectrometerProperty Before = Band->Calibration();
    if (ToSlice(*Band) != Success) return Failure;
    const SaveResult Result = ToStore(Band->Geometry(), Ready());
    LogProblems(Name(), Result.Problems);
    // A record stored nowhere would be lost at the next start: the slice
    // goes on with what it had.
    if (!Result.FileWritten && Result.Eeprom != EepromStep::Written)
        Band->RestoreCalibration(Before);
    return Result.Saved() ? Success : Failure;
}

TResult TCamera::SaveWavCalPara(std::int32_t Index, const TWavCalibPara &Para) {
    return SaveCalibration(
        Index, WavelengthProblem(Para, Sensor_.PixelCount),
        [&](TCCDSlice &Band) { return Band.SetWavCalPara(Para); },
        [&](const SliceGeometry &Band, bool Ready) {
            return Store_->SaveWavelength(Index, Band, Para, Ready);
        });
}

TResult TCamera::SaveETCCalPara(std::int32_t Index, const TETCCalibPara &Para) {
    return SaveCalibration(
        Index, EtcParametersProblem(Para),
        [&](TCCDSlice &Band) { return Band.SetETCCalPara(Para); },
        [&](const SliceGeometry &Band, bool Ready) {
            return Store_->SaveEtcParameters(Index, Band, Para, Ready);
        });
}

TResult TCamera::SaveETCCalData(std::int32_t Index, const kv::TETCCalibTable &Table) {
    return SaveCalibration(
        Index, EtcTableProblem(Table), [&](TCCDSlice &Band) { return Band.SetETCCalData(Table); },
        [&](const SliceGeometry &Band, bool) { return Store_->SaveEtcTable(Index, Band, Table); });
}

TResult TCamera::SaveETCCalibration(std::int32_t Index, const TETCCalibPara &Para,
                                    const kv::TETCCalibTable &Table) {
    std::string Problem = EtcParametersProblem(Para);
    if (Problem.empty()) Problem = EtcTableProblem(Table);
    return SaveCalibration(
        Index, Problem,
        [&](TCCDSlice &Band) {
            const kv::TSpectrometerProperty Before = Band.Calibration();
            if (Band.SetETCCalPara(Para) != Success) return Failure;
            if (Band.SetETCCalData(Table) == Success) return Success;
            Band.RestoreCalibration(Before);
            return Failure;
        },
        [&](const SliceGeometry &Band, bool Ready) {
            return Store_->SaveEtc(Index, Band, Para, Table, Ready);
        });
}

TResult TCamera::SaveRRCCalPara(std::int32_t Index, const kv::TRRCCalib &Para) {
    return SaveCalibration(
        Index, RrcProblem(Para, Sensor_.PixelCount), [](TCCDSlice &) { return Success; },
        [&](const SliceGeometry &Band, bool Ready) {
            return Store_->SaveRrc(Index, Band, Para, Ready);
        });
}

TResult TCamera::SaveAICCalPara(std::int32_t Index, const kv::TAICCalib &Para) {
    return SaveCalibration(
        Index, AicProblem(Para, Sensor_.PixelCount),
        [&](TCCDSlice &Band) { return Band.SetAICCalPara(Para); },
        [&](const SliceGeometry &Band, bool Ready) {
            return Store_->SaveAic(Index, Band, Para, Ready);
        });
}

TResult TCamera::SetActive(bool On) {
    RestartAverage();
    if (!EngineRunning_ || Lost_) return Failure;
    const bool Switched =
        EngineResult(Link_.ActiveDeviceInWorkingSet(DeviceNo(), On ? 1 : 0)) == Success;
    Active_ = Switched && On;
    return Switched ? Success : Failure;
}

TResult TCamera::SetWorkMode(int Mode) {
    RestartAverage();
    if (!Ready()) return Failure;
    // Stored as sent: the exposure setter sends the stored byte again.
    const std::uint8_t Sent = Mode == 1 ? 1 : 0;
    const TResult Result = EngineResult(Link_.SetCameraWorkMode(DeviceNo(), Sent));
    if (Result == Success) WorkMode_ = Sent;
    return Result;
}

std::int32_t TCamera::SetExposureTime(std::int32_t Time) {
    RestartAverage();
    if (!Ready()) return Failure;
    std::int32_t Value = std::clamp(Time, ExposureLimits_.Min, ExposureLimits_.Max);
    Value -= Value % ExposureLimits_.Step;
    std::int32_t Result = Failure;
    if (EngineResult(Link_.SetExposureTime(DeviceNo(), Value, 0)) == Success) {
        // The last average shows the earlier exposure: from now on a fetch
        // waits for one of the new exposure instead of handing that one out.
        if (Value != Exposure_) FrameReady_ = false;
        Exposure_ = Value;
        Result = Value;
    }
    Link_.SetCameraWorkMode(DeviceNo(), WorkMode_);
    return Result;
}

std::int32_t TCamera::SetFrameTime(std::int32_t Time) {
    RestartAverage();
    if (!Ready()) return Failure;
    std::int32_t Value = std::max(Time, FrameTimeLimits_.Min);
    Value -= Value % FrameTimeLimits_.Step;
    if (EngineResult(Link_.SetFrameTime(DeviceNo(), Value)) != Success) return Failure;
    FrameTime_ = Value;
    return Value;
}

TResult TCamera::SetGains() {
    RestartAverage();
    if (!Ready()) return Failure;
    return EngineResult(Link_.SetGains(DeviceNo(), GainR_, GainG_, GainB_));
}

TResult TCamera::SetOBDarkCompensation(std::int32_t Value) {
    RestartAverage();
    if (!Ready() || Value < 0) return Failure;
    const TResult Result = EngineResult(Link_.SetOBDarkCompensation(DeviceNo(), Value));
    if (Result == Success) OBDarkCompensation_ = Value;
    return Result;
}

TResult TCamera::SetGPIOConfig(std::uint8_t Mask) {
    if (!Ready()) return Failure;
    return EngineResult(Link_.SetGPIOConifg(DeviceNo(), Mask));
}

TResult TCamera::SetGPIOInOut(std::uint8_t Outputs, std::uint8_t *Inputs) {
    if (!Ready() || !Inputs) return Failure;
    return EngineResult(Link_.SetGPIOInOut(DeviceNo(), Outputs, Inputs));
}

TResult TCamera::SoftTrigger() {
    if (Lost_) return Failure;
    return EngineResult(Link_.SetSoftTrigger(DeviceNo()));
}

TResult TCamera::SetAverageFrameNum(std::int32_t Count) {
    if (Lost_ || Count > MaxAverageFrameNum) return Failure;
    RestartAverage();
    if (Count > 0) AverageFrameNum_ = Count;
    return Success;
}

void TCamera::MarkLost() {
    Lost_ = true;
    FrameReady_ = false;
}

void TCamera::ResetForGrab() {
    if (!Active_) return;
    RestartAverage();
    FrameReady_ = false;
    SetWorkMode(WorkMode_);
}

void TCamera::ApplySettings() {
    if (!EngineRunning_ || !Active_) return;
    // Each setting stands alone: a camera type that refuses one still gets the rest.
    SetWorkMode(WorkMode_);
    SetExposureTime(Exposure_);
    SetGains();
    SetFrameTime(FrameTime_);
    SetOBDarkCompensation(OBDarkCompensation_);
}

bool TCamera::AcceptsFrame(std::int32_t Column, std::int32_t ExposureField) const {
    return Column == Sensor_.PixelCount &&
           std::int64_t{ExposureField} * EngineExposure_.Step == Exposure_;
}

void TCamera::TakeFrame(std::int32_t Column, const TProcessedDataProperty &Attributes,
                        const std::uint16_t *Data, TSpectrometerMsgHooker MsgHooker,
                        TFrameRecordSlots &Shared) {
    if (Lost_ || !Data || !AcceptsFrame(Column, Attributes.ExposureTime)) return;
    if (Exposure_ > LongExposure) {
        CallHost(MsgHooker, 0, Pack16(Slot_, 0), Pack16(AverageFrameNum_, CurrentFrame_), 0);
        // The host may have set another exposure from inside its callback.
        if (!AcceptsFrame(Column, Attributes.ExposureTime)) return;
    }
    Accumulate(Attributes, Data, Shared);
}

void TCamera::Accumulate(const TProcessedDataProperty &Attributes, const std::uint16_t *Data,
                         TFrameRecordSlots &Shared) {
    const std::span<double> Row(AccumArray_.data(), static_cast<std::size_t>(Sensor_.PixelCount));
    if (CurrentFrame_ == 1) {
        AverageExposure_ = Exposure_;
        TriggerSum_ = SaturationSum_ = LightShieldSum_ = 0;
        // Frames only ever fill row 0; the other rows stay zero.
        std::fill(Row.begin(), Row.end(), 0.0);
    }
    const std::int32_t LightShield = Attributes.LightShieldAverageValue;
    TriggerSum_ += Attributes.TriggerOccurred;
    SaturationSum_ += Attributes.OverSaturated;
    LightShieldSum_ += LightShield;

    const TCCDSlice *First = Slice(1);
    const double Dark = First && First->AutoDark() ? LightShield : 0.0;
    for (std::size_t i = 0; i < Row.size(); ++i) Row[i] += Data[i] - Dark;

    if (CurrentFrame_ >= AverageFrameNum_)
        CompleteAverage(Attributes, Shared);
    else
        ++CurrentFrame_;
}

void TCamera::CompleteAverage(const TProcessedDataProperty &Attributes, TFrameRecordSlots &Shared) {
    FrameProperty_.ExposureTime = AverageExposure_;
    FrameProperty_.TimeStamp = Attributes.TimeStamp;
    FrameProperty_.TriggerEventCount = Attributes.TriggerEventCount;
    FrameProperty_.TriggerOccurred = TriggerSum_ > 0 ? 1 : 0;
    FrameProperty_.OverSaturated = SaturationSum_ > 0 ? 1 : 0;
    FrameProperty_.LightShieldAverageValue =
        static_cast<std::int32_t>(LightShieldSum_ / AverageFrameNum_);

    const auto Count = static_cast<double>(AverageFrameNum_);
    const std::span<double> Row(AccumArray_.data(), static_cast<std::size_t>(Sensor_.PixelCount));
    for (double &Value : Row) Value /= Count;
    for (const auto &Band : Slices_)
        Band->ProcessFrame(AverageExposure_, GainG_, AccumArray_, Sensor_.PixelCount);

    // The next average starts before the host sees this one, so that a
    // setter called from inside the callback starts it afresh.
    CurrentFrame_ = 1;
    FrameReady_ = true;
    Shared.fill(nullptr);
    for (std::size_t k = 0; k < Slices_.size(); ++k) Shared[k] = Slices_[k]->Frame();
    CallHost(FrameHooker_, 1, Sensor_.PixelCount, &FrameProperty_, Shared.data(),
             KV_FRAME_RECORD_SLOTS - 1);
}

} // namespace quellan
