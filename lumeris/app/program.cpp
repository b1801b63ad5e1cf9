#include "program.h"

#include "about_box.h"
#include "app_globals.h"
#include "app_texts.h"
#include "event_log.h"
#include "frm_main.h"
#include "korvane_messages.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <string>

namespace lumeris {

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
        std::error_code ec;
        std::filesystem::create_directory(folder, ec);
        if (!std::filesystem::is_directory(folder, ec)) {
            Messages.Error(failure);
            return false;
        }
    }
    return true;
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
    G.AppVersion = MakeAppVersion(GetModuleVersion());
    G.AppState = AppStateDevice;
    // The name, not the display name: Qt would append that to every caption.
    QApplication::setApplicationName(QString::fromStdString(ApplicationTitle(G.AppVersion)));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/korvane_logo.svg")));

    AddEvent("Sys : Create Main Form");
    TFrmMain FrmMain(Ctx, G);
    AddEvent("Sys : Create About Box.");
    TAboutBox AboutBox(Ctx, &FrmMain);
    FrmMain.SetAboutBox(&AboutBox);
    AddEvent("Sys : Running.");
    FrmMain.show();
    if (Started) QTimer::singleShot(0, &FrmMain, [&] { Started(FrmMain); });
    return QApplication::exec();
}

} // namespace lumeris
