// The text forms of numbers and lines in the system's own files: ParseReal
// and ParseInteger on arbitrary text, the two real formats read back, the
// spectrum data file's header line, field splitting and line decoding.
#include "fuzz_support.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <string>

namespace {

using kv::fuzz::Require;

// Both formats keep 15 significant digits.
bool Close(double Read, double Written) {
    if (std::isnan(Written)) return std::isnan(Read);
    if (std::isinf(Written)) return Read == Written;
    return std::fabs(Read - Written) <= 1e-14 * std::fabs(Written);
}

void CheckWrittenForms(double Value) {
    const std::string scientific = kv::FormatScientific23(Value);
    Require(scientific.size() == kv::Scientific23Width, "FormatScientific23 is 23 characters");
    const auto fromScientific = kv::ParseReal(scientific);
    Require(fromScientific && Close(*fromScientific, Value), "FormatScientific23 reads back");

    const std::string general = kv::FormatGeneral15(Value);
    const auto fromGeneral = kv::ParseReal(general);
    Require(fromGeneral && Close(*fromGeneral, Value), "FormatGeneral15 reads back");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);

    if (const auto value = kv::ParseReal(text)) CheckWrittenForms(*value);
    // Any bit pattern, subnormals and NaN payloads included.
    if (Size >= sizeof(double)) {
        double bits = 0;
        std::memcpy(&bits, Data, sizeof bits);
        CheckWrittenForms(bits);
    }
    if (const auto value = kv::ParseInteger(text))
        Require(kv::ParseInteger(std::to_string(*value)) == value, "an integer reads back");

    const kv::TDataFileVersion version = kv::ParseDataFileHeader(text);
    (void)version;
    Require(kv::SplitString(text, "\t").size() ==
                static_cast<std::size_t>(std::count(text.begin(), text.end(), '\t')) + 1,
            "SplitString gives one field more than delimiters");
    for (const std::string_view line : kv::SplitLines(text)) {
        Require(line.find('\n') == std::string_view::npos, "a split line holds no LF");
        Require(kv::IsValidUtf8(kv::DecodeTextLine(line)), "a decoded line is UTF-8");
    }
    return 0;
}
