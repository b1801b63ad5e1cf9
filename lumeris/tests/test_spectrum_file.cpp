// The spectrum data file and its CSV and text forms, the save commands'
// file names and the chart's values as text.
#include "measurement_fixture.h"
#include "number_forms.h"
#include "saved_csv.h"
#include "spc_file.h"
#include "spectrum_file.h"

#include "kv_real_text.h"
#include "kv_test_environment.h"
#include "kv_test_folders.h"
#include "kv_text_files.h"

#include <QLocale>

#include <cmath>
#include <fstream>
#include <sstream>

namespace lumeris::test {
namespace {

// Compares what the save code writes with golden files and with the measurement that went in.
// Build makes a file's text in memory with a fixed time, Lines cuts it up, and the tests then look
// for lines by position or by content; SaveSpectrumFile is used where the file on disk matters.
// SavedColourTest leaves colour values of earlier frames in the spectrometer, saves, and computes
// the colours again from the saved columns to compare. The tests after it need no measurement:
// they run tables of inputs through the file name rules, the dialog filters, the chart export and
// the number formats.
std::string Golden(const std::string &Name) { return kv::ReadFileBytes(std::filesystem::path(KV_GOLDEN_DIR) / Name); }

// Copies each piece into a string of its own. Callers pass a temporary, as in Lines(Build(...)),
// so views into Text would dangle once the full expression ends.
std::vector<std::string> Lines(const std::string &Text) {
    std::vector<std::string> out;
    for (std::string_view l : kv::SplitLines(Text)) out.emplace_back(l);
    return out;
}

class SpectrumFileTest : public MeasurementTest {
  protected:
    // Set before the test body runs, so each Build of the fixture sees it.
    SpectrumFileTest() { Env.set("LC_ALL", "C"); }

    // WrittenAt takes the place of the clock; with the current time in the date line no golden
    // file could match twice.
    std::string Build(const TSpectrometer &S, const kv::tKV_FT_Descriptor &Desc) {
        return BuildSpectrumFile(S, S, TwoComments, Desc, WrittenAt);
    }

    kv::test::EnvGuard Env; // the date line in the C locale's form
    kv::test::TempFolder Folder;
};

// Writes the file beside the test's build folder when it differs, so a
// change of format can be looked at and, once checked, copied over.
void ExpectGolden(const std::string &Text, const std::string &Name) {
    const std::string golden = Golden(Name);
    if (Text != golden) {
        // Lands in the working directory of the test run. Binary mode keeps the line ends as
        // built, so the file can replace the golden one byte for byte.
        std::ofstream(Name + ".actual", std::ios::binary) << Text;
    }
    // Compares through a bool, so a failure prints the file name and not both texts in full.
    EXPECT_TRUE(Text == golden) << Name << " differs; the output is in " << Name << ".actual";
}

TEST_F(SpectrumFileTest, GoldenFilesMatchByteForByte) {
    const auto s = MakeMeasurement();
    ExpectGolden(Build(*s, kv::SpectrumDataFileDesc), "measurement.kvd");
    ExpectGolden(Build(*s, kv::CsvFileDesc), "measurement.csv");
    ExpectGolden(Build(*s, kv::TxtFileDesc), "measurement.txt");
}

TEST_F(SpectrumFileTest, CommaDecimalLocaleWritesTheSameFiles) {
    // Made before the locale changes, so only the writing runs under the decimal comma.
    const auto s = MakeMeasurement();
    kv::test::CommaLocale comma;
    // Stands before QLocale::setDefault: when it fails the test returns at once, with Qt's default
    // still untouched.
    ASSERT_TRUE(comma.active()) << kv::test::missing_comma_locale;
    const QLocale before;
    // Qt keeps a default locale apart from the C library's, so both are switched to a decimal
    // comma; a formatter that follows either one would then change the golden text.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ExpectGolden(Build(*s, kv::SpectrumDataFileDesc), "measurement.kvd");
    ExpectGolden(Build(*s, kv::CsvFileDesc), "measurement.csv");
    ExpectGolden(Build(*s, kv::TxtFileDesc), "measurement.txt");
    // The default belongs to the whole process and would carry over into later tests. ExpectGolden
    // fails without leaving the test, so a mismatch above still reaches this line.
    QLocale::setDefault(before);
}

// What the data viewer reads: the header line's version, the header lines
// as numbers, then per row the first 22 blank-separated numbers.
TEST_F(SpectrumFileTest, DataFileReadsBackThroughTheViewersRules) {
    const auto s = MakeMeasurement(64);
    // Gives the row loop below an infinite value to read back.
    s->Series[1].TvR[5] = -std::numeric_limits<double>::infinity();
    const auto lines = Lines(Build(*s, kv::SpectrumDataFileDesc));

    EXPECT_EQ(kv::ParseDataFileHeader(lines[0]), (kv::TDataFileVersion{2, 3, 0}));
    EXPECT_EQ(lines[2], s->ModuleNo);
    EXPECT_EQ(lines[3], s->SerialNo);
    EXPECT_EQ(kv::ParseInteger(lines[6]), 64);
    EXPECT_EQ(kv::ParseInteger(lines[7]), 1500);
    for (int k = 0; k < 4; ++k) {
        // A fills lines[8] to lines[11] and B lines[12] to lines[15]. The comparison is exact, so
        // the text must carry enough digits to give back the same double.
        EXPECT_EQ(kv::ParseReal(lines[8 + k]), s->WavCalPara.A[k]);
        EXPECT_EQ(kv::ParseReal(lines[12 + k]), s->WavCalPara.B[k]);
    }
    EXPECT_EQ(kv::ParseInteger(lines[16]), 1);

    const auto arrays = SpectrumFileArrays(*s);
    // 21 lines come before the rows, so pixel i stands at lines[21 + i].
    for (int i = 0; i < 64; ++i) {
        std::istringstream row(lines[21 + static_cast<std::size_t>(i)]);
        std::vector<double> fields;
        for (std::string token; row >> token;) {
            const auto v = kv::ParseReal(token);
            ASSERT_TRUE(v) << "row " << i << ": " << token;
            fields.push_back(*v);
        }
        ASSERT_EQ(fields.size(), 22u) << "row " << i;
        EXPECT_EQ(fields[0], i);
        for (std::size_t c = 0; c < arrays.size(); ++c) {
            const double want = (*arrays[c])[static_cast<std::size_t>(i)];
            // Field 0 is the pixel number, which has no array, so array c is found in field c + 1.
            const double got = fields[c + 1];
            // NaN is unequal to itself, and for an infinity the difference is NaN, which no
            // tolerance accepts; both need a branch of their own before EXPECT_NEAR.
            if (std::isnan(want)) {
                EXPECT_TRUE(std::isnan(got)) << "row " << i << " column " << c + 1;
            } else if (std::isinf(want)) {
                EXPECT_EQ(got, want) << "row " << i << " column " << c + 1;
            } else {
                // The tolerance is relative: 5e-12 for a value of 500. For a wanted 0 it is 0, so
                // a zero must come back as exactly zero.
                EXPECT_NEAR(got, want, std::fabs(want) * 1e-14) << "row " << i << " column " << c + 1;
            }
        }
    }
    // The block is its title and eight values: cie + 3 is the first range's start, cie + 8 the
    // last range's end, and the comments' title follows at cie + 9.
    const std::size_t cie = 21 + 64;
    EXPECT_EQ(lines[cie], "CIE Parameters");
    EXPECT_EQ(kv::ParseReal(lines[cie + 3]), 380.0);
    EXPECT_EQ(kv::ParseReal(lines[cie + 8]), 700.25);
    EXPECT_EQ(lines[cie + 9], "User Comments");
    EXPECT_EQ(lines.back(), "second line");
}

TEST_F(SpectrumFileTest, CsvAndTextFormsAreNotDataFilesForTheViewer) {
    const auto s = MakeMeasurement();
    for (const auto *desc : {&kv::CsvFileDesc, &kv::TxtFileDesc}) {
        // Version 0.0.0 is the parser's answer for a first line that is not a data file header. It
        // keeps the two exports from being taken for data files although they come from the same
        // builder.
        EXPECT_EQ(kv::ParseDataFileHeader(Lines(Build(*s, *desc))[0]), (kv::TDataFileVersion{0, 0, 0}));
    }
}

TEST_F(SpectrumFileTest, RowsAndColumnHeaderLine) {
    const auto s = MakeMeasurement(2048);
    const auto lines = Lines(Build(*s, kv::SpectrumDataFileDesc));
    EXPECT_EQ(lines[21 + 2048], "CIE Parameters");
    // The column header line ends in a tab while the rows do not. 21 tabs in a row therefore
    // separate 22 fields, with no empty one at the end.
    EXPECT_EQ(lines[20].back(), '\t');
    EXPECT_EQ(lines[20].substr(0, 19), "PixelNo\tWavelength\t");
    EXPECT_NE(lines[21 + 2047].back(), '\t');
    EXPECT_EQ(std::count(lines[21].begin(), lines[21].end(), '\t'), 21);
}

TEST_F(SpectrumFileTest, ColourBlockCases) {
    const auto s = MakeMeasurement();
    struct Case {
        const char *What;
        std::function<void(TSpectrometer &)> Change;
        const kv::tKV_FT_Descriptor *Desc;
        std::string Wanted; // a whole line the file must hold
    };
    const std::vector<Case> cases{
        {"no wavelength calibration", [](TSpectrometer &S) { S.WavCalPara.Valid = 0; }, &kv::CsvFileDesc,
         "CIE Parameters Blank"},
        {"no AIC calibration: line 17", [](TSpectrometer &S) { S.AICCalPara.Valid = false; }, &kv::SpectrumDataFileDesc,
         "-1"},
        {"no AIC calibration: the unit still named",
         [](TSpectrometer &S) {
             // Valid, then UnitIndex: not calibrated, but unit 2 is still the one named, hence
             // W/m^2 in the wanted line.
             S.AICCalPara = {false, 2, {}};
         },
         &kv::CsvFileDesc, "Irradiance,1.23E-02(W/m^2)"},
        {"light source 4", [](TSpectrometer &S) { S.TvRLightSource = 4; }, &kv::CsvFileDesc,
         " CCT of StandardLight Source,6500K"},
        {"light source 5000", [](TSpectrometer &S) { S.TvRLightSource = 5000; }, &kv::TxtFileDesc,
         " CCT of StandardLight Source,5000K"},
        {"equal energy", [](TSpectrometer &S) { S.TvRLightSource = 0; }, &kv::CsvFileDesc,
         " CCT of StandardLight Source,Equal Energy"},
        {"illuminance 0.5", [](TSpectrometer &S) { S.Illuminance = 0.5; }, &kv::CsvFileDesc, "Illuminance,5.0E-01(lx)"},
        {"irradiance above 1", [](TSpectrometer &S) { S.Irradiance = 1234.5; }, &kv::CsvFileDesc,
         "Irradiance,1234.5(mW/cm^2)"},
    };
    for (const Case &c : cases) {
        TSpectrometer &t = *s;
        // Copies the fields that the cases change; std::tie puts them back after each case, so no
        // case sees the change of another. A case that alters a further field needs it added in
        // both places.
        const auto saved = std::make_tuple(t.WavCalPara, t.AICCalPara, t.TvRLightSource, t.Illuminance, t.Irradiance);
        c.Change(t);
        const auto lines = Lines(Build(t, *c.Desc));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.Wanted), lines.end()) << c.What;
        std::tie(t.WavCalPara, t.AICCalPara, t.TvRLightSource, t.Illuminance, t.Irradiance) = saved;
    }
    s->WavCalPara.Valid = 0;
    const auto blank = Lines(Build(*s, kv::SpectrumDataFileDesc));
    // With two comments the file ends in four lines: the blank colour block, the comments' title
    // and the comments themselves.
    EXPECT_EQ(blank[blank.size() - 4], "CIE Parameters Blank");
    EXPECT_EQ(blank[blank.size() - 3], "User Comments");
}

TEST_F(SpectrumFileTest, CommentBlock) {
    const auto s = MakeMeasurement();
    // An empty list and no list are written differently: the list gives its title with nothing
    // below, std::nullopt gives "Comments Blank".
    EXPECT_EQ(Lines(BuildSpectrumFile(*s, *s, std::vector<std::string>{}, kv::SpectrumDataFileDesc, WrittenAt)).back(),
              "User Comments");
    EXPECT_EQ(Lines(BuildSpectrumFile(*s, *s, std::nullopt, kv::SpectrumDataFileDesc, WrittenAt)).back(),
              "Comments Blank");
}

TEST_F(SpectrumFileTest, FailedSaveLeavesTheOldFileIntact) {
    const auto s = MakeMeasurement();
    const auto file = Folder / "kept.csv";
    kv::WriteFileAtomically(file, "old content");
    // An index with no unit to it makes the build throw, so the save fails after the old file is
    // already there.
    s->AICCalPara.UnitIndex = 7; // from a damaged device memory
    EXPECT_THROW(SaveSpectrumFile(file, kv::CsvFileDesc, *s, TwoComments), std::out_of_range);
    EXPECT_EQ(kv::ReadFileBytes(file), "old content");
    // Counts the folder's entries: kept.csv has to be the only one left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder.path()), {}), 1) << "a temporary file stayed";

    EXPECT_THROW(SaveSpectrumFile(Folder / "missing" / "a.kvd", kv::SpectrumDataFileDesc, *s, TwoComments),
                 kv::IoError);

    // Shows that the failed attempts left nothing behind that stops a later save to the same name.
    s->AICCalPara.UnitIndex = 1;
    SaveSpectrumFile(file, kv::CsvFileDesc, *s, TwoComments);
    EXPECT_EQ(Lines(kv::ReadFileBytes(file))[2], s->ModuleNo);
}

TEST_F(SpectrumFileTest, ShortArrayIsRefused) {
    const auto s = MakeMeasurement();
    // Dark is now one value shorter than the pixel count. The build has to throw and not write a
    // row with a value missing.
    s->Dark.pop_back();
    EXPECT_THROW(Build(*s, kv::SpectrumDataFileDesc), std::out_of_range);
}

// Continuous grabbing computes the colour values of the view shown only;
// every save computes them afresh from the arrays it writes.
class SavedColourTest : public SpectrometerTest {
  protected:
    // The dark level, in the same counts as Calib; Frame and the reference both add it to the
    // lamp's light.
    static constexpr double Offset = 100;

    // A lamp of one wide line whose centre moves with Shift (nm).
    static double Lamp(double Wavelength, double Shift) {
        // A Gaussian with its peak at 500 + Shift nm on a floor of 50. The floor keeps the
        // reference above the dark at each pixel, so the transmittance has no zero divisor.
        return 1000 * std::exp(-std::pow((Wavelength - 500 - Shift) / 40, 2)) + 50;
    }

    // One frame of the lamp, its colour computed for the view Kind only.
    static void Frame(TSpectrometer &S, double Shift, std::int32_t Kind) {
        for (std::size_t i = 0; i < S.Series[0].Calib.size(); ++i) {
            const double lamp = Lamp(S.Wavelengths[i], Shift);
            // Calib includes the dark level and AbsIrrad does not: at the peak, where lamp is
            // 1050, they are 1150 and 1.05.
            S.Series[0].Calib[i] = Offset + lamp;
            S.Series[0].AbsIrrad[i] = lamp / 1000;
        }
        S.SeriesHeld[0] = true;
        // The subtraction comes first, since the two calculations after it work on light above the
        // dark level. CalcCIE is last because it takes its colour from the arrays these calls
        // fill.
        S.CalcDarkSubtracted(0);
        S.CalcTransmittance(0);
        S.CalcAbsorbance(0);
        S.CalcCIE(Kind);
    }

    // Dark and reference taken; the dark-subtracted view, then %T/R, then
    // absolute irradiance at a longer exposure.
    std::unique_ptr<TSpectrometer> Grabbed() {
        UseNanometrePixels(471);
        auto s = Make();
        s->AICCalPara.Valid = true;
        s->AICCalPara.UnitIndex = 0;
        s->CIEFlag = true;
        s->TvRRangeStart = s->AbsRangeStart = 380;
        s->TvRRangeEnd = s->AbsRangeEnd = 780;
        s->QuasiRangeStart = 400;
        s->QuasiRangeEnd = 700;
        s->SetDarkData(std::vector<double>(471, Offset), false);
        std::vector<double> ref(471);
        // Twice the unshifted lamp, so a frame with Shift 0 has half the reference's light at each
        // pixel.
        for (std::size_t i = 0; i < ref.size(); ++i) ref[i] = Offset + 2 * Lamp(s->Wavelengths[i], 0);
        s->SetRefData(ref, false);
        // Three different lamps, with peaks at 440, 530 and 590 nm, each computed for another
        // view. The spectrometer then holds colour values of three frames, while its arrays are
        // those of the last.
        Frame(*s, -60, dkDarkSubtracted);
        Frame(*s, 30, dkTvR);
        s->Exposure *= 3;
        Frame(*s, 90, dkAbsIrradiance);
        return s;
    }

    kv::test::TempFolder Folder;
};

TEST_F(SavedColourTest, EveryBlockOfASaveBelongsToTheSavedArrays) {
    const auto s = Grabbed();
    const auto file = Folder / "saved.csv";
    SaveSpectrumFile(file, kv::CsvFileDesc, *s, std::nullopt);
    const SavedCsv csv = SavedCsv::Read(file);

    struct Block {
        const char *Name, *Column, *Prefix1931, *Prefix1976;
        double Start, End;
        // Taken when the table is built, which is after the save.
        double Held; // the x the window last computed for this block
    };
    const Block blocks[] = {
        {"dark-subtracted", "DarkSub_1", "DrkSub 1931x", "drkSub 1976u'", 0, 0, s->DarkSubX},
        {"%T/R", "%T/R_1", "TvR 1931x", "TvR 1976u'", 380, 780, s->TvRX},
        {"absolute irradiance", "AbsIrrad_1", "AbsInten 1931x", "AbsInten 1976u'", 380, 780, s->AbsIrradX},
    };
    double x = 0, y = 0, u = 0, v = 0;
    for (const Block &b : blocks) {
        // Works from the columns read back from the file, not from the spectrometer's arrays. The
        // dark-subtracted block has no range setting; the other two use the 380 to 780 nm set in
        // Grabbed.
        Chromaticity(DarkSubName, ColumnOnGrid(*s, csv.Columns.at(b.Column), b.Start, b.End), 0, x, y, u, v);
        EXPECT_DOUBLE_EQ(csv[b.Prefix1931], x) << b.Name;
        EXPECT_DOUBLE_EQ(csv[b.Prefix1976], u) << b.Name;
        // The last frame was computed for absolute irradiance, so there the held value rightly
        // equals the saved one. For the other two a match would mean that the test proves nothing.
        if (std::string(b.Name) != "absolute irradiance") {
            EXPECT_NE(b.Held, x) << b.Name << ": the window's values are not of an earlier frame";
        }
    }
    const kv::TColorGrid abs = ColumnOnGrid(*s, csv.Columns.at("AbsIrrad_1"), 380, 780);
    Chromaticity(AbsIrradName, abs, 0, x, y, u, v);
    EXPECT_DOUBLE_EQ(csv["CCT"], LightColour(AbsIrradName, abs, 0, x, y).CCT);
    double irradiance = 0;
    // 401 pixels, one per nanometre from 380 to 780 with both ends included. The sum is rounded to
    // two decimals before it is formatted, as in the file.
    for (std::size_t p = 20; p <= 420; ++p) irradiance += csv.Columns.at("AbsIrrad_1")[p];
    EXPECT_EQ(csv.Values.at("Irradiance"), FormatIrradianceValue(std::round(irradiance * 100) / 100) + "(uW/cm^2)");

    // In the SPC export too.
    SaveSPC(Folder / "saved.spc", *s, std::nullopt);
    const auto spc = ReadSpcFile(Folder / "saved.spc");
    ASSERT_TRUE(spc.Log);
    const auto block = ReadSpcColourBlock(*spc.Log);
    ASSERT_TRUE(block);
    // The SPC block holds chromaticities as whole ten-thousandths: 0.3127 becomes 3127.
    EXPECT_EQ(block->DrkSubX, std::lround(csv["DrkSub 1931x"] * 10000));
    EXPECT_EQ(block->TvRx, std::lround(csv["TvR 1931x"] * 10000));
}

// Without a reference there is no %T/R colour, whatever an earlier frame
// left; with colour computation off, a save still carries the values.
TEST_F(SavedColourTest, ValuesNoArrayGivesAreNotAvailable) {
    const auto s = Grabbed();
    s->RefValid = false;
    s->CIEFlag = false;
    Frame(*s, 0, dkAbsIrradiance);
    // Confirms the starting point: with CIEFlag off the spectrometer holds no colour, so a value
    // in the file can only come from the save itself.
    ASSERT_EQ(s->DarkSubX, 0);
    const auto file = Folder / "saved.csv";
    SaveSpectrumFile(file, kv::CsvFileDesc, *s, std::nullopt);
    const SavedCsv csv = SavedCsv::Read(file);
    for (const char *label : {"TvR 1931x", "TvR 1976L*", "Std Src 1931y"})
        EXPECT_EQ(csv.Values.at(label), "NAN") << label;
    double x = 0, y = 0, u = 0, v = 0;
    Chromaticity(DarkSubName, ColumnOnGrid(*s, csv.Columns.at("DarkSub_1")), 0, x, y, u, v);
    EXPECT_DOUBLE_EQ(csv["DrkSub 1931x"], x);
    // Rules out that the comparison above matched two zeros.
    EXPECT_GT(x, 0);
}

TEST(SaveFileNames, ExtensionRules) {
    struct Case {
        const char *Chosen;
        const kv::tKV_FT_Descriptor *Desc;
        bool Toolbar;
        const char *Written;
    };
    // The toolbar button decides the format, so another known extension is replaced, while Save As
    // keeps the one typed. The extension matches in either case, filter 9 falls back to the data
    // file, and a dot in a folder's name is not taken for an extension.
    const Case cases[] = {
        {"/d/x.csv", &kv::TxtFileDesc, true, "/d/x.txt"}, // text button, a .csv name
        {"/d/x", &kv::SpectrumDataFileDesc, true, "/d/x.kvd"},
        {"/d/x.KVD", &kv::SpectrumDataFileDesc, true, "/d/x.KVD"},
        {"/d/y", &SaveAsDescriptor(2), false, "/d/y.csv"},     // Save As, filter 2
        {"/d/z.txt", &SaveAsDescriptor(1), false, "/d/z.txt"}, // kept; written as .kvd data
        {"/d/w", &SaveAsDescriptor(9), false, "/d/w.kvd"},
        {"/d.dir/v", &kv::CsvFileDesc, true, "/d.dir/v.csv"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FileNameForSave(c.Chosen, *c.Desc, c.Toolbar), std::filesystem::path(c.Written)) << c.Chosen;
    }
    // Compares addresses: the function has to return the shared descriptor, not a copy, which is
    // also what lets the table above keep pointers to it.
    EXPECT_EQ(&SaveAsDescriptor(3), &kv::TxtFileDesc);
}

TEST(SaveFileNames, DialogFiltersListBothCases) {
    // The input alternates name and pattern, parted by bars. The added list is built from the
    // pattern, in lower and upper case, and the name stays as it is.
    EXPECT_EQ(
        DialogFilters("Korvane Spectro-Data Files(*.kvd)|*.kvd|CSV File(*.CSV)|*.csv"),
        (std::vector<std::string>{"Korvane Spectro-Data Files(*.kvd) (*.kvd *.KVD)", "CSV File(*.CSV) (*.csv *.CSV)"}));
}

TEST(ChartExport, HeaderRowsAndSeriesOfFewerPoints) {
    kv::test::EnvGuard env;
    env.set("LC_ALL", "C");
    const std::vector<ChartExportSeries> series{{0, {400, 400.5, 401}, {1, 2.5, -3}},
                                                {2, {400, 400.5}, {1e-7, 12345678}}};
    const std::string text =
        BuildChartExport(series, {"Spectrum", "second title line"}, '\t', ',', {2024, 12, 17, 14, 5, 9, 0});
    // The second series has two points, so the third row ends in a tab with an empty cell. The
    // decimal comma applies to x and y alike, and exponents are not padded: 1E-7.
    EXPECT_EQ(text, "12/17/24 14:05:09\r\nSpectrum\r\nsecond title line\r\n\r\n"
                    "XData\tSeries_0\tSeries_2\t\r\n"
                    "400\t1\t1E-7\r\n400,5\t2,5\t12345678\r\n401\t-3\t\r\n");
    // Without series the column header is still written, with its separator, and no rows follow.
    EXPECT_EQ(Lines(BuildChartExport({}, {}, ',', '.', {2024, 12, 17, 0, 0, 0, 0})).back(), "XData,");
}

TEST(NumberForms, Table) {
    struct Case {
        double Value;
        int Precision, MinExp;
        const char *Text;
    };
    // Precision counts significant digits and MinExp the least digits of the exponent. Rounding
    // comes before the choice of form: 999999.7 at six digits becomes 1000000, which needs seven,
    // so it is written 1E06. Small values change over between 0.0001 and 0.00001.
    const Case general[] = {
        {1.5e-6, 6, 2, "1.5E-06"},
        {372.1584, 6, 2, "372.158"},
        {-3.204783e-8, 6, 3, "-3.20478E-008"},
        {0, 6, 2, "0"},
        {1234567, 6, 2, "1.23457E06"},
        {123456, 6, 2, "123456"},
        {0.0001, 6, 2, "0.0001"},
        {0.00001, 6, 2, "1E-05"},
        {999999.7, 6, 2, "1E06"},
        {0.5, 15, 0, "0.5"},
        {2.5e20, 15, 0, "2.5E20"},
        {-0.25, 6, 2, "-0.25"},
        {std::numeric_limits<double>::quiet_NaN(), 6, 2, "NAN"},
        {-std::numeric_limits<double>::infinity(), 6, 2, "-INF"},
    };
    for (const Case &c : general) {
        EXPECT_EQ(FormatGeneral(c.Value, c.Precision, c.MinExp), c.Text) << c.Text;
    }
    // One to two decimals, with a trailing zero dropped only from the second. 0.009996 rounds up
    // to 10.00E-03 and is carried to 1.0E-02.
    const std::pair<double, const char *> sci[] = {
        {0.5, "5.0E-01"},   {0.0123, "1.23E-02"},  {1, "1.0E+00"},          {0, "0.0E+00"},
        {-0.5, "-5.0E-01"}, {0.009996, "1.0E-02"}, {1.234e-12, "1.23E-12"}, {2.5e120, "2.5E+120"},
    };
    for (const auto &[v, text] : sci) EXPECT_EQ(FormatScientific0_0(v), text) << text;
    EXPECT_EQ(FormatIrradianceValue(250), "250");
    // Exactly 1 still takes the scientific form; plain digits begin above it.
    EXPECT_EQ(FormatIrradianceValue(1), "1.0E+00");
    EXPECT_EQ(WithDecimalSeparator("1.5E-06", ','), "1,5E-06");
}

} // namespace
} // namespace lumeris::test
