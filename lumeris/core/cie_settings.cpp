/*
 * Translates between the CIE dialog's values and those of the spectrometer object. The first
 * functions prepare what the dialog shows, and ApplyCIESettings passes the accepted values on
 * through the object's setters.
 */
#include "cie_settings.h"

#include "kv_real_text.h"
#include "kv_rounding.h"
#include "spectrometer.h"

#include <algorithm>
#include <utility>

namespace lumeris {

TCIEWavelengthBounds CIEWavelengthBounds(std::span<const double> Wavelengths) {
    if (Wavelengths.empty()) return {};
    const auto [lo, hi] = std::minmax_element(Wavelengths.begin(), Wavelengths.end());
    // The inset of 0.005 is larger than the rounding can move a value (0.0005), so both bounds
    // stay inside the axis: 340.1234 gives 340.128 and 1013.2269 gives 1013.222.
    return {kv::RoundTo(*lo + 0.005, -3), kv::RoundTo(*hi - 0.005, -3)};
}

std::string CIERangeHint(const TCIEWavelengthBounds &Bounds, char DecimalSeparator) {
    std::string hint = "[ " + kv::FormatGeneral15(Bounds.MinWav) + "  ," + kv::FormatGeneral15(Bounds.MaxWav) + " ]";
    // Replaces the points of both numbers at once; the comma between them is fixed text and stays.
    // With "," the hint reads "[ 340,001  ,1013,222 ]".
    std::replace(hint.begin(), hint.end(), '.', DecimalSeparator);
    return hint;
}

TIlluminantItem IlluminantItemOf(std::int32_t Code) {
    switch (Code) {
    case IlluminantCodeE: return IlluminantE;
    case IlluminantCodeA: return IlluminantA;
    case IlluminantCodeD65: return IlluminantD65;
    default: return IlluminantOtherD;
    }
}

std::optional<std::int32_t> IlluminantCodeOf(TIlluminantItem Item, std::int32_t CCT) {
    switch (Item) {
    case IlluminantE: return IlluminantCodeE;
    case IlluminantA: return IlluminantCodeA;
    case IlluminantD65: return IlluminantCodeD65;
    case IlluminantOtherD:
        if (CCT < OtherIlluminantMinCCT || CCT > OtherIlluminantMaxCCT) return std::nullopt;
        return CCT;
    }
    // Reached only by an Item that is none of the four enumerators.
    return std::nullopt;
}

void ApplyCIESettings(TSpectrometer &S, const TCIESettingValues &V) {
    const auto ascending = [](double a, double b) { return std::pair(std::min(a, b), std::max(a, b)); };
    S.SetStandardObserver(V.Observer);
    const auto [tvrStart, tvrEnd] = ascending(V.TvRStart, V.TvREnd);
    S.SetTvRRange(tvrStart, tvrEnd);
    S.SetTvRLightSource(V.Illuminant);
    const auto [absStart, absEnd] = ascending(V.AbsStart, V.AbsEnd);
    S.SetAbsRange(absStart, absEnd);
}

} // namespace lumeris
