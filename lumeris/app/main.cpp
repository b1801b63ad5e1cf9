// Lumeris: the desktop application of the Korvane line-camera spectrometers.
#include "app_globals.h"
#include "program.h"
#include "qt_seams.h"

#include <QApplication>

// The order of the locals matters: globals is destroyed first, while the services and the
// QApplication still exist, and no widget may be created before app.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    lumeris::QtUserMessages messages;
    lumeris::QtDialogRunner dialogs;
    lumeris::QtShell shell;
    lumeris::SystemClock clock;
    const lumeris::AppContext context{lumeris::QuellanLibrary(), messages, dialogs, shell, clock};
    lumeris::AppGlobals globals;
    return lumeris::RunProgram(globals, context);
}
