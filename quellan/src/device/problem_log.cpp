#include "problem_log.h"

#include <cstdio>

namespace quellan {

void LogProblems(std::string_view Device, const std::vector<std::string> &Problems) {
    for (const std::string &Problem : Problems)
        std::fprintf(stderr, "quellan: %.*s: %s\n", static_cast<int>(Device.size()), Device.data(),
                     Problem.c_str());
}

} // namespace quellan
