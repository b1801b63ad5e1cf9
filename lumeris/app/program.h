// The program block: start-up checks, the working folders, the version and
// title, the main window and the About box, and the event loop.
#pragma once

#include "app_context.h"

#include <functional>

namespace lumeris {

struct AppGlobals;
class TFrmMain;

// Whether Qt runs its GLib event dispatcher: the spectrometer engine delivers
// frames and device faults through the GLib main context of the thread that
// starts it, which only that dispatcher serves.
bool RunsGlibEventDispatcher();

// Creates the AppData and Data folders of G unless they exist. Reports the
// first one that cannot be made, with the folder and the reason, and returns
// false.
bool CreateAppFolders(const AppGlobals &G, IUserMessages &Messages);

// Removes what saves killed half-way left in the program's folders: the
// stale temporary files in AppData, its device folders and Data.
void RemoveStaleTemporaries(const AppGlobals &G);

// Runs the program in the current folder inside the running QApplication
// and returns its exit code; a failed check or folder ends it, reported,
// with 1 before any window exists. Started, when given, is called with the
// main window once the event loop runs.
int RunProgram(AppGlobals &G, const AppContext &Ctx, const std::function<void(TFrmMain &)> &Started = {});

} // namespace lumeris
