// The main window's start-up with the spectrometer library: device 1 bound
// to a spectrometer object, the reference and dark spectra the settings ask
// for, and the grab state that follows the pixel mode.
#pragma once

#include "app_messages.h"

#include <functional>
#include <string>

namespace lumeris {

struct AppGlobals;
class IQuellan;

// Initialises the library (G.DeviceCount) and, with a device, binds device
// 1 to G's new spectrometer object, whose messages go through Post, and
// installs the frame and fault callbacks. Without a device, or when the
// spectrometer object cannot be made (Report gets the reason), G.AppState
// is the no-device state. A calibration that did not load as stored goes
// to Report; what the library had to say of a sound load goes to Inform.
// Returns whether the library stays initialised and needs UnInitDevice at
// close.
bool InitSpectrometerDevice(IQuellan &Quellan, AppGlobals &G, MessagePoster Post,
                            const std::function<void(std::string)> &Report,
                            const std::function<void(std::string)> &Inform);

// The reference and dark spectra named in the settings, when asked for. A
// missing file is skipped; a file that does not hold one value per pixel
// is refused through Report.
void LoadRefDarkOnStart(AppGlobals &G, const std::function<void(std::string)> &Report);

// Single grabs, or the timed pixel modes' grab; series 1; no parameter
// waiting.
void InitGrabState(AppGlobals &G);

} // namespace lumeris
