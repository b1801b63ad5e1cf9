/*
 * Turns numbers into text for exports and views, independent of the locale. Each form handles NaN
 * and infinities before it looks at digits, then rounds, and only then decides on padding,
 * trimming and the minus sign. That order matters: rounding can carry into a new digit or leave
 * nothing but zeros.
 */
#include "number_forms.h"

#include "kv_real_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace lumeris {
namespace {

std::string NonFiniteText(double Value) {
    if (std::isnan(Value)) return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

} // namespace

std::string FormatFixed(double Value, int Precision, int Digits) {
    if (Precision < 1 || Precision > 17 || Digits < 0 || Digits > 20)
        throw std::invalid_argument("FormatFixed: precision 1..17, digits 0..20");
    if (!std::isfinite(Value)) return NonFiniteText(Value);
    const kv::RoundedDigits r = kv::RoundToDigits(Value, Precision);
    // Tests the exponent after rounding: with Precision 10, 9999999999.99 rounds up to 10^10 and
    // takes the general form.
    if (r.Exponent >= Precision) return FormatGeneral(Value, Precision, 0);

    std::string body;
    // The left side is the decimal place of the last significant digit. For 123.456789012345 with
    // precision 10 it is 2 - 10 + 1 = -7, within 9 decimals; for 0.012345678912 it is -11, so the
    // decimals limit the rounding instead.
    if (r.Exponent - Precision + 1 >= -Digits) {
        // Every significant digit lies within the decimals shown.
        std::string fraction;
        if (r.Exponent >= 0) {
            const auto whole = static_cast<std::size_t>(r.Exponent + 1);
            body = r.Digits.substr(0, whole);
            fraction = r.Digits.substr(std::min(whole, r.Digits.size()));
        } else {
            body = "0";
            fraction = std::string(static_cast<std::size_t>(-r.Exponent - 1), '0') + r.Digits;
        }
        fraction.resize(static_cast<std::size_t>(Digits), '0');
        if (Digits > 0) body += '.' + fraction;
    } else {
        char buf[400];
        // Rounds from Value itself, not from the digits above, since rounding twice could shift
        // the last decimal.
        const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::fixed, Digits);
        body.assign(buf, res.ptr);
    }
    // A negative value that rounds to zeros is shown without a minus.
    const bool zero = body.find_first_not_of("0.") == std::string::npos;
    return Value < 0 && !zero ? '-' + body : body;
}

std::string FormatScientific0_0(double Value) {
    if (!std::isfinite(Value)) return NonFiniteText(Value);
    std::string out = std::signbit(Value) && Value != 0 ? "-" : "";
    // Zero gets its digits by hand. Otherwise three digits are taken and a last "0" is dropped:
    // 0.5 gives "500", then "50", and so "5.0E-01".
    kv::RoundedDigits r = Value == 0 ? kv::RoundedDigits{"000", 0} : kv::RoundToDigits(Value, 3);
    if (r.Digits[2] == '0') r.Digits.pop_back();
    out += r.Digits[0];
    out += '.';
    out.append(r.Digits, 1);
    out += 'E';
    kv::AppendExponent(out, r.Exponent, 2, true);
    return out;
}

std::string FormatIrradianceValue(double Value) {
    // Exactly 1, and everything below it, takes the pattern: 1 is "1.0E+00". NaN fails the
    // comparison too and comes out as "NAN".
    return Value > 1 ? kv::FormatGeneral15(Value) : FormatScientific0_0(Value);
}

std::string WithDecimalSeparator(std::string Text, char Separator) {
    if (const std::size_t dot = Text.find('.'); dot != std::string::npos) Text[dot] = Separator;
    return Text;
}

std::string FormatPattern(double Value, std::string_view Pattern) {
    int minInt = 0, minDec = 0, maxDec = 0;
    bool afterPoint = false;
    for (const char c : Pattern) {
        if (c == '.' && !afterPoint) {
            afterPoint = true;
        } else if (c == '0' || c == '#') {
            if (afterPoint) {
                ++maxDec;
                // "0.#0" shows both decimals: the last "0" decides.
                if (c == '0') minDec = maxDec;
            } else if (c == '0') {
                ++minInt;
            }
        } else {
            throw std::invalid_argument("FormatPattern: unsupported picture " + std::string(Pattern));
        }
    }
    if (!std::isfinite(Value)) return NonFiniteText(Value);

    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::fixed, maxDec);
    std::string text(buf, res.ptr);
    std::string intPart = text.substr(0, text.find('.'));
    std::string decimals = maxDec > 0 ? text.substr(text.find('.') + 1) : std::string();
    while (static_cast<int>(decimals.size()) > minDec && decimals.back() == '0') decimals.pop_back();
    // Judged on the rounded digits, so -0.001 by "0.##" becomes "0" and not "-0".
    const bool zero = std::all_of(intPart.begin(), intPart.end(), [](char c) { return c == '0'; }) &&
                      std::all_of(decimals.begin(), decimals.end(), [](char c) { return c == '0'; });
    if (intPart == "0" && minInt == 0) intPart.clear();
    if (static_cast<int>(intPart.size()) < minInt)
        intPart.insert(0, static_cast<std::size_t>(minInt) - intPart.size(), '0');
    // With ".###" a zero has lost both its integer digit and its decimals by now; one "0" keeps
    // the text from being empty.
    if (intPart.empty() && decimals.empty()) intPart = "0";

    std::string out = Value < 0 && !zero ? "-" : "";
    out += intPart;
    if (!decimals.empty()) out += "." + decimals;
    return out;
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
    // An exponent of only zeros finds no other digit; the min then erases it whole, and the loop
    // below pads it back to "00". Three digits, as in 1e100, stay as they are.
    exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size()));
    while (exponent.size() < 2) exponent.insert(0, 1, '0');
    return text.substr(0, e) + "E" + (negative ? "-" : "") + exponent;
}

} // namespace lumeris
