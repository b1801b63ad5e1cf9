/*
 * Turns calibration lines into file text and back. Reading goes from a size check through the
 * whole file's bytes to a line-by-line parse, and the first bad line abandons the load, so a
 * caller gets a complete table or an exception. The parser accepts more than the writer produces,
 * such as extra blanks, a leading plus sign and blank lines.
 */
#include "cal_table_file.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

namespace lumeris {

namespace {

std::optional<TCalLine> ParseLine(std::string_view Line) {
    std::size_t at = 0;
    const auto skipBlanks = [&] {
        while (at < Line.size() && kv::IsBlank(Line[at])) ++at;
    };
    skipBlanks();
    std::size_t digits = at;
    if (digits < Line.size() && (Line[digits] == '-' || Line[digits] == '+')) ++digits;
    const std::size_t firstDigit = digits;
    while (digits < Line.size() && Line[digits] >= '0' && Line[digits] <= '9') ++digits;
    // Also rejects a lone sign, since at least one digit must follow it.
    if (digits == firstDigit) return std::nullopt;

    TCalLine line;
    // from_chars takes no "+".
    const std::size_t from = Line[at] == '+' ? at + 1 : at;
    const auto [end, ec] = std::from_chars(Line.data() + from, Line.data() + digits, line.Pixel);
    // A pixel beyond 32 bits, such as 3000000000, fails here with a range error instead of
    // wrapping.
    if (ec != std::errc{} || end != Line.data() + digits) return std::nullopt;

    // The wavelength's field starts with its sign position: a blank, "-" or "+".
    at = digits;
    // This turns away "12.5 400", where a full stop follows the digits, and a line that ends after
    // its pixel. A sign may follow directly because a negative wavelength leaves no blank between
    // the fields.
    if (at >= Line.size() || !(kv::IsBlank(Line[at]) || Line[at] == '-' || Line[at] == '+')) return std::nullopt;
    skipBlanks();
    std::size_t stop = at;
    while (stop < Line.size() && !kv::IsBlank(Line[stop])) ++stop;
    const auto wavelength = kv::ParseReal(Line.substr(at, stop - at));
    if (!wavelength || !std::isfinite(*wavelength)) return std::nullopt;
    line.Wavelength = *wavelength;
    return line;
}

} // namespace

std::string CalTableText(std::span<const TCalLine> Lines) {
    std::string text;
    for (const TCalLine &line : Lines) {
        text += std::to_string(line.Pixel);
        // No separator is added: the fixed-width form begins with its sign position, which is
        // blank for a positive value and keeps the two numbers apart.
        text += kv::FormatScientific23(line.Wavelength);
        text += kv::CrLf;
    }
    return text;
}

void WriteCalTable(const std::filesystem::path &FileName, std::span<const TCalLine> Lines) {
    kv::WriteFileAtomically(FileName, CalTableText(Lines));
}

std::vector<TCalLine> ParseCalTable(std::string_view Text) {
    // Editors on Windows may start the file with a UTF-8 byte-order mark.
    if (Text.starts_with("\xEF\xBB\xBF")) Text.remove_prefix(3);
    std::vector<TCalLine> lines;
    int number = 0;
    for (const std::string_view raw : kv::SplitLines(Text)) {
        // Counted before blank lines are skipped, so the number in an error matches what an editor
        // shows.
        ++number;
        if (kv::TrimBlanks(raw).empty()) continue;
        const auto line = ParseLine(raw);
        if (!line)
            throw CalFileError("Line " + std::to_string(number) + " is not a pixel followed by a wavelength: " +
                               kv::QuotedLine(kv::TrimBlanks(raw)) + ". Nothing was loaded.");
        // Tested before the append, so exactly MaxCalLines entries are accepted and the next one
        // throws.
        if (lines.size() == MaxCalLines)
            throw CalFileError("A calibration table holds at most " + std::to_string(MaxCalLines) +
                               " lines. Nothing was loaded.");
        lines.push_back(*line);
    }
    if (lines.empty()) throw CalFileError("The file holds no calibration lines. Nothing was loaded.");
    return lines;
}

std::vector<TCalLine> ReadCalTable(const std::filesystem::path &FileName) {
    const std::string name = "\"" + FileName.filename().string() + "\": ";
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(FileName, ec);
    // A failed size query is passed over here, leaving the read below to report the problem.
    if (!ec && size > MaxCalFileBytes)
        throw CalFileError(name + "the file is too large for a calibration table. Nothing was loaded.");
    const std::string bytes = kv::ReadFileBytes(FileName);
    // Checked again on the bytes actually read, as the size query may have failed or the file may
    // have grown since.
    if (bytes.size() > MaxCalFileBytes)
        throw CalFileError(name + "the file is too large for a calibration table. Nothing was loaded.");
    try {
        return ParseCalTable(bytes);
    } catch (const CalFileError &e) {
        // Only parse errors gain the file name here; a kv::IoError from the read passes through
        // unchanged.
        throw CalFileError(name + e.what());
    }
}

} // namespace lumeris
