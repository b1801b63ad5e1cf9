#include "table_parser.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace cx {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The fields between runs of separators.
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

// A field as the error names it: printable ASCII, at most 24 characters.
std::string Shown(std::string_view Field) {
    constexpr std::size_t MaxShown = 24;
    std::string out = "\"";
    for (const char c : Field.substr(0, MaxShown)) out += c >= ' ' && c <= '~' ? c : '?';
    if (Field.size() > MaxShown) out += "...";
    return out + "\"";
}

// A whole field as a finite number, or why it is not one. DecimalComma
// reads one "," as the point.
struct Value {
    double Number = 0;
    std::string Fault; // empty when Number holds the value
};

Value Read(std::string_view Field, bool DecimalComma) {
    std::string t(Field);
    if (DecimalComma) {
        const auto comma = t.find(',');
        if (comma != std::string::npos && t.find('.') == std::string::npos &&
            t.find(',', comma + 1) == std::string::npos)
            t[comma] = '.';
    }
    if (!t.empty() && t.front() == '+') t.erase(0, 1);
    Value v;
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v.Number, std::chars_format::general);
    if (r.ptr != end || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        v.Fault = Shown(Field) + " is not a number";
    else if (r.ec == std::errc::result_out_of_range)
        v.Fault = Shown(Field) + " is out of range";
    else if (!std::isfinite(v.Number))
        v.Fault = Shown(Field) + " is not a finite number";
    return v;
}

// The fields of a line with "." decimals: tabs, blanks, commas and
// semicolons in any mix separate them ("400.5, 1.25").
std::vector<std::string_view> PointFields(std::string_view Line) { return Split(Line, " \t;,"); }

// The fields of a line with decimal commas ("400,5<TAB>1,25"): only tabs,
// blanks and semicolons separate them. Nothing unless the line splits into
// two fields so and one of them holds a comma, which then can only be its
// decimal point.
std::optional<std::vector<std::string_view>> CommaFields(std::string_view Line) {
    auto fields = Split(Line, " \t;");
    if (fields.size() != 2) return std::nullopt;
    for (const auto f : fields)
        if (f.find(',') != std::string_view::npos) return fields;
    return std::nullopt;
}

struct Row {
    double First = 0, Second = 0;
    std::string Fault; // empty for a valid row
};

// Fields as a row; false with Out.Fault set when they are not one.
bool ReadFields(const std::vector<std::string_view> &Fields, bool DecimalComma, Row &Out) {
    if (Fields.size() > 2) {
        Out.Fault = std::to_string(Fields.size()) + " values where a row has two";
        return false;
    }
    double numbers[2] = {0, 0};
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        const Value v = Read(Fields[i], DecimalComma);
        if (!v.Fault.empty()) {
            Out.Fault = v.Fault;
            return false;
        }
        numbers[i] = v.Number;
    }
    if (Fields.size() < 2) {
        Out.Fault = "one value where a row has two";
        return false;
    }
    Out.First = numbers[0];
    Out.Second = numbers[1];
    return true;
}

Row ReadRow(std::string_view Line) {
    // Where both readings give two numbers they give the same two, so the
    // point reading goes first; when it fails and the line reads as a
    // decimal-comma row, that reading names the fault.
    Row point, comma;
    if (ReadFields(PointFields(Line), false, point)) return point;
    const auto fields = CommaFields(Line);
    if (!fields) return point;
    ReadFields(*fields, true, comma);
    return comma;
}

// A line that starts like a row: its first field begins with a number.
bool StartsLikeARow(std::string_view Line) {
    std::size_t i = 0;
    if (i < Line.size() && (Line[i] == '+' || Line[i] == '-')) ++i;
    if (i < Line.size() && (Line[i] == '.' || Line[i] == ',')) ++i;
    return i < Line.size() && IsDigit(Line[i]);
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
        // Headings come before the first row and hold no number where a
        // row's first number stands; a first row with a fault is no heading.
        if (t.First.empty() && !StartsLikeARow(line)) continue;
        const Row row = ReadRow(line);
        if (!row.Fault.empty()) {
            t.Error = "line " + std::to_string(lineNo) + " is not two numbers: " + row.Fault;
            return t;
        }
        if (t.First.size() == MaxRows) {
            t.Error = "more than " + std::to_string(MaxRows) + " rows";
            return t;
        }
        if (!t.First.empty() && row.First <= t.First.back()) {
            t.Error = "line " + std::to_string(lineNo) +
                      ": the wavelengths must ascend (each larger than the one before)";
            return t;
        }
        t.First.push_back(row.First);
        t.Second.push_back(row.Second);
    }
    if (t.First.empty()) t.Error = "no rows of two numbers";
    return t;
}

} // namespace cx
