// Spectrum data files (.kvd) as the data viewer opens them: ParseSpectrumFile
// on arbitrary bytes, then the viewer's colour values of what it took. A
// file that is taken has a version, a pixel count within the limit and that
// many values in every column, and an irradiance unit that names one; a
// refused file says which line is at fault.
#include "fuzz_support.h"

#include "spectrum_file_reader.h"
#include "viewer_colour.h"

#include "kv_datatypes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

using kv::fuzz::Require;
using namespace lumeris;

bool Sized(const kv::T1DRealArray &Values, std::size_t N) { return Values.size() == N; }

void CheckTaken(const TSpectrumFileContent &C) {
    Require(C.FileVersion.Major >= 1 && C.FileVersion.Minor >= 0 && C.FileVersion.Build >= 0,
            "a file taken has a version");
    Require(C.PixelCount >= 1 && C.PixelCount <= MaxSpectrumFilePixels,
            "a pixel count within the limit");
    const auto n = static_cast<std::size_t>(C.PixelCount);
    bool sized =
        Sized(C.PixelIndex, n) && Sized(C.Wavelengths, n) && Sized(C.Ref, n) && Sized(C.Dark, n);
    for (const kv::TDisplayData &s : C.Series)
        sized = sized && Sized(s.Raw, n) && Sized(s.Calib, n) && Sized(s.DarkSub, n) &&
                Sized(s.TvR, n) && Sized(s.Absorb, n) && Sized(s.AbsIrrad, n);
    Require(sized, "every column holds one value per pixel");
    Require(C.IrradianceUnit < kv::IrradianceUnitNames.size(), "the irradiance unit names one");
    Require(!C.CIEPresent || (C.FileVersion.Major >= 2 && C.FileVersion.Minor >= 1),
            "only files from version 2.1 on have a colour block");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    const std::string_view bytes(reinterpret_cast<const char *>(Data), Size);
    try {
        const TSpectrumFileReadResult read = ParseSpectrumFile(bytes, "fuzz.kvd");
        CheckTaken(read.Content);
        const TColourResults colour = ComputeViewerColour(read.Content);
        (void)colour;
    } catch (const SpectrumFileError &e) {
        Require(e.Line() >= 0, "a refusal names a line or the whole file");
    }
    return 0;
}
