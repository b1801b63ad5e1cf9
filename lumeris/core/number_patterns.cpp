/*
 * Writes grid numbers with "." and reads cells back, so that an exported list survives its import.
 * The writers give names to values that are not finite, and the readers throw with the cell's text
 * quoted when it does not parse.
 */
#include "number_patterns.h"

#include "kv_real_text.h"
#include "kv_rounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <system_error>

namespace lumeris {

namespace {

std::string NonFiniteText(double Value) {
    if (std::isnan(Value)) return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

} // namespace

std::string FormatMaxDecimals(double Value, int Decimals) {
    if (!std::isfinite(Value)) return NonFiniteText(Value);
    if (Decimals < 0 || Decimals > 15) throw std::out_of_range("FormatMaxDecimals: decimals outside 0..15");
    double rounded = kv::RoundTo(Value, -Decimals);
    // Negative zero compares equal to 0 and is replaced by plain zero, so -0.001 at two decimals
    // gives "0".
    if (rounded == 0) rounded = 0; // no "-0"
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, Decimals);
    std::string text(buf, res.ptr);
    // Zeros are trimmed only behind a point; with Decimals 0, "100" would otherwise shrink to "1".
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string FormatCoefficient(double Value) {
    if (!std::isfinite(Value)) return NonFiniteText(Value);
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific, 8);
    const std::string text(buf, res.ptr); // d.dddddddde±xx
    const auto e = text.find('e');
    std::string exponent = text.substr(e + 1);
    const bool negative = exponent.front() == '-';
    exponent.erase(0, 1);
    // For "00" the search finds nothing, the min limits the erase to the text's length, and the
    // padding restores both zeros.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
    while (exponent.size() < 2) exponent.insert(0, 1, '0');
    return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

std::int32_t CellToInteger(std::string_view Text) {
    if (const auto v = kv::ParseInteger(Text)) return *v;
    throw std::invalid_argument("'" + std::string(Text) + "' is not a valid integer value");
}

double CellToReal(std::string_view Text) {
    if (const auto v = kv::ParseReal(Text)) return *v;
    throw std::invalid_argument("'" + std::string(Text) + "' is not a valid floating point value");
}

} // namespace lumeris
