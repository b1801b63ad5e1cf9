/*
 * Lays out colour values that the spectrometer object already holds; nothing is computed here but
 * the wavelength axis. The view chooses a case of the switch, which writes the text lines, sets
 * both chart markers through one shared helper and picks the spectrum. The code after the switch
 * then copies that spectrum, and a view without colour values returns before it.
 */
#include "cie_page.h"

#include "app_records.h"
#include "colour_results.h"
#include "number_forms.h"
#include "spectrometer.h"

#include "kv_real_text.h"

#include <cmath>

namespace lumeris {

TCIEPageContent BuildCIEPage(const TSpectrometer &S, int DisplayKind, char DecimalSeparator) {
    TCIEPageContent c;
    auto &m = c.MemoLines;
    // NaN marks a value that could not be computed, so it is shown as the not-available text and
    // never as a number.
    const auto num = [&](double V) {
        return std::isnan(V) ? std::string(NotAvailableText)
                             : WithDecimalSeparator(kv::FormatGeneral15(V), DecimalSeparator);
    };
    // Sets the markers along with the text, so that both come from the same values. The markers
    // take them unformatted: a NaN stays NaN there.
    const auto coordinates = [&](const char *Heading1931, const char *Heading1976, double X, double Y, double U,
                                 double V) {
        m.push_back(Heading1931);
        m.push_back("    x: " + num(X));
        m.push_back("    y: " + num(Y));
        m.push_back(Heading1976);
        m.push_back("    u': " + num(U));
        m.push_back("    v': " + num(V));
        c.Point1931 = {X, Y};
        c.Point1976 = {U, V};
    };
    // Each case that leaves the switch by break must set this, because it is dereferenced below
    // without a test.
    const kv::TColorGrid *spectrum = nullptr;
    switch (DisplayKind) {
    case dkDarkSubtracted:
        coordinates("CIE 1931 Coordinates:", "CIE 1976 Coordinates:", S.DarkSubX, S.DarkSubY, S.DarkSubU, S.DarkSubV);
        spectrum = &S.DarkSubSpectrum;
        break;
    case dkTvR:
        coordinates("CIE 1931 coordinates:", "CIE 1976 coordinates:", S.TvRX, S.TvRY, S.TvRU, S.TvRV);
        m.push_back("");
        m.push_back("CIE 1976 Uniform Color Spaces");
        m.push_back("    L*: " + num(S.TvRL));
        m.push_back("    a*: " + num(S.TvRA));
        m.push_back("    b*: " + num(S.TvRB));
        m.push_back("Standard Illuminants 1931 coordinates");
        m.push_back("    x: " + num(S.SourceX));
        m.push_back("    y: " + num(S.SourceY));
        spectrum = &S.TvRSpectrum;
        break;
    case dkAbsIrradiance: {
        const std::string unit(kv::IntegratedIrradianceUnitName(S.AICCalPara.UnitIndex));
        coordinates("CIE 1931 coordinates:", "CIE 1976 coordinates:", S.AbsIrradX, S.AbsIrradY, S.AbsIrradU,
                    S.AbsIrradV);
        m.push_back("");
        m.push_back("CCT: " + num(S.CCT));
        m.push_back("Color rendering index");
        m.push_back("    CRIa: " + num(S.Ra));
        for (std::size_t n = 0; n < S.Ri.size(); ++n) {
            m.push_back("    CRI[" + std::to_string(n + 1) + "] :" + num(S.Ri[n]));
        }
        m.push_back("");
        m.push_back("Dominant Wavelength (DW/CW) and Excitation Purity(EP):");
        // The sign of Purity tells the two kinds of wavelength apart, and the next line shows it
        // without the sign: -0.25 gives "CW" with a purity of 0.25. Zero and NaN fall under "CW"
        // too.
        m.push_back((S.Purity > 0 ? "    DW :" : "    CW :") + num(S.DominantWavelength));
        m.push_back("    Purity: " + num(std::fabs(S.Purity)));
        m.push_back("");
        m.push_back("Quasi-Mono Spectral quantities");
        m.push_back("    Peak: " + num(S.PeakWavelength));
        m.push_back("    FWHM: " + num(S.FWHM));
        m.push_back("    CenterWav.: " + num(S.CenterWavelength));
        m.push_back("    CentroidWav.: " + num(S.CentroidWavelength));
        m.push_back("");
        m.push_back("Radiometric/Photometric quantities");
        m.push_back("    Irradiance: " + WithUnit(num(S.Irradiance), "(" + unit + ")"));
        m.push_back("    Illuminance: " + WithUnit(num(S.Illuminance), "(lx)"));
        // The blank line belongs to the note and is added only with it, so that the text does not
        // end in an empty line otherwise.
        if (std::optional<std::string> note = IrradianceOffsetNote(S)) {
            m.push_back("");
            m.push_back(std::move(*note));
        }
        spectrum = &S.AbsIrradSpectrum;
        break;
    }
    // Returns at once, with both spectrum vectors empty, since there is no spectrum to copy.
    default: m.push_back(NoCIEDefinitionText); return c;
    }
    c.SpectrumX.resize(spectrum->size());
    c.SpectrumY.assign(spectrum->begin(), spectrum->end());
    for (std::size_t i = 0; i < c.SpectrumX.size(); ++i) {
        // The grid has one value per nanometre, so the index is the distance from the first
        // wavelength: 0 stands for 360 nm and 470 for 830 nm.
        c.SpectrumX[i] = kv::ColorGridFirstWavelength + static_cast<double>(i);
    }
    return c;
}

} // namespace lumeris
