// The application's settings records: what the settings files store and the
// dialogs edit. Forms receive a reference to the one instance in AppGlobals.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace lumeris {

// A device-parameter change deferred to the 1 s parameter timer.
struct TPendingDevicePara {
    bool Changed = false;
    std::uint8_t Kind = 0; // 0 exposure time, 1 GPIO configuration, 4 averaged frames
    std::int32_t Value = 0;
};

// Pixel (monitoring) modes P0..P7.
inline constexpr std::uint8_t PixelModeCount = 8;

struct TPixelModeSetting {
    std::uint8_t Mode = 0;       // 0..7 for P0..P7
    std::int32_t Interval = 1;   // N of P1, P2, P3
    std::int32_t StartPixel = 1; // X of P3, base-line start of P6
    std::int32_t EndPixel = 1;   // Y of P3, base-line end of P6
    std::int32_t RefreshCount = 0;
    std::array<std::int32_t, 6> Pixels{1, 2, 3, 4, 5, 6}; // P4, P5
    double WavelengthA = 500.0;                           // P7 variables, nm
    double WavelengthB = 600.0;
    std::int32_t PixelA = 0; // computed by the P7 dialog, never stored
    std::int32_t PixelB = 0;
    std::uint8_t CalcMode = 0; // 0 "A+B", 1 "A-B", 2 "A*B", 3 "A/B"
};

// A 32-bit platform colour: 0x00BBGGRR, or 0xFF0000nn naming system colour nn.
using TColor = std::int32_t;

inline constexpr TColor MakeColor(int Red, int Green, int Blue) {
    return static_cast<TColor>(static_cast<std::uint32_t>(Red) | (static_cast<std::uint32_t>(Green) << 8) |
                               (static_cast<std::uint32_t>(Blue) << 16));
}
// The platform's system colours are numbered 0..30.
inline constexpr std::uint32_t SystemColorCount = 31;

// A plain colour (high byte 0) or one of the system colours; anything else
// (a stray high byte, an unknown system colour) names no colour.
inline constexpr bool IsValidColor(TColor Value) {
    const auto bits = static_cast<std::uint32_t>(Value);
    return (bits >> 24) == 0 || ((bits >> 24) == 0xFFu && (bits & 0x00FFFFFFu) < SystemColorCount);
}

// System colour 15: the button face.
inline constexpr TColor ColorButtonFace = static_cast<TColor>(0xFF00000Fu);
inline constexpr TColor ColorBlack = MakeColor(0, 0, 0);
inline constexpr TColor ColorWhite = MakeColor(255, 255, 255);
inline constexpr TColor ColorBlue = MakeColor(0, 0, 255);
inline constexpr TColor ColorRed = MakeColor(255, 0, 0);
inline constexpr TColor ColorGray = MakeColor(128, 128, 128);

struct TChartColorSet {
    TColor BackGround = ColorWhite;
    TColor ForeGround = ColorWhite;
    TColor Title = ColorBlue;
    TColor Axis = ColorBlack;
    TColor AxisTitle = ColorBlack; // "Axis Text"
    TColor AxisGrid = ColorGray;
    TColor AxisTick = ColorGray;
    friend bool operator==(const TChartColorSet &, const TChartColorSet &) = default;
};

// The built-in sets 1 "Default" and 2 "Twilight", shared by both charts.
inline constexpr TChartColorSet DefaultColorSet{ColorButtonFace, ColorWhite, ColorBlue, ColorBlack,
                                                ColorBlack,      ColorGray,  ColorGray};
inline constexpr TChartColorSet TwilightColorSet{ColorBlack, ColorBlack, ColorRed, ColorWhite,
                                                 ColorWhite, ColorGray,  ColorGray};

struct TChartSetting {
    std::string ChartTitle;      // stored for the main chart only
    std::uint8_t ColorSetNo = 1; // 1, 2 built in; 3 custom
    const TChartColorSet *ColorSet = &DefaultColorSet;
    std::uint8_t XUnit = 0;     // 0 pixel, 1 wavelength
    std::uint8_t XAxisMode = 0; // 0 automatic, 1 manual
    double XMin = 0.0;
    double XMax = 1000.0;
    std::uint8_t YUnit = 0; // 0 relative counts, 1 absolute irradiance
    std::uint8_t YAxisMode = 0;
    double YMin = 0.0;
    double YMax = 65535.0;
};

struct TTimeLineFuncCtrl {
    bool TakeNext = false;
    std::int32_t FrameCounter = 0;
    bool ShowOnMainChart = false;
    std::uint8_t DataKind = 0;    // the TDisplayKind recorded
    std::uint8_t TriggerKind = 0; // 0 immediately, 1 on the start clock, 2 external trigger
    std::uint8_t PacerKind = 0;   // 0 internal pacer, 1 external trigger
    std::int32_t TotalCount = 1;
    std::string SaveName = "data";
    std::string SavePath;
    std::string LoadPath;
};

struct TSpectrometerRefDrkFileCtrl {
    bool LoadRefOnStart = false;
    bool LoadDarkOnStart = false;
    std::string RefFileName;
    std::string DarkFileName;
};

struct TSmoothSetting {
    std::uint8_t Method = 0; // 0 box car, 1 Savitzky-Golay, 2 FFT
    std::int32_t BoxCarSize = 3;
    std::int32_t SGDataPoints = 3;
    std::int32_t SGPolyDegree = 3;
    std::int32_t FFTLevel = 3;
};

// What TSpectrometer is created from: three integers nothing uses, then the
// device's identity as read from the library.
struct TDevice {
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    std::int32_t Reserved3 = 0;
    std::string ModuleNo;
    std::string SerialNo;
};

// The kinds of spectrum the display shows and the files record.
enum TDisplayKind : std::int32_t {
    dkRaw = 0,
    dkCalibrated = 1,
    dkDark = 2,
    dkReference = 3,
    dkDarkSubtracted = 4,
    dkTvR = 5,
    dkAbsorbance = 6,
    dkAbsIrradiance = 7,
};
// CalcCIE's kind for every colour block.
inline constexpr std::int32_t dkAllColour = -1;

} // namespace lumeris
