// Numbers in table cells, as the user reads and types them: the general
// form with the user's decimal separator (GeneralText), read back with that
// separator or with ".".
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumeris {

// A number text of the system's own forms with its "." turned into the
// user's decimal separator, as labelled values and reports show numbers.
QString WithUserDecimalPoint(const std::string &Text);
// The user's decimal separator as the one character that text files and
// exports take; "." where the locale's is not one character.
char UserDecimalSeparator();

// A finite real, or nothing (empty text, not a number, NAN or INF). Blanks
// around the number are allowed.
std::optional<double> ParseRealCell(const QString &Text);
// A whole number in the int32 range, or nothing.
std::optional<int> ParseIntegerCell(const QString &Text);

// A cell of a grid whose texts are always written with "." (the calibration
// tools' lists, which are exported and read back) as a number, or
// std::invalid_argument with the message below. Blanks are allowed.
std::int32_t CellToInteger(std::string_view Text);
double CellToReal(std::string_view Text);

// The messages for a cell that is not such a number:
// "'abc' is not a valid floating point value", "... integer value".
std::string NotARealMessage(const QString &Text);
std::string NotAnIntegerMessage(const QString &Text);

} // namespace lumeris
