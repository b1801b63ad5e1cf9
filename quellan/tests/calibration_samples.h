// Test support: a small sensor and one sound record of each kind, with
// comparisons for the C records.
#pragma once

#include "calibration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace quellan::test {

// Four pixels, the number of coefficients that SampleRrc and SampleAic each carry; change them
// together.
inline constexpr SensorSize SmallSensor{4, 1};

// The values mix negative numbers, a zero and exponents down to 1E-20, which a fixed number of
// decimals would round away.
inline TWavCalibPara SampleWavelength() {
    return {1, {320.5, 0.25, -1.5E-5, 2.5E-9}, {-641, 2, 0, 1E-20}};
}

// The braces zero the whole record first, so the coefficients past Degree are 0.
inline TETCCalibPara SampleEtc() {
    TETCCalibPara para{};
    para.Valid = 1;
    para.Slope = 30;
    para.Degree = 3;
    para.Coefs[0] = 0.5;
    para.Coefs[1] = 1;
    para.Coefs[2] = -0.001;
    return para;
}

// The count repeats the length of both lists, three entries each.
inline kv::TETCCalibTable SampleTable() { return {3, {100.5, 200, 400}, {10, 20, 40}}; }

inline kv::TRRCCalib SampleRrc() { return {true, {1, 0.5, 0.25, 0.125}}; }

inline kv::TAICCalib SampleAic() { return {true, 2, {0.001, 0.002, 0.003, 0.004}}; }

// Compares doubles exactly, without a tolerance, so a value that was rounded on its way through a
// file or block fails here.
inline void ExpectSame(const TWavCalibPara &Expected, const TWavCalibPara &Actual) {
    EXPECT_EQ(Actual.Valid, Expected.Valid);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Actual.A[i], Expected.A[i]) << "A" << i;
        EXPECT_EQ(Actual.B[i], Expected.B[i]) << "B" << i;
    }
}

inline void ExpectSame(const TETCCalibPara &Expected, const TETCCalibPara &Actual) {
    EXPECT_EQ(Actual.Valid, Expected.Valid);
    EXPECT_EQ(Actual.Slope, Expected.Slope);
    // Degree bounds the loop below, so a mismatch ends this function before coefficients of
    // different lengths are compared. It returns from this overload only: a calling ExpectSame
    // goes on with its other records.
    ASSERT_EQ(Actual.Degree, Expected.Degree);
    for (int i = 0; i < Expected.Degree; ++i) EXPECT_EQ(Actual.Coefs[i], Expected.Coefs[i]) << i;
}

// Vector equality covers the lengths as well as the values.
inline void ExpectSame(const kv::TETCCalibTable &Expected, const kv::TETCCalibTable &Actual) {
    EXPECT_EQ(Actual.Count, Expected.Count);
    EXPECT_EQ(Actual.Outputs, Expected.Outputs);
    EXPECT_EQ(Actual.ExposureTimes, Expected.ExposureTimes);
}

inline void ExpectSame(const kv::TSpectrometerProperty &Expected,
                       const kv::TSpectrometerProperty &Actual) {
    ExpectSame(Expected.WavCalPara, Actual.WavCalPara);
    ExpectSame(Expected.ETCCalPara, Actual.ETCCalPara);
    ExpectSame(Expected.ETCCalData, Actual.ETCCalData);
    EXPECT_EQ(Actual.RRCCalPara.Valid, Expected.RRCCalPara.Valid);
    EXPECT_EQ(Actual.RRCCalPara.Coefs, Expected.RRCCalPara.Coefs);
    EXPECT_EQ(Actual.AICCalPara.Valid, Expected.AICCalPara.Valid);
    EXPECT_EQ(Actual.AICCalPara.UnitIndex, Expected.AICCalPara.UnitIndex);
    EXPECT_EQ(Actual.AICCalPara.Coefs, Expected.AICCalPara.Coefs);
}

// The shell's status is nonzero when the program isn't found, so this is true only where xmllint
// runs.
inline bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// xmllint validates against the file's own document type; its warning about
// the relative namespace "index_1" does not fail the check.
inline bool XmllintAccepts(const std::filesystem::path &File) {
    // The quotes keep a path with spaces in one piece. A missing xmllint gives a nonzero status
    // too, so ask HaveXmllint first to tell that from a rejected document.
    const std::string command = "xmllint --valid --noout '" + File.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

} // namespace quellan::test
