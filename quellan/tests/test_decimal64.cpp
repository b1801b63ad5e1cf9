// Decimal64 images: the IEEE 754-2008 DPD interchange format checked against
// the General Decimal Arithmetic test suite (ddEncode.decTest, see
// data/SOURCES.md), the conversion rules of the EEPROM blocks, and a round
// trip of reals at 15 significant digits.
#include "decimal64.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace quellan {
namespace {

using Image = std::array<std::uint8_t, Decimal64Size>;

// A pattern no test expects as a result, to see that a refused conversion
// leaves its output alone.
constexpr Image Untouched = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};

Image FromHex(std::string_view hex) {
    Image image{};
    EXPECT_EQ(hex.size(), 2 * image.size()) << hex;
    for (std::size_t i = 0; i < image.size() && 2 * i + 2 <= hex.size(); ++i)
        std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, image[i], 16);
    return image;
}

std::string Decode(const Image &image) {
    std::string text;
    EXPECT_TRUE(Decimal64ToText(image, text)) << text;
    return text;
}

// What a number text means in the format: sign, coefficient without leading
// zeros and exponent, read the way the suite writes its numbers
// (-7.50E+3 is -750 x 10^1). Our own text form differs, so texts are compared
// by this meaning.
struct Meaning {
    bool negative = false;
    std::string coefficient;
    std::int64_t exponent = 0;
    bool operator==(const Meaning &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Meaning &m) {
    return os << (m.negative ? "-" : "+") << m.coefficient << " x 10^" << m.exponent;
}

Meaning MeaningOf(std::string_view text) {
    Meaning m;
    if (text.starts_with('-') || text.starts_with('+')) {
        m.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t letter = text.find_first_of("eE");
    if (letter != std::string_view::npos) {
        std::string_view exponent = text.substr(letter + 1);
        if (exponent.starts_with('+')) exponent.remove_prefix(1);
        std::from_chars(exponent.data(), exponent.data() + exponent.size(), m.exponent);
    }
    std::size_t fractionDigits = 0;
    bool afterPoint = false;
    for (const char c : text.substr(0, letter)) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        fractionDigits += afterPoint;
        if (!m.coefficient.empty() || c != '0') m.coefficient += c;
    }
    if (m.coefficient.empty()) m.coefficient = "0";
    m.exponent -= static_cast<std::int64_t>(fractionDigits);
    return m;
}

// ---------------------------------------------------------------------------
// The General Decimal Arithmetic suite's decimal64 cases.

struct SuiteCase {
    std::string id, operand, result;
    std::vector<std::string> conditions;
    bool HasCondition(std::string_view name) const {
        return std::find(conditions.begin(), conditions.end(), name) != conditions.end();
    }
};

struct Suite {
    std::map<std::string, std::string> directives;
    std::vector<SuiteCase> cases;
};

Suite LoadSuite() {
    Suite suite;
    std::ifstream file(QUELLAN_TEST_DATA_DIR "/ddEncode.decTest");
    EXPECT_TRUE(file) << "cannot open ddEncode.decTest";
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.starts_with("--")) continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first.ends_with(':')) {
            words >> suite.directives[first.substr(0, first.size() - 1)];
            continue;
        }
        SuiteCase c;
        std::string apply, arrow, condition;
        c.id = first;
        words >> apply >> c.operand >> arrow >> c.result;
        EXPECT_EQ(apply, "apply") << line;
        EXPECT_EQ(arrow, "->") << line;
        while (words >> condition) c.conditions.push_back(condition);
        suite.cases.push_back(c);
    }
    return suite;
}

bool IsImage(std::string_view text) { return text.starts_with('#'); }

bool IsInfinityOrNaN(std::string_view text) // Infinity, NaN, sNaN and their payloads
{
    return text.find_first_not_of("0123456789.+-eE") != std::string_view::npos;
}

TEST(Decimal64Suite, DescribesTheDecimal64Format) {
    const Suite suite = LoadSuite();
    EXPECT_EQ(suite.directives.at("precision"), "16");
    EXPECT_EQ(suite.directives.at("maxExponent"), "384");
    EXPECT_EQ(suite.directives.at("minExponent"), "-383");
    EXPECT_EQ(suite.cases.size(), 376u);
}

// Encode cases, a number text to an image. The suite starts from numbers of
// the format, we from text and our own rules, so by category:
// - every finite number with at most 16 significant digits whose exponent fits
//   the format gives the suite's image bit for bit;
// - negative zeros give it with the sign bit clear: the sign comes from the
//   value, and -0 is not below 0;
// - under the conditions Clamped and Rounded the suite folds or rounds an
//   exponent outside 0..767 into the format; we refuse such a text;
// - infinities and NaNs have no decimal text: refused;
// - skipped: more than 16 significant digits, which the suite rounds and we
//   truncate (the file has none; truncation is among the edge cases below).
enum class Encoding { Exact, SignCleared, Refused, Skipped };

Encoding ExpectedEncoding(const SuiteCase &c) {
    if (IsInfinityOrNaN(c.operand) || c.HasCondition("Clamped") || c.HasCondition("Rounded"))
        return Encoding::Refused;
    const Meaning meaning = MeaningOf(c.operand);
    if (meaning.coefficient.size() > 16) return Encoding::Skipped;
    return meaning.negative && meaning.coefficient == "0" ? Encoding::SignCleared : Encoding::Exact;
}

TEST(Decimal64Suite, EncodesEveryNumberTextItAccepts) {
    std::map<Encoding, int> count;
    for (const SuiteCase &c : LoadSuite().cases) {
        if (IsImage(c.operand) || !IsImage(c.result)) continue;
        SCOPED_TRACE(c.id + " " + c.operand);
        const Encoding expectation = ExpectedEncoding(c);
        ++count[expectation];
        Image out = Untouched;
        const bool accepted = TextToDecimal64(c.operand, out);
        Image expected = FromHex(c.result.substr(1));
        switch (expectation) {
        case Encoding::SignCleared: expected[0] &= 0x7F; [[fallthrough]];
        case Encoding::Exact:
            EXPECT_TRUE(accepted);
            EXPECT_EQ(out, expected);
            break;
        case Encoding::Refused:
            EXPECT_FALSE(accepted);
            EXPECT_EQ(out, Untouched);
            break;
        case Encoding::Skipped: break;
        }
    }
    // 145 cases: 14 infinities and NaNs and 47 clamped or rounded are refused.
    EXPECT_EQ(count[Encoding::Exact], 78);
    EXPECT_EQ(count[Encoding::SignCleared], 6);
    EXPECT_EQ(count[Encoding::Refused], 61);
    EXPECT_EQ(count[Encoding::Skipped], 0);
}

// Decode cases: an image to a number. Finite ones (canonical, and the 24
// redundant DPD declets, which must read as the same digits) are compared by
// meaning and by value; infinities and NaNs read as "NaN" and fail. The
// canonicalising cases (image to image) re-encode an infinity or a NaN, which
// we never do; their operands are infinities and NaNs and read as "NaN".
TEST(Decimal64Suite, DecodesEveryImage) {
    int finite = 0, nonFinite = 0;
    for (const SuiteCase &c : LoadSuite().cases) {
        if (!IsImage(c.operand)) continue;
        SCOPED_TRACE(c.id + " " + c.operand + " -> " + c.result);
        const Image image = FromHex(c.operand.substr(1));
        std::string text;
        const bool converted = Decimal64ToText(image, text);
        double value = 42.0;
        const bool read = Decimal64ToReal(image, value);
        if (IsImage(c.result) || IsInfinityOrNaN(c.result)) {
            ++nonFinite;
            EXPECT_FALSE(converted);
            EXPECT_EQ(text, "NaN");
            EXPECT_FALSE(read);
            EXPECT_EQ(value, 42.0);
            continue;
        }
        ++finite;
        EXPECT_TRUE(converted);
        EXPECT_EQ(MeaningOf(text), MeaningOf(c.result)) << text;

        // The suite's number as a double. Beyond a double's range a large one
        // is refused, so that its record turns invalid, and a small one reads as zero.
        double expected = 0;
        if (std::from_chars(c.result.data(), c.result.data() + c.result.size(), expected).ec !=
            std::errc{}) {
            const Meaning meaning = MeaningOf(c.result);
            if (static_cast<std::int64_t>(meaning.coefficient.size()) + meaning.exponent > 0) {
                EXPECT_FALSE(read);
                EXPECT_EQ(value, 42.0);
                continue;
            }
            expected = meaning.negative ? -0.0 : 0.0;
        }
        EXPECT_TRUE(read);
        EXPECT_EQ(value, expected);
        EXPECT_EQ(std::signbit(value), std::signbit(expected));
    }
    EXPECT_EQ(finite, 195);
    EXPECT_EQ(nonFinite, 36);
}

// ---------------------------------------------------------------------------
// Our conversion rules.

TEST(TextToDecimal64, KeepsTheWrittenDigitsAndExponent) {
    const struct {
        const char *text;
        const char *decoded; // the image read back as text
    } cases[] = {
        {"1.5", "15e-1"},
        {"0", "0e0"},
        {"100", "100e0"}, // a point goes in at the end: not normalised
        {"1E20", "1e20"}, // and before the exponent letter
        {"1.5E+3", "15e2"},
        {"2.5e-3", "25e-4"},
        {".5", "5e-1"},
        {"5.", "5e0"},
        {"+7", "7e0"},
        {"0.000123", "123e-6"},
        {"-0", "0e0"}, // not below 0: no sign
        {"-0.00", "0e-2"},
        {"-12.5", "-125e-1"},
        {"000000000000000000123", "123e0"}, // leading zeros are not significant
        {"0.0000000000000000001", "1e-19"},
        {"1234567890123456", "1234567890123456e0"},
        // Beyond 16 significant digits the text is truncated, never rounded.
        {"12345678901234567890.", "1234567890123456e4"},
        {"99999999999999999", "9999999999999999e1"},
        {"1234567890123456.7", "1234567890123456e0"},
        {"1.23456789012345678", "1234567890123456e-15"},
        {"123456789.0123456789E-5", "1234567890123456e-12"},
        {"0.000000000000000000012345678901234567", "1234567890123456e-35"},
        {"-12345678901234567.89", "-1234567890123456e1"},
        // A zero longer than 16 digits becomes "0" with the written exponent.
        {"0.00000000000000000", "0e0"},
        {"0.000000000000000000E5", "0e5"},
        // The ends of the exponent range.
        {"9999999999999999E369", "9999999999999999e369"},
        {"1E-398", "1e-398"},
        {"0E-398", "0e-398"},
        {"1000E366", "1000e366"},
        {"1E0000000000000000000000000000001", "1e1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Image out = Untouched;
        ASSERT_TRUE(TextToDecimal64(c.text, out));
        EXPECT_EQ(Decode(out), c.decoded);
    }
}

TEST(TextToDecimal64, StoresMostSignificantByteFirst) {
    const struct {
        const char *text;
        Image image;
    } cases[] = {
        {"1.5", {0x22, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15}},
        {"0", {0x22, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"-0", {0x22, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"100", {0x22, 0x38, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
        {"-1.5", {0xA2, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00, 0x15}},
        {"9999999999999999", {0x6E, 0x38, 0xFF, 0x3F, 0xCF, 0xF3, 0xFC, 0xFF}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Image out = Untouched;
        ASSERT_TRUE(TextToDecimal64(c.text, out));
        EXPECT_EQ(out, c.image);
    }
}

TEST(TextToDecimal64, RefusesWhatIsNotANumberAndLeavesTheOutputAlone) {
    const std::string cases[] = {
        "",
        "+",
        "-",
        ".",
        "e5",
        "abc",
        "1.2.3",
        "1,5",
        " 1",
        "1 ",
        "1e",
        "1e+",
        "1e-",
        "1e5.0",
        "1e5e3",
        "1e+-5",
        "+-1",
        "--1",
        "0x10",
        "nan",
        "NaN",
        "inf",
        "-Infinity",
        "1e2147483648", // the exponent is no int32
        // The exponent does not fit the format: above 767 the combination field
        // would turn into an infinity or a NaN.
        "1E385",
        "1E370",
        "9999999999999999E370",
        "1" + std::string(400, '0'),
        "1E-399",
        "0E-400",
        "0.1E-398",
    };
    for (const std::string &text : cases) {
        SCOPED_TRACE(text);
        Image out = Untouched;
        EXPECT_FALSE(TextToDecimal64(text, out));
        EXPECT_EQ(out, Untouched);
    }
}

TEST(Decimal64ToText, WritesCoefficientAndExponent) {
    const struct {
        const char *hex;
        const char *text;
    } cases[] = {
        {"0000000000000000", "0e-398"},
        {"8000000000000000", "-0e-398"},
        {"2234000000000015", "15e-1"},
        {"A2340000000003D0", "-750e-1"},
        {"77FCFF3FCFF3FCFF", "9999999999999999e369"},
        {"6400FF3FCFF3FCFF", "9999999999999999e-398"},
        {"0000000000000001", "1e-398"},
    };
    for (const auto &c : cases) EXPECT_EQ(Decode(FromHex(c.hex)), c.text) << c.hex;
}

TEST(Decimal64ToText, InfinitiesAndNaNsReadAsNaN) {
    // Combination 11110 is an infinity, 11111 a NaN, whatever the other bits hold.
    const char *const cases[] = {"7800000000000000", "F800000000000000", "7BFFFFFFFFFFFFFF",
                                 "7C00000000000000", "FE00000000000000", "7FFFFFFFFFFFFFFF"};
    for (const char *hex : cases) {
        SCOPED_TRACE(hex);
        std::string text = "unchanged?";
        EXPECT_FALSE(Decimal64ToText(FromHex(hex), text));
        EXPECT_EQ(text, "NaN");
        double value = 42.0;
        EXPECT_FALSE(Decimal64ToReal(FromHex(hex), value));
        EXPECT_EQ(value, 42.0);
    }
}

// Every three-digit group and every declet, IEEE 754-2008 table 3.4: the 1000
// groups encode and read back, and of the 1024 declets exactly the 24
// redundant ones (v = 1, wx = 11, st = 11, pq not 00) read as a group whose
// own declet differs.
TEST(Decimal64Dpd, EveryGroupAndEveryDeclet) {
    for (int group = 0; group < 1000; ++group) {
        // In each declet in turn, then as the leading digit and the first declet's top two.
        for (const int place : {0, 3, 6, 9, 12, 13}) {
            std::string text = std::to_string(group) + "e0";
            if (place)
                text.insert(text.find('e'), std::string(static_cast<std::size_t>(place), '0'));
            const std::string expected = group == 0 ? "0e0" : text;
            Image out{};
            ASSERT_TRUE(TextToDecimal64(text, out)) << text;
            ASSERT_EQ(Decode(out), expected);
        }
    }

    int redundant = 0;
    for (unsigned declet = 0; declet < 1024; ++declet) {
        Image image = FromHex("2238000000000000");
        image[6] = static_cast<std::uint8_t>(declet >> 8);
        image[7] = static_cast<std::uint8_t>(declet & 0xFF);
        const std::string text = Decode(image);
        Image again{};
        ASSERT_TRUE(TextToDecimal64(text, again)) << text;
        const Meaning meaning = MeaningOf(text);
        ASSERT_LE(meaning.coefficient.size(), 3u);
        if (again != image) {
            ++redundant;
            EXPECT_EQ(declet & 0x6E, 0x6Eu) << declet;
            EXPECT_NE(declet & 0x300, 0u) << declet;
            // three digits of 8 or 9, each of which has a canonical declet of its own
            EXPECT_EQ(meaning.coefficient.size(), 3u) << text;
            EXPECT_EQ(meaning.coefficient.find_first_not_of("89"), std::string::npos) << text;
        }
    }
    EXPECT_EQ(redundant, 24);
}

// ---------------------------------------------------------------------------
// Reals, as the EEPROM blocks store and read them.

std::string Scientific15(double value) {
    char buffer[32];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), value,
                                      std::chars_format::scientific, 14);
    return std::string(buffer, result.ptr);
}

TEST(RealToDecimal64, StoresTheGeneralTextWith15Digits) {
    // The general text decides the coefficient: fixed notation for decimal
    // exponents -4..14 (1E14 is 100000000000000), scientific outside (1E15).
    const struct {
        double value;
        const char *decoded;
    } cases[] = {
        {0.5, "5e-1"},
        {1, "1e0"},
        {1.5e-5, "15e-6"},
        {2.5e20, "25e19"},
        {1e14, "100000000000000e0"},
        {1e15, "1e15"},
        {999999999999999, "999999999999999e0"},
        {999999999999999.9, "1e15"}, // rounds up to 16 integer digits: scientific
        {0.0001, "1e-4"},
        {0.00012345, "12345e-8"},
        {1e-5, "1e-5"},
        {1.0 / 3, "333333333333333e-15"},
        {2.0 / 3, "666666666666667e-15"},
        {0.1, "1e-1"},
        {-0.25, "-25e-2"},
        {320.5, "3205e-1"},
        {123456.7, "1234567e-1"},
        {0, "0e0"},
        {-0.0, "0e0"},
        {DBL_TRUE_MIN, "494065645841247e-338"},
        {DBL_MAX, "179769313486232e294"},
        {-DBL_MAX, "-179769313486232e294"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(Scientific15(c.value));
        Image out = Untouched;
        ASSERT_TRUE(RealToDecimal64(c.value, out));
        EXPECT_EQ(Decode(out), c.decoded);
    }
}

TEST(RealToDecimal64, NonFiniteRealsLeaveTheSlotAlone) {
    for (const double value : {NAN, INFINITY, -INFINITY}) {
        Image out = Untouched;
        EXPECT_FALSE(RealToDecimal64(value, out)) << value;
        EXPECT_EQ(out, Untouched);
    }
}

TEST(Decimal64ToReal, EvaluatesTheText) {
    const struct {
        const char *text; // stored with TextToDecimal64
        double value;
    } cases[] = {
        {"1.5", 1.5},
        {"0E-398", 0},
        {"-0", 0},
        {"-12.5", -12.5},
        {"0.1", 0.1},
        {"1E308", 1e308},
        {"4.94065645841247E-324", DBL_TRUE_MIN},
        {"2.2250738585072E-308", 2.2250738585072e-308},
        // The 15-digit text of the largest double lies above it and still reads as it.
        {"1.79769313486232E308", DBL_MAX},
        {"-1797693134862320E293", -DBL_MAX},
        {"1.797693134862316E308", DBL_MAX},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        Image image{};
        ASSERT_TRUE(TextToDecimal64(c.text, image));
        double value = 42.0;
        ASSERT_TRUE(Decimal64ToReal(image, value));
        EXPECT_EQ(value, c.value);
    }
}

TEST(Decimal64ToReal, NumbersBeyondADouble) {
    // Too large: the record turns invalid rather than holding an infinity.
    for (const char *text : {"1.79769313486233E308", "1.8E308", "1E309", "-1E369"}) {
        SCOPED_TRACE(text);
        Image image{};
        ASSERT_TRUE(TextToDecimal64(text, image));
        double value = 42.0;
        EXPECT_FALSE(Decimal64ToReal(image, value));
        EXPECT_EQ(value, 42.0);
    }
    // Too small: zero, as the calibration file reads such a text.
    for (const char *text : {"1E-330", "-1E-398", "2.4E-324"}) {
        SCOPED_TRACE(text);
        Image image{};
        ASSERT_TRUE(TextToDecimal64(text, image));
        double value = 42.0;
        EXPECT_TRUE(Decimal64ToReal(image, value));
        EXPECT_EQ(value, 0.0);
    }
}

// real -> image -> real keeps the real's 15 significant digits, giving the
// double nearest to them, and storing the result again gives the same image.
testing::AssertionResult Survives(double value) {
    const std::string digits = Scientific15(value);
    Image image = Untouched;
    if (!RealToDecimal64(value, image))
        return testing::AssertionFailure() << digits << " not stored";
    double back = NAN;
    if (!Decimal64ToReal(image, back))
        return testing::AssertionFailure() << digits << " not read back";
    if (Scientific15(back) != digits)
        return testing::AssertionFailure() << digits << " read back as " << Scientific15(back);
    if (MeaningOf(Decode(image)).coefficient.size() > 15)
        return testing::AssertionFailure() << digits << " stored with more than 15 digits";

    // Only the largest double has a 15-digit text that lies above every double.
    double nearest = 0;
    if (std::from_chars(digits.data(), digits.data() + digits.size(), nearest).ec != std::errc{})
        nearest = std::copysign(DBL_MAX, value);
    if (back != nearest)
        return testing::AssertionFailure()
               << digits << " read back as " << back << ", not " << nearest;

    Image again{};
    if (!RealToDecimal64(back, again) || again != image)
        return testing::AssertionFailure() << digits << " stored again differently";
    return testing::AssertionSuccess();
}

TEST(Decimal64RoundTrip, AwkwardReals) {
    const double cases[] = {
        0.1,
        1.0 / 3,
        2.0 / 3,
        -1.0 / 7,
        0.5,
        1,
        0,
        1e15,
        1e15 - 1,
        999999999999999.9,
        1e14,
        1e16,
        9.999999999999995e-5,
        0.0001,
        1e-5,
        0.00009999999999999999,
        123456789012345678.0,
        9007199254740993.0,
        DBL_MAX,
        -DBL_MAX,
        std::nextafter(DBL_MAX, 0.0),
        DBL_MIN,
        -DBL_MIN,
        DBL_TRUE_MIN,
        -DBL_TRUE_MIN,
        DBL_MIN - DBL_TRUE_MIN,
        2 * DBL_TRUE_MIN,
        1e-320,
        1e308,
        1e-308,
        DBL_EPSILON,
        1 + DBL_EPSILON,
        299792458,
        6.62607015e-34,
        1.380649e-23,
        555.5,
        -3.7e-9,
    };
    for (const double value : cases) EXPECT_TRUE(Survives(value));
}

TEST(Decimal64RoundTrip, RandomReals) {
    std::mt19937_64 random(20260107); // fixed: a failure names its value and repeats
    // Bit patterns cover every exponent of the format, subnormals included.
    for (int i = 0; i < 200'000; ++i) {
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value)) continue;
        ASSERT_TRUE(Survives(value));
    }
    std::uniform_int_distribution<std::uint64_t> subnormalBits(1, (std::uint64_t{1} << 52) - 1);
    for (int i = 0; i < 20'000; ++i)
        ASSERT_TRUE(Survives(std::bit_cast<double>(subnormalBits(random))));
    // Coefficients of the sizes calibrations hold.
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> power(-30, 30);
    for (int i = 0; i < 100'000; ++i)
        ASSERT_TRUE(Survives(mantissa(random) * std::pow(10.0, power(random))));
}

} // namespace
} // namespace quellan
