// The application's surroundings, made once at start and handed to every
// form: the spectrometer library, message boxes, modal dialogs, the desktop
// and the clock. Tests hand in fakes, so no form blocks or needs a device.
#pragma once

#include "quellan_api.h"
#include "seams.h"

class QDialog;

namespace lumeris {

// Shows a form modally and returns its result: 1 OK, 6 the pixel-mode
// dialog's P7 answer, anything else cancelled.
class IDialogRunner {
  public:
    virtual ~IDialogRunner() = default;
    virtual int Exec(QDialog &Dialog) = 0;
};

struct AppContext {
    IQuellan &Quellan;
    IUserMessages &Messages;
    IDialogRunner &Dialogs;
    IShell &Shell;
    const IClock &Clock;
};

} // namespace lumeris
