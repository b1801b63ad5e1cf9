#include "number_texts.h"

#include "number_forms.h"

#include "kv_real_text.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace lumeris {

namespace {

QString WithLocalePoint(const std::string &Text) {
    QString out = QString::fromStdString(Text);
    out.replace(u'.', QLocale().decimalPoint());
    return out;
}

} // namespace

QString GeneralText(double Value) { return WithLocalePoint(kv::FormatGeneral15(Value)); }

QString PatternText(double Value, std::string_view Pattern) { return WithLocalePoint(FormatPattern(Value, Pattern)); }

double ThreeSignificantDigits(double Value) {
    if (!std::isfinite(Value)) throw std::domain_error("not a finite number: " + kv::FormatGeneral15(Value));
    return *kv::ParseReal(FormatScientific0_0(Value));
}

} // namespace lumeris
