// The spectrum data file reader: every version the program wrote, and the
// damaged files it refuses with the file and line named.
#include "kvd_fixture.h"
#include "measurement_fixture.h"
#include "spectrum_file.h"
#include "spectrum_file_reader.h"

#include "kv_test_folders.h"
#include "kv_text_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

namespace lumeris::test {
namespace {

using ::testing::HasSubstr;

// Checks the reader from three sides. KvdFile builds a small valid file whose lines a test edits;
// Parse reads it from memory, and ExpectRows compares the rows with the values KvdCell gives for
// each column. The version table lists edits that must still be read, the refused table edits that
// must throw SpectrumFileError with the right file, line, heading and reason. WrittenFilesOpen
// then joins writer and reader: it saves a measurement, reads the file and compares the two, going
// through the number text for the expected values.
TSpectrumFileContent Parse(const KvdFile &F, const char *LineEnd = "\r\n") {
    return ParseSpectrumFile(F.Text(LineEnd), "f.kvd").Content;
}

void ExpectRows(const TSpectrumFileContent &C, std::size_t Rows) {
    // Ends this helper only, not the calling test, and keeps the loop below from reading past the
    // end of a short result.
    ASSERT_EQ(C.PixelIndex.size(), Rows);
    const auto &s = C.Series;
    for (std::size_t i = 0; i < Rows; ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        EXPECT_EQ(C.PixelIndex[i], static_cast<double>(i));
        EXPECT_EQ(C.Wavelengths[i], 400.0 + static_cast<double>(i));
        // In the order of the file's columns, starting with column 2: three each of Raw, Calib,
        // DarkSub and TvR, then Ref and Dark, then three each of Absorb and AbsIrrad.
        const std::vector<double> got{s[0].Raw[i],     s[1].Raw[i],      s[2].Raw[i],      s[0].Calib[i],
                                      s[1].Calib[i],   s[2].Calib[i],    s[0].DarkSub[i],  s[1].DarkSub[i],
                                      s[2].DarkSub[i], s[0].TvR[i],      s[1].TvR[i],      s[2].TvR[i],
                                      C.Ref[i],        C.Dark[i],        s[0].Absorb[i],   s[1].Absorb[i],
                                      s[2].Absorb[i],  s[0].AbsIrrad[i], s[1].AbsIrrad[i], s[2].AbsIrrad[i]};
        // Columns 0 and 1, pixel number and wavelength, were checked above, so got[0] belongs to
        // column 2 and got[19] to column 21.
        for (std::size_t col = 2; col < 22; ++col) EXPECT_EQ(got[col - 2], KvdCell(col, i)) << "column " << col;
    }
}

TEST(SpectrumFileReader, ReadsEveryFieldOfTheWritersVersion) {
    // The unedited fixture, a version 2.3 file of four rows. The values expected below are the
    // ones it writes, so a change there has to be made here too.
    const TSpectrumFileContent c = Parse(KvdFile());
    EXPECT_EQ(c.FileVersion, (kv::TDataFileVersion{2, 3, 0}));
    EXPECT_EQ(c.SaveTimeText, "2024-05-06 10:11:12");
    EXPECT_EQ(c.ModuleNo, "LYN-3648E");
    EXPECT_EQ(c.SerialNo, "21-0042");
    EXPECT_EQ(c.MinExposureTime, 10);
    EXPECT_EQ(c.WorkMode, 0);
    EXPECT_EQ(c.PixelCount, 4);
    EXPECT_EQ(c.Exposure, 1500);
    EXPECT_TRUE(c.WavCalPara.Valid);
    EXPECT_EQ(c.WavCalPara.A[0], 400);
    EXPECT_EQ(c.WavCalPara.B[0], -400);
    EXPECT_EQ(c.IrradianceUnit, 1);
    // The three status lines, 18 to 20 of the file, which stand between the irradiance unit and
    // the column header.
    EXPECT_EQ(c.AverageCount, 3);
    EXPECT_TRUE(c.AutoDark);
    EXPECT_FALSE(c.ETCStatus);
    EXPECT_TRUE(c.HasStatusLines());
    ExpectRows(c, 4);
    EXPECT_TRUE(c.OverlayHasData[0]);
    EXPECT_TRUE(c.OverlayHasData[1]);
    EXPECT_TRUE(c.CIEPresent);
    EXPECT_EQ(c.StandardObserver, 0);
    EXPECT_EQ(c.TvRLightSource, 1);
    EXPECT_EQ(c.TvRRangeStart, 400);
    EXPECT_EQ(c.TvRRangeEnd, 700);
    EXPECT_EQ(c.AbsRangeStart, 380);
    EXPECT_EQ(c.AbsRangeEnd, 780);
    EXPECT_EQ(c.QuasiRangeStart, 500);
    EXPECT_EQ(c.QuasiRangeEnd, 600);
    ASSERT_TRUE(c.Comments);
    // The markup characters have to come back as they stand, neither escaped nor removed.
    EXPECT_THAT(*c.Comments, ::testing::ElementsAre("first comment", "second <b>& comment"));
}

TEST(SpectrumFileReader, LineFeedsAloneReadAsCrLf) {
    const KvdFile f;
    const TSpectrumFileContent crlf = Parse(f), lf = Parse(f, "\n");
    EXPECT_EQ(lf.Series[2].AbsIrrad, crlf.Series[2].AbsIrrad);
    EXPECT_EQ(lf.Comments, crlf.Comments);
    EXPECT_EQ(lf.QuasiRangeEnd, crlf.QuasiRangeEnd);
}

// Older versions and the writer's variants, each as the program read them.
struct VersionCase {
    // Becomes part of the test's name, where GoogleTest takes letters and digits only and wants
    // each name once.
    const char *Name;
    // Edits the lines of a fresh KvdFile before it is turned into text.
    std::function<void(KvdFile &)> Change;
    // Sees the content after the rows were checked, so it looks only at what the case changes.
    std::function<void(const TSpectrumFileContent &)> Check;
};

class SpectrumFileVersions : public ::testing::TestWithParam<VersionCase> {};

TEST_P(SpectrumFileVersions, ReadAsTheProgramDid) {
    KvdFile f;
    GetParam().Change(f);
    const TSpectrumFileContent c = Parse(f);
    // Runs for each case, so a Change may alter the header and the trailer but has to leave the
    // four rows as they are.
    ExpectRows(c, 4);
    GetParam().Check(c);
}

// The unit line of a 2.1 file, and no status lines: line 18 is the header.
void MakeVersion21(KvdFile &F, const char *Unit) {
    F.Lines[0] = "@korvane_spectrum_save\t2\t1\t0";
    // Version 2.1 names the unit in words, where 2.3 has a number.
    F.Lines[KvdFile::At(17)] = Unit;
    F.Lines.erase(F.Lines.begin() + KvdFile::At(18), F.Lines.begin() + KvdFile::At(21));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumFileVersions,
    ::testing::Values(
        VersionCase{"NoAbsoluteCalibration", [](KvdFile &f) { f.Lines[KvdFile::At(17)] = "-1"; },
                    [](const TSpectrumFileContent &c) {
                        // -1 stands for no calibration and reads as unit 0. The average count
                        // shows that the status lines after it are still read.
                        EXPECT_EQ(c.IrradianceUnit, 0);
                        EXPECT_EQ(c.AverageCount, 3);
                    }},
        VersionCase{"Version21UnitText", [](KvdFile &f) { MakeVersion21(f, "mWcmnm"); },
                    [](const TSpectrumFileContent &c) {
                        EXPECT_EQ(c.IrradianceUnit, 1);
                        // Without status lines the count stays at 0, which tells it apart from a
                        // count that was read.
                        EXPECT_EQ(c.AverageCount, 0);
                        EXPECT_FALSE(c.HasStatusLines());
                        EXPECT_TRUE(c.CIEPresent);
                    }},
        VersionCase{"Version21UnitComparedAsRead", [](KvdFile &f) { MakeVersion21(f, " mWcmnm"); },
                    [](const TSpectrumFileContent &c) { EXPECT_EQ(c.IrradianceUnit, 0); }},
        VersionCase{"Version21UnitW", [](KvdFile &f) { MakeVersion21(f, "Wmnm"); },
                    [](const TSpectrumFileContent &c) { EXPECT_EQ(c.IrradianceUnit, 2); }},
        VersionCase{"Version22BlankUnitLineEndsTheHeader",
                    [](KvdFile &f) {
                        f.Lines[0] = "@korvane_spectrum_save\t2\t2\t0";
                        // A unit line of blanks means that the column header comes next. Without
                        // this rule the reader would take the header and the first rows for status
                        // lines.
                        f.Lines[KvdFile::At(17)] = "  ";
                        f.Lines.erase(f.Lines.begin() + KvdFile::At(18), f.Lines.begin() + KvdFile::At(21));
                    },
                    [](const TSpectrumFileContent &c) {
                        // Follows from the version, not from the lines being there: it is true
                        // here although the status values keep their defaults.
                        EXPECT_TRUE(c.HasStatusLines());
                        EXPECT_EQ(c.AverageCount, 0);
                        EXPECT_FALSE(c.AutoDark);
                        EXPECT_FALSE(c.ETCStatus);
                        EXPECT_TRUE(c.Comments);
                    }},
        VersionCase{"Version20ConsumesTheUnitLineAndHasNoTrailer",
                    [](KvdFile &f) {
                        // 2.0 with release 7, so the release number does not affect how the file
                        // is read.
                        f.Lines[0] = "@korvane_spectrum_save\t2\t0\t7";
                        // The line is skipped whatever it says. If it were not, it would be taken
                        // for the column header and the rows would start one line early.
                        f.Lines[KvdFile::At(17)] = "anything";
                        f.Lines.erase(f.Lines.begin() + KvdFile::At(18), f.Lines.begin() + KvdFile::At(21));
                    },
                    [](const TSpectrumFileContent &c) {
                        EXPECT_EQ(c.IrradianceUnit, 0);
                        // The colour block and the comments are still in the text, but for this
                        // version the reader stops after the rows.
                        EXPECT_FALSE(c.CIEPresent);
                        EXPECT_FALSE(c.Comments);
                    }},
        VersionCase{"Version10TagAlone",
                    [](KvdFile &f) {
                        f.Lines[0] = "@korvane_spectrum_save";
                        // Four lines go here, 17 to 20, since version 1.0 has no unit line either;
                        // the column header follows the last B coefficient directly.
                        f.Lines.erase(f.Lines.begin() + KvdFile::At(17), f.Lines.begin() + KvdFile::At(21));
                    },
                    [](const TSpectrumFileContent &c) {
                        // A tag with no numbers after it is version 1.0.0.
                        EXPECT_EQ(c.FileVersion, (kv::TDataFileVersion{1, 0, 0}));
                        EXPECT_FALSE(c.HasStatusLines());
                        EXPECT_FALSE(c.CIEPresent);
                        EXPECT_FALSE(c.Comments);
                    }},
        VersionCase{"LaterMajorReadsAsMajor2", [](KvdFile &f) { f.Lines[0] = "@korvane_spectrum_save\t3\t2\t0"; },
                    [](const TSpectrumFileContent &c) {
                        // Minor version 2 under major 3 has status lines and a colour block just
                        // as 2.2 has.
                        EXPECT_TRUE(c.HasStatusLines());
                        EXPECT_TRUE(c.CIEPresent);
                    }},
        VersionCase{"ExactA0OfOneIsNoCalibration", [](KvdFile &f) { f.Lines[KvdFile::At(9)] = "1"; },
                    [](const TSpectrumFileContent &c) { EXPECT_FALSE(c.WavCalPara.Valid); }},
        VersionCase{"ExactA1OfZeroIsNoCalibration", [](KvdFile &f) { f.Lines[KvdFile::At(10)] = "0.0"; },
                    [](const TSpectrumFileContent &c) { EXPECT_FALSE(c.WavCalPara.Valid); }},
        VersionCase{"OnlyTheFirstWordOfAHeaderLineCounts", [](KvdFile &f) { f.Lines[KvdFile::At(8)] = "2500 us"; },
                    [](const TSpectrumFileContent &c) { EXPECT_EQ(c.Exposure, 2500); }},
        VersionCase{"BlankColourBlockThenComments",
                    [](KvdFile &f) {
                        // RowLine(4) is the line after the fourth row, counted from 1, and taking
                        // 1 off makes it an index. The block there is nine lines long, its title
                        // and eight values.
                        const auto cie = f.Lines.begin() + KvdFile::RowLine(4) - 1;
                        f.Lines.erase(cie, cie + 9);
                        f.Lines.insert(cie, "CIE Parameters Blank");
                    },
                    [](const TSpectrumFileContent &c) {
                        EXPECT_FALSE(c.CIEPresent);
                        ASSERT_TRUE(c.Comments);
                        EXPECT_EQ(c.Comments->size(), 2u);
                    }},
        VersionCase{"CommentsMarkerAsLastLine", [](KvdFile &f) { f.Lines.resize(f.Lines.size() - 2); },
                    [](const TSpectrumFileContent &c) {
                        // The title alone gives a list that is present but empty, unlike "Comments
                        // Blank", which gives none.
                        ASSERT_TRUE(c.Comments);
                        EXPECT_TRUE(c.Comments->empty());
                    }},
        VersionCase{"CommentsBlank",
                    [](KvdFile &f) {
                        // Takes off the title and the two comments, so that "Comments Blank"
                        // stands in their place.
                        f.Lines.resize(f.Lines.size() - 3);
                        f.Lines.push_back("Comments Blank");
                    },
                    [](const TSpectrumFileContent &c) { EXPECT_FALSE(c.Comments); }},
        VersionCase{"WindowsCodePageComment",
                    [](KvdFile &f) {
                        // Single bytes that are not valid UTF-8, so the reader has to convert
                        // them. The literal is split because the letters e and C are hex digits
                        // and would otherwise be read as part of the escape before them.
                        f.Lines.back() = "Gr\xfc\xdf"
                                         "e 25\xb0"
                                         "C";
                    },
                    [](const TSpectrumFileContent &c) {
                        // The same text in UTF-8, two bytes for each of the three special
                        // characters: fc becomes c3 bc, df becomes c3 9f and b0 becomes c2 b0.
                        EXPECT_EQ(c.Comments->back(), "Gr\xc3\xbc\xc3\x9f"
                                                      "e 25\xc2\xb0"
                                                      "C");
                    }},
        VersionCase{"ByteOrderMarkSkipped", [](KvdFile &f) { f.Lines[0].insert(0, "\xEF\xBB\xBF"); },
                    [](const TSpectrumFileContent &c) { EXPECT_EQ(c.FileVersion.Minor, 3); }}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SpectrumFileReader, OverlaysAreTheSeriesWithRawData) {
    KvdFile f;
    for (std::size_t i = 0; i < 4; ++i) {
        std::string &row = f.Lines[KvdFile::At(KvdFile::RowLine(i))];
        // CCD_3 (column 4) becomes zero.
        const std::string cell = kv::FormatScientific23(KvdCell(4, i));
        // Replaces the first match in the row. Were the text not found, replace would throw
        // std::out_of_range, so a fixture that no longer fits stops the test.
        row.replace(row.find(cell), cell.size(), kv::FormatScientific23(0));
    }
    const TSpectrumFileContent c = Parse(f);
    // The first series is not an overlay, so index 0 stands for Series[1] and index 1 for
    // Series[2], whose raw values in column 4 are now all zero.
    EXPECT_TRUE(c.OverlayHasData[0]);
    EXPECT_FALSE(c.OverlayHasData[1]);
}

TEST(SpectrumFileReader, ReadsTheWritersNonFiniteTokens) {
    KvdFile f;
    std::string &row = f.Lines[KvdFile::At(KvdFile::RowLine(1))];
    // Column 11 is TvR and column 16 Absorb of the first series, in the order ExpectRows lists
    // them. The row is that of pixel 1.
    const std::string tvr = kv::FormatScientific23(KvdCell(11, 1));
    const std::string absorb = kv::FormatScientific23(KvdCell(16, 1));
    row.replace(row.find(tvr), tvr.size(), kv::FormatScientific23(std::numeric_limits<double>::infinity()));
    row.replace(row.find(absorb), absorb.size(), kv::FormatScientific23(std::nan("")));
    const TSpectrumFileContent c = Parse(f);
    EXPECT_TRUE(std::isinf(c.Series[0].TvR[1]));
    EXPECT_TRUE(std::isnan(c.Series[0].Absorb[1]));
}

TEST(SpectrumFileReader, DamagedColourBlockMeansNoColourSettingsNoComments) {
    KvdFile f;
    // Letters O in place of zeros, in the fourth value of the colour block, which is the end of
    // the first range.
    f.Lines[KvdFile::At(KvdFile::RowLine(4) + 4)] = "4OO";
    const TSpectrumFileReadResult r = ParseSpectrumFile(f.Text(), "f.kvd");
    EXPECT_FALSE(r.Content.CIEPresent);
    // The comments after the block are intact but are given up with it. The rows stay, and the one
    // notice names the value at fault.
    EXPECT_FALSE(r.Content.Comments);
    ExpectRows(r.Content, 4);
    ASSERT_EQ(r.Notices.size(), 1u);
    EXPECT_THAT(r.Notices[0], HasSubstr("range end"));
}

// Files refused: the message names the file and the line at fault.
struct RefusedCase {
    const char *Name;
    // A function, so the bytes are built when the test runs and not while the table is set up.
    std::function<std::string()> Bytes;
    // Counted from 1, as in the message.
    int Line;
    // Compared in full; empty where the error has no heading.
    const char *Heading;
    // Only a part of the reason, so a case can leave out the rest of the text.
    const char *Reason;
};

class RefusedSpectrumFiles : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSpectrumFiles, NameTheFileAndLine) {
    const RefusedCase &c = GetParam();
    try {
        ParseSpectrumFile(c.Bytes(), "damaged.kvd");
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // also fails the test.
        FAIL() << "the file was taken";
    } catch (const SpectrumFileError &e) {
        EXPECT_EQ(e.FileName(), "damaged.kvd");
        EXPECT_EQ(e.Line(), c.Line) << e.what();
        EXPECT_EQ(e.Heading(), c.Heading) << e.what();
        EXPECT_THAT(e.Reason(), HasSubstr(c.Reason));
        EXPECT_THAT(std::string(e.what()), HasSubstr("damaged.kvd, line " + std::to_string(c.Line) + ": "));
    }
}

std::string Changed(const std::function<void(KvdFile &)> &Change) {
    KvdFile f;
    Change(f);
    return f.Text();
}

// Line counts from 1, as in the error messages. Capturing by reference is enough, since Changed
// calls the function before it returns.
std::string SetLine(std::size_t Line, std::string Text) {
    return Changed([&](KvdFile &f) { f.Lines[KvdFile::At(Line)] = Text; });
}

constexpr const char *HeaderError = "Reading DataHeader Error.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSpectrumFiles,
    ::testing::Values(
        RefusedCase{"TruncatedHeader", [] { return Changed([](KvdFile &f) { f.Lines.resize(10); }); }, 11, HeaderError,
                    "ends where its A2 line should be"},
        RefusedCase{"TruncatedRows",
                    [] { return Changed([](KvdFile &f) { f.Lines.resize(KvdFile::RowLine(2) - 1); }); }, 24,
                    "DataError on Index: 2", "ends after 2 of its 4 rows"},
        RefusedCase{"PixelCountAboveTheRows", [] { return SetLine(7, "5"); }, 26, "DataError on Index: 4",
                    "\"CIE\" in column PixelNo is not a number"},
        RefusedCase{"PixelCountBelowTheRows", [] { return SetLine(7, "3"); }, 25, "",
                    "more rows than the pixel count 3"},
        RefusedCase{"NonNumericValue",
                    [] {
                        return Changed([](KvdFile &f) {
                            std::string &row = f.Lines[KvdFile::At(KvdFile::RowLine(1))];
                            const std::string cell = kv::FormatScientific23(KvdCell(7, 1));
                            row.replace(row.find(cell), cell.size(), "x");
                        });
                    },
                    23, "DataError on Index: 1", "\"x\" in column Calib_3 is not a number"},
        RefusedCase{"NumberWithTrailingText",
                    [] { return Changed([](KvdFile &f) { f.Lines[KvdFile::At(KvdFile::RowLine(0))] += "x"; }); }, 22,
                    "DataError on Index: 0", "in column AbsIrrad_3 is not a number"},
        RefusedCase{"ShortRow",
                    [] {
                        return Changed([](KvdFile &f) {
                            std::string &row = f.Lines[KvdFile::At(KvdFile::RowLine(3))];
                            // Cuts the row at its last tab, which leaves 21 fields and no empty
                            // one behind them.
                            row.resize(row.rfind('\t'));
                        });
                    },
                    25, "DataError on Index: 3", "the row holds 21 of 22 numbers"},
        RefusedCase{"BinaryFile",
                    [] {
                        // The length is given because the bytes hold zeros, and a conversion from
                        // a plain literal would stop at the first. The literal is split since E is
                        // a hex digit and would join the escape before it.
                        return std::string("\x7f"
                                           "ELF\x02\x01\x01\0\0\0\n\0\x3e\0",
                                           15);
                    },
                    1, "", "not a spectrum data file"},
        RefusedCase{"BinaryDataAfterTheHeaderLine",
                    [] {
                        std::string bytes = KvdFile().Text();
                        bytes[bytes.find("LYN")] = '\0';
                        return bytes;
                    },
                    3, "", "binary data"},
        RefusedCase{"PixelCountOfOneBillion", [] { return SetLine(7, "1000000000"); }, 7, HeaderError,
                    "pixel count 1000000000 is outside 1..65536"},
        RefusedCase{"PixelCountBeyondTheFile", [] { return SetLine(7, "60000"); }, 22, "",
                    "too short for its pixel count 60000"},
        RefusedCase{"PixelCountZero", [] { return SetLine(7, "0"); }, 7, HeaderError, "pixel count 0 is outside"},
        RefusedCase{"PixelCountNegative", [] { return SetLine(7, "-5"); }, 7, HeaderError, "pixel count -5 is outside"},
        RefusedCase{"PixelCountNotANumber", [] { return SetLine(7, "abc"); }, 7, HeaderError,
                    "pixel count: \"abc\" is not an integer"},
        RefusedCase{"ModuleOfAMegabyte", [] { return SetLine(3, std::string(1 << 20, 'M')); }, 3, HeaderError,
                    "module number: the line is 1048576 bytes long, more than the 256 it can be: \"MMMM"},
        RefusedCase{"SerialLongerThanAnyReal", [] { return SetLine(4, std::string(257, 'S')); }, 4, HeaderError,
                    "serial number: the line is 257 bytes long"},
        RefusedCase{"SaveTimeLongerThanAnyReal", [] { return SetLine(2, std::string(300, '1')); }, 2, HeaderError,
                    "save time: the line is 300 bytes long"},
        RefusedCase{"EmptyHeaderLine", [] { return SetLine(5, ""); }, 5, HeaderError,
                    "minimum exposure time: no number"},
        RefusedCase{"WorkModeOutOfRange", [] { return SetLine(6, "256"); }, 6, HeaderError,
                    "work mode 256 is outside 0..255"},
        RefusedCase{"NonFiniteCalibration", [] { return SetLine(12, "NAN"); }, 12, HeaderError,
                    "A3: \"NAN\" is not a finite number"},
        RefusedCase{"UnitNotAnInteger", [] { return SetLine(17, "mWcmnm"); }, 17, HeaderError,
                    "irradiance unit: \"mWcmnm\" is not an integer"},
        RefusedCase{"CommaSeparatedExport", [] { return std::string("@korvane_spectrum_save,2,3,0\r\n"); }, 1, "",
                    "comma-separated export"},
        RefusedCase{"TrailingTabAfterTheVersion", [] { return SetLine(1, "@korvane_spectrum_save\t2\t3\t0\t"); }, 1, "",
                    "not a spectrum data file"},
        RefusedCase{"NegativeMinorVersion", [] { return SetLine(1, "@korvane_spectrum_save\t2\t-1\t0"); }, 1, "",
                    "not a spectrum data file"},
        RefusedCase{"EmptyFile", [] { return std::string(); }, 1, "", "not a spectrum data file"}),
    [](const auto &Info) { return std::string(Info.param.Name); });

TEST(SpectrumFileReader, ReadsFromDisk) {
    kv::test::TempFolder dir;
    kv::test::write_bytes(dir / "a.kvd", KvdFile().Text());
    // Reading by name has to give the same numbers as parsing the same text from memory.
    EXPECT_EQ(ReadSpectrumFile(dir / "a.kvd").Content.Series[0].AbsIrrad, Parse(KvdFile()).Series[0].AbsIrrad);
}

TEST(SpectrumFileReader, MissingFileIsAnInputError) {
    kv::test::TempFolder dir;
    // A file that cannot be opened throws kv::IoError; SpectrumFileError is for files whose
    // content or size is refused.
    EXPECT_THROW(ReadSpectrumFile(dir / "missing.kvd"), kv::IoError);
}

TEST(SpectrumFileReader, OversizedFileRefusedUnread) {
    kv::test::TempFolder dir;
    const auto name = dir / "huge.kvd";
    kv::test::write_bytes(name, KvdFile().Text());
    // One byte over the limit, the smallest size that has to be refused.
    std::filesystem::resize_file(name, MaxSpectrumFileBytes + 1); // sparse: nothing is written
    try {
        ReadSpectrumFile(name);
        FAIL() << "the file was taken";
    } catch (const SpectrumFileError &e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_THAT(e.Reason(), HasSubstr("more than a spectrum data file can be"));
    }
}

TEST(SpectrumFileReader, OnlyTheDataFileExtensionIsOpenedByDropping) {
    EXPECT_TRUE(IsSpectrumDataFileName("/data/a.kvd"));
    EXPECT_TRUE(IsSpectrumDataFileName("B.KVD"));
    EXPECT_FALSE(IsSpectrumDataFileName("a.csv"));
    // A name that is only a dot and letters has no extension, which is also how
    // std::filesystem::path sees it.
    EXPECT_FALSE(IsSpectrumDataFileName(".kvd"));
    EXPECT_FALSE(IsSpectrumDataFileName("kvd"));
}

// Every file the application writes opens in the viewer with the values it
// wrote: each number as its text in the file reads back to the same double.
class WrittenFilesOpen : public MeasurementTest {
  protected:
    // The value after one trip through the file's number text, which is what a reader can get back
    // at best. Dereferencing needs ParseReal to accept the writer's text, the tokens for NaN and
    // infinity included.
    static double AsWritten(double Value) { return *kv::ParseReal(kv::FormatScientific23(Value)); }

    static void ExpectSameArray(const kv::T1DRealArray &Read, const kv::T1DRealArray &Written, const char *What) {
        // Leaves this helper on a wrong length, before the loop could index past the end of
        // Written.
        ASSERT_EQ(Read.size(), Written.size()) << What;
        for (std::size_t i = 0; i < Read.size(); ++i) {
            const double want = AsWritten(Written[i]);
            // NaN never equals NaN, so it is checked by kind; infinities do compare equal and go
            // through the other branch.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(Read[i])) << What << "[" << i << "]";
            else
                EXPECT_EQ(Read[i], want) << What << "[" << i << "]";
        }
    }

    void ExpectOpensAsWritten(const TSpectrometer &S, const std::optional<std::vector<std::string>> &Comments) {
        kv::test::TempFolder dir;
        const auto file = dir / "saved.kvd";
        SaveSpectrumFile(file, kv::SpectrumDataFileDesc, S, Comments);
        const TSpectrumFileReadResult r = ReadSpectrumFile(file);
        const TSpectrumFileContent &c = r.Content;
        // A file from our own writer has to be read without a remark; a notice would mean that
        // some part of it was given up.
        EXPECT_TRUE(r.Notices.empty());
        EXPECT_EQ(c.FileVersion, kv::DataFileVersion);
        EXPECT_EQ(c.ModuleNo, S.ModuleNo);
        EXPECT_EQ(c.SerialNo, S.SerialNo);
        EXPECT_EQ(c.MinExposureTime, S.MinExposureTime);
        EXPECT_EQ(c.WorkMode, S.WorkMode);
        EXPECT_EQ(c.PixelCount, S.PixelCount);
        EXPECT_EQ(c.Exposure, S.Exposure);
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(c.WavCalPara.A[k], AsWritten(S.WavCalPara.A[k]));
            EXPECT_EQ(c.WavCalPara.B[k], AsWritten(S.WavCalPara.B[k]));
        }
        EXPECT_EQ(bool(c.WavCalPara.Valid), bool(S.WavCalPara.Valid));
        // Without a valid calibration the file holds -1, which reads as 0, so the spectrometer's
        // own unit index is not expected back.
        EXPECT_EQ(c.IrradianceUnit, S.AICCalPara.Valid ? S.AICCalPara.UnitIndex : 0);
        EXPECT_EQ(c.AverageCount, S.AverageCount);
        EXPECT_EQ(c.AutoDark, S.AutoDark);
        EXPECT_EQ(c.ETCStatus, S.ETCStatus);
        // The spectrometer has no array for the pixel numbers, so the expected one is counted out
        // here: 0, 1, 2 and so on.
        kv::T1DRealArray pixels(static_cast<std::size_t>(S.PixelCount));
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<double>(i);
        ExpectSameArray(c.PixelIndex, pixels, "PixelNo");
        ExpectSameArray(c.Wavelengths, S.Wavelengths, "Wavelength");
        for (std::size_t k = 0; k < 3; ++k) {
            ExpectSameArray(c.Series[k].Raw, S.Series[k].Raw, "Raw");
            ExpectSameArray(c.Series[k].Calib, S.Series[k].Calib, "Calib");
            ExpectSameArray(c.Series[k].DarkSub, S.Series[k].DarkSub, "DarkSub");
            ExpectSameArray(c.Series[k].TvR, S.Series[k].TvR, "TvR");
            ExpectSameArray(c.Series[k].Absorb, S.Series[k].Absorb, "Absorb");
            ExpectSameArray(c.Series[k].AbsIrrad, S.Series[k].AbsIrrad, "AbsIrrad");
        }
        ExpectSameArray(c.Ref, S.Ref, "Ref");
        ExpectSameArray(c.Dark, S.Dark, "Dark");
        // The writer leaves the colour block blank without a wavelength calibration. The settings
        // are then not in the file, and comparing them would fail.
        EXPECT_EQ(c.CIEPresent, bool(S.WavCalPara.Valid));
        if (c.CIEPresent) {
            EXPECT_EQ(c.StandardObserver, S.StandardObserver);
            EXPECT_EQ(c.TvRLightSource, S.TvRLightSource);
            EXPECT_EQ(c.TvRRangeStart, AsWritten(S.TvRRangeStart));
            EXPECT_EQ(c.TvRRangeEnd, AsWritten(S.TvRRangeEnd));
            EXPECT_EQ(c.AbsRangeStart, AsWritten(S.AbsRangeStart));
            EXPECT_EQ(c.AbsRangeEnd, AsWritten(S.AbsRangeEnd));
            EXPECT_EQ(c.QuasiRangeStart, AsWritten(S.QuasiRangeStart));
            EXPECT_EQ(c.QuasiRangeEnd, AsWritten(S.QuasiRangeEnd));
        }
        // Compares the optional itself, so no comments and an empty list have to stay distinct
        // through the file.
        EXPECT_EQ(c.Comments, Comments);
    }
};

TEST_F(WrittenFilesOpen, TheMeasurementOfTheGoldenFiles) {
    const auto s = MakeMeasurement();
    ExpectOpensAsWritten(*s, TwoComments);
}

TEST_F(WrittenFilesOpen, AFullSensorWithOverlaysAndNonFiniteValues) {
    const auto s = MakeMeasurement(3648);
    // Values at the edge of the number format: an infinity, the smallest positive double, about
    // 4.9E-324, whose exponent needs three digits, and a negative zero.
    s->Series[2].TvR[100] = -std::numeric_limits<double>::infinity();
    s->Series[1].Absorb[7] = std::numeric_limits<double>::denorm_min();
    s->Ref[9] = -0.0;
    // Text beyond ASCII, an empty comment between two others, and a tab inside a comment, which
    // must not be split as a row's fields are.
    ExpectOpensAsWritten(*s, std::vector<std::string>{"Grüße, 25 °C", "", "<b>&amp;</b>\ttab"});
}

TEST_F(WrittenFilesOpen, WithoutCalibrationsOrComments) {
    const auto s = MakeMeasurement(16);
    s->WavCalPara = kv::UncalibratedWavCal;
    s->AICCalPara.Valid = false;
    // Unit 2 with an invalid calibration: the reader has to return 0, so an index that slipped
    // into the file would show.
    s->AICCalPara.UnitIndex = 2;
    s->AverageCount = 1;
    s->AutoDark = false;
    s->ETCStatus = true;
    ExpectOpensAsWritten(*s, std::nullopt);
    // The same state saved twice, first without comments and then with an empty list, which are
    // written as different last lines.
    ExpectOpensAsWritten(*s, std::vector<std::string>{});
}

TEST_F(WrittenFilesOpen, TheGoldenFileItself) {
    // Reads the stored file and not one written now, so a change made to writer and reader
    // together still shows up here.
    const TSpectrumFileContent c = ReadSpectrumFile(std::filesystem::path(KV_GOLDEN_DIR) / "measurement.kvd").Content;
    EXPECT_EQ(c.PixelCount, 4);
    EXPECT_EQ(c.IrradianceUnit, 1);
    // Pixels 2 and 3 of the golden file hold an infinity and a NaN, so the tokens for both are
    // part of the fixed format.
    EXPECT_TRUE(std::isinf(c.Series[0].Absorb[2]));
    EXPECT_TRUE(std::isnan(c.Series[0].Absorb[3]));
    EXPECT_TRUE(c.CIEPresent);
    EXPECT_EQ(c.QuasiRangeEnd, 700.25);
    ASSERT_TRUE(c.Comments);
    EXPECT_EQ(c.Comments->front(), "Lamp A, warm-up 10 min");
}

} // namespace
} // namespace lumeris::test
