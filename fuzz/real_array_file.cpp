// The real-array text file of reference and dark spectra (and of the legacy
// AIC file): LoadRealArrayFromText and the strict LoadRealArrayFromTextExactly
// on arbitrary content, for a count taken from the input's last bytes; what
// the strict read takes the other reads the same, and what that reads is
// saved and read back.
#include "fuzz_support.h"

#include "kv_text_files.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

using kv::fuzz::Require;

bool SameWithin15Digits(double Read, double Written) {
    if (std::isnan(Written)) return std::isnan(Read);
    if (std::isinf(Written)) return Read == Written;
    return std::fabs(Read - Written) <= 1e-14 * std::fabs(Written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    // Counts beyond the lines of a short file reach no other code.
    const int count = input.ConsumeIntegralInRange(-1, 512);
    const std::size_t room = count < 0 ? 0 : static_cast<std::size_t>(count);
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    const auto file = kv::fuzz::WriteScratchFile("ref.txt", bytes);

    for (const std::string &line : kv::ReadTextLines(file))
        Require(kv::IsValidUtf8(line), "ReadTextLines gives UTF-8");

    std::vector<double> values(room, -1.0);
    const bool read = kv::LoadRealArrayFromText(file, count, values);
    if (count < 0) {
        Require(!read, "a negative count is refused");
        return 0;
    }
    try {
        const std::vector<double> exact = kv::LoadRealArrayFromTextExactly(file, count);
        Require(exact.size() == room, "the strict read gives count values");
        for (const double v : exact)
            Require(std::isfinite(v), "the strict read takes finite values only");
        Require(read && exact == values, "the strict read takes what the lenient one reads");
    } catch (const kv::RealArrayFileError &) {}
    std::vector<double> tooFew(room / 2);
    Require(room == 0 || !kv::LoadRealArrayFromText(file, count, tooFew),
            "a count beyond the array is refused");
    if (!read) return 0;

    kv::SaveRealArrayToText(file, count, values);
    std::vector<double> back(room, -1.0);
    Require(kv::LoadRealArrayFromText(file, count, back), "a saved array reads back");
    for (std::size_t i = 0; i < room; ++i)
        Require(SameWithin15Digits(back[i], values[i]), "a saved value reads back");
    return 0;
}
