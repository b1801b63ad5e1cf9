// The library's one device manager, over the real engine.
#pragma once

#include "camera_manager.h"

namespace quellan {

TCameraManager &CameraManager();

// Makes sure a session the host leaves open is closed at exit, before the
// engine's own objects go. Call once the engine has been initialised: exit
// handlers run in the reverse order of their registration.
void CloseAtExit();

} // namespace quellan
