#include "colour_results.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "cx_colorimetry.h"
#include "kv_rounding.h"

namespace quellan {
namespace {

static_assert(kv::ColorGridSize == CX_SPECTRUM_SAMPLES &&
                  kv::ColorGridFirstWavelength == CX_SPECTRUM_FIRST_NM,
              "the colour grid is the colorimetry library's spectrum");

// The library reports failure by its result; a value it returns that is
// not finite is no answer either.
void Require(bool Computed, const char *What) {
    if (!Computed)
        throw ColourError(std::string("The colorimetry library gives no ") + What +
                          " for this spectrum");
}

bool Finite(std::span<const double> Values) {
    return std::all_of(Values.begin(), Values.end(), [](double v) { return std::isfinite(v); });
}

TChromaticity Chromaticity(const kv::TColorGrid &Grid, std::int32_t System) {
    TChromaticity Coords;
    Require(CX_CIEChromaticityCoords(Grid.data(), System, CX_OBSERVER_CIE1931_2DEG, &Coords.First,
                                     &Coords.Second) == CX_OK &&
                Finite(std::array{Coords.First, Coords.Second}),
            "chromaticity");
    return Coords;
}

TChromaticity RoundedCoords(const TChromaticity &Coords) {
    return {kv::RoundTo(Coords.First, -4), kv::RoundTo(Coords.Second, -4)};
}

double Cct(const kv::TColorGrid &Grid) {
    double Value = 0;
    Require(CX_CIECCT(Grid.data(), &Value, CX_CCT_OHNO2013) == CX_OK && std::isfinite(Value),
            "correlated colour temperature");
    return Value;
}

void Cri(const kv::TColorGrid &Grid, TColourValues &Values) {
    Require(CX_CIECRI(Grid.data(), &Values.Ra, Values.Ri.data(), CX_CRI_CIE13_3) == CX_OK &&
                std::isfinite(Values.Ra) && Finite(Values.Ri),
            "colour rendering indices");
}

std::int32_t RoundToInt32(double Value) {
    constexpr double Limit = 2147483648.0; // 2^31
    if (!(std::fabs(Value) < Limit))
        throw ColourError("The colour value " + std::to_string(Value) + " does not fit an int32");
    const std::int64_t Rounded = kv::Round(Value);
    // Halves go to the even neighbour, which may be 2^31 itself.
    if (Rounded > std::numeric_limits<std::int32_t>::max())
        throw ColourError("The colour value " + std::to_string(Value) + " does not fit an int32");
    return static_cast<std::int32_t>(Rounded);
}

void CheckFlags(std::int32_t Flags) {
    if (Flags < 1 || Flags > CIEParameterFlags)
        throw std::invalid_argument("CIE parameter flags " + std::to_string(Flags) +
                                    " outside 1.." + std::to_string(CIEParameterFlags));
}

enum : std::int32_t {
    WithXY = 1,
    WithUV1960 = 2,
    WithUV1976 = 4,
    WithCct = 8,
    WithCri = 16,
    WithChromaticity = WithXY | WithUV1960 | WithUV1976,
};

} // namespace

kv::TColorGrid ColourGrid(std::span<const double> Spectrum, const TWavCalibPara &WavCal) {
    // Without a calibration the grid would stay as it was: no answer.
    if (!WavCal.Valid) throw ColourError("The slice has no wavelength calibration");
    if (Spectrum.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw ColourError("The spectrum is too long");
    kv::TColorGrid Grid{};
    kv::ResampleSpectrum(Spectrum, static_cast<int>(Spectrum.size()), WavCal, Grid);
    return Grid;
}

TChromaticity CIE1931Coords(const kv::TColorGrid &Grid) {
    return RoundedCoords(Chromaticity(Grid, CX_SYSTEM_CIE1931_XY));
}

TChromaticity CIE1976Coords(const kv::TColorGrid &Grid) {
    return RoundedCoords(Chromaticity(Grid, CX_SYSTEM_CIE1976_UV));
}

std::int32_t CorrelatedColourTemperature(const kv::TColorGrid &Grid) {
    return RoundToInt32(Cct(Grid));
}

std::array<double, ColourRenderingCount> ColourRenderingIndices(const kv::TColorGrid &Grid) {
    TColourValues Values;
    Cri(Grid, Values);
    std::array<double, ColourRenderingCount> Indices{};
    Indices[0] = kv::RoundTo(Values.Ra, -1);
    std::transform(Values.Ri.begin(), Values.Ri.end(), Indices.begin() + 1,
                   [](double Ri) { return kv::RoundTo(Ri, -1); });
    return Indices;
}

std::vector<std::int32_t> PackCIEParameters(std::int32_t Flags, const TColourValues &Values) {
    CheckFlags(Flags);
    std::vector<std::int32_t> Packed;
    Packed.reserve(MaxCIEParameters);
    const auto Add = [&](double Value, double Scale) {
        Packed.push_back(RoundToInt32(Value * Scale));
    };
    const double x = Values.x;
    const double y = Values.y;
    if (Flags & WithXY) {
        Add(x, 1e4);
        Add(y, 1e4);
    }
    // CIE 1960 u, v and CIE 1976 u', v' share their denominator.
    const double d = -2 * x + 12 * y + 3;
    if (Flags & WithUV1960) {
        Add(4 * x / d, 1e4);
        Add(6 * y / d, 1e4);
    }
    if (Flags & WithUV1976) {
        Add(4 * x / d, 1e4);
        Add(9 * y / d, 1e4);
    }
    if (Flags & WithCct) Add(Values.Cct, 1);
    if (Flags & WithCri) {
        Add(Values.Ra, 10);
        for (double Ri : Values.Ri) Add(Ri, 10);
    }
    return Packed;
}

std::vector<std::int32_t> CIEParameters(std::int32_t Flags, const kv::TColorGrid &Grid) {
    CheckFlags(Flags);
    TColourValues Values;
    if (Flags & WithChromaticity) {
        const TChromaticity xy = Chromaticity(Grid, CX_SYSTEM_CIE1931_XY);
        Values.x = xy.First;
        Values.y = xy.Second;
    }
    if (Flags & WithCct) Values.Cct = Cct(Grid);
    if (Flags & WithCri) Cri(Grid, Values);
    return PackCIEParameters(Flags, Values);
}

} // namespace quellan
