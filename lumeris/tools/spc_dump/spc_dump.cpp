// spc_dump: writes the parts of an SPC file as text files, for looking into
// exported files. Usage: spc_dump FILE.spc [FOLDER]; the folder defaults to
// FILE_dump beside the file and is created when missing.
#include "spc_file.h"

#include <exception>
#include <filesystem>
#include <iostream>

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::cerr << "usage: spc_dump FILE.spc [FOLDER]\n";
        return 2;
    }
    const std::filesystem::path file = argv[1];
    std::filesystem::path folder = argc == 3 ? std::filesystem::path(argv[2]) : file;
    if (argc == 2) folder += "_dump";
    try {
        lumeris::DumpSPC(file, folder, [](std::string_view Text) { std::cerr << Text << '\n'; });
    } catch (const std::exception &e) {
        std::cerr << "spc_dump: " << file.string() << ": " << e.what() << '\n';
        return 1;
    }
    std::cout << folder.string() << '\n';
    return 0;
}
