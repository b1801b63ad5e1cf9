/*
 * Writes exact bytes into a temporary folder, loads them into an IniFile, reads or edits values in
 * memory, and compares the results with literals. Edits show up in Text() at once and reach the
 * disk only through Save(), so checks of file bytes follow a Save() while checks of Text() need
 * none. Most comparisons are byte for byte, because line ends, blanks, quotes and spelling must
 * survive a round trip as well as the values. Each test owns its folder, so no test depends on
 * another.
 */
#include "kv_ini_file.h"
#include "kv_text_files.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace kv {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;
using test::write_bytes;

// Replaces the first match only. A From that does not occur fails the test and prints itself; the
// expectation does not stop the function, so replace then gets npos as its position and throws
// std::out_of_range.
std::string Replaced(std::string Text, std::string_view From, std::string_view To) {
    const std::size_t at = Text.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    return Text.replace(at, From.size(), To);
}

// As a Windows machine leaves it: CR LF, keys in mixed case,
// keys with spaces, blanks around "=", a comment in Windows-1252, sections
// separated by blank lines.
const std::string WindowsFile = "[COMMON]\r\n"
                                "Module=LYN-2048E_13-0001\r\n"
                                "ChartTitle=test\r\n"
                                "xaxis_0=1\r\n"
                                "XAxis_0_Min=350.5\r\n"
                                "xaxis_0_max = 1000\r\n"
                                "load_ref_on_start=1\r\n"
                                "Ref_File_Name=C:\\Korvane\\AppData\\LYN-2048E_13-0001\\ref.txt\r\n"
                                "\r\n"
                                "; Kalibrierung f\xFCr Ger\xE4t 1\r\n"
                                "[LYN-2048E_13-0001]\r\n"
                                "ExposureTime=20000\r\n"
                                "avgNum=4\r\n"
                                "TvRWRangeStart=380,5\r\n"
                                "coefs_a0=320.512345678901\r\n"
                                "\r\n"
                                "[SpectrumPara]\r\n"
                                "Minimum Exposure Time = 1000 \r\n"
                                "ModuleNo=\"LYN-2048E\"\r\n"
                                "Comment=Gr\xFC\xDF"
                                "e\r\n";

// One load covers the reading rules that real files need: names matched without regard to case,
// blanks trimmed, quotes removed, a comma taken as decimal point, and legacy bytes turned into
// UTF-8.
TEST(IniFile, ReadsAFileWrittenOnWindows) {
    TempFolder dir;
    write_bytes(dir / "para.ini", WindowsFile);
    const IniFile ini(dir / "para.ini");

    EXPECT_EQ(ini.ReadString("common", "MODULE", ""), "LYN-2048E_13-0001");
    EXPECT_EQ(ini.ReadInteger("Common", "XAXIS_0", 0), 1);
    EXPECT_EQ(ini.ReadFloat("COMMON", "xaxis_0_min", 0), 350.5);
    // The file has "xaxis_0_max = 1000", so the blanks on both sides of "=" belong neither to the
    // key nor to the value.
    EXPECT_EQ(ini.ReadFloat("COMMON", "xaxis_0_max", 0), 1000);
    EXPECT_TRUE(ini.ReadBool("COMMON", "load_ref_on_start", false));
    EXPECT_EQ(ini.ReadString("COMMON", "Ref_File_Name", ""),
              "C:\\Korvane\\AppData\\LYN-2048E_13-0001\\ref.txt");
    EXPECT_EQ(ini.ReadInteger("lyn-2048e_13-0001", "exposuretime", 1000), 20000);
    // The file holds "380,5"; a single comma counts as the decimal point when a real is read.
    EXPECT_EQ(ini.ReadFloat("LYN-2048E_13-0001", "TvRWRangeStart", 0), 380.5);
    // Exact equality holds because all 15 digits of the text must reach the parser and give the
    // same double as the literal.
    EXPECT_EQ(ini.ReadFloat("LYN-2048E_13-0001", "coefs_a0", 1), 320.512345678901);
    EXPECT_EQ(ini.ReadInteger("SpectrumPara", "minimum exposure time", 0), 1000);
    EXPECT_EQ(ini.ReadString("SpectrumPara", "ModuleNo", ""), "LYN-2048E");
    // The single bytes FC and DF come back as the UTF-8 pairs C3 BC and C3 9F. The literal is
    // split before "e" because a hex escape takes every hex digit that follows, and "e" is one.
    EXPECT_EQ(ini.ReadString("SpectrumPara", "Comment", ""), "Gr\xC3\xBC\xC3\x9F"
                                                             "e");
    // Blanks around the names passed by the caller are ignored too, not just those in the file.
    EXPECT_EQ(ini.ReadString(" SpectrumPara ", " Comment ", ""), "Gr\xC3\xBC\xC3\x9F"
                                                                 "e");
    // A key missing from an existing section and a section missing altogether both give the
    // caller's default.
    EXPECT_EQ(ini.ReadInteger("SpectrumPara", "PixelNumber", 7), 7);
    EXPECT_EQ(ini.ReadString("NoSuchSection", "Module", "NoModule"), "NoModule");
}

// A write compares with the value already there and leaves the line alone if they agree. Without
// that, storing all settings would strip blanks and quotes and recode old bytes throughout the
// file.
TEST(IniFile, WritesTheFileBackChangedOnlyWhereAValueChanged) {
    TempFolder dir;
    write_bytes(dir / "para.ini", WindowsFile);
    IniFile ini(dir / "para.ini");

    // The settings writer stores every key, most of them unchanged.
    ini.WriteString("COMMON", "Module", "LYN-2048E_13-0001");
    ini.WriteInteger("common", "xaxis_0", 1);
    ini.WriteFloat("COMMON", "xaxis_0_min", 350.5);
    ini.WriteFloat("COMMON", "xaxis_0_max", 1000);
    ini.WriteBool("COMMON", "load_ref_on_start", true);
    ini.WriteInteger("LYN-2048E_13-0001", "avgNum", 4);
    // The line reads ModuleNo="LYN-2048E". The unquoted value equals it once the quotes are
    // removed, so the quotes stay in the file.
    ini.WriteString("SpectrumPara", "ModuleNo", "LYN-2048E");
    ini.Save();
    // The first Save() must give back every byte, including the Windows-1252 comment and
    // "xaxis_0_max = 1000" with its blanks.
    EXPECT_EQ(ReadFileBytes(dir / "para.ini"), WindowsFile);

    // The key is found whatever its case, and the line keeps the spelling of the file,
    // ExposureTime, not that of the caller.
    ini.WriteInteger("lyn-2048e_13-0001", "EXPOSURETIME", 15000);
    ini.WriteFloat("SpectrumPara", "Minimum Exposure Time", 2000.5);
    ini.Save();
    std::string expected = Replaced(WindowsFile, "ExposureTime=20000", "ExposureTime=15000");
    // Only the part after "=" and its blank is replaced: " = " stays, but the blank that trailed
    // the old value 1000 goes with it.
    expected =
        Replaced(expected, "Minimum Exposure Time = 1000 ", "Minimum Exposure Time = 2000.5");
    EXPECT_EQ(ReadFileBytes(dir / "para.ini"), expected);
    // A fresh object reads the disk again, so this shows that the new value was saved and not
    // merely held in memory.
    EXPECT_EQ(IniFile(dir / "para.ini").ReadInteger("LYN-2048E_13-0001", "ExposureTime", 0), 15000);
}

// A new key goes after the last line of its section that has content, ahead of the blank
// separator. A new section goes to the end of the file with a blank line before it.
TEST(IniFile, AddsKeysInTheirSectionAndSectionsAtTheEnd) {
    TempFolder dir;
    write_bytes(dir / "para.ini", WindowsFile);
    IniFile ini(dir / "para.ini");
    ini.WriteString("common", "Dark_File_Name", "drk.txt");
    ini.WriteInteger("ChartSetting", "ChartColorSetNo", 3);

    // The From text includes the blank line after ref.txt, which pins the new key between the two.
    // Appending it after the blank line would fail here.
    std::string expected =
        Replaced(WindowsFile, "ref.txt\r\n\r\n", "ref.txt\r\nDark_File_Name=drk.txt\r\n\r\n");
    expected += "\r\n[ChartSetting]\r\nChartColorSetNo=3\r\n";
    EXPECT_EQ(ini.Text(), expected);
    ini.Save();
    const IniFile back(dir / "para.ini");
    EXPECT_EQ(back.ReadString("COMMON", "dark_file_name", ""), "drk.txt");
    EXPECT_EQ(back.ReadInteger("chartsetting", "chartcolorsetno", 0), 3);
}

// Loading a path that does not exist is no error and creates nothing; the object starts empty and
// the file appears with the first Save().
TEST(IniFile, MissingFileReadsAsDefaultsAndIsCreatedOnSave) {
    TempFolder dir;
    IniFile ini(dir / "pixel_mode.Ini");
    EXPECT_EQ(ini.ReadInteger("PIXEL MODE", "PMODE", 0), 0);
    EXPECT_FALSE(ini.SectionExists("PIXEL MODE"));
    EXPECT_FALSE(fs::exists(dir / "pixel_mode.Ini"));
    ini.WriteInteger("PIXEL MODE", "PMODE", 7);
    ini.WriteFloat("P7", "varA", 500);
    ini.Save();
    // The first section starts the file without a blank line, while the second gets one before its
    // header. Line ends are CR LF even though there was no file to copy them from.
    EXPECT_EQ(ReadFileBytes(dir / "pixel_mode.Ini"),
              "[PIXEL MODE]\r\nPMODE=7\r\n\r\n[P7]\r\nvarA=500\r\n");
}

// Unusual lines share one file so that their effects on each other show too: a key ahead of all
// sections, duplicates, a nameless value, and a section name that occurs again in another case.
TEST(IniFile, FollowsTheWindowsRulesForNamesAndValues) {
    TempFolder dir;
    write_bytes(dir / "f.ini", "orphan=before any section\n"
                               "[S]\n"
                               "  Key With Spaces  =   spaced value   \n"
                               "empty=\n"
                               "quoted=\"  kept blanks  \"\n"
                               "single='x'\n"
                               "unbalanced=\"x\n"
                               "; comment=not a key\n"
                               "no equals sign\n"
                               "dup=first\n"
                               "DUP=second\n"
                               "=nameless\n"
                               "[ Spaced ]\n"
                               "k=1\n"
                               "[s]\n"
                               "dup=third section\n"
                               "extra=2\n");
    const IniFile ini(dir / "f.ini");
    EXPECT_EQ(ini.ReadString("S", "key with spaces", "-"), "spaced value");
    // A key that is present but empty gives the empty string; the default is for absent keys only.
    EXPECT_EQ(ini.ReadString("S", "empty", "default"), "");
    // Quotes protect blanks: trimming stops at the quotes, and the pair is removed afterwards
    // without trimming again.
    EXPECT_EQ(ini.ReadString("S", "quoted", ""), "  kept blanks  ");
    EXPECT_EQ(ini.ReadString("S", "single", ""), "x");
    // Quotes are removed only as a pair, so a lone opening quote stays part of the value.
    EXPECT_EQ(ini.ReadString("S", "unbalanced", ""), "\"x");
    // Of two keys that differ only in case, the first one wins.
    EXPECT_EQ(ini.ReadString("S", "dup", ""), "first");
    EXPECT_EQ(ini.ReadString("S", "extra", "absent"), "absent") << "only the first [S] counts";
    EXPECT_FALSE(ini.ValueExists("S", "; comment"));
    EXPECT_FALSE(ini.ValueExists("S", "no equals sign"));
    EXPECT_EQ(ini.ReadString("Spaced", "k", ""), "1");
    // The key above all headers adds no section, "[ Spaced ]" is listed without its inner blanks,
    // and the later "[s]" is not listed again.
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"S", "Spaced"}));
    // Duplicates are listed as often as they occur and in the spelling of the file. The comment,
    // the line without "=" and the nameless value are left out, as are the keys of the later
    // "[s]".
    EXPECT_EQ(ini.ReadSection("s"),
              (std::vector<std::string>{"Key With Spaces", "empty", "quoted", "single",
                                        "unbalanced", "dup", "DUP"}));
    EXPECT_TRUE(ini.ReadSection("none").empty());
}

// A value that cannot be converted gives the caller's default, just as a missing key does. The
// defaults here differ from what the text might suggest, so a fallback can be told from a
// conversion.
TEST(IniFile, ReadsTypedValuesAsTheRuntimeDid) {
    TempFolder dir;
    write_bytes(dir / "f.ini", "[T]\n"
                               "hex=0x1F\n"
                               "pascalhex=$FF\n"
                               "colour=-16777201\n"
                               "word=abc\n"
                               "empty=\n"
                               "big=2147483648\n"
                               "on=1\n"
                               "off=0\n"
                               "two=2\n"
                               "minus=-1\n"
                               "yes=yes\n"
                               "real=320.5\n"
                               "comma=1,5\n"
                               "commas=1,5,6\n"
                               "sci=1.5E-5\n"
                               "nan=NAN\n"
                               "ninf=-INF\n"
                               "text=12 nm\n");
    const IniFile ini(dir / "f.ini");
    EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 31);
    EXPECT_EQ(ini.ReadInteger("T", "pascalhex", 0), 255);
    EXPECT_EQ(ini.ReadInteger("T", "colour", 0), -16777201);
    EXPECT_EQ(ini.ReadInteger("T", "word", 5), 5);
    EXPECT_EQ(ini.ReadInteger("T", "empty", 5), 5);
    // 2147483648 is one above the largest 32-bit signed integer, so the default 5 comes back
    // instead of a wrapped negative number.
    EXPECT_EQ(ini.ReadInteger("T", "big", 5), 5);
    EXPECT_TRUE(ini.ReadBool("T", "on", false));
    EXPECT_FALSE(ini.ReadBool("T", "off", true));
    // A bool is read as an integer and any value other than 0 is true, hence 2 and -1 as well.
    EXPECT_TRUE(ini.ReadBool("T", "two", false));
    EXPECT_TRUE(ini.ReadBool("T", "minus", false));
    // "yes" is not an integer, so the default decides. Both defaults are tried because either one
    // alone could pass by chance.
    EXPECT_TRUE(ini.ReadBool("T", "yes", true));
    EXPECT_FALSE(ini.ReadBool("T", "yes", false));
    EXPECT_EQ(ini.ReadFloat("T", "real", 0), 320.5);
    EXPECT_EQ(ini.ReadFloat("T", "comma", 0), 1.5);
    // Only a single comma can be a decimal point; "1,5,6" has two and falls back to 9.
    EXPECT_EQ(ini.ReadFloat("T", "commas", 9), 9);
    EXPECT_EQ(ini.ReadFloat("T", "sci", 0), 1.5e-5);
    // NaN compares unequal to everything, itself included, so equality cannot be used here.
    EXPECT_TRUE(std::isnan(ini.ReadFloat("T", "nan", 0)));
    EXPECT_EQ(ini.ReadFloat("T", "ninf", 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(ini.ReadFloat("T", "text", 9), 9);
    EXPECT_EQ(ini.ReadFloat("T", "missing", 600.0), 600.0);
}

TEST(IniFile, WritesTypedValuesInTheirTextForms) {
    TempFolder dir;
    IniFile ini(dir / "w.ini");
    ini.WriteInteger("W", "int", -16777201);
    ini.WriteFloat("W", "third", 1.0 / 3.0);
    ini.WriteFloat("W", "small", 1.5e-5);
    ini.WriteFloat("W", "nan", std::numeric_limits<double>::quiet_NaN());
    ini.WriteBool("W", "on", true);
    ini.WriteBool("W", "off", false);
    // Reals carry at most 15 significant digits, so 1/3 ends after fifteen threes, and the
    // exponent has neither a plus sign nor padding. Keys stand in the order in which they were
    // written.
    EXPECT_EQ(ini.Text(), "[W]\r\nint=-16777201\r\nthird=0.333333333333333\r\nsmall=1.5E-5\r\n"
                          "nan=NAN\r\non=1\r\noff=0\r\n");
    EXPECT_TRUE(std::isnan(ini.ReadFloat("W", "nan", 0)));
}

TEST(IniFile, NumbersIgnoreACommaDecimalLocale) {
    TempFolder dir;
    test::CommaLocale comma;
    // Stops the test if the locale could not be set, since the checks below would then pass
    // without proving anything.
    ASSERT_TRUE(comma.active()) << test::missing_comma_locale;
    IniFile ini(dir / "w.ini");
    ini.WriteFloat("W", "varA", 500.25);
    ini.Save();
    // Formatting that followed the locale would have written 500,25. Bytes are compared because
    // ReadFloat accepts a comma too and would hide the difference.
    EXPECT_EQ(ReadFileBytes(dir / "w.ini"), "[W]\r\nvarA=500.25\r\n");
    EXPECT_EQ(IniFile(dir / "w.ini").ReadFloat("W", "VARA", 0), 500.25);
}

// Erasing a section takes its header, its keys and the blank line after it, so the sections around
// it stay one blank line apart. Erasing a name that is absent changes nothing.
TEST(IniFile, ErasesSectionsAndKeys) {
    TempFolder dir;
    write_bytes(dir / "sets.ini",
                "[SettingCount]\r\nTotalCount=2\r\n\r\n"
                "[Calibration Setting_1]\r\nname=Mercury\r\ncount=1\r\nw1=253.652\r\n\r\n"
                "[Calibration Setting_2]\r\nname=Argon\r\ncount=1\r\nw1=696.543\r\n");
    IniFile ini(dir / "sets.ini");
    ini.EraseSection("calibration setting_1");
    ini.DeleteKey("Calibration Setting_2", "W1");
    ini.DeleteKey("Calibration Setting_2", "absent");
    ini.EraseSection("absent");
    EXPECT_FALSE(ini.SectionExists("Calibration Setting_1"));
    EXPECT_TRUE(ini.SectionExists("CALIBRATION SETTING_2"));
    EXPECT_FALSE(ini.ValueExists("Calibration Setting_2", "w1"));
    EXPECT_EQ(ini.Text(), "[SettingCount]\r\nTotalCount=2\r\n\r\n"
                          "[Calibration Setting_2]\r\nname=Argon\r\ncount=1\r\n");
}

// Every section of the name moves, its lines as they were.
TEST(IniFile, RenamesSectionsKeepingTheirLines) {
    TempFolder dir;
    write_bytes(dir / "r.ini", "[A]\r\nk = 1,5 \r\n[b]\r\nname=\"  x \"\r\n; note\r\n[ B ]\r\nk=2");
    IniFile ini(dir / "r.ini");
    // Matches both "[b]" and "[ B ]", as case and inner blanks do not count. Each header is
    // written anew without inner blanks.
    ini.RenameSection("B", "Calibration Setting_1");
    ini.RenameSection("absent", "C");
    // A line break would split the header in two, and a blank name trims to nothing. Both are
    // refused before any change, so [A] is intact in the text below.
    EXPECT_THROW(ini.RenameSection("A", "two\r\nlines"), std::invalid_argument);
    EXPECT_THROW(ini.RenameSection("A", " "), std::invalid_argument);
    // The blanks around 1,5 and inside the quotes are untouched, and the last line still has no
    // line end.
    EXPECT_EQ(ini.Text(), "[A]\r\nk = 1,5 \r\n"
                          "[Calibration Setting_1]\r\nname=\"  x \"\r\n; note\r\n"
                          "[Calibration Setting_1]\r\nk=2");
    EXPECT_EQ(ini.ReadString("calibration setting_1", "name", ""), "  x ");
    EXPECT_FALSE(ini.SectionExists("B"));
}

// Anything that would read back as something else is refused on writing, because the format has no
// way to escape it.
TEST(IniFile, RefusesNamesAndValuesTheFileCannotHold) {
    TempFolder dir;
    IniFile ini(dir / "r.ini");
    EXPECT_THROW(ini.WriteString("S", "k", "two\r\nlines"), std::invalid_argument);
    // The length is given explicitly so that the view includes the zero byte; built from the
    // pointer alone it would stop before it.
    EXPECT_THROW(ini.WriteString("S", "k", std::string_view("nul\0", 4)), std::invalid_argument);
    // Written out, this would be "a=b=v", which reads back as key "a" with value "b=v".
    EXPECT_THROW(ini.WriteString("S", "a=b", "v"), std::invalid_argument);
    // A leading ";" would turn the line into a comment, and the leading "[" tried next would make
    // it look like a section header.
    EXPECT_THROW(ini.WriteString("S", ";k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "[k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S", "  ", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("", "k", "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("S\n[T]", "k", "v"), std::invalid_argument);
    // A refused write leaves nothing behind, not even the header of section S.
    EXPECT_EQ(ini.Text(), "");
}

TEST(IniFile, KeepsByteOrderMarkFinalLineAndLegacyBytes) {
    TempFolder dir;
    // UTF-8 mark kept; an untouched last line without a line end stays so.
    write_bytes(dir / "a.ini", "\xEF\xBB\xBF[A]\r\nname=Gr\xFC\xDF\r\nk=1");
    IniFile a(dir / "a.ini");
    a.WriteString("A", "k", "1");
    a.Save();
    EXPECT_EQ(ReadFileBytes(dir / "a.ini"), "\xEF\xBB\xBF[A]\r\nname=Gr\xFC\xDF\r\nk=1");
    // The last line had no line end, so it must get one before the new line can follow; otherwise
    // the two would join as "k=1new=x".
    a.WriteString("A", "new", "x");
    EXPECT_EQ(a.Text(), "\xEF\xBB\xBF[A]\r\nname=Gr\xFC\xDF\r\nk=1\r\nnew=x\r\n");
    // A changed line is written as UTF-8.
    a.WriteString("A", "name",
                  "Gr\xC3\xBC\xC3\x9F"
                  "e");
    EXPECT_EQ(a.Text(), "\xEF\xBB\xBF[A]\r\nname=Gr\xC3\xBC\xC3\x9F"
                        "e\r\nk=1\r\nnew=x\r\n");

    // LF-only files come back with CR LF.
    write_bytes(dir / "b.ini", "[B]\nk=1\n");
    EXPECT_EQ(IniFile(dir / "b.ini").Text(), "[B]\r\nk=1\r\n");

    // A last line without a line end keeps a CR of its own, save after save.
    write_bytes(dir / "c.ini", "[C]\nk=1\n\r\r");
    // The last line consists of two CR characters and no LF. Treating one of them as half of a
    // line end would shorten the file a little on every save.
    IniFile c(dir / "c.ini");
    c.WriteString("C", "k", "2");
    c.Save();
    EXPECT_EQ(ReadFileBytes(dir / "c.ini"), "[C]\r\nk=2\r\n\r\r");
    EXPECT_EQ(IniFile(dir / "c.ini").Text(), "[C]\r\nk=2\r\n\r\r");

    // The length 8 is needed because the text contains zero bytes. FF FE marks UTF-16, which is
    // refused as a whole instead of being read byte by byte.
    write_bytes(dir / "u16.ini", std::string("\xFF\xFE[\0A\0]\0", 8));
    EXPECT_THROW(IniFile(dir / "u16.ini"), IoError);
    EXPECT_THROW(IniFile(dir.path()), IoError) << "a folder cannot be read as a file";
}

} // namespace
} // namespace kv
