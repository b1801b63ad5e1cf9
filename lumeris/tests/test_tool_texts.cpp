// The calibration tools' texts: number pictures, the exposure-list file,
// and what the coefficient viewers show and export (against golden files).
#include "cell_numbers.h"
#include "coefficient_views.h"
#include "etc_list_file.h"
#include "number_forms.h"

#include "kv_text_files.h"
#include "spectrometer_fixture.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;

// The whole file is returned as one string, so a comparison with it covers line ends and a missing
// final line break as well as the visible text.
std::string Golden(const char *Name) { return kv::ReadFileBytes(std::filesystem::path(LUMERIS_TEST_DATA_DIR) / Name); }

// The pictures of the tools' grids; always ".", which the user's locale
// does not change (PatternText swaps it for the views).
TEST(NumberPatterns, PicturesRoundHalvesToEvenAndDropTrailingZeros) {
    // Pattern is a picture in which each # after the point stands for at most one decimal place.
    struct Case {
        double Value;
        const char *Pattern;
        const char *Text;
    };
    // 0.0625 lies exactly between 0.062 and 0.063 and goes to the even last digit, as -7.25 goes
    // to -7.2. A negative value that rounds to zero loses its sign, so -0.0004 gives "0". Large
    // values are written out in full without an exponent, and NaN and the infinities become words
    // whatever the picture.
    const Case cases[] = {
        {2345.6, "0.##", "2345.6"},
        {12.3456, "0.###", "12.346"},
        {3.0, "0.###", "3"},
        {0.0625, "0.###", "0.062"},
        {-0.0004, "0.###", "0"},
        {-7.25, "0.#", "-7.2"},
        {1e20, "0.##", "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0.##", "NAN"},
        {-INFINITY, "0.###", "-INF"},
    };
    // A default-constructed QLocale is the current default, kept here to be put back after the
    // loop. German writes a decimal comma, so a picture that followed the locale would fail. The
    // loop uses EXPECT and not ASSERT, since an early return would leave the German locale set for
    // the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German));
    for (const Case &c : cases) EXPECT_EQ(FormatPattern(c.Value, c.Pattern), c.Text) << c.Value;
    QLocale::setDefault(previous);
}

TEST(NumberPatterns, CoefficientsHaveNineDigitsAndAnUnsignedPositiveExponent) {
    EXPECT_EQ(FormatCoefficient(1234.5), "1.23450000E03");
    EXPECT_EQ(FormatCoefficient(-4.56e-5), "-4.56000000E-05");
    EXPECT_EQ(FormatCoefficient(0), "0.00000000E00");
    EXPECT_EQ(FormatCoefficient(6.02214076e123), "6.02214076E123");
    // Rounding to nine digits carries over: 9.99999999999E-01 becomes 1.00000000 with the exponent
    // raised to 00, not a mantissa of 10.
    EXPECT_EQ(FormatCoefficient(0.999999999999), "1.00000000E00");
}

TEST(NumberPatterns, CellsThatAreNoNumberGiveTheStandardMessage) {
    // Blanks around the number are accepted.
    EXPECT_EQ(CellToInteger(" 1500 "), 1500);
    EXPECT_EQ(CellToReal("2.5E3"), 2500);
    // The exception is caught by hand because its text matters as well as its type; ADD_FAILURE
    // reports the case where nothing is thrown.
    try {
        CellToInteger("15.5");
        ADD_FAILURE();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "'15.5' is not a valid integer value");
    }
    try {
        // The decimal separator of a cell is the point, so a comma makes the text invalid instead
        // of being read as 1.5.
        CellToReal("1,5");
        ADD_FAILURE();
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "'1,5' is not a valid floating point value");
    }
}

TEST(EtcListFile, ExportHasTheHeadingAndNoLineEndAfterTheLastRow) {
    // Row numbers are made by the export and start at 1. An empty output keeps its comma, so the
    // exposure stays in the third column.
    EXPECT_EQ(EtcListText({{"12.5", "100"}, {"", "200"}}), "No.,CCD Output,ExposureTime(us)\r\n1,12.5,100\r\n2,,200");
}

TEST(EtcListFile, ReadsRowsWithOrWithoutHeadingAndLineEnds) {
    // The three texts hold the same two rows. The second begins with a UTF-8 byte order mark, ends
    // its lines with LF alone and has empty and blank lines between the rows. The third has a
    // different heading, a row number out of sequence and an exposure in hexadecimal: $C8 is 12 *
    // 16 + 8 = 200.
    for (const char *text : {"No.,CCD Output,ExposureTime(us)\r\n1,12.5,100\r\n2,25,200",
                             "\xEF\xBB\xBF"
                             "1,12.5,100\n\n  \n2 , 25 ,200\n",
                             "x,a,b\r\n1,12.5,100\r\n9,25,$C8"}) {
        const auto rows = ReadEtcList(text);
        ASSERT_EQ(rows.size(), 2u) << text;
        EXPECT_EQ(rows[0].Output, 12.5);
        EXPECT_EQ(rows[0].Exposure, 100);
        EXPECT_EQ(rows[1].Output, 25);
        EXPECT_EQ(rows[1].Exposure, 200);
    }
}

TEST(EtcListFile, RefusesWhatIsNoList) {
    struct Case {
        std::string Text;
        const char *Message;
    };
    // A wrong number of fields gives the message with "Format!,", a field that cannot be read the
    // one with "Format,". The exposure must be a whole number and the output finite, so 1.5, NAN
    // and 1e999 are refused. The single byte E9 comes back in the message as the two UTF-8 bytes
    // C3 A9.
    const Case cases[] = {
        {"1,100,1000\r\n2,200", "Error Data File Format!, \"2,200\"!"},
        {"1,100,1000,5", "Error Data File Format!, \"1,100,1000,5\"!"},
        {"1,abc,100", "Error Data File Format, \"1,abc,100\"!"},
        {"1,100,1.5", "Error Data File Format, \"1,100,1.5\"!"},
        {"1,NAN,100", "Error Data File Format, \"1,NAN,100\"!"},
        {"1,1e999,100", "Error Data File Format, \"1,1e999,100\"!"},
        {"No.,CCD Output,ExposureTime(us)\r\n", "The file holds no exposure list."},
        {"", "The file holds no exposure list."},
        {"1,\xE9,100", "Error Data File Format, \"1,\xC3\xA9,100\"!"},
    };
    for (const Case &c : cases) {
        try {
            ReadEtcList(c.Text);
            ADD_FAILURE() << c.Text;
        } catch (const EtcListFormatError &e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
    }
    std::string many;
    // The loop includes 1000 and so builds 1001 rows, each valid by itself; the list is refused
    // for its length.
    for (int i = 0; i <= 1000; ++i) many += "1,2,3\n";
    EXPECT_THROW(ReadEtcList(many), EtcListFormatError);
}

class CoefficientViewTest : public SpectrometerTest {};

TEST_F(CoefficientViewTest, AicExportMatchesTheGoldenFile) {
    // The device's data are set before Make, which builds the spectrometer from them.
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    EXPECT_THAT(AicCoefficientView(s.get()).Rows, ElementsAre(std::array<std::string, 2>{"Index", "Coeff"}));
    ASSERT_EQ(s->SetAICCalPara({true, 1, {0.5, 1.25e-6, 320.5, -2}}), 0);
    const auto view = AicCoefficientView(s.get());
    EXPECT_EQ(view.Unit, "mW/(cm^2*nm)");
    EXPECT_EQ(AicCoefficientText(*s, view), Golden("aic_coefficients.txt"));
}

TEST_F(CoefficientViewTest, AicExportOfA2048PixelDeviceHas2051Lines) {
    Quellan.AICValid = true;
    auto s = Make();
    const std::string text = AicCoefficientText(*s, AicCoefficientView(s.get()));
    const auto lines = kv::SplitLines(text);
    // Two lines come before the table, which has its own heading row and 2048 pixel rows: 2 + 1 +
    // 2048 = 2051. Pixels count from 0, so the last row is 2047.
    ASSERT_EQ(lines.size(), 2u + 2049);
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_EQ(lines.back(), "2047\t1\t");
}

TEST_F(CoefficientViewTest, EtcExportMatchesTheGoldenFile) {
    Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    auto s = Make();
    const auto view = EtcCoefficientView(s.get());
    EXPECT_EQ(view.Slope, "0.2");
    EXPECT_EQ(EtcCoefficientText(*s, view), Golden("etc_coefficients.txt"));
    // The change reaches only a spectrometer made after it, hence the second Make. That
    // spectrometer is gone when the statement ends, and the view is read afterwards.
    Quellan.ETC.Valid = 0;
    const auto none = EtcCoefficientView(Make().get());
    EXPECT_TRUE(none.Slope.empty());
    EXPECT_TRUE(none.Coefs.empty());
}

TEST_F(CoefficientViewTest, WavelengthTextsWithAndWithoutACalibration) {
    // Without a calibration both groups of four coefficients show 1, 0, 0, 0.
    EXPECT_THAT(WavCoefficientTexts(Make().get()), ElementsAre("1", "0", "0", "0", "1", "0", "0", "0"));
    Quellan.HasWavCal = true;
    Quellan.WavCoefs = {341.27, 0.1403, -6.9e-6, -1.2e-10, -2432.5, 7.1, 0.0021, 1e-7};
    EXPECT_THAT(WavCoefficientTexts(Make().get()),
                ElementsAre("341.27", "0.1403", "-6.9E-6", "-1.2E-10", "-2432.5", "7.1", "0.0021", "1E-7"));
}

TEST(WavCoefficients, OnlyFiniteNumbersAreTaken) {
    EXPECT_EQ(WavCoefficientValue(" 0.25 "), 0.25);
    // Words for NaN and infinity are refused, and so is 1e999, which is well formed but too large
    // for a double.
    for (const char *bad : {"", "abc", "NAN", "INF", "-inf", "1,5", "1e999"})
        EXPECT_FALSE(WavCoefficientValue(bad)) << bad;
    EXPECT_EQ(InvalidWavCoefficient("A2", "abc"), "The value \"abc\" of A2 is not a finite number.");
    std::array<std::string, 8> texts{"1", "2", "3", "4", "5", "6", "7", "8"};
    // The first four texts fill A and the last four fill B, so A[3] comes from "4" and B[0] from
    // "5".
    const auto para = WavCalibFromTexts(texts);
    ASSERT_TRUE(para);
    EXPECT_EQ(para->Valid, 1);
    EXPECT_EQ(para->A[3], 4);
    EXPECT_EQ(para->B[0], 5);
    // One unreadable text refuses the whole set; no partly filled calibration is returned.
    texts[5] = "x";
    EXPECT_FALSE(WavCalibFromTexts(texts));
}

} // namespace
} // namespace lumeris::test
