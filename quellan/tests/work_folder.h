// Runs a test in a fresh temporary folder as its current directory: the
// library keeps AppData/ there, so tests running side by side never share it.
#pragma once

#include <filesystem>

#include "temp_folder.h"

namespace quellan::test {

class WorkFolder {
public:
    WorkFolder() : Previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(Folder_.Path());
    }
    ~WorkFolder() {
        std::error_code Error;
        std::filesystem::current_path(Previous_, Error);
    }
    WorkFolder(const WorkFolder &) = delete;
    WorkFolder &operator=(const WorkFolder &) = delete;

    const std::filesystem::path &Path() const { return Folder_.Path(); }

private:
    kv::test::TempFolder Folder_;
    std::filesystem::path Previous_;
};

} // namespace quellan::test
