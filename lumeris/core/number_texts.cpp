#include "number_texts.h"

#include "number_forms.h"

#include "kv_real_text.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

QString NonFinite(double Value) {
    return std::isnan(Value) ? QStringLiteral("NAN") : Value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

QString WithLocalePoint(const std::string &Text) {
    QString out = QString::fromStdString(Text);
    out.replace(u'.', QLocale().decimalPoint());
    return out;
}

} // namespace

QString GeneralText(double Value) {
    return WithLocalePoint(kv::FormatGeneral15(Value));
}

QString PatternText(double Value, std::string_view Pattern) {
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
            throw std::invalid_argument("PatternText: unsupported picture " + std::string(Pattern));
        }
    }
    if (!std::isfinite(Value)) return NonFinite(Value);

    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(Value), std::chars_format::fixed, maxDec);
    std::string text(buf, res.ptr);
    std::string intPart = text.substr(0, text.find('.'));
    std::string decimals = maxDec > 0 ? text.substr(text.find('.') + 1) : std::string();
    while (static_cast<int>(decimals.size()) > minDec && decimals.back() == '0') decimals.pop_back();
    const bool zero = std::all_of(intPart.begin(), intPart.end(), [](char c) { return c == '0'; }) &&
                      std::all_of(decimals.begin(), decimals.end(), [](char c) { return c == '0'; });
    if (intPart == "0" && minInt == 0) intPart.clear();
    if (static_cast<int>(intPart.size()) < minInt) intPart.insert(0, static_cast<std::size_t>(minInt) - intPart.size(), '0');
    if (intPart.empty() && decimals.empty()) intPart = "0";

    std::string out = Value < 0 && !zero ? "-" : "";
    out += intPart;
    if (!decimals.empty()) out += "." + decimals;
    return WithLocalePoint(out);
}

double ThreeSignificantDigits(double Value) {
    if (!std::isfinite(Value)) throw std::domain_error("not a finite number: " + kv::FormatGeneral15(Value));
    return *kv::ParseReal(FormatScientific0_0(Value));
}

} // namespace lumeris
