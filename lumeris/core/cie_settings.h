// The colour-computation settings as the CIE dialog edits them: the usable
// wavelength range of its range edits, the illuminant codes behind its
// items, and the order in which "OK" hands the values to the spectrometer
// object. No widgets.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace lumeris {

class TSpectrometer;

// The range the dialog's four wavelength edits accept.
struct TCIEWavelengthBounds {
    double MinWav = 0;
    double MaxWav = 0;
};

// The axis's smallest value + 0.005 and its largest - 0.005, each rounded to
// 0.001 (halves to even); both 0 for an empty axis.
TCIEWavelengthBounds CIEWavelengthBounds(std::span<const double> Wavelengths);

// The edits' hint, "[ 340.001  ,1013.222 ]", in the general real form with
// the given decimal separator.
std::string CIERangeHint(const TCIEWavelengthBounds &Bounds, char DecimalSeparator);

// The items of the illuminant group and their codes: E 0, A 1, D65 4, and
// for "Other CIE D Illuminant" the CCT in kelvin.
enum TIlluminantItem : int { IlluminantE = 0, IlluminantA = 1, IlluminantD65 = 2, IlluminantOtherD = 3 };
inline constexpr std::int32_t IlluminantCodeE = 0;
inline constexpr std::int32_t IlluminantCodeA = 1;
inline constexpr std::int32_t IlluminantCodeD65 = 4;
// The CCTs an "Other CIE D Illuminant" may have: where the CIE daylight
// series is defined, and far from the codes of E, A and D65.
inline constexpr std::int32_t OtherIlluminantMinCCT = 4000;
inline constexpr std::int32_t OtherIlluminantMaxCCT = 25000;

// The item that shows a stored code: 0, 1 and 4 their own, any other "Other".
TIlluminantItem IlluminantItemOf(std::int32_t Code);
// The code of an item; for "Other" the CCT, or nothing when it lies outside
// OtherIlluminantMinCCT..OtherIlluminantMaxCCT.
std::optional<std::int32_t> IlluminantCodeOf(TIlluminantItem Item, std::int32_t CCT);

// What "OK" takes from the dialog.
struct TCIESettingValues {
    std::uint8_t Observer = 0; // 0 CIE 1931 2 degrees, 1 CIE 1964 10 degrees
    std::int32_t Illuminant = IlluminantCodeA;
    double TvRStart = 0, TvREnd = 0;
    double AbsStart = 0, AbsEnd = 0;
};

// Observer, %T/R range, illuminant, then absolute-irradiance range, each
// range in ascending order. The setters refuse what they do not take; their
// results are not needed here.
void ApplyCIESettings(TSpectrometer &S, const TCIESettingValues &V);

} // namespace lumeris
