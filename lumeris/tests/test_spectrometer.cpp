/*
 * Checks that a spectrometer object stays in step with a device it reaches through a library,
 * whose place is taken here by the scripted double Quellan. A test sets what Quellan will report
 * or answer, calls Make, which runs the whole start-up sequence, and then compares the object's
 * fields, the calls and values Quellan recorded, and the messages gathered in Posted. Device
 * properties such as PixelCount have to be set before Make, because the arrays get their size
 * there. Creation posts messages too, so tests that count those of later calls clear Posted first.
 */
#include "spectrometer_fixture.h"

#include "kv_text_files.h"

#include <fstream>

namespace lumeris::test {
namespace {

using ::testing::ElementsAre;

TEST_F(SpectrometerTest, CreateReadsTheDeviceAndPushesTheDefaults) {
    auto s = Make();
    EXPECT_EQ(s->PixelCount, 2048);
    EXPECT_EQ(s->DeviceDir, AppData / "LYN-2048E_13-0001" / "");
    EXPECT_TRUE(std::filesystem::is_directory(s->DeviceDir));
    // ElementsAre compares the complete list in order, so an additional, missing or moved library
    // call fails. The property comes first, the calibrations follow, and the settings are sent
    // last.
    EXPECT_THAT(Quellan.Calls,
                ElementsAre("GetDeviceProperty", "GetDeviceCalibrationNotes", "GetDeviceCalibrationReport",
                            "GetDeviceSpectrometerWavCalPara", "GetDeviceSpectrometerETCCalPara",
                            "GetDeviceSpectrometerRRCCalPara", "GetDeviceSpectrometerAICCalPara", "SetDeviceWorkMode",
                            "SetDeviceExposureTime", "SetDeviceSpectrometerETCStatus",
                            "SetDeviceSpectrometerRRCStatus"));
    EXPECT_THAT(Quellan.ExposuresSent, ElementsAre(100)); // 10 x the minimum
    EXPECT_EQ(s->Exposure, 100);
    EXPECT_EQ(s->AverageCount, 1);
    EXPECT_EQ(s->TvRLightSource, 1);
    EXPECT_FALSE(s->CIESettingChanged);
    // Without a wavelength calibration the axis is the pixel index.
    EXPECT_EQ(s->Wavelengths[0], 0);
    EXPECT_EQ(s->Wavelengths[2047], 2047);
    // Without a calibration there are no nanometres to choose from, and both ends of a colour
    // range stay at 0.
    EXPECT_EQ(s->TvRRangeStart, 0);
    EXPECT_EQ(s->AbsRangeEnd, 0);
    for (const auto &series : s->Series) EXPECT_EQ(series.AbsIrrad.size(), 2048u);
}

TEST_F(SpectrometerTest, CreateFailuresRaiseTheirMessages) {
    // The library refuses the property, without which nothing else can be set up, so creation
    // throws. The text is compared letter for letter, its spelling included.
    Quellan.PropertyResult = -1;
    try {
        Make();
        FAIL() << "created without a property";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Cannot Initilize Spectrometer 1");
    }
    Quellan.PropertyResult = 1;
    // Puts a plain file at the path of the device folder, which makes creating that folder fail on
    // any account, even one with full rights.
    std::filesystem::remove_all(AppData / "LYN-2048E_13-0001");
    std::ofstream(AppData / "LYN-2048E_13-0001") << "a file where the folder belongs";
    // A folder that cannot be made (a read-only AppData) leaves the device
    // working without one.
    const auto s = Make();
    EXPECT_TRUE(s->DeviceDir.empty());
    EXPECT_EQ(s->PixelCount, Quellan.Property.PixelCount);
}

TEST_F(SpectrometerTest, DeviceFolderNameIsSanitisedAndAbsentWithoutAppData) {
    // The slash and the space become underscores while the dots stay, so the name remains a single
    // path component and cannot lead out of AppData.
    Quellan.ModuleNo = "../x y";
    auto s = Make();
    EXPECT_EQ(s->DeviceDir, AppData / ".._x_y_13-0001" / "");
    s.reset();
    // With AppData itself gone, the device gets an empty DeviceDir and is still created.
    std::filesystem::remove_all(AppData);
    EXPECT_TRUE(Make()->DeviceDir.empty());
}

TEST_F(SpectrometerTest, ColourRangesComeFromTheAxisRoundedHalfToEven) {
    // In both cases the resulting range lies inside the axis. An axis from 339 to 1021 gives 340
    // to 1020, so the ends are not simply the nearest whole numbers.
    struct Case {
        double First, Last, Start, End;
    } cases[] = {{339.7, 1020.2, 340, 1020}, {339.0, 1021.0, 340, 1020}};
    for (const auto &c : cases) {
        Quellan.HasWavCal = true;
        // A straight line whose slope spreads the span over 2047 steps, so that pixel 0 lands on
        // First and pixel 2047 on Last.
        Quellan.WavCoefs = {c.First, (c.Last - c.First) / 2047.0, 0, 0, 0, 1, 0, 0};
        auto s = Make();
        EXPECT_DOUBLE_EQ(s->Wavelengths[2047], c.Last);
        for (double v : {s->TvRRangeStart, s->AbsRangeStart, s->QuasiRangeStart}) EXPECT_EQ(v, c.Start) << c.First;
        for (double v : {s->TvRRangeEnd, s->AbsRangeEnd, s->QuasiRangeEnd}) EXPECT_EQ(v, c.End) << c.Last;
    }
}

// A wavelength calibration made while the program runs: a colour range
// that the new axis cannot show (a device that started without a
// calibration has none at all) becomes the whole new axis, as at a start;
// a range the user chose that the new axis shows stays.
TEST_F(SpectrometerTest, ColourRangesFollowACalibrationMadeWhileRunning) {
    constexpr double Unset = 0;
    // A single end outside the new axis discards the whole range. In the last case 310 lies below
    // 339.7, so the valid 700 goes as well and the range becomes 340 to 1020; 1100 does the same
    // to the Abs range.
    struct Case {
        bool StartCalibrated;                                      // on 300..1323.5 nm
        double TvRStart, TvREnd, AbsStart, AbsEnd;                 // chosen before
        double WantTvRStart, WantTvREnd, WantAbsStart, WantAbsEnd; // on 339.7..1020.2 nm
    } cases[] = {
        {false, Unset, Unset, Unset, Unset, 340, 1020, 340, 1020},
        {true, 400, 700, 450, 650, 400, 700, 450, 650},
        {true, 310, 700, 450, 1100, 340, 1020, 340, 1020},
    };
    for (const auto &c : cases) {
        Quellan.HasWavCal = c.StartCalibrated;
        Quellan.WavCoefs = {300, 0.5, 0, 0, -600, 2, 0, 0};
        auto s = Make();
        if (c.StartCalibrated) {
            // The chosen ranges must be accepted on the old axis first, otherwise the case would
            // test the defaults. Even 1100 fits there, since 300 + 0.5 * 2047 = 1323.5.
            ASSERT_EQ(s->SetTvRRange(c.TvRStart, c.TvREnd), 1);
            ASSERT_EQ(s->SetAbsRange(c.AbsStart, c.AbsEnd), 1);
        } else {
            EXPECT_EQ(s->TvRRangeStart, Unset);
            EXPECT_EQ(s->AbsRangeEnd, Unset);
        }
        Quellan.HasWavCal = true;
        // The new axis runs from 339.7 to 339.7 + 680.5 = 1020.2 nm.
        ASSERT_EQ(s->SaveWavCalPara({1, {339.7, 680.5 / 2047.0, 0, 0}, {-1, 3, 0, 0}}), 1);
        const std::string where = std::to_string(c.TvRStart) + ".." + std::to_string(c.AbsEnd);
        EXPECT_EQ(s->TvRRangeStart, c.WantTvRStart) << where;
        EXPECT_EQ(s->TvRRangeEnd, c.WantTvREnd) << where;
        EXPECT_EQ(s->AbsRangeStart, c.WantAbsStart) << where;
        EXPECT_EQ(s->AbsRangeEnd, c.WantAbsEnd) << where;
        // The quasi range has no expectation of its own: it follows the Abs range, not the TvR
        // range.
        EXPECT_EQ(s->QuasiRangeStart, c.WantAbsStart) << where;
        EXPECT_EQ(s->QuasiRangeEnd, c.WantAbsEnd) << where;
    }
}

TEST_F(SpectrometerTest, WavelengthCalibrationFillsAxisAndSteps) {
    auto s = Make();
    Posted.clear();
    // A record marked as not valid is answered with -1 and leaves the axis alone, so pixel 10
    // still reads 10.
    TWavCalibPara invalid{0, {500, 2, 0, 0}, {}};
    EXPECT_EQ(s->SetWavCalPara(invalid), -1);
    EXPECT_EQ(s->Wavelengths[10], 10);
    TWavCalibPara p{1, {300, 0.5, 0.001, 0}, {0, 1, 0, 0}};
    EXPECT_EQ(s->SetWavCalPara(p), 0);
    // The polynomial at pixel 10: 300 + 0.5 * 10 + 0.001 * 100 = 305.1.
    EXPECT_DOUBLE_EQ(s->Wavelengths[10], 300 + 5 + 0.1);
    EXPECT_DOUBLE_EQ(s->WavelengthSteps[10], std::abs(s->Wavelengths[11] - s->Wavelengths[10]));
    // The last pixel has no right-hand neighbour and takes over the step of the one before it.
    EXPECT_EQ(s->WavelengthSteps[2047], s->WavelengthSteps[2046]);
    // Two messages for two calls: the refused record is announced as well as the accepted one.
    EXPECT_EQ(PostedCount(WM_WAVCAL_CHANGED), 2u);
}

// The smallest sensors test the edge of the step calculation. One pixel has no neighbour at all
// and gets 0; with two, the second copies the first step of 3 nm.
TEST_F(SpectrometerTest, StepsOfTinySensors) {
    for (int pixels : {1, 2}) {
        Quellan.Property.PixelCount = pixels;
        auto s = Make();
        s->SetWavCalPara({1, {400, 3, 0, 0}, {}});
        for (double step : s->WavelengthSteps) EXPECT_EQ(step, pixels == 1 ? 0.0 : 3.0);
    }
}

TEST_F(SpectrometerTest, ExposureIsClampedAndTheLibrarysValueKept) {
    auto s = Make();
    struct Case {
        // Three values can differ: what was asked, what was sent after clamping to 10..65000000,
        // and what the library reports as set. For 12345 the object keeps 12340, the value the
        // device really uses.
        std::int32_t Asked, Sent, Kept;
    } cases[] = {{65000001, 65000000, 65000000}, {0, 10, 10}, {12345, 12345, 12340}};
    for (const auto &c : cases) {
        s->SetExposureTime(c.Asked);
        EXPECT_EQ(Quellan.ExposuresSent.back(), c.Sent);
        EXPECT_EQ(s->Exposure, c.Kept);
    }
    // After a refusal the exposure stays at the last value the library confirmed.
    Quellan.SetterResult = -1;
    EXPECT_EQ(s->SetExposureTime(5000), -1);
    EXPECT_EQ(s->Exposure, 12340);
}

TEST_F(SpectrometerTest, SettersStoreOnlyWhatTheLibraryAccepted) {
    auto s = Make();
    s->SetAverageFrameNum(8);
    s->SetWorkMode(1);
    EXPECT_EQ(s->SetAutoDarkStatus(true), 1);
    EXPECT_EQ(s->SetETCStatus(true), 1);
    // Accepting the call is not enough: the object takes the state the library reports back, so
    // RRCStatus stays false and SoftBlackLevel 0.
    s->SetRRCStatus(true);    // the library never applies RRC
    s->SetSoftBlackLevel(12); // nor a soft black level
    std::uint8_t in = 0;
    s->SetGPIOInOut(0x81, in);
    EXPECT_EQ(s->AverageCount, 8);
    EXPECT_EQ(s->WorkMode, 1);
    EXPECT_TRUE(s->AutoDark);
    EXPECT_TRUE(s->ETCStatus);
    EXPECT_FALSE(s->RRCStatus);
    EXPECT_EQ(s->SoftBlackLevel, 0);
    EXPECT_EQ(in, 0x5A);
    EXPECT_EQ(s->GPIOOut, 0x81);

    // Refusals act differently on numbers and switches. The average count keeps its 8, while
    // AutoDark and ETCStatus, both true before, drop to false when the library declines.
    Quellan.SetterResult = -1;
    s->SetAverageFrameNum(3);
    EXPECT_EQ(s->AverageCount, 8);
    EXPECT_EQ(s->SetAutoDarkStatus(true), -1);
    EXPECT_FALSE(s->AutoDark);
    Quellan.SetterResult = -2;
    s->SetETCStatus(true);
    EXPECT_FALSE(s->ETCStatus);
}

TEST_F(SpectrometerTest, ColourRangeSettersRefuseWhatTheAxisCannotShow) {
    UseNanometrePixels(500); // 360..859 nm
    auto s = Make();
    struct Case {
        double Start, End;
        int Result;
    } cases[] = {{500, 400, 1},  {500, 400, -1}, {500, 500, -1}, {350, 700, -1},
                 {400, 900, -1}, {NAN, 700, -1}, {400, 700, 1}};
    // The cases run on one object, so the range accepted last, 400 to 700, is the one left for the
    // checks below. NAN needs a case because comparisons with it are false, and a test for "too
    // low" or "too high" would let it through.
    for (const auto &c : cases) EXPECT_EQ(s->SetTvRRange(c.Start, c.End), c.Result) << c.Start << " " << c.End;
    EXPECT_EQ(s->TvRRangeStart, 400);
    EXPECT_TRUE(s->CIESettingChanged);

    // A refused Abs range still carries the old one into the quasi range.
    s->QuasiRangeStart = s->QuasiRangeEnd = 0;
    EXPECT_EQ(s->SetAbsRange(100, 200), -1);
    EXPECT_EQ(s->QuasiRangeStart, s->AbsRangeStart);
    EXPECT_EQ(s->QuasiRangeEnd, s->AbsRangeEnd);
    EXPECT_EQ(s->SetAbsRange(450, 650), 1);
    EXPECT_EQ(s->QuasiRangeStart, 450);
    // The axis does show 500 to 600, yet the call returns -1 and the quasi range keeps the end it
    // got from the Abs range.
    EXPECT_EQ(s->SetQuasiSpectralRange(500, 600), -1);
    EXPECT_EQ(s->QuasiRangeEnd, 650);
}

TEST_F(SpectrometerTest, DarkDataGoesToTheLibraryAndToItsFile) {
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    Files.DarkFileName = (AppData / "drk.txt").string();
    const std::vector<double> dark{1, 2.5, -3, 4};
    // The second argument asks for the file as well. Its five lines for four pixels are one
    // leading line and the values, so index 2 holds the second value, 2.5.
    s->SetDarkData(dark, true);
    EXPECT_TRUE(s->DarkValid);
    EXPECT_EQ(Posted.back(), std::make_pair(WM_DARKDATA_CHANGED, std::intptr_t{1}));
    const auto lines = kv::ReadTextLines(Files.DarkFileName);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], " 2.50000000000000E+0000");

    // When the library refuses the dark data, the object still holds the new values but marks them
    // as not valid, and the message carries 0 instead of 1.
    Quellan.DarkDataResult = -1;
    s->SetDarkData(std::vector<double>{9, 9, 9, 9}, false);
    EXPECT_FALSE(s->DarkValid);
    EXPECT_EQ(s->Dark[0], 9);
    EXPECT_EQ(Posted.back(), std::make_pair(WM_DARKDATA_CHANGED, std::intptr_t{0}));
}

TEST_F(SpectrometerTest, ShortReferenceOrDarkDataFailWithTheirMessages) {
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    s->SetRefData(std::vector<double>{1, 2, 3, 4}, false);
    EXPECT_TRUE(s->RefValid);
    EXPECT_EQ(Posted.back(), std::make_pair(WM_REFDATA_CHANGED, std::intptr_t{1}));
    try {
        // Two values for four pixels. The good reference set before is not kept: RefValid drops to
        // false and the array is filled with 65535, so no mixture of old and new values remains.
        s->SetRefData(std::vector<double>{1, 2}, false);
        FAIL();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Set reference data for spectromter 1 failed");
    }
    EXPECT_FALSE(s->RefValid);
    EXPECT_THAT(s->Ref, ElementsAre(65535, 65535, 65535, 65535));
    EXPECT_THROW(s->SetDarkData(std::vector<double>{1}, false), std::runtime_error);
    EXPECT_FALSE(s->DarkValid);
}

TEST_F(SpectrometerTest, CalibrationRecordsAreCheckedBeforeTheyAreCopied) {
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    Posted.clear();
    // A degree of 21 is more than the record can hold, so it has to be refused before any
    // coefficient is copied.
    TETCCalibPara etc{1, 2.0, 21, {}};
    EXPECT_THROW(s->SetETCCalPara(etc), std::out_of_range);
    etc.Degree = 3;
    etc.Coefs[2] = 7;
    EXPECT_EQ(s->SetETCCalPara(etc), 0);
    EXPECT_EQ(s->ETCCalPara.Coefs[2], 7);
    // Two coefficients for four pixels throw when the record claims to be valid. The same lists
    // marked as not valid give -1, so the flag is looked at before the length.
    EXPECT_THROW(s->SetAICCalPara({true, 1, {1, 2}}), std::out_of_range);
    EXPECT_EQ(s->SetAICCalPara({false, 1, {1, 2}}), -1);
    EXPECT_EQ(PostedCount(WM_AICPARA_CHANGED), 1u);
    // The count promises two pairs but the second list has one entry. Table data of this kind is
    // answered with -1, not with an exception, and so is an empty table.
    EXPECT_EQ(s->SetETCCalData({2, {1, 2}, {10}}), -1);
    EXPECT_EQ(s->SetETCCalData({0, {}, {}}), -1);
}

TEST_F(SpectrometerTest, SavesHandTheStoredCopyToTheLibrary) {
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    // A record marked as not valid is turned away by the object itself, so the library never sees
    // the call.
    EXPECT_EQ(s->SaveWavCalPara({0, {}, {}}), -1);
    EXPECT_FALSE(Quellan.Called("SaveDeviceSpectrometerWavCalPara"));
    EXPECT_EQ(s->SaveWavCalPara({1, {1, 2, 3, 4}, {5, 6, 7, 8}}), 1);
    // The library gets one flat list, the four A coefficients followed by the four B coefficients.
    EXPECT_THAT(Quellan.LastSavedWavCoefs, ElementsAre(1, 2, 3, 4, 5, 6, 7, 8));
    // Five coefficients for four pixels: the surplus 99 is cut off, and the library is told 4.
    EXPECT_EQ(s->SaveAICCalPara({true, 2, {1, 1, 1, 1, 99}}), 1);
    EXPECT_EQ(Quellan.LastSavedAICCount, 4);
    EXPECT_EQ(s->SaveETCCalData({2, {1, 2}, {100, 200}}), 1);
    EXPECT_EQ(Quellan.LastSavedETCDataCount, 2);
    // A count of 3 with lists of two entries is stopped before the library; the call count below
    // stays at 1 from the save that succeeded.
    EXPECT_EQ(s->SaveETCCalData({3, {1, 2}, {100, 200}}), -1);
    EXPECT_EQ(Quellan.CallCount("SaveDeviceSpectrometerETCCalData"), 1u);
}

TEST_F(SpectrometerTest, ARefusedSaveLeavesTheCopyAsTheDeviceHoldsIt) {
    Quellan.Property.PixelCount = 4;
    auto s = Make();
    // Stores a good copy of four calibrations while the library still accepts them, so that the
    // refused saves have something to destroy.
    ASSERT_EQ(s->SaveWavCalPara({1, {400, 0.5, 0, 0}, {-800, 2, 0, 0}}), 1);
    ASSERT_EQ(s->SaveETCCalPara({1, 2.0, 2, {1, 0.5}}), 1);
    ASSERT_EQ(s->SaveAICCalPara({true, 1, {1, 1, 1, 1}}), 1);
    ASSERT_EQ(s->SaveETCCalData({2, {1, 2}, {100, 200}}), 1);
    // The axis is derived from the coefficients, so it is compared too: restoring the coefficients
    // alone would leave the two out of step.
    const std::vector<double> wavelengths = s->Wavelengths;

    Quellan.SaveResult = -1;
    Posted.clear();
    EXPECT_EQ(s->SaveWavCalPara({1, {300, 0.25, 0, 0}, {-1200, 4, 0, 0}}), -1);
    EXPECT_EQ(s->SaveETCCalPara({1, 16.0, 3, {0, 1, 0.1}}), -1);
    EXPECT_EQ(s->SaveAICCalPara({true, 2, {9, 9, 9, 9}}), -1);
    EXPECT_EQ(s->SaveETCCalData({3, {1, 2, 3}, {100, 200, 300}}), -1);
    EXPECT_EQ(s->WavCalPara.A[0], 400);
    EXPECT_EQ(s->Wavelengths, wavelengths);
    EXPECT_EQ(s->ETCCalPara.Slope, 2.0);
    EXPECT_EQ(s->ETCCalPara.Degree, 2);
    EXPECT_EQ(s->AICCalPara.UnitIndex, 1);
    EXPECT_THAT(s->AICCalPara.Coefs, ElementsAre(1, 1, 1, 1));
    EXPECT_EQ(s->ETCCalData.Count, 2);
    EXPECT_TRUE(Posted.empty()) << "nothing changed, nothing to redraw";
}

TEST_F(SpectrometerTest, WhatTheLibraryReportedOfTheCalibrationBecomesOneMessage) {
    EXPECT_EQ(Make()->CalibrationMessage, "");
    // The first line of the report is the path of the file and gets a label in the message; the
    // lines after it are passed on in their order.
    Quellan.CalibrationReport = "/w/AppData/LYN_1/CalibrationPara.xml\nslice 1: WAVELENGTH: no coefs_a0 element\n"
                                "The ETC table in /w/AppData/LYN_1/CalibrationPara.xml is not used";
    const std::string message = Make()->CalibrationMessage;
    EXPECT_NE(message.find("Calibration file: /w/AppData/LYN_1/CalibrationPara.xml\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\nslice 1: WAVELENGTH: no coefs_a0 element\nThe ETC table in "), std::string::npos)
        << message;
}

// A load that went as stored but has something to say (which copy is in
// use) is information, not a failure.
TEST_F(SpectrometerTest, WhatTheLibraryToldOfASoundLoadIsANoteNotAFailure) {
    EXPECT_EQ(Make()->CalibrationNote, "");
    // Notes and reports arrive by separate library calls and end in separate fields, so a note
    // must leave CalibrationMessage empty.
    Quellan.CalibrationNotes = "F\nThe wavelength calibration in the device differs from the file F.";
    auto s = Make();
    EXPECT_EQ(s->CalibrationMessage, "");
    EXPECT_EQ(s->CalibrationNote,
              "The calibration of spectrometer " + s->ModuleNo + " " + s->SerialNo +
                  ":\nCalibration file: F\nThe wavelength calibration in the device differs from the file F.");
}

TEST_F(SpectrometerTest, DeviceCalibrationsAreReadAtCreation) {
    Quellan.Property.PixelCount = 4;
    Quellan.AICValid = true;
    Quellan.AICUnit = 2;
    // The double gives one coefficient for the whole sensor, so it is expected at each of the four
    // pixels.
    Quellan.AICCoef = 0.25;
    Quellan.ETC = {1, 1.5, 2, {0.5, 0.25}};
    auto s = Make();
    EXPECT_TRUE(s->AICCalPara.Valid);
    EXPECT_EQ(s->AICCalPara.UnitIndex, 2);
    EXPECT_THAT(s->AICCalPara.Coefs, ElementsAre(0.25, 0.25, 0.25, 0.25));
    EXPECT_TRUE(s->ETCCalPara.Valid);
    EXPECT_EQ(s->ETCCalPara.Coefs[1], 0.25);
    EXPECT_FALSE(s->RRCCalPara.Valid);
    // The device has no valid RRC calibration, yet its message is posted once during creation.
    EXPECT_EQ(PostedCount(WM_RRCPARA_CHANGED), 1u);
}

TEST_F(SpectrometerTest, ReplacementOfAnotherLengthChangesNothing) {
    Quellan.Property.PixelCount = 3;
    auto s = Make();
    s->SetRawData(std::vector<double>{1, 2, 3});
    // Two values for three pixels are ignored without an exception, unlike in SetRefData, and no
    // part of the old series is overwritten.
    s->SetRawData(std::vector<double>{4, 5});
    EXPECT_THAT(s->Series[0].Raw, ElementsAre(1, 2, 3));
    s->SetAbsorbanceData(std::vector<double>{7, 8, 9});
    EXPECT_THAT(s->Series[0].Absorb, ElementsAre(7, 8, 9));
}

} // namespace
} // namespace lumeris::test
