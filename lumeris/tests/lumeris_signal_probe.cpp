// Starts the program in the current folder as lumeris does, on the real
// spectrometer library, changes the averaging to 7 and grabs continuously;
// at the first frame it prints "grabbing" and goes on until a signal ends
// it. Messages go to stderr. The exit code is the program's own.
#include "app_globals.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "program.h"
#include "spectrometer.h"

#include <QAction>
#include <QApplication>

#include <iostream>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    lumeris::test::StderrUserMessages messages;
    lumeris::test::FakeDialogRunner dialogs;
    lumeris::test::FakeShell shell;
    lumeris::SystemClock clock;
    const lumeris::AppContext context{lumeris::QuellanLibrary(), messages, dialogs, shell, clock};
    lumeris::AppGlobals globals;
    bool told = false;
    return lumeris::RunProgram(globals, context, [&](lumeris::TFrmMain &w) {
        if (!globals.Spectrometer) return;
        globals.Spectrometer->SetAverageFrameNum(7);
        QObject::connect(&w, &lumeris::TFrmMain::frameDispatched, &w, [&told] {
            if (told) return;
            told = true;
            std::cout << "grabbing" << std::endl;
        });
        w.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
    });
}
