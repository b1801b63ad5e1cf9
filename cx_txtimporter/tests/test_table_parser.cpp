/*
 * Checks ParseTwoColumnTable directly on strings, with no files or dialog involved. Two tables of
 * cases drive most of it: accepted texts must give an empty Error and exactly the listed columns,
 * and refused texts must give an Error containing the listed reason. The tests after them cover a
 * complete small lamp file and the row limit. Each call stands alone, so cases can be added or
 * reordered freely.
 */
#include "table_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// What labels the case in a failure message. Text is a std::string, and First and Second are
// compared exactly, so pick values that parse to the same double as the literal.
struct Accepted {
    const char *What;
    std::string Text;
    std::vector<double> First, Second;
};

// The separator cases exercise both readings of a line. "300,5\t1,25" splits into four fields when
// commas separate, so the decimal-comma reading takes over and gives 300.5 and 1.25. "300,1.5"
// already gives two numbers with the comma as separator, so it stays 300 and 1.5. A heading such
// as ".txt export" is skipped because no digit follows its point.
TEST(TwoColumnTable, ReadsTheSeparatorsHeadingsAndCommentsALampFileHas) {
    const Accepted cases[] = {
        {"tabs", "300\t1.5\n310\t2.5\n", {300, 310}, {1.5, 2.5}},
        {"blanks and CR LF", "300   1.5\r\n  310 2.5  \r\n", {300, 310}, {1.5, 2.5}},
        {"comma", "300,1.5\n310,2.5", {300, 310}, {1.5, 2.5}},
        {"semicolon and decimal commas", "300;1,5\n310;2,5\n", {300, 310}, {1.5, 2.5}},
        {"tab and decimal commas", "300,5\t1,25\n", {300.5}, {1.25}},
        {"headings, comments and blank lines",
         "\xEF\xBB\xBFStandard lamp F-123\nnm\tuW/(cm^2 nm)\n\n# certified 2025\n300\t1e-3\n"
         "; mid-table note\n\n310\t+2.5E-3\n// end\n",
         {300, 310},
         {1e-3, 2.5e-3}},
        {"comma and blank with decimal points",
         "400.5, 1.25\n401.5, 1.5\n",
         {400.5, 401.5},
         {1.25, 1.5}},
        {"semicolon and blank, CR LF",
         "400.5; 1.25\r\n401.5 ;1.5\r\n",
         {400.5, 401.5},
         {1.25, 1.5}},
        {"blanks around a comma", "400.5 , 1.25\n", {400.5}, {1.25}},
        {"tab and comma", "400.5,\t1.25\n", {400.5}, {1.25}},
        {"decimal comma beside a point", "300,5\t1.25\n", {300.5}, {1.25}},
        {"blank and decimal comma", "300 1,5\n", {300}, {1.5}},
        {"signs, exponents and bare points", "-.5\t+5.\n1E+2\t-2e-3\n", {-0.5, 100}, {5, -2e-3}},
        {"headings that start like no number",
         "Wavelength (nm), Irradiance\n-- lamp F-123 --\n+/- 2 %\n.txt export\n400.5, 1.25\n",
         {400.5},
         {1.25}},
    };
    // The limit of 4000 rows is far above any case here, so it plays no part in the results.
    for (const auto &c : cases) {
        const auto t = ParseTwoColumnTable(c.Text, 4000);
        EXPECT_EQ(t.Error, "") << c.What;
        EXPECT_EQ(t.First, c.First) << c.What;
        EXPECT_EQ(t.Second, c.Second) << c.What;
    }
}

// Reason is a part of the expected message, not all of it, so a case can pin the line number, the
// fault or both.
struct Refused {
    const char *What;
    std::string Text;
    const char *Reason;
};

// "310,5,2,5" has four fields with commas as separators and just one without, so neither reading
// fits and the row is refused. For "400,5\tnan" the decimal-comma reading does find two fields, so
// the message names "nan" instead of counting three values. Once a row has been read, the heading
// rule no longer applies, which is why the binary second line is an error.
TEST(TwoColumnTable, RefusesWhatIsNotAnAscendingTwoColumnTable) {
    // The binary case passes its length, 9, because a plain literal would end at the NUL; the
    // count covers the first line's 6 bytes and three control bytes. The long fault shows 24 of
    // its 100 letters, then the dots.
    const Refused cases[] = {
        {"empty", "", "no rows"},
        {"headings only", "nm\tvalue\n", "no rows"},
        {"descending", "310\t1\n300\t2\n", "line 2: the wavelengths must ascend"},
        {"repeated wavelength", "300\t1\n300\t2\n", "must ascend"},
        {"non-numeric value", "300\t1\n310\tabc\n",
         "line 2 is not two numbers: \"abc\" is not a number"},
        {"three columns", "300\t1\n310\t2\t3\n", "line 2 is not two numbers"},
        {"infinity", "300\t1\n310\tinf\n", "line 2 is not two numbers"},
        {"ambiguous commas", "300\t1\n310,5,2,5\n", "line 2 is not two numbers"},
        {"binary", std::string("300\t1\n\0\x01\x02\n", 9), "line 2"},
        // A first row with a fault is the table's fault, not a heading.
        {"first row NaN", "nm\tvalue\n400\tnan\n410\t2\n",
         "line 2 is not two numbers: \"nan\" is not a finite number"},
        {"first row overflows", "400\t1e999\n410\t2\n",
         "line 1 is not two numbers: \"1e999\" is out of range"},
        {"first row with a letter", "400\t1.5x\n410\t2\n",
         "line 1 is not two numbers: \"1.5x\" is not a number"},
        {"first wavelength with a letter", "400x\t1.5\n410\t2\n",
         "line 1 is not two numbers: \"400x\""},
        {"first row alone", "# lamp\n400\n410\t2\n",
         "line 2 is not two numbers: one value where a row has two"},
        {"first row of three", "400.5, 1.25, 3\n",
         "line 1 is not two numbers: 3 values where a row has two"},
        {"decimal comma row with a fault", "400,5\tnan\n",
         "line 1 is not two numbers: \"nan\" is not a finite"},
        {"a long fault is cut", "400\t" + std::string(100, 'z') + "\n",
         "\"zzzzzzzzzzzzzzzzzzzzzzzz...\" is not a number"},
        {"control characters are not shown", "400\t1\x1b[2J\n", "\"1?[2J\" is not a number"},
    };
    for (const auto &c : cases) {
        const auto t = ParseTwoColumnTable(c.Text, 4000);
        EXPECT_THAT(t.Error, HasSubstr(c.Reason)) << c.What;
    }
}

TEST(TwoColumnTable, AFiveRowLampFileWrittenWithCommaAndBlankGivesFivePoints) {
    // Both headings start with a letter and are skipped. Comma and blank together count as one
    // separator, so no empty field arises between them, and the CR is trimmed from each line end.
    const auto t =
        ParseTwoColumnTable("Lamp F-123\r\nnm, W/(m^2 nm)\r\n400.5, 1.25\r\n410.5, 1.5\r\n"
                            "420.5, 1.75\r\n430.5, 2\r\n440.5, 2.25\r\n",
                            4000);
    EXPECT_EQ(t.Error, "");
    // These halves and quarters are exact in binary, so comparing for equality is sound.
    EXPECT_THAT(t.First, ElementsAre(400.5, 410.5, 420.5, 430.5, 440.5));
    EXPECT_THAT(t.Second, ElementsAre(1.25, 1.5, 1.75, 2, 2.25));
}

// Five rows fit a limit of 5. With a limit of 4 the fifth row is refused before it is stored, so
// First still holds four rows beside the error; a caller has to test Error, not whether the
// columns are empty.
TEST(TwoColumnTable, StopsAtTheRowAfterItsCapacity) {
    std::string text;
    for (int i = 0; i < 5; ++i) text += std::to_string(300 + i) + "\t1\n";
    EXPECT_EQ(ParseTwoColumnTable(text, 5).Error, "");
    const auto t = ParseTwoColumnTable(text, 4);
    EXPECT_EQ(t.Error, "more than 4 rows");
    EXPECT_EQ(t.First.size(), 4u);
}

} // namespace
} // namespace cx
