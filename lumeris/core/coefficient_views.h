// What the three calibration coefficient viewers show and export, without
// their widgets: the AIC coefficients per pixel, the ETC slope and
// polynomial, and the two cubic wavelength polynomials with the check of an
// edited coefficient.
#pragma once

#include "kv_records.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

class TSpectrometer;

// ---- AIC viewer: the unit name and a two-column grid, the heading row
// ("Index", "Coeff") first, then one row per pixel. Without a valid AIC
// calibration the unit is empty and the grid holds the heading only.
struct TAicCoefficientView {
    std::string Unit;
    std::vector<std::array<std::string, 2>> Rows;
};
TAicCoefficientView AicCoefficientView(const TSpectrometer *Spectrometer);
// The export: title, module_serial, then every grid row with each cell
// followed by a TAB; lines joined by CR LF, none after the last.
std::string AicCoefficientText(const TSpectrometer &Spectrometer, const TAicCoefficientView &View);

// ---- ETC viewer: the slope text and the coefficients C0.. as texts.
// Without a valid ETC calibration both are empty.
struct TEtcCoefficientView {
    std::string Slope;
    std::vector<std::string> Coefs;
};
TEtcCoefficientView EtcCoefficientView(const TSpectrometer *Spectrometer);
// The export: title, module_serial, "Slope:" + slope, then "C<k>" TAB value
// per coefficient; every line ends with CR LF.
std::string EtcCoefficientText(const TSpectrometer &Spectrometer, const TEtcCoefficientView &View);

// ---- Wavelength viewer: A0..A3 then B0..B3 as texts; without a valid
// calibration A0 and B0 are "1" and the others "0".
inline constexpr std::array<std::string_view, 8> WavCoefficientNames{"A0", "A1", "A2", "A3", "B0", "B1", "B2", "B3"};
std::array<std::string, 8> WavCoefficientTexts(const TSpectrometer *Spectrometer);
// An edited coefficient: a finite real, or nothing (the editor refuses it).
std::optional<double> WavCoefficientValue(std::string_view Text);
// The message that refuses an edited coefficient.
std::string InvalidWavCoefficient(std::string_view Name, std::string_view Text);
// The record of eight texts that WavCoefficientValue accepts (Valid set),
// or nothing.
std::optional<TWavCalibPara> WavCalibFromTexts(const std::array<std::string, 8> &Texts);

} // namespace lumeris
