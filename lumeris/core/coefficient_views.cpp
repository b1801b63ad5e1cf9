/*
 * Turns calibration records into display texts, and those into export texts. Each view function
 * copes with a missing spectrometer or an invalid calibration by returning its empty or default
 * form. The export functions work from the finished view, so a file holds the same number texts as
 * the screen. For the wavelength polynomials there is also the way back, from eight edited texts
 * to a record.
 */
#include "coefficient_views.h"

#include "kv_datatypes.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

namespace {

// Degree is a byte from files and device memory; the record has 20 slots.
constexpr std::size_t MaxEtcCoefs = 20;

std::string Identity(const TSpectrometer &S) { return S.ModuleNo + "_" + S.SerialNo; }

} // namespace

TAicCoefficientView AicCoefficientView(const TSpectrometer *Spectrometer) {
    TAicCoefficientView view;
    view.Rows.push_back({"Index", "Coeff"});
    if (!Spectrometer || !Spectrometer->AICCalPara.Valid) return view;
    const kv::TAICCalib &aic = Spectrometer->AICCalPara;
    view.Unit = kv::IrradianceUnitName(aic.UnitIndex);
    // The shorter of coefficient list and pixel count decides. A negative PixelCount is raised to
    // 0 before the cast, as it would otherwise turn into a huge unsigned number and lift the
    // limit.
    const auto n = std::min(aic.Coefs.size(), static_cast<std::size_t>(std::max(Spectrometer->PixelCount, 0)));
    for (std::size_t i = 0; i < n; ++i) view.Rows.push_back({std::to_string(i), kv::FormatGeneral15(aic.Coefs[i])});
    return view;
}

std::string AicCoefficientText(const TSpectrometer &Spectrometer, const TAicCoefficientView &View) {
    std::string text = "Korvane Spectrometer AIC Calibration Coefficients";
    text += kv::CrLf;
    text += Identity(Spectrometer);
    for (const auto &row : View.Rows) {
        // Written before each row and not after it, which leaves the last line without a line end.
        // Each row does end with a TAB, as the cells carry theirs behind them.
        text += kv::CrLf;
        for (const std::string &cell : row) text += cell + '\t';
    }
    return text;
}

TEtcCoefficientView EtcCoefficientView(const TSpectrometer *Spectrometer) {
    TEtcCoefficientView view;
    if (!Spectrometer || !Spectrometer->ETCCalPara.Valid) return view;
    const TETCCalibPara &etc = Spectrometer->ETCCalPara;
    view.Slope = kv::FormatGeneral15(etc.Slope);
    // Degree is used as the number of coefficients: 3 gives C0..C2. The cap keeps the loop inside
    // the record's array, so a Degree of 25 shows 20.
    const std::size_t n = std::min<std::size_t>(etc.Degree, MaxEtcCoefs);
    for (std::size_t k = 0; k < n; ++k) view.Coefs.push_back(kv::FormatGeneral15(etc.Coefs[k]));
    return view;
}

std::string EtcCoefficientText(const TSpectrometer &Spectrometer, const TEtcCoefficientView &View) {
    std::string text = "Korvane Spectrometer ETC Calibration Coefficients";
    text += kv::CrLf;
    text += Identity(Spectrometer);
    text += kv::CrLf;
    text += "Slope:";
    text += View.Slope;
    text += kv::CrLf;
    for (std::size_t k = 0; k < View.Coefs.size(); ++k) {
        text += 'C';
        text += std::to_string(k);
        text += '\t';
        text += View.Coefs[k];
        text += kv::CrLf;
    }
    return text;
}

std::array<std::string, 8> WavCoefficientTexts(const TSpectrometer *Spectrometer) {
    std::array<std::string, 8> texts{"1", "0", "0", "0", "1", "0", "0", "0"};
    if (!Spectrometer || !Spectrometer->WavCalPara.Valid) return texts;
    const TWavCalibPara &w = Spectrometer->WavCalPara;
    // One pass fills both halves: slots 0..3 take A0..A3 and slots 4..7 take B0..B3.
    for (std::size_t i = 0; i < 4; ++i) {
        texts[i] = kv::FormatGeneral15(w.A[i]);
        texts[i + 4] = kv::FormatGeneral15(w.B[i]);
    }
    return texts;
}

std::optional<double> WavCoefficientValue(std::string_view Text) {
    const auto v = kv::ParseReal(Text);
    // A parsed NAN or infinity is refused like a text that is no number, so neither can get into a
    // record.
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::string InvalidWavCoefficient(std::string_view Name, std::string_view Text) {
    return "The value \"" + std::string(Text) + "\" of " + std::string(Name) + " is not a finite number.";
}

std::optional<TWavCalibPara> WavCalibFromTexts(const std::array<std::string, 8> &Texts) {
    TWavCalibPara para{};
    // The order is that of WavCoefficientNames, so text 5 goes to B[1]. The first text that is
    // refused ends the whole conversion; a half-filled record is never returned.
    for (std::size_t i = 0; i < Texts.size(); ++i) {
        const auto v = WavCoefficientValue(Texts[i]);
        if (!v) return std::nullopt;
        (i < 4 ? para.A[i] : para.B[i - 4]) = *v;
    }
    // Set only once all eight texts have been accepted.
    para.Valid = 1;
    return para;
}

} // namespace lumeris
