// The wavelength calibration without widgets: the calibration table and its
// operations, .cal files, the fit against a known cubic, the report texts,
// and the pixel a click picks.
#include "cal_table_file.h"
#include "number_forms.h"
#include "wav_calib_fit.h"
#include "wav_calib_session.h"
#include "wav_calib_table.h"
#include "wavelength_sets.h"

#include "spectrometer_fixture.h"

#include "kv_dataops.h"
#include "kv_polyfit.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "kv_wavcal.h"
#include "kv_test_folders.h"

#include <QLocale>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace lumeris {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// ---- Number forms of the report ---------------------------------------------

TEST(FormatFixed, RoundsToTheFewerOfDecimalsAndSignificantDigits) {
    struct Case {
        double Value;
        const char *Text;
    };
    // Ten significant digits and nine decimals are both upper limits. 0.012345678912 is cut by the
    // decimals, 1234567.891234 by the digits, and zeros then fill up to nine decimals. A negative
    // value that rounds to zero loses its sign.
    for (const Case &c :
         {Case{0.012345678912, "0.012345679"}, Case{123.456789012345, "123.456789000"}, Case{1, "1.000000000"},
          Case{0, "0.000000000"}, Case{-0.5, "-0.500000000"}, Case{-1e-12, "0.000000000"},
          Case{9.99999999996, "10.000000000"}, Case{0.9999999999996, "1.000000000"},
          Case{1234567.891234, "1234567.891000000"}, Case{2.5e-10, "0.000000000"}, Case{NAN, "NAN"}})
        EXPECT_EQ(FormatFixed(c.Value, 10, 9), c.Text) << c.Text;
    EXPECT_EQ(FormatFixed(1.5, 3, 0), "2");
    // 2.5e12 has 13 digits before the point, more than the ten asked for, so it comes in exponent
    // form.
    EXPECT_EQ(FormatFixed(2.5e12, 10, 9), "2.5E12");
}

// ---- The calibration table --------------------------------------------------

class CalibTable : public ::testing::Test {
  protected:
    // Rows of (wavelength, pixel) texts.
    void Fill(const std::vector<std::pair<QString, QString>> &Cells) {
        // Loading blank lines first sets the number of rows. Both cells of each row are then
        // overwritten, so a test may call this repeatedly without leftovers from the previous
        // contents.
        Table.LoadCalLines(std::vector<TCalLine>(Cells.size()));
        for (std::size_t r = 0; r < Cells.size(); ++r) {
            Table.SetCell(static_cast<int>(r), 0, Cells[r].first);
            Table.SetCell(static_cast<int>(r), 1, Cells[r].second);
        }
    }
    std::vector<std::pair<QString, QString>> Contents() const {
        std::vector<std::pair<QString, QString>> rows;
        for (int r = 0; r < Table.Rows(); ++r) rows.emplace_back(Table.Cell(r, 0), Table.Cell(r, 1));
        return rows;
    }
    using Rows = std::vector<std::pair<QString, QString>>;

    TWavCalibTable Table;
};

TEST_F(CalibTable, StartsWithOneEmptyRowUnderItsHeaders) {
    EXPECT_EQ(Table.Rows(), 1);
    EXPECT_EQ(Table.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Wavelength(nm)");
    EXPECT_EQ(Table.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Pixel Value");
    // Row headers count from 1, as do the rows in error messages, while Cell, SetCell and
    // DeleteRow count from 0.
    EXPECT_EQ(Table.headerData(0, Qt::Vertical, Qt::DisplayRole).toInt(), 1);
    EXPECT_TRUE(Table.flags(Table.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(Table.setData(Table.index(0, 1), QStringLiteral("812"), Qt::EditRole));
    EXPECT_EQ(Table.data(Table.index(0, 1), Qt::DisplayRole).toString(), "812");
}

TEST_F(CalibTable, ASetFillsTheWavelengthsAndKeepsThePixels) {
    Fill({{"1", "100"}, {"2", "200"}, {"3", "300"}});
    const std::vector<double> set{404.656, 546.074};
    Table.LoadWavelengths(set);
    // Pixels stay with their row position, not with a wavelength: 100 now stands beside 404.656
    // instead of 1. The third row goes with its pixel, so a longer set loaded later finds no 300
    // to show.
    EXPECT_EQ(Contents(), (Rows{{"404.656", "100"}, {"546.074", "200"}}));
    const std::vector<double> four{1, 2, 3, 4.5};
    Table.LoadWavelengths(four);
    EXPECT_EQ(Contents(), (Rows{{"1", "100"}, {"2", "200"}, {"3", ""}, {"4.5", ""}}));
    // An empty set leaves one empty row: nothing of the set before stays.
    Table.LoadWavelengths({});
    EXPECT_EQ(Contents(), (Rows{{"", ""}}));
}

TEST_F(CalibTable, InsertDeleteAndClear) {
    Fill({{"400", "10"}, {"500", "20"}, {"600", "30"}});
    Table.InsertRow(1);
    EXPECT_EQ(Contents(), (Rows{{"400", "10"}, {"", ""}, {"500", "20"}, {"600", "30"}}));
    // An index past the end appends. That the new row is the last one shows below, where deleting
    // row 4 takes it away again.
    Table.InsertRow(99);
    EXPECT_EQ(Table.Rows(), 5);
    Table.DeleteRow(4);
    Table.DeleteRow(1);
    EXPECT_EQ(Contents(), (Rows{{"400", "10"}, {"500", "20"}, {"600", "30"}}));
    // Indexes outside the table are ignored. With three rows, 3 is the first one past the end.
    Table.DeleteRow(-1);
    Table.DeleteRow(3);
    EXPECT_EQ(Table.Rows(), 3);
    Table.ClearPixels();
    EXPECT_EQ(Contents(), (Rows{{"400", ""}, {"500", ""}, {"600", ""}}));
    // The only row is emptied, never removed.
    Fill({{"400", "10"}});
    Table.DeleteRow(0);
    EXPECT_EQ(Contents(), (Rows{{"", ""}}));
}

TEST_F(CalibTable, SortOrdersWholeRowsByWavelength) {
    // The rows are given out of order, with two at the same wavelength. Each pixel has to move
    // with its wavelength, and the two rows at 550 keep their order, 500 before 501.
    Fill({{"700", "900"}, {"400", "100"}, {"550", "500"}, {"550", "501"}});
    Table.Sort();
    EXPECT_EQ(Contents(), (Rows{{"400", "100"}, {"550", "500"}, {"550", "501"}, {"700", "900"}}));
}

TEST_F(CalibTable, SortDropsRowsWithoutWavelength) {
    // A wavelength of blanks counts as missing. A missing pixel does not: the row at 550 stays.
    Fill({{"", "1"}, {"700", "900"}, {" ", "2"}, {"400", "100"}, {"550", ""}, {"", "3"}});
    Table.Sort();
    EXPECT_EQ(Contents(), (Rows{{"400", "100"}, {"550", ""}, {"700", "900"}}));
    // Two rows: only the empty ones go, the order stays.
    Fill({{"700", "1"}, {"", "2"}, {"400", "3"}});
    Table.Sort();
    EXPECT_EQ(Contents(), (Rows{{"700", "1"}, {"400", "3"}}));
    // At least one row stays.
    Fill({{"", "1"}, {"", "2"}});
    Table.Sort();
    // The row that stays is the last one, and it keeps its pixel, unlike the only row after
    // DeleteRow, which is emptied.
    EXPECT_EQ(Contents(), (Rows{{"", "2"}}));
}

TEST_F(CalibTable, SortStopsAtAWavelengthThatIsNoNumber) {
    // Rows without a wavelength are dropped before the numbers are read. So 4x0, entered in the
    // third row, is reported as row 2, which is where the user then sees it. The remaining rows
    // are left unsorted.
    Fill({{"700", "1"}, {"", "2"}, {"4x0", "3"}, {"550", "4"}});
    try {
        Table.Sort();
        FAIL() << "sorted";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Row 2: '4x0' is not a valid floating point value");
    }
    EXPECT_EQ(Contents(), (Rows{{"700", "1"}, {"4x0", "3"}, {"550", "4"}}));
}

TEST_F(CalibTable, FitPointsAreTheRowsWithAPixel) {
    // A row without a pixel is skipped even if it has a wavelength, since a set is loaded before
    // its pixels are picked. Blanks around a number are accepted.
    Fill({{"404.656", "100"}, {"435.833", ""}, {"546.074", " 500 "}, {"", ""}, {"696.543", "900.5"}});
    const auto points = Table.FitPoints();
    ASSERT_EQ(points.size(), 3u);
    // Row is the zero-based row in the table and not the place among the points: the second point
    // comes from the third row.
    EXPECT_EQ(points[1].Row, 2);
    EXPECT_EQ(points[1].Pixel, 500);
    EXPECT_EQ(points[1].Wavelength, 546.074);
    EXPECT_EQ(points[2].Pixel, 900.5);
}

TEST_F(CalibTable, FitPointsNameTheRowAtFault) {
    struct Case {
        Rows Cells;
        const char *Message;
    };
    // A pixel without a wavelength is an error, whereas a wavelength without a pixel is just
    // skipped. NAN is refused although it can name a floating point value, and two rows with one
    // pixel are both named, counted from 1.
    for (const Case &c :
         {Case{{{"404.656", "100"}, {"546.074", "5OO"}}, "Row 2: '5OO' is not a valid floating point value"},
          Case{{{"404.656", "100"}, {"", "500"}}, "Row 2: '' is not a valid floating point value"},
          Case{{{"abc", "100"}}, "Row 1: 'abc' is not a valid floating point value"},
          Case{{{"404.656", "100"}, {"NAN", "200"}}, "Row 2: 'NAN' is not a valid floating point value"},
          Case{{{"404.656", "100"}, {"435.833", "300"}, {"546.074", "100"}},
               "Rows 1 and 3 have the same pixel value 100: each calibration line needs a pixel of "
               "its own."}}) {
        Fill(c.Cells);
        try {
            Table.FitPoints();
            // Records the failure and goes on with the next case; FAIL would leave the test here.
            ADD_FAILURE() << c.Message;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
}

TEST_F(CalibTable, CellsFollowTheUsersDecimalSeparator) {
    // A default-constructed QLocale takes the current default. It is kept so that the process-wide
    // setting can be put back at the end, before other tests compare texts with a point.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::vector<double> set{404.656};
    Table.LoadWavelengths(set);
    EXPECT_EQ(Table.Cell(0, 0), "404,656");
    Table.SetCell(0, 1, QStringLiteral("100"));
    Table.InsertRow(1);
    // German uses the point to group thousands, yet a typed 546.074 has to be read as 546.074 and
    // not as 546074. The comma form written by LoadWavelengths is read as well.
    Table.SetCell(1, 0, QStringLiteral("546.074"));
    Table.SetCell(1, 1, QStringLiteral("500"));
    const auto points = Table.FitPoints();
    EXPECT_EQ(points[0].Wavelength, 404.656);
    EXPECT_EQ(points[1].Wavelength, 546.074);
    QLocale::setDefault(before);
}

// ---- .cal files ---------------------------------------------------------------

TEST_F(CalibTable, CalLinesWriteEmptyCellsAsZero) {
    Fill({{"546.074", "1234"}, {"404.656", ""}, {"", "77"}});
    // The file has the pixel first and then the wavelength, the reverse of the table's columns.
    // Wavelengths carry 14 decimals and a four-digit exponent, so 546.074 becomes
    // 5.46074000000000E+0002.
    EXPECT_EQ(CalTableText(Table.CalLines()), "1234 5.46074000000000E+0002\r\n"
                                              "0 4.04656000000000E+0002\r\n"
                                              "77 0.00000000000000E+0000\r\n");
    // The fit accepts fractional pixels, but a .cal line holds a whole number, so 12.5 is refused
    // instead of being rounded.
    Fill({{"546.074", "12.5"}});
    try {
        Table.CalLines();
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Row 1: '12.5' is not a valid integer value");
    }
}

TEST_F(CalibTable, LoadingTheExampleFileGivesItsRows) {
    const auto lines = ParseCalTable("100 4.04656000000000E+0002\r\n"
                                     "500 5.46074000000000E+0002\r\n"
                                     "900 6.96543000000000E+0002\r\n");
    // Four rows of other values come first, so that the load has to shorten the table and replace
    // both columns. Loading a wavelength set, by contrast, keeps the pixels.
    Fill({{"1", "2"}, {"3", "4"}, {"5", "6"}, {"7", "8"}});
    Table.LoadCalLines(lines);
    EXPECT_EQ(Contents(), (Rows{{"404.656", "100"}, {"546.074", "500"}, {"696.543", "900"}}));
}

TEST(CalFile, ReadsWhatItWritesAndTheFormsOthersWrite) {
    // The extremes of the format: pixel 0, a negative pixel, the largest 32-bit int and a
    // wavelength close to the smallest doubles.
    const std::vector<TCalLine> lines{{1234, 546.074}, {0, 404.656}, {-5, -1.5}, {2147483647, 1e-300}};
    const std::string text = CalTableText(lines);
    // A minus sign takes the place of the blank before the wavelength. The parser therefore has to
    // end the pixel at the second sign, or it could not read back what was written.
    EXPECT_THAT(text, HasSubstr("-5-1.50000000000000E+0000\r\n"));
    EXPECT_EQ(ParseCalTable(text), lines);
    // LF only, blank lines, blanks around, text after the wavelength, a
    // leading "+", other real forms and a byte-order mark.
    EXPECT_EQ(ParseCalTable("\xEF\xBB\xBF\n  100   404.656  comment\n\n+500\t5.46074E2\n"),
              (std::vector<TCalLine>{{100, 404.656}, {500, 546.074}}));
}

TEST(CalFile, AFileWithALineAtFaultLoadsNothing) {
    struct Case {
        const char *Text;
        const char *Message;
    };
    // The faults include a pixel run together with its wavelength (12345.46E+0002 could be split
    // in several places), a decimal comma, a wavelength beyond the range of a double (1e400) and a
    // pixel beyond that of an int. Text directly after the number is a fault, while after a blank
    // it passes as a comment.
    for (const Case &c : {
             Case{"100 4.04656E+0002\r\n500\r\n900 6.96543E+0002\r\n",
                  "Line 2 is not a pixel followed by a wavelength: \"500\""},
             Case{"100 4.04656E+0002\r\nabc 5.0E+0002\r\n", "Line 2 is not a pixel"},
             Case{"12.5 5.0E+0002\r\n", "Line 1 is not a pixel"},
             Case{"12345.46E+0002\r\n", "Line 1 is not a pixel"},
             Case{"100 4,04656E+0002\r\n", "Line 1 is not a pixel"},
             Case{"100 NAN\r\n", "Line 1 is not a pixel"},
             Case{"100 1e400\r\n", "Line 1 is not a pixel"},
             Case{"99999999999 5.0E+0002\r\n", "Line 1 is not a pixel"},
             Case{"100 5.0E+0002x\r\n", "Line 1 is not a pixel"},
             Case{"\r\n\r\n  \r\n", "The file holds no calibration lines"},
             Case{"", "The file holds no calibration lines"},
         }) {
        try {
            ParseCalTable(c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const CalFileError &e) {
            // Only the start is compared, as the line's own text follows in the message. The
            // promise that nothing was loaded is checked separately for each case.
            EXPECT_THAT(e.what(), StartsWith(c.Message)) << c.Text;
            EXPECT_THAT(e.what(), HasSubstr("Nothing was loaded."));
        }
    }
}

TEST(CalFile, FilesTooLargeAreRefused) {
    std::string many;
    // The loop includes the limit itself, which makes one line more than allowed. Each line is
    // valid, so only their number can be the reason for the refusal.
    for (int i = 0; i <= MaxCalLines; ++i) many += "1 1\n";
    EXPECT_THROW(ParseCalTable(many), CalFileError);

    kv::test::TempFolder dir;
    const auto file = dir / "big.cal";
    // One byte over the limit, and all blanks. Were the contents parsed, the message would be that
    // there are no calibration lines, so the text checked below shows that the size is what
    // counts.
    kv::test::write_bytes(file, std::string(MaxCalFileBytes + 1, ' '));
    try {
        ReadCalTable(file);
        FAIL();
    } catch (const CalFileError &e) {
        EXPECT_THAT(e.what(), StartsWith("\"big.cal\": the file is too large"));
    }
    // A file that cannot be opened gives kv::IoError and not CalFileError, so a caller has to be
    // ready for both.
    EXPECT_THROW(ReadCalTable(dir / "missing.cal"), kv::IoError);
}

TEST(CalFile, WrittenWholeAndReadBack) {
    kv::test::TempFolder dir;
    const auto file = dir / "lines.cal";
    const std::vector<TCalLine> lines{{100, 404.656}, {500, 546.074}};
    WriteCalTable(file, lines);
    // The bytes are compared, which fixes the line ends as CR LF, the last line's included.
    EXPECT_EQ(kv::ReadFileBytes(file), "100 4.04656000000000E+0002\r\n500 5.46074000000000E+0002\r\n");
    EXPECT_EQ(ReadCalTable(file), lines);
    kv::test::write_bytes(file, "100 4.04656E+0002\r\nbroken\r\n");
    try {
        ReadCalTable(file);
        FAIL();
    } catch (const CalFileError &e) {
        // Reading from a file puts the file's name, without its folder, before the message that
        // the parser gives for the text alone.
        EXPECT_THAT(e.what(), StartsWith("\"lines.cal\": Line 2 is not a pixel"));
    }
}

// ---- The fit --------------------------------------------------------------------

// A calibration as a spectrometer might have: 339.7 + 0.19 p - 1e-5 p^2 + 2e-10 p^3 nm.
constexpr double Truth[4] = {339.7, 0.19, -1e-5, 2e-10};
// Pixels run from 0 to 3647, which the cubic above maps to 339.7 up to about 909.3 nm. The lines
// used below all lie within that range.
constexpr int SensorPixels = 3648;

// Evaluated by Horner's scheme. Pixel 1000 gives 339.7 + 190 - 10 + 0.2 = 519.9 nm.
double TrueWavelength(double Pixel) { return Truth[0] + Pixel * (Truth[1] + Pixel * (Truth[2] + Pixel * Truth[3])); }

// The pixel where the true calibration puts a wavelength (Newton's method).
double TruePixel(double Wavelength) {
    // Starts from the straight part of the cubic alone: 404.656 nm gives 64.956 / 0.19, about
    // pixel 342.
    double p = (Wavelength - Truth[0]) / Truth[1];
    for (int i = 0; i < 50; ++i) {
        // The derivative of the cubic, by which the step below divides. With these coefficients it
        // has no real zero, falling from 0.19 at pixel 0 to about 0.125 at the sensor's end. Other
        // values for Truth need the same check, or a wavelength may have no single pixel.
        const double slope = Truth[1] + p * (2 * Truth[2] + p * 3 * Truth[3]);
        p -= (TrueWavelength(p) - Wavelength) / slope;
    }
    return p;
}

std::vector<TCalibPoint> LinePoints(const std::vector<double> &Lines, bool RoundPixels) {
    std::vector<TCalibPoint> points;
    for (std::size_t i = 0; i < Lines.size(); ++i) {
        const double p = TruePixel(Lines[i]);
        // Rounded pixels are what picking from a spectrum yields. Unrounded ones leave the fit no
        // error but its own arithmetic, so the tests can set much tighter bounds.
        points.push_back({static_cast<int>(i), RoundPixels ? std::nearbyint(p) : p, Lines[i]});
    }
    return points;
}

const std::vector<double> HgArLines{404.656, 435.833, 546.074, 576.960, 579.066, 696.543, 763.511, 811.531};

TEST(WavCalibFit, ExactPixelsGiveBackTheGeneratingCubic) {
    // The second argument is the number of coefficients, so 4 means a cubic. A leads from pixel to
    // wavelength and B from wavelength to pixel, which makes DeltaA a length in nm and DeltaB one
    // in pixels.
    const TWavCalibFit fit = FitWavelengthCalibration(LinePoints(HgArLines, false), 4);
    EXPECT_TRUE(fit.Para.Valid);
    double worst = 0;
    // Every pixel is checked, not just those of the eight lines. Towards both ends of the sensor
    // the curve is extrapolated, and there a small error in a coefficient grows largest.
    for (int p = 0; p < SensorPixels; ++p)
        worst = std::max(worst, std::fabs(kv::WavPolynomial(fit.Para.A, p) - TrueWavelength(p)));
    EXPECT_LT(worst, 1e-8) << "nm";
    EXPECT_NEAR(fit.RSquaredA, 1, 1e-12);
    EXPECT_LT(fit.DeltaA, 1e-9);
    // The inverse of a cubic is no cubic: B only comes close.
    for (const double line : HgArLines) EXPECT_NEAR(kv::WavPolynomial(fit.Para.B, line), TruePixel(line), 0.25);
    EXPECT_LT(fit.DeltaB, 0.25);
}

TEST(WavCalibFit, WholePixelsGiveResidualsOfAFewHundredthsOfANanometre) {
    const TWavCalibFit fit = FitWavelengthCalibration(LinePoints(HgArLines, true), 4);
    // Rounding moves a point by up to half a pixel, at most 0.095 nm at 0.19 nm per pixel, hence
    // the upper bound of 0.1. The lower bound makes sure that the residuals are really reported
    // and not left at zero.
    EXPECT_GT(fit.DeltaA, 0.001);
    EXPECT_LT(fit.DeltaA, 0.1);
    EXPECT_LT(fit.DeltaB, 0.5);
    EXPECT_NEAR(fit.RSquaredA, 1, 1e-6);
}

// The other way round from the table (the A fit takes the points from the
// bottom up): the same coefficients to the last digits.
TEST(WavCalibFit, AIsFittedThroughThePointsInReverseOrder) {
    const auto points = LinePoints(HgArLines, true);
    std::vector<double> p, w;
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        p.push_back(it->Pixel);
        w.push_back(it->Wavelength);
    }
    const kv::TPolyCoefs a = kv::FitPolynomial(static_cast<int>(p.size()), 4, p, w);
    const TWavCalibFit fit = FitWavelengthCalibration(points, 4);
    // Compared exactly and not within a tolerance: floating point sums depend on the order of
    // their terms, so points taken from the top down could change the last digits.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(fit.Para.A[k], a[static_cast<std::size_t>(k)]);
}

TEST(WavCalibFit, TooFewRowsAreRefusedBeforeFitting) {
    // Three lines "solve" a cubic in the normal equations and put the sensor
    // end hundreds of nm off: never fitted.
    const auto three = LinePoints({404.656, 546.074, 696.543}, true);
    try {
        FitWavelengthCalibration(three, 4);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Can Not Process Fitting\r\nA polynomial of degree 3 needs at least 4 "
                               "rows with a pixel value; the table has 3.");
    }
    // Four rows, so the count of rows is met, but 546.074 appears twice. Moving one of the two by
    // a pixel makes all pixels differ, which leaves the repeated wavelength as the only ground for
    // refusal.
    std::vector<TCalibPoint> repeated = LinePoints({404.656, 546.074, 696.543, 546.074}, true);
    repeated[3].Pixel += 1;
    try {
        FitWavelengthCalibration(repeated, 4);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_THAT(e.what(), HasSubstr("needs at least 4 different wavelengths; the rows with a pixel "
                                        "value have 3."));
    }
    EXPECT_THROW(FitWavelengthCalibration({}, 4), std::runtime_error);
    // A straight line needs two.
    EXPECT_NO_THROW(FitWavelengthCalibration(LinePoints({404.656, 696.543}, false), 2));
}

TEST(WavCalibFit, ReportLines) {
    TWavCalibFit fit;
    // The record is filled by hand in the order validity, A, B, so the expected texts do not
    // depend on any fit.
    fit.Para = {1, {341.27, 0.1403, -6.9e-6, -1.2e-10}, {-2439.17, 7.1208, -0.000123456789, 3.2e-8}};
    fit.DeltaA = 0.0123456789123;
    fit.RSquaredA = 0.99999999996;
    fit.DeltaB = 0.5;
    fit.RSquaredB = -1;
    const auto lines = FitReportLines(fit);
    // Coefficients are given with six significant digits (-0.000123456789 becomes -0.000123457)
    // and three-digit exponents. The deltas and r^2 have nine decimals, so 0.99999999996 shows as
    // 1.000000000.
    EXPECT_THAT(lines, ElementsAre("A0: 341.27", "A1: 0.1403", "A2: -6.9E-006", "A3: -1.2E-010",
                                   "deltaA: 0.012345679;    r^2:1.000000000", "B0: -2439.17", "B1: 7.1208",
                                   "B2: -0.000123457", "B3: 3.2E-008", "deltaB: 0.500000000;    r^2:-1.000000000"));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The same fit gives other texts once the default locale changes, because the numbers are
    // formatted when the report is asked for.
    EXPECT_EQ(FitReportLines(fit)[0], "A0: 341,27");
    EXPECT_EQ(FitReportLines(fit)[4], "deltaA: 0,012345679;    r^2:1,000000000");
    QLocale::setDefault(before);
}

TEST(WavCalibFit, CurveOverTheSensor) {
    const TWavCalibPara para{1, {300, 0.5, 0, 0}, {}};
    std::vector<double> x, y;
    // One point per pixel, with x counting from 0 to 3 and y being A evaluated there. B is all
    // zeros and plays no part.
    FitCurve(para, 4, x, y);
    EXPECT_THAT(x, ElementsAre(0, 1, 2, 3));
    EXPECT_THAT(y, ElementsAre(300, 300.5, 301, 301.5));
}

TEST(WavCalibFit, StoredCoefficientsAreTheLibrarysFifteenDigits) {
    const TWavCalibFit fit = FitWavelengthCalibration(LinePoints(HgArLines, true), 4);
    const TWavCalibPara stored = StoredWavCalibPara(fit.Para);
    EXPECT_EQ(stored.Valid, 1);
    for (int k = 0; k < 4; ++k) {
        // Compared as text because storing rounds to 15 digits and may change the last bits of the
        // double. That rounding is at most 5e-15 of the value, within the 1e-14 allowed below.
        EXPECT_EQ(kv::FormatGeneral15(stored.A[k]), kv::FormatGeneral15(fit.Para.A[k]));
        EXPECT_EQ(*kv::ParseReal(kv::FormatGeneral15(stored.B[k])), stored.B[k]);
        EXPECT_NEAR(stored.A[k], fit.Para.A[k], std::fabs(fit.Para.A[k]) * 1e-14);
    }
    // Storing what is already stored must change nothing, or the coefficients would drift with
    // each save. The whole records are compared byte by byte, so this covers Valid and both sets
    // of coefficients.
    const TWavCalibPara again = StoredWavCalibPara(stored);
    EXPECT_EQ(std::memcmp(&again, &stored, sizeof stored), 0);
}

// ---- Picking a pixel from the spectrum --------------------------------------------

std::vector<double> GaussianAt(double Centre, int Pixels = 2048) {
    std::vector<double> v(static_cast<std::size_t>(Pixels));
    for (int i = 0; i < Pixels; ++i)
        v[static_cast<std::size_t>(i)] = 100 + 8000 * std::exp(-0.5 * std::pow((i - Centre) / 3.0, 2));
    return v;
}

TEST(PickCalibrationPixel, TheClickedPixelOrThePeakThere) {
    const auto spectrum = GaussianAt(812.4);
    EXPECT_EQ(PickCalibrationPixel(812.3, spectrum, false), 812);
    EXPECT_EQ(PickCalibrationPixel(809.6, spectrum, false), 810);
    // With the peak search on, clicks about four pixels off on either side lead to the same line,
    // whose centre 812.4 rounds to 812. Without it the click itself is rounded, as in the two
    // checks before.
    EXPECT_EQ(PickCalibrationPixel(808.2, spectrum, true), 812);
    EXPECT_EQ(PickCalibrationPixel(816.7, spectrum, true), 812);
    // Half a pixel beyond either end still belongs to the pixel at the edge: -0.4 rounds to 0 and
    // 2047.4 to 2047, the last of 2048.
    EXPECT_EQ(PickCalibrationPixel(-0.4, spectrum, false), 0);
    EXPECT_EQ(PickCalibrationPixel(2047.4, spectrum, false), 2047);
}

// A weak line on a dark level: its half height lies below the dark level,
// the flanks' crossings are extrapolated far off, and the top is taken.
TEST(PickCalibrationPixel, AWeakLineOnADarkLevelGivesItsTop) {
    std::vector<double> spectrum(2048);
    // The level is 1500 and the top about 2500, so half the height is 1250, a value the spectrum
    // does not reach on either flank.
    for (int i = 0; i < 2048; ++i)
        spectrum[static_cast<std::size_t>(i)] = 1500 + 1000 * std::exp(-0.5 * std::pow((i - 485.8) / 1.3, 2));
    const double centre = kv::FindPeakCenter(484, spectrum, 2047);
    // Guards the premise of the test. If the centre search came within a pixel of the top by
    // itself, the checks below would pass without using the fallback.
    EXPECT_GT(std::abs(centre - 486), 1) << "the centre found is no longer off: " << centre;
    EXPECT_EQ(PickCalibrationPixel(484.2, spectrum, true), 486);
    EXPECT_EQ(PickCalibrationPixel(488.4, spectrum, true), 486);
}

TEST(PickCalibrationPixel, NothingOutsideTheSpectrum) {
    const auto spectrum = GaussianAt(812.4);
    // -0.6 rounds to -1 and 2047.6 to 2048, both just outside. The peak search is on, and still
    // the click is not drawn to a line inside the spectrum.
    EXPECT_EQ(PickCalibrationPixel(-0.6, spectrum, true), std::nullopt);
    EXPECT_EQ(PickCalibrationPixel(2047.6, spectrum, true), std::nullopt);
    // NAN makes every ordered comparison false and has no integer value, so it needs a refusal
    // before any rounding to a pixel.
    EXPECT_EQ(PickCalibrationPixel(NAN, spectrum, false), std::nullopt);
    EXPECT_EQ(PickCalibrationPixel(3, {}, false), std::nullopt);
}

// ---- The session: sets, files, fit and save -----------------------------------

class WavCalibSessionTest : public test::SpectrometerTest {
  protected:
    WavCalibSessionTest() { UseNanometrePixels(SensorPixels); }

    // The rows of the true calibration's lines at whole pixels.
    void FillLines(const std::vector<double> &Lines) {
        // The wavelengths go in first because they set the number of rows; the pixels are then
        // filled in by row index. Pixels left from an earlier call are overwritten.
        Session.Table().LoadWavelengths(Lines);
        for (std::size_t i = 0; i < Lines.size(); ++i)
            Session.FillPixel(static_cast<int>(i), static_cast<int>(std::nearbyint(TruePixel(Lines[i]))));
    }

    TWavCalibSession Session;
};

TEST_F(WavCalibSessionTest, SetNamesAndASetInTheTable) {
    const auto file = AppData / WavelengthSetsFileName;
    // No sets file has been written yet, which gives an empty list and not an exception.
    EXPECT_TRUE(TWavCalibSession::SetNames(file).empty());
    // The first set has no name and is listed by its number as Set_1. Its keys w1 and W2 differ in
    // case, and both are read.
    kv::test::write_bytes(file, "[SettingCount]\r\nTotalCount=2\r\n[Calibration Setting_1]\r\n"
                                "count=2\r\nw1=404.656\r\nW2=546.074\r\n"
                                "[Calibration Setting_2]\r\nname=Argon\r\ncount=1\r\nw1=696.543\r\n");
    EXPECT_THAT(TWavCalibSession::SetNames(file), ElementsAre("Set_1", "Argon"));
    // Sets are counted from 1, so this is the unnamed one.
    Session.LoadSet(file, 1);
    EXPECT_EQ(Session.Table().Rows(), 2);
    EXPECT_EQ(Session.Table().Cell(1, 0), "546.074");
}

TEST_F(WavCalibSessionTest, ADamagedSetLeavesNothingOfTheSetBefore) {
    const auto file = AppData / WavelengthSetsFileName;
    kv::test::write_bytes(file, "[SettingCount]\r\nTotalCount=2\r\n[Calibration Setting_1]\r\n"
                                "name=Neon\r\ncount=1\r\nw1=700\r\n"
                                "[Calibration Setting_2]\r\nname=Argon\r\ncount=7x\r\nw1=696.543\r\n");
    // An empty result means success; otherwise LoadSet returns the message to show. The good set
    // is loaded and given a pixel first, so that both columns hold something that must disappear.
    EXPECT_EQ(Session.LoadSet(file, 1), std::nullopt);
    Session.FillPixel(0, 812);
    ASSERT_EQ(Session.Table().Cell(0, 0), "700");
    const auto problem = Session.LoadSet(file, 2);
    ASSERT_TRUE(problem);
    EXPECT_THAT(*problem, HasSubstr("\"Argon\""));
    // A failed load empties the pixel too, although loading a good set keeps it. Otherwise the old
    // rows could be fitted under the name of the new set.
    EXPECT_EQ(Session.Table().Rows(), 1);
    EXPECT_EQ(Session.Table().Cell(0, 0), "");
    EXPECT_EQ(Session.Table().Cell(0, 1), "");
    EXPECT_TRUE(Session.Table().FitPoints().empty());
}

TEST_F(WavCalibSessionTest, FillingAPixelMovesDownToTheLastRow) {
    const std::vector<double> lines{1, 2};
    Session.Table().LoadWavelengths(lines);
    // The return value is the row to fill next. On the last row it stays there, so a further click
    // replaces that pixel and adds no row.
    EXPECT_EQ(Session.FillPixel(0, 812), 1);
    EXPECT_EQ(Session.FillPixel(1, 900), 1);
    EXPECT_EQ(Session.Table().Cell(0, 1), "812");
    EXPECT_EQ(Session.Table().Cell(1, 1), "900");
}

TEST_F(WavCalibSessionTest, ARefusedFitKeepsThePreviousOne) {
    FillLines(HgArLines);
    const TWavCalibFit fit = Session.Fit(4);
    EXPECT_EQ(std::memcmp(&Session.FittedWavCal(), &fit.Para, sizeof fit.Para), 0);
    Session.Table().DeleteRow(0);
    // Seven rows are left, enough for a cubic. Copying a pixel from the row above makes two rows
    // share one, and that is what the fit refuses.
    Session.Table().SetCell(2, 1, Session.Table().Cell(1, 1));
    EXPECT_THROW(Session.Fit(4), std::runtime_error);
    EXPECT_EQ(std::memcmp(&Session.FittedWavCal(), &fit.Para, sizeof fit.Para), 0);
}

TEST_F(WavCalibSessionTest, SavedCoefficientsAreTheStoredFormOfTheFit) {
    auto spectrometer = Make();
    // Before a fit the record is invalid: nothing reaches the library.
    try {
        Session.SaveCoefficients(*spectrometer);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Save Wavelength Calib Para Error");
    }
    EXPECT_TRUE(Quellan.LastSavedWavCoefs.empty());

    FillLines(HgArLines);
    Session.Fit(4);
    // Counted before saving, so that only the message from this save is checked, whatever was
    // posted earlier.
    const std::size_t posted = PostedCount(WM_WAVCAL_CHANGED);
    Session.SaveCoefficients(*spectrometer);
    const TWavCalibPara stored = StoredWavCalibPara(Session.FittedWavCal());
    // The library gets one list of eight numbers, the four of A followed by the four of B, in the
    // rounded stored form and not as fitted.
    ASSERT_EQ(Quellan.LastSavedWavCoefs.size(), 8u);
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(Quellan.LastSavedWavCoefs[k], stored.A[k]);
        EXPECT_EQ(Quellan.LastSavedWavCoefs[k + 4], stored.B[k]);
        EXPECT_EQ(spectrometer->WavCalPara.A[k], stored.A[k]);
    }
    EXPECT_EQ(PostedCount(WM_WAVCAL_CHANGED), posted + 1);
    // The pixel wavelengths have to be recalculated with the new coefficients. Pixel 1000 truly
    // lies at 519.9 nm, and the tolerance allows for the fit having used whole pixels.
    EXPECT_NEAR(spectrometer->Wavelengths[1000], TrueWavelength(1000), 0.05);

    // The library fails: reported, and the application goes on with the
    // calibration that is stored.
    Quellan.SaveResult = -1;
    // A quadratic gives other coefficients than the cubic saved before, so the last check can tell
    // whether the spectrometer kept the stored ones.
    Session.Fit(3);
    EXPECT_THROW(Session.SaveCoefficients(*spectrometer), std::runtime_error);
    EXPECT_EQ(PostedCount(WM_WAVCAL_CHANGED), posted + 1);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(spectrometer->WavCalPara.A[k], stored.A[k]);
}

TEST_F(WavCalibSessionTest, TableFilesRoundTripAndARefusedSaveWritesNothing) {
    const auto file = AppData / "lines.cal";
    FillLines({404.656, 546.074});
    Session.SaveTable(file);
    const std::string written = kv::ReadFileBytes(file);
    // The table's text has to be complete before the file is touched: a cell that is no whole
    // number must not cost the user the contents saved earlier.
    Session.Table().SetCell(0, 1, QStringLiteral("12x"));
    EXPECT_THROW(Session.SaveTable(file), std::runtime_error);
    EXPECT_EQ(kv::ReadFileBytes(file), written);

    // Three other rows replace the saved ones, so the checks after loading cannot pass on what was
    // there before.
    Session.Table().LoadWavelengths(std::vector<double>{1, 2, 3});
    Session.LoadTable(file);
    EXPECT_EQ(Session.Table().Rows(), 2);
    EXPECT_EQ(Session.Table().Cell(1, 0), "546.074");

    // The first line is valid and the second is not. The table must not take over the first one: a
    // refused file leaves it as it was, whereas a damaged wavelength set empties it.
    kv::test::write_bytes(file, "100 4.04656E+0002\r\n500\r\n");
    EXPECT_THROW(Session.LoadTable(file), CalFileError);
    EXPECT_EQ(Session.Table().Rows(), 2);
    EXPECT_EQ(Session.Table().Cell(1, 0), "546.074");
}

} // namespace
} // namespace lumeris
