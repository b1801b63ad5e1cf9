// The main window over the recording fake library, for the window's tests:
// a working folder of its own, the fakes and the globals the window works on.
#pragma once

#include "app_globals.h"
#include "event_log.h"
#include "fake_quellan.h"
#include "frm_main.h"
#include "gui_fakes.h"

#include <cstring>
#include <filesystem>
#include <memory>

namespace lumeris::test {

// The fake library, also able to refuse the identity read and to mark its
// UnInitDevice in the event log, where the window's own steps are logged.
class TestQuellan final : public FakeQuellan {
  public:
    std::int32_t IdentityResult = 1;
    std::int32_t UnInitDevice() override {
        AddEvent("Test : UnInitDevice");
        return FakeQuellan::UnInitDevice();
    }
    std::int32_t GetDeviceModuleNoSerialNo(std::int32_t Dev, char *Module, char *Serial) override {
        if (IdentityResult == 1) return FakeQuellan::GetDeviceModuleNoSerialNo(Dev, Module, Serial);
        Calls.push_back("GetDeviceModuleNoSerialNo");
        std::memset(Module, 'X', 17); // no terminator: must not be read
        std::memset(Serial, 'Y', 17);
        return IdentityResult;
    }
};

// One test's surroundings: its own working folder with AppData/ and Data/,
// the fakes, and the globals the window works on.
struct Session {
    explicit Session(bool MakeFolders = true) {
        G.SetPaths(Folder.Work);
        G.AppVersion = {1, 2};
        if (MakeFolders) {
            std::filesystem::create_directories(G.AppDataPath);
            std::filesystem::create_directories(G.DataPath);
        }
    }
    std::unique_ptr<TFrmMain> Open() { return std::make_unique<TFrmMain>(Ctx, G); }

    WorkFolder Folder;
    LogWatch Log;
    TestQuellan Quellan;
    FakeUserMessages Messages;
    FakeDialogRunner Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppGlobals G;
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
};

} // namespace lumeris::test
