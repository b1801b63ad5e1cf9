/*
 * Implements IQuellan by passing each call to the KVLYN_ function of the same name, with arguments
 * and result unchanged. The facade holds no state and checks nothing, so the rules on call order,
 * threads and pointer lifetimes are those of the library itself. Code that needs the library asks
 * QuellanLibrary() for the one shared object and sees only the interface, since quellan_api.h does
 * not include kvlyn.h.
 */
#include "quellan_api.h"

#include "kvlyn.h"

namespace lumeris {
namespace {

// Lives in the unnamed namespace, so other source files reach it only through QuellanLibrary(). It
// has no data members; a call missing here would leave the class abstract, and the static object
// at the end would not compile.
class QuellanLibraryFacade final : public IQuellan {
  public:
    // The handle is a 32-bit integer all the way down, so a caller with a wider native handle has
    // to narrow it beforehand.
    std::int32_t InitDevice(std::int32_t ParentHandle) override { return KVLYN_InitDevice(ParentHandle); }
    std::int32_t UnInitDevice() override { return KVLYN_UnInitDevice(); }
    // The hook goes straight to the library and no copy is kept, so this object cannot tell later
    // which hook is installed, nor put an earlier one back.
    std::int32_t InstallDeviceFrameHooker(std::int32_t Dev, TSpectrometerFrameHooker Hooker) override {
        return KVLYN_InstallDeviceFrameHooker(Dev, Hooker);
    }
    std::int32_t InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker Hooker) override {
        return KVLYN_InstallUSBDeviceHooker(Hooker);
    }
    std::int32_t InstallMsgHooker(TSpectrometerMsgHooker Hooker) override { return KVLYN_InstallMsgHooker(Hooker); }
    std::int32_t DeviceInUse() override { return KVLYN_DeviceInUse(); }
    // A failed start shows only in the returned number; nothing is thrown or tried again here.
    std::int32_t StartFrameGrab(std::int32_t Mode) override { return KVLYN_StartFrameGrab(Mode); }
    // Whatever sets this apart from StartFrameGrab happens in the library: no running grab is
    // stopped here first.
    std::int32_t StartFreshFrameGrab(std::int32_t Mode) override { return KVLYN_StartFreshFrameGrab(Mode); }
    std::int32_t StopFrameGrab() override { return KVLYN_StopFrameGrab(); }
    // Neither buffer is cleared beforehand, so a caller should look at the result before it reads
    // the texts.
    std::int32_t GetDeviceModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) override {
        return KVLYN_GetDeviceModuleNoSerialNo(Dev, ModuleNo, SerialNo);
    }
    std::int32_t GetDeviceProperty(std::int32_t Dev, TDeviceProperty *Property) override {
        return KVLYN_GetDeviceProperty(Dev, Property);
    }
    // Size is not compared with anything, so it must be the true size of the buffer behind Text.
    std::int32_t GetDeviceCalibrationReport(std::int32_t Dev, char *Text, std::int32_t Size) override {
        return KVLYN_GetDeviceCalibrationReport(Dev, Text, Size);
    }
    std::int32_t GetDeviceCalibrationNotes(std::int32_t Dev, char *Text, std::int32_t Size) override {
        return KVLYN_GetDeviceCalibrationNotes(Dev, Text, Size);
    }
    std::int32_t SetDeviceActiveStatus(std::int32_t Dev, std::int32_t Active) override {
        return KVLYN_SetDeviceActiveStatus(Dev, Active);
    }
    std::int32_t SetDeviceAverageFrameNum(std::int32_t Dev, std::int32_t FrameNum) override {
        return KVLYN_SetDeviceAverageFrameNum(Dev, FrameNum);
    }
    std::int32_t SetDeviceWorkMode(std::int32_t Dev, std::int32_t Mode) override {
        return KVLYN_SetDeviceWorkMode(Dev, Mode);
    }
    std::int32_t SetDeviceSoftTrigger(std::int32_t Dev) override { return KVLYN_SetDeviceSoftTrigger(Dev); }
    // Exposure is not scaled or limited, so it must already be in the library's unit.
    std::int32_t SetDeviceExposureTime(std::int32_t Dev, std::int32_t Exposure) override {
        return KVLYN_SetDeviceExposureTime(Dev, Exposure);
    }
    std::int32_t SetDeviceGPIOConfig(std::int32_t Dev, std::int32_t Config) override {
        return KVLYN_SetDeviceGPIOConfig(Dev, Config);
    }
    std::int32_t SetDeviceGPIOInOut(std::int32_t Dev, std::int32_t Outputs, std::uint8_t *Inputs) override {
        return KVLYN_SetDeviceGPIOInOut(Dev, Outputs, Inputs);
    }
    // The coefficients are not copied: the pointer that the library stores through Coefs reaches
    // the caller as it is, and so does any limit on how long it stays valid.
    std::int32_t GetDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice, double **Coefs) override {
        return KVLYN_GetDeviceSpectrometerWavCalPara(Dev, Slice, Coefs);
    }
    std::int32_t GetDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice, TETCCalibPara *Para) override {
        return KVLYN_GetDeviceSpectrometerETCCalPara(Dev, Slice, Para);
    }
    std::int32_t GetDeviceSpectrometerRRCCalPara(std::int32_t Dev, std::int32_t Slice, TRRCCalibPara *Para) override {
        return KVLYN_GetDeviceSpectrometerRRCCalPara(Dev, Slice, Para);
    }
    std::int32_t GetDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice, TAICCalibPara *Para) override {
        return KVLYN_GetDeviceSpectrometerAICCalPara(Dev, Slice, Para);
    }
    // On is passed as given, without being reduced to 0 or 1; the same holds for the two status
    // calls below.
    std::int32_t SetDeviceSpectrometerAutoDarkStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) override {
        return KVLYN_SetDeviceSpectrometerAutoDarkStatus(Dev, Slice, On);
    }
    std::int32_t SetDeviceSpectrometerETCStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) override {
        return KVLYN_SetDeviceSpectrometerETCStatus(Dev, Slice, On);
    }
    std::int32_t SetDeviceSpectrometerRRCStatus(std::int32_t Dev, std::int32_t Slice, std::int32_t On) override {
        return KVLYN_SetDeviceSpectrometerRRCStatus(Dev, Slice, On);
    }
    // Only the address is passed on, so the facade cannot notice an array that is too short.
    std::int32_t SetDeviceSpectrometerDarkData(std::int32_t Dev, std::int32_t Slice, const double *Dark) override {
        return KVLYN_SetDeviceSpectrometerDarkData(Dev, Slice, Dark);
    }
    std::int32_t SetDeviceSpectrometerSoftBlackLevel(std::int32_t Dev, std::int32_t Slice,
                                                     std::int32_t Level) override {
        return KVLYN_SetDeviceSpectrometerSoftBlackLevel(Dev, Slice, Level);
    }
    std::int32_t SaveDeviceSpectrometerWavCalPara(std::int32_t Dev, std::int32_t Slice, const double *Coefs) override {
        return KVLYN_SaveDeviceSpectrometerWavCalPara(Dev, Slice, Coefs);
    }
    std::int32_t SaveDeviceSpectrometerETCCalPara(std::int32_t Dev, std::int32_t Slice,
                                                  const TETCCalibPara *Para) override {
        return KVLYN_SaveDeviceSpectrometerETCCalPara(Dev, Slice, Para);
    }
    std::int32_t SaveDeviceSpectrometerETCCalData(std::int32_t Dev, std::int32_t Slice,
                                                  const TETCCalibData *Data) override {
        return KVLYN_SaveDeviceSpectrometerETCCalData(Dev, Slice, Data);
    }
    // Calls the library's combined function instead of the two saves above in turn, so one result
    // covers both parameters and data.
    std::int32_t SaveDeviceSpectrometerETCCalibration(std::int32_t Dev, std::int32_t Slice, const TETCCalibPara *Para,
                                                      const TETCCalibData *Data) override {
        return KVLYN_SaveDeviceSpectrometerETCCalibration(Dev, Slice, Para, Data);
    }
    std::int32_t SaveDeviceSpectrometerAICCalPara(std::int32_t Dev, std::int32_t Slice,
                                                  const TAICCalibPara *Para) override {
        return KVLYN_SaveDeviceSpectrometerAICCalPara(Dev, Slice, Para);
    }
};

} // namespace

IQuellan &QuellanLibrary() {
    // Built on the first call, which the language makes safe even when several threads arrive at
    // once. Every caller gets the same object and must not delete it.
    static QuellanLibraryFacade facade;
    return facade;
}

} // namespace lumeris
