// The application's surroundings, made once at start and handed to every
// form: the spectrometer library, message boxes, modal dialogs, the desktop
// and the clock. Tests hand in fakes, so no form blocks or needs a device.
#pragma once

#include "quellan_api.h"
#include "seams.h"

namespace lumeris {

struct AppContext {
    IQuellan &Quellan;
    IUserMessages &Messages;
    IDialogRunner &Dialogs;
    IShell &Shell;
    const IClock &Clock;
};

} // namespace lumeris
