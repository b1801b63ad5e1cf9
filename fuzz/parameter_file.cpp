// Parameter files (.kvp): ReadParameterFile on arbitrary content, as the
// import command reads the file the user chose. A file that is taken names
// a device and carries a cubic wavelength calibration of finite numbers; a
// refused one says so with the message the user sees first.
#include "fuzz_support.h"

#include "parameter_import.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using kv::fuzz::Require;
using namespace lumeris;

bool AllFinite(const double (&Values)[4]) {
    for (const double v : Values)
        if (!std::isfinite(v)) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
    const auto file = kv::fuzz::WriteScratchFile("fuzz.kvp", bytes);
    try {
        const TParameterFile p = ReadParameterFile(file);
        Require(p.WavCal.Valid && AllFinite(p.WavCal.A) && AllFinite(p.WavCal.B),
                "a file taken carries a valid calibration of finite numbers");
        Require(p.WavCal.A[0] != 1.0 && p.WavCal.A[1] != 0.0 && p.WavCal.A[2] != 0.0 &&
                    p.WavCal.A[3] != 0.0,
                "a file taken carries a cubic calibration");
        Require(p.ModuleNo != "NoModule" && p.SerialNo != "NoSerial",
                "a file taken names a device");
    } catch (const ParameterFileError &e) {
        Require(std::string_view(e.what()).starts_with(InvalidParameterFileText),
                "a refusal starts with the message the user sees");
    }
    return 0;
}
