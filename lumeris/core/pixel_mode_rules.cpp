/*
 * Checks what the pixel-mode dialogs hold and writes accepted values into a setting. LeaveEdit
 * judges one edit as the user leaves it and stores nothing; Accept runs its own checks on the
 * chosen mode's fields and does not depend on LeaveEdit having run. Accept and AcceptP7 finish
 * their checks before the first write, so a refusal never leaves a setting half changed.
 * Wavelengths are tested and turned into pixels with the TPixelModeDevice copied at construction,
 * so a new calibration needs a new rules object.
 */
#include "pixel_mode_rules.h"

#include "kv_real_text.h"
#include "kv_wavcal.h"
#include "number_forms.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

namespace text = pixel_mode_text;

namespace {

// Without a Warning the refusal is silent, and the focus alone points to the edit concerned.
TPixelModeVerdict Refused(TPixelModeEdit Focus, std::optional<std::string_view> Warning = std::nullopt) {
    TPixelModeVerdict v;
    v.Accepted = false;
    v.Focus = Focus;
    if (Warning) v.Message = TPixelModeMessage{true, *Warning};
    return v;
}

// A message about the edit just left; the focus goes back to it only when
// the check says so.
TPixelModeVerdict Warned(std::string_view Text, TPixelModeEdit KeepFocus = TPixelModeEdit::None, bool Warning = true) {
    TPixelModeVerdict v;
    v.Accepted = false;
    v.Message = TPixelModeMessage{Warning, Text};
    v.Focus = KeepFocus;
    return v;
}

// Relies on the enum's order and the six values reserved for each page: P4Pixel1 is 6, so 6 to 11
// are P4 edits and 12 to 17 are P5 edits.
bool IsP4Edit(TPixelModeEdit E) { return E >= TPixelModeEdit::P4Pixel1 && E < TPixelModeEdit::P5Pixel1; }
bool IsP5Edit(TPixelModeEdit E) { return E >= TPixelModeEdit::P5Pixel1 && E < TPixelModeEdit::P6Start; }

// Whether pixel I of the six equals any other of them.
bool Duplicated(const std::array<std::int32_t, 6> &Pixels, std::size_t I) {
    for (std::size_t j = 0; j < Pixels.size(); ++j)
        if (j != I && Pixels[j] == Pixels[I]) return true;
    return false;
}

} // namespace

TPixelModeDevice TPixelModeDevice::Of(const TSpectrometer &S) {
    TPixelModeDevice d;
    d.PixelCount = S.PixelCount;
    d.WavCal = S.WavCalPara;
    // For an empty axis minmax_element returns end iterators, which must not be dereferenced; both
    // limits then stay 0. Searching for the extremes also serves an axis whose wavelengths fall
    // with the pixel number.
    if (!S.Wavelengths.empty()) {
        const auto [lo, hi] = std::minmax_element(S.Wavelengths.begin(), S.Wavelengths.end());
        d.WavelengthMin = *lo;
        d.WavelengthMax = *hi;
    }
    return d;
}

std::int32_t TPixelModeDevice::PixelOf(double Wavelength) const {
    // The inner max keeps the bounds of clamp in order: with PixelCount 0, MaxPixel() is -1, and
    // clamp with an upper bound below the lower one is undefined.
    return std::clamp(kv::WavelengthToPixel(WavCal, Wavelength), 0, std::max(MaxPixel(), 0));
}

std::string WavelengthText(double Wavelength) { return FormatGeneral(Wavelength, 6, 2); }

std::optional<double> ParseWavelength(std::string_view Text) {
    const auto v = kv::ParseReal(Text);
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

// The range test reads the value as a single-precision number, as the
// editor always has.
bool TPixelModeRules::OnAxis(double Wavelength) const {
    // The narrowing serves this test only, and callers store the double they passed in: 400.1 is
    // compared as about 400.100006 but kept as 400.1. A NaN fails both comparisons and so is off
    // the axis.
    const double single = static_cast<float>(Wavelength);
    return single >= Device_.WavelengthMin && single <= Device_.WavelengthMax;
}

std::string TPixelModeRules::PixelRangeText() const { return "0..." + std::to_string(Device_.MaxPixel()); }

void TPixelModeRules::LoadFields(const TPixelModeSetting &S, TPixelModeFields &F) const {
    F.Mode = S.Mode;
    // A stored interval of 0 or less is shown as 1, the smallest that Accept takes.
    const std::int32_t interval = std::max(S.Interval, 1);
    switch (S.Mode) {
    case 1: F.P1 = interval; break;
    case 2: F.P2 = interval; break;
    case 3:
        F.P3 = interval;
        F.P3Start = S.StartPixel;
        F.P3End = S.EndPixel;
        break;
    case 4: F.P4 = S.Pixels; break;
    case 5: F.P5 = S.Pixels; break;
    case 6:
        F.P6Start = S.StartPixel;
        F.P6End = S.EndPixel;
        break;
    case 7:
        F.P7A = WavelengthText(S.WavelengthA);
        F.P7B = WavelengthText(S.WavelengthB);
        F.CalcMode = S.CalcMode;
        break;
    default: break;
    }
}

TPixelModeVerdict TPixelModeRules::ChooseMode(std::uint8_t Mode) const {
    if (Mode == 7 && !Device_.Calibrated()) return Warned(text::CalibrateFirst);
    return {};
}

TPixelModeVerdict TPixelModeRules::LeaveEdit(TPixelModeEdit Edit, const TPixelModeFields &F,
                                             TPixelModeEdit Partner) const {
    using E = TPixelModeEdit;
    switch (Edit) {
    case E::P1:
    case E::P2: {
        const std::int32_t n = Edit == E::P1 ? F.P1 : F.P2;
        // The same limits as in Accept: with 2048 pixels, 1 to 2047 pass.
        if (n <= 0 || n >= Device_.PixelCount) return Warned(text::PixelRange, Edit);
        return {};
    }
    case E::P3Start:
    case E::P3End:
        if (Partner == (Edit == E::P3Start ? E::P3End : E::P3Start)) return {};
        // Equal ends pass here. At OK, Accept refuses them for mode 3 but takes them for mode 6,
        // where a single pixel is a valid range.
        if (F.P3End < F.P3Start) return Warned(text::P3StartEnd);
        return {};
    case E::P3:
        // With start 0 and end 20, an interval of 19 passes and 20 is too big. This test comes
        // first, so with equal ends even an interval of 0 is reported as too big.
        if (F.P3 >= F.P3End - F.P3Start) return Warned(text::IntervalTooBig);
        if (F.P3 <= 0) return Warned(text::IntervalNotPositive);
        return {};
    case E::P6Start:
    case E::P6End:
        if (Partner == (Edit == E::P6Start ? E::P6End : E::P6Start)) return {};
        if (F.P6End < F.P6Start) return Warned(text::P6StartEnd);
        return {};
    case E::P7A:
    case E::P7B: {
        const auto v = ParseWavelength(Edit == E::P7A ? F.P7A : F.P7B);
        // Text that is no number holds the focus in the edit; a number off the axis only warns and
        // lets the focus go.
        if (!v) return Warned(text::NotANumber, Edit);
        if (!OnAxis(*v)) return Warned(text::WavelengthOutOfRange);
        return {};
    }
    default: break;
    }
    if (IsP4Edit(Edit) || IsP5Edit(Edit)) {
        const bool p4 = IsP4Edit(Edit);
        // The distance from the page's first edit is the index into its array: P5Pixel1 + 2 gives
        // 2, the third pixel of P5.
        const auto i =
            static_cast<std::size_t>(static_cast<int>(Edit) - static_cast<int>(p4 ? E::P4Pixel1 : E::P5Pixel1));
        if (Duplicated(p4 ? F.P4 : F.P5, i)) return Warned(text::SamePixel, Edit, false);
    }
    return {};
}

TPixelModeVerdict TPixelModeRules::Accept(const TPixelModeFields &F, TPixelModeSetting &S) const {
    using E = TPixelModeEdit;
    switch (F.Mode) {
    case 0: S.Mode = 0; return {};
    case 1:
    case 2: {
        const std::int32_t n = F.Mode == 1 ? F.P1 : F.P2;
        // Refused without a message; the focus goes back to the interval.
        if (n > Device_.MaxPixel() || n < MinInterval) return Refused(F.Mode == 1 ? E::P1 : E::P2);
        S.Mode = F.Mode;
        S.Interval = n;
        return {};
    }
    case 3:
        // Binning needs two pixels at least, every one on the sensor, and a
        // step of one pixel or more.
        if (F.P3Start >= F.P3End) return Refused(E::P3Start, text::StartEndAtOK);
        if (!OnSensor(F.P3Start)) return Refused(E::P3Start, text::PixelRange);
        if (!OnSensor(F.P3End)) return Refused(E::P3End, text::PixelRange);
        if (F.P3 < MinInterval) return Refused(E::P3, text::IntervalNotPositive);
        S.Mode = 3;
        S.Interval = F.P3;
        S.StartPixel = F.P3Start;
        S.EndPixel = F.P3End;
        return {};
    case 4:
    case 5: {
        const bool p4 = F.Mode == 4;
        const auto &pixels = p4 ? F.P4 : F.P5;
        // Stops at the first pixel off the sensor, so the focus lands on that very edit, and
        // nothing has been stored by then.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (!OnSensor(pixels[i]))
                return Refused(p4 ? P4PixelEdit(static_cast<int>(i)) : P5PixelEdit(static_cast<int>(i)),
                               text::PixelRange);
        TPixelModeVerdict v;
        if (Duplicated(pixels, 0)) v.Message = TPixelModeMessage{false, text::SamePixel};
        S.Mode = F.Mode;
        S.Pixels = pixels;
        return v;
    }
    case 6:
        if (F.P6Start > F.P6End) return Refused(E::P6Start, text::StartEndAtOK);
        if (!OnSensor(F.P6Start)) return Refused(E::P6Start, text::PixelRange);
        if (!OnSensor(F.P6End)) return Refused(E::P6End, text::PixelRange);
        S.Mode = 6;
        S.StartPixel = F.P6Start;
        S.EndPixel = F.P6End;
        return {};
    case 7: {
        const auto a = ParseWavelength(F.P7A);
        if (!a) return Refused(E::P7A, text::InvalidData);
        if (!OnAxis(*a)) return Refused(E::P7A);
        const auto b = ParseWavelength(F.P7B);
        if (!b) return Refused(E::P7B, text::InvalidData);
        if (!OnAxis(*b)) return Refused(E::P7B, text::OutOfRange);
        S.Mode = 7;
        S.WavelengthA = *a;
        S.WavelengthB = *b;
        // The pixels are stored beside the wavelengths as a result of the present calibration;
        // they do not follow a later one by themselves.
        S.PixelA = Device_.PixelOf(*a);
        S.PixelB = Device_.PixelOf(*b);
        S.CalcMode = F.CalcMode;
        return {};
    }
    // A mode outside 0 to 7 is refused with neither a message nor an edit to go to.
    default: return Refused(E::None);
    }
}

// Takes numbers instead of edit texts, so there is no parsing step; OnAxis also turns away NaN and
// infinities. Only the mode 7 members of S are written, and the rest keep their values.
TPixelModeVerdict TPixelModeRules::AcceptP7(double A, double B, std::uint8_t CalcMode, TPixelModeSetting &S) const {
    if (!OnAxis(A)) return Refused(TPixelModeEdit::P7A, text::WavelengthOutOfRange);
    if (!OnAxis(B)) return Refused(TPixelModeEdit::P7B, text::WavelengthOutOfRange);
    S.Mode = 7;
    S.WavelengthA = A;
    S.WavelengthB = B;
    S.PixelA = Device_.PixelOf(A);
    S.PixelB = Device_.PixelOf(B);
    S.CalcMode = CalcMode;
    return {};
}

} // namespace lumeris
