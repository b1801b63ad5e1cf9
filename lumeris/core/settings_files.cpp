#include "settings_files.h"

#include "kv_device_name.h"
#include "kv_file_lookup.h"
#include "kv_ini_file.h"
#include "kv_text_files.h"
#include "kv_wavcal.h"
#include "own_ini_file.h"
#include "smooth_setting_rules.h"
#include "spectrometer.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace lumeris {

namespace {

namespace fs = std::filesystem;
using std::string_view;

// ---- Names in the files ----------------------------------------------------

constexpr string_view PixelModeSection = "PIXEL MODE";
constexpr string_view CommonSection = "COMMON";
constexpr string_view MainChartSection = "ChartSetting";
constexpr string_view BottomChartSection = "ChartSetting_1";
// The per-device section's name without a spectrometer object.
constexpr string_view NoDeviceSection = "NO_DEVICE";
constexpr string_view PixelKeys[6] = {"p1", "p2", "p3", "p4", "p5", "p6"};
constexpr string_view RefFileDefault = "ref.txt";
constexpr string_view DarkFileDefault = "drk.txt";

struct ColourKey {
    string_view Key;
    TColor TChartColorSet::*Member;
};
constexpr ColourKey ColourKeys[] = {
    {"BackGround", &TChartColorSet::BackGround}, {"ForeGround", &TChartColorSet::ForeGround},
    {"Title", &TChartColorSet::Title},           {"Axis", &TChartColorSet::Axis},
    {"AxisTitle", &TChartColorSet::AxisTitle},   {"AxisGrid", &TChartColorSet::AxisGrid},
    {"AxisTick", &TChartColorSet::AxisTick}};

constexpr std::uint8_t CustomColorSetNo = 3;

// ---- Reading and writing one value -----------------------------------------
//
// One description of each file's keys (the ...Keys templates below) serves
// both directions, so that what is written is what is read back. Reading
// mends what the program cannot use: a file edited by hand or copied from
// another installation must not hang the display (an interval of 0) or index
// outside its arrays (a mode or kind beyond the known ones).

class IniReader {
  public:
    // A file that exists but cannot be read reads as all defaults; the first
    // such failure is kept in Failure for the caller to report. A damaged
    // file reads as all defaults too: it is moved aside to "<name>.bad", so
    // that the close writes a sound one without losing it, and the user is told.
    IniReader(const fs::path &File, std::exception_ptr &Failure) {
        try {
            Ini_.emplace(ReadOwnIniFile(File, "The settings file", "the settings were reset to their defaults"));
        } catch (const kv::IoError &) {
            if (!Failure) Failure = std::current_exception();
        }
    }

    void Integer(string_view S, string_view K, std::int32_t &V, std::int32_t Default) const {
        V = Ini_ ? Ini_->ReadInteger(S, K, Default) : Default;
    }
    // Intervals and counts: at least 1.
    void Count(string_view S, string_view K, std::int32_t &V, std::int32_t Default) const {
        Integer(S, K, V, Default);
        V = std::max(V, 1);
    }
    // Byte fields take the low 8 bits of the integer; above Max, the default.
    void Byte(string_view S, string_view K, std::uint8_t &V, std::uint8_t Default, std::uint8_t Max) const {
        std::int32_t read = 0;
        Integer(S, K, read, Default);
        const auto low = static_cast<std::uint8_t>(read);
        V = low <= Max ? low : Default;
    }
    void Bool(string_view S, string_view K, bool &V, bool Default) const {
        V = Ini_ ? Ini_->ReadBool(S, K, Default) : Default;
    }
    // NAN and INF would reach chart ranges and wavelengths: the default.
    void Real(string_view S, string_view K, double &V, double Default) const {
        const double read = Ini_ ? Ini_->ReadFloat(S, K, Default) : Default;
        V = std::isfinite(read) ? read : Default;
    }
    void String(string_view S, string_view K, std::string &V, string_view Default) const {
        V = Ini_ ? Ini_->ReadString(S, K, Default) : std::string(Default);
    }

  private:
    std::optional<kv::IniFile> Ini_;
};

// Writes into the file as it was read, so that other sections, other keys
// and comments stay as they are. Throws kv::IoError.
class IniWriter {
  public:
    explicit IniWriter(const fs::path &File) : Ini_(File) {}

    void Integer(string_view S, string_view K, const std::int32_t &V, std::int32_t) { Ini_.WriteInteger(S, K, V); }
    void Count(string_view S, string_view K, const std::int32_t &V, std::int32_t) { Ini_.WriteInteger(S, K, V); }
    void Byte(string_view S, string_view K, const std::uint8_t &V, std::uint8_t, std::uint8_t) {
        Ini_.WriteInteger(S, K, V);
    }
    void Bool(string_view S, string_view K, const bool &V, bool) { Ini_.WriteBool(S, K, V); }
    void Real(string_view S, string_view K, const double &V, double) { Ini_.WriteFloat(S, K, V); }
    void String(string_view S, string_view K, const std::string &V, string_view) { Text(S, K, V); }

    // A value holds one line: a line break (a file name can have one) would
    // cut the file's line in two, so it is stored as a blank.
    void Text(string_view S, string_view K, string_view V) {
        std::string line(V);
        std::replace_if(
            line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
        Ini_.WriteString(S, K, line);
    }

    void Save() const { Ini_.Save(); }

  private:
    kv::IniFile Ini_;
};

// ---- The keys of each file, in the order they are written --------------------

// "pixel_mode.Ini": the mode, then the section of that mode alone, so that
// the other modes' sections keep what an earlier run wrote.
template <class Io, class Setting> void PixelModeKeys(Io &io, Setting &P) {
    io.Byte(PixelModeSection, "PMODE", P.Mode, 0, PixelModeCount - 1);
    switch (P.Mode) {
    case 1: io.Count("P1", "intvl", P.Interval, 1); break;
    case 2: io.Count("P2", "intvl", P.Interval, 1); break;
    case 3:
        io.Count("P3", "intvl", P.Interval, 1);
        io.Integer("P3", "start", P.StartPixel, 1);
        io.Integer("P3", "end", P.EndPixel, 1);
        break;
    case 4:
    case 5: {
        const string_view section = P.Mode == 4 ? "P4" : "P5";
        for (std::size_t i = 0; i < P.Pixels.size(); ++i)
            io.Integer(section, PixelKeys[i], P.Pixels[i], static_cast<std::int32_t>(i + 1));
        break;
    }
    case 6:
        io.Integer("P6", "start", P.StartPixel, 1);
        io.Integer("P6", "end", P.EndPixel, 1);
        break;
    case 7:
        io.Real("P7", "varA", P.WavelengthA, 500.0);
        io.Real("P7", "varB", P.WavelengthB, 600.0);
        io.Byte("P7", "calcmode", P.CalcMode, 0, 3);
        break;
    default: break;
    }
}

// One chart's axes in "COMMON"; a manual range only for an axis in manual mode.
template <class Io, class Chart> void AxisKeys(Io &io, Chart &C, char Index, bool WithYUnit) {
    const std::string x = std::string("xaxis_") + Index;
    const std::string y = std::string("yaxis_") + Index;
    io.Byte(CommonSection, x, C.XAxisMode, 0, 1);
    if (C.XAxisMode == 1) {
        io.Real(CommonSection, x + "_min", C.XMin, 0.0);
        io.Real(CommonSection, x + "_max", C.XMax, 1000.0);
    }
    io.Byte(CommonSection, x + "_unit", C.XUnit, 0, 1);
    io.Byte(CommonSection, y, C.YAxisMode, 0, 1);
    if (C.YAxisMode == 1) {
        io.Real(CommonSection, y + "_min", C.YMin, 0.0);
        io.Real(CommonSection, y + "_max", C.YMax, 65535.0);
    }
    if (WithYUnit) io.Byte(CommonSection, y + "_unit", C.YUnit, 0, 1);
}

// "para.ini" "COMMON" after its "Module" key.
template <class Io, class Globals> void CommonKeys(Io &io, Globals &G) {
    io.String(CommonSection, "ChartTitle", G.ChartSetting.ChartTitle, "test");
    AxisKeys(io, G.ChartSetting, '0', true);
    // The bottom chart's y unit and title are not stored.
    AxisKeys(io, G.ChartSetting1, '1', false);

    auto &F = G.RefDrkFileCtrl;
    io.String(CommonSection, "Ref_File_Name", F.RefFileName, "");
    io.String(CommonSection, "Dark_File_Name", F.DarkFileName, "");
    io.Bool(CommonSection, "load_ref_on_start", F.LoadRefOnStart, false);
    io.Bool(CommonSection, "load_dark_on_start", F.LoadDarkOnStart, false);

    auto &T = G.TimeLineCtrl;
    io.Byte(CommonSection, "trigger", T.TriggerKind, 0, 2);
    io.Byte(CommonSection, "pacer", T.PacerKind, 0, 1);
    io.Count(CommonSection, "frame_count", T.TotalCount, 1);
    io.String(CommonSection, "savename", T.SaveName, "data");
    const std::string dataPath = G.DataPath.string();
    io.String(CommonSection, "save_path", T.SavePath, dataPath);
    io.String(CommonSection, "load_path", T.LoadPath, dataPath);

    auto &S = G.SmoothSetting;
    io.Byte(CommonSection, "smooth_type", S.Method, 0, 2);
    io.Count(CommonSection, "BoxCarSize", S.BoxCarSize, 3);
    io.Count(CommonSection, "SavitzkyGolayDataPoints", S.SGDataPoints, 3);
    io.Integer(CommonSection, "SavitzkyGolayLevel", S.SGPolyDegree, 3);
    io.Integer(CommonSection, "FFTLevel", S.FFTLevel, 3);
}

// The per-device section as read, before it is applied through the setters.
// The fields carry TSpectrometer's names: the same key list writes from it.
struct TDevicePara {
    std::uint8_t WorkMode = 0;
    std::int32_t Exposure = 1000;
    std::int32_t AverageCount = 1;
    bool AutoDark = false;
    bool ETCStatus = false;
    bool RRCStatus = false;
    bool CIEFlag = false;
    std::uint8_t StandardObserver = 0;
    std::int32_t TvRLightSource = 0;
    double TvRRangeStart = 0, TvRRangeEnd = 0;
    double AbsRangeStart = 0, AbsRangeEnd = 0;
    double QuasiRangeStart = 0, QuasiRangeEnd = 0;
};

template <class Io, class Device> void DeviceKeys(Io &io, string_view S, Device &D) {
    io.Byte(S, "WorkMode", D.WorkMode, 0, 1);
    io.Integer(S, "ExposureTime", D.Exposure, 1000);
    io.Count(S, "avgNum", D.AverageCount, 1);
    io.Bool(S, "dark_compensate", D.AutoDark, false);
    io.Bool(S, "ETC_Status_Flag", D.ETCStatus, false);
    io.Bool(S, "RRC_Status_Flag", D.RRCStatus, false);
    io.Bool(S, "CIE_Flag", D.CIEFlag, false);
    io.Byte(S, "StandardObserver", D.StandardObserver, 0, 1);
    io.Integer(S, "TvRLightSource", D.TvRLightSource, 0);
    io.Real(S, "TvRWRangeStart", D.TvRRangeStart, 0.0);
    io.Real(S, "TvRWRangeEnd", D.TvRRangeEnd, 0.0);
    io.Real(S, "Abs_Start_Wavelength", D.AbsRangeStart, 0.0);
    io.Real(S, "Abs_End_Wavelength", D.AbsRangeEnd, 0.0);
    io.Real(S, "Quasi_Spectral_Start", D.QuasiRangeStart, 0.0);
    io.Real(S, "Quasi_Spectral_End", D.QuasiRangeEnd, 0.0);
}

// ---- Chart colour sections ------------------------------------------------

// "ChartColorSetNo" 1 and 2 are the built-in sets, 3 the chart's own set,
// whose colours the section holds; 0 and values above 3 name no set and
// read as 1. A stored value that names no colour takes that element's
// colour of the default set.
void ReadChartColours(const IniReader &io, string_view Section, TChartSetting &C, TChartColorSet &Custom) {
    io.Byte(Section, "ChartColorSetNo", C.ColorSetNo, 1, CustomColorSetNo);
    if (C.ColorSetNo == 0) C.ColorSetNo = 1;
    switch (C.ColorSetNo) {
    case 2: C.ColorSet = &TwilightColorSet; break;
    case CustomColorSetNo:
        C.ColorSet = &Custom;
        for (const ColourKey &c : ColourKeys) {
            TColor &colour = Custom.*(c.Member);
            io.Integer(Section, c.Key, colour, DefaultColorSet.*(c.Member));
            if (!IsValidColor(colour)) colour = DefaultColorSet.*(c.Member);
        }
        break;
    default: C.ColorSet = &DefaultColorSet; break;
    }
}

void WriteChartColours(IniWriter &io, string_view Section, const TChartSetting &C) {
    io.Byte(Section, "ChartColorSetNo", C.ColorSetNo, 1, CustomColorSetNo);
    if (C.ColorSetNo != CustomColorSetNo || !C.ColorSet) return;
    for (const ColourKey &c : ColourKeys) io.Integer(Section, c.Key, (*C.ColorSet).*(c.Member), 0);
}

// ---- Mending what was read ---------------------------------------------------

// The display uses these values as pixel indexes: a setting from another
// device (the file is not per device) or edited by hand falls back to all
// pixels, or is clamped to the sensor.
void MendPixelMode(TPixelModeSetting &P, const TSpectrometer *S) {
    const std::int32_t last = S ? S->PixelCount - 1 : std::numeric_limits<std::int32_t>::max();
    const std::int32_t top = std::max(last, 0);
    const auto onSensor = [&](std::int32_t Pixel) { return Pixel >= 0 && Pixel <= last; };
    switch (P.Mode) {
    case 3: // binned from start to end: at least two pixels
        if (!onSensor(P.StartPixel) || !onSensor(P.EndPixel) || P.StartPixel >= P.EndPixel) P.Mode = 0;
        break;
    case 4:
    case 5:
        for (std::int32_t &pixel : P.Pixels) pixel = std::clamp(pixel, 0, top);
        break;
    case 6: // averaged from start to end: at least one pixel
        if (!onSensor(P.StartPixel) || !onSensor(P.EndPixel) || P.StartPixel > P.EndPixel) P.Mode = 0;
        break;
    case 7:
        // The two pixels are not stored; without a wavelength calibration
        // there are none (the pixel-mode dialog refuses P7 then too).
        if (!S || !S->WavCalPara.Valid) {
            P.Mode = 0;
            break;
        }
        P.PixelA = std::clamp(kv::WavelengthToPixel(S->WavCalPara, P.WavelengthA), 0, top);
        P.PixelB = std::clamp(kv::WavelengthToPixel(S->WavCalPara, P.WavelengthB), 0, top);
        break;
    default: break;
    }
}

// A start-up spectrum file that is not there (never saved, deleted, or a
// path from a Windows installation) is not loaded, and the next capture
// saved on request goes to the device folder's usual name.
void MendStartFile(std::string &Name, bool &LoadOnStart, const TSpectrometer *S, string_view Default) {
    std::error_code ec;
    if (!Name.empty() && fs::is_regular_file(Name, ec)) return;
    LoadOnStart = false;
    Name = S ? kv::ResolveFileNoCase(S->DeviceDir, Default).string() : std::string();
}

// "C:\Korvane\Data\" from a Windows installation names no folder here (and
// creating it would make a folder with backslashes in its name).
bool IsWindowsPath(string_view Path) {
    const bool drive = Path.size() >= 2 && Path[1] == ':' &&
                       ((Path[0] >= 'A' && Path[0] <= 'Z') || (Path[0] >= 'a' && Path[0] <= 'z'));
    return drive || Path.find('\\') != string_view::npos;
}

// In this order: the device is told its settings first, then the colour
// settings are checked against the wavelength axis.
void ApplyDevicePara(TSpectrometer &S, const TDevicePara &D) {
    S.SetWorkMode(D.WorkMode);
    S.SetExposureTime(D.Exposure);
    S.SetAverageFrameNum(D.AverageCount);
    S.SetAutoDarkStatus(D.AutoDark);
    S.SetETCStatus(D.ETCStatus);
    S.SetRRCStatus(D.RRCStatus);
    S.SetCIEFlag(D.CIEFlag);
    S.SetStandardObserver(D.StandardObserver);
    S.SetTvRLightSource(D.TvRLightSource);
    S.SetTvRRange(D.TvRRangeStart, D.TvRRangeEnd);
    S.SetAbsRange(D.AbsRangeStart, D.AbsRangeEnd);
    S.SetQuasiSpectralRange(D.QuasiRangeStart, D.QuasiRangeEnd);
}

// ---- Files and sections ----------------------------------------------------

// The spectrometer library reads "para.ini" as "Para.Ini": an existing file
// is used whatever the case of its name.
fs::path SettingsFile(const AppGlobals &G, string_view Name) { return kv::ResolveFileNoCase(G.AppDataPath, Name); }

// The device folder's name, which the library's section carries as well.
std::string DeviceSectionName(const TSpectrometer *S) {
    if (S) {
        try {
            return kv::DeviceFolderName(S->ModuleNo, S->SerialNo);
        } catch (const std::invalid_argument &) {
            // Only a spectrometer made without AppData has such a name.
        }
    }
    return std::string(NoDeviceSection);
}

} // namespace

void LoadSettings(AppGlobals &G) {
    TSpectrometer *const S = G.Spectrometer.get();
    std::exception_ptr failure;

    {
        const IniReader io(SettingsFile(G, PixelModeFileName), failure);
        PixelModeKeys(io, G.PixelModeSetting);
    }
    MendPixelMode(G.PixelModeSetting, S);

    const IniReader io(SettingsFile(G, ParaFileName), failure);
    CommonKeys(io, G);
    auto &files = G.RefDrkFileCtrl;
    MendStartFile(files.RefFileName, files.LoadRefOnStart, S, RefFileDefault);
    MendStartFile(files.DarkFileName, files.LoadDarkOnStart, S, DarkFileDefault);
    for (std::string *folder : {&G.TimeLineCtrl.SavePath, &G.TimeLineCtrl.LoadPath})
        if (IsWindowsPath(*folder)) *folder = G.DataPath.string();
    // The key defaults themselves (3 points, degree 3) are a fit that
    // cannot be made.
    MendSmoothSetting(G.SmoothSetting);

    ReadChartColours(io, MainChartSection, G.ChartSetting, G.CustomColorSet);
    ReadChartColours(io, BottomChartSection, G.ChartSetting1, G.CustomColorSet1);

    if (S) {
        TDevicePara device;
        DeviceKeys(io, DeviceSectionName(S), device);
        ApplyDevicePara(*S, device);
    }

    if (failure) std::rethrow_exception(failure);
}

void SaveSettings(const AppGlobals &G) {
    const TSpectrometer *const S = G.Spectrometer.get();
    if (!S) return;
    std::string failures;

    // One file that cannot be written does not cost the other its settings,
    // and the user hears of each one not written.
    const auto write = [&](string_view Name, const auto &Fill) {
        try {
            IniWriter io(SettingsFile(G, Name));
            Fill(io);
            io.Save();
        } catch (const kv::IoError &e) {
            failures += (failures.empty() ? "" : "\n") + std::string(e.what());
        }
    };

    write(PixelModeFileName, [&](IniWriter &io) { PixelModeKeys(io, G.PixelModeSetting); });
    write(ParaFileName, [&](IniWriter &io) {
        const std::string device = DeviceSectionName(S);
        io.Text(CommonSection, "Module", device);
        CommonKeys(io, G);
        WriteChartColours(io, MainChartSection, G.ChartSetting);
        WriteChartColours(io, BottomChartSection, G.ChartSetting1);
        DeviceKeys(io, device, *S);
    });

    if (!failures.empty()) throw kv::IoError(failures);
}

std::vector<fs::path> UnwritableSettingsFiles(const AppGlobals &G) {
    std::vector<fs::path> files;
    if (!G.Spectrometer) return files;
    for (const string_view name : {string_view(PixelModeFileName), string_view(ParaFileName)}) {
        const fs::path file = SettingsFile(G, name);
        std::error_code ec;
        bool writable = !fs::exists(file, ec) || fs::is_regular_file(file, ec);
        if (writable) {
            try {
                // Made beside the file as a save makes it, and dropped.
                const kv::AtomicFile probe(file, kv::Durability::Deferred);
            } catch (const kv::IoError &) {
                writable = false;
            }
        }
        if (!writable) files.push_back(file);
    }
    return files;
}

std::string UnwritableSettingsMessage(const std::vector<fs::path> &Files) {
    std::string names;
    for (const fs::path &file : Files) names += (names.empty() ? "\"" : ", \"") + file.string() + "\"";
    return "The settings cannot be saved: " + names +
           " cannot be written. Settings changed in this session are lost when the program closes.";
}

} // namespace lumeris
