/*
 * Brings up the library, ties its device 1 to a spectrometer object in the shared globals, then
 * loads stored spectra and sets the initial grab state. LoadRefDarkOnStart dereferences
 * G.Spectrometer, so it may run only once InitSpectrometerDevice has made that object. A true
 * result does not prove this, as it is also returned when no device is found; G.AppState tells the
 * cases apart.
 */
#include "device_startup.h"

#include "app_globals.h"
#include "device_hookers.h"
#include "event_log.h"
#include "korvane_messages.h"
#include "quellan_api.h"
#include "ref_dark_setup.h"
#include "spectrometer.h"

#include <algorithm>
#include <array>
#include <exception>
#include <filesystem>

namespace lumeris {
namespace {

// The text of a NUL-terminated buffer without blanks (or other control
// characters) at either end.
std::string TrimBlanks(const char *Text) {
    std::string s(Text);
    const auto blank = [](unsigned char c) { return c <= ' '; };
    // base() of the reverse search is the position just after the last character kept, so " AB "
    // first becomes " AB" and then "AB". A text of blanks alone ends up empty.
    s.erase(std::find_if_not(s.rbegin(), s.rend(), blank).base(), s.end());
    s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), blank));
    return s;
}

} // namespace

bool InitSpectrometerDevice(IQuellan &Quellan, AppGlobals &G, MessagePoster Post,
                            const std::function<void(std::string)> &Report,
                            const std::function<void(std::string)> &Inform) {
    G.DeviceCount = Quellan.InitDevice(0);
    if (G.DeviceCount < 1) {
        G.AppState = AppStateNoDevice;
        // True even without a device: the library has been initialised, and the caller still has
        // to release it.
        return true;
    }

    std::array<char, 17> module{};
    std::array<char, 17> serial{};
    TDevice device;
    if (Quellan.GetDeviceModuleNoSerialNo(1, module.data(), serial.data()) == 1) {
        // TrimBlanks reads up to a NUL, so the last of the 17 bytes is forced to zero even if the
        // call filled them all.
        module.back() = serial.back() = '\0';
        device.ModuleNo = TrimBlanks(module.data());
        device.SerialNo = TrimBlanks(serial.data());
    } else {
        // Not fatal: the object is still made, with the numbers in device left as they were
        // constructed.
        AddEvent("Main : Cannot read the module and serial numbers of device 1");
    }

    // Without the spectrometer object the window cannot drive the device:
    // release it and carry on as with no device.
    std::string failure;
    try {
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, device, TSpectrometerEnv{Quellan, std::move(Post), G.RefDrkFileCtrl, G.AppDataPath});
    } catch (const std::exception &e) {
        failure = e.what();
    } catch (...) {
        failure = std::string(msg::CannotInitSpectrometer) + "1";
    }
    if (!G.Spectrometer) {
        Report(failure);
        // Released here, so the false result tells the caller not to do it again.
        Quellan.UnInitDevice();
        G.AppState = AppStateNoDevice;
        return false;
    }

    if (!G.Spectrometer->CalibrationMessage.empty()) Report(G.Spectrometer->CalibrationMessage);
    if (!G.Spectrometer->CalibrationNote.empty()) Inform(G.Spectrometer->CalibrationNote);
    Quellan.SetDeviceActiveStatus(1, 1);
    // The hooks go in after the last early return, so a failed start leaves none installed.
    Quellan.InstallDeviceFrameHooker(1, OnDeviceFrame);
    Quellan.InstallUSBDeviceHooker(OnUSBDeviceError);
    return true;
}

void LoadRefDarkOnStart(AppGlobals &G, const std::function<void(std::string)> &Report) {
    TRefDarkSetup setup(*G.Spectrometer, G.RefDrkFileCtrl);
    for (const TRefDarkKind kind : {TRefDarkKind::Reference, TRefDarkKind::Dark}) {
        const std::string name = setup.FileName(kind);
        std::error_code ec;
        // With the error code, exists() gives false on a file system error instead of throwing,
        // and the file is skipped.
        if (!setup.LoadOnStart(kind) || name.empty() || !std::filesystem::exists(name, ec)) continue;
        // Caught inside the loop, so a refused reference file does not keep the dark file from
        // loading.
        try {
            setup.LoadFromFile(kind, name);
        } catch (const std::exception &e) {
            Report(e.what());
        }
    }
}

void InitGrabState(AppGlobals &G) {
    G.GrabMode = GrabModeForPixelMode(G.PixelModeSetting.Mode);
    G.GrabSubMode = TGrabSubMode::Normal;
    // Counted from zero: 0 is series 1.
    G.SeriesIndex = 0;
    G.PendingPara.Changed = false;
}

} // namespace lumeris
