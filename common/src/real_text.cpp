#include "kv_real_text.h"

#include "kv_text_files.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <locale.h>

namespace kv {

namespace {

std::string NonFiniteText(double Value) {
    if (std::isnan(Value)) return "NAN";
    return Value < 0 ? "-INF" : "INF";
}

// Whether Text is digits with at most one "." and an optional exponent: the
// only shape from_chars may see, so that its own extras (nan, inf, a sign)
// cannot slip through.
bool IsDecimalShape(std::string_view Text) {
    std::size_t i = 0;
    std::size_t digits = 0;
    while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i, ++digits;
    if (i < Text.size() && Text[i] == '.') {
        ++i;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < Text.size() && (Text[i] == 'e' || Text[i] == 'E')) {
        ++i;
        if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < Text.size() && Text[i] >= '0' && Text[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == Text.size();
}

// The 15-digit text of the largest double, which both writers produce for
// it; it lies above that double.
constexpr long double LargestWrittenReal = 1.79769313486232E308L;

// from_chars reports underflow and overflow alike; strtod under the C locale
// tells them apart: an underflow gives zero or a subnormal, which is the
// value, an overflow gives HUGE_VAL, which is no value, except up to the
// largest double's written text: that reads back as the largest double.
// Text has no sign.
std::optional<double> OutOfRangeValue(const std::string &Text) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t{});
    if (!cLocale) return std::nullopt;
    const double v = strtod_l(Text.c_str(), nullptr, cLocale);
    if (!std::isinf(v)) return v;
    if (strtold_l(Text.c_str(), nullptr, cLocale) <= LargestWrittenReal)
        return std::numeric_limits<double>::max();
    return std::nullopt;
}

} // namespace

std::string FormatScientific23(double Value) {
    if (!std::isfinite(Value)) {
        std::string token = NonFiniteText(Value);
        return std::string(Scientific23Width - token.size(), ' ') + token;
    }
    std::string out(Scientific23Width, '0');
    out[0] = std::signbit(Value) && Value != 0 ? '-' : ' ';
    if (Value == 0) {
        out[2] = '.';
        out[17] = 'E';
        out[18] = '+';
        return out;
    }
    const RoundedDigits d = RoundToDigits(Value, 15);
    out[1] = d.Digits[0];
    out[2] = '.';
    for (std::size_t i = 1; i < 15; ++i) out[i + 2] = d.Digits[i];
    out[17] = 'E';
    out[18] = d.Exponent < 0 ? '-' : '+';
    int e = std::abs(d.Exponent);
    for (std::size_t i = 22; i >= 19; --i, e /= 10) out[i] = static_cast<char>('0' + e % 10);
    return out;
}

RoundedDigits RoundToDigits(double Value, int Count) {
    if (Value == 0) return {"0", 0};
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value),
                                   std::chars_format::scientific, Count - 1);
    const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    const std::size_t e = text.find('e');
    RoundedDigits r;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.') r.Digits += text[i];
    const char *expBegin = text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0);
    std::from_chars(expBegin, text.data() + text.size(), r.Exponent);
    return r;
}

void AppendExponent(std::string &Out, int Exponent, int MinDigits, bool PlusSign) {
    if (Exponent < 0) {
        Out += '-';
    } else if (PlusSign) {
        Out += '+';
    }
    const std::string digits = std::to_string(std::abs(Exponent));
    if (static_cast<int>(digits.size()) < MinDigits)
        Out.append(static_cast<std::size_t>(MinDigits) - digits.size(), '0');
    Out += digits;
}

std::string FormatGeneral(double Value, int Precision, int MinExponentDigits) {
    if (Precision < 1 || Precision > 17)
        throw std::invalid_argument("FormatGeneral: precision 1..17");
    if (!std::isfinite(Value)) return NonFiniteText(Value);
    if (Value == 0) return "0";
    RoundedDigits r = RoundToDigits(Value, Precision);
    while (r.Digits.size() > 1 && r.Digits.back() == '0') r.Digits.pop_back();
    const int n = static_cast<int>(r.Digits.size());
    std::string out = Value < 0 ? "-" : "";
    if (r.Exponent > -5 && r.Exponent < Precision) {
        if (r.Exponent < 0) {
            out += "0.";
            out.append(static_cast<std::size_t>(-r.Exponent - 1), '0');
            out += r.Digits;
        } else if (n <= r.Exponent + 1) {
            out += r.Digits;
            out.append(static_cast<std::size_t>(r.Exponent + 1 - n), '0');
        } else {
            out.append(r.Digits, 0, static_cast<std::size_t>(r.Exponent + 1));
            out += '.';
            out.append(r.Digits, static_cast<std::size_t>(r.Exponent + 1));
        }
        return out;
    }
    out += r.Digits[0];
    if (n > 1) {
        out += '.';
        out.append(r.Digits, 1);
    }
    out += 'E';
    AppendExponent(out, r.Exponent, MinExponentDigits, false);
    return out;
}

std::string FormatGeneral15(double Value) { return FormatGeneral(Value, 15, 0); }

std::optional<double> ParseReal(std::string_view Text) {
    Text = TrimBlanks(Text);
    bool negative = false;
    if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
        negative = Text.front() == '-';
        Text.remove_prefix(1);
    }

    double value = 0;
    if (EqualsNoCase(Text, "NAN")) {
        value = std::numeric_limits<double>::quiet_NaN();
    } else if (EqualsNoCase(Text, "INF")) {
        value = std::numeric_limits<double>::infinity();
    } else {
        if (!IsDecimalShape(Text)) return std::nullopt;
        const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), value);
        if (res.ec == std::errc::result_out_of_range) {
            const auto outside = OutOfRangeValue(std::string(Text));
            if (!outside) return std::nullopt;
            value = *outside;
        } else if (res.ec != std::errc()) {
            return std::nullopt;
        }
    }
    return negative ? -value : value;
}

std::optional<std::int32_t> ParseInteger(std::string_view Text) {
    Text = TrimBlanks(Text);
    bool negative = false;
    if (!Text.empty() && (Text.front() == '+' || Text.front() == '-')) {
        negative = Text.front() == '-';
        Text.remove_prefix(1);
    }

    int base = 10;
    if (!Text.empty() && Text.front() == '$') {
        base = 16;
        Text.remove_prefix(1);
    } else if (Text.size() > 2 && Text[0] == '0' && (Text[1] == 'x' || Text[1] == 'X')) {
        base = 16;
        Text.remove_prefix(2);
    }
    // from_chars takes no sign here, so "--5" and "$-5" fail below.
    if (Text.empty() || Text.front() == '-' || Text.front() == '+') return std::nullopt;

    std::uint64_t magnitude = 0;
    const auto res = std::from_chars(Text.data(), Text.data() + Text.size(), magnitude, base);
    if (res.ec != std::errc() || res.ptr != Text.data() + Text.size()) return std::nullopt;

    if (base == 16) {
        if (magnitude > 0xFFFFFFFFu) return std::nullopt;
        // Hexadecimal text is a bit pattern: $FFFFFFFF is -1.
        auto bits = static_cast<std::uint32_t>(magnitude);
        if (negative) bits = 0u - bits;
        return static_cast<std::int32_t>(bits);
    }
    if (magnitude > (negative ? 0x80000000u : 0x7FFFFFFFu)) return std::nullopt;
    const auto value = static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace kv
