// The application for a soak run (scripts/soak): starts the program in the
// current folder as lumeris does, on the real spectrometer library, and
// grabs continuously at the device's shortest exposure with averaging 1,
// the page named by the first argument shown ("graph", the default,
// "table" or "cie", with the CIE flag on): once grabbing it prints
// "grabbing on the <page> page". A page whose action is disabled (the CIE
// page without a wavelength calibration) or that does not show ends it with
// an error and exit code 2. It answers one command per line on standard
// input, from the GUI thread:
//   ping   "pong <frames dispatched> <refreshes drawn> <page shown>"
//   close  closes the main window as the user does; the program then ends
//          with the application's exit code
// The end of standard input closes the window too. Messages go to stderr,
// so nothing waits for a user.
#include "app_globals.h"
#include "frame_camera_ctrl.h"
#include "frame_display.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "program.h"
#include "spectrometer.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>

#include <unistd.h>

#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>

namespace {

using namespace lumeris;

struct SoakPage {
    const char *Name;
    const char *Action;
    TDisplayPage Page;
};

constexpr SoakPage Pages[] = {
    {"graph", "TBtnViewGraph", TDisplayPage::Graph},
    {"table", "TBtnViewTable", TDisplayPage::Table},
    {"cie", "TBtnViewCIEGraph", TDisplayPage::CIE},
};

// Shows the page; an error when its action is disabled or it does not show.
std::string ShowPage(TFrmMain &W, const std::string &Name) {
    for (const SoakPage &p : Pages) {
        if (Name != p.Name) continue;
        auto *action = W.findChild<QAction *>(QLatin1String(p.Action));
        if (!action || !action->isEnabled()) return "the " + Name + " page's action is disabled";
        action->trigger();
        if (W.FrameDisplay()->Page() != p.Page) return "the " + Name + " page is not shown";
        return {};
    }
    return "no page named " + Name;
}

std::string_view ShownPage(const TFrmMain &W) {
    for (const SoakPage &p : Pages)
        if (W.FrameDisplay()->Page() == p.Page) return p.Name;
    return "none";
}

// The commands of standard input, read as they come without blocking the
// event loop.
class CommandReader {
  public:
    CommandReader(TFrmMain &Window, const std::uint64_t &Frames, const std::uint64_t &Drawn)
        : Window_(Window), Frames_(Frames), Drawn_(Drawn), Notifier_(STDIN_FILENO, QSocketNotifier::Read) {
        QObject::connect(&Notifier_, &QSocketNotifier::activated, &Window_, [this] { Read(); });
    }

  private:
    void Read() {
        char chunk[256];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            Notifier_.setEnabled(false);
            Window_.close();
            return;
        }
        Pending_.append(chunk, static_cast<std::size_t>(n));
        for (std::size_t end; (end = Pending_.find('\n')) != std::string::npos; Pending_.erase(0, end + 1))
            Run(Pending_.substr(0, end));
    }

    void Run(const std::string &Command) {
        if (Command == "ping")
            std::cout << "pong " << Frames_ << ' ' << Drawn_ << ' ' << ShownPage(Window_) << std::endl;
        else if (Command == "close")
            Window_.close();
        else
            std::cerr << "unknown command: " << Command << std::endl;
    }

    TFrmMain &Window_;
    const std::uint64_t &Frames_;
    const std::uint64_t &Drawn_;
    QSocketNotifier Notifier_;
    std::string Pending_;
};

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    const std::string page = argc > 1 ? argv[1] : "graph";
    test::StderrUserMessages messages;
    test::FakeDialogRunner dialogs;
    test::FakeShell shell;
    SystemClock clock;
    const AppContext context{QuellanLibrary(), messages, dialogs, shell, clock};
    AppGlobals globals;
    std::uint64_t frames = 0, drawn = 0;
    std::unique_ptr<CommandReader> commands;
    return RunProgram(globals, context, [&](TFrmMain &w) {
        TSpectrometer *s = globals.Spectrometer.get();
        if (!s || !w.FrameDisplay()) {
            std::cerr << "Error: no spectrometer to grab from" << std::endl;
            QApplication::exit(2);
            return;
        }
        QObject::connect(&w, &TFrmMain::frameDispatched, [&frames] { ++frames; });
        QObject::connect(w.FrameDisplay(), &TFrameDisplay::refreshed, [&drawn] { ++drawn; });
        s->SetAverageFrameNum(1);
        s->SetExposureTime(s->MinExposureTime);
        if (page == "cie") s->SetCIEFlag(true);
        w.FrameDisplay()->CameraCtrl().LoadCameraControls();
        if (const std::string refusal = ShowPage(w, page); !refusal.empty()) {
            std::cerr << "Error: " << refusal << std::endl;
            QApplication::exit(2);
            return;
        }
        w.findChild<QAction *>(QStringLiteral("TBtnGrabContinue"))->trigger();
        commands = std::make_unique<CommandReader>(w, frames, drawn);
        std::cout << "grabbing on the " << page << " page" << std::endl;
    });
}
