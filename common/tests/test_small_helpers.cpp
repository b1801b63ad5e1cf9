/*
 * Checks calendar times against OLE day numbers and date-time text, the search for files whatever
 * their case, and the making of folder names from device names. The date tests convert both ways,
 * so the table rows and 20000 random times must survive the round trip. A refused input gives an
 * empty result in one direction and an exception in the other. The text tests choose the locale
 * through LC_ALL, with a guard that lives as long as the formatting.
 */
#include "kv_device_name.h"
#include "kv_file_lookup.h"
#include "kv_ole_date.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <random>

namespace kv {
namespace {

namespace fs = std::filesystem;

// ---- OLE dates ---------------------------------------------------------------

TEST(OleDate, MatchesKnownDates) {
    struct Case {
        CivilDateTime Time;
        double Date;
    };
    // Days count from 1899-12-30. Below zero, too, the whole part is the day and the fraction the
    // time after its midnight, so -1.25 is 29 December at 06:00 and not 28 December at 18:00.
    const Case cases[] = {
        {{1899, 12, 30, 0, 0, 0, 0}, 0.0},     {{1899, 12, 31, 0, 0, 0, 0}, 1.0},
        {{1900, 1, 1, 0, 0, 0, 0}, 2.0},       {{1899, 12, 30, 18, 0, 0, 0}, 0.75},
        {{1899, 12, 29, 6, 0, 0, 0}, -1.25},   {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
        {{2000, 1, 1, 12, 0, 0, 0}, 36526.5},  {{2024, 2, 29, 0, 0, 0, 0}, 45351.0},
        {{100, 1, 1, 0, 0, 0, 0}, MinOleDate}, {{9999, 12, 31, 0, 0, 0, 0}, MaxOleDate - 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CivilToOleDate(c.Time), c.Date) << c.Date;
        EXPECT_EQ(OleDateToCivil(c.Date), c.Time) << c.Date;
    }
    // Just before a day boundary the time rounds up into the next day; on
    // both sides of 0 the fraction counts forwards from midnight.
    EXPECT_EQ(OleDateToCivil(1.9999999999), (CivilDateTime{1900, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(OleDateToCivil(-0.5), (CivilDateTime{1899, 12, 30, 12, 0, 0, 0}));
    EXPECT_EQ(OleDateToCivil(-1.9999999999), (CivilDateTime{1899, 12, 30, 0, 0, 0, 0}));
}

TEST(OleDate, RoundTripsToTheMillisecond) {
    std::mt19937 rng(42);
    // Days stop at 28 so that any month can be drawn with any day.
    std::uniform_int_distribution<int> year(100, 9999), month(1, 12), day(1, 28), hour(0, 23),
        minute(0, 59), ms(0, 999);
    for (int i = 0; i < 20000; ++i) {
        const CivilDateTime t{year(rng),   month(rng),  day(rng), hour(rng),
                              minute(rng), minute(rng), ms(rng)};
        ASSERT_EQ(OleDateToCivil(CivilToOleDate(t)), t) << t.Year << "-" << t.Month << "-" << t.Day;
    }
}

TEST(OleDate, RefusesWhatIsNoDate) {
    // MaxOleDate is the first day past the range, since 9999-12-31 is MaxOleDate - 1. Doubles of
    // that size are about 4.7e-10 apart, so subtracting 1e-12 changes nothing and the limit itself
    // is tried again.
    for (const double d :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          MinOleDate - 1, MaxOleDate, MaxOleDate - 1e-12, 1e300})
        EXPECT_FALSE(OleDateToCivil(d)) << d;
    const CivilDateTime bad[] = {
        {1900, 2, 29, 0, 0, 0, 0}, {2023, 4, 31, 0, 0, 0, 0}, {99, 1, 1, 0, 0, 0, 0},
        {10000, 1, 1, 0, 0, 0, 0}, {2024, 0, 1, 0, 0, 0, 0},  {2024, 1, 1, 24, 0, 0, 0},
        {2024, 1, 1, 0, 60, 0, 0}, {2024, 1, 1, 0, 0, 60, 0}, {2024, 1, 1, 0, 0, 0, 1000},
    };
    for (const auto &t : bad) EXPECT_THROW(CivilToOleDate(t), std::invalid_argument);
    // 2000 is a leap year because 400 divides it; 1900 in the list above is not.
    EXPECT_NO_THROW(CivilToOleDate({2000, 2, 29, 0, 0, 0, 0}));
}

TEST(OleDate, NowIsAValidDate) {
    const CivilDateTime now = LocalNow();
    EXPECT_GE(now.Year, 2024);
    EXPECT_EQ(OleDateToCivil(CivilToOleDate(now)), now);
}

// ---- Date-time text ------------------------------------------------------------

TEST(DateTimeText, UsesTheEnvironmentsShortDateAndLongTime) {
    const CivilDateTime afternoon{2024, 12, 17, 14, 5, 9, 0};
    {
        test::EnvGuard c;
        c.set("LC_ALL", "C");
        EXPECT_EQ(DateTimeToText(afternoon), "12/17/24 14:05:09");
    }
    {
        test::EnvGuard de;
        de.set("LC_ALL", test::comma_locale_name);
        const std::string text = DateTimeToText(afternoon);
        // Where the comma locale is not installed, the text falls back to the C form, as for the
        // unknown locale below. Stopping here reports the missing locale instead of a puzzling
        // mismatch.
        ASSERT_NE(text, "12/17/24 14:05:09") << test::missing_comma_locale;
        EXPECT_EQ(text, "17.12.2024 14:05:09");
    }
    {
        test::EnvGuard missing;
        missing.set("LC_ALL", "xx_NOWHERE.UTF-8");
        EXPECT_EQ(DateTimeToText(afternoon), "12/17/24 14:05:09");
    }
}

TEST(DateTimeText, LeavesTheTimeOutAtExactlyMidnight) {
    test::EnvGuard c;
    c.set("LC_ALL", "C");
    EXPECT_EQ(DateTimeToText({2024, 12, 17, 0, 0, 0, 0}), "12/17/24");
    // One millisecond is enough to bring the time back, though the text shows no milliseconds.
    EXPECT_EQ(DateTimeToText({2024, 12, 17, 0, 0, 0, 1}), "12/17/24 00:00:00");
    EXPECT_EQ(DateTimeToText({2024, 12, 17, 0, 0, 1, 0}), "12/17/24 00:00:01");
}

// ---- Case-insensitive file lookup ----------------------------------------------------

TEST(FileLookup, FindsExistingFilesWhateverTheirCase) {
    test::TempFolder dir;
    const auto touch = [&](const char *name) { std::ofstream(dir / name) << "x"; };
    touch("Para.Ini");
    touch("PARA.INI");
    touch("etc.cal");
    fs::create_directory(dir / "aic.cal");
    touch("AIC.Cal");

    EXPECT_EQ(ResolveFileNoCase(dir.path(), "etc.cal"), dir / "etc.cal");
    EXPECT_EQ(ResolveFileNoCase(dir.path(), "Para.Ini"), dir / "Para.Ini") << "exact name first";
    // Upper-case letters sort before lower-case ones, so PARA.INI is the smaller spelling, and the
    // result does not depend on the order in which the folder is listed.
    EXPECT_EQ(ResolveFileNoCase(dir.path(), "para.ini"), dir / "PARA.INI")
        << "smallest spelling among several";
    EXPECT_EQ(ResolveFileNoCase(dir.path(), "AIC.CAL"), dir / "AIC.Cal") << "folders are skipped";
    EXPECT_EQ(ResolveFileNoCase(dir.path(), "ref.txt"), dir / "ref.txt") << "name to create";
    EXPECT_EQ(ResolveFileNoCase(dir / "missing", "para.ini"), dir / "missing" / "para.ini");
}

// ---- Device names ---------------------------------------------------------------

TEST(DeviceName, KeepsSafeCharactersAndReplacesTheRest) {
    struct Case {
        std::string_view Raw;
        const char *Name;
    };
    // Blanks and NULs are cut from the ends, and inner ones become underscores. Replacement goes
    // byte by byte, so the two bytes of a UTF-8 letter give two underscores. The explicit lengths
    // keep the NULs in the view, which would otherwise end at the first one.
    const Case cases[] = {
        {"LYN-2048E", "LYN-2048E"},
        {"13-0001", "13-0001"},
        {"a.b_c+d-e", "a.b_c+d-e"},
        {std::string_view("  LYN 2048\0\0\0", 13), "LYN_2048"},
        {"13/0001", "13_0001"},
        {"../etc", ".._etc"},
        {"a\\b:c<d>", "a_b_c_d_"},
        {"Ger\xC3\xA4t", "Ger__t"},
        {std::string_view("x\0y", 3), "x_y"},
        {"...", "..."},
    };
    for (const auto &c : cases) EXPECT_EQ(SanitizeDeviceName(c.Raw), c.Name) << c.Name;

    const std::string_view refused[] = {"", "   ", std::string_view("\0\0", 2), ".", "..", " .. "};
    for (const auto raw : refused) EXPECT_THROW(SanitizeDeviceName(raw), std::invalid_argument);
}

TEST(DeviceName, JoinsModuleAndSerial) {
    EXPECT_EQ(DeviceFolderName("LYN-2048E", "13-0001"), "LYN-2048E_13-0001");
    EXPECT_EQ(DeviceFolderName("LYN 2048E ", "13 0001"), "LYN_2048E_13_0001");
    EXPECT_THROW(DeviceFolderName("LYN-2048E", ""), std::invalid_argument);
    // Each part is checked on its own. Joined first, these two would pass as the harmless name
    // .._1.
    EXPECT_THROW(DeviceFolderName("..", "1"), std::invalid_argument);
}

} // namespace
} // namespace kv
