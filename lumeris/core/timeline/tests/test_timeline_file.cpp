/*
 * Checks the time line's frame files in both forms, the binary record and the text, and the
 * listing of a folder of them. SampleRecord and TwoPixels give the known frames that many of the
 * tests write, damage, convert or compare. The layout tests compare exact bytes and text, so a
 * change that would make existing files unreadable shows up even where writing and reading still
 * agree with each other. Tests that need files work in a TempFolder of their own and do not depend
 * on each other's order.
 */
#include "timeline_file.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

namespace lumeris {
namespace {

namespace fs = std::filesystem;

// Needed for characters of more than one byte, which the string constructor that repeats a single
// char cannot produce.
std::string Repeat(const std::string &Text, int Times) {
    std::string out;
    for (int i = 0; i < Times; ++i) out += Text;
    return out;
}
using kv::test::TempFolder;
using kv::test::write_bytes;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Gives the record as it lies in memory, which is also what a frame file holds, so tests can
// damage a field by its offset.
std::string Bytes(const TimeLineFrameRecord &R) { return {reinterpret_cast<const char *>(&R), sizeof R}; }

TimeLineFrameRecord SampleRecord() {
    const double wavelengths[] = {400.0, 400.5, 401.0};
    // Three pixels, exposure time 1000, 4 averages and data kind 1, which reads back as "Calib".
    TimeLineFrameRecord r = MakeTimeLineHeader(3, 1000, 4, 1, wavelengths);
    r.Time = 36526.5; // 2000-01-01 12:00
    r.Values[0] = 1234.5;
    r.Values[1] = -0.25;
    r.Values[2] = 65535;
    return r;
}

TEST(TimeLineRecord, HeaderHasTheFileLayout) {
    TempFolder dir;
    // No wavelength is zero, so the zero checks below can tell the used part of the array from the
    // rest.
    std::vector<double> axis(2048, 500.0);
    TimeLineFrameRecord r = MakeTimeLineHeader(2048, 1000, 4, 1, axis);
    r.Time = 36526.5;
    // Only the last pixel in use gets a value, so an array that starts too early or too late is
    // noticed.
    r.Values[2047] = 7;
    WriteTimeLineRecord(dir / "data_1.dat", r, kv::Durability::Synced);

    const std::string file = kv::ReadFileBytes(dir / "data_1.dat");
    // The 32 byte header is followed by two arrays of 3648 doubles: 32 + 2 * 3648 * 8 = 58400.
    ASSERT_EQ(file.size(), 58400u);
    // Written out as bytes, so that a change in a field's order, width or padding fails here.
    const unsigned char golden[32] = {0x4C, 0x54, 0x56, 0x4B, 0xDC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0x00, 0xD0, 0xD5, 0xE1, 0x40, 0x00, 0x08, 0x01, 0x00, 0xE8, 0x03,
                                      0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(file.data(), golden, sizeof golden), 0);
    // Wavelengths and values past the pixel count are zero.
    const auto zeros = [&](std::size_t From, std::size_t To) { return file.find_first_not_of('\0', From) >= To; };
    // A region is all zero when the first other byte lies at or past its end; finding none gives
    // npos, which is larger than any offset. The values start at 29216 = 32 + 3648 * 8.
    EXPECT_FALSE(zeros(32, 32 + 2048 * 8));
    EXPECT_TRUE(zeros(32 + 2048 * 8, 29216));
    EXPECT_FALSE(zeros(29216 + 2047 * 8, 29216 + 2048 * 8));
    EXPECT_TRUE(zeros(29216 + 2048 * 8, 58400));
}

TEST(TimeLineRecord, HeaderRefusesWhatTheFileCannotHold) {
    // Each call breaks one limit: one pixel more than the 3648 the arrays hold, an exposure time
    // below 0, and an average count one above the largest 16-bit number.
    EXPECT_THROW(MakeTimeLineHeader(3649, 0, 1, 0, {}), std::out_of_range);
    EXPECT_THROW(MakeTimeLineHeader(10, -1, 1, 0, {}), std::out_of_range);
    EXPECT_THROW(MakeTimeLineHeader(10, 0, 65536, 0, {}), std::out_of_range);
    // A short axis leaves zeros.
    const double one[] = {300.0};
    const TimeLineFrameRecord r = MakeTimeLineHeader(3, 0, 1, 0, one);
    EXPECT_THAT(std::vector<double>(r.Wavelengths.begin(), r.Wavelengths.begin() + 3), ElementsAre(300.0, 0.0, 0.0));
}

TEST(TimeLineRecord, FileNamesCountFromOneWithOrWithoutPrefix) {
    // The prefix is joined to the number with an underscore. Without a prefix the underscore goes
    // too, and a slash at the end of the folder makes no difference.
    EXPECT_EQ(TimeLineFileName("/d", "Data", 1), fs::path("/d/Data_1.dat"));
    EXPECT_EQ(TimeLineFileName("/d/", "", 12), fs::path("/d/12.dat"));
}

// Only the names that frames 1..Count of the series would get count.
TEST(TimeLineRecord, FindsTheFramesANewSeriesWouldReplace) {
    TempFolder dir;
    // Several names are near misses: a leading zero, a letter for the number and an extension in
    // capitals. None of them may count, which is why "Data" with 8 frames expects false although
    // three such files exist.
    for (const char *name : {"Data_9.dat", "Data_01.dat", "Data_x.dat", "Data_3.DAT", "Other_2.dat", "7.dat"})
        write_bytes(dir / name, "x");
    // The largest 32-bit count checks that a huge series is handled too, and "Dat" that a prefix
    // must match as a whole.
    struct Case {
        const char *Prefix;
        std::int32_t Count;
        bool Holds;
    } cases[] = {
        {"Data", 9, true},  {"Data", 8, false},  {"Data", 2147483647, true},
        {"Other", 2, true}, {"Other", 1, false}, {"Dat", 1000, false},
        {"", 7, true},      {"", 6, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HoldsSeriesFrames(dir.path(), c.Prefix, c.Count), c.Holds) << c.Prefix << " " << c.Count;
    // A folder that does not exist holds no frames and is no error here.
    EXPECT_FALSE(HoldsSeriesFrames(dir / "missing", "Data", 9));
}

TEST(TimeLineRecord, ReadsBackWhatWasWritten) {
    TempFolder dir;
    WriteTimeLineRecord(dir / "a.dat", SampleRecord(), kv::Durability::Synced);
    const TTimeLineFrame f = ReadTimeLineFrame(dir / "a.dat");
    EXPECT_EQ(f.Time, 36526.5);
    EXPECT_EQ(f.ExposureTime, 1000);
    EXPECT_EQ(f.AverageCount, 4);
    EXPECT_EQ(f.PixelCount, 3);
    // These values have exact binary forms, so they can be compared without a tolerance.
    EXPECT_THAT(f.Values, ElementsAre(1234.5, -0.25, 65535));
    EXPECT_THAT(f.Wavelengths, ElementsAre(400.0, 400.5, 401.0));
    // SampleRecord sets no pixel indexes; the reader supplies them, counting from 0.
    EXPECT_THAT(f.PixelIndexes, ElementsAre(0, 1, 2));
    EXPECT_EQ(f.KindName, "Calib");
}

TEST(TimeLineRecord, KindNames) {
    const char *names[] = {"Raw", "Calib", "Drk", "Ref", "DrkSub", "TvR", "Absorb", "AbsInten"};
    // The position in the list is the data kind stored in the record, so the order matters as much
    // as the names.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(TimeLineKindName(k), names[k]);
    EXPECT_EQ(TimeLineKindName(8), "Unknown");
    EXPECT_EQ(TimeLineKindName(-1), "Unknown");
}

// What a frame file may be, and whether it reads: anything whose size or
// header does not fit one record is refused with the file named.
TEST(TimeLineRecord, DamagedFilesAreRefusedWithTheFileNamed) {
    struct Case {
        const char *Name;
        std::function<std::string(std::string)> Damage;
        const char *Refusal; // nothing: it loads
    };
    // Field At of the record's bytes set to V.
    const auto put = [](std::string B, std::size_t At, auto V) {
        // Replaces exactly as many bytes as V has, so the file keeps its length. The type of V
        // must therefore be the field's own, hence the explicit std::uint16_t and std::int32_t
        // below.
        return B.replace(At, sizeof V, reinterpret_cast<const char *>(&V), sizeof V);
    };
    // The first three cases break the size and the next two a header field. The last three load:
    // neither the magic nor the version is checked, and a frame without pixels is valid.
    const Case cases[] = {
        {"short", [](std::string B) { return B.substr(0, 58399); }, "is 58399 bytes long"},
        {"long", [](std::string B) { return B + '\0'; }, "is 58401 bytes long"},
        {"empty", [](std::string) { return std::string(); }, "is 0 bytes long"},
        {"too many pixels", [&](std::string B) { return put(B, 16, std::uint16_t{3649}); }, "names 3649 pixels"},
        {"negative exposure", [&](std::string B) { return put(B, 20, std::int32_t{-1}); }, "negative exposure"},
        {"wrong magic", [](std::string B) { return "XXXX" + B.substr(4); }, nullptr},
        {"other version", [&](std::string B) { return put(B, 4, std::uint16_t{210}); }, nullptr},
        {"no pixels", [&](std::string B) { return put(B, 16, std::uint16_t{0}); }, nullptr},
    };
    TempFolder dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path file = dir / "frame.dat";
        // Each case starts from a fresh, intact record, so damage does not add up in the shared
        // file.
        write_bytes(file, c.Damage(Bytes(SampleRecord())));
        std::string error;
        const auto frame = LoadTimeLineFile(file, &error);
        if (c.Refusal) {
            EXPECT_FALSE(frame);
            EXPECT_THAT(error, HasSubstr(file.string()));
            EXPECT_THAT(error, HasSubstr(c.Refusal));
        } else {
            // Success must also leave the error text empty.
            EXPECT_TRUE(frame);
            EXPECT_EQ(error, "");
        }
    }
    TimeLineFrameRecord unknown = SampleRecord();
    // An unknown data kind does not refuse the file; it only changes the name shown.
    unknown.DataKind = 9;
    write_bytes(dir / "k.dat", Bytes(unknown));
    EXPECT_EQ(ReadTimeLineFrame(dir / "k.dat").KindName, "Unknown");
}

TEST(TimeLineRecord, APipeOrAFolderIsNoFrameFile) {
    TempFolder dir;
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
    // the test.
    ASSERT_EQ(::mkfifo((dir / "f.dat").c_str(), 0600), 0);
    fs::create_directory(dir / "sub.dat");
    for (const char *name : {"f.dat", "sub.dat"}) {
        std::string error;
        EXPECT_FALSE(LoadTimeLineFile(dir / name, &error)); // returns, never blocks
        EXPECT_THAT(error, HasSubstr(name));
    }
    // The error argument may be left out, and a missing file still gives no frame instead of an
    // exception.
    EXPECT_FALSE(LoadTimeLineFile(dir / "missing.dat"));
    // The content is a valid record, so it is the extension alone that refuses this file.
    write_bytes(dir / "frame.bin", Bytes(SampleRecord()));
    EXPECT_FALSE(LoadTimeLineFile(dir / "frame.bin"));
}

// ---- Text form ------------------------------------------------------------------

TTimeLineFrame TwoPixels() {
    // Filled in by hand, so the text tests that use it do not pass through the record's writer and
    // reader.
    TTimeLineFrame f;
    f.Time = 45000.5; // 2023-03-15 12:00:00
    f.ExposureTime = 2000;
    f.AverageCount = 3;
    f.PixelCount = 2;
    f.PixelIndexes = {0, 1};
    f.Wavelengths = {400, 546};
    f.Values = {1234.5, -0.25};
    f.KindName = "Calib";
    return f;
}

TEST(TimeLineText, HasTheFixedLayout) {
    kv::test::EnvGuard env;
    // The date line expected below has the form of the C locale.
    env.set("LC_ALL", "C");
    // Numbers have 15 significant digits and a four digit exponent. Where a negative number has
    // its minus sign, others have a blank, so the columns line up.
    EXPECT_EQ(TimeLineFrameText(TwoPixels()),
              "Korvane Spectrometre Spectrum Time Data\r\n"
              "210\r\n"
              "03/15/23 12:00:00\r\n"
              "2\r\n"
              "2000\r\n"
              "3\r\n"
              "PixelNo\tWavelength\tCalib\r\n"
              " 0.00000000000000E+0000\t 4.00000000000000E+0002\t 1.23450000000000E+0003\r\n"
              " 1.00000000000000E+0000\t 5.46000000000000E+0002\t-2.50000000000000E-0001\r\n");
}

TEST(TimeLineText, ReadsBackAllButTheDate) {
    const auto f = ParseTimeLineText(TimeLineFrameText(TwoPixels()));
    ASSERT_TRUE(f);
    // The text does hold a date, but the reader leaves Time at 0.
    EXPECT_EQ(f->Time, 0);
    EXPECT_EQ(f->ExposureTime, 2000);
    EXPECT_EQ(f->AverageCount, 3);
    EXPECT_EQ(f->PixelCount, 2);
    EXPECT_THAT(f->PixelIndexes, ElementsAre(0, 1));
    EXPECT_THAT(f->Wavelengths, ElementsAre(400, 546));
    EXPECT_THAT(f->Values, ElementsAre(1234.5, -0.25));
    EXPECT_EQ(f->KindName, "Calib");
}

TEST(TimeLineText, ReaderCases) {
    const std::string head = "Korvane Spectrometre Spectrum Time Data\n";
    // Two rows of index, wavelength and value, enough for a count of 2 and one short for a count
    // of 3.
    const std::string pixels = "0\t400\t1\n1\t401\t2\n";
    // The "d" stands where the date belongs and is accepted because the reader does not use that
    // line. After version 210 come three numbers, after 211 only the pixel count.
    struct Case {
        const char *Name;
        std::string Text;
        bool Reads;
    } cases[] = {
        {"LF line ends", head + "210\nd\n2\n5\n1\nPixelNo\tWavelength\tRaw\n" + pixels, true},
        {"other version: no exposure and averages", head + "211\nd\n2\nPixelNo\tWavelength\tRaw\n" + pixels, true},
        {"header in other letters", "KORVANE Spectrometre Spectrum Time Data\n210\nd\n0\n0\n0\na\tb\tc\n", false},
        {"count is not a number", head + "210\nd\nabc\n0\n0\na\tb\tc\n", false},
        {"count too large", head + "210\nd\n1000000000\n0\n0\na\tb\tc\n", false},
        {"negative count", head + "210\nd\n-1\n0\n0\na\tb\tc\n", false},
        {"a pixel line missing", head + "210\nd\n3\n0\n0\na\tb\tc\n" + pixels, false},
        {"a short pixel line", head + "210\nd\n2\n0\n0\na\tb\tc\n0\t400\n1\t401\t2\n", false},
        {"a pixel that is no number", head + "210\nd\n2\n0\n0\na\tb\tc\n0\t400\tx\n1\t401\t2\n", false},
        {"column line with two fields", head + "210\nd\n0\n0\n0\na\tb\n", false},
        {"cut before the column line", head + "210\nd\n0\n0\n0\n", false},
        {"empty", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const auto f = ParseTimeLineText(c.Text);
        EXPECT_EQ(f.has_value(), c.Reads);
    }
    // Picks the case by its position, so a new case must not be put before it.
    const auto other = ParseTimeLineText(cases[1].Text);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->ExposureTime, 0);
    EXPECT_EQ(other->KindName, "Raw");
    EXPECT_THAT(other->Values, ElementsAre(1, 2));
    // The kind name goes into a chart title: a megabyte of it comes back cut.
    const auto long_kind =
        ParseTimeLineText(head + "210\nd\n2\n5\n1\nPixelNo\tWavelength\t" + std::string(1 << 20, 'K') + "\n" + pixels);
    ASSERT_TRUE(long_kind);
    // The name is cut to 64 bytes and gets three dots.
    EXPECT_EQ(long_kind->KindName, std::string(64, 'K') + "...");
}

TEST(TimeLineText, AKindNameReadsBackFromItsOwnTextAsTheSameName) {
    const std::string head = "Korvane Spectrometre Spectrum Time Data\n210\nd\n1\n5\n1\nPixelNo\tWavelength\t";
    // A cut name has at most 64 + 3 = 67 bytes, and a name of 67 bytes is left whole, so reading a
    // cut name again does not cut it further. Characters are never split: after the "a", 31
    // two-byte letters end at byte 63, and the next would end at 65.
    const struct {
        const char *What;
        std::string Name;
        std::string Read;
    } cases[] = {
        // Windows-1252 "é" becomes two bytes of UTF-8: 80 bytes, cut.
        {"40 bytes of Windows-1252", std::string(40, '\xE9'), Repeat("\xC3\xA9", 32) + "..."},
        {"30 bytes of Windows-1252", std::string(30, '\xE9'), Repeat("\xC3\xA9", 30)},
        {"UTF-8 cut between characters", "a" + Repeat("\xC3\xA9", 40), "a" + Repeat("\xC3\xA9", 31) + "..."},
        {"a megabyte of Windows-1252", std::string(1 << 20, '\xE9'), Repeat("\xC3\xA9", 32) + "..."},
        {"67 bytes stay whole", std::string(67, 'K'), std::string(67, 'K')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const auto first = ParseTimeLineText(head + c.Name + "\n0\t400\t1\n");
        ASSERT_TRUE(first);
        EXPECT_EQ(first->KindName, c.Read);
        // Writes the name that was read and reads it once more; without the 67 byte allowance the
        // dots would be cut and added again.
        const auto again = ParseTimeLineText(TimeLineFrameText(*first));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->KindName, first->KindName);
    }
}

TEST(TimeLineText, ConvertsAFrameFileBesideIt) {
    TempFolder dir;
    TimeLineFrameRecord r = SampleRecord();
    // One third has no exact decimal form, so 15 digits lose a little, about 3e-16, and the check
    // below allows 1e-15.
    r.Values[0] = 1.0 / 3.0;
    // The extension in capitals is accepted, and the text file gets ".txt" in its place.
    WriteTimeLineRecord(dir / "x.DAT", r, kv::Durability::Synced);
    ASSERT_TRUE(ConvertTimeLineFile(dir / "x.DAT"));
    const auto back = LoadTimeLineFile(dir / "x.txt");
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->Values[0], 1.0 / 3.0, 1e-15);
    EXPECT_EQ(back->Values[2], 65535);
    EXPECT_EQ(back->AverageCount, 4);
    // A text file would come back without its date: it is not rewritten.
    const std::string before = kv::ReadFileBytes(dir / "x.txt");
    EXPECT_FALSE(ConvertTimeLineFile(dir / "x.txt"));
    EXPECT_EQ(kv::ReadFileBytes(dir / "x.txt"), before);
    std::string error;
    write_bytes(dir / "short.dat", "LTVK");
    EXPECT_FALSE(ConvertTimeLineFile(dir / "short.dat", kv::Durability::Synced, &error));
    EXPECT_THAT(error, HasSubstr("short.dat"));
    // A conversion that fails must not leave an empty or partial text file behind.
    EXPECT_FALSE(fs::exists(dir / "short.txt"));
}

TEST(TimeLineText, ALinkWhereTheTextGoesIsReplacedNotFollowed) {
    TempFolder dir;
    write_bytes(dir / "precious", "keep");
    // The link stands where the converted text will go and leads to a file that must not change.
    fs::create_symlink(dir / "precious", dir / "data_1.txt");
    WriteTimeLineRecord(dir / "data_1.dat", SampleRecord(), kv::Durability::Synced);
    ASSERT_TRUE(ConvertTimeLineFile(dir / "data_1.dat"));
    // The link itself has given way to a regular file, so nothing was written through it.
    EXPECT_FALSE(fs::is_symlink(dir / "data_1.txt"));
    EXPECT_EQ(kv::ReadFileBytes(dir / "precious"), "keep");
}

TEST(TimeLineFolder, ListsPlainFrameFilesInNaturalOrder) {
    TempFolder dir;
    for (const char *name :
         {"data_10.dat", "data_2.dat", "data_1.dat", "x.DAT", ".hidden.dat", "notes.txt", "data_02.dat"})
        write_bytes(dir / name, "");
    fs::create_directory(dir / "sub.dat");
    ASSERT_EQ(::mkfifo((dir / "f.dat").c_str(), 0600), 0);
    fs::create_symlink(dir / "data_1.dat", dir / "link.dat");
    // Numbers in names sort by value, so 2 comes before 10, and "data_02" goes before "data_2",
    // its equal in value. The hidden file, the text file, the folder, the pipe and the link are
    // left out, while an extension in capitals is listed.
    EXPECT_THAT(ListTimeLineFiles(dir.path()),
                ElementsAre("data_1.dat", "data_02.dat", "data_2.dat", "data_10.dat", "x.DAT"));
    // Unlike HoldsSeriesFrames, which answers false, the listing throws for a folder that does not
    // exist.
    EXPECT_THROW(ListTimeLineFiles(dir / "missing"), kv::IoError);
}

} // namespace
} // namespace lumeris
