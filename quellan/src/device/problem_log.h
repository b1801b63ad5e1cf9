// What the library meets and mends on its own (a damaged calibration
// section, a block that falls back to the file's copy, a save step that
// failed) has no place in the KVLYN_ results, so it goes to the standard
// error stream, one line per problem, named after the device.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quellan {

void LogProblems(std::string_view Device, const std::vector<std::string> &Problems);

} // namespace quellan
