// The settings files "para.ini" and "pixel_mode.Ini": defaults, round trips,
// files written by the Windows program, values that cannot be used, and the
// order in which the device's settings reach the library.
#include "settings_files.h"

#include "app_globals.h"
#include "own_ini_file.h"
#include "spectrometer_fixture.h"

#include "kv_text_files.h"
#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

namespace lumeris::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

// The fixture device's own section in "para.ini". The text between the brackets is also the name
// of the device folder that DeviceFile() builds, so the two must stay alike.
constexpr const char *DeviceSection = "[LYN-2048E_13-0001]";

// CR LF lines; a last line without a line end counts.
std::vector<std::string> Lines(const std::string &Text) {
    // Only the pair CR LF ends a line; a bare LF stays inside its line and makes a comparison
    // fail. "a\r\n" gives one line, "\r\n\r\n" gives two empty ones, and an empty text gives none.
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < Text.size()) {
        // When no further line end is found, the rest of the text becomes the last line. The loop
        // condition keeps a text that does end in CR LF from adding an empty line here.
        const std::size_t end = Text.find("\r\n", from);
        if (end == std::string::npos) {
            lines.push_back(Text.substr(from));
            break;
        }
        lines.push_back(Text.substr(from, end - from));
        // Skips both characters of the line end, so the next search starts on the first character
        // of the next line.
        from = end + 2;
    }
    return lines;
}

// Every line of Part, in its order, is a line of Whole.
bool IsSubsequence(const std::vector<std::string> &Part, const std::vector<std::string> &Whole) {
    // This position only moves forward: each search begins behind the previous match. That is what
    // makes the order count, while extra lines in Whole are passed over.
    auto at = Whole.begin();
    for (const std::string &line : Part) {
        at = std::find(at, Whole.end(), line);
        if (at == Whole.end()) return false;
        // Steps past the matched line, so one line of Whole cannot answer for two equal lines of
        // Part. Two blank lines in Part need two in Whole. The return above guarantees that there
        // is something to step over.
        ++at;
    }
    return true;
}

// Shared set-up for these tests. A test prepares the files and the answers of Quellan, builds
// globals with NewGlobals(), calls LoadSettings() or SaveSettings(), and then looks at the
// globals, at the calls Quellan recorded, or at the raw file through Text(). LoadFrom() bundles
// the first steps for tests that need nothing in between.
class SettingsFilesTest : public SpectrometerTest {
  protected:
    // The pixel and wavelength numbers expected below rest on this axis: pixels 0 to 2047, with
    // pixel i at 360 + i nm. So 500 nm is pixel 140.
    SettingsFilesTest() { UseNanometrePixels(2048); }

    // Globals and a spectrometer object as start-up makes them.
    std::unique_ptr<AppGlobals> NewGlobals(bool WithSpectrometer = true) {
        // The globals live on the heap and never move, which matters because a chart's ColorSet
        // may point at a colour set inside the same object.
        auto g = std::make_unique<AppGlobals>();
        // The paths come first, because AppDataPath is handed to the spectrometer's constructor
        // below.
        g->SetPaths(Base());
        // The callback captures the fixture and appends to Posted, so the spectrometer must not
        // outlive the test. With false the pointer stays null, as when no device was found.
        if (WithSpectrometer)
            g->Spectrometer = std::make_unique<TSpectrometer>(
                1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
                TSpectrometerEnv{Quellan, [this](unsigned M, std::intptr_t W) { Posted.emplace_back(M, W); },
                                 g->RefDrkFileCtrl, g->AppDataPath});
        return g;
    }

    // Writes the two files (an empty text: no file) and loads them.
    std::unique_ptr<AppGlobals> LoadFrom(const std::string &PixelMode, const std::string &Para) {
        for (const auto &[name, text] : {std::pair{"pixel_mode.Ini", PixelMode}, {"para.ini", Para}}) {
            // The old file goes first, since the table tests call this again and again in one
            // folder. Without the removal, a case with an empty text would read the file of the
            // case before it. Removing a file that does not exist is no error.
            fs::remove(AppData / name);
            if (!text.empty()) kv::test::write_bytes(AppData / name, text);
        }
        auto g = NewGlobals();
        // An exception from here would destroy the new globals before the caller saw them. Tests
        // that expect a failure and then inspect what was loaded therefore call NewGlobals() and
        // LoadSettings() themselves.
        LoadSettings(*g);
        return g;
    }

    fs::path Base() const { return fs::path(Dir.path().toStdString()); }
    // Gives the bytes as they are on disk, so that the tests can check line ends and compare a
    // whole file.
    std::string Text(const char *Name) const { return kv::ReadFileBytes(AppData / Name); }
    // Appending an empty component makes the path end in a separator, the form in which the save
    // and load paths are kept.
    std::string DataPath() const { return (Base() / "Data" / "").string(); }
    // Defaults and fallbacks for the reference and dark files lie in this folder below AppData,
    // named after the module and serial number.
    std::string DeviceFile(const char *Name) const { return (AppData / "LYN-2048E_13-0001" / Name).string(); }
};

TEST_F(SettingsFilesTest, MissingFilesGiveTheDefaultsAndAreNotCreatedByLoading) {
    // Two empty texts mean that neither file exists, so each value below is a built-in default.
    const auto g = LoadFrom("", "");
    const TPixelModeSetting &p = g->PixelModeSetting;
    EXPECT_EQ(p.Mode, 0);
    EXPECT_EQ(g->ChartSetting.ChartTitle, "test");
    // Both charts share these defaults; only the main chart's title is checked, above.
    for (const TChartSetting *c : {&g->ChartSetting, &g->ChartSetting1}) {
        EXPECT_EQ(c->XAxisMode, 0);
        EXPECT_EQ(c->XUnit, 0);
        EXPECT_EQ(c->XMax, 1000.0);
        EXPECT_EQ(c->YAxisMode, 0);
        EXPECT_EQ(c->YMax, 65535.0);
        EXPECT_EQ(c->ColorSetNo, 1);
        // Compares addresses: the chart points at the shared default set itself, not at a copy
        // with equal colours.
        EXPECT_EQ(c->ColorSet, &DefaultColorSet);
    }
    const auto &f = g->RefDrkFileCtrl;
    // The names are filled in although neither file exists, but loading them at start stays off.
    EXPECT_EQ(f.RefFileName, DeviceFile("ref.txt"));
    EXPECT_EQ(f.DarkFileName, DeviceFile("drk.txt"));
    EXPECT_FALSE(f.LoadRefOnStart);
    EXPECT_FALSE(f.LoadDarkOnStart);
    const auto &t = g->TimeLineCtrl;
    EXPECT_EQ(t.TriggerKind, 0);
    EXPECT_EQ(t.PacerKind, 0);
    EXPECT_EQ(t.TotalCount, 1);
    EXPECT_EQ(t.SaveName, "data");
    EXPECT_EQ(t.SavePath, DataPath());
    EXPECT_EQ(t.LoadPath, DataPath());
    const auto &s = g->SmoothSetting;
    EXPECT_EQ(s.Method, 0);
    EXPECT_EQ(s.BoxCarSize, 3);
    EXPECT_EQ(s.SGDataPoints, 3);
    // The keys' default degree 3 does not fit 3 points.
    EXPECT_EQ(s.SGPolyDegree, 2);
    EXPECT_EQ(s.FFTLevel, 3);
    const TSpectrometer &d = *g->Spectrometer;
    // This is the settings' default, sent to the device on loading. The constructor alone leaves
    // 100, as the test with a refusing library shows.
    EXPECT_EQ(d.Exposure, 1000);
    EXPECT_EQ(d.AverageCount, 1);
    EXPECT_EQ(d.WorkMode, 0);
    // The file's default illuminant is E (0), not the object's A (1).
    EXPECT_EQ(d.TvRLightSource, 0);
    // Loading only reads. The files first appear when SaveSettings() runs.
    EXPECT_FALSE(fs::exists(AppData / "para.ini"));
    EXPECT_FALSE(fs::exists(AppData / "pixel_mode.Ini"));
}

TEST_F(SettingsFilesTest, FirstStartOnANewDeviceClampsTheExposureAndCreatesItsSection) {
    // The minimum lies above the default exposure of 1000, so the default itself has to be raised
    // to 3000.
    Quellan.Property.MinExposureTime = 3000;
    // A section of some other device. Its values must neither reach this spectrometer nor be
    // changed by the save.
    const std::string other = "[LYN-1024_99-0007]\r\nExposureTime=50000\r\navgNum=9\r\n";
    auto g = LoadFrom("", other);
    const TSpectrometer &d = *g->Spectrometer;
    // Looks at the last value sent only, because the constructor may have sent exposures of its
    // own before the settings were applied.
    EXPECT_EQ(Quellan.ExposuresSent.back(), 3000);
    EXPECT_EQ(d.Exposure, 3000);
    // The default, not the 9 stored for the other device.
    EXPECT_EQ(d.AverageCount, 1);
    EXPECT_FALSE(d.AutoDark || d.ETCStatus || d.RRCStatus || d.CIEFlag);
    // The stored 0..0 ranges are refused: the axis's ranges stay.
    EXPECT_EQ(d.TvRRangeStart, 360);
    EXPECT_EQ(d.TvRRangeEnd, 2406);
    EXPECT_EQ(d.AbsRangeStart, 360);
    EXPECT_EQ(d.QuasiRangeEnd, 2406);

    SaveSettings(*g);
    const std::string text = Text("para.ini");
    // The old content stays byte for byte at the head of the file, and everything new follows it.
    EXPECT_TRUE(text.starts_with(other)) << text;
    // The raised exposure is what gets stored, so the next start reads 3000 and has nothing left
    // to clamp.
    EXPECT_THAT(text, HasSubstr(std::string(DeviceSection) + "\r\nWorkMode=0\r\nExposureTime=3000\r\navgNum=1\r\n"));
    // The range written is the one in force, taken from the axis, and not the 0..0 that was
    // refused.
    EXPECT_THAT(text, HasSubstr("\r\nTvRWRangeStart=360\r\nTvRWRangeEnd=2406\r\n"));
    EXPECT_THAT(text, HasSubstr("\r\nModule=LYN-2048E_13-0001\r\n"));
}

TEST_F(SettingsFilesTest, TheDeviceSectionReachesTheLibraryInItsOrder) {
    // Sets the answer to the RRC status call. The two tests that expect RRCStatus to become true
    // both set it to 1 beforehand.
    Quellan.RRCStatusResult = 1;
    kv::test::write_bytes(AppData / "para.ini", std::string(DeviceSection) +
                                                    "\r\nWorkMode=1\r\nExposureTime=20000\r\navgNum=4\r\n"
                                                    "dark_compensate=1\r\nETC_Status_Flag=1\r\nRRC_Status_Flag=1\r\n"
                                                    "CIE_Flag=1\r\nStandardObserver=1\r\nTvRLightSource=4\r\n"
                                                    "TvRWRangeStart=400\r\nTvRWRangeEnd=700\r\n"
                                                    "Abs_Start_Wavelength=450\r\nAbs_End_Wavelength=650\r\n"
                                                    "Quasi_Spectral_Start=500\r\nQuasi_Spectral_End=600\r\n");
    // LoadFrom() would not do here: the records have to be emptied between building the
    // spectrometer and loading, so that calls made by the constructor do not mix with those made
    // by the settings.
    auto g = NewGlobals();
    Quellan.Calls.clear();
    Quellan.ExposuresSent.clear();
    LoadSettings(*g);
    // ElementsAre demands exactly these calls in this order. The CIE flag, the observer, the
    // illuminant and the wavelength ranges therefore add no call to the record; they are checked
    // in the object further down.
    EXPECT_THAT(Quellan.Calls, ElementsAre("SetDeviceWorkMode", "SetDeviceExposureTime", "SetDeviceAverageFrameNum",
                                           "SetDeviceSpectrometerAutoDarkStatus", "SetDeviceSpectrometerETCStatus",
                                           "SetDeviceSpectrometerRRCStatus"));
    // The exposure is sent once, with the stored value, and is not preceded by a default.
    EXPECT_THAT(Quellan.ExposuresSent, ElementsAre(20000));
    const TSpectrometer &d = *g->Spectrometer;
    EXPECT_EQ(d.WorkMode, 1);
    EXPECT_EQ(d.AverageCount, 4);
    EXPECT_TRUE(d.AutoDark && d.ETCStatus && d.RRCStatus && d.CIEFlag);
    EXPECT_EQ(d.StandardObserver, 1);
    EXPECT_EQ(d.TvRLightSource, 4);
    EXPECT_EQ(d.TvRRangeStart, 400);
    EXPECT_EQ(d.TvRRangeEnd, 700);
    EXPECT_EQ(d.AbsRangeStart, 450);
    EXPECT_EQ(d.AbsRangeEnd, 650);
    // The quasi-spectral range follows the Abs range, whatever was stored.
    EXPECT_EQ(d.QuasiRangeStart, 450);
    EXPECT_EQ(d.QuasiRangeEnd, 650);
    // Applying the stored CIE values leaves this flag raised, so it must not be expected to be
    // clear after a load.
    EXPECT_TRUE(d.CIESettingChanged);
}

TEST_F(SettingsFilesTest, DeviceSettingsTheLibraryRefusesKeepTheConstructorsValues) {
    // Set before LoadFrom(), so the setters already refuse while the constructor runs, not just
    // when the stored values are applied.
    Quellan.SetterResult = -1;
    const auto g = LoadFrom("", std::string(DeviceSection) + "\r\nWorkMode=1\r\nExposureTime=20000\r\navgNum=4\r\n");
    // The file asks for work mode 1, exposure 20000 and average 4. After a refusal the object must
    // keep its old values, or it would show settings that the device does not have.
    EXPECT_EQ(g->Spectrometer->WorkMode, 0);
    EXPECT_EQ(g->Spectrometer->Exposure, 100); // 10 x the minimum, set before it was refused
    EXPECT_EQ(g->Spectrometer->AverageCount, 1);
}

TEST_F(SettingsFilesTest, EveryParaFieldRoundTripsLocaleFree) {
    Quellan.RRCStatusResult = 1;
    auto g = NewGlobals();
    const std::string ref = DeviceFile("lamp ref.txt"), dark = DeviceFile("lamp drk.txt");
    // The two files must really exist. A name whose file is gone falls back to the device folder
    // and its loading is switched off, which would spoil the round trip.
    kv::test::write_bytes(ref, "1\r\n");
    kv::test::write_bytes(dark, "1\r\n");

    TChartSetting &main = g->ChartSetting;
    main.ChartTitle = "Halogen lamp, run 2";
    // The number and the pointer are set together: 3 goes with the chart's own custom set, 2 with
    // the shared twilight set. The number is what the file stores; the pointer is found again from
    // it on loading.
    main.ColorSetNo = 3;
    main.ColorSet = &g->CustomColorSet;
    g->CustomColorSet = {ColorButtonFace, MakeColor(1, 2, 3), ColorRed, ColorWhite, ColorBlack, ColorBlue, ColorGray};
    main.XUnit = 1;
    // Mode 1 is needed for the range to be stored and read. With mode 0 the limits below would not
    // come back.
    main.XAxisMode = 1;
    main.XMin = 339.7;
    main.XMax = 1020.25;
    main.YUnit = 1;
    main.YAxisMode = 1;
    main.YMin = -5.5;
    // A very small value checks that the written form keeps its digits and its magnitude, where a
    // fixed number of decimals could round it away.
    main.YMax = 1.5e-5;
    TChartSetting &bottom = g->ChartSetting1;
    bottom.ColorSetNo = 2;
    bottom.ColorSet = &TwilightColorSet;
    bottom.XUnit = 1;
    bottom.XAxisMode = 1;
    bottom.XMin = 400;
    // One third has no finite decimal form, so it shows how many digits survive. It is also less
    // than XMin, and the pair still comes back in this order: limits are not sorted or refused for
    // it.
    bottom.XMax = 1.0 / 3.0;
    bottom.YAxisMode = 1;
    bottom.YMin = 10;
    bottom.YMax = 60000.5;
    g->RefDrkFileCtrl = {true, true, ref, dark};
    g->TimeLineCtrl.TriggerKind = 2;
    g->TimeLineCtrl.PacerKind = 1;
    g->TimeLineCtrl.TotalCount = 250;
    g->TimeLineCtrl.SaveName = "lamp";
    g->TimeLineCtrl.SavePath = "/srv/spectra/save/";
    g->TimeLineCtrl.LoadPath = "/srv/spectra/load/";
    g->SmoothSetting = {1, 7, 9, 4, 42};
    // The spectrometer is changed through its setters rather than its fields, so values pass the
    // same checks as in use, and RRCStatus depends on the answer set at the top.
    TSpectrometer &s = *g->Spectrometer;
    s.SetWorkMode(1);
    s.SetExposureTime(25000);
    s.SetAverageFrameNum(8);
    s.SetAutoDarkStatus(true);
    s.SetETCStatus(true);
    s.SetRRCStatus(true);
    s.SetCIEFlag(true);
    s.SetStandardObserver(1);
    s.SetTvRLightSource(5000);
    s.SetTvRRange(400.25, 700.5);
    s.SetAbsRange(380, 780);
    {
        // While this object lives, the decimal sign is a comma. Number formatting that follows the
        // locale would write "339,7" here. Loading happens after the scope, under the usual
        // locale.
        kv::test::CommaLocale comma;
        // Without an active comma locale the save would prove nothing, so the test stops instead
        // of passing by accident.
        ASSERT_TRUE(comma.active()) << kv::test::missing_comma_locale;
        SaveSettings(*g);
    }
    EXPECT_THAT(Text("para.ini"), HasSubstr("\r\nxaxis_0_min=339.7\r\n"));

    // A second, fresh set of globals: what it holds after loading can come only from the files and
    // the defaults, not from the object that was saved.
    const auto back = NewGlobals();
    LoadSettings(*back);
    const TChartSetting &m = back->ChartSetting;
    EXPECT_EQ(m.ChartTitle, main.ChartTitle);
    EXPECT_EQ(m.ColorSetNo, 3);
    // The pointer must lead to the set inside the new globals. One that led into the saved object
    // would dangle once that object was gone.
    EXPECT_EQ(m.ColorSet, &back->CustomColorSet);
    EXPECT_EQ(back->CustomColorSet, g->CustomColorSet);
    // Colours are read for a chart only when it uses its custom set, so the bottom chart's set
    // keeps its initial value.
    EXPECT_EQ(back->CustomColorSet1, TChartColorSet{}) << "the bottom chart uses set 2";
    EXPECT_EQ(m.XUnit, 1);
    EXPECT_EQ(m.XAxisMode, 1);
    EXPECT_EQ(m.XMin, 339.7);
    EXPECT_EQ(m.XMax, 1020.25);
    EXPECT_EQ(m.YUnit, 1);
    EXPECT_EQ(m.YAxisMode, 1);
    EXPECT_EQ(m.YMin, -5.5);
    EXPECT_EQ(m.YMax, 1.5e-5);
    const TChartSetting &b = back->ChartSetting1;
    EXPECT_EQ(b.ColorSetNo, 2);
    EXPECT_EQ(b.ColorSet, &TwilightColorSet);
    EXPECT_EQ(b.XUnit, 1);
    EXPECT_EQ(b.XAxisMode, 1);
    EXPECT_EQ(b.XMin, 400);
    // Fifteen digits give 0.333333333333333, about 3.3e-16 below one third, which is within the
    // tolerance but not equal.
    EXPECT_NEAR(b.XMax, 1.0 / 3.0, 1e-15); // 15 significant digits
    EXPECT_EQ(b.YAxisMode, 1);
    EXPECT_EQ(b.YMin, 10);
    EXPECT_EQ(b.YMax, 60000.5);
    EXPECT_EQ(b.YUnit, 0) << "not stored";
    const auto &f = back->RefDrkFileCtrl;
    EXPECT_TRUE(f.LoadRefOnStart);
    EXPECT_TRUE(f.LoadDarkOnStart);
    EXPECT_EQ(f.RefFileName, ref);
    EXPECT_EQ(f.DarkFileName, dark);
    const auto &t = back->TimeLineCtrl;
    EXPECT_EQ(t.TriggerKind, 2);
    EXPECT_EQ(t.PacerKind, 1);
    EXPECT_EQ(t.TotalCount, 250);
    EXPECT_EQ(t.SaveName, "lamp");
    EXPECT_EQ(t.SavePath, "/srv/spectra/save/");
    EXPECT_EQ(t.LoadPath, "/srv/spectra/load/");
    const auto &sm = back->SmoothSetting;
    EXPECT_EQ(sm.Method, 1);
    EXPECT_EQ(sm.BoxCarSize, 7);
    EXPECT_EQ(sm.SGDataPoints, 9);
    EXPECT_EQ(sm.SGPolyDegree, 4);
    EXPECT_EQ(sm.FFTLevel, 42);
    const TSpectrometer &d = *back->Spectrometer;
    EXPECT_EQ(d.WorkMode, 1);
    EXPECT_EQ(d.Exposure, 25000);
    EXPECT_EQ(d.AverageCount, 8);
    EXPECT_TRUE(d.AutoDark && d.ETCStatus && d.RRCStatus && d.CIEFlag);
    EXPECT_EQ(d.StandardObserver, 1);
    EXPECT_EQ(d.TvRLightSource, 5000);
    EXPECT_EQ(d.TvRRangeStart, 400.25);
    EXPECT_EQ(d.TvRRangeEnd, 700.5);
    EXPECT_EQ(d.AbsRangeStart, 380);
    EXPECT_EQ(d.AbsRangeEnd, 780);
    // Nothing above sets this range; it comes from SetAbsRange(380, 780).
    EXPECT_EQ(d.QuasiRangeStart, 380);
    EXPECT_EQ(d.QuasiRangeEnd, 780);
}

TEST_F(SettingsFilesTest, EachPixelModeRoundTripsAndLeavesTheOtherSectionsAlone) {
    // One pass of the loop: Set is saved, and Check looks at the loaded copy. Check tests just the
    // fields that belong to the mode.
    struct Case {
        TPixelModeSetting Set;
        std::function<void(const TPixelModeSetting &)> Check;
    };
    // Leaves all other fields at their defaults, so each case below states only what its mode
    // stores.
    const auto mode = [](std::uint8_t M) {
        TPixelModeSetting p;
        p.Mode = M;
        return p;
    };
    TPixelModeSetting p1 = mode(1), p2 = mode(2), p3 = mode(3), p4 = mode(4), p5 = mode(5), p6 = mode(6), p7 = mode(7);
    p1.Interval = 10;
    p2.Interval = 16;
    p3.Interval = 4;
    // The widest range mode 3 accepts: the first and the last pixel of the axis, with start below
    // end.
    p3.StartPixel = 0;
    p3.EndPixel = 2047;
    // Includes both ends of the axis, 0 and 2047, which must come back without being clamped.
    p4.Pixels = {0, 10, 30, 40, 50, 2047};
    p5.Pixels = {7, 20, 30, 40, 50, 60};
    // Equal ends are valid in mode 6, unlike in mode 3, where start must be below end.
    p6.StartPixel = 100;
    p6.EndPixel = 100;
    // 550.5 nm lies exactly between two pixels, to pin down how the wavelength is rounded.
    p7.WavelengthA = 550.5;
    p7.WavelengthB = 650;
    p7.CalcMode = 3;
    const Case cases[] = {
        {mode(0), [](const TPixelModeSetting &) {}},
        {p1, [](const TPixelModeSetting &p) { EXPECT_EQ(p.Interval, 10); }},
        {p2, [](const TPixelModeSetting &p) { EXPECT_EQ(p.Interval, 16); }},
        {p3,
         [](const TPixelModeSetting &p) {
             EXPECT_EQ(p.Interval, 4);
             EXPECT_EQ(p.StartPixel, 0);
             EXPECT_EQ(p.EndPixel, 2047);
         }},
        {p4, [&](const TPixelModeSetting &p) { EXPECT_EQ(p.Pixels, p4.Pixels); }},
        {p5, [&](const TPixelModeSetting &p) { EXPECT_EQ(p.Pixels, p5.Pixels); }},
        {p6,
         [](const TPixelModeSetting &p) {
             EXPECT_EQ(p.StartPixel, 100);
             EXPECT_EQ(p.EndPixel, 100);
         }},
        {p7,
         [](const TPixelModeSetting &p) {
             EXPECT_EQ(p.WavelengthA, 550.5);
             EXPECT_EQ(p.WavelengthB, 650);
             EXPECT_EQ(p.CalcMode, 3);
             // Pixel i is 360 + i nm; 190.5 goes to the even neighbour.
             EXPECT_EQ(p.PixelA, 190);
             // The pixels are not stored but worked out again from the wavelengths on loading: 650
             // - 360 = 290.
             EXPECT_EQ(p.PixelB, 290);
         }},
    };
    for (const Case &c : cases) {
        // The cast makes a failure message show the mode as a number; a byte type would be printed
        // as a character.
        SCOPED_TRACE(int(c.Set.Mode));
        auto g = NewGlobals();
        g->PixelModeSetting = c.Set;
        // The file is not removed between passes. Each save adds or updates the section of its own
        // mode, so the sections pile up and the last check can look for the early ones.
        SaveSettings(*g);
        const auto back = NewGlobals();
        LoadSettings(*back);
        // The file may hold sections of several modes by now; PMODE alone decides which one is
        // read.
        EXPECT_EQ(back->PixelModeSetting.Mode, c.Set.Mode);
        c.Check(back->PixelModeSetting);
    }
    // Saved in mode 7 last: the earlier modes' sections are still there.
    const std::string text = Text("pixel_mode.Ini");
    EXPECT_THAT(text, HasSubstr("[PIXEL MODE]\r\nPMODE=7\r\n"));
    // Written in the pass for mode 3 and unchanged after the saves for modes 4 to 7.
    EXPECT_THAT(text, HasSubstr("[P3]\r\nintvl=4\r\nstart=0\r\nend=2047\r\n"));
    EXPECT_THAT(text, HasSubstr("[P7]\r\nvarA=550.5\r\nvarB=650\r\ncalcmode=3\r\n"));
}

// As the Windows program and a user's editor left them.
const std::string WindowsPara = "; Korvane settings\r\n"
                                "[common]\r\n"
                                "Module=LYN-2048E_13-0001\r\n"
                                "charttitle=Halogen lamp\r\n"
                                "xaxis_0=1\r\n"
                                "xaxis_0_min=339,7\r\n"
                                "xaxis_0_max=1020\r\n"
                                "xaxis_0_unit=1\r\n"
                                "yaxis_0=0\r\n"
                                "yaxis_0_min=12\r\n"
                                "yaxis_0_unit=0\r\n"
                                "Ref_File_Name=C:\\Korvane\\AppData\\LYN-2048E_13-0001\\ref.txt\r\n"
                                "Dark_File_Name=C:\\Korvane\\AppData\\LYN-2048E_13-0001\\drk.txt\r\n"
                                "load_ref_on_start=1\r\n"
                                "load_dark_on_start=0\r\n"
                                "trigger=1\r\n"
                                "pacer=1\r\n"
                                "frame_count=20\r\n"
                                "savename=lamp\r\n"
                                "save_path=C:\\Korvane\\Data\\\r\n"
                                "load_path=D:\\Spectra\\\r\n"
                                "smooth_type=2\r\n"
                                "BoxCarSize=5\r\n"
                                "SavitzkyGolayDataPoints=7\r\n"
                                "SavitzkyGolayLevel=2\r\n"
                                "FFTLevel=40\r\n"
                                "\r\n"
                                "[FOO]\r\n"
                                "bar = 1\r\n"
                                "; kept as it is\r\n"
                                "\r\n"
                                "[ChartSetting]\r\n"
                                "ChartColorSetNo=3\r\n"
                                "BackGround=-16777201\r\n"
                                "ForeGround=16777215\r\n"
                                "Title=255\r\n"
                                "Axis=0\r\n"
                                "AxisTitle=0\r\n"
                                "AxisGrid=8421504\r\n"
                                "AxisTick=8421504\r\n"
                                "\r\n"
                                "[ChartSetting_1]\r\n"
                                "ChartColorSetNo=2\r\n"
                                "\r\n"
                                "[LYN-2048E_13-0001]\r\n"
                                "WorkMode=0\r\n"
                                "ExposureTime=20000\r\n"
                                "avgNum=4\r\n"
                                "dark_compensate=1\r\n"
                                "ETC_Status_Flag=0\r\n"
                                "RRC_Status_Flag=0\r\n"
                                "CIE_Flag=1\r\n"
                                "StandardObserver=0\r\n"
                                "TvRLightSource=4\r\n"
                                "TvRWRangeStart=400,5\r\n"
                                "TvRWRangeEnd=700\r\n"
                                "Abs_Start_Wavelength=380\r\n"
                                "Abs_End_Wavelength=780\r\n"
                                "Quasi_Spectral_Start=380\r\n"
                                "Quasi_Spectral_End=780\r\n"
                                "coefs_a0=360\r\n";

// Mode 3 is active, so [P1] is a section that is not in use and has to survive. All values of [P3]
// can be used as they stand, so a save must leave this text exactly the same.
const std::string WindowsPixelMode = "[PIXEL MODE]\r\n"
                                     "PMODE=3\r\n"
                                     "\r\n"
                                     "[P1]\r\n"
                                     "intvl=5\r\n"
                                     "\r\n"
                                     "[P3]\r\n"
                                     "intvl=4\r\n"
                                     "start=100\r\n"
                                     "end=900\r\n";

TEST_F(SettingsFilesTest, FilesFromTheWindowsProgramAreReadAndKeptButForTheirChangedValues) {
    // Spelled as the library's legacy input: the same file.
    kv::test::write_bytes(AppData / "Para.Ini", WindowsPara);
    // Again a spelling that differs from the usual "pixel_mode.Ini" in case only; the loader has
    // to find it.
    kv::test::write_bytes(AppData / "Pixel_Mode.INI", WindowsPixelMode);
    auto g = NewGlobals();
    LoadSettings(*g);

    const TPixelModeSetting &p = g->PixelModeSetting;
    EXPECT_EQ(p.Mode, 3);
    EXPECT_EQ(p.Interval, 4);
    EXPECT_EQ(p.StartPixel, 100);
    EXPECT_EQ(p.EndPixel, 900);
    const TChartSetting &m = g->ChartSetting;
    EXPECT_EQ(m.ChartTitle, "Halogen lamp");
    EXPECT_EQ(m.XAxisMode, 1);
    // The file has "339,7": a decimal comma left by Windows is understood as well as a point.
    EXPECT_EQ(m.XMin, 339.7);
    EXPECT_EQ(m.XMax, 1020);
    EXPECT_EQ(m.XUnit, 1);
    EXPECT_EQ(m.YAxisMode, 0);
    EXPECT_EQ(m.YMin, 0) << "an automatic axis's range is not read";
    EXPECT_EQ(m.ColorSet, &g->CustomColorSet);
    // -16777201 is 0xFF00000F as a signed 32-bit number, which is system colour 15 and not a plain
    // RGB value.
    EXPECT_EQ(g->CustomColorSet.BackGround, ColorButtonFace);
    // Red sits in the lowest byte, so 255 is pure red.
    EXPECT_EQ(g->CustomColorSet.Title, ColorRed);
    EXPECT_EQ(g->ChartSetting1.ColorSet, &TwilightColorSet);
    const auto &f = g->RefDrkFileCtrl;
    // A path on a Windows drive cannot be used here, so the name falls back to the device folder.
    EXPECT_EQ(f.RefFileName, DeviceFile("ref.txt"));
    EXPECT_EQ(f.DarkFileName, DeviceFile("drk.txt"));
    // The file says 1, but neither the stored path nor the fallback leads to an existing file, so
    // loading is switched off.
    EXPECT_FALSE(f.LoadRefOnStart);
    const auto &t = g->TimeLineCtrl;
    EXPECT_EQ(t.TriggerKind, 1);
    EXPECT_EQ(t.PacerKind, 1);
    EXPECT_EQ(t.TotalCount, 20);
    EXPECT_EQ(t.SaveName, "lamp");
    // Both folders named a Windows drive, "C:" and "D:", and both are replaced by the program's
    // own data folder.
    EXPECT_EQ(t.SavePath, DataPath());
    EXPECT_EQ(t.LoadPath, DataPath());
    const auto &s = g->SmoothSetting;
    EXPECT_EQ(s.Method, 2);
    EXPECT_EQ(s.BoxCarSize, 5);
    EXPECT_EQ(s.SGDataPoints, 7);
    EXPECT_EQ(s.SGPolyDegree, 2);
    EXPECT_EQ(s.FFTLevel, 40);
    const TSpectrometer &d = *g->Spectrometer;
    EXPECT_EQ(d.Exposure, 20000);
    EXPECT_EQ(d.AverageCount, 4);
    EXPECT_TRUE(d.AutoDark);
    EXPECT_TRUE(d.CIEFlag);
    EXPECT_EQ(d.TvRLightSource, 4);
    EXPECT_EQ(d.TvRRangeStart, 400.5);
    EXPECT_EQ(d.TvRRangeEnd, 700);
    EXPECT_EQ(d.AbsRangeStart, 380);

    SaveSettings(*g);
    // The save must go to the file that was read. Where names differ by case, a second file in the
    // usual spelling would split the settings in two, and the next start could read the wrong one.
    EXPECT_FALSE(fs::exists(AppData / "para.ini"));
    EXPECT_FALSE(fs::exists(AppData / "pixel_mode.Ini"));
    const std::string para = kv::ReadFileBytes(AppData / "Para.Ini");
    // The original has blank lines between its sections, so line ends turned into bare LF would
    // show up as two LF in a row.
    EXPECT_THAT(para, Not(HasSubstr("\n\n"))) << "CR LF throughout";
    // Every line stays byte for byte and in its place, but for the values
    // that were mended on reading; new keys are added in their sections.
    std::vector<std::string> kept = Lines(WindowsPara);
    // The values mended on loading, each with the line it must become. A line not listed here is
    // expected back unchanged, including comments, the spaces in "bar = 1" and unknown keys such
    // as "coefs_a0".
    const std::pair<std::string, std::string> changed[] = {
        {"xaxis_0_min=339,7", "xaxis_0_min=339.7"},
        {"Ref_File_Name=C:\\Korvane\\AppData\\LYN-2048E_13-0001\\ref.txt", "Ref_File_Name=" + DeviceFile("ref.txt")},
        {"Dark_File_Name=C:\\Korvane\\AppData\\LYN-2048E_13-0001\\drk.txt", "Dark_File_Name=" + DeviceFile("drk.txt")},
        {"load_ref_on_start=1", "load_ref_on_start=0"},
        {"save_path=C:\\Korvane\\Data\\", "save_path=" + DataPath()},
        {"load_path=D:\\Spectra\\", "load_path=" + DataPath()},
        {"TvRWRangeStart=400,5", "TvRWRangeStart=400.5"},
    };
    for (const auto &[from, to] : changed) {
        const auto at = std::find(kept.begin(), kept.end(), from);
        // Catches a table entry that no longer matches WindowsPara, and keeps the assignment below
        // from writing through the end iterator.
        ASSERT_NE(at, kept.end()) << from;
        *at = to;
    }
    const std::vector<std::string> written = Lines(para);
    // A subsequence and not equality, because keys that were absent are added. All old lines must
    // still be there in their old order.
    EXPECT_TRUE(IsSubsequence(kept, written)) << para;
    // The bottom chart's axis keys were missing. They go behind the last key of [common] and
    // before the blank line, so they neither land in [FOO] nor break the spacing.
    EXPECT_THAT(para, HasSubstr("\r\nFFTLevel=40\r\nxaxis_1=0\r\nxaxis_1_unit=0\r\nyaxis_1=0\r\n\r\n"
                                "[FOO]\r\n"));
    // Nothing was mended in this file, so it is the same down to the last byte.
    EXPECT_EQ(kv::ReadFileBytes(AppData / "Pixel_Mode.INI"), WindowsPixelMode);
}

TEST_F(SettingsFilesTest, ModeSevenWithoutItsSectionTakesTheDefaultWavelengths) {
    const auto g = LoadFrom("[PIXEL MODE]\r\nPMODE=7\r\n", "");
    const TPixelModeSetting &p = g->PixelModeSetting;
    EXPECT_EQ(p.Mode, 7);
    EXPECT_EQ(p.WavelengthA, 500.0);
    EXPECT_EQ(p.WavelengthB, 600.0);
    EXPECT_EQ(p.CalcMode, 0);
    // Worked out from the default wavelengths: 500 - 360 = 140 and, below, 600 - 360 = 240.
    EXPECT_EQ(p.PixelA, 140);
    EXPECT_EQ(p.PixelB, 240);
}

TEST_F(SettingsFilesTest, ModeSevenWithoutAWavelengthCalibrationFallsBackToAllPixels) {
    // Mode 7 picks its pixels by wavelength, which is impossible without a calibration. Mode 0 is
    // taken even though the stored 450 would be a usable value.
    Quellan.HasWavCal = false;
    const auto g = LoadFrom("[PIXEL MODE]\r\nPMODE=7\r\n[P7]\r\nvarA=450\r\n", "");
    EXPECT_EQ(g->PixelModeSetting.Mode, 0);
}

TEST_F(SettingsFilesTest, AnAutomaticAxisKeepsItsStoredRangeUntouched) {
    const std::string para = "[COMMON]\r\nxaxis_0=0\r\nxaxis_0_min=123.25\r\n";
    auto g = LoadFrom("", para);
    // The stored 123.25 is ignored while the axis is automatic.
    EXPECT_EQ(g->ChartSetting.XMin, 0.0);
    SaveSettings(*g);
    const std::string text = Text("para.ini");
    // The save must not replace 123.25 by the 0.0 in memory, so the user's old limit is still
    // there if the fixed range is switched on again.
    EXPECT_TRUE(text.starts_with(para)) << text;
    // For the same reason, no upper limit is invented for an automatic axis.
    EXPECT_THAT(text, Not(HasSubstr("xaxis_0_max")));
}

TEST_F(SettingsFilesTest, ColourSetZeroReadsAndIsWrittenBackAsOne) {
    auto g = LoadFrom("", "[ChartSetting]\r\nChartColorSetNo=0\r\n");
    EXPECT_EQ(g->ChartSetting.ColorSetNo, 1);
    // Number and pointer are mended together, so that the number saved later fits the set in use.
    EXPECT_EQ(g->ChartSetting.ColorSet, &DefaultColorSet);
    SaveSettings(*g);
    EXPECT_THAT(Text("para.ini"), HasSubstr("[ChartSetting]\r\nChartColorSetNo=1\r\n"));
}

TEST_F(SettingsFilesTest, ASystemColourRoundTripsUnchanged) {
    auto g = LoadFrom("", "[ChartSetting_1]\r\nChartColorSetNo=3\r\nBackGround=-16777201\r\n");
    EXPECT_EQ(g->ChartSetting1.ColorSet, &g->CustomColorSet1);
    EXPECT_EQ(g->CustomColorSet1.BackGround, ColorButtonFace);
    // The file gives only the background; colours whose keys are missing come from the default
    // set.
    EXPECT_EQ(g->CustomColorSet1.ForeGround, DefaultColorSet.ForeGround);
    EXPECT_EQ(g->CustomColorSet1.AxisTick, DefaultColorSet.AxisTick);
    SaveSettings(*g);
    // A custom set is written in full, so the six colours filled in from the defaults are stored
    // next to the one that was read.
    EXPECT_THAT(Text("para.ini"), HasSubstr("[ChartSetting_1]\r\nChartColorSetNo=3\r\nBackGround=-16777201\r\n"
                                            "ForeGround=16777215\r\nTitle=16711680\r\nAxis=0\r\nAxisTitle=0\r\n"
                                            "AxisGrid=8421504\r\nAxisTick=8421504\r\n"));
}

TEST_F(SettingsFilesTest, ColoursThatNameNoColourTakeTheDefaultSetsColour) {
    // A stray high byte, an unknown system colour, a text: each element alone
    // falls back; the valid ones (the last system colour, plain white) stay.
    auto g = LoadFrom("", "[ChartSetting]\r\nChartColorSetNo=3\r\nBackGround=305419896\r\n"
                          "ForeGround=-16777186\r\nTitle=-16777185\r\nAxis=-1\r\nAxisTitle=red\r\n"
                          "AxisGrid=16777215\r\nAxisTick=16777216\r\n");
    // In hexadecimal the stored values are 0x12345678, 0xFF00001E, 0xFF00001F, 0xFFFFFFFF, a word,
    // 0x00FFFFFF and 0x01000000. Either the high byte is 0, or it is FF with a system colour of at
    // most 30; all else is refused.
    const TChartColorSet &c = g->CustomColorSet;
    EXPECT_EQ(c.BackGround, DefaultColorSet.BackGround);
    EXPECT_EQ(c.ForeGround, static_cast<TColor>(0xFF00001Eu)); // system colour 30
    EXPECT_EQ(c.Title, DefaultColorSet.Title);
    EXPECT_EQ(c.Axis, DefaultColorSet.Axis);
    EXPECT_EQ(c.AxisTitle, DefaultColorSet.AxisTitle);
    EXPECT_EQ(c.AxisGrid, ColorWhite);
    EXPECT_EQ(c.AxisTick, DefaultColorSet.AxisTick);
    // The same refused numbers put straight to the check, without the parsing in between.
    for (TColor bad : {0x12345678, -1, static_cast<TColor>(0xFF00001Fu), 0x01000000})
        EXPECT_FALSE(IsValidColor(bad)) << bad;
}

TEST_F(SettingsFilesTest, ADeletedReferenceFileIsNotLoadedAndItsNameFallsBackToTheDeviceFolder) {
    const std::string gone = DeviceFile("old ref.txt");
    kv::test::write_bytes(gone, "1\r\n");
    const std::string para = "[COMMON]\r\nRef_File_Name=" + gone + "\r\nload_ref_on_start=1\r\n";
    // The file is removed before loading, so the settings name a file that did exist once, as
    // after a user's clean-up.
    fs::remove(gone);
    auto g = LoadFrom("", para);
    // The fallback name is given although no file of that name exists either, which is why loading
    // must be switched off as well.
    EXPECT_EQ(g->RefDrkFileCtrl.RefFileName, DeviceFile("ref.txt"));
    EXPECT_FALSE(g->RefDrkFileCtrl.LoadRefOnStart);
    SaveSettings(*g);
    const std::string text = Text("para.ini");
    EXPECT_THAT(text, HasSubstr("\r\nRef_File_Name=" + DeviceFile("ref.txt") + "\r\n"));
    // The switched-off state is stored too, so the setting on disk agrees with the mended one in
    // memory.
    EXPECT_THAT(text, HasSubstr("\r\nload_ref_on_start=0\r\n"));
}

TEST_F(SettingsFilesTest, ValuesTheProgramCannotUseAreMended) {
    using Check = std::function<void(const AppGlobals &)>;
    // One pair of file texts, where an empty one means no file, and the check on what was loaded.
    // The texts end their lines with a bare LF, so they also show that such files are read.
    struct Case {
        const char *PixelMode;
        const char *Para;
        Check Expect;
    };
    // The return type is spelled out because a plain lambda would return a copy of the settings
    // instead of a reference.
    const auto pm = [](const AppGlobals &g) -> const TPixelModeSetting & { return g.PixelModeSetting; };
    const Case cases[] = {
        // Byte fields take the low 8 bits.
        {"[PIXEL MODE]\nPMODE=257\n[P1]\nintvl=9\n", "",
         [&](const AppGlobals &g) {
             // 257 is 256 + 1, so its low 8 bits select mode 1. In the cases below, 8 is past the
             // last mode and -1 becomes 255; both fall back to mode 0.
             EXPECT_EQ(pm(g).Mode, 1);
             EXPECT_EQ(pm(g).Interval, 9);
         }},
        {"[PIXEL MODE]\nPMODE=8\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=-1\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=1\n[P1]\nintvl=0\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Interval, 1); }},
        {"[PIXEL MODE]\nPMODE=2\n[P2]\nintvl=-5\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Interval, 1); }},
        // P3 needs 0 <= start < end <= last pixel; its defaults 1, 1 do not.
        {"[PIXEL MODE]\nPMODE=3\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=3\n[P3]\nintvl=2\nstart=10\nend=10\n", "",
         [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=3\n[P3]\nintvl=2\nstart=10\nend=2048\n", "",
         [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=3\n[P3]\nintvl=0\nstart=-1\nend=20\n", "",
         [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        // P6 averages start..end: one pixel is enough.
        {"[PIXEL MODE]\nPMODE=6\n[P6]\nstart=10\nend=10\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 6); }},
        {"[PIXEL MODE]\nPMODE=6\n[P6]\nstart=20\nend=10\n", "", [&](const AppGlobals &g) { EXPECT_EQ(pm(g).Mode, 0); }},
        {"[PIXEL MODE]\nPMODE=4\n[P4]\np1=5000\np2=-3\n", "",
         [&](const AppGlobals &g) {
             EXPECT_EQ(pm(g).Mode, 4);
             // Each pixel is clamped on its own: 5000 to the last pixel and -3 to the first. The
             // four missing keys take their defaults, 3 to 6.
             EXPECT_THAT(pm(g).Pixels, ElementsAre(2047, 0, 3, 4, 5, 6));
         }},
        {"[PIXEL MODE]\nPMODE=5\n[P5]\np6=2048\n", "",
         [&](const AppGlobals &g) { EXPECT_THAT(pm(g).Pixels, ElementsAre(1, 2, 3, 4, 5, 2047)); }},
        {"[PIXEL MODE]\nPMODE=7\n[P7]\nvarA=NAN\nvarB=5000\ncalcmode=4\n", "",
         [&](const AppGlobals &g) {
             // "NAN" is not a usable number, so the default wavelength is taken and the mode stays
             // 7.
             EXPECT_EQ(pm(g).WavelengthA, 500.0);
             EXPECT_EQ(pm(g).PixelB, 2047) << "beyond the axis: the last pixel";
             // 3 is the highest calculation kind, as the round trip uses it; 4 falls back to 0.
             EXPECT_EQ(pm(g).CalcMode, 0);
         }},
        // "COMMON": enumerations beyond their kinds take the default.
        {"", "[COMMON]\nsmooth_type=abc\n", [](const AppGlobals &g) { EXPECT_EQ(g.SmoothSetting.Method, 0); }},
        // Smoothing: odd windows of 3..15 (an even one acts as the next odd
        // size), a degree the window allows up to 5, a level of 1..99.
        {"", "[COMMON]\nsmooth_type=3\nBoxCarSize=-1\nSavitzkyGolayDataPoints=0\nFFTLevel=0\n",
         [](const AppGlobals &g) {
             EXPECT_EQ(g.SmoothSetting.Method, 0);
             EXPECT_EQ(g.SmoothSetting.BoxCarSize, 3);
             EXPECT_EQ(g.SmoothSetting.SGDataPoints, 3);
             // The default degree 3 is too high for 3 points, where 2 is the most.
             EXPECT_EQ(g.SmoothSetting.SGPolyDegree, 2);
             EXPECT_EQ(g.SmoothSetting.FFTLevel, 1);
         }},
        {"",
         "[COMMON]\nBoxCarSize=4\nSavitzkyGolayDataPoints=17\nSavitzkyGolayLevel=9\n"
         "FFTLevel=150\n",
         [](const AppGlobals &g) {
             EXPECT_EQ(g.SmoothSetting.BoxCarSize, 5);
             EXPECT_EQ(g.SmoothSetting.SGDataPoints, 15);
             // The degree is limited twice, to one less than the number of points and to 5. With
             // 15 points the second limit applies to the stored 9; with 5 points, further down,
             // the first one gives 4.
             EXPECT_EQ(g.SmoothSetting.SGPolyDegree, 5);
             EXPECT_EQ(g.SmoothSetting.FFTLevel, 99);
         }},
        {"", "[COMMON]\nSavitzkyGolayDataPoints=6\nSavitzkyGolayLevel=1\n",
         [](const AppGlobals &g) {
             EXPECT_EQ(g.SmoothSetting.SGDataPoints, 7);
             // A degree of 1 is raised as well: 2 is the lowest.
             EXPECT_EQ(g.SmoothSetting.SGPolyDegree, 2);
         }},
        {"", "[COMMON]\nSavitzkyGolayDataPoints=5\nSavitzkyGolayLevel=5\n",
         [](const AppGlobals &g) { EXPECT_EQ(g.SmoothSetting.SGPolyDegree, 4); }},
        {"", "[COMMON]\ntrigger=3\npacer=2\nframe_count=0\n",
         [](const AppGlobals &g) {
             // 3 and 2 are one past the last trigger and pacer kinds. A frame count of 0 becomes
             // 1, so that a run takes at least one frame.
             EXPECT_EQ(g.TimeLineCtrl.TriggerKind, 0);
             EXPECT_EQ(g.TimeLineCtrl.PacerKind, 0);
             EXPECT_EQ(g.TimeLineCtrl.TotalCount, 1);
         }},
        {"", "[COMMON]\ntrigger=258\n", [](const AppGlobals &g) { EXPECT_EQ(g.TimeLineCtrl.TriggerKind, 2); }},
        {"",
         "[COMMON]\nxaxis_0=2\nxaxis_0_min=5\nxaxis_0_unit=2\nyaxis_0=1\nyaxis_0_min=INF\n"
         "yaxis_0_max=-INF\nyaxis_0_unit=7\n",
         [](const AppGlobals &g) {
             const TChartSetting &c = g.ChartSetting;
             EXPECT_EQ(c.XAxisMode, 0);
             // Axis mode 2 falls back to automatic, and so the stored 5 is not read either.
             EXPECT_EQ(c.XMin, 0.0);
             EXPECT_EQ(c.XUnit, 0);
             EXPECT_EQ(c.YAxisMode, 1);
             // Mode 1 is valid, so the range is read, but infinite limits are replaced one by one
             // by the defaults 0 and 65535.
             EXPECT_EQ(c.YMin, 0.0);
             EXPECT_EQ(c.YMax, 65535.0);
             EXPECT_EQ(c.YUnit, 0);
         }},
        {"", "[COMMON]\nsave_path=C:\\Data\\\nload_path=c:/data/\n",
         [&](const AppGlobals &g) {
             // A drive letter marks a Windows path, in either case and with either kind of slash.
             // The case below shows that an ordinary absolute path is kept.
             EXPECT_EQ(g.TimeLineCtrl.SavePath, DataPath());
             EXPECT_EQ(g.TimeLineCtrl.LoadPath, DataPath());
         }},
        {"", "[COMMON]\nsave_path=/srv/spectra/\n",
         [](const AppGlobals &g) { EXPECT_EQ(g.TimeLineCtrl.SavePath, "/srv/spectra/"); }},
        // Colour sets: above 3 names none; the low 8 bits of 259 are 3.
        {"", "[ChartSetting]\nChartColorSetNo=4\n",
         [](const AppGlobals &g) {
             EXPECT_EQ(g.ChartSetting.ColorSetNo, 1);
             EXPECT_EQ(g.ChartSetting.ColorSet, &DefaultColorSet);
         }},
        {"", "[ChartSetting]\nChartColorSetNo=259\nTitle=$0000FF\n",
         [](const AppGlobals &g) {
             EXPECT_EQ(g.ChartSetting.ColorSet, &g.CustomColorSet);
             // The dollar sign marks a hexadecimal number, so this is 255, the value of red.
             EXPECT_EQ(g.CustomColorSet.Title, ColorRed);
         }},
        // The device section.
        {"", "[LYN-2048E_13-0001]\nWorkMode=2\nStandardObserver=2\navgNum=0\n",
         [](const AppGlobals &g) {
             // Each of the three values is one step outside its range and is mended separately: 2
             // to 0, 2 to 0, and 0 to 1.
             EXPECT_EQ(g.Spectrometer->WorkMode, 0);
             EXPECT_EQ(g.Spectrometer->StandardObserver, 0);
             EXPECT_EQ(g.Spectrometer->AverageCount, 1);
         }},
        {"", "[LYN-2048E_13-0001]\nExposureTime=99999999\n",
         [](const AppGlobals &g) { EXPECT_EQ(g.Spectrometer->Exposure, 65000000); }},
    };
    for (const Case &c : cases) {
        // Names the failing case by the text of its files, as the table has no titles.
        SCOPED_TRACE(std::string(c.PixelMode) + c.Para);
        // The globals are a temporary that lives until the end of this statement, so the check may
        // use the reference but must not keep it.
        c.Expect(*LoadFrom(c.PixelMode, c.Para));
    }
}

TEST_F(SettingsFilesTest, AFileThatCannotBeReadIsReportedAndLeftAsItWas) {
    fs::create_directory(AppData / "para.ini"); // exists, cannot be read as a file
    kv::test::write_bytes(AppData / "pixel_mode.Ini", "[PIXEL MODE]\r\nPMODE=1\r\n");
    auto g = NewGlobals();
    // The error is raised only after the rest is done. Stopping at once would leave the other file
    // unread and the spectrometer without its settings.
    EXPECT_THROW(LoadSettings(*g), kv::IoError);
    // Everything else was still loaded and applied.
    EXPECT_EQ(g->PixelModeSetting.Mode, 1);
    EXPECT_EQ(g->ChartSetting.ChartTitle, "test");
    EXPECT_EQ(g->Spectrometer->Exposure, 1000);

    // A change is needed to show that the save still writes the file that it can write.
    g->PixelModeSetting.Mode = 2;
    EXPECT_THROW(SaveSettings(*g), kv::IoError);
    // What could not be read must not be removed or replaced by a file either.
    EXPECT_TRUE(fs::is_directory(AppData / "para.ini"));
    // Just the section of the active mode is added, with a blank line before it. There is no [P1],
    // because mode 1 was loaded but never saved.
    EXPECT_EQ(Text("pixel_mode.Ini"), "[PIXEL MODE]\r\nPMODE=2\r\n\r\n[P2]\r\nintvl=1\r\n");
}

// A file that no INI writer made is not silently overwritten with the
// defaults at close: it is kept beside, and the start says so.
TEST_F(SettingsFilesTest, ADamagedFileIsKeptAsideAndTheResetIsReported) {
    // Damaged tells whether the content must be set aside and reported, or be read like any other
    // file.
    struct Case {
        const char *Name;
        std::string Content;
        bool Damaged;
    };
    // The oversized case is a well-formed file padded by one huge comment line, so its size alone
    // condemns it. The last three contents must not raise an alarm: an empty file, blank lines,
    // and a stray line ahead of a proper section.
    const Case cases[] = {
        {"zeros", std::string(64, '\0'), true},
        {"zeros after text", std::string("[COMMON]\r\nChartTitle=mine\r\n") + std::string(16, '\0'), true},
        {"binary", std::string("\x01\x9F\x02PK\x03\x04[COMMON]\x07"), true},
        {"text without sections", "hello world\r\nChartTitle=mine\r\n", true},
        // "avgNum=34" cut to "avgNum=3" would read as a value.
        {"cut inside a value", "[COMMON]\r\nChartTitle=mine\r\n[Dev]\r\navgNum=3", true},
        {"far larger than the program writes",
         "[COMMON]\r\nChartTitle=mine\r\n" + std::string(MaxOwnIniFileBytes, ';') + "\r\n", true},
        {"empty", "", false},
        {"blank lines", "\r\n  \r\n", false},
        {"a stray line", "stray words\r\n[COMMON]\r\nChartTitle=mine\r\n", false},
    };
    for (const Case &c : cases) {
        // A copy left by the previous case would spoil the check that a sound file creates none,
        // and could hide that a damaged one was not copied.
        fs::remove(AppData / "para.ini.bad");
        kv::test::write_bytes(AppData / "para.ini", c.Content);
        auto g = NewGlobals();
        if (!c.Damaged) {
            EXPECT_NO_THROW(LoadSettings(*g)) << c.Name;
            EXPECT_FALSE(fs::exists(AppData / "para.ini.bad")) << c.Name;
            // The rest of the loop concerns the damaged contents only.
            continue;
        }
        const std::string file = (AppData / "para.ini").string();
        // Written out instead of EXPECT_THROW because the message is compared as well: it has to
        // tell the user which file was reset and where the old one is now.
        try {
            LoadSettings(*g);
            ADD_FAILURE() << c.Name << ": nothing reported";
        } catch (const kv::IoError &e) {
            EXPECT_EQ(std::string(e.what()), "The settings file \"" + file +
                                                 "\" is damaged: the settings were reset to their defaults. The "
                                                 "damaged file is kept as \"" +
                                                 file + ".bad\".")
                << c.Name;
        }
        // Several of the damaged contents hold the title "mine". Nothing readable in them may be
        // taken over, so the title is the default one.
        EXPECT_EQ(g->ChartSetting.ChartTitle, "test") << c.Name;
        EXPECT_EQ(g->Spectrometer->Exposure, 1000) << c.Name;
        // The copy must match byte for byte, zeros included, so that the user can still recover
        // settings from it.
        EXPECT_EQ(Text("para.ini.bad"), c.Content) << c.Name;
        // The close writes a sound file and leaves the damaged one alone.
        g->ChartSetting.ChartTitle = "after";
        SaveSettings(*g);
        EXPECT_THAT(Lines(Text("para.ini")), ::testing::Contains("ChartTitle=after")) << c.Name;
        EXPECT_EQ(Text("para.ini.bad"), c.Content) << c.Name;
    }
}

TEST_F(SettingsFilesTest, WithoutASpectrometerNothingIsAppliedOrWritten) {
    kv::test::write_bytes(AppData / "para.ini", "[COMMON]\r\nRef_File_Name=/nowhere/ref.txt\r\n"
                                                "[NO_DEVICE]\r\nExposureTime=5\r\n");
    // No spectrometer object, so there is neither a device section nor a device folder to work
    // with.
    auto g = NewGlobals(false);
    LoadSettings(*g);
    // The stored name is not taken over, and no fallback name is made either, as that needs the
    // device's folder.
    EXPECT_EQ(g->RefDrkFileCtrl.RefFileName, "");
    EXPECT_EQ(g->ChartSetting.ChartTitle, "test");
    SaveSettings(*g);
    EXPECT_FALSE(fs::exists(AppData / "pixel_mode.Ini"));
    // The existing file is exactly as before: no key is added and the unusable reference path is
    // not mended.
    EXPECT_EQ(Text("para.ini"), "[COMMON]\r\nRef_File_Name=/nowhere/ref.txt\r\n"
                                "[NO_DEVICE]\r\nExposureTime=5\r\n");
}

TEST_F(SettingsFilesTest, ALineBreakInAValueIsStoredAsABlank) {
    auto g = NewGlobals();
    // Written as it stands, the break would put "lines" on a line of its own, where the next load
    // would not see it as part of the title.
    g->ChartSetting.ChartTitle = "two\r\nlines";
    SaveSettings(*g);
    // CR and LF are replaced one by one, which is why two blanks stand between the words.
    EXPECT_THAT(Text("para.ini"), HasSubstr("\r\nChartTitle=two  lines\r\n"));
}

} // namespace
} // namespace lumeris::test
