// Starts the program in the current folder as lumeris does, on the real
// spectrometer library, prints what the main window shows and closes it.
// Messages go to stderr, so nothing waits for a user.
#include "app_globals.h"
#include "dm_invisual.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "key_routes.h"
#include "program.h"

#include <QApplication>
#include <QLabel>
#include <QMenuBar>

#include <iostream>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    lumeris::test::StderrUserMessages messages;
    lumeris::test::FakeDialogRunner dialogs;
    lumeris::test::FakeShell shell;
    lumeris::SystemClock clock;
    const lumeris::AppContext context{lumeris::QuellanLibrary(), messages, dialogs, shell, clock};
    lumeris::AppGlobals globals;
    return lumeris::RunProgram(globals, context, [&](lumeris::TFrmMain &w) {
        QStringList menus;
        for (const QAction *a : w.menuBar()->actions()) menus << lumeris::WithoutMnemonic(a->text());
        std::cout << "AppState=" << int(globals.AppState)
                  << " DeviceCount=" << w.findChild<QLabel *>("StatusPaneSpectrometerNum")->text().toStdString()
                  << " Menu=" << menus.join(',').toStdString() << std::endl;
        w.close();
    });
}
