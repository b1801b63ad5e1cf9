// lumeris-wavelength-sets FOLDER: puts the fixed wavelength sets into
// FOLDER/WavelengthSets.ini, where the application looks for them (its
// AppData), unless the file is there already.
#include "wavelength_sets.h"

#include <cstdio>
#include <exception>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s APPDATA-FOLDER\n", argv[0]);
        return 2;
    }
    try {
        if (!lumeris::InstallWavelengthSets(argv[1]))
            std::printf("%s/%s is there already; left as it is\n", argv[1], lumeris::WavelengthSetsFileName);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
