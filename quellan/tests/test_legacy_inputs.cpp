// Legacy calibration inputs: the Para.Ini section, etc.cal and AIC.cal, and
// what a missing, odd or damaged one gives.
#include "legacy_inputs.h"
#include "kv_text_files.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quellan {
namespace {

// Checks the readers of the old calibration files: a test writes a file into a temporary folder,
// reads it and looks at both the record and the list of problems. A missing file is no problem and
// gives defaults or an invalid record, while a bad value makes the whole record invalid and adds
// one problem. The readers append to the list, so one list can serve several reads. File and
// section names match in any letter case, as the mixed spellings here show.
constexpr std::string_view Device = "LYN-2048E_13-0001";

// Replaces the whole file, so a test can write the same name several times.
void Write(const std::filesystem::path &File, const std::string &Text) {
    kv::WriteFileAtomically(File, Text);
}

TEST(LegacyParaIni, CoefficientsOfTheDeviceSection) {
    kv::test::TempFolder dir;
    // The unit for AIC comes from [COMMON], the coefficients from the device's own section.
    Write(dir / "Para.Ini",
          "[COMMON]\r\nyaxis_unit_0=2\r\n[lyn-2048e_13-0001]\r\n"
          "coefs_a0=320.5\r\ncoefs_a1=0.25\r\ncoefs_b0=-641\r\ncoefs_b3=1E-9\r\n");
    std::vector<std::string> problems;
    const LegacyParaIni ini = ReadLegacyWavelength(dir.path(), Device, problems);
    EXPECT_EQ(ini.Wavelength.Valid, 1);
    EXPECT_EQ(ini.Wavelength.A[0], 320.5);
    EXPECT_EQ(ini.Wavelength.A[1], 0.25);
    // Once the section exists, a coefficient it does not name is 0.
    EXPECT_EQ(ini.Wavelength.A[2], 0);
    EXPECT_EQ(ini.Wavelength.B[0], -641);
    EXPECT_EQ(ini.Wavelength.B[3], 1E-9);
    EXPECT_EQ(ini.AicUnit, 2);
    EXPECT_TRUE(problems.empty());
}

TEST(LegacyParaIni, ValidOnlyWhenA0IsNotOne) {
    kv::test::TempFolder dir;
    std::vector<std::string> problems;
    // Missing file: the defaults.
    LegacyParaIni ini = ReadLegacyWavelength(dir.path(), Device, problems);
    EXPECT_EQ(ini.Wavelength.Valid, 0);
    EXPECT_EQ(ini.Wavelength.A[0], 1);
    EXPECT_EQ(ini.Wavelength.B[0], 1);
    EXPECT_EQ(ini.AicUnit, 0);

    // A0 = 1 is also the default for a missing file, so it means "not calibrated" even beside a
    // real A1.
    Write(dir / "para.ini", "[LYN-2048E_13-0001]\ncoefs_a0=1\ncoefs_a1=0.5\n");
    EXPECT_EQ(ReadLegacyWavelength(dir.path(), Device, problems).Wavelength.Valid, 0);
    EXPECT_TRUE(problems.empty());
}

TEST(LegacyParaIni, NonFiniteCoefficientIsRefused) {
    kv::test::TempFolder dir;
    // A0 alone would make this valid; the infinite B2 spoils the whole record.
    Write(dir / "PARA.INI", "[LYN-2048E_13-0001]\ncoefs_a0=320.5\ncoefs_b2=INF\n");
    std::vector<std::string> problems;
    EXPECT_EQ(ReadLegacyWavelength(dir.path(), Device, problems).Wavelength.Valid, 0);
    EXPECT_EQ(problems.size(), 1u);
}

TEST(LegacyEtc, DefaultsAroundTheMaxima) {
    kv::test::TempFolder dir;
    Write(dir / "etc.cal", "[COMMON]\r\nMaxiumET=2000\r\nMaxiumCCDOP=60000\r\n");
    std::vector<std::string> problems;
    const TETCCalibPara etc = ReadLegacyEtc(dir.path(), problems);
    // Slope is MaxiumCCDOP / MaxiumET, here 60000 / 2000 = 30.
    EXPECT_EQ(etc.Slope, 30);
    EXPECT_EQ(etc.Degree, 3);
    EXPECT_EQ(etc.Coefs[0], 0);
    // With no coefficients in the file the polynomial is the identity, 0 + 1x.
    EXPECT_EQ(etc.Coefs[1], 1);
    EXPECT_EQ(etc.Coefs[2], 0);
    EXPECT_EQ(etc.Valid, 0); // A0 is 0
    EXPECT_TRUE(problems.empty());
}

TEST(LegacyEtc, ValidPolynomial) {
    kv::test::TempFolder dir;
    Write(dir / "ETC.CAL", "[COMMON]\nMaxiumET=0\nMaxiumCCDOP=5\nPolyDegree=4\n"
                           "A0=0.5\nA1=2\nA3=-1E-6\nA4=99\n");
    std::vector<std::string> problems;
    const TETCCalibPara etc = ReadLegacyEtc(dir.path(), problems);
    EXPECT_EQ(etc.Valid, 1);
    EXPECT_EQ(etc.Slope, 5); // MaxiumET 0 counts as 1
    // The degree counts coefficients and is not the highest power: 4 covers A0 to A3, so A4=99 is
    // dropped.
    EXPECT_EQ(etc.Degree, 4);
    EXPECT_EQ(etc.Coefs[0], 0.5);
    EXPECT_EQ(etc.Coefs[1], 2);
    EXPECT_EQ(etc.Coefs[2], 0);
    EXPECT_EQ(etc.Coefs[3], -1E-6);
    EXPECT_EQ(etc.Coefs[4], 0); // beyond the degree
}

TEST(LegacyEtc, OutOfRangeOrNonFiniteIsRefused) {
    // Each text has a usable A0 and exactly one fault, so the fault alone explains both the
    // invalid record and the single problem.
    for (const char *text :
         {"PolyDegree=21\nA0=1\n", "PolyDegree=-1\nA0=1\n", "PolyDegree=255\nA0=1\n",
          "A0=1\nA2=NAN\n", "A0=1\nMaxiumCCDOP=INF\n"}) {
        kv::test::TempFolder dir;
        Write(dir / "etc.cal", std::string("[COMMON]\n") + text);
        std::vector<std::string> problems;
        EXPECT_EQ(ReadLegacyEtc(dir.path(), problems).Valid, 0) << text;
        EXPECT_EQ(problems.size(), 1u) << text;
    }
}

TEST(LegacyAic, ValuesAfterATimeStamp) {
    kv::test::TempFolder dir;
    // The time stamp line is skipped, and leading blanks and a four-digit exponent are accepted.
    Write(dir / "aic.CAL", "2019-05-06 10:11:12\r\n 1.5E-0003\r\n2\r\n3\r\n4\r\n");
    std::vector<std::string> problems;
    const kv::TAICCalib aic = ReadLegacyAic(dir.path(), 4, 1, problems);
    EXPECT_TRUE(aic.Valid);
    EXPECT_EQ(aic.UnitIndex, 1);
    EXPECT_EQ(aic.Coefs, (std::vector<double>{1.5E-3, 2, 3, 4}));
    EXPECT_TRUE(problems.empty());
}

TEST(LegacyAic, MissingBadOrWithoutUnit) {
    kv::test::TempFolder dir;
    std::vector<std::string> problems;
    EXPECT_FALSE(ReadLegacyAic(dir.path(), 4, 0, problems).Valid); // missing: quietly
    EXPECT_TRUE(problems.empty());

    // The reader wants four finite numbers; a word in place of one refuses the file.
    Write(dir / "AIC.cal", "1\n2\nx\n4\n");
    EXPECT_FALSE(ReadLegacyAic(dir.path(), 4, 0, problems).Valid);
    Write(dir / "AIC.cal", "1\n2\nNAN\n4\n");
    EXPECT_FALSE(ReadLegacyAic(dir.path(), 4, 0, problems).Valid);
    Write(dir / "AIC.cal", "1\n2\n3\n4\n");
    // The file is good now and only the unit is refused: 3 has no meaning here, while 1 was
    // accepted above.
    EXPECT_FALSE(ReadLegacyAic(dir.path(), 4, 3, problems).Valid);
    EXPECT_EQ(problems.size(), 3u);
}

} // namespace
} // namespace quellan
