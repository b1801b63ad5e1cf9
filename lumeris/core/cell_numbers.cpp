/*
 * Turns cell texts into numbers and back along two routes. The QString functions serve text the
 * user sees or types and swap the locale's decimal separator for "." or the reverse; the
 * string_view functions take text that already uses "." and throw where the others return nothing.
 * Both routes end in the same kv parsers.
 */
#include "cell_numbers.h"

#include "kv_real_text.h"
#include "qt_text.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

// The text with the user's decimal separator turned into ".".
std::string WithFullStop(const QString &Text) {
    QString text = Text.trimmed();
    const QString point = QLocale().decimalPoint();
    // Only the locale's separator is replaced, so a typed "." still works: with a comma locale
    // "3,5" and "3.5" both reach the parser as "3.5".
    if (point != QLatin1String(".")) text.replace(point, QLatin1String("."));
    return text.toStdString();
}

} // namespace

QString WithUserDecimalPoint(const std::string &Text) {
    QString text = QString::fromStdString(Text);
    const QString point = QLocale().decimalPoint();
    if (point != QLatin1String(".")) text.replace(u'.', point);
    return text;
}

char UserDecimalSeparator() {
    const QString point = QLocale().decimalPoint();
    return point.size() == 1 ? point[0].toLatin1() : '.';
}

std::optional<double> ParseRealCell(const QString &Text) {
    const auto value = kv::ParseReal(WithFullStop(Text));
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<int> ParseIntegerCell(const QString &Text) { return kv::ParseInteger(Text.trimmed().toStdString()); }

std::int32_t CellToInteger(std::string_view Text) {
    // The condition tests whether there is a value, not the value itself, so a cell holding 0 is
    // returned and does not throw.
    if (const auto v = kv::ParseInteger(Text)) return *v;
    throw std::invalid_argument(NotAnIntegerMessage(FromView(Text)));
}

double CellToReal(std::string_view Text) {
    if (const auto v = kv::ParseReal(Text)) return *v;
    throw std::invalid_argument(NotARealMessage(FromView(Text)));
}

std::string NotARealMessage(const QString &Text) {
    return "'" + Text.toStdString() + "' is not a valid floating point value";
}

std::string NotAnIntegerMessage(const QString &Text) {
    return "'" + Text.toStdString() + "' is not a valid integer value";
}

} // namespace lumeris
