#include "table_parser.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace cx {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A whole token as a finite number; DecimalComma reads one "," as the point.
std::optional<double> Number(std::string_view Token, bool DecimalComma) {
    std::string t(Token);
    if (DecimalComma) {
        const auto comma = t.find(',');
        if (comma != std::string::npos) {
            if (t.find('.') != std::string::npos || t.find(',', comma + 1) != std::string::npos)
                return std::nullopt;
            t[comma] = '.';
        }
    }
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    double v = 0;
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::vector<std::string_view> Split(std::string_view Line, std::string_view Separators) {
    std::vector<std::string_view> parts;
    std::size_t i = 0;
    while (i < Line.size()) {
        while (i < Line.size() && Separators.find(Line[i]) != std::string_view::npos) ++i;
        const std::size_t start = i;
        while (i < Line.size() && Separators.find(Line[i]) == std::string_view::npos) ++i;
        if (i > start) parts.push_back(Line.substr(start, i - start));
    }
    return parts;
}

// The two numbers of a row, or nothing when the line is not one.
std::optional<std::pair<double, double>> Row(std::string_view Line) {
    // Tabs, blanks or semicolons between the columns: a comma inside a value
    // can only be its decimal point.
    auto parts = Split(Line, " \t;");
    bool decimalComma = true;
    if (parts.size() == 1) {
        parts = Split(Line, ",");
        decimalComma = false;
    }
    if (parts.size() != 2) return std::nullopt;
    const auto a = Number(Trim(parts[0]), decimalComma);
    const auto b = Number(Trim(parts[1]), decimalComma);
    if (!a || !b) return std::nullopt;
    return std::make_pair(*a, *b);
}

bool IsComment(std::string_view Line) {
    return Line.empty() || Line.front() == '#' || Line.front() == ';' || Line.substr(0, 2) == "//";
}

} // namespace

TwoColumnTable ParseTwoColumnTable(std::string_view Text, std::size_t MaxRows) {
    TwoColumnTable t;
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Text.remove_prefix(3);
    std::size_t lineNo = 0;
    while (!Text.empty()) {
        const auto nl = Text.find('\n');
        const std::string_view raw = Text.substr(0, nl);
        Text.remove_prefix(nl == std::string_view::npos ? Text.size() : nl + 1);
        ++lineNo;
        const std::string_view line = Trim(raw);
        if (IsComment(line)) continue;
        const auto row = Row(line);
        if (!row) {
            if (t.First.empty()) continue; // a heading
            t.Error = "line " + std::to_string(lineNo) + " is not two numbers";
            return t;
        }
        if (t.First.size() == MaxRows) {
            t.Error = "more than " + std::to_string(MaxRows) + " rows";
            return t;
        }
        if (!t.First.empty() && row->first <= t.First.back()) {
            t.Error = "line " + std::to_string(lineNo) +
                      ": the wavelengths must ascend (each larger than the one before)";
            return t;
        }
        t.First.push_back(row->first);
        t.Second.push_back(row->second);
    }
    if (t.First.empty()) t.Error = "no rows of two numbers";
    return t;
}

} // namespace cx
