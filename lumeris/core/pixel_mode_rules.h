// What the two pixel-mode dialogs check and store, without widgets: the
// checks made when the user leaves an edit, the editor's OK for each mode,
// and the P7 companion's OK. The dialogs show the messages these return and
// put the focus where they say.
#pragma once

#include "app_records.h"
#include "kv_records.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeris {

class TSpectrometer;

namespace pixel_mode_text {
inline constexpr std::string_view PixelRange = "Please Input a number in between 0 and the maximum pixel No.!";
inline constexpr std::string_view P3StartEnd = "Start Pixel Should be\rsmaller than End Pixel!";
inline constexpr std::string_view P6StartEnd = "Start Pixel Should be\rSmaller than End Pixel!";
// At OK, for P3 and P6 alike.
inline constexpr std::string_view StartEndAtOK = "Start Pixel Should be\rSmaller than End Pixel";
inline constexpr std::string_view IntervalTooBig = "Too Big Interval No.!";
inline constexpr std::string_view IntervalNotPositive = "Interval No. should be bigger than 0!";
inline constexpr std::string_view SamePixel = "Same Pixel Value Already Exist, Please enter another one!";
inline constexpr std::string_view NotANumber = "Please Input valid data";
inline constexpr std::string_view WavelengthOutOfRange = "Wavelength Out of Range!";
inline constexpr std::string_view InvalidData = "The Data you input is invalid!";
inline constexpr std::string_view OutOfRange = "The inpu Data is out of range!";
inline constexpr std::string_view CalibrateFirst = "User should do wavelength calibration first!";
} // namespace pixel_mode_text

// Modal results of the editor: OK, Cancel, and "Grab Raw Data Once and
// Enable Cursors".
inline constexpr int PixelModeResultOK = 1;
inline constexpr int PixelModeResultCancel = 2;
inline constexpr int PixelModeResultP7 = 6;

// The editor's edits, by their place in the dialog.
enum class TPixelModeEdit {
    None,
    P1,
    P2,
    P3Start,
    P3End,
    P3,
    P4Pixel1, // .. P4Pixel1 + 5
    P5Pixel1 = P4Pixel1 + 6,
    P6Start = P5Pixel1 + 6,
    P6End,
    P7A,
    P7B,
};
inline TPixelModeEdit P4PixelEdit(int I) {
    return static_cast<TPixelModeEdit>(static_cast<int>(TPixelModeEdit::P4Pixel1) + I);
}
inline TPixelModeEdit P5PixelEdit(int I) {
    return static_cast<TPixelModeEdit>(static_cast<int>(TPixelModeEdit::P5Pixel1) + I);
}

// A message for the user: a warning (a box titled "Warning!") or an
// ordinary box.
struct TPixelModeMessage {
    bool Warning = true;
    std::string_view Text;
    friend bool operator==(const TPixelModeMessage &, const TPixelModeMessage &) = default;
};

// What a check found: a message to show, and whether the focus stays on
// (or goes to) an edit.
struct TPixelModeVerdict {
    bool Accepted = true;
    std::optional<TPixelModeMessage> Message;
    TPixelModeEdit Focus = TPixelModeEdit::None;
};

// What the editor's pages hold when OK is pressed.
struct TPixelModeFields {
    std::uint8_t Mode = 0; // the chosen list item
    std::int32_t P1 = 10;
    std::int32_t P2 = 10;
    std::int32_t P3Start = 0, P3End = 20, P3 = 10;
    std::array<std::int32_t, 6> P4{0, 10, 30, 40, 50, 60};
    std::array<std::int32_t, 6> P5{0, 20, 30, 40, 50, 60};
    std::int32_t P6Start = 0, P6End = 30;
    std::string P7A = "400.00", P7B = "500.00";
    std::uint8_t CalcMode = 0;
};

// The device as the dialogs see it: its pixels, its wavelength calibration
// and the span of its wavelength axis.
struct TPixelModeDevice {
    std::int32_t PixelCount = 0;
    TWavCalibPara WavCal{};
    double WavelengthMin = 0;
    double WavelengthMax = 0;

    static TPixelModeDevice Of(const TSpectrometer &S);
    std::int32_t MaxPixel() const { return PixelCount - 1; }
    bool Calibrated() const { return WavCal.Valid != 0; }
    // The pixel of a wavelength inside the axis, kept on the sensor.
    std::int32_t PixelOf(double Wavelength) const;
};

class TPixelModeRules {
  public:
    static constexpr std::int32_t MinInterval = 1;

    explicit TPixelModeRules(const TPixelModeDevice &Device) : Device_(Device) {}

    // "0...MaxPixel", the P0 page's pixel range.
    std::string PixelRangeText() const;
    // The fields FormShow loads for the setting's mode; the other pages keep
    // what Fields held.
    void LoadFields(const TPixelModeSetting &Setting, TPixelModeFields &Fields) const;
    // Choosing a list item: P7 without a wavelength calibration is refused.
    TPixelModeVerdict ChooseMode(std::uint8_t Mode) const;

    // Leaving an edit. Partner is the edit the focus went to: the start and
    // end of a range are not compared while the user moves between them.
    TPixelModeVerdict LeaveEdit(TPixelModeEdit Edit, const TPixelModeFields &Fields,
                                TPixelModeEdit Partner = TPixelModeEdit::None) const;

    // OK: the chosen mode's fields are checked and, when accepted, stored
    // into Setting, which is left unchanged otherwise. A P4 or P5 duplicate
    // gives a message but is stored all the same.
    TPixelModeVerdict Accept(const TPixelModeFields &Fields, TPixelModeSetting &Setting) const;

    // The P7 companion's OK: both wavelengths must lie on the axis.
    TPixelModeVerdict AcceptP7(double WavelengthA, double WavelengthB, std::uint8_t CalcMode,
                               TPixelModeSetting &Setting) const;

  private:
    bool OnSensor(std::int32_t Pixel) const { return Pixel >= 0 && Pixel <= Device_.MaxPixel(); }
    bool OnAxis(double Wavelength) const;

    TPixelModeDevice Device_;
};

// "500", "546.074": a wavelength as the P7 edits show it, six significant
// digits.
std::string WavelengthText(double Wavelength);
// A P7 edit's text as a finite real, or nothing.
std::optional<double> ParseWavelength(std::string_view Text);

} // namespace lumeris
