#include "kv_ini_file.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

namespace kv {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::size_t NotFound = static_cast<std::size_t>(-1);

constexpr const char *EmptyName = "INI section names and keys must not be empty";

void CheckText(std::string_view Text, const char *What) {
    if (Text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        throw std::invalid_argument(std::string("INI ") + What +
                                    " must not contain a line break or NUL");
}

// Windows drops one pair of matching quotes around a value.
std::string_view Unquoted(std::string_view Value) {
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') &&
        Value.back() == Value.front())
        return Value.substr(1, Value.size() - 2);
    return Value;
}

} // namespace

IniFile::IniFile(std::filesystem::path FileName) : FileName_(std::move(FileName)) {
    std::error_code ec;
    if (!std::filesystem::exists(FileName_, ec) && !ec) return;
    const std::string bytes = ReadFileBytes(FileName_);
    std::string_view text = bytes;
    if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))
        throw IoError("Cannot read \"" + FileName_.string() +
                      "\": UTF-16 INI files are not supported");
    if (text.starts_with(Utf8Bom)) {
        Utf8Bom_ = true;
        text.remove_prefix(Utf8Bom.size());
    }
    NoFinalLineEnd_ = !text.empty() && text.back() != '\n';
    for (const std::string_view line : SplitLines(text)) Lines_.push_back(ParseLine(line));
}

IniFile::Line IniFile::ParseLine(std::string_view Bytes) {
    Line line;
    line.Bytes = Bytes;
    const std::string text = DecodeTextLine(Bytes);
    const std::string_view t = TrimBlanks(text);
    if (t.empty()) return line;
    if (t.front() == ';') {
        line.Kind = LineKind::Comment;
        return line;
    }
    // Windows takes the last "]" as the end of the name; a "[" line without
    // one is an ordinary line.
    if (t.front() == '[') {
        const std::size_t close = t.rfind(']');
        if (close != std::string_view::npos) {
            line.Kind = LineKind::Section;
            line.Name = TrimBlanks(t.substr(1, close - 1));
            return line;
        }
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) return line;
    const std::string_view name = TrimBlanks(t.substr(0, eq));
    if (name.empty()) return line;
    std::size_t valueStart = eq + 1;
    while (valueStart < t.size() && IsBlank(t[valueStart])) ++valueStart;
    const auto offset = static_cast<std::size_t>(t.data() - text.data());
    line.Kind = LineKind::Key;
    line.Name = name;
    line.Prefix = text.substr(0, offset + valueStart);
    line.Value = t.substr(valueStart);
    return line;
}

bool IniFile::IsBlankLine(const Line &L) {
    return L.Kind == LineKind::Other && TrimBlanks(L.Bytes).empty();
}

bool IniFile::FindSection(std::string_view Section, Range &Found) const {
    Section = TrimBlanks(Section);
    for (std::size_t i = 0; i < Lines_.size(); ++i) {
        if (Lines_[i].Kind != LineKind::Section || !EqualsNoCase(Lines_[i].Name, Section)) continue;
        std::size_t end = i + 1;
        while (end < Lines_.size() && Lines_[end].Kind != LineKind::Section) ++end;
        Found = {i, end};
        return true;
    }
    return false;
}

std::size_t IniFile::FindKey(const Range &In, std::string_view Key) const {
    Key = TrimBlanks(Key);
    for (std::size_t i = In.Header + 1; i < In.End; ++i)
        if (Lines_[i].Kind == LineKind::Key && EqualsNoCase(Lines_[i].Name, Key)) return i;
    return NotFound;
}

const IniFile::Line *IniFile::FindKey(std::string_view Section, std::string_view Key) const {
    Range range{};
    if (!FindSection(Section, range)) return nullptr;
    const std::size_t i = FindKey(range, Key);
    return i == NotFound ? nullptr : &Lines_[i];
}

void IniFile::InsertLine(std::size_t At, std::string Bytes) {
    // A line added at the end needs its predecessor ended.
    if (At == Lines_.size()) NoFinalLineEnd_ = false;
    Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(At), ParseLine(Bytes));
}

void IniFile::EraseLines(std::size_t From, std::size_t To) {
    // The line that becomes the last one was written with a line end.
    if (To == Lines_.size()) NoFinalLineEnd_ = false;
    Lines_.erase(Lines_.begin() + static_cast<std::ptrdiff_t>(From),
                 Lines_.begin() + static_cast<std::ptrdiff_t>(To));
}

std::string IniFile::ReadString(std::string_view Section, std::string_view Key,
                                std::string_view Default) const {
    const Line *line = FindKey(Section, Key);
    return std::string(line ? Unquoted(line->Value) : Default);
}

std::int32_t IniFile::ReadInteger(std::string_view Section, std::string_view Key,
                                  std::int32_t Default) const {
    return ParseInteger(ReadString(Section, Key, "")).value_or(Default);
}

double IniFile::ReadFloat(std::string_view Section, std::string_view Key, double Default) const {
    std::string text = ReadString(Section, Key, "");
    if (const auto value = ParseReal(text)) return *value;
    // Files written on systems with a decimal comma keep reals as "1,5".
    if (std::count(text.begin(), text.end(), ',') == 1 && text.find('.') == std::string::npos) {
        std::replace(text.begin(), text.end(), ',', '.');
        if (const auto value = ParseReal(text)) return *value;
    }
    return Default;
}

bool IniFile::ReadBool(std::string_view Section, std::string_view Key, bool Default) const {
    return ReadInteger(Section, Key, Default ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view Section, std::string_view Key, std::string_view Value) {
    Section = TrimBlanks(Section);
    Key = TrimBlanks(Key);
    CheckText(Section, "section names");
    CheckText(Key, "keys");
    CheckText(Value, "values");
    if (Section.empty() || Key.empty()) throw std::invalid_argument(EmptyName);
    if (Key.find('=') != std::string_view::npos || Key.front() == ';' || Key.front() == '[')
        throw std::invalid_argument("INI key \"" + std::string(Key) +
                                    "\" must not contain \"=\" or start with \";\" or \"[\"");

    Range range{};
    if (!FindSection(Section, range)) {
        if (!Lines_.empty() && !IsBlankLine(Lines_.back())) InsertLine(Lines_.size(), "");
        InsertLine(Lines_.size(), "[" + std::string(Section) + "]");
        InsertLine(Lines_.size(), std::string(Key) + "=" + std::string(Value));
        return;
    }
    const std::size_t i = FindKey(range, Key);
    if (i != NotFound) {
        if (Unquoted(Lines_[i].Value) != Value)
            Lines_[i] = ParseLine(Lines_[i].Prefix + std::string(Value));
        return;
    }
    // After the section's last key, so that blank lines and comments that
    // lead to the next section stay with it.
    std::size_t at = range.End;
    while (at > range.Header + 1 &&
           (IsBlankLine(Lines_[at - 1]) || Lines_[at - 1].Kind == LineKind::Comment))
        --at;
    InsertLine(at, std::string(Key) + "=" + std::string(Value));
}

void IniFile::WriteInteger(std::string_view Section, std::string_view Key, std::int32_t Value) {
    WriteString(Section, Key, std::to_string(Value));
}

void IniFile::WriteFloat(std::string_view Section, std::string_view Key, double Value) {
    WriteString(Section, Key, FormatGeneral15(Value));
}

void IniFile::WriteBool(std::string_view Section, std::string_view Key, bool Value) {
    WriteString(Section, Key, Value ? "1" : "0");
}

bool IniFile::SectionExists(std::string_view Section) const {
    Range range{};
    return FindSection(Section, range);
}

bool IniFile::ValueExists(std::string_view Section, std::string_view Key) const {
    return FindKey(Section, Key) != nullptr;
}

std::vector<std::string> IniFile::ReadSections() const {
    // One pass with a set of the names seen: a file of many sections must
    // not take the square of its size.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Line &line : Lines_) {
        if (line.Kind != LineKind::Section) continue;
        std::string key = line.Name;
        std::transform(key.begin(), key.end(), key.begin(), AsciiLower);
        if (seen.insert(std::move(key)).second) names.push_back(line.Name);
    }
    return names;
}

std::vector<std::string> IniFile::ReadSection(std::string_view Section) const {
    std::vector<std::string> keys;
    Range range{};
    if (FindSection(Section, range))
        for (std::size_t i = range.Header + 1; i < range.End; ++i)
            if (Lines_[i].Kind == LineKind::Key) keys.push_back(Lines_[i].Name);
    return keys;
}

void IniFile::EraseSection(std::string_view Section) {
    Range range{};
    if (FindSection(Section, range)) EraseLines(range.Header, range.End);
}

void IniFile::RenameSection(std::string_view From, std::string_view To) {
    From = TrimBlanks(From);
    To = TrimBlanks(To);
    CheckText(To, "section names");
    if (To.empty()) throw std::invalid_argument(EmptyName);
    for (Line &line : Lines_)
        if (line.Kind == LineKind::Section && EqualsNoCase(line.Name, From))
            line = ParseLine("[" + std::string(To) + "]");
}

void IniFile::DeleteKey(std::string_view Section, std::string_view Key) {
    Range range{};
    if (!FindSection(Section, range)) return;
    const std::size_t i = FindKey(range, Key);
    if (i != NotFound) EraseLines(i, i + 1);
}

std::string IniFile::Text() const {
    std::string text = Utf8Bom_ ? std::string(Utf8Bom) : std::string();
    for (std::size_t i = 0; i < Lines_.size(); ++i) {
        text += Lines_[i].Bytes;
        if (i + 1 < Lines_.size() || !NoFinalLineEnd_) text += CrLf;
    }
    return text;
}

void IniFile::Save() const { WriteFileAtomically(FileName_, Text()); }

} // namespace kv
