// The two-column lamp tables of the text-table importer, from arbitrary
// text, for a row limit taken from the input's last bytes. A table that is
// taken has matching columns of finite numbers within the limit, its first
// column ascends, and written back as "a, b" rows it reads the same.
#include "fuzz_support.h"

#include "table_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using kv::fuzz::Require;

bool AllFinite(const std::vector<double> &Values) {
    for (const double v : Values)
        if (!std::isfinite(v)) return false;
    return true;
}

// The shortest text that reads back as Value.
std::string Shortest(double Value) {
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, Value);
    return std::string(text, r.ptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const auto maxRows = input.ConsumeIntegralInRange<std::size_t>(0, 400);
    const std::string text = input.ConsumeRemainingBytesAsString();
    const cx::TwoColumnTable table = cx::ParseTwoColumnTable(text, maxRows);
    if (!table.Error.empty()) return 0;
    Require(!table.First.empty() && table.First.size() <= maxRows, "a table has 1..MaxRows rows");
    Require(table.Second.size() == table.First.size(), "both columns have every row");
    Require(AllFinite(table.First) && AllFinite(table.Second), "a table holds finite numbers");
    for (std::size_t i = 1; i < table.First.size(); ++i)
        Require(table.First[i] > table.First[i - 1], "the first column ascends");
    std::string written = "nm, value\n";
    for (std::size_t i = 0; i < table.First.size(); ++i)
        written += Shortest(table.First[i]) + ", " + Shortest(table.Second[i]) + "\n";
    const cx::TwoColumnTable again = cx::ParseTwoColumnTable(written, maxRows);
    Require(again.Error.empty() && again.First == table.First && again.Second == table.Second,
            "a table written back reads the same");
    return 0;
}
