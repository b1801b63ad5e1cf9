// The main window on the real spectrometer library over the simulated bus,
// for the end-to-end tests: a working folder of its own with AppData/ and
// Data/, recorded messages, the dialog runner a test chooses, and the
// globals a start of the application works on.
#pragma once

#include "app_globals.h"
#include "frm_main.h"
#include "gui_fakes.h"
#include "sim_camera.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace lumeris::test {

// A runtime folder of the test program's own, so that the single-instance
// lock a test takes is not another program's.
class PrivateRuntimeFolder {
  public:
    PrivateRuntimeFolder() {
        if (Dir_.isValid()) qputenv("XDG_RUNTIME_DIR", Dir_.path().toLocal8Bit());
    }
    bool isValid() const { return Dir_.isValid(); }

  private:
    QTemporaryDir Dir_;
};

template <class DialogRunner = FakeDialogRunner> class SimSession {
  public:
    SimSession() { Restart(); }
    SimSession(const SimSession &) = delete;
    SimSession &operator=(const SimSession &) = delete;

    // Fresh globals in the same working folder, as the next start of the
    // program has them. A window opened before must be gone.
    void Restart() {
        Globals_ = std::make_unique<AppGlobals>();
        Globals_->SetPaths(Folder.Work);
        std::filesystem::create_directories(Globals_->AppDataPath);
        std::filesystem::create_directories(Globals_->DataPath);
    }
    AppGlobals &G() { return *Globals_; }

    // The main window on these globals; Dispatched counts its frames.
    std::unique_ptr<TFrmMain> Open() {
        auto w = std::make_unique<TFrmMain>(Ctx, *Globals_);
        Dispatched = std::make_unique<QSignalSpy>(w.get(), &TFrmMain::frameDispatched);
        return w;
    }

    // The simulated camera of device 1.
    static std::shared_ptr<kvsim::CameraModel> Camera() { return kvsim::cameraAt(kvsim::bus(), 0); }

    WorkFolder Folder;
    FakeUserMessages Messages;
    DialogRunner Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppContext Ctx{QuellanLibrary(), Messages, Dialogs, Shell, Clock};
    std::unique_ptr<QSignalSpy> Dispatched;

  private:
    std::unique_ptr<AppGlobals> Globals_;
};

} // namespace lumeris::test
