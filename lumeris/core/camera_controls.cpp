/*
 * Converts exposures between device microseconds, slider steps and the milliseconds a user reads
 * or types. The minimum exposure time serves as the step for all of these, so the slider range,
 * the typed value and the number of decimals follow from the same unit.
 */
#include "camera_controls.h"

#include "kv_real_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace lumeris {

// Values below 1 become 1, which keeps the divisions by the unit defined.
std::int32_t ExposureUnit(std::int32_t MinExposureTime) { return std::max(MinExposureTime, 1); }

int ExposureDecimals(std::int32_t MinExposureTime) {
    // 1000 us needs none, 100 us one, 10 us two, 1 us three.
    int decimals = 3;
    // Each factor of ten in the step saves one decimal: 2500 us goes to 250, then 25, and stops at
    // one decimal, enough for 2.5 ms.
    for (std::int32_t step = ExposureUnit(MinExposureTime); step % 10 == 0 && decimals > 0; step /= 10) --decimals;
    return decimals;
}

std::string ExposureBoxText(double Milliseconds, std::int32_t MinExposureTime) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, Milliseconds, std::chars_format::fixed,
                                   ExposureDecimals(MinExposureTime))
                         .ptr;
    std::string s(text, end);
    // Zeros are stripped only behind a decimal point; otherwise "100" would shrink to "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

TExposureRange ExposureRangeFor(int Item, std::int32_t MinExposureTime, std::int32_t Exposure,
                                std::int32_t MaxExposureTime) {
    const double unit = ExposureUnit(MinExposureTime);
    double maxMs = MaxExposureTableMs[static_cast<std::size_t>(std::clamp(Item, 0, 3))];
    // A device limit smaller than one step is ignored and the table's limit stands.
    if (MaxExposureTime >= unit) maxMs = std::min(maxMs, MaxExposureTime / 1000.0);
    TExposureRange r;
    // At least 1, because the clamp of Position below needs an upper bound no lower than its lower
    // one.
    r.TrackMax = std::max(1, static_cast<std::int32_t>(std::nearbyint(maxMs * 1000 / unit)));
    r.TickStep = std::max(1, r.TrackMax / 50);
    r.Position = std::clamp(static_cast<std::int32_t>(std::nearbyint(Exposure / unit)), 1, r.TrackMax);
    r.EditMs = Exposure / 1000.0;
    r.EditMinMs = unit / 1000.0;
    r.EditMaxMs = maxMs;
    return r;
}

std::int32_t TrackExposure(std::int32_t Position, std::int32_t MinExposureTime, double MaxMs) {
    // Multiplied in 64 bits so that a large position cannot overflow. The rounded track can
    // overshoot: 10 ms in steps of 6000 us gives two positions, and the second is cut from 12000
    // to 10000 us.
    const auto steps = static_cast<std::int64_t>(Position) * ExposureUnit(MinExposureTime);
    const auto end = static_cast<std::int64_t>(std::nearbyint(MaxMs * 1000));
    return static_cast<std::int32_t>(end > 0 ? std::min(steps, end) : steps);
}

TRangeChoice RangeForExposure(std::int32_t Exposure) {
    const std::int32_t ms = Exposure / 1000;
    // Past the table's last entry, the second value carries that limit in microseconds; the other
    // branches leave it 0.
    if (ms > MaxExposureTableMs.back()) return {3, MaxExposureTableMs.back() * 1000};
    if (ms > 1000) return {3, 0};
    if (ms > 100) return {2, 0};
    if (ms > 10) return {1, 0};
    return {0, 0};
}

bool ExposureKeyAllowed(char32_t Key) {
    return Key == 8 || Key == 13 || Key == 127 || Key == U'.' || (Key >= U'0' && Key <= U'9');
}

std::optional<TTypedExposure> TypedExposure(std::string_view Text, double MinMs, double MaxMs,
                                            std::int32_t MinExposureTime) {
    const auto typed = kv::ParseReal(Text);
    // NaN would pass both range comparisons below and reach the integer conversion.
    if (!typed || !std::isfinite(*typed)) return std::nullopt;
    const double unit = ExposureUnit(MinExposureTime);
    double v = *typed;
    // Limits are taken as they are; only values between them are rounded. With a 10 us step,
    // 12.3456 ms is 1234.56 steps, so it becomes 1235 steps, 12.35 ms.
    if (v > MaxMs)
        v = MaxMs;
    else if (v < MinMs)
        v = MinMs;
    else
        v = std::nearbyint(v * 1000 / unit) * unit / 1000; // whole steps of the minimum exposure
    return TTypedExposure{v, static_cast<std::int32_t>(std::nearbyint(v * 1000))};
}

} // namespace lumeris
