// Decimal64 images of reals, IEEE 754-2008 section 3.5 (decimal interchange
// formats, DPD coefficient encoding).
#include "decimal64.h"

#include "kv_real_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace quellan {
namespace {

constexpr int ExponentBias = 398;
constexpr int MaxBiasedExponent = 767;
constexpr std::size_t CoefficientDigits = 16;
constexpr std::uint64_t LeadingDigitUnit = 1'000'000'000'000'000; // 10^15
constexpr int DecletCount = 5;
constexpr int DecletBits = 10;

// Three decimal digits as one declet, IEEE 754-2008 table 3.4. With the digits'
// bits d1 = abcd, d2 = efgh, d3 = ijkm, the declet is pqr stu v wxy and the
// indicator aei says which digits are 8 or 9.
constexpr unsigned EncodeDeclet(unsigned threeDigits) {
    const unsigned d1 = threeDigits / 100, d2 = threeDigits / 10 % 10, d3 = threeDigits % 10;
    const unsigned bcd = d1 & 7, fgh = d2 & 7, jkm = d3 & 7;
    const unsigned d = d1 & 1, h = d2 & 1, m = d3 & 1;
    const unsigned fg = fgh >> 1, jk = jkm >> 1;
    switch ((d1 >> 3) << 2 | (d2 >> 3) << 1 | d3 >> 3) {
    case 0b000: return bcd << 7 | fgh << 4 | jkm;
    case 0b001: return bcd << 7 | fgh << 4 | 0b1000 | m;
    case 0b010: return bcd << 7 | (jk << 1 | h) << 4 | 0b1010 | m;
    case 0b011: return bcd << 7 | (0b100 | h) << 4 | 0b1110 | m;
    case 0b100: return (jk << 1 | d) << 7 | fgh << 4 | 0b1100 | m;
    case 0b101: return (fg << 1 | d) << 7 | (0b010 | h) << 4 | 0b1110 | m;
    case 0b110: return (jk << 1 | d) << 7 | h << 4 | 0b1110 | m;
    default: return d << 7 | (0b110 | h) << 4 | 0b1110 | m;
    }
}

// The inverse of table 3.4 for all 1024 declets: in the all-large case the
// bits pq are ignored, so the 24 redundant declets read as 888..999 too.
constexpr unsigned DecodeDeclet(unsigned declet) {
    const unsigned pqr = declet >> 7 & 7, stu = declet >> 4 & 7, wxy = declet & 7;
    const unsigned r = pqr & 1, u = stu & 1, y = wxy & 1;
    const unsigned pq = pqr >> 1, st = stu >> 1;
    unsigned d1 = pqr, d2 = stu, d3 = wxy;
    if (declet & 0b1000) {
        switch (wxy >> 1) {
        case 0b00: d3 = 8 | y; break;
        case 0b01:
            d2 = 8 | u;
            d3 = st << 1 | y;
            break;
        case 0b10:
            d1 = 8 | r;
            d3 = pq << 1 | y;
            break;
        default:
            switch (st) {
            case 0b00:
                d1 = 8 | r;
                d2 = 8 | u;
                d3 = pq << 1 | y;
                break;
            case 0b01:
                d1 = 8 | r;
                d2 = pq << 1 | u;
                d3 = 8 | y;
                break;
            case 0b10:
                d2 = 8 | u;
                d3 = 8 | y;
                break;
            default:
                d1 = 8 | r;
                d2 = 8 | u;
                d3 = 8 | y;
                break;
            }
        }
    }
    return d1 * 100 + d2 * 10 + d3;
}

bool IsDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

void AppendInteger(std::string &text, std::int64_t number) {
    char buffer[24];
    const auto result = std::to_chars(std::begin(buffer), std::end(buffer), number);
    text.append(buffer, result.ptr);
}

// A number text taken apart as the encoder reads it.
struct DecimalText {
    bool minus = false;            // the text starts with "-"
    std::string digits;            // every digit of the mantissa, without the point
    std::size_t integerDigits = 0; // how many of them stand before the point
    std::int32_t exponent = 0;     // the integer after the exponent letter
};

// Accepts exactly [sign] mantissa [(e|E) [sign] digits], the mantissa being
// digits with at most one "."; "nan", "inf", hex, blanks and "," are not
// numbers here.
std::optional<DecimalText> SplitDecimalText(std::string_view text) {
    DecimalText parts;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        parts.minus = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t letter = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, letter);
    const std::size_t point = mantissa.find('.');
    parts.integerDigits = point == std::string_view::npos ? mantissa.size() : point;
    parts.digits = mantissa.substr(0, point);
    if (point != std::string_view::npos) parts.digits += mantissa.substr(point + 1);
    if (!IsDigits(parts.digits)) return std::nullopt;
    if (letter != std::string_view::npos) {
        const std::string_view exponent = text.substr(letter + 1);
        std::string_view magnitude = exponent;
        if (magnitude.starts_with('+') || magnitude.starts_with('-')) magnitude.remove_prefix(1);
        if (!IsDigits(magnitude)) return std::nullopt;
        // from_chars takes a "-" but not a "+"; beyond int32 the exponent is no integer here
        const char *begin = exponent.starts_with('+') ? magnitude.data() : exponent.data();
        const char *end = exponent.data() + exponent.size();
        if (std::from_chars(begin, end, parts.exponent).ec != std::errc{}) return std::nullopt;
    }
    return parts;
}

} // namespace

bool TextToDecimal64(std::string_view text, Decimal64Bytes out) {
    const std::optional<DecimalText> parts = SplitDecimalText(text);
    if (!parts) return false;

    // Keep the digits [first, end): at most 16 from the first significant one,
    // truncated, never rounded. The value is digits x 10^(exponent +
    // integerDigits - end), whether the cut falls before or after the point.
    const std::string &digits = parts->digits;
    const std::size_t first = digits.find_first_not_of('0');
    std::size_t end = digits.size();
    std::uint64_t coefficient = 0;
    if (first == std::string::npos) {
        // A zero too long for the coefficient becomes "0", keeping the written exponent.
        if (digits.size() > CoefficientDigits) end = parts->integerDigits;
    } else {
        end = std::min(digits.size(), first + CoefficientDigits);
        std::from_chars(digits.data() + first, digits.data() + end, coefficient);
    }
    const bool negative = parts->minus && coefficient != 0;
    const std::int64_t biased = std::int64_t{parts->exponent} +
                                static_cast<std::int64_t>(parts->integerDigits) -
                                static_cast<std::int64_t>(end) + ExponentBias;
    // Outside 0..767 the exponent does not fit; above it the top exponent bits
    // would make the combination field an infinity or a NaN.
    if (biased < 0 || biased > MaxBiasedExponent) return false;

    const auto leading = static_cast<unsigned>(coefficient / LeadingDigitUnit);
    const auto topExponentBits = static_cast<unsigned>(biased >> 8);
    const unsigned combination = leading < 8 ? topExponentBits << 3 | leading
                                             : 0b11000 | topExponentBits << 1 | (leading & 1);
    std::uint64_t word = std::uint64_t{negative} << 63 | std::uint64_t{combination} << 58 |
                         static_cast<std::uint64_t>(biased & 0xFF) << 50;
    std::uint64_t rest = coefficient % LeadingDigitUnit;
    for (int declet = 0; declet < DecletCount; ++declet) {
        word |= std::uint64_t{EncodeDeclet(static_cast<unsigned>(rest % 1000))}
                << (declet * DecletBits);
        rest /= 1000;
    }
    for (std::size_t byte = 0; byte < Decimal64Size; ++byte)
        out[byte] = static_cast<std::uint8_t>(word >> (8 * (Decimal64Size - 1 - byte)));
    return true;
}

bool Decimal64ToText(ConstDecimal64Bytes image, std::string &text) {
    std::uint64_t word = 0;
    for (const std::uint8_t byte : image) word = word << 8 | byte;

    const auto combination = static_cast<unsigned>(word >> 58 & 0x1F);
    if (combination >> 1 == 0b1111) {
        text = "NaN";
        return false;
    }
    const bool largeLeading = combination >> 3 == 0b11;
    const unsigned leading = largeLeading ? 8 | (combination & 1) : combination & 7;
    const unsigned topExponentBits = largeLeading ? combination >> 1 & 3 : combination >> 3;
    const auto exponent =
        static_cast<int>(topExponentBits << 8 | (word >> 50 & 0xFF)) - ExponentBias;

    std::uint64_t coefficient = leading;
    for (int declet = DecletCount - 1; declet >= 0; --declet)
        coefficient = coefficient * 1000 +
                      DecodeDeclet(static_cast<unsigned>(word >> (declet * DecletBits) & 0x3FF));

    text.clear();
    if (word >> 63) text += '-';
    AppendInteger(text, static_cast<std::int64_t>(coefficient));
    text += 'e';
    AppendInteger(text, exponent);
    return true;
}

bool RealToDecimal64(double value, Decimal64Bytes out) {
    return std::isfinite(value) && TextToDecimal64(kv::FormatGeneral15(value), out);
}

bool Decimal64ToReal(ConstDecimal64Bytes image, double &value) {
    std::string text;
    if (!Decimal64ToText(image, text)) return false;
    // The text is well formed: nothing means it overflowed.
    const std::optional<double> parsed = kv::ParseReal(text);
    if (!parsed) return false;
    value = *parsed;
    return true;
}

} // namespace quellan
