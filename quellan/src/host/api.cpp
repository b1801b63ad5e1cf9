// The KVLYN_ exports: argument checks, then the call into the device
// manager, a camera or a slice. No exception leaves the library: every export
// returns its failure value instead. Results become the interface's numbers
// here and nowhere else.
#include <algorithm>
#include <cstring>
#include <span>

#include "colour_results.h"
#include "host_records.h"
#include "kv_lparray.h"
#include "kvlyn.h"
#include "library.h"
#include "result.h"

using quellan::CameraManager;
using quellan::Failure;
using quellan::Success;
using quellan::TCamera;
using quellan::TCCDSlice;
using quellan::TResult;

namespace {

// The interface's number for a result.
constexpr std::int32_t ToC(TResult Result) { return static_cast<std::int32_t>(Result); }

// The catch-all guard around each export: Run's result, or FailureValue when
// anything throws. Run answers with a TResult, or with the interface's value
// where it gives a count, a value or a flag.
template <class Body> std::int32_t Guarded(TResult FailureValue, Body Run) noexcept {
    try {
        return ToC(Run());
    } catch (...) {
        return ToC(FailureValue);
    }
}

template <class Body> std::int32_t GuardedValue(std::int32_t FailureValue, Body Run) noexcept {
    try {
        return Run();
    } catch (...) {
        return FailureValue;
    }
}

TCamera *CameraOf(std::int32_t Dev) { return CameraManager().Camera(Dev); }

TCCDSlice *SliceOf(std::int32_t Dev, std::int32_t Slice) {
    TCamera *Cam = CameraOf(Dev);
    return Cam ? Cam->Slice(Slice) : nullptr;
}

// The camera when the engine runs; the setters that talk to the device need it.
TCamera *RunningCameraOf(std::int32_t Dev) {
    return CameraManager().Running() ? CameraOf(Dev) : nullptr;
}

// At most 16 characters and a NUL.
void CopyName(const std::string &Name, char *Out) {
    const std::size_t Length = std::min<std::size_t>(Name.size(), 16);
    std::memcpy(Out, Name.data(), Length);
    Out[Length] = '\0';
}

// The slice's frame record once its camera has a frame ready (after
// delivering frames for a while when Wait is set); nullptr otherwise. Prop,
// when given, receives the frame's property whenever a frame is ready.
TFrameArrayRecord *FetchFrame(std::int32_t Dev, std::int32_t Slice, std::int32_t Wait,
                              TSpectrometerFrameProperty *Prop = nullptr) {
    TCamera *Cam = CameraManager().FrameReadyCamera(Dev, Wait != 0);
    if (!Cam) return nullptr;
    if (Prop) *Prop = Cam->FrameProperty();
    TCCDSlice *Band = Cam->Slice(Slice);
    return Band ? Band->Frame() : nullptr;
}

// A host array of PixelCount values received as a length-prefixed array.
bool HoldsPixelCount(const double *Coefs, std::int32_t PixelCount) {
    return kv_lparray_count(Coefs) == PixelCount;
}

// A colour result of the host's spectrum (PixelCount reals) on the slice's
// colour grid: Write computes the result and stores it in the outputs, which
// nothing touches when the slice, the spectrum or the result is missing.
template <class Writer>
TResult ColourResult(std::int32_t Dev, std::int32_t Slice, const double *Spectrum, Writer Write) {
    TCCDSlice *Band = SliceOf(Dev, Slice);
    if (!Band || !Spectrum) return Failure;
    Write(quellan::ColourGrid(
        std::span<const double>(Spectrum, static_cast<std::size_t>(Band->PixelCount())),
        Band->Calibration().WavCalPara));
    return Success;
}

} // namespace

extern "C" {

// ---- Initialisation and callbacks

std::int32_t KVLYN_InitDevice(std::int32_t ParentHandle) {
    return GuardedValue(ToC(Failure), [&] {
        const std::int32_t Result = CameraManager().InitDevice(ParentHandle);
        if (CameraManager().State() != quellan::TManagerState::Closed) quellan::CloseAtExit();
        return Result;
    });
}

std::int32_t KVLYN_DeviceInUse(void) {
    return GuardedValue(0, [] { return CameraManager().InUseElsewhere() ? 1 : 0; });
}

std::int32_t KVLYN_UnInitDevice(void) {
    return Guarded(Failure, [] { return CameraManager().UnInitDevice(); });
}

std::int32_t KVLYN_InstallDeviceFrameHooker(std::int32_t Dev, TSpectrometerFrameHooker Hooker) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam) return Failure;
        Cam->InstallFrameHooker(Hooker);
        return Success;
    });
}

std::int32_t KVLYN_InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker Hooker) {
    return Guarded(Failure, [&] {
        CameraManager().InstallUSBDeviceHooker(Hooker);
        return Success;
    });
}

std::int32_t KVLYN_InstallMsgHooker(TSpectrometerMsgHooker Hooker) {
    return Guarded(Failure, [&] {
        CameraManager().InstallMsgHooker(Hooker);
        return Success;
    });
}

// ---- Grabbing

std::int32_t KVLYN_StartFrameGrab(std::int32_t Mode) {
    return Guarded(Failure, [&] { return CameraManager().StartFrameGrab(Mode); });
}

std::int32_t KVLYN_StartFreshFrameGrab(std::int32_t Mode) {
    return Guarded(Failure, [&] { return CameraManager().StartFrameGrab(Mode, true); });
}

std::int32_t KVLYN_StopFrameGrab(void) {
    return Guarded(Failure, [] { return CameraManager().StopFrameGrab(); });
}

// ---- Device queries

std::int32_t KVLYN_GetDeviceModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !ModuleNo || !SerialNo) return Failure;
        CopyName(Cam->ModuleName(), ModuleNo);
        CopyName(Cam->SerialNo(), SerialNo);
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceProperty(std::int32_t Dev, TDeviceProperty *Property) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Property) return Failure;
        *Property = Cam->Property();
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceType(std::int32_t Dev) {
    return GuardedValue(ToC(Failure), [&] {
        TCamera *Cam = CameraOf(Dev);
        return Cam ? Cam->DeviceType() : ToC(Failure);
    });
}

std::int32_t KVLYN_GetDeviceExposureTimeProperty(std::int32_t Dev, std::int32_t *Min,
                                                 std::int32_t *Max, std::int32_t *Step) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Min || !Max || !Step) return Failure;
        *Min = Cam->MinExposureTime();
        *Max = Cam->MaxExposureTime();
        *Step = Cam->ExposureTimeStep();
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceCCDSize(std::int32_t Dev, std::int32_t *Width, std::int32_t *Height) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Width || !Height) return Failure;
        *Width = Cam->PixelCount();
        *Height = Cam->RowCount();
        return Success;
    });
}

// ---- Device settings

std::int32_t KVLYN_SetDeviceActiveStatus(std::int32_t Dev, std::int32_t Active) {
    return Guarded(Failure, [&] { return CameraManager().SetActiveStatus(Dev, Active != 0); });
}

static_assert(quellan::MaxAverageFrameNum == KVLYN_MAX_AVERAGE_FRAME_NUM);

std::int32_t KVLYN_SetDeviceAverageFrameNum(std::int32_t Dev, std::int32_t FrameNum) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        return Cam ? Cam->SetAverageFrameNum(FrameNum) : Failure;
    });
}

std::int32_t KVLYN_SetDeviceWorkMode(std::int32_t Dev, std::int32_t Mode) {
    return Guarded(Failure, [&] {
        TCamera *Cam = RunningCameraOf(Dev);
        return Cam ? Cam->SetWorkMode(Mode & 0xFF) : Failure;
    });
}

std::int32_t KVLYN_SetDeviceSoftTrigger(std::int32_t Dev) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        return Cam ? Cam->SoftTrigger() : Failure;
    });
}

std::int32_t KVLYN_SetDeviceExposureTime(std::int32_t Dev, std::int32_t Exposure) {
    return GuardedValue(ToC(Failure), [&] {
        TCamera *Cam = RunningCameraOf(Dev);
        return Cam ? Cam->SetExposureTime(Exposure) : ToC(Failure);
    });
}

std::int32_t KVLYN_SetDeviceGPIOConfig(std::int32_t Dev, std::int32_t Config) {
    return Guarded(Failure, [&] {
        TCamera *Cam = RunningCameraOf(Dev);
        return Cam ? Cam->SetGPIOConfig(static_cast<std::uint8_t>(Config & 0xFF)) : Failure;
    });
}

std::int32_t KVLYN_SetDeviceGPIOInOut(std::int32_t Dev, std::int32_t Outputs,
                                      std::uint8_t *Inputs) {
    return Guarded(Failure, [&] {
        TCamera *Cam = RunningCameraOf(Dev);
        if (!Inputs || !Cam) return Failure;
        return Cam->SetGPIOInOut(static_cast<std::uint8_t>(Outputs & 0xFF), Inputs);
    });
}

// ---- Calibration: get, status, save

namespace {

// Copies one of the camera's load texts as the two calibration-report
// functions describe.
std::int32_t CopyCalibrationText(std::int32_t Dev, char *Text, std::int32_t Size,
                                 const std::string &(TCamera::*Which)() const) {
    return GuardedValue(-1, [&]() -> std::int32_t {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam) return -1;
        const std::string &Report = (Cam->*Which)();
        if (Text && Size > 0) {
            const std::size_t Length = std::min(Report.size(), static_cast<std::size_t>(Size) - 1);
            std::memcpy(Text, Report.data(), Length);
            Text[Length] = '\0';
        }
        return static_cast<std::int32_t>(std::min<std::size_t>(Report.size(), INT32_MAX));
    });
}

} // namespace

std::int32_t KVLYN_GetDeviceCalibrationReport(std::int32_t Dev, char *Text, std::int32_t Size) {
    return CopyCalibrationText(Dev, Text, Size, &TCamera::CalibrationReport);
}

std::int32_t KVLYN_GetDeviceCalibrationNotes(std::int32_t Dev, char *Text, std::int32_t Size) {
    return CopyCalibrationText(Dev, Text, Size, &TCamera::CalibrationNotes);
}

std::int32_t KVLYN_GetDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice,
                                                   double **Coefs) {
    return Guarded(Failure, [&] {
        if (!Coefs) return Failure;
        *Coefs = nullptr;
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Band) return Failure;
        const TWavCalibPara &Wav = Band->Calibration().WavCalPara;
        if (!Wav.Valid) return Failure;
        // A[0..3] and B[0..3] lie back to back: the eight reals the host
        // reads (the interface's pointer has no const).
        *Coefs = const_cast<double *>(Wav.A);
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                   TETCCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Para || !Band) return Failure;
        const TETCCalibPara &Etc = Band->Calibration().ETCCalPara;
        Para->Valid = 0;
        if (Etc.Valid) {
            Para->Valid = 1;
            Para->Slope = Etc.Slope;
            Para->Degree = Etc.Degree;
            std::copy_n(Etc.Coefs, std::min<int>(Etc.Degree, quellan::MaxEtcDegree), Para->Coefs);
        }
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerRRCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                   TRRCCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Para || !Band) return Failure;
        // Relative-response coefficients are stored, never held here.
        Para->Valid = 0;
        return HoldsPixelCount(Para->Coefs, Band->PixelCount()) ? Success : Failure;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice,
                                                   TAICCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Para || !Band) return Failure;
        Para->Valid = 0;
        if (!HoldsPixelCount(Para->Coefs, Band->PixelCount())) return Failure;
        const kv::TAICCalib &Aic = Band->Calibration().AICCalPara;
        if (Aic.Valid) {
            std::copy(Aic.Coefs.begin(), Aic.Coefs.end(), Para->Coefs);
            Para->UnitIndex = Aic.UnitIndex;
            Para->Valid = 1;
        }
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerAutoDarkStatus(std::int32_t Dev, std::int32_t Slice) {
    return GuardedValue(ToC(Failure), [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        return Band ? (Band->AutoDark() ? 1 : 0) : ToC(Failure);
    });
}

std::int32_t KVLYN_SetDeviceSpectrometerAutoDarkStatus(std::int32_t Dev, std::int32_t Slice,
                                                       std::int32_t On) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Band) return Failure;
        Band->SetAutoDark(On != 0);
        return Success;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerETCStatus(std::int32_t Dev, std::int32_t Slice) {
    return GuardedValue(ToC(Failure), [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        return Band ? (Band->ETCStatus() ? 1 : 0) : ToC(Failure);
    });
}

std::int32_t KVLYN_SetDeviceSpectrometerETCStatus(std::int32_t Dev, std::int32_t Slice,
                                                  std::int32_t On) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        return Band ? Band->SetETCStatus(On != 0) : Failure;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerRRCStatus(std::int32_t Dev, std::int32_t Slice) {
    return GuardedValue(ToC(Failure), [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        return Band ? (Band->RRCStatus() ? 1 : 0) : ToC(Failure);
    });
}

std::int32_t KVLYN_SetDeviceSpectrometerRRCStatus(std::int32_t Dev, std::int32_t Slice,
                                                  std::int32_t On) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        return Band ? Band->SetRRCStatus(On != 0) : Failure;
    });
}

std::int32_t KVLYN_SetDeviceSpectrometerDarkData(std::int32_t Dev, std::int32_t Slice,
                                                 const double *Dark) {
    return Guarded(Failure, [&] {
        TCCDSlice *Band = SliceOf(Dev, Slice);
        if (!Dark || !Band) return Failure;
        return Band->SetDarkData(
            std::span<const double>(Dark, static_cast<std::size_t>(Band->PixelCount())));
    });
}

std::int32_t KVLYN_SetDeviceSpectrometerSoftBlackLevel(std::int32_t, std::int32_t, std::int32_t) {
    return ToC(Failure);
}

std::int32_t KVLYN_SaveDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice,
                                                    const double *Coefs) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Coefs) return Failure;
        return Cam->SaveWavCalPara(
            Slice, quellan::WavelengthFromHost(std::span<const double, 8>(Coefs, 8)));
    });
}

std::int32_t KVLYN_SaveDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                    const TETCCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Para) return Failure;
        return Cam->SaveETCCalPara(Slice, *Para);
    });
}

std::int32_t KVLYN_SaveDeviceSpectrometerETCCalData(std::int32_t Dev, std::int32_t Slice,
                                                    const TETCCalibData *Data) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Data) return Failure;
        const auto Table = quellan::EtcTableFromHost(*Data);
        return Table ? Cam->SaveETCCalData(Slice, *Table) : Failure;
    });
}

std::int32_t KVLYN_SaveDeviceSpectrometerETCCalibration(std::int32_t Dev, std::int32_t Slice,
                                                        const TETCCalibPara *Para,
                                                        const TETCCalibData *Data) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Para || !Data) return Failure;
        const auto Table = quellan::EtcTableFromHost(*Data);
        return Table ? Cam->SaveETCCalibration(Slice, *Para, *Table) : Failure;
    });
}

std::int32_t KVLYN_SaveDeviceSpectrometerRRCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                    const TRRCCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Para) return Failure;
        const auto Rrc = quellan::RrcFromHost(*Para, Cam->PixelCount());
        return Rrc ? Cam->SaveRRCCalPara(Slice, *Rrc) : Failure;
    });
}

std::int32_t KVLYN_SaveDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice,
                                                    const TAICCalibPara *Para) {
    return Guarded(Failure, [&] {
        TCamera *Cam = CameraOf(Dev);
        if (!Cam || !Para) return Failure;
        const auto Aic = quellan::AicFromHost(*Para, Cam->PixelCount());
        return Aic ? Cam->SaveAICCalPara(Slice, *Aic) : Failure;
    });
}

// ---- Frame data

std::int32_t KVLYN_GetDeviceSpectrometerFrameData(std::int32_t Dev, std::int32_t Slice,
                                                  std::int32_t Wait, TFrameArrayRecord **Frame) {
    return Guarded(Failure, [&] {
        if (!Frame) return Failure;
        *Frame = nullptr;
        *Frame = FetchFrame(Dev, Slice, Wait);
        return *Frame ? Success : Failure;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerFrameDataEx(std::int32_t Dev, std::int32_t Slice,
                                                    std::int32_t Wait, std::int32_t Kind,
                                                    double **Data) {
    return GuardedValue(0, [&] {
        if (!Data) return 0;
        *Data = nullptr;
        if (Kind < 0 || Kind > 2) return 0;
        const TFrameArrayRecord *Record = FetchFrame(Dev, Slice, Wait);
        if (!Record) return 0;
        *Data = Kind == 0 ? Record->Raw : Kind == 1 ? Record->Calib : Record->AbsIrrad;
        return *Data ? 1 : 0;
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerFrameDataProperty(std::int32_t Dev, std::int32_t Slice,
                                                          std::int32_t Wait,
                                                          TSpectrometerFrameProperty *Prop,
                                                          TFrameArrayRecord **Frame) {
    return Guarded(Failure, [&] {
        if (!Prop || !Frame) return Failure;
        *Frame = nullptr;
        *Frame = FetchFrame(Dev, Slice, Wait, Prop);
        return *Frame ? Success : Failure;
    });
}

// ---- Colour results

std::int32_t KVLYN_GetDeviceSpectrometerCIE1931Coords(std::int32_t Dev, std::int32_t Slice,
                                                      const double *Spectrum, double *x,
                                                      double *y) {
    return Guarded(Failure, [&] {
        if (!x || !y) return Failure;
        return ColourResult(Dev, Slice, Spectrum, [&](const kv::TColorGrid &Grid) {
            const quellan::TChromaticity Coords = quellan::CIE1931Coords(Grid);
            *x = Coords.First;
            *y = Coords.Second;
        });
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerCIE1976Coords(std::int32_t Dev, std::int32_t Slice,
                                                      const double *Spectrum, double *u,
                                                      double *v) {
    return Guarded(Failure, [&] {
        if (!u || !v) return Failure;
        return ColourResult(Dev, Slice, Spectrum, [&](const kv::TColorGrid &Grid) {
            const quellan::TChromaticity Coords = quellan::CIE1976Coords(Grid);
            *u = Coords.First;
            *v = Coords.Second;
        });
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerCCT(std::int32_t Dev, std::int32_t Slice,
                                            const double *Spectrum, std::int32_t *Cct) {
    return Guarded(Failure, [&] {
        if (!Cct) return Failure;
        return ColourResult(Dev, Slice, Spectrum, [&](const kv::TColorGrid &Grid) {
            *Cct = quellan::CorrelatedColourTemperature(Grid);
        });
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerCRIs(std::int32_t Dev, std::int32_t Slice,
                                             const double *Spectrum, double *Cri) {
    return Guarded(Failure, [&] {
        if (!Cri) return Failure;
        return ColourResult(Dev, Slice, Spectrum, [&](const kv::TColorGrid &Grid) {
            const auto Indices = quellan::ColourRenderingIndices(Grid);
            std::copy(Indices.begin(), Indices.end(), Cri);
        });
    });
}

std::int32_t KVLYN_GetDeviceSpectrometerCIEPara(std::int32_t Dev, std::int32_t Slice,
                                                std::int32_t Flags, const double *Spectrum,
                                                std::int32_t *Out) {
    return Guarded(Failure, [&] {
        if (!Out) return Failure;
        return ColourResult(Dev, Slice, Spectrum, [&](const kv::TColorGrid &Grid) {
            const std::vector<std::int32_t> Packed = quellan::CIEParameters(Flags, Grid);
            std::copy(Packed.begin(), Packed.end(), Out);
        });
    });
}

} // extern "C"
