#include "table_parser.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace cx {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

struct Accepted {
    const char *What;
    std::string Text;
    std::vector<double> First, Second;
};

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
    };
    for (const auto &c : cases) {
        const auto t = ParseTwoColumnTable(c.Text, 4000);
        EXPECT_EQ(t.Error, "") << c.What;
        EXPECT_EQ(t.First, c.First) << c.What;
        EXPECT_EQ(t.Second, c.Second) << c.What;
    }
}

struct Refused {
    const char *What;
    std::string Text;
    const char *Reason;
};

TEST(TwoColumnTable, RefusesWhatIsNotAnAscendingTwoColumnTable) {
    const Refused cases[] = {
        {"empty", "", "no rows"},
        {"headings only", "nm\tvalue\n", "no rows"},
        {"descending", "310\t1\n300\t2\n", "line 2: the wavelengths must ascend"},
        {"repeated wavelength", "300\t1\n300\t2\n", "must ascend"},
        {"non-numeric value", "300\t1\n310\tabc\n", "line 2 is not two numbers"},
        {"three columns", "300\t1\n310\t2\t3\n", "line 2 is not two numbers"},
        {"infinity", "300\t1\n310\tinf\n", "line 2 is not two numbers"},
        {"ambiguous commas", "300\t1\n310,5,2,5\n", "line 2 is not two numbers"},
        {"binary", std::string("300\t1\n\0\x01\x02\n", 9), "line 2"},
    };
    for (const auto &c : cases) {
        const auto t = ParseTwoColumnTable(c.Text, 4000);
        EXPECT_THAT(t.Error, HasSubstr(c.Reason)) << c.What;
    }
}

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
