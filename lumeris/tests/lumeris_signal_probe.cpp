// Starts the program in the current folder as lumeris does, on the real
// spectrometer library, and waits until a signal ends it. The exit code is
// the program's own.
//   (no argument)     changes the averaging to 7 and grabs continuously; at
//                     the first frame it prints "grabbing". Messages go to
//                     stderr.
//   --message-boxes   the same with message boxes as the user sees them,
//                     which wait for a click.
//   ITEM ETC          the user's settings being averaging 7, auto-dark off
//                     and the ETC correction ETC (0 or 1), opens the tool of
//                     the menu item ITEM, its dialogs run as the user sees
//                     them; once its window shows it prints "open" and the
//                     window's object name.
#include "app_globals.h"
#include "dm_invisual.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "program.h"
#include "qt_seams.h"
#include "spectrometer.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>

namespace {

using namespace lumeris;

void GrabContinuously(TFrmMain &W) {
    auto told = std::make_shared<bool>(false);
    QObject::connect(&W, &TFrmMain::frameDispatched, &W, [told] {
        if (*told) return;
        *told = true;
        std::cout << "grabbing" << std::endl;
    });
    W.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
}

// A modal tool's window shows inside the trigger: told from its event loop.
void OpenTool(TFrmMain &W, const QString &Item) {
    QTimer::singleShot(0, &W, [&W] {
        for (const QWidget *window : QApplication::topLevelWidgets())
            if (window != &W && window->isVisible())
                std::cout << "open " << window->objectName().toStdString() << std::endl;
    });
    W.DMInvisual()->Item(Item.toLatin1().constData())->trigger();
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const bool boxes = args.value(0) == QStringLiteral("--message-boxes");
    const bool tool = args.size() == 2;
    test::StderrUserMessages stderrMessages;
    QtUserMessages boxMessages;
    test::FakeDialogRunner fakeDialogs;
    QtDialogRunner dialogs;
    test::FakeShell shell;
    SystemClock clock;
    const AppContext context{QuellanLibrary(), boxes ? static_cast<IUserMessages &>(boxMessages) : stderrMessages,
                             tool ? static_cast<IDialogRunner &>(dialogs) : fakeDialogs, shell, clock};
    AppGlobals globals;
    return RunProgram(globals, context, [&](TFrmMain &w) {
        TSpectrometer *s = globals.Spectrometer.get();
        if (!s) return;
        s->SetAverageFrameNum(7);
        if (!tool) {
            GrabContinuously(w);
            return;
        }
        s->SetAutoDarkStatus(false);
        s->SetETCStatus(args[1] == QStringLiteral("1"));
        OpenTool(w, args[0]);
    });
}
