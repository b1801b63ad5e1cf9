// The pixel-mode dialogs' checks and what their OK stores, on a 2048-pixel
// device whose wavelength axis runs from 350 to 1000 nm.
#include "pixel_mode_rules.h"

#include "kv_wavcal.h"

#include <gtest/gtest.h>

#include <functional>

namespace lumeris::test {
namespace {

namespace text = pixel_mode_text;
using E = TPixelModeEdit;

// The calibration is linear and its two halves undo each other: A turns a pixel into a wavelength
// and B a wavelength into a pixel. The step is 650 / 2047 and not 650 / 2048, so that pixel 0 lies
// at 350 nm and the last pixel, 2047, at exactly 1000 nm. Without Calibrated just the pixel count
// is set, and WavCal stays as its type initialises it.
TPixelModeDevice Device(bool Calibrated = true) {
    TPixelModeDevice d;
    d.PixelCount = 2048;
    if (Calibrated) {
        d.WavCal.Valid = 1;
        d.WavCal.A[0] = 350;
        d.WavCal.A[1] = 650.0 / 2047;
        d.WavCal.B[0] = -350.0 * 2047 / 650;
        d.WavCal.B[1] = 2047 / 650.0;
        d.WavelengthMin = 350;
        d.WavelengthMax = 1000;
    }
    return d;
}

// Starts from the defaults of TPixelModeFields and lets Edit change just what a case is about, so
// the untouched fields must themselves pass the checks of the mode. An empty Edit is skipped,
// because calling an empty std::function throws.
TPixelModeFields Fields(std::uint8_t Mode, const std::function<void(TPixelModeFields &)> &Edit = {}) {
    TPixelModeFields f;
    f.Mode = Mode;
    if (Edit) Edit(f);
    return f;
}

// Wrapped in an optional so that it compares directly with a verdict's Message. The cases for a
// duplicate pixel build their message by hand, since they need false as its first member.
std::optional<TPixelModeMessage> Warning(std::string_view Text) { return TPixelModeMessage{true, Text}; }

// Partner is the edit the focus is moving to. The order of start and end is checked when the focus
// goes elsewhere, not on the way from one to the other: 100..50 passes while the user moves on to
// correct the second number. An expected Focus of None beside a message means that the user is
// told but not sent back, as for a P7 wavelength of 1200; a pixel of 2048 does send the focus
// back.
TEST(PixelModeRules, LeavingAnEditChecksIt) {
    const TPixelModeRules r(Device());
    struct Case {
        const char *Name;
        E Edit;
        TPixelModeFields F;
        E Partner;
        std::optional<TPixelModeMessage> Message;
        E Focus;
    } cases[] = {
        {"P1 2047", E::P1, Fields(1, [](auto &f) { f.P1 = 2047; }), E::None, std::nullopt, E::None},
        {"P1 2048", E::P1, Fields(1, [](auto &f) { f.P1 = 2048; }), E::None, Warning(text::PixelRange), E::P1},
        {"P2 0", E::P2, Fields(2, [](auto &f) { f.P2 = 0; }), E::None, Warning(text::PixelRange), E::P2},
        {"P3 start after end", E::P3Start, Fields(3, [](auto &f) { f.P3Start = 100, f.P3End = 50; }), E::None,
         Warning(text::P3StartEnd), E::None},
        {"P3 moving to the end edit", E::P3Start, Fields(3, [](auto &f) { f.P3Start = 100, f.P3End = 50; }), E::P3End,
         std::nullopt, E::None},
        {"P3 interval too big", E::P3, Fields(3, [](auto &f) { f.P3 = 20; }), E::None, Warning(text::IntervalTooBig),
         E::None},
        {"P3 interval 0", E::P3, Fields(3, [](auto &f) { f.P3 = 0; }), E::None, Warning(text::IntervalNotPositive),
         E::None},
        {"P4 duplicate", P4PixelEdit(2), Fields(4, [](auto &f) { f.P4[2] = 10; }), E::None,
         TPixelModeMessage{false, text::SamePixel}, P4PixelEdit(2)},
        {"P5 distinct", P5PixelEdit(5), Fields(5), E::None, std::nullopt, E::None},
        {"P6 end before start", E::P6End, Fields(6, [](auto &f) { f.P6Start = 100, f.P6End = 50; }), E::None,
         Warning(text::P6StartEnd), E::None},
        {"P6 moving to the start edit", E::P6End, Fields(6, [](auto &f) { f.P6Start = 100, f.P6End = 50; }), E::P6Start,
         std::nullopt, E::None},
        {"P7 not a number", E::P7A, Fields(7, [](auto &f) { f.P7A = "4.0.0"; }), E::None, Warning(text::NotANumber),
         E::P7A},
        {"P7 off the axis", E::P7B, Fields(7, [](auto &f) { f.P7B = "1200"; }), E::None,
         Warning(text::WavelengthOutOfRange), E::None},
        {"P7 on the axis", E::P7B, Fields(7, [](auto &f) { f.P7B = "1000"; }), E::None, std::nullopt, E::None},
    };
    for (const Case &c : cases) {
        const TPixelModeVerdict v = r.LeaveEdit(c.Edit, c.F, c.Partner);
        EXPECT_EQ(v.Message, c.Message) << c.Name;
        EXPECT_EQ(v.Focus, c.Focus) << c.Name;
    }
}

// Accepted and Message are independent: a P4 duplicate is accepted with a message, while P1 2048
// is refused without one and just gets the focus. Both therefore have to be stated in each case.
struct OkCase {
    const char *Name;
    TPixelModeFields F;
    bool Accepted;
    std::optional<TPixelModeMessage> Message;
    E Focus;
};

// OK is stricter than leaving an edit, since what it accepts is stored. The two P7 edits are not
// refused alike: A off the axis moves the focus silently, B off the axis also brings a warning. P3
// needs at least two pixels, whereas P6 takes a single one.
TEST(PixelModeRules, OkRefusesWhatTheDisplayCannotShow) {
    const TPixelModeRules r(Device());
    const OkCase cases[] = {
        {"P1 2047", Fields(1, [](auto &f) { f.P1 = 2047; }), true, std::nullopt, E::None},
        {"P1 2048", Fields(1, [](auto &f) { f.P1 = 2048; }), false, std::nullopt, E::P1},
        {"P2 0", Fields(2, [](auto &f) { f.P2 = 0; }), false, std::nullopt, E::P2},
        {"P3 100..50", Fields(3, [](auto &f) { f.P3Start = 100, f.P3End = 50; }), false, Warning(text::StartEndAtOK),
         E::P3Start},
        // One pixel cannot be binned, nor can a step of 0; the range must lie
        // on the sensor.
        {"P3 100..100", Fields(3, [](auto &f) { f.P3Start = 100, f.P3End = 100; }), false, Warning(text::StartEndAtOK),
         E::P3Start},
        {"P3 N 0", Fields(3, [](auto &f) { f.P3 = 0; }), false, Warning(text::IntervalNotPositive), E::P3},
        {"P3 beyond the sensor", Fields(3, [](auto &f) { f.P3End = 2048; }), false, Warning(text::PixelRange),
         E::P3End},
        {"P3 0..2047", Fields(3, [](auto &f) { f.P3End = 2047; }), true, std::nullopt, E::None},
        {"P4 pixel 3000", Fields(4, [](auto &f) { f.P4[3] = 3000; }), false, Warning(text::PixelRange), P4PixelEdit(3)},
        {"P4 duplicate first pixel", Fields(4, [](auto &f) { f.P4[5] = 0; }), true,
         TPixelModeMessage{false, text::SamePixel}, E::None},
        {"P5 pixel -1", Fields(5, [](auto &f) { f.P5[0] = -1; }), false, Warning(text::PixelRange), P5PixelEdit(0)},
        {"P6 100..50", Fields(6, [](auto &f) { f.P6Start = 100, f.P6End = 50; }), false, Warning(text::StartEndAtOK),
         E::P6Start},
        {"P6 one pixel", Fields(6, [](auto &f) { f.P6Start = 2047, f.P6End = 2047; }), true, std::nullopt, E::None},
        {"P6 beyond the sensor", Fields(6, [](auto &f) { f.P6End = 4000; }), false, Warning(text::PixelRange),
         E::P6End},
        {"P7 A 1200", Fields(7, [](auto &f) { f.P7A = "1200"; }), false, std::nullopt, E::P7A},
        {"P7 A 349", Fields(7, [](auto &f) { f.P7A = "349"; }), false, std::nullopt, E::P7A},
        {"P7 A empty", Fields(7, [](auto &f) { f.P7A = ""; }), false, Warning(text::InvalidData), E::P7A},
        {"P7 B 1000.5", Fields(7, [](auto &f) { f.P7B = "1000.5"; }), false, Warning(text::OutOfRange), E::P7B},
        {"P7 B ..", Fields(7, [](auto &f) { f.P7B = ".."; }), false, Warning(text::InvalidData), E::P7B},
        // Read as single precision, 1000.00001 is 1000.
        {"P7 B 1000.00001", Fields(7, [](auto &f) { f.P7B = "1000.00001"; }), true, std::nullopt, E::None},
    };
    for (const OkCase &c : cases) {
        // Values that a partly written setting would disturb. In the case P2 0 the mode is 2 both
        // before and in the fields, so there it is the Interval of 77 that shows whether a refused
        // OK stored anything.
        TPixelModeSetting s;
        s.Mode = 2;
        s.Interval = 77;
        const TPixelModeSetting before = s;
        const TPixelModeVerdict v = r.Accept(c.F, s);
        EXPECT_EQ(v.Accepted, c.Accepted) << c.Name;
        EXPECT_EQ(v.Message, c.Message) << c.Name;
        EXPECT_EQ(v.Focus, c.Focus) << c.Name;
        if (c.Accepted) {
            // Acceptance is judged here by the mode alone; the other stored fields are compared in
            // OkStoresTheModesFields.
            EXPECT_EQ(s.Mode, c.F.Mode) << c.Name;
        } else {
            EXPECT_EQ(s.Mode, before.Mode) << c.Name;
            EXPECT_EQ(s.Interval, before.Interval) << c.Name;
            EXPECT_EQ(s.Pixels, before.Pixels) << c.Name;
        }
    }
}

// One setting goes through several modes in turn, as it does when the user changes modes, so each
// step is checked on top of what the previous mode left behind.
TEST(PixelModeRules, OkStoresTheModesFields) {
    const TPixelModeRules r(Device());
    TPixelModeSetting s;
    r.Accept(Fields(3, [](auto &f) { f.P3Start = 5, f.P3End = 900, f.P3 = 4; }), s);
    EXPECT_EQ(s.Mode, 3);
    EXPECT_EQ(s.Interval, 4);
    EXPECT_EQ(s.StartPixel, 5);
    EXPECT_EQ(s.EndPixel, 900);
    // No edit is made, so these are the default P5 pixels, stored in the order of the edits.
    r.Accept(Fields(5), s);
    EXPECT_EQ(s.Pixels, (std::array<std::int32_t, 6>{0, 20, 30, 40, 50, 60}));
    r.Accept(Fields(7, [](auto &f) { f.P7A = "500", f.P7B = "600", f.CalcMode = 3; }), s);
    EXPECT_EQ(s.Mode, 7);
    EXPECT_EQ(s.WavelengthA, 500);
    EXPECT_EQ(s.WavelengthB, 600);
    EXPECT_EQ(s.CalcMode, 3);
    // Compared with the library's own conversion first, then with worked numbers, so that an error
    // shared by the rules and the conversion would still show.
    EXPECT_EQ(s.PixelA, kv::WavelengthToPixel(Device().WavCal, 500));
    EXPECT_EQ(s.PixelA, 472); // (500 - 350) * 2047 / 650 = 472.38
    EXPECT_EQ(s.PixelB, 787); // 787.31
    r.Accept(Fields(0), s);
    EXPECT_EQ(s.Mode, 0);
}

// Mode 7 is the one given in wavelengths and cannot find its pixels without a calibration. Mode 6
// works in pixels and must stay available on the same uncalibrated device.
TEST(PixelModeRules, P7NeedsAWavelengthCalibration) {
    EXPECT_EQ(TPixelModeRules(Device(false)).ChooseMode(7).Message, Warning(text::CalibrateFirst));
    EXPECT_FALSE(TPixelModeRules(Device(false)).ChooseMode(6).Message);
    EXPECT_TRUE(TPixelModeRules(Device()).ChooseMode(7).Accepted);
}

// AcceptP7 takes numbers instead of the dialog's text, and unlike the dialog's OK it does warn
// when A is off the axis. A refusal leaves the new setting at mode 0.
TEST(PixelModeRules, TheP7CompanionRefusesWavelengthsOffTheAxis) {
    const TPixelModeRules r(Device());
    TPixelModeSetting s;
    TPixelModeVerdict v = r.AcceptP7(1200, 500, 1, s);
    EXPECT_FALSE(v.Accepted);
    EXPECT_EQ(v.Message, Warning(text::WavelengthOutOfRange));
    EXPECT_EQ(v.Focus, E::P7A);
    EXPECT_EQ(s.Mode, 0);
    // A is now on the axis, so the check goes on to B, which misses the lower end by 0.1 nm.
    v = r.AcceptP7(400, 349.9, 1, s);
    EXPECT_EQ(v.Focus, E::P7B);
    // Both ends of the axis belong to it: 1000 nm gives pixel 2047 and 350 nm pixel 0. A may also
    // be the longer wavelength; the two are neither sorted nor refused.
    EXPECT_TRUE(r.AcceptP7(1000, 350, 2, s).Accepted);
    EXPECT_EQ(s.Mode, 7);
    EXPECT_EQ(s.CalcMode, 2);
    EXPECT_EQ(s.PixelA, 2047);
    EXPECT_EQ(s.PixelB, 0);
}

TEST(PixelModeRules, FormShowLoadsTheCurrentModesFieldsOnly) {
    const TPixelModeRules r(Device());
    EXPECT_EQ(r.PixelRangeText(), "0...2047");
    TPixelModeSetting s;
    s.Mode = 7;
    // Seven significant digits, one more than the edit shows: the text becomes 546.074, and 600
    // appears without trailing zeros.
    s.WavelengthA = 546.0743;
    s.WavelengthB = 600;
    s.CalcMode = 2;
    // Has no effect while the mode is 7. It is there for the second load, in mode 1, where 0 must
    // be raised to 1.
    s.Interval = 0;
    TPixelModeFields f;
    // A mark to show whether loading mode 7 touches the P1 page.
    f.P1 = 33;
    r.LoadFields(s, f);
    EXPECT_EQ(f.Mode, 7);
    EXPECT_EQ(f.P7A, "546.074");
    EXPECT_EQ(f.P7B, "600");
    EXPECT_EQ(f.CalcMode, 2);
    EXPECT_EQ(f.P1, 33); // another page keeps its contents
    s.Mode = 1;
    r.LoadFields(s, f);
    EXPECT_EQ(f.P1, 1); // an interval is at least 1
}

} // namespace
} // namespace lumeris::test
