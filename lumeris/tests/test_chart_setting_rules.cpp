// What the chart settings dialog stores: axis ranges checked whole before
// they are stored and put in order, and the colour themes.
#include "chart_setting_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lumeris::test {
namespace {

// Runs the axis and theme rules as plain calls on local structs, with no dialog or window. Each
// axis case hands a choice and a setting to ApplyXAxis or ApplyYAxis, then looks at what was
// stored and often at the choice too, since a swapped range is written back to it. Mode 1 takes
// the range from the choice and mode 0 leaves the stored one. The theme case edits a working copy
// of the colours, which reaches a custom set only through ApplyTheme.
TAxisChoice Manual(std::uint8_t Unit, std::string Min, std::string Max) {
    TAxisChoice c;
    c.Unit = Unit;
    c.Mode = 1;
    c.Min = std::move(Min);
    c.Max = std::move(Max);
    return c;
}

TEST(ChartSettingRules, AManualPixelRangeIsPutInOrderInTheEditsToo) {
    TChartSetting s;
    TAxisChoice c;
    c.Mode = 1;
    c.PixelMin = 900;
    c.PixelMax = 100;
    // The result does not report the swap: this pixel range is swapped and gives false, while the
    // wavelength range in the next case is swapped and gives true.
    EXPECT_FALSE(ApplyXAxis(c, s));
    EXPECT_EQ(c.PixelMin, 100);
    EXPECT_EQ(c.PixelMax, 900);
    EXPECT_EQ(s.XMin, 100);
    EXPECT_EQ(s.XMax, 900);
    EXPECT_EQ(s.XAxisMode, 1);
}

TEST(ChartSettingRules, AManualWavelengthRangeSwapsItsTexts) {
    TChartSetting s;
    TAxisChoice c = Manual(1, "800.5", "350");
    EXPECT_TRUE(ApplyXAxis(c, s));
    EXPECT_EQ(c.Min, "350");
    EXPECT_EQ(c.Max, "800.5");
    EXPECT_EQ(s.XUnit, 1);
    // 350 and 800.5 are exact in binary, so they can be compared without a tolerance.
    EXPECT_EQ(s.XMin, 350);
    EXPECT_EQ(s.XMax, 800.5);
}

TEST(ChartSettingRules, TheAutomaticModeKeepsTheStoredRange) {
    TChartSetting s;
    s.XMin = 12;
    s.XMax = 34;
    TAxisChoice c = Manual(0, "abc", "abc");
    c.Mode = 0;
    // With unit 1 a manual range would come from the texts, so "abc" would throw here if the mode
    // were not looked at first.
    c.Unit = 1;
    EXPECT_TRUE(ApplyXAxis(c, s)); // the edits are not read
    EXPECT_EQ(s.XAxisMode, 0);
    EXPECT_EQ(s.XMin, 12);
    EXPECT_EQ(s.XMax, 34);
}

// A text that holds no number stores nothing at all: not the unit, not the
// mode, not the other edit.
TEST(ChartSettingRules, AnEditWithoutANumberStoresNothing) {
    // "1e999" overflows a double, "nan" and "INF" are spellings strtod accepts but are not finite,
    // and "1,5" would pass as 1 if parsing could stop at the comma.
    for (const char *bad : {"abc", "", "1e999", "nan", "INF", "1,5"}) {
        TChartSetting s;
        const TChartSetting before = s;
        TAxisChoice x = Manual(1, "400", bad);
        EXPECT_THROW(ApplyXAxis(x, s), std::invalid_argument) << bad;
        // The bad text is now the lower edit, where the X choice had it as the upper one, so both
        // positions are tried.
        TAxisChoice y = Manual(0, bad, "100");
        EXPECT_THROW(ApplyYAxis(y, s), std::invalid_argument) << bad;
        EXPECT_EQ(s.XUnit, before.XUnit) << bad;
        EXPECT_EQ(s.XAxisMode, before.XAxisMode) << bad;
        EXPECT_EQ(s.XMax, before.XMax) << bad;
        EXPECT_EQ(s.YAxisMode, before.YAxisMode) << bad;
        EXPECT_EQ(s.YMin, before.YMin) << bad;
    }
    TAxisChoice y = Manual(0, "abc", "1");
    try {
        TChartSetting s;
        ApplyYAxis(y, s);
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "'abc' is not a valid floating point value");
    }
}

TEST(ChartSettingRules, YRangeInOrder) {
    TChartSetting s;
    // Unit 0 does not make the Y axis use the pixel fields: its range still comes from the texts.
    TAxisChoice y = Manual(0, "65535", "-10.5");
    ApplyYAxis(y, s);
    EXPECT_EQ(s.YAxisMode, 1);
    EXPECT_EQ(s.YMin, -10.5);
    EXPECT_EQ(s.YMax, 65535);
    EXPECT_EQ(y.Min, "-10.5");
}

TEST(ChartSettingRules, AWavelengthUnitNotOnOfferBecomesAutomaticPixels) {
    TChartSetting s;
    s.XUnit = 1;
    s.XAxisMode = 1;
    FitUnitToOffer(true, s);
    EXPECT_EQ(s.XUnit, 1);
    // Unit and mode fall back together; a manual wavelength range such as 350 to 800.5 would
    // otherwise be taken as pixels.
    FitUnitToOffer(false, s);
    EXPECT_EQ(s.XUnit, 0);
    EXPECT_EQ(s.XAxisMode, 0);
    s.XAxisMode = 1;
    FitUnitToOffer(false, s); // a pixel range stays manual
    EXPECT_EQ(s.XAxisMode, 1);
}

TEST(ChartSettingRules, Themes) {
    EXPECT_EQ(ThemeOf(0), ThemeDefault);
    EXPECT_EQ(ThemeOf(1), ThemeDefault);
    EXPECT_EQ(ThemeOf(2), ThemeTwilight);
    EXPECT_EQ(ThemeOf(3), ThemeCustom);
    TChartColorSet upperCustom, lowerCustom;
    const TChartColorSet lowerBefore = lowerCustom;
    TChartSetting upper;
    TChartColorSet working = ThemeColors(ThemeCustom, upperCustom);
    // ColorElement gives a reference into working, and element 2 is the Title checked below.
    ColorElement(working, 2) = MakeColor(1, 2, 3);
    ApplyTheme(ThemeCustom, working, upper, upperCustom);
    EXPECT_EQ(upper.ColorSetNo, 3);
    // The setting keeps a pointer, not a copy, so the custom set has to outlive it.
    EXPECT_EQ(upper.ColorSet, &upperCustom);
    EXPECT_EQ(upperCustom.Title, MakeColor(1, 2, 3));
    EXPECT_EQ(lowerCustom, lowerBefore);

    TChartSetting lower;
    ApplyTheme(ThemeTwilight, ThemeColors(ThemeTwilight, lowerCustom), lower, lowerCustom);
    EXPECT_EQ(lower.ColorSetNo, 2);
    EXPECT_EQ(lower.ColorSet->BackGround, ColorBlack);
    EXPECT_EQ(lower.ColorSet->Title, ColorRed);
    EXPECT_EQ(lower.ColorSet->Axis, ColorWhite);
    // Applying a built-in theme leaves the custom colours as they were.
    EXPECT_EQ(lowerCustom, lowerBefore);
    // working still holds the edited Title, yet the setting ends up pointing at the shared
    // DefaultColorSet.
    ApplyTheme(ThemeDefault, working, lower, lowerCustom);
    EXPECT_EQ(lower.ColorSetNo, 1);
    EXPECT_EQ(lower.ColorSet, &DefaultColorSet);
    EXPECT_THROW(ColorElement(working, 7), std::out_of_range);
}

} // namespace
} // namespace lumeris::test
