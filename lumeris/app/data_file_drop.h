// Files dropped on the main window: only spectrum data files are opened.
#pragma once

#include <filesystem>
#include <vector>

class QMimeData;

namespace lumeris {

// The spectrum data files among Data's URLs, in the order dropped: local
// files (not folders) whose extension is the data files' "kvd" in any
// letter case. Anything else is left out without a word.
std::vector<std::filesystem::path> DroppedDataFiles(const QMimeData &Data);

} // namespace lumeris
