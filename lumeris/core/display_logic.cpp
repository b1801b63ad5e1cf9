/*
 * Turns the spectrometer's arrays and the settings into chart titles, points, line positions and
 * pane texts. The functions keep no state: SpectrumPoints writes into buffers its caller owns, the
 * others return their result. Missing pixels and results that are not finite travel as NaN, which
 * the charts leave as a gap. The cursor texts share CursorPlace and G6E3, and the two irradiance
 * texts share ExponentForm, so the wide and compact panes agree on the place and the value.
 */
#include "display_logic.h"

#include "cell_numbers.h"
#include "korvane_messages.h"
#include "kv_wavcal.h"
#include "number_forms.h"
#include "kv_real_text.h"
#include "spectrometer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace lumeris {

namespace {

// Kind is the index into this array, so moving an entry would put another view's name on the
// charts.
constexpr std::array<std::string_view, 8> ViewTitleNames{"CCD Raw Data",    "Calibrated Data",      "Dark Data",
                                                         "Reference Data",  "Dark Subtracted Data", "%T/R",
                                                         "Absorbance Data", "Absolute Irradiance"};

constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

// The text with the user's decimal separator in place of ".".
std::string UserPoint(const std::string &Text) { return WithUserDecimalPoint(Text).toStdString(); }

// Value[Pixel], or a gap for a pixel the sensor does not have.
double At(std::span<const double> Values, std::int64_t Pixel) {
    // The sign is tested before the cast, since a negative pixel would turn into a huge index.
    return Pixel >= 0 && Pixel < static_cast<std::int64_t>(Values.size()) ? Values[static_cast<std::size_t>(Pixel)]
                                                                          : Gap;
}

// Turns an infinity, such as a division by zero gives, into the same gap as a missing pixel.
double Finite(double V) { return std::isfinite(V) ? V : Gap; }

} // namespace

std::string_view ViewTitleName(int Kind) {
    return Kind >= 0 && Kind < static_cast<int>(ViewTitleNames.size()) ? ViewTitleNames[static_cast<std::size_t>(Kind)]
                                                                       : std::string_view{};
}

std::string PixelModeText(const TPixelModeSetting &P) {
    if (P.Mode != 7) return "P" + std::to_string(P.Mode);
    constexpr std::array<std::string_view, 4> ops{" + ", " - ", " * ", " / "};
    const std::string_view op = P.CalcMode < ops.size() ? ops[P.CalcMode] : std::string_view(",");
    return "P7:[" + UserPoint(kv::FormatGeneral15(P.WavelengthA)) + "]" + std::string(op) + "[" +
           UserPoint(kv::FormatGeneral15(P.WavelengthB)) + "]";
}

std::string MainChartTitle(const std::string &ChartTitle, int Kind, const TPixelModeSetting &P) {
    const std::string view(ViewTitleName(Kind));
    const std::string tail = view + "," + PixelModeText(P);
    return ChartTitle.empty() ? tail : ChartTitle + "," + tail;
}

std::string BtmChartTitle(const std::string &ChartTitle) { return ChartTitle + ",CCD Raw Data"; }

std::optional<std::string_view> ViewRefusal(int Item, bool RefValid, bool DarkValid) {
    switch (Item) {
    case dkDark:
        if (!DarkValid) return msg::NoDarkFile;
        break;
    case dkReference:
        if (!RefValid) return msg::NoReferenceFile;
        break;
    case dkTvR:
    case dkAbsorbance:
        if (!RefValid) return msg::NoDarkAndReferenceFile;
        break;
    default: break;
    }
    return std::nullopt;
}

std::span<const double> ViewValues(const TSpectrometer &S, int Kind, int Series) {
    // The dark and reference spectra are shared by all series, so they are returned before Series
    // is checked, whatever its value. The result is a view of S's own array, not a copy, and must
    // not be used once that array is resized.
    if (Kind == dkDark) return S.Dark;
    if (Kind == dkReference) return S.Ref;
    if (Series < 0 || Series >= static_cast<int>(S.Series.size())) return {};
    const kv::TDisplayData &d = S.Series[static_cast<std::size_t>(Series)];
    switch (Kind) {
    case dkRaw: return d.Raw;
    case dkCalibrated: return d.Calib;
    case dkDarkSubtracted: return d.DarkSub;
    case dkTvR: return d.TvR;
    case dkAbsorbance: return d.Absorb;
    case dkAbsIrradiance: return d.AbsIrrad;
    default: return {};
    }
}

void SpectrumPoints(std::span<const double> Values, const TPixelModeSetting &P, bool WavelengthX,
                    std::span<const double> Wavelengths, ChartPoints &Out) {
    // Clearing keeps the vectors' capacity for the next refresh. X is filled with pixel positions
    // first, and only the last step turns them into wavelengths.
    Out.X.clear();
    Out.Y.clear();
    const int count = static_cast<int>(Values.size());
    switch (P.Mode) {
    case 1:
    case 2: kv::BinData(count, Values, P.Interval, Out.Binned, P.Mode == 2); break;
    case 3: {
        // A range reaching beyond the sensor shows the part that exists, and
        // one the sensor (a smaller one bound later) does not reach, nothing.
        const int from = std::max(P.StartPixel, 0);
        // On a sensor of 2048 pixels the range 2000..3000 becomes 2000..2047. With no values at
        // all, to is -1, so the test below fails and nothing is binned.
        const int to = std::min(P.EndPixel, count - 1);
        if (from < to)
            kv::BinDataRange(Values, P.Interval, from, to, Out.Binned, false);
        else
            Out.Binned.clear();
        break;
    }
    // Any mode outside 1..3 gets one point per pixel.
    default:
        Out.X.resize(Values.size());
        Out.Y.assign(Values.begin(), Values.end());
        for (std::size_t i = 0; i < Values.size(); ++i) Out.X[i] = static_cast<double>(i);
        break;
    }
    // After a change of mode Binned can still hold the points of an earlier refresh, so it is read
    // only in the modes that have just filled or cleared it.
    if (P.Mode >= 1 && P.Mode <= 3) {
        for (const kv::TRealPoint &p : Out.Binned) {
            Out.X.push_back(p.X);
            Out.Y.push_back(p.Y);
        }
    }
    // Each position is rounded to a whole pixel for the lookup; one beyond the end of Wavelengths
    // becomes NaN.
    if (WavelengthX)
        for (double &x : Out.X) x = At(Wavelengths, static_cast<std::int64_t>(std::nearbyint(x)));
}

int TimedSeriesCount(std::uint8_t Mode) { return Mode == 4 || Mode == 5 ? 6 : 1; }

std::array<double, 6> TimedPixelValues(std::span<const double> Values, const TPixelModeSetting &P) {
    std::array<double, 6> out;
    // Whatever is not set below stays a gap: slots 1..5 in P6 and P7, and slot 0 for a range or
    // operation that can not be used.
    out.fill(Gap);
    switch (P.Mode) {
    case 4:
    case 5:
        for (std::size_t i = 0; i < out.size(); ++i) out[i] = Finite(At(Values, P.Pixels[i]));
        break;
    case 6: {
        const std::int64_t from = P.StartPixel, to = P.EndPixel;
        // Unlike P3, a range reaching beyond the sensor is not cut but refused whole, since the
        // mean of a part would pass for the mean of the range. One pixel is a valid range.
        if (from > to || from < 0 || to >= static_cast<std::int64_t>(Values.size())) break;
        double sum = 0;
        for (std::int64_t i = from; i <= to; ++i) sum += Values[static_cast<std::size_t>(i)];
        // Both ends count: 100..103 divides by 4. A single NaN in the range makes the mean a gap.
        out[0] = Finite(sum / static_cast<double>(to - from + 1));
        break;
    }
    case 7: {
        // A missing pixel is NaN here and stays NaN through each of the four operations, so it
        // needs no test of its own.
        const double a = At(Values, P.PixelA), b = At(Values, P.PixelB);
        switch (P.CalcMode) {
        case 0: out[0] = a + b; break;
        case 1: out[0] = a - b; break;
        case 2: out[0] = a * b; break;
        case 3: out[0] = a / b; break;
        default: break;
        }
        out[0] = Finite(out[0]);
        break;
    }
    default: break;
    }
    return out;
}

std::array<double, 2> ColorLinePositions(std::span<const double> Wavelengths, double WavelengthA, double WavelengthB) {
    // On an empty span minmax_element returns the end, which must not be dereferenced.
    if (Wavelengths.empty()) return {Gap, Gap};
    const auto [lo, hi] = std::minmax_element(Wavelengths.begin(), Wavelengths.end());
    const double wmin = *lo, wmax = *hi;
    // Each line is placed by itself. Over 400..900 nm the defaults are 550 and 700; a WavelengthA
    // of exactly 400 is not inside the span and goes to 550.
    const auto place = [&](double W, double Share) { return wmin < W && W < wmax ? W : wmin + Share * (wmax - wmin); };
    return {place(WavelengthA, 0.3), place(WavelengthB, 0.6)};
}

namespace {

// Six significant digits, at least three exponent digits: "12345.7",
// "1.5E-006".
std::string G6E3(double Value) { return UserPoint(FormatGeneral(Value, 6, 3)); }

} // namespace

namespace {

// The pixel and the wavelength under the cursor at X.
std::pair<int, double> CursorPlace(std::uint8_t XUnit, const TWavCalibPara &WavCal, double X) {
    if (XUnit == 1) return {kv::WavelengthToPixel(WavCal, X), X};
    // The cursor stays on the plot: a pixel beyond int is not one the user
    // can point at, so the ends of int stand for it.
    const double rounded = std::nearbyint(X);
    // Casting a double outside int's range is undefined, hence the clamp before the cast. NaN and
    // the infinities give pixel 0.
    const int pixel = std::isfinite(rounded)
                          ? static_cast<int>(std::clamp<double>(rounded, std::numeric_limits<int>::min(),
                                                                std::numeric_limits<int>::max()))
                          : 0;
    return {pixel, kv::PixelToWavelength(pixel, WavCal)};
}

} // namespace

std::string CursorPaneText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X, double Y) {
    const std::string intensity = "   Intensity: " + G6E3(Y);
    // In the timed modes X is not a position on the sensor, so no pixel or wavelength is worked
    // out from it.
    if (IsTimedPixelMode(Mode)) return intensity;
    const auto [pixel, wavelength] = CursorPlace(XUnit, WavCal, X);
    return "Pixel: " + std::to_string(pixel) + "   Wavelength: " + G6E3(wavelength) + intensity;
}

std::string CursorPaneCompactText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X,
                                  double Y) {
    const std::string intensity = "I: " + G6E3(Y);
    if (IsTimedPixelMode(Mode)) return intensity;
    const auto [pixel, wavelength] = CursorPlace(XUnit, WavCal, X);
    return std::to_string(pixel) + " px, " + G6E3(wavelength) + " nm, " + intensity;
}

std::string CursorAnnotationText(std::uint8_t XUnit, double X, double Y) {
    const std::string x = XUnit == 1 ? G6E3(X) : UserPoint(kv::FormatGeneral15(X));
    return x + "," + G6E3(Y);
}

std::string CursorReadoutText(std::uint8_t Mode, std::uint8_t XUnit, const TWavCalibPara &WavCal, double X, double Y,
                              std::string_view Unit) {
    std::string intensity = "Intensity: " + G6E3(Y);
    if (!Unit.empty()) intensity += " " + std::string(Unit);
    if (IsTimedPixelMode(Mode)) return intensity;
    const auto [pixel, wavelength] = CursorPlace(XUnit, WavCal, X);
    return "Pixel: " + std::to_string(pixel) + ", Wavelength: " + G6E3(wavelength) + " nm, " + intensity;
}

namespace {

// "0.0##E+00" with Decimals decimals, the last dropped when it is a zero
// (one kept), and a signed exponent of at least two digits.
std::string ExponentForm(double Value, int Decimals) {
    // Room for Decimals up to 32: sign, digit, point, decimals and an exponent such as e-308.
    // Decimals must be at least 1. Value must be finite, since "inf" and "nan" have no exponent
    // for stoi to read; both callers test this first.
    char text[40];
    const auto end = std::to_chars(text, text + sizeof text, Value, std::chars_format::scientific, Decimals).ptr;
    std::string s(text, end);
    const auto e = s.find('e');
    std::string mantissa = s.substr(0, e);
    // At most one zero goes: with two decimals 0.0012 is "1.20" and becomes "1.2", and 0.001 is
    // "1.00" and becomes "1.0".
    if (mantissa.back() == '0' && mantissa[mantissa.size() - 2] != '.') mantissa.pop_back();
    int exponent = std::stoi(s.substr(e + 1));
    std::string digits = std::to_string(std::abs(exponent));
    if (digits.size() < 2) digits.insert(0, 1, '0');
    return UserPoint(mantissa) + "E" + (exponent < 0 ? "-" : "+") + digits;
}

} // namespace

std::string IrradiancePaneText(double Value) {
    // The order matters: plus infinity leaves here in the general form, while NaN and minus
    // infinity fail this test and are caught by the next, before ExponentForm. Exactly 1 reads
    // "1.0E+00".
    if (Value > 1) return UserPoint(kv::FormatGeneral15(Value));
    if (!std::isfinite(Value)) return kv::FormatGeneral15(Value);
    return ExponentForm(Value, 2);
}

std::string IrradiancePaneCompactText(double Value, int Decimals) {
    // Values up to 1, and those that are not finite, read the same in both panes. Above that,
    // 123456 gives "1.235E+05" with three decimals.
    if (!std::isfinite(Value) || Value <= 1) return IrradiancePaneText(Value);
    if (Value >= 1e5) return ExponentForm(Value, Decimals);
    return UserPoint(FormatGeneral(Value, 6, 2));
}

std::optional<std::string_view> SaturationPaneText(std::int32_t OverSaturated) {
    if (OverSaturated == 1) return "Over";
    if (OverSaturated == 0) return "Normal";
    return std::nullopt;
}

} // namespace lumeris
