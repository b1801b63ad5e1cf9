// "WavelengthSets.ini": sets added, replaced and deleted as the editor does
// it, files written on Windows, damaged counts, names that the file could
// not keep, and the lamp tables.
#include "wavelength_sets.h"

#include "kv_text_files.h"
#include "kv_test_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumeris {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Googletest builds a new fixture object for each test, so each starts in its own temporary folder
// with no set file in it. The usual path is to edit through one TWavelengthSetFile, call Save,
// then check through a second object or through Text(), so that the values come from the disk and
// not from the memory of the object that was edited.
class WavelengthSetsTest : public ::testing::Test {
  protected:
    std::filesystem::path File() const { return Dir / WavelengthSetsFileName; }
    // The raw bytes, so that a comparison also sees line ends, letter case and leftover keys that
    // the reader would pass over.
    std::string Text() const { return kv::ReadFileBytes(File()); }
    // Adds sets "S1".."Sn", set i holding the one line 100 * i.
    void AddSets(int Count) {
        TWavelengthSetFile sets(File());
        // Set numbers start at 1. AddSets(3) gives S1 with 100, S2 with 200 and S3 with 300, so a
        // set that has moved is still known by its one wavelength.
        for (int i = 1; i <= Count; ++i) sets.Add({"S" + std::to_string(i), {100.0 * i}});
        sets.Save();
    }

    kv::test::TempFolder Dir;
};

TEST_F(WavelengthSetsTest, MissingFileHoldsNoSetsAndTheFirstSaveCreatesIt) {
    TWavelengthSetFile sets(File());
    EXPECT_EQ(sets.Count(), 0);
    // 0 means "not found", which cannot clash with a set because the first one is number 1, as Add
    // returns on the next line.
    EXPECT_EQ(sets.Find("Neon"), 0);
    EXPECT_EQ(sets.Add({"Neon", {640.2, 585.2, 614.3}}), 1);
    sets.Save();
    // The lines went in as 640.2, 585.2, 614.3 and must be stored in ascending order as w1 to w3.
    // The line ends are CR LF on whatever platform the test runs.
    EXPECT_EQ(Text(), "[SettingCount]\r\nTotalCount=1\r\n\r\n"
                      "[Calibration Setting_1]\r\nname=Neon\r\ncount=3\r\n"
                      "w1=585.2\r\nw2=614.3\r\nw3=640.2\r\n");

    const TWavelengthSetFile again(File());
    EXPECT_EQ(again.Count(), 1);
    // The second argument is what Name returns for a set without a name. It differs from the
    // stored name here, so a lost name would show.
    EXPECT_EQ(again.Name(1, "Set_1"), "Neon");
    EXPECT_THAT(again.Wavelengths(1), ElementsAre(585.2, 614.3, 640.2));
}

TEST_F(WavelengthSetsTest, ANameInOtherCaseFindsTheLastSetOfThatName) {
    AddSets(2);
    TWavelengthSetFile sets(File());
    sets.Add({"Neon", {1}});
    sets.Add({"NEON", {2}});
    // AddSets took the numbers 1 and 2, so "Neon" is 3 and "NEON" is 4. Add accepts a name that
    // differs only in case, and Find then gives the higher number. The sets need not be saved
    // first.
    EXPECT_EQ(sets.Find("neon"), 4);
    EXPECT_EQ(sets.Find("s1"), 1);
    // Letters outside ASCII too, as the user's locale sees them.
    sets.Add({"Quecksilber Ä", {3}});
    EXPECT_EQ(sets.Find("quecksilber ä"), 5);
}

TEST_F(WavelengthSetsTest, ASetWithoutANameIsFoundByItsSectionName) {
    kv::test::write_bytes(File(), "[SettingCount]\r\nTotalCount=1\r\n"
                                  "[Calibration Setting_1]\r\ncount=0\r\n");
    const TWavelengthSetFile sets(File());
    // Name falls back to the caller's text, while Find compares the section name instead, again
    // ignoring case.
    EXPECT_EQ(sets.Name(1, "Set_1"), "Set_1");
    EXPECT_EQ(sets.Find("calibration setting_1"), 1);
}

TEST_F(WavelengthSetsTest, ReplaceRewritesTheSetInItsOwnSection) {
    AddSets(3);
    TWavelengthSetFile sets(File());
    // Four unsorted lines replace a single one, so the section has to grow and be sorted without
    // disturbing set 3 behind it.
    sets.Replace(2, {"neon", {700, 500, 600, 800}});
    sets.Save();

    const TWavelengthSetFile again(File());
    EXPECT_EQ(again.Count(), 3);
    EXPECT_EQ(again.Name(2, ""), "neon");
    EXPECT_THAT(again.Wavelengths(2), ElementsAre(500, 600, 700, 800));
    EXPECT_THAT(again.Wavelengths(3), ElementsAre(300));
    // Replace throws for a number past the last set, unlike Delete, which ignores one.
    EXPECT_THROW(sets.Replace(4, {"x", {}}), std::out_of_range);
}

TEST_F(WavelengthSetsTest, DeletingMovesTheLaterSetsDownOneNumber) {
    AddSets(5);
    TWavelengthSetFile sets(File());
    sets.Delete(4);
    sets.Save();

    const TWavelengthSetFile again(File());
    EXPECT_EQ(again.Count(), 4);
    EXPECT_EQ(again.Name(4, ""), "S5");
    EXPECT_THAT(again.Wavelengths(4), ElementsAre(500));
    EXPECT_EQ(again.Name(3, ""), "S3");
    EXPECT_THAT(Text(), HasSubstr("TotalCount=4\r\n"));
    // Count() follows TotalCount and would hide a fifth section left behind, so the text itself is
    // searched. A later Add would otherwise meet that section again.
    EXPECT_THAT(Text(), ::testing::Not(HasSubstr("[Calibration Setting_5]")));
}

// The later sets move down as the file holds them, whatever a damaged or
// hand-edited file holds: names with a NUL, a lone CR or blanks inside
// quotes, values the reader takes as 0 or with a decimal comma.
TEST_F(WavelengthSetsTest, DeletingMovesTheLaterSetsAsTheFileHoldsThem) {
    using namespace std::string_literals;
    // The s suffix at the end keeps the whole literal: passed as a plain C string it would stop at
    // the NUL after "Ne". Set 2 also claims three lines but has only w1 and w2.
    kv::test::write_bytes(File(), "[SettingCount]\r\nTotalCount=4\r\n"
                                  "[Calibration Setting_1]\r\nname=S1\r\ncount=1\r\nw1=1\r\n"
                                  "[Calibration Setting_2]\r\nname=Ne\0on\r\ncount=3\r\nw1=1,5\r\nw2=x\r\n"
                                  "[Calibration Setting_3]\r\nname=Ar\rgon\r\ncount=1\r\nw1=3\r\n"
                                  "[Calibration Setting_4]\r\nname=\"  Xe \"\r\ncount=1\r\nw1=4\r\n"s);
    TWavelengthSetFile sets(File());
    std::vector<std::string> names;
    std::vector<std::vector<double>> lines;
    // Records what the reader makes of sets 2 to 4 before the delete. Index 0 therefore holds old
    // set 2, which must come back as set 1 in the loop further down.
    for (int i = 2; i <= 4; ++i) {
        names.push_back(sets.Name(i, ""));
        lines.push_back(sets.Wavelengths(i));
    }
    // Add and Replace refuse a name with a NUL. Moving a set must not go through that check, or
    // one damaged name would block the deletion of another set.
    ASSERT_NO_THROW(sets.Delete(1));
    sets.Save();

    const TWavelengthSetFile again(File());
    ASSERT_EQ(again.Count(), 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(again.Name(i, ""), names[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_EQ(again.Wavelengths(i), lines[static_cast<std::size_t>(i - 1)]) << i;
    }
    // The keys move as text and not as parsed numbers: "1,5" keeps its comma, "x" does not become
    // 0, and no w3 is made up for the count of 3.
    EXPECT_THAT(Text(), HasSubstr("[Calibration Setting_1]\r\nname=Ne\0on\r\ncount=3\r\nw1=1,5\r\nw2=x\r\n"s));
}

// A count beyond the file's sections or lines (a damaged file) makes the
// delete write nothing for the sets or lines it names but the file lacks.
TEST_F(WavelengthSetsTest, DeletingWritesNothingForSetsTheFileLacks) {
    kv::test::write_bytes(File(), "[SettingCount]\r\nTotalCount=10000\r\n"
                                  "[Calibration Setting_1]\r\nname=S1\r\ncount=1\r\nw1=1\r\n"
                                  "[Calibration Setting_2]\r\nname=S2\r\ncount=10000\r\nw1=2\r\n");
    TWavelengthSetFile sets(File());
    sets.Delete(1);
    sets.Save();
    // S2 moves into section 1 with its count of 10000 as it stood and only the w1 it really has.
    // Numbers 3 to 10000 have no section, so none is written, and the total just drops by one.
    EXPECT_EQ(Text(), "[SettingCount]\r\nTotalCount=9999\r\n"
                      "[Calibration Setting_1]\r\nname=S2\r\ncount=10000\r\nw1=2\r\n");
}

// A second section of a set's name (a file edited by hand) lends the set
// moved there nothing: here no name.
TEST_F(WavelengthSetsTest, DeletingLeavesNoEarlierCopyOfASectionBehind) {
    kv::test::write_bytes(File(), "[SettingCount]\r\nTotalCount=2\r\n"
                                  "[Calibration Setting_1]\r\nname=S1\r\ncount=1\r\nw1=1\r\n"
                                  "[Calibration Setting_2]\r\ncount=1\r\nw1=2\r\n"
                                  "[Calibration Setting_1]\r\nname=Stale\r\ncount=2\r\nw1=8\r\nw2=9\r\n");
    TWavelengthSetFile sets(File());
    sets.Delete(1);
    sets.Save();

    const TWavelengthSetFile again(File());
    EXPECT_EQ(again.Count(), 1);
    EXPECT_EQ(again.Name(1, "unnamed"), "unnamed");
    EXPECT_THAT(again.Wavelengths(1), ElementsAre(2));
}

TEST_F(WavelengthSetsTest, DeletingTheLastOrANumberOutsideTheSets) {
    AddSets(2);
    TWavelengthSetFile sets(File());
    // With two sets, 0 and 3 lie just outside the range 1 to 2 and change nothing. The same holds
    // for Delete(1) once no set is left.
    sets.Delete(0);
    sets.Delete(3);
    EXPECT_EQ(sets.Count(), 2);
    sets.Delete(2);
    EXPECT_EQ(sets.Count(), 1);
    sets.Delete(1);
    EXPECT_EQ(sets.Count(), 0);
    sets.Delete(1);
    EXPECT_EQ(sets.Count(), 0);
}

TEST_F(WavelengthSetsTest, AddingOverAStaleSectionLeavesNothingOfItBehind) {
    // A total of 0 makes the section stale, yet the new set gets number 1 and lands in it. Writing
    // only name, count and w1 over it would leave w2, w3 and the extra key, so the section has to
    // be emptied first.
    kv::test::write_bytes(File(), "[SettingCount]\r\nTotalCount=0\r\n"
                                  "[Calibration Setting_1]\r\nname=Old\r\ncount=3\r\n"
                                  "w1=1\r\nw2=2\r\nw3=3\r\nextra=x\r\n");
    TWavelengthSetFile sets(File());
    sets.Add({"New", {9}});
    sets.Save();
    EXPECT_THAT(Text(), ::testing::Not(HasSubstr("w2=")));
    EXPECT_THAT(Text(), ::testing::Not(HasSubstr("extra")));
}

// The program on Windows wrote CR LF, its own letter case and the user's
// decimal separator; comments and other sections must survive an edit.
TEST_F(WavelengthSetsTest, AFileWrittenOnWindowsIsReadAndKeptAroundAnEdit) {
    const std::string windows = "; lamps of the lab\r\n"
                                "[settingcount]\r\nTOTALCOUNT=2\r\n"
                                "[CALIBRATION SETTING_1]\r\nName=Hg lamp\r\nCOUNT=2\r\n"
                                "W1=404,656\r\nW2=546.074\r\n"
                                "[Calibration Setting_2]\r\nNAME = Ar lamp \r\ncount=1\r\nw1=811.531\r\n"
                                "[Other]\r\nKey=Value\r\n";
    kv::test::write_bytes(File(), windows);
    TWavelengthSetFile sets(File());
    EXPECT_EQ(sets.Count(), 2);
    EXPECT_EQ(sets.Name(1, ""), "Hg lamp");
    EXPECT_EQ(sets.Name(2, ""), "Ar lamp");
    // The decimal comma in W1 and the point in W2 are both understood, within one set.
    EXPECT_THAT(sets.Wavelengths(1), ElementsAre(404.656, 546.074));
    EXPECT_EQ(sets.Find("HG LAMP"), 1);

    sets.Add({"Ne", {640.2}});
    sets.Save();
    // Only the count's value changed; the new set follows the old lines.
    std::string expected = windows;
    // Both texts are 12 characters long, so the old part of the file keeps its size and can be
    // compared as a prefix. It also proves that the key's capitals and the "404,656" were not
    // rewritten.
    expected.replace(expected.find("TOTALCOUNT=2"), 12, "TOTALCOUNT=3");
    EXPECT_EQ(Text().substr(0, expected.size()), expected);
    EXPECT_EQ(TWavelengthSetFile(File()).Count(), 3);
}

TEST_F(WavelengthSetsTest, TheCalibrationTableGetsASetsOwnLinesOrWhyItHasNone) {
    // CalibrationLines is the strict reader: where Wavelengths cuts a count or takes a bad value
    // as 0, it returns no lines at all and a message with the reason. One bad line is enough to
    // reject the set, as with w1=abc beside a good w2=800.
    struct Case {
        const char *Section; // the set's keys after "name=Lamp"
        std::vector<double> Lines;
        const char *Problem; // "" for none
    } cases[] = {
        {"count=2\nw1=404.656\nW2=546,074\n", {404.656, 546.074}, ""},
        {"count= 1 \nw1=700\n", {700}, ""},
        {"count=7x\nw1=700\n", {}, "its count \"7x\" is not a whole number"},
        {"w1=700\n", {}, "it has no count"},
        {"count=\n", {}, "its count \"\" is not a whole number"},
        {"count=0\n", {}, "its count is 0"},
        {"count=-5\nw1=700\n", {}, "its count is -5"},
        {"count=1000000000\nw1=700\n", {}, "its count 1000000000 is more than 10000"},
        {"count=2\nw1=700\n", {}, "line w2 is missing"},
        {"count=2\nw1=abc\nw2=800\n", {}, "line w1 \"abc\" is not a wavelength"},
        {"count=1\nw1=-700\n", {}, "line w1 \"-700\" is not a wavelength"},
        {"count=1\nw1=0\n", {}, "line w1 \"0\" is not a wavelength"},
        {"count=1\nw1=nan\n", {}, "line w1 \"nan\" is not a wavelength"},
    };
    for (const Case &c : cases) {
        kv::test::write_bytes(File(), std::string("[SettingCount]\nTotalCount=2\n[Calibration Setting_1]\nname=Hg\n"
                                                  "count=1\nw1=500\n[Calibration Setting_2]\nname=Lamp\n") +
                                          c.Section);
        const auto lines = TWavelengthSetFile(File()).CalibrationLines(2);
        EXPECT_EQ(lines.Wavelengths, c.Lines) << c.Section;
        if (*c.Problem == 0) {
            EXPECT_EQ(lines.Problem, "") << c.Section;
        } else {
            EXPECT_THAT(lines.Problem, HasSubstr("\"Lamp\" (Calibration Setting_2) has no lines to show: " +
                                                 std::string(c.Problem) + "."))
                << c.Section;
        }
    }
    // Without a name the message calls the set "Set_1", from its number.
    kv::test::write_bytes(File(), "[SettingCount]\nTotalCount=1\n[Calibration Setting_1]\ncount=x\n");
    EXPECT_THAT(TWavelengthSetFile(File()).CalibrationLines(1).Problem, HasSubstr("\"Set_1\""));
}

TEST_F(WavelengthSetsTest, DamagedCountsAreCutAndBadValuesReadAsZero) {
    kv::test::write_bytes(File(), "[SettingCount]\nTotalCount=2000000000\n"
                                  "[Calibration Setting_1]\ncount=1000000000\nw1=abc\nw2=2\n"
                                  "[Calibration Setting_2]\ncount=-5\n");
    const TWavelengthSetFile sets(File());
    EXPECT_EQ(sets.Count(), MaxWavelengthSets);
    const std::vector<double> lines = sets.Wavelengths(1);
    // The count of 1000000000 is cut to the limit before the list is built. This has to be an
    // ASSERT, since a shorter list would make the two index accesses below run past its end.
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(MaxSetWavelengths));
    EXPECT_EQ(lines[0], 0);
    EXPECT_EQ(lines[1], 2);
    EXPECT_TRUE(sets.Wavelengths(2).empty());

    kv::test::write_bytes(File(), "[SettingCount]\nTotalCount=-3\n");
    EXPECT_EQ(TWavelengthSetFile(File()).Count(), 0);
}

// A name is a value on one line: a line break in it would write sections
// of its own into the file.
TEST_F(WavelengthSetsTest, NamesTheFileCannotKeepAreRefusedAndChangeNothing) {
    AddSets(1);
    const std::string before = Text();
    TWavelengthSetFile sets(File());
    // The explicit length 3 keeps the NUL and the b after it. The last name holds only blanks and
    // is refused as well.
    for (const std::string &name : {std::string("Evil\r\n[SettingCount]\r\nTotalCount=99"), std::string("a\0b", 3),
                                    std::string("tab\there"), std::string("   ")}) {
        ASSERT_TRUE(SetNameProblem(name)) << name;
        EXPECT_THROW(sets.Add({name, {1}}), std::invalid_argument) << name;
        EXPECT_THROW(sets.Replace(1, {name, {1}}), std::invalid_argument) << name;
    }
    EXPECT_EQ(*SetNameProblem(""), "Please Enter Set Name!");
    // Eight calls have been refused by now, an Add and a Replace for each name. Saving must give
    // the same bytes, so a refusal has to come before any change to the sets in memory.
    sets.Save();
    EXPECT_EQ(Text(), before);
}

TEST_F(WavelengthSetsTest, NamesComeBackAsTheyWereStored) {
    TWavelengthSetFile sets(File());
    // Quotes, brackets, "=" and ";" all have a meaning in an INI file and must survive as part of
    // the value. Blanks at the ends are compared in the form TrimmedSetName gives.
    const std::vector<std::string> names = {"  Neon  ", "\"quoted\"", "'single'", "[Section]", "a=b;c", "Hg & Ar ä"};
    for (const std::string &name : names) sets.Add({name, {1}});
    sets.Save();
    const TWavelengthSetFile again(File());
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(again.Name(static_cast<int>(i) + 1, ""), TrimmedSetName(names[i]));
    EXPECT_EQ(again.Count(), static_cast<int>(names.size()));
}

TEST_F(WavelengthSetsTest, AnUnreadableFileIsReported) {
    // A folder under the file's name exists but cannot be read as a file, whatever rights the user
    // has. This must not pass for a missing file, which would simply mean no sets.
    std::filesystem::create_directory(File());
    // The braces matter: with round ones the statement would declare a function named File and
    // construct nothing.
    EXPECT_THROW(TWavelengthSetFile{File()}, kv::IoError);
}

// A damaged file is neither read as "no sets" without a word nor lost at
// the next save: it is kept beside, and the first reader says so.
TEST_F(WavelengthSetsTest, ADamagedFileIsKeptAsideAndReported) {
    // The length 10 keeps the two NULs at the end of the second case. The third breaks off inside
    // a line, where w2 would otherwise read as a plausible 6.
    const std::string cases[] = {
        "garbage without a single section\r\n",
        std::string("\x89PNG\r\n\x1a\n\0\0", 10),
        "[SettingCount]\r\nTotalCount=1\r\n[Calibration Setting_1]\r\nname=Ne\r\ncount=2\r\nw1=585.2\r\nw2=6",
    };
    const std::string file = File().string();
    for (const std::string &damaged : cases) {
        // Clears the copy from the round before, so that the comparison below can only succeed
        // with this round's bytes.
        std::filesystem::remove(file + ".bad");
        kv::test::write_bytes(File(), damaged);
        try {
            TWavelengthSetFile{File()};
            ADD_FAILURE() << damaged << ": nothing reported";
        } catch (const kv::IoError &e) {
            EXPECT_EQ(std::string(e.what()), "The wavelength set file \"" + file +
                                                 "\" is damaged: its sets are not offered. The damaged file is "
                                                 "kept as \"" +
                                                 file + ".bad\".");
        }
        EXPECT_EQ(kv::ReadFileBytes(file + ".bad"), damaged);
        // The second opening reports nothing and starts with no sets. Saving from it must leave
        // the ".bad" copy untouched, which the last check of the round confirms.
        TWavelengthSetFile sets(File());
        EXPECT_EQ(sets.Count(), 0);
        sets.Add({"Ar", {811.531}});
        sets.Save();
        EXPECT_EQ(TWavelengthSetFile(File()).Count(), 1);
        EXPECT_EQ(kv::ReadFileBytes(file + ".bad"), damaged);
    }
}

TEST(LampTables, MercuryAndArgonLines) {
    const auto lamps = LampTables();
    ASSERT_EQ(lamps.size(), 2u);
    EXPECT_STREQ(lamps[0].Name, "Mercury");
    EXPECT_STREQ(lamps[1].Name, "Argon");
    EXPECT_THAT(lamps[0].Lines, ElementsAre(253.652, 296.728, 302.15, 313.155, 334.148, 365.015, 404.656, 407.783,
                                            435.833, 546.074, 576.96, 579.066));
    ASSERT_EQ(lamps[1].Lines.size(), 17u);
    EXPECT_EQ(lamps[1].Lines.front(), 696.543);
    EXPECT_EQ(lamps[1].Lines.back(), 922.45);
}

// What an installation puts in place: the lamps' lines as the three fixed
// sets, which a new user's first own set then follows as set 4.
TEST_F(WavelengthSetsTest, AnInstallationWritesTheThreeLampSetsFirst) {
    const std::filesystem::path folder = Dir / "AppData";
    // The AppData folder does not exist yet, so the installation has to create it. True means that
    // the file was written.
    ASSERT_TRUE(InstallWavelengthSets(folder));
    TWavelengthSetFile sets(folder / WavelengthSetsFileName);
    ASSERT_EQ(sets.Count(), FixedWavelengthSets);
    EXPECT_EQ(sets.Name(1, ""), "Mercury");
    EXPECT_EQ(sets.Name(2, ""), "Argon");
    EXPECT_EQ(sets.Name(3, ""), "Mercury-Argon");
    // std::span has no comparison operator, so the table's lines are copied into a vector.
    const auto lines = [](std::span<const double> L) { return std::vector<double>(L.begin(), L.end()); };
    EXPECT_EQ(sets.CalibrationLines(1).Wavelengths, lines(LampTables()[0].Lines));
    EXPECT_EQ(sets.CalibrationLines(2).Wavelengths, lines(LampTables()[1].Lines));
    // Mercury ends at 579.066 and Argon starts at 696.543, so appending one table to the other
    // needs no sorting to match the stored order.
    std::vector<double> both = lines(LampTables()[0].Lines);
    both.insert(both.end(), LampTables()[1].Lines.begin(), LampTables()[1].Lines.end());
    EXPECT_EQ(sets.CalibrationLines(3).Wavelengths, both);
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(sets.CalibrationLines(n).Problem, "") << n;
    EXPECT_EQ(sets.Add({"Mine", {500}}), 4);
}

TEST_F(WavelengthSetsTest, AnInstallationKeepsTheUsersFile) {
    AddSets(1);
    const std::string before = Text();
    // The folder is the one AddSets wrote to. An existing set file makes the installation return
    // false and leave each byte as it was.
    EXPECT_FALSE(InstallWavelengthSets(Dir.path()));
    EXPECT_EQ(Text(), before);
}

TEST(CountSubstring, CountsOverlappingMatches) {
    struct Case {
        const char *Pattern;
        const char *Text;
        int Count;
    };
    // "aa" is found in "aaa" at positions 0 and 1, and "ana" in "banana" at 1 and 3, so the search
    // moves on by one character and not by the pattern's length. An empty pattern counts as 0 and
    // not as a match at each position.
    for (const Case &c : {Case{"aa", "aaa", 2}, Case{"a", "banana", 3}, Case{"ana", "banana", 2}, Case{"", "abc", 0},
                          Case{"x", "", 0}, Case{"abcd", "abc", 0}, Case{"\t", "1\t2\t3", 2}})
        EXPECT_EQ(CountSubstring(c.Pattern, c.Text), c.Count) << c.Pattern << " in " << c.Text;
}

} // namespace
} // namespace lumeris
