// The two-column table reader behind CX_OpenTxtFile, without files or
// dialogs so that tests and the fuzzer reach it directly.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cx {

struct TwoColumnTable {
    std::vector<double> First;
    std::vector<double> Second;
    std::string Error; // empty when the table is valid
};

// Reads Text; a table of more than MaxRows rows is refused as soon as the
// row after MaxRows is seen, so nothing grows past MaxRows + 1 rows.
TwoColumnTable ParseTwoColumnTable(std::string_view Text, std::size_t MaxRows);

} // namespace cx
