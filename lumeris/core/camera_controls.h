// The exposure arithmetic of the camera-control panel: the track bar counts
// in minimum-exposure steps, the exposure box shows milliseconds, and the
// device takes microseconds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeris {

// The largest exposure of each item of the range box, in milliseconds.
inline constexpr std::array<std::int32_t, 4> MaxExposureTableMs{10, 100, 1000, 6500};

// The track bar's unit in microseconds: the device's minimum exposure, or
// 1 us for a device that reports none.
std::int32_t ExposureUnit(std::int32_t MinExposureTime);

// How many decimals the exposure box needs to show every step.
int ExposureDecimals(std::int32_t MinExposureTime);

// Milliseconds as the exposure box shows them: "." and at most the
// decimals the step needs, without trailing zeros.
std::string ExposureBoxText(double Milliseconds, std::int32_t MinExposureTime);

// The track bar and exposure box for range item Item. A range reaches no
// further than the device's largest exposure (MaxExposureTime, us; 0 when
// the device reports none), so the box never offers what the device cuts.
struct TExposureRange {
    std::int32_t TrackMax = 1;
    std::int32_t TickStep = 1;
    std::int32_t Position = 1;
    double EditMs = 0; // the current exposure
    double EditMinMs = 0;
    double EditMaxMs = 0;
};
TExposureRange ExposureRangeFor(int Item, std::int32_t MinExposureTime, std::int32_t Exposure,
                                std::int32_t MaxExposureTime = 0);

// The exposure (microseconds) that track bar position Position stands for
// in a range that reaches MaxMs: whole steps of the minimum exposure, the
// last of them the range's end where the steps overshoot a device's largest
// exposure (655350 us in steps of 40 us ends at 655350, not 655360). A
// range of no end (MaxMs 0, none loaded yet) is whole steps throughout.
std::int32_t TrackExposure(std::int32_t Position, std::int32_t MinExposureTime, double MaxMs);

// The range item that holds an exposure (microseconds), and the exposure to
// set first when it is above the largest range (0 when it fits).
struct TRangeChoice {
    int Item = 0;
    std::int32_t CutTo = 0;
};
TRangeChoice RangeForExposure(std::int32_t Exposure);

// Whether a key may reach the exposure box: backspace, Enter, delete, "."
// and the digits.
bool ExposureKeyAllowed(char32_t Key);

// The exposure typed into the box: pulled into MinMs..MaxMs and snapped to
// whole steps of the minimum exposure. Nothing when the text is not a number.
struct TTypedExposure {
    double Ms = 0;
    std::int32_t Us = 0;
};
std::optional<TTypedExposure> TypedExposure(std::string_view Text, double MinMs, double MaxMs,
                                            std::int32_t MinExposureTime);

} // namespace lumeris
