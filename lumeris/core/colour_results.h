// The colour values of one spectrum set, as the spectrometer object and the
// data viewer compute them and the CIE views and colour reports show them.
//
// A value the colour library could not compute is NaN: screens and reports
// show it as NotAvailableText, files write "NAN", and it is never 0, which
// is a real chromaticity, CCT or index.
#pragma once

#include "kv_dataops.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeris {

class TSpectrometer;

struct TColourResults {
    kv::TColorGrid DarkSubSpectrum{};
    double DarkSubX = 0, DarkSubY = 0, DarkSubU = 0, DarkSubV = 0;

    kv::TColorGrid TvRSpectrum{};
    double TvRX = 0, TvRY = 0, TvRU = 0, TvRV = 0;
    double TvRL = 0, TvRA = 0, TvRB = 0, SourceX = 0, SourceY = 0;

    kv::TColorGrid AbsIrradSpectrum{};
    double AbsIrradX = 0, AbsIrradY = 0, AbsIrradU = 0, AbsIrradV = 0;
    double CCT = 0;
    double Ra = 0;
    std::array<double, 14> Ri{}; // R1..R14
    double DominantWavelength = 0, Purity = 0;
    double Irradiance = 0, Illuminance = 0;
    double PeakWavelength = 0, FWHM = 0, CenterWavelength = 0, CentroidWavelength = 0;
};

// The wavelength ranges (nm) the values were computed over.
struct TColourRanges {
    double TvRStart = 0, TvREnd = 0;
    double AbsStart = 0, AbsEnd = 0;
    double QuasiStart = 0, QuasiEnd = 0;
};

// The colour results S holds, as the frame dispatch last computed them.
TColourResults ColourResultsOf(const TSpectrometer &S);

// Every value not available (NaN), every spectrum 0.
TColourResults NotAvailableColour();

TColourRanges ColourRangesOf(const TSpectrometer &S);

inline constexpr const char *NotAvailableText = "n/a";

// The settings a frame went through the library under, which its arrays
// carry whatever is set later: saves, reports and views describe a series
// by these, not by the settings of the moment.
struct TFrameState {
    bool AutoDark = false;
    bool ETCStatus = false;
    // The library subtracted a dark spectrum from the absolute irradiance.
    bool DarkSubtracted = false;
    bool AICValid = false;
    friend bool operator==(const TFrameState &, const TFrameState &) = default;
};

// Whether a frame's absolute irradiance counts the sensor's dark offset as
// light: it was calibrated with no dark spectrum subtracted and dark
// compensation off.
bool IrradianceIncludesOffset(const TFrameState &Frame);
// The same of S's series 0, whose colour values are shown, by the state its
// frame was grabbed in.
bool IrradianceIncludesOffset(const TSpectrometer &S);

// What the user is told wherever such an irradiance, or a colour value
// computed from it, is shown, saved or printed.
inline constexpr const char *IrradianceOffsetNotice =
    "Absolute irradiance includes the sensor's dark offset: take a dark (Grab Dark) or turn on dark "
    "compensation (DC) to remove it.";

// The note on S's held series whose absolute irradiance includes the
// offset: IrradianceOffsetNotice when that is every held series, else the
// notice naming them ("Absolute irradiance of series 2 includes ...");
// none when no held series does.
std::optional<std::string> IrradianceOffsetNote(const TSpectrometer &S);
// Whether a comment line is such a note, as a saved file carries it.
bool IsIrradianceOffsetNote(std::string_view Line);

// A colour value as windows and reports show it: GeneralText, or
// NotAvailableText for a value that could not be computed.
QString ColourText(double Value);

// A colour value's text (QString or std::string) followed by its unit; a
// value that is not available reads NotAvailableText alone, since "n/anm"
// or "n/a(lx)" would read as a value.
template <class Text, class Unit> Text WithUnit(Text ValueText, const Unit &U) {
    if (ValueText != NotAvailableText) ValueText += U;
    return ValueText;
}

// Zeroes the grid up to and including Start, and from End on, each taken to
// the nearest whole nanometre: the colour values of a range leave out its
// ends.
void CutToRange(kv::TColorGrid &Grid, double Start, double End);

// The one colour computation of the main window and the data viewer, on a
// spectrum on the colour grid. Each logs a failure of the colour library
// with the name of the spectrum (once while the same value keeps failing)
// and leaves NaN in its place.

// The spectra, as a failure names them.
inline constexpr std::string_view DarkSubName = "dark-subtracted spectrum";
inline constexpr std::string_view TvRName = "%T/R spectrum";
inline constexpr std::string_view AbsIrradName = "absolute irradiance";

// CIE 1931 x, y and CIE 1976 u', v' for the chosen observer, each rounded to
// 4 decimals.
void Chromaticity(std::string_view Spectrum, const kv::TColorGrid &Grid, int Observer, double &X, double &Y, double &U,
                  double &V);

// CIE 1976 L*, a*, b* of a %T/R spectrum under Illuminant for the chosen
// observer, and the illuminant's CIE 1931 x, y.
void Lab(std::string_view Spectrum, const kv::TColorGrid &Grid, std::int32_t Illuminant, int Observer, double &L,
         double &A, double &B, double &SourceX, double &SourceY);

// The colour of a light source. CCT (1 decimal) and the colour rendering
// indices (1 decimal, the reference chosen from that CCT) are defined on the
// CIE 1931 2° observer whatever Observer is; the dominant wavelength and
// purity (3 decimals) come from X, Y, the chromaticity shown for Observer.
struct TLightColour {
    double CCT = 0, Ra = 0;
    std::array<double, 14> Ri{};
    double DominantWavelength = 0, Purity = 0;
};
TLightColour LightColour(std::string_view Spectrum, const kv::TColorGrid &Grid, int Observer, double X, double Y);

} // namespace lumeris
