// Stand-in for the settings files until they are part of lumeris_core:
// reads nothing, and writes both files empty so that the tests can tell
// whether the window saved its settings.
#include "settings_files.h"

#include <fstream>

namespace lumeris {

void LoadSettings(AppGlobals &) {}

void SaveSettings(const AppGlobals &G) {
    for (const char *name : {PixelModeFileName, ParaFileName}) std::ofstream(G.AppDataPath / name);
}

} // namespace lumeris
