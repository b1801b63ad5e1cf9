// Numbers as windows and reports show them.
#include "number_texts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace lumeris::test {
namespace {

// The user's locale for one test.
class DefaultLocale {
  public:
    // The default locale belongs to the whole process, so the object must be a named local: a
    // temporary would reset it at the end of its own statement.
    explicit DefaultLocale(QLocale::Language L) { QLocale::setDefault(QLocale(L)); }
    // Goes back to the C locale and not to the one found before, so these objects should not be
    // nested.
    ~DefaultLocale() { QLocale::setDefault(QLocale::c()); }
};

TEST(NumberTexts, GeneralFormUsesTheUsersSeparator) {
    DefaultLocale german(QLocale::German);
    EXPECT_EQ(GeneralText(1.5), "1,5");
    // German groups thousands with a point, so this text also shows that no grouping is applied.
    EXPECT_EQ(GeneralText(2856), "2856");
    EXPECT_EQ(GeneralText(-0.3127), "-0,3127");
    EXPECT_EQ(GeneralText(1.5e-5), "1,5E-5");
}

TEST(NumberTexts, Pictures) {
    DefaultLocale c(QLocale::C);
    struct Case {
        double Value;
        const char *Pattern;
        const char *Text;
    };
    // A 0 in the picture is a digit always shown, a # one dropped when it is a trailing zero: 7 as
    // "0.###" is "7", while 100 as "0.0" is "100.0". A picture without a leading 0 gives ".5", yet
    // zero itself remains "0". A negative value that rounds to zero loses its sign, as -0.0004
    // does.
    for (const Case &k : {Case{82.46, "0.0", "82.5"}, Case{100, "0.0", "100.0"}, Case{-3.04, "0.0", "-3.0"},
                          Case{0.5, "0.###", "0.5"}, Case{12.34567, "0.###", "12.346"}, Case{7, "0.###", "7"},
                          Case{0.5, ".###", ".5"}, Case{512.3456, ".###", "512.346"}, Case{0, ".###", "0"},
                          Case{1023.6, "0", "1024"}, Case{-0.0004, "0.###", "0"}, Case{0.04, "0.0", "0.0"}}) {
        EXPECT_EQ(PatternText(k.Value, k.Pattern), k.Text) << k.Value << " as " << k.Pattern;
    }
    // Infinity has no digits to lay out and gives a fixed text; a picture with an exponent is
    // refused by exception.
    EXPECT_EQ(PatternText(std::numeric_limits<double>::infinity(), "0.0"), "INF");
    EXPECT_THROW(PatternText(1, "0.0E+00"), std::invalid_argument);
}

TEST(NumberTexts, PicturesUseTheUsersSeparator) {
    DefaultLocale german(QLocale::German);
    EXPECT_EQ(PatternText(82.46, "0.0"), "82,5");
}

TEST(NumberTexts, ThreeSignificantDigitsAsTheScientificPictureKeeps) {
    EXPECT_EQ(ThreeSignificantDigits(0.5), 0.5);
    // Leading zeros do not count as significant, so 0.012345 keeps 1, 2 and 3. The comparison is
    // exact: the result must be the very double the literal 0.0123 stands for.
    EXPECT_EQ(ThreeSignificantDigits(0.012345), 0.0123);
    EXPECT_EQ(ThreeSignificantDigits(0.98765), 0.988);
    EXPECT_EQ(ThreeSignificantDigits(0), 0);
    EXPECT_THROW(ThreeSignificantDigits(std::nan("")), std::domain_error);
}

} // namespace
} // namespace lumeris::test
