// The two-column lamp tables of the text-table importer, from arbitrary
// text, for a row limit taken from the input's last bytes. A table that is
// taken has matching columns of finite numbers within the limit, and its
// first column ascends.
#include "fuzz_support.h"

#include "table_parser.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using kv::fuzz::Require;

bool AllFinite(const std::vector<double> &Values) {
    for (const double v : Values)
        if (!std::isfinite(v)) return false;
    return true;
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
    return 0;
}
