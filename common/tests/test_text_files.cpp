/*
 * Writes real files into temporary folders and checks what the text and file helpers read back,
 * refuse or leave behind. Saved arrays are loaded in two ways: the lenient load pads or cuts to
 * the count and reports failure by returning false, while the strict one throws with a message
 * naming the fault. The atomic-write tests follow a save through its temporary file, which takes
 * the target's name only on Commit. They list the folder afterwards to see what a dropped, killed
 * or failed save left, and provoke these failures with a forked child and a file-size limit.
 */
#include "kv_real_text.h"
#include "kv_text_files.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::FileSizeLimit;
using test::TempFolder;
using test::write_bytes;

// A directory is listed in no specified order, so the names are sorted for comparison with a fixed
// list. Subfolders are not entered.
std::vector<std::string> FolderEntries(const fs::path &Folder) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(Folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- Real-array text files ---------------------------------------------------

TEST(RealArrayText, SavesATimeStampAndOneFixedWidthValuePerCrLfLine) {
    TempFolder dir;
    const std::vector<double> values{1234.5, -0.25, 0.0};
    SaveRealArrayToText(dir / "ref.txt", 3, values);

    const std::string bytes = ReadFileBytes(dir / "ref.txt");
    // The lines are views into bytes, which must stay alive and unchanged while they are used.
    const auto lines = SplitLines(bytes);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_FALSE(lines[0].empty());
    EXPECT_FALSE(ParseReal(lines[0])) << "the time stamp must not read as a value";
    // A value takes 23 characters: a blank or minus, 15 significant digits with a point after the
    // first, E, a sign and four exponent digits.
    EXPECT_EQ(lines[1], " 1.23450000000000E+0003");
    EXPECT_EQ(lines[2], "-2.50000000000000E-0001");
    EXPECT_EQ(lines[3], " 0.00000000000000E+0000");
    // Every line ends in CR LF and nothing follows the last one.
    std::size_t crlf = 0;
    for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
         at = bytes.find("\r\n", at + 2))
        ++crlf;
    EXPECT_EQ(crlf, 4u);
    // As many LFs as CR LF pairs means that no LF stands alone.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 4);
    EXPECT_TRUE(bytes.ends_with(" 0.00000000000000E+0000\r\n"));

    std::vector<double> back(3, 99.0);
    ASSERT_TRUE(LoadRealArrayFromText(dir / "ref.txt", 3, back));
    EXPECT_EQ(back, values);
}

TEST(RealArrayText, RoundTripsToFifteenDigitsAndNonFiniteValues) {
    TempFolder dir;
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> values{
        1.0 / 3.0, -6.02214076e23, 1e-310, 65535.0, std::numeric_limits<double>::quiet_NaN(), inf,
        -inf};
    SaveRealArrayToText(dir / "drk.txt", static_cast<int>(values.size()), values);
    std::vector<double> back(values.size());
    ASSERT_TRUE(LoadRealArrayFromText(dir / "drk.txt", static_cast<int>(back.size()), back));
    // Fourteen decimals after the leading digit leave an error of at most half of 1e-14, that is
    // 5e-15 of the value. For 1e-310 this tolerance is too small for a double and becomes 0, so
    // that value must come back exactly.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(back[i], values[i], std::fabs(values[i]) * 5e-15);
    EXPECT_TRUE(std::isnan(back[4]));
    EXPECT_EQ(back[5], inf);
    EXPECT_EQ(back[6], -inf);
}

TEST(RealArrayText, LoadsFilesOfOtherShapes) {
    struct Case {
        const char *Name;
        const char *Content;
        int Count;
        std::vector<double> Expected;
    };
    // The first line is skipped only if it does not read as a number, so a file may start with a
    // value at once. On each line only the first token counts, blank lines are passed over, and
    // missing values become zero. With a count of zero the text abc is never read as a value and
    // so is no error.
    const Case cases[] = {
        {"no time stamp", " 5.00000000000000E+0000\r\n 6.00000000000000E+0000\r\n", 2, {5, 6}},
        {"first value without blank", "5\r\n", 1, {5}},
        {"LF line ends", "17.12.2024 14:05:09\n 1.5E+0000\n-2.5E+0000\n", 2, {1.5, -2.5}},
        {"fewer values than asked", "stamp\r\n1\r\n2\r\n3\r\n", 5, {1, 2, 3, 0, 0}},
        {"more values than asked", "stamp\r\n1\r\n2\r\n3\r\n", 2, {1, 2}},
        {"blank lines and trailing text", "stamp\n\n  1.5  rest of line\n\t2\n\n", 2, {1.5, 2}},
        {"no final line end", "stamp\r\n7", 1, {7}},
        {"empty file", "", 2, {0, 0}},
        {"count zero", "stamp\r\nabc\r\n", 0, {}},
    };
    for (const auto &c : cases) {
        TempFolder dir;
        write_bytes(dir / "f.txt", c.Content);
        // The array starts at 99, so a zero in the result must have been written by the load.
        std::vector<double> values(static_cast<std::size_t>(c.Count), 99.0);
        EXPECT_TRUE(LoadRealArrayFromText(dir / "f.txt", c.Count, values)) << c.Name;
        EXPECT_EQ(values, c.Expected) << c.Name;
    }
}

TEST(RealArrayText, LoadFailsWithoutThrowing) {
    TempFolder dir;
    std::vector<double> values(3, 9.0);
    EXPECT_FALSE(LoadRealArrayFromText(dir / "missing.txt", 3, values));
    EXPECT_FALSE(LoadRealArrayFromText(dir.path(), 3, values)) << "a folder is no file";

    // A token that is not a number stops the reading; earlier values stay.
    write_bytes(dir / "bad.txt", "stamp\r\n1\r\nabc\r\n3\r\n");
    EXPECT_FALSE(LoadRealArrayFromText(dir / "bad.txt", 3, values));
    // After a failure the rest is not filled with zeros, unlike after a file that is merely short.
    // The 9s also show that the two failed opens above did not touch the array.
    EXPECT_EQ(values, (std::vector<double>{1, 9, 9}));

    write_bytes(dir / "ok.txt", "stamp\r\n1\r\n");
    EXPECT_FALSE(LoadRealArrayFromText(dir / "ok.txt", 4, values)) << "Count beyond the array";
    EXPECT_FALSE(LoadRealArrayFromText(dir / "ok.txt", -1, values));
}

// A file saved by a Windows editor starts with a byte-order mark, with or
// without the time stamp after it.
TEST(RealArrayText, BothLoadsSkipAByteOrderMark) {
    struct Case {
        const char *Name;
        const char *Content;
    };
    // The mark is a literal of its own because a hex escape takes in all hex digits that follow:
    // written together, \xBF and the 1 of 1.5 would form one escape.
    const Case cases[] = {
        {"no time stamp", "\xEF\xBB\xBF"
                          "1.5\r\n-2\r\n3\r\n"},
        {"time stamp", "\xEF\xBB\xBF"
                       "17.12.2024 14:05:09\r\n1.5\r\n-2\r\n3\r\n"},
        {"blank first line", "\xEF\xBB\xBF\n1.5\n-2\n3\n"},
    };
    // If the mark stayed in front of 1.5, that line would not read as a number, would pass for a
    // time stamp, and the first value would be lost.
    const std::vector<double> expected{1.5, -2, 3};
    for (const auto &c : cases) {
        TempFolder dir;
        write_bytes(dir / "f.txt", c.Content);
        std::vector<double> values(3, 99.0);
        EXPECT_TRUE(LoadRealArrayFromText(dir / "f.txt", 3, values)) << c.Name;
        EXPECT_EQ(values, expected) << c.Name;
        EXPECT_EQ(LoadRealArrayFromTextExactly(dir / "f.txt", 3), expected) << c.Name;
    }
}

// The strict read takes exactly the file that SaveRealArrayToText writes for
// the sensor, and names what is wrong with any other.
TEST(RealArrayText, ExactLoadTakesOnlyAFileOfTheRightLength) {
    TempFolder dir;
    const std::vector<double> values{1234.5, -0.25, 3.0e-7};
    SaveRealArrayToText(dir / "ref.txt", 3, values);
    EXPECT_EQ(LoadRealArrayFromTextExactly(dir / "ref.txt", 3), values);
    write_bytes(dir / "plain.txt", "1\n2\n\n3\n\n");
    EXPECT_EQ(LoadRealArrayFromTextExactly(dir / "plain.txt", 3), (std::vector<double>{1, 2, 3}));

    struct Case {
        const char *Name;
        const char *Content;
        const char *Message;
    };
    const Case cases[] = {
        {"empty", "", "The file holds no values; 3 are needed, one per pixel."},
        {"time stamp only", "17.12.2024 14:05:09\r\n",
         "The file holds no values; 3 are needed, one per pixel."},
        {"short", "stamp\r\n1\r\n2\r\n", "The file holds 2 values; 3 are needed, one per pixel."},
        {"long", "stamp\r\n1\r\n2\r\n3\r\n4\r\n",
         "The file holds more than 3 values; 3 are needed, one per pixel."},
        {"trailing text", "stamp\r\n1\r\n2\r\n3\r\nend\r\n",
         "The file holds more than 3 values; 3 are needed, one per pixel."},
        {"not a number", "stamp\r\n1\r\nabc\r\n3\r\n",
         "Line 3 holds \"abc\", which is not a finite number."},
        {"comma decimal", "stamp\r\n1,5\r\n2\r\n3\r\n",
         "Line 2 holds \"1,5\", which is not a finite number."},
        {"not finite", "stamp\r\n1\r\n2\r\n       NAN\r\n",
         "Line 4 holds \"NAN\", which is not a finite number."},
        {"infinite", "stamp\r\n-INF\r\n2\r\n3\r\n",
         "Line 2 holds \"-INF\", which is not a finite number."},
    };
    for (const auto &c : cases) {
        write_bytes(dir / "f.txt", c.Content);
        try {
            LoadRealArrayFromTextExactly(dir / "f.txt", 3);
            ADD_FAILURE() << c.Name << ": accepted";
        } catch (const RealArrayFileError &e) {
            EXPECT_STREQ(e.what(), c.Message) << c.Name;
        }
    }
    // A file that cannot be read gives IoError, apart from the RealArrayFileError for wrong
    // content, and a negative count is the caller's error and gives out_of_range.
    EXPECT_THROW(LoadRealArrayFromTextExactly(dir / "missing.txt", 3), IoError);
    EXPECT_THROW(LoadRealArrayFromTextExactly(dir.path(), 3), IoError);
    EXPECT_THROW(LoadRealArrayFromTextExactly(dir / "ref.txt", -1), std::out_of_range);
}

TEST(RealArrayText, SaveChecksCountAndKeepsTheOldFileOnFailure) {
    TempFolder dir;
    const std::vector<double> values{1, 2};
    EXPECT_THROW(SaveRealArrayToText(dir / "a.txt", 3, values), std::out_of_range);
    EXPECT_THROW(SaveRealArrayToText(dir / "a.txt", -1, values), std::out_of_range);
    // The count is checked before anything is written, so a refused call creates no file.
    EXPECT_FALSE(fs::exists(dir / "a.txt"));

    // The target is a folder: the save fails and leaves no temporary file.
    fs::create_directory(dir / "busy");
    write_bytes(dir / "busy" / "keep", "x");
    EXPECT_THROW(SaveRealArrayToText(dir / "busy", 2, values), IoError);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"busy"});
    EXPECT_THROW(SaveRealArrayToText(dir / "no" / "such" / "folder.txt", 2, values), IoError);
}

TEST(RealArrayText, IsTheSameUnderACommaDecimalLocale) {
    TempFolder dir;
    const std::vector<double> values{1234.5, -0.25, 1.0 / 3.0};
    SaveRealArrayToText(dir / "c.txt", 3, values);
    {
        test::CommaLocale comma;
        ASSERT_TRUE(comma.active()) << test::missing_comma_locale;
        SaveRealArrayToText(dir / "de.txt", 3, values);
        std::vector<double> back(3);
        ASSERT_TRUE(LoadRealArrayFromText(dir / "c.txt", 3, back));
        // 1/3 does not survive 15 digits exactly, so the two values are compared as written text;
        // 1234.5 does and can be compared directly.
        EXPECT_EQ(FormatScientific23(back[2]), FormatScientific23(values[2]));
        EXPECT_EQ(back[0], 1234.5);
    }
    const auto c = ReadTextLines(dir / "c.txt");
    const auto de = ReadTextLines(dir / "de.txt");
    ASSERT_EQ(c.size(), 4u);
    ASSERT_EQ(de.size(), 4u);
    // The comparison leaves out the first line, since the time stamp follows the clock and the
    // locale. The value lines must be identical, with a decimal point under either locale.
    EXPECT_TRUE(std::equal(c.begin() + 1, c.end(), de.begin() + 1));
}

// ---- Header, splitting, small formatters ----------------------------------------

TEST(DataFileHeader, ReadsTheVersionFromTheFirstLine) {
    struct Case {
        std::string Line;
        TDataFileVersion Version;
    };
    const std::string tag(SpectrumFileTag);
    // The bare tag stands for version 1.0.0. Anything after it must be exactly three numeric
    // fields separated by tabs; two or four fields, a letter or commas give 0.0.0, the same answer
    // as for a foreign tag.
    const Case cases[] = {
        {tag + "\t2\t3\t0", {2, 3, 0}},
        {tag, {1, 0, 0}},
        {tag + ",2,3,0", {0, 0, 0}},
        {tag + ",,,,", {0, 0, 0}},
        {tag + "\t2\tx\t0", {0, 0, 0}},
        {tag + "\t2\t3", {0, 0, 0}},
        {tag + "\t2\t3\t0\t1", {0, 0, 0}},
        {"@KORVANE_SPECTRUM_SAVE\t2\t3\t0", {0, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const auto &c : cases) EXPECT_EQ(ParseDataFileHeader(c.Line), c.Version) << c.Line;
}

TEST(SplitString, GivesOneMoreFieldThanDelimiters) {
    using Fields = std::vector<std::string>;
    EXPECT_EQ(SplitString("a\tb", "\t"), (Fields{"a", "b"}));
    EXPECT_EQ(SplitString("a\t\tb", "\t"), (Fields{"a", "", "b"}));
    EXPECT_EQ(SplitString("a\t", "\t"), (Fields{"a", ""}));
    EXPECT_EQ(SplitString("", "\t"), (Fields{""}));
    // A delimiter of several characters is matched as a whole, so two of them give three fields
    // here.
    EXPECT_EQ(SplitString("x::y::", "::"), (Fields{"x", "y", ""}));
    EXPECT_THROW(SplitString("a", ""), std::invalid_argument);
}

TEST(SecondsToMinSec, WritesMinutesAndSecondsWithoutLeadingZeros) {
    EXPECT_EQ(SecondsToMinSec(125), "2:5");
    EXPECT_EQ(SecondsToMinSec(59), "0:59");
    EXPECT_EQ(SecondsToMinSec(60), "1:0");
    EXPECT_EQ(SecondsToMinSec(0), "0:0");
    EXPECT_EQ(SecondsToMinSec(-125), "-2:5");
    // The lowest int has no positive counterpart in int, so a plain negation would overflow. Its
    // magnitude 2147483648 is 35791394 * 60 + 8, and the sign is written once, in front.
    EXPECT_EQ(SecondsToMinSec(std::numeric_limits<int>::min()), "-35791394:8");
}

// ---- Reading text --------------------------------------------------------------

TEST(TextLines, SplitAtLfAndCrLf) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines("a\r\nb\nc"), (Lines{"a", "b", "c"}));
    EXPECT_EQ(SplitLines("a\r\n"), (Lines{"a"}));
    EXPECT_EQ(SplitLines(""), (Lines{}));
    EXPECT_EQ(SplitLines("\n\n"), (Lines{"", ""}));
    // Only the one CR directly before the LF belongs to the line end; the CR before it stays in
    // the text.
    EXPECT_EQ(SplitLines("a\r\r\nb"), (Lines{"a\r", "b"}));
    // A CR without an LF after it is the line's own.
    EXPECT_EQ(SplitLines("a\nb\r"), (Lines{"a", "b\r"}));
    EXPECT_EQ(SplitLines("\r"), (Lines{"\r"}));
}

TEST(TextLines, DecodeUtf8OrWindows1252PerLine) {
    TempFolder dir;
    write_bytes(dir / "t.txt", "\xEF\xBB\xBF"
                               "Gr\xC3\xBC\xC3\x9F\r\n" // UTF-8 with BOM
                               "Gr\xFC\xDF\r\n"         // Windows-1252
                               "\x80 5\x81\x9F\n"       // euro, undefined, Y diaeresis
                               "plain");
    // Each line is judged on its own. The first is valid UTF-8 and is kept, while the second is
    // not and is converted from Windows-1252, so both come out as the same text. Judged as a
    // whole, the file would garble one of them.
    const auto lines = ReadTextLines(dir / "t.txt");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Gr\xC3\xBC\xC3\x9F");
    EXPECT_EQ(lines[1], "Gr\xC3\xBC\xC3\x9F");
    // Byte 81 has no character in Windows-1252 and is passed on as the code point U+0081, so no
    // input byte makes the reading fail.
    EXPECT_EQ(lines[2], "\xE2\x82\xAC 5\xC2\x81\xC5\xB8");
    EXPECT_EQ(lines[3], "plain");
    EXPECT_THROW(ReadTextLines(dir / "missing.txt"), IoError);
}

// A line quoted in a message is bounded whatever its length, and never
// cut inside a character.
TEST(TextLines, QuoteAtMostTheirStartInMessages) {
    // The limit, 40 unless given, counts bytes of the line as read and not of the quoted result.
    // The dots appear only when something was cut, so a line of exactly 40 bytes is shown without
    // them.
    EXPECT_EQ(QuotedLine("PL2000"), "\"PL2000\"");
    EXPECT_EQ(QuotedLine(std::string(40, 'a')), "\"" + std::string(40, 'a') + "\"");
    EXPECT_EQ(QuotedLine(std::string(1 << 20, 'a')), "\"" + std::string(40, 'a') + "...\"");
    // "ä" is two bytes: the cut after byte 4 keeps only whole characters.
    EXPECT_EQ(QuotedLine("abc\xC3\xA4\xC3\xA4", 4), "\"abc...\"");
    EXPECT_EQ(QuotedLine("abc\xC3\xA4\xC3\xA4", 5), "\"abc\xC3\xA4...\"");
    // Windows-1252 bytes are characters of one byte.
    EXPECT_EQ(QuotedLine("ab\xE4\xE4", 3), "\"ab\xC3\xA4...\"");
    EXPECT_EQ(LineStart("Raw", 64), "Raw");
    EXPECT_EQ(LineStart(std::string(1 << 20, 'R'), 64), std::string(64, 'R') + "...");
}

TEST(TextLines, RecogniseOnlyStrictUtf8) {
    EXPECT_TRUE(IsValidUtf8("ascii"));
    EXPECT_TRUE(IsValidUtf8("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"));
    EXPECT_FALSE(IsValidUtf8("\xC0\xAF"));         // overlong "/"
    EXPECT_FALSE(IsValidUtf8("\xED\xA0\x80"));     // surrogate
    EXPECT_FALSE(IsValidUtf8("\xF4\x90\x80\x80")); // past U+10FFFF
    EXPECT_FALSE(IsValidUtf8("\xE2\x82"));         // cut short
    // These are the Windows-1252 bytes from the decoding test above; being refused here is what
    // sends such a line to the other decoding.
    EXPECT_FALSE(IsValidUtf8("\xFC\xDF"));
}

// ---- Atomic writes and block transfers ------------------------------------------

TEST(AtomicFile, ReplacesOnlyOnCommit) {
    TempFolder dir;
    const fs::path file = dir / "para.ini";
    write_bytes(file, "old");
    // The new content arrives in a new file, so the old permissions must be carried over to it.
    // Group read without read for others makes a loss visible.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    {
        AtomicFile writer(file);
        writer.Write("new content");
        EXPECT_EQ(ReadFileBytes(file), "old");
    } // dropped without Commit
    EXPECT_EQ(ReadFileBytes(file), "old");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"para.ini"});

    WriteFileAtomically(file, "new content");
    EXPECT_EQ(ReadFileBytes(file), "new content");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"para.ini"});
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// A writer killed half-way, in a process of its own.
void KillHalfWay(const fs::path &File) {
    // The save runs in a child because SIGKILL ends a process without running destructors, so the
    // writer cannot clear its temporary away. A failed ASSERT in this helper leaves only the
    // helper, not the test that called it.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicFile writer(File);
        writer.Write("half of the new");
        // Text still in the stream's buffer would die with the process; the flush puts the
        // half-written content into the temporary file.
        std::fflush(writer.Stream());
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    // The child must be gone before the test goes on, or its save could still count as under way.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(AtomicFile, TheNextSaveRemovesWhatAKilledSaveLeft) {
    TempFolder dir;
    const fs::path file = dir / "spec.kvd";
    write_bytes(file, "old");
    write_bytes(dir / "other.kvd", "other");
    KillHalfWay(file);
    KillHalfWay(dir / "other.kvd");
    EXPECT_EQ(ReadFileBytes(file), "old");
    // Two files and the temporary of each killed save.
    ASSERT_EQ(FolderEntries(dir.path()).size(), 4u);

    WriteFileAtomically(file, "new");
    EXPECT_EQ(ReadFileBytes(file), "new");
    // The other file's temporary waits for that file's next save.
    const std::vector<std::string> left = FolderEntries(dir.path());
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0], "other.kvd");
    EXPECT_TRUE(left[1].starts_with("other.kvd.tmp")) << left[1];
    EXPECT_EQ(left[2], "spec.kvd");
}

TEST(AtomicFile, ASaveUnderWayIsNotTakenForALeftover) {
    TempFolder dir;
    const fs::path file = dir / "para.ini";
    AtomicFile first(file);
    // The first save is still open while a second one for the same file completes and a cleaning
    // runs. Neither may remove the first one's temporary, or its Commit would have nothing to put
    // in place. The file ends with "first" because the last Commit wins.
    first.Write("first");
    WriteFileAtomically(file, "second");
    RemoveStaleTemporaries(dir.path());
    first.Commit();
    EXPECT_EQ(ReadFileBytes(file), "first");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"para.ini"});
}

TEST(AtomicFile, OnlyTemporariesOfTheirOwnFormAreRemoved) {
    TempFolder dir;
    // A temporary is a name, then .tmp and exactly eight hex digits in either case. The names kept
    // here miss that by having no digits, seven digits, a g among them, nothing before .tmp, or
    // nine digits.
    const std::vector<std::string> kept = {"notes.tmp", "a.tmp1234567", "a.tmp1234567g",
                                           ".tmp12345678", "a.tmp123456789"};
    for (const std::string &name : kept) write_bytes(dir / name, "x");
    write_bytes(dir / "a.ini.tmp0123abCD", "x");
    RemoveStaleTemporaries(dir.path());
    std::vector<std::string> expected = kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(dir.path()), expected);
}

TEST(AtomicFile, DeferredWritesAreCompleteUnderTheirNamesAndSyncedLater) {
    TempFolder dir;
    // The content of each file is its own name, so a mix-up between the two would show. Deferred
    // puts off only the syncing, and the names are complete at once.
    for (const char *name : {"a.dat", "b.dat"})
        WriteFileAtomically(dir / name, name, Durability::Deferred);
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(ReadFileBytes(dir / "b.dat"), "b.dat");
    EXPECT_NO_THROW(SyncFileSystem(dir.path()));
    EXPECT_THROW(SyncFileSystem(dir / "missing"), IoError);
}

TEST(AtomicFile, WritesThroughASymbolicLink) {
    TempFolder dir;
    fs::create_directory(dir / "real");
    write_bytes(dir / "real" / "drk.txt", "old");
    fs::create_symlink(dir / "real" / "drk.txt", dir / "link.txt");
    // Renaming a new file onto the link would replace the link and leave the old content behind
    // it, so the write has to go to the file the link leads to.
    WriteFileAtomically(dir / "link.txt", "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
    EXPECT_EQ(ReadFileBytes(dir / "real" / "drk.txt"), "new");
}

// A write that runs out of room (here: the file-size limit, as a full disk
// would) fails loudly and leaves the old file as it was.
TEST(AtomicFile, KeepsTheOldFileWhenTheDiskIsFull) {
    TempFolder dir;
    const fs::path file = dir / "drk.txt";
    write_bytes(file, "old content");
    const std::string big(1 << 20, 'x');
    {
        // Both writes go far beyond 4096 bytes: the text has 1048576, and the array about 2.5
        // million, at 25 per line with its CR LF. The limit is confined to this block, so the
        // checks after it run without one.
        FileSizeLimit limit(4096);
        EXPECT_THROW(WriteFileAtomically(file, big), IoError);
        const std::vector<double> values(100000, 1.0);
        EXPECT_THROW(SaveRealArrayToText(file, 100000, values), IoError);
    }
    EXPECT_EQ(ReadFileBytes(file), "old content");
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"drk.txt"});
}

TEST(BlockTransfer, FailsLoudlyOnShortTransfers) {
    TempFolder dir;
    const fs::path file = dir / "frame.dat";
    const std::array<std::byte, 8> out{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4},
                                       std::byte{5}, std::byte{6}, std::byte{7}, std::byte{8}};
    {
        // The file appears under its name only with Commit, so the writer has to finish before the
        // file can be opened below.
        AtomicFile writer(file);
        CheckedBlockWrite(writer.Stream(), out);
        writer.Commit();
    }
    const FilePtr in = OpenForReading(file);
    std::array<std::byte, 8> back{};
    CheckedBlockRead(in.get(), back);
    EXPECT_EQ(back, out);
    try {
        // The eight bytes are used up, so asking for even one more is a short transfer. It must
        // raise an error and not return with part of the block.
        CheckedBlockRead(in.get(), std::span(back).first(1));
        FAIL() << "reading past the end must fail";
    } catch (const IoError &e) {
        EXPECT_STREQ(e.what(), "Read File Error");
    }
    // Writing to a stream opened for reading is an I/O error of its own.
    EXPECT_THROW(CheckedBlockWrite(in.get(), out), IoError);
    {
        FileSizeLimit limit(4096);
        AtomicFile writer(dir / "big.dat");
        const std::vector<std::byte> big(1 << 20);
        // The error must come from the block write itself, without waiting for a Commit. The
        // writer is declared after the limit and so is destroyed before it.
        EXPECT_THROW(CheckedBlockWrite(writer.Stream(), big), IoError);
    }
    EXPECT_THROW(OpenForReading(dir / "missing.dat"), IoError);
}

} // namespace
} // namespace kv
