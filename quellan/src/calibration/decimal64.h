// Decimal64 numbers of the EEPROM calibration blocks.
//
// An image is the IEEE 754-2008 decimal64 interchange format with the densely
// packed decimal (DPD) coefficient (sign, 5-bit combination field, 8-bit
// exponent continuation, five 10-bit declets; bias 398, 16 digits), stored
// most significant byte first. Reals go through their decimal text, so that a
// coefficient keeps the digits the calibration software wrote: the coefficient
// is not normalised (1.5 is 15 x 10^-1, 100 is 100 x 10^0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quellan {

inline constexpr std::size_t Decimal64Size = 8;

using Decimal64Bytes = std::span<std::uint8_t, Decimal64Size>;
using ConstDecimal64Bytes = std::span<const std::uint8_t, Decimal64Size>;

// Encodes a decimal real text: [sign] digits with at most one "." [e|E [sign]
// digits], with no blanks. More than 16 significant digits are truncated, not
// rounded. The sign bit is set only for a value below 0, so "-0" is stored as 0.
// Returns false, leaving `out` as it was, when the text is not such a number or
// its exponent lies outside the format (biased exponent beyond 0..767).
bool TextToDecimal64(std::string_view text, Decimal64Bytes out);

// Writes the image as "[-]<coefficient>e<exponent>", for example "15e-1" or
// "0e-398". An infinity or a NaN gives the text "NaN" and false.
bool Decimal64ToText(ConstDecimal64Bytes image, std::string &text);

// Stores a real through its general text with up to 15 significant digits
// ("." always, exponent letter "E"), the form the calibration file uses.
// A NaN or an infinity has no such text: false, and `out` keeps what it held.
bool RealToDecimal64(double value, Decimal64Bytes out);

// Reads a real by evaluating the image's text. False, with `value` unchanged,
// for an infinity, a NaN or a number too large for a double; the caller then
// treats its record as invalid. A number too small for one reads as zero.
bool Decimal64ToReal(ConstDecimal64Bytes image, double &value);

} // namespace quellan
