/*
 * Checks how numbers become text and how text becomes numbers again. Two writers, one of fixed
 * width and one of shortest form, both round to 15 significant digits, and ParseReal has to accept
 * whatever either of them produces. The parsers return an empty optional for text that is not
 * wholly a number, so the tests check for a value before using it. Random values test the round
 * trip broadly, tables pin the edge cases, and the last test repeats the work under a locale with
 * a decimal comma.
 */
#include "kv_real_text.h"

#include "kv_test_environment.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

namespace kv {
namespace {

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
    double Value;
    const char *Text;
};

// The 23 characters are a blank or minus, one digit, the point, 14 decimals, "E", the exponent
// sign and four exponent digits. Negative zero loses its sign, and the non-finite words are padded
// on the left to the same width.
const FormatCase Scientific23Cases[] = {
    {1234.5, " 1.23450000000000E+0003"},
    {-0.25, "-2.50000000000000E-0001"},
    {0.0, " 0.00000000000000E+0000"},
    {-0.0, " 0.00000000000000E+0000"},
    {5.0, " 5.00000000000000E+0000"},
    {546.0, " 5.46000000000000E+0002"},
    {1e-300, " 1.00000000000000E-0300"},
    {1e-310, " 9.99999999999997E-0311"}, // the nearest subnormal, not 1e-310
    {6.02214076e23, " 6.02214076000000E+0023"},
    {0.12345678901234567, " 1.23456789012346E-0001"},
    {9.999999999999996, " 1.00000000000000E+0001"}, // rounding carries into the exponent
    {9.999999999999995, " 9.99999999999999E+0000"},
    {-65535.0, "-6.55350000000000E+0004"},
    {DBL_MAX, " 1.79769313486232E+0308"},
    {5e-324, " 4.94065645841247E-0324"},
    {NaN, "                    NAN"},
    {Inf, "                    INF"},
    {-Inf, "                   -INF"},
};

TEST(Scientific23, WritesTheFixedWidthForm) {
    for (const auto &c : Scientific23Cases) {
        const std::string text = FormatScientific23(c.Value);
        EXPECT_EQ(text, c.Text) << "value " << c.Value;
        EXPECT_EQ(text.size(), Scientific23Width);
    }
}

// Random doubles over the whole normal range: the text reads back to a value
// that writes the same text, and that value is within 15 digits of the
// original.
std::vector<double> RandomValues() {
    // The fixed seed gives the same values on every run, so a failure can be repeated and separate
    // calls return equal lists.
    std::mt19937_64 rng(20241217);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-307, 307);
    std::vector<double> values;
    for (int i = 0; i < 20000; ++i) {
        // The largest product stays near 1e308, below DBL_MAX, and the smallest near 1e-307, above
        // the subnormal range, so each value is finite and has full precision.
        const double v = mantissa(rng) * std::pow(10.0, exponent(rng));
        values.push_back(i % 2 ? -v : v);
    }
    return values;
}

TEST(Scientific23, TextReadsBackToTheSameText) {
    for (const double v : RandomValues()) {
        const std::string text = FormatScientific23(v);
        const auto back = ParseReal(text);
        ASSERT_TRUE(back) << text;
        // Texts are compared, not doubles: 15 digits do not identify every double, so the value
        // read back may differ slightly from v.
        EXPECT_EQ(FormatScientific23(*back), text);
        // Rounding to 14 decimals moves the leading number by at most 5e-15. As that number is at
        // least 1, the relative error is no larger.
        EXPECT_LE(std::fabs(*back - v), 5e-15 * std::fabs(v)) << text;
    }
}

TEST(Scientific23, NonFiniteValuesReadBack) {
    // The text starts with 20 blanks, so this also relies on the parser skipping them.
    EXPECT_TRUE(std::isnan(*ParseReal(FormatScientific23(NaN))));
    EXPECT_EQ(*ParseReal(FormatScientific23(Inf)), Inf);
    EXPECT_EQ(*ParseReal(FormatScientific23(-Inf)), -Inf);
}

TEST(General15, WritesTheShortestTextOfFifteenDigits) {
    // Plain notation is used from 0.0001 up to fifteen digits before the point; 1e-5 and 1e15 take
    // an exponent. The choice follows the rounded value: 999999999999999.9 rounds up to sixteen
    // digits and is written as 1E15. Trailing zeros are dropped, so 0.1 + 0.2 gives 0.3.
    const FormatCase cases[] = {
        {0.5, "0.5"},
        {1.0, "1"},
        {0.0, "0"},
        {-0.0, "0"},
        {100.0, "100"},
        {1.5e-5, "1.5E-5"},
        {2.5e20, "2.5E20"},
        {1e15, "1E15"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.9, "1E15"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {0.000123, "0.000123"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {0.1 + 0.2, "0.3"},
        {5e-324, "4.94065645841247E-324"},
        {DBL_MAX, "1.79769313486232E308"},
        {-0.25, "-0.25"},
        {320.5, "320.5"},
        {-16777201.0, "-16777201"},
        {123456.789, "123456.789"},
        {NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const auto &c : cases) EXPECT_EQ(FormatGeneral15(c.Value), c.Text) << "value " << c.Value;
}

TEST(General15, ReadsBackWithinFifteenDigits) {
    for (const double v : RandomValues()) {
        const auto back = ParseReal(FormatGeneral15(v));
        ASSERT_TRUE(back) << FormatGeneral15(v);
        EXPECT_LE(std::fabs(*back - v), 5e-15 * std::fabs(v));
        // A second pass must change nothing, so a file that is read and written again keeps its
        // numbers as they were.
        EXPECT_EQ(FormatGeneral15(*back), FormatGeneral15(v));
    }
}

TEST(ParseReal, AcceptsWholeNumbersOnly) {
    struct Case {
        const char *Text;
        double Value;
    };
    // Digits may be missing on one side of the point, but not on both. A number too small for a
    // double, such as 1e-400, reads as 0, while one that is too large is refused below.
    const Case accepted[] = {
        {"1.5", 1.5},      {" 1.5", 1.5},         {"1.5 \t", 1.5},
        {"+1.5", 1.5},     {"-1.5", -1.5},        {"5", 5},
        {"5.", 5},         {".5", 0.5},           {"1e3", 1000},
        {"1E+0003", 1000}, {"-2.5E-0001", -0.25}, {"1e-400", 0},
        {"0", 0},          {"00012", 12},
    };
    for (const auto &c : accepted) {
        const auto v = ParseReal(c.Text);
        ASSERT_TRUE(v) << '"' << c.Text << '"';
        EXPECT_EQ(*v, c.Value) << c.Text;
    }
    // Zero equals negative zero, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(*ParseReal("-0")));

    // The whole text must be one number: leftovers, a second sign, an exponent without digits and
    // hexadecimal forms are refused. "1,5" is refused here as well, although IniFile::ReadFloat
    // reads it as 1.5.
    const char *refused[] = {"",    " ",    "abc",   "1,5",    "1.5.1",    "1e",     "1e+",
                             "e5",  ".",    "-",     "+-1",    "--1",      "0x10",   "0x1p3",
                             "1 2", "1.5x", "1e999", "-1e999", "infinity", "nan(1)", "12:05"};
    for (const char *t : refused) EXPECT_FALSE(ParseReal(t)) << '"' << t << '"';
}

// The 15-digit forms of the largest doubles lie above them; what the
// writers produce must still read back, as the largest double.
TEST(ParseReal, ReadsTheLargestDoublesFromTheirWrittenForms) {
    // The double just below DBL_MAX has the same 15-digit text, 1.79769313486232E308, so it too
    // reads back as DBL_MAX.
    for (const double v : {DBL_MAX, -DBL_MAX, std::nextafter(DBL_MAX, 0.0)}) {
        for (const std::string &text : {FormatScientific23(v), FormatGeneral15(v)}) {
            const auto back = ParseReal(text);
            ASSERT_TRUE(back) << text;
            EXPECT_EQ(*back, std::copysign(DBL_MAX, v)) << text;
        }
    }
    // The same number with its point shifted: the value decides, not the spelling. The texts
    // refused next lie above it, the last of them only in the seventeenth digit.
    EXPECT_EQ(ParseReal("179769313486232e294"), DBL_MAX);
    for (const char *t : {"1.79769313486233E308", "1.8e308", "-1.7976931348623201E308"})
        EXPECT_FALSE(ParseReal(t)) << t;
}

TEST(ParseReal, AcceptsNonFiniteTokensInAnyCase) {
    // An empty result becomes 0 through value_or, so a refused text fails the check instead of
    // being dereferenced.
    for (const char *t : {"NAN", "nan", "NaN", " NAN ", "+nan"})
        EXPECT_TRUE(std::isnan(ParseReal(t).value_or(0))) << t;
    for (const char *t : {"INF", "inf", "+Inf", "   INF"})
        EXPECT_EQ(ParseReal(t).value_or(0), Inf) << t;
    EXPECT_EQ(ParseReal("-INF").value_or(0), -Inf);
    EXPECT_EQ(ParseReal("-inf").value_or(0), -Inf);
}

TEST(ParseInteger, AcceptsDecimalAndHexadecimal) {
    struct Case {
        const char *Text;
        std::int32_t Value;
    };
    // Hexadecimal digits fill the 32 bits directly, so $FFFFFFFF is -1 and 0x80000000 the smallest
    // integer, although 2147483648 in decimal is refused. A sign goes before the prefix: "-$10" is
    // -16.
    const Case accepted[] = {
        {"0", 0},
        {"42", 42},
        {" -7 ", -7},
        {"+12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"-16777201", -16777201},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$FF", 255},
        {"$FFFFFFFF", -1},
        {"-$10", -16},
        {"0x80000000", std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto &c : accepted) {
        const auto v = ParseInteger(c.Text);
        ASSERT_TRUE(v) << '"' << c.Text << '"';
        EXPECT_EQ(*v, c.Value) << c.Text;
    }
    // Covers one step past each decimal limit, a hexadecimal number of 33 bits, prefixes without
    // digits, a sign after the prefix, and a number too long even for 64 bits.
    const char *refused[] = {"",
                             "abc",
                             "1.5",
                             "2147483648",
                             "-2147483649",
                             "1e3",
                             "0x",
                             "$",
                             "0x100000000",
                             "--1",
                             "$-5",
                             "12 13",
                             "99999999999999999999999"};
    for (const char *t : refused) EXPECT_FALSE(ParseInteger(t)) << '"' << t << '"';
}

// A host such as a Qt application runs under the user's locale; numbers in
// the system's files must not follow it.
TEST(NumberText, IsTheSameUnderACommaDecimalLocale) {
    // Texts and values are recorded before the switch, to serve as the reference for the same
    // calls after it.
    std::vector<std::string> scientific, general;
    std::vector<double> parsed;
    const std::vector<double> values = RandomValues();
    for (const double v : values) {
        scientific.push_back(FormatScientific23(v));
        general.push_back(FormatGeneral15(v));
        parsed.push_back(*ParseReal(general.back()));
    }

    test::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << test::missing_comma_locale;
    char probe[16];
    // Prints through the C library to prove that the locale is in force; otherwise the comparisons
    // below would pass without testing anything.
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5") << "the locale switch did not take effect";

    for (std::size_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(FormatScientific23(values[i]), scientific[i]);
        ASSERT_EQ(FormatGeneral15(values[i]), general[i]);
        ASSERT_EQ(ParseReal(general[i]), parsed[i]);
        ASSERT_EQ(FormatScientific23(*ParseReal(scientific[i])), scientific[i]);
    }
    EXPECT_EQ(ParseReal(" 1.23450000000000E+0003"), 1234.5);
    EXPECT_EQ(ParseReal("0.5"), 0.5);
    // The comma stays refused even while the locale uses it as the decimal point.
    EXPECT_FALSE(ParseReal("0,5"));
    EXPECT_EQ(ParseInteger("-12"), -12);
}

} // namespace
} // namespace kv
