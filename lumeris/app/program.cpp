#include "program.h"

#include "about_box.h"
#include "app_globals.h"
#include "app_texts.h"
#include "event_log.h"
#include "frm_main.h"
#include "korvane_messages.h"
#include "kv_text_files.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <glib-unix.h>

#include <csignal>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace lumeris {

namespace {

// A logout sends SIGHUP or SIGTERM, a terminal SIGINT: each closes the
// program as the user's close does (the main window's close stops the grab
// and writes the settings) instead of ending it on the spot. GLib turns the
// signal into an event on the main loop, where closing is safe.
class CloseOnSignals {
  public:
    CloseOnSignals() {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            Sources_.push_back(g_unix_signal_add(signal, &CloseOnSignals::Quit, this));
    }
    ~CloseOnSignals() {
        for (const guint source : Sources_) g_source_remove(source);
    }
    CloseOnSignals(const CloseOnSignals &) = delete;
    CloseOnSignals &operator=(const CloseOnSignals &) = delete;

    // A signal that came before the main loop ran (in a start-up message's
    // loop) still ends the program.
    bool Requested() const { return Requested_; }

  private:
    // Every event loop ends (a modal dialog's too), so that the window
    // closes once nothing of it is still running.
    static gboolean Quit(gpointer Self) {
        static_cast<CloseOnSignals *>(Self)->Requested_ = true;
        QCoreApplication::exit(0);
        return G_SOURCE_CONTINUE;
    }

    std::vector<guint> Sources_;
    bool Requested_ = false;
};

// A logout has nobody to click a message box away: once a signal has asked
// the program to end, its messages go to stderr and nothing waits.
class MessagesUnlessSignalled final : public IUserMessages {
  public:
    MessagesUnlessSignalled(IUserMessages &Shown, const CloseOnSignals &Signals) : Shown_(Shown), Signals_(Signals) {}
    void Error(std::string_view Text) override {
        if (Signals_.Requested())
            Print("Error", Text);
        else
            Shown_.Error(Text);
    }
    void Information(std::string_view Text) override {
        if (Signals_.Requested())
            Print("Information", Text);
        else
            Shown_.Information(Text);
    }

  private:
    // One line each: the texts break theirs with "\r".
    static void Print(std::string_view Kind, std::string_view Text) {
        std::string line(Text);
        for (char &c : line)
            if (c == '\r') c = ' ';
        std::cerr << Kind << ": " << line << std::endl;
    }

    IUserMessages &Shown_;
    const CloseOnSignals &Signals_;
};

} // namespace

bool RunsGlibEventDispatcher() {
    const QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    return dispatcher && dispatcher->inherits("QEventDispatcherGlib");
}

bool CreateAppFolders(const AppGlobals &G, IUserMessages &Messages) {
    const std::pair<const std::filesystem::path &, std::string_view> folders[] = {
        {G.AppDataPath, msg::CannotCreateAppParaDir},
        {G.DataPath, msg::CannotCreateAppDataDir},
    };
    for (const auto &[folder, failure] : folders) {
        std::error_code made, found;
        std::filesystem::create_directory(folder, made);
        if (std::filesystem::is_directory(folder, found)) continue;
        // The folder and why, so that the user can mend it. (A name with a
        // trailing separator names no file.)
        const std::filesystem::path shown = folder.has_filename() ? folder : folder.parent_path();
        std::error_code other;
        const std::string why = std::filesystem::exists(shown, other) ? "a file of that name is in the way"
                                : made                                ? made.message()
                                                                      : found.message();
        Messages.Error(std::string(failure) + " \"" + shown.string() + "\": " + why + ".");
        return false;
    }
    return true;
}

void RemoveStaleTemporaries(const AppGlobals &G) {
    kv::RemoveStaleTemporaries(G.AppDataPath);
    kv::RemoveStaleTemporaries(G.DataPath);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(G.AppDataPath, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) kv::RemoveStaleTemporaries(it->path());
}

int RunProgram(AppGlobals &G, const AppContext &Ctx, const std::function<void(TFrmMain &)> &Started) {
    if (!RunsGlibEventDispatcher()) {
        Ctx.Messages.Error(text::NoGlibEventLoop);
        return 1;
    }
    try {
        G.SetPaths(std::filesystem::current_path());
    } catch (const std::exception &e) {
        Ctx.Messages.Error(e.what());
        return 1;
    }
    if (!CreateAppFolders(G, Ctx.Messages)) return 1;
    RemoveStaleTemporaries(G);
    G.AppVersion = MakeAppVersion(GetModuleVersion());
    G.AppState = AppStateDevice;
    // The name, not the display name: Qt would append that to every caption.
    QApplication::setApplicationName(QString::fromStdString(ApplicationTitle(G.AppVersion)));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvane_logo.svg")));

    CloseOnSignals closeOnSignals;
    MessagesUnlessSignalled messages(Ctx.Messages, closeOnSignals);
    const AppContext ctx{Ctx.Quellan, messages, Ctx.Dialogs, Ctx.Shell, Ctx.Clock};
    AddEvent("Sys : Create Main Form");
    TFrmMain FrmMain(ctx, G);
    AddEvent("Sys : Create About Box.");
    TAboutBox AboutBox(ctx, &FrmMain);
    FrmMain.SetAboutBox(&AboutBox);
    AddEvent("Sys : Running.");
    FrmMain.show();
    // Without a word the window would look as if no spectrometer were plugged in.
    if (G.AppState != AppStateDevice && Ctx.Quellan.DeviceInUse() == 1)
        QTimer::singleShot(0, &FrmMain, [&messages] { messages.Error(text::DeviceInUse); });
    if (Started) QTimer::singleShot(0, &FrmMain, [&] { Started(FrmMain); });
    if (closeOnSignals.Requested()) return 0;
    return QApplication::exec();
}

} // namespace lumeris
