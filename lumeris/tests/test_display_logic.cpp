// What the display shows, without widgets: titles, points per pixel mode,
// timed pixel values, colour lines, pane texts and the exposure arithmetic
// of the camera-control panel.
#include "camera_controls.h"
#include "display_logic.h"
#include "korvane_messages.h"

#include "kv_assert.h"

#include <QLocale>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;

// Sets the mode alone. The other fields keep their defaults, and some tests count on them: the "+"
// and the 600 in the decimal separator test come from there.
TPixelModeSetting Mode(std::uint8_t M) {
    TPixelModeSetting p;
    p.Mode = M;
    return p;
}

TEST(DisplayTitles, NameTheViewAndThePixelMode) {
    EXPECT_EQ(MainChartTitle("", dkCalibrated, Mode(0)), "Calibrated Data,P0");
    // With no name the bottom title keeps its leading comma, whereas the main title drops it.
    EXPECT_EQ(BtmChartTitle(""), ",CCD Raw Data");
    EXPECT_EQ(MainChartTitle("Lamp", dkDarkSubtracted, Mode(2)), "Lamp,Dark Subtracted Data,P2");
    EXPECT_EQ(BtmChartTitle("Lamp"), "Lamp,CCD Raw Data");
    TPixelModeSetting p7 = Mode(7);
    p7.WavelengthA = 550;
    p7.WavelengthB = 650;
    p7.CalcMode = 3;
    EXPECT_EQ(PixelModeText(p7), "P7:[550] / [650]");
    // A CalcMode without an operator joins the two wavelengths with a bare comma.
    p7.CalcMode = 9;
    p7.WavelengthA = 550.25;
    EXPECT_EQ(PixelModeText(p7), "P7:[550.25],[650]");
}

TEST(DisplayTitles, UseTheUsersDecimalSeparator) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TPixelModeSetting p7 = Mode(7);
    p7.WavelengthA = 550.5;
    EXPECT_EQ(PixelModeText(p7), "P7:[550,5] + [600]");
    EXPECT_EQ(IrradiancePaneText(2.5), "2,5");
    EXPECT_EQ(IrradiancePaneText(0.0123), "1,23E-02");
    QLocale::setDefault(before);
}

TEST(DisplayViews, RefuseViewsWithoutTheirData) {
    // The flags are reference first, then dark: dkDark is refused with (true, false), dkReference
    // with (false, true).
    EXPECT_EQ(ViewRefusal(dkDark, true, false), msg::NoDarkFile);
    EXPECT_EQ(ViewRefusal(dkReference, false, true), msg::NoReferenceFile);
    // Here the dark is present and only the reference is lacking, yet the message names both
    // files.
    EXPECT_EQ(ViewRefusal(dkTvR, false, true), msg::NoDarkAndReferenceFile);
    EXPECT_EQ(ViewRefusal(dkAbsorbance, false, false), msg::NoDarkAndReferenceFile);
    EXPECT_FALSE(ViewRefusal(dkTvR, true, false)); // %T/R needs a reference only
    for (int k : {dkRaw, dkCalibrated, dkDarkSubtracted, dkAbsIrradiance})
        EXPECT_FALSE(ViewRefusal(k, false, false)) << k;
}

TEST(DisplayPoints, FollowThePixelMode) {
    const std::vector<double> v{10, 11, 12, 13, 14, 15, 16};
    const std::vector<double> nm{400, 401, 402, 403, 404, 405, 406};
    // One object serves every call below, so SpectrumPoints has to replace the old points, not
    // append to them.
    ChartPoints pts;
    SpectrumPoints(v, Mode(0), false, nm, pts);
    EXPECT_THAT(pts.X, ElementsAre(0, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ(pts.Y, v);

    TPixelModeSetting p = Mode(1);
    p.Interval = 3;
    SpectrumPoints(v, p, false, nm, pts);
    EXPECT_THAT(pts.X, ElementsAre(0, 3, 6));
    EXPECT_THAT(pts.Y, ElementsAre(10, 13, 16));
    // The wavelength unit keeps the decimation.
    SpectrumPoints(v, p, true, nm, pts);
    EXPECT_THAT(pts.X, ElementsAre(400, 403, 406));

    p.Mode = 2;
    SpectrumPoints(v, p, false, nm, pts);
    // Mode 2 averages blocks of Interval pixels: 10, 11, 12 give 11. The last block holds only 16
    // and is divided by its own count of one; dividing by three would give 5.33.
    EXPECT_THAT(pts.Y, ElementsAre(11, 14, 16));

    p.Mode = 3;
    p.Interval = 2;
    p.StartPixel = 3;
    p.EndPixel = 100; // beyond the sensor: the part that exists
    SpectrumPoints(v, p, false, nm, pts);
    // Counting from pixel 3 in steps of 2 gives 3 and 5; the next, 7, lies past the last pixel, 6.
    EXPECT_THAT(pts.X, ElementsAre(3, 5));
    // An interval of zero could never advance through the pixels, so it is refused by assertion.
    p.Interval = 0;
    EXPECT_THROW(SpectrumPoints(v, p, false, nm, pts), kv::AssertionError);
    // A range set on a larger sensor than the one bound now: nothing to show.
    p.Interval = 2;
    // Start 10 lies beyond the seven pixels. Start 6 is the last pixel itself, and a range
    // beginning there also gives no points.
    for (auto [from, to] : {std::pair{10, 100}, std::pair{6, 100}}) {
        p.StartPixel = from;
        p.EndPixel = to;
        SpectrumPoints(v, p, false, nm, pts);
        EXPECT_TRUE(pts.X.empty() && pts.Y.empty()) << from;
    }
}

TEST(DisplayPoints, TimedModesGiveGapsForPixelsTheSensorLacks) {
    const std::vector<double> v{1, 2, 4, 8};
    TPixelModeSetting p = Mode(4);
    // The sensor has pixels 0 to 3, so 4, -1 and 1000000 do not exist. Each gives NaN in its own
    // slot, and the valid neighbours keep their places.
    p.Pixels = {0, 3, 4, -1, 2, 1000000};
    const auto six = TimedPixelValues(v, p);
    EXPECT_EQ(six[0], 1);
    EXPECT_EQ(six[1], 8);
    EXPECT_TRUE(std::isnan(six[2]));
    EXPECT_TRUE(std::isnan(six[3]));
    EXPECT_EQ(six[4], 4);
    EXPECT_TRUE(std::isnan(six[5]));

    p.Mode = 6;
    p.StartPixel = 1;
    p.EndPixel = 3;
    // The range includes both ends: (2 + 4 + 8) / 3.
    EXPECT_DOUBLE_EQ(TimedPixelValues(v, p)[0], 14.0 / 3);
    // Unlike the spectrum range of mode 3, a timed range that runs past the sensor is not cut
    // short: one lacking pixel makes the whole value a gap. A reversed range is a gap too.
    p.EndPixel = 4;
    EXPECT_TRUE(std::isnan(TimedPixelValues(v, p)[0]));
    p.StartPixel = 3;
    p.EndPixel = 2;
    EXPECT_TRUE(std::isnan(TimedPixelValues(v, p)[0]));

    p.Mode = 7;
    p.PixelA = 3;
    p.PixelB = 1;
    // Pixel A holds 8 and pixel B holds 2: sum 10, difference 6, product 16, quotient 4, in the
    // order of CalcMode 0 to 3.
    const double expected[] = {10, 6, 16, 4};
    for (std::uint8_t op = 0; op < 4; ++op) {
        p.CalcMode = op;
        EXPECT_EQ(TimedPixelValues(v, p)[0], expected[op]) << int(op);
    }
    const std::vector<double> zero{0, 0, 1, 1};
    // CalcMode is still 3, division, from the last pass of the loop, and pixel A is still 3, so
    // this divides 1 by 0.
    p.PixelB = 0;
    EXPECT_TRUE(std::isnan(TimedPixelValues(zero, p)[0])); // 1/0: a gap, never an infinity
    EXPECT_EQ(TimedSeriesCount(5), 6);
    EXPECT_EQ(TimedSeriesCount(7), 1);
}

TEST(DisplayColorLines, FallBackToThirtyAndSixtyPercent) {
    const std::vector<double> nm{400, 500, 600, 700, 800};
    EXPECT_THAT(ColorLinePositions(nm, 550, 650), ElementsAre(550, 650));
    // 900 lies outside the sensor's 400 to 800 nm, and that moves both lines, not just the one out
    // of range: 400 + 0.3 * 400 = 520 and 400 + 0.6 * 400 = 640.
    EXPECT_THAT(ColorLinePositions(nm, 400, 900), ElementsAre(520, 640));
}

TEST(DisplayPanes, IrradianceAndSaturationTexts) {
    EXPECT_EQ(IrradiancePaneText(0.0123), "1.23E-02");
    // Values up to and including 1 take the exponent form with at least one decimal; larger ones,
    // such as 2.5, are written plainly. Negative values fall under the first rule.
    EXPECT_EQ(IrradiancePaneText(1), "1.0E+00");
    EXPECT_EQ(IrradiancePaneText(2.5), "2.5");
    EXPECT_EQ(IrradiancePaneText(0), "0.0E+00");
    EXPECT_EQ(IrradiancePaneText(-0.5), "-5.0E-01");
    EXPECT_EQ(IrradiancePaneText(3.2e-120), "3.2E-120");
    // Where the pane has less room: the same value in fewer digits.
    EXPECT_EQ(IrradiancePaneText(88638490049.53), "88638490049.53");
    // The compact form changes to an exponent for large values too: 100000 already has one, while
    // 1234.56789 is only shortened to 1234.57.
    EXPECT_EQ(IrradiancePaneCompactText(88638490049.53), "8.864E+10");
    EXPECT_EQ(IrradiancePaneCompactText(100000), "1.00E+05");
    EXPECT_EQ(IrradiancePaneCompactText(1234.56789), "1234.57");
    EXPECT_EQ(IrradiancePaneCompactText(0.0123), "1.23E-02");
    EXPECT_EQ(SaturationPaneText(1), "Over");
    EXPECT_EQ(SaturationPaneText(0), "Normal");
    // A state other than 0 or 1 has no text, which leaves the optional empty.
    EXPECT_FALSE(SaturationPaneText(2));
}

// The first three fields go into ExposureRangeFor; the last three are the track bar values
// expected back, counted in steps of the device's minimum exposure.
struct RangeCase {
    int Item;
    std::int32_t MinExp, Exposure;
    std::int32_t Max, Tick, Position;
};

// Pixel i looks at 400 + i nm.
TWavCalibPara Calibration() {
    // The empty braces zero the fields not set here, so no further term bends the straight line
    // the readouts rely on: pixel 812 at 1212 nm, and 546.0743 nm at pixel 146.
    TWavCalibPara w{};
    w.Valid = 1;
    w.A[0] = 400;
    w.A[1] = 1;
    w.B[0] = -400;
    w.B[1] = 1;
    return w;
}

TEST(DisplayCursor, ReadoutByPixelModeAndUnit) {
    const TWavCalibPara w = Calibration();
    struct Case {
        std::uint8_t Mode, XUnit;
        double X, Y;
        const char *Pane;
    } cases[] = {
        {0, 0, 812.4, 12345.67, "Pixel: 812   Wavelength: 1212   Intensity: 12345.7"},
        {3, 0, 146.5, 0.0000015, "Pixel: 146   Wavelength: 546   Intensity: 1.5E-006"}, // halves to even
        {0, 1, 546.0743, 65535, "Pixel: 146   Wavelength: 546.074   Intensity: 65535"},
        {2, 1, 1234567.0, -2.5, "Pixel: 1234167   Wavelength: 1.23457E006   Intensity: -2.5"},
        {5, 0, 812.4, 12345.67, "   Intensity: 12345.7"},
        {7, 1, 546.0743, 0.25, "   Intensity: 0.25"},
    };
    // With XUnit 0 the position is rounded to a whole pixel first and the wavelength follows from
    // that pixel, so 812.4 gives 812 and 1212. With XUnit 1 the position is the wavelength and the
    // pixel is worked back from it, without a limit to the sensor. The timed modes 5 and 7 have
    // neither, so only the intensity remains.
    for (const Case &c : cases) EXPECT_EQ(CursorPaneText(c.Mode, c.XUnit, w, c.X, c.Y), c.Pane) << c.Pane;
    EXPECT_EQ(CursorPaneCompactText(0, 0, w, 812.4, 12345.67), "812 px, 1212 nm, I: 12345.7");
    EXPECT_EQ(CursorPaneCompactText(0, 1, w, 546.0743, 65535), "146 px, 546.074 nm, I: 65535");
    EXPECT_EQ(CursorPaneCompactText(5, 0, w, 812.4, 12345.67), "I: 12345.7");
}

// What a screen reader says of the cursor: the pane's numbers, with the
// wavelength's and the value's units.
TEST(DisplayCursor, ReadoutForAssistiveTools) {
    const TWavCalibPara w = Calibration();
    EXPECT_EQ(CursorReadoutText(0, 0, w, 812.4, 12345.67, "Rel"),
              "Pixel: 812, Wavelength: 1212 nm, Intensity: 12345.7 Rel");
    EXPECT_EQ(CursorReadoutText(0, 1, w, 546.0743, 0.5, "uW/cm^2/nm"),
              "Pixel: 146, Wavelength: 546.074 nm, Intensity: 0.5 uW/cm^2/nm");
    EXPECT_EQ(CursorReadoutText(5, 0, w, 812.4, 12345.67, "Rel."), "Intensity: 12345.7 Rel.");
    // An empty unit leaves no trailing space after the value.
    EXPECT_EQ(CursorReadoutText(3, 0, w, 2, 7, ""), "Pixel: 2, Wavelength: 402 nm, Intensity: 7");
}

TEST(DisplayCursor, AnnotationText) {
    EXPECT_EQ(CursorAnnotationText(0, 812.25, 12345.67), "812.25,12345.7");
    // With XUnit 0 the position keeps up to 15 significant digits and its fraction, unlike the
    // pane, which rounds to a pixel. With XUnit 1 it gets six digits, as the intensity does.
    EXPECT_EQ(CursorAnnotationText(0, 1.0 / 3.0, 1e7), "0.333333333333333,1E007");
    EXPECT_EQ(CursorAnnotationText(1, 546.0743, 0.5), "546.074,0.5");
}

TEST(DisplayCursor, UsesTheUsersDecimalSeparator) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 546.5 nm falls on pixel 146.5, and the half goes to the even 146.
    EXPECT_EQ(CursorPaneText(0, 1, Calibration(), 546.5, 0.5), "Pixel: 146   Wavelength: 546,5   Intensity: 0,5");
    // The comma between position and intensity does not change with the locale, so it stands
    // beside two decimal commas here.
    EXPECT_EQ(CursorAnnotationText(0, 10.5, 0.25), "10,5,0,25");
    QLocale::setDefault(before);
}

TEST(CameraControls, ExposureRanges) {
    const RangeCase cases[] = {
        {0, 100, 1000, 100, 2, 10}, {3, 100, 1000, 65000, 1300, 10}, {0, 100, 50000, 100, 2, 100},
        {0, 10, 50, 1000, 20, 5},   {0, 0, 1000, 10000, 200, 1000}, // no minimum reported: 1 us steps
    };
    for (const RangeCase &c : cases) {
        // TrackMax is the range's end divided by the step: 10 ms in 100 us steps is 100. The tick
        // step is a fiftieth of that, 2. The position is the exposure in steps, held at the
        // maximum: 50000 us would be step 500 and stays at 100.
        const TExposureRange r = ExposureRangeFor(c.Item, c.MinExp, c.Exposure);
        EXPECT_EQ(r.TrackMax, c.Max) << c.Item << "/" << c.MinExp;
        EXPECT_EQ(r.TickStep, c.Tick) << c.Item << "/" << c.MinExp;
        EXPECT_EQ(r.Position, c.Position) << c.Item << "/" << c.MinExp;
    }
    const TExposureRange r = ExposureRangeFor(2, 100, 12300);
    EXPECT_DOUBLE_EQ(r.EditMs, 12.3);
    EXPECT_DOUBLE_EQ(r.EditMinMs, 0.1);
    EXPECT_DOUBLE_EQ(r.EditMaxMs, 1000);
}

// A device whose largest exposure lies inside a range: the range ends there.
TEST(CameraControls, RangeEndsAtTheDevicesLargestExposure) {
    const TExposureRange r = ExposureRangeFor(3, 10, 1000, 655350);
    EXPECT_EQ(r.TrackMax, 65535);
    EXPECT_DOUBLE_EQ(r.EditMaxMs, 655.35);
    // The typed 1000 ms is cut to the device's 655.35 ms, not to the nominal end of the range.
    EXPECT_EQ(TypedExposure("1000", r.EditMinMs, r.EditMaxMs, 10)->Us, 655350);
    // Ranges below the device's largest exposure stay as they are.
    EXPECT_DOUBLE_EQ(ExposureRangeFor(2, 10, 1000, 655350).EditMaxMs, 655.35);
    EXPECT_DOUBLE_EQ(ExposureRangeFor(1, 10, 1000, 655350).EditMaxMs, 100);
    EXPECT_EQ(ExposureRangeFor(1, 10, 1000, 655350).TrackMax, 10000);
}

// Steps of 40 us overshoot a largest exposure of 655350 us: the track bar's
// last position stands for the device's largest exposure, the others for
// whole steps.
TEST(CameraControls, TrackBarEndsAtTheDevicesLargestExposure) {
    const TExposureRange r = ExposureRangeFor(3, 40, 1000, 655350);
    // 655350 / 40 is 16383.75, rounded up so that the largest exposure stays reachable. Position
    // 16384 would mean 655360 us and is cut to 655350.
    EXPECT_EQ(r.TrackMax, 16384);
    EXPECT_EQ(TrackExposure(r.TrackMax, 40, r.EditMaxMs), 655350);
    EXPECT_EQ(TrackExposure(r.TrackMax - 1, 40, r.EditMaxMs), 655320);
    EXPECT_EQ(TrackExposure(1, 40, r.EditMaxMs), 40);
    EXPECT_EQ(TrackExposure(65000, 100, 6500), 6500000);
}

TEST(CameraControls, RangeChosenForTheStoredExposure) {
    EXPECT_EQ(RangeForExposure(8000000).Item, 3);
    // 8 s exceeds even the longest range, so CutTo carries the exposure to fall back to, 6.5 s. A
    // CutTo of 0 means the stored value fits as it is.
    EXPECT_EQ(RangeForExposure(8000000).CutTo, 6500000);
    EXPECT_EQ(RangeForExposure(1000000).Item, 2);
    EXPECT_EQ(RangeForExposure(1001000).Item, 3);
    EXPECT_EQ(RangeForExposure(1001000).CutTo, 0);
    // Range 0 ends at 10 ms, yet 10999 us still belongs to it: the limits act on whole
    // milliseconds, 10 here and 11 in the next case.
    EXPECT_EQ(RangeForExposure(10999).Item, 0);
    EXPECT_EQ(RangeForExposure(11000).Item, 1);
}

TEST(CameraControls, TypedExposureKeepsTheStepGrid) {
    // The arguments are the text and both limits in ms, then the step in us. 12.34 ms is 12340 us,
    // which holds 123 whole steps of 100 us, so 12300 us remain.
    const auto e = TypedExposure("12.34", 0.1, 100, 100);
    ASSERT_TRUE(e);
    EXPECT_DOUBLE_EQ(e->Ms, 12.3);
    EXPECT_EQ(e->Us, 12300);
    // 10 us steps keep their second decimal.
    EXPECT_EQ(TypedExposure("0.05", 0.01, 10, 10)->Us, 50);
    EXPECT_EQ(TypedExposure("0.01", 0.01, 10, 10)->Us, 10);
    EXPECT_EQ(TypedExposure("0.054", 0.01, 10, 10)->Us, 50);
    // Numbers outside the limits are moved to the nearer one: 500 becomes 100 ms, and 0 becomes
    // 0.1 ms. Text that is no number, below, gives no exposure at all.
    EXPECT_EQ(TypedExposure("500", 0.1, 100, 100)->Us, 100000);
    EXPECT_EQ(TypedExposure("0", 0.1, 100, 100)->Us, 100);
    EXPECT_EQ(TypedExposure("3", 0.001, 10, 0)->Us, 3000); // no minimum: 1 us steps
    EXPECT_FALSE(TypedExposure("1.2.3", 0.1, 100, 100));
    EXPECT_FALSE(TypedExposure("", 0.1, 100, 100));
    // The step decides how many decimals the box needs: 100 us steps show tenths of a millisecond,
    // 10 us steps hundredths. Trailing zeros are dropped, so 12 stays "12".
    EXPECT_EQ(ExposureBoxText(12.3, 100), "12.3");
    EXPECT_EQ(ExposureBoxText(12, 100), "12");
    EXPECT_EQ(ExposureBoxText(0.05, 10), "0.05");
    EXPECT_EQ(ExposureBoxText(3, 1000), "3");
}

TEST(CameraControls, ExposureKeys) {
    // Codes 8, 13 and 127 are backspace, enter and delete; without them the box could not be
    // corrected or confirmed from the keyboard.
    for (char32_t k : {U'0', U'9', U'.', char32_t(8), char32_t(13), char32_t(127)}) EXPECT_TRUE(ExposureKeyAllowed(k));
    // The comma is refused, so a point is the only decimal separator that can be typed. Signs and
    // exponents are kept out as well.
    for (char32_t k : {U'a', U',', U'-', U'+', U' ', U'e'}) EXPECT_FALSE(ExposureKeyAllowed(k));
}

} // namespace
} // namespace lumeris::test
