// Starts the program in the current folder as lumeris does, on the real
// spectrometer library, grabs continuously until the device fault is
// reported, then closes the window as a user would after reading the message.
// Messages go to stderr; the frames delivered before the fault to stdout. The
// exit code is the program's own.
#include "app_globals.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "program.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <functional>
#include <iostream>

namespace {

class ClosingMessages final : public lumeris::IUserMessages {
  public:
    void Error(std::string_view Text) override {
        std::cerr << "Error: " << Text << std::endl;
        if (OnError) OnError();
    }
    void Information(std::string_view Text) override { std::cerr << "Information: " << Text << std::endl; }
    std::function<void()> OnError;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    ClosingMessages messages;
    lumeris::test::FakeDialogRunner dialogs;
    lumeris::test::FakeShell shell;
    lumeris::SystemClock clock;
    const lumeris::AppContext context{lumeris::QuellanLibrary(), messages, dialogs, shell, clock};
    lumeris::AppGlobals globals;
    int frames = 0;
    return lumeris::RunProgram(globals, context, [&](lumeris::TFrmMain &w) {
        QObject::connect(&w, &lumeris::TFrmMain::frameDispatched, &w, [&frames] { ++frames; });
        messages.OnError = [&] {
            std::cout << "frames=" << frames << std::endl;
            QTimer::singleShot(0, &w, [&w] { w.close(); });
        };
        w.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
    });
}
