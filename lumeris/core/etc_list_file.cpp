/*
 * Writes an exposure list as comma-separated text, fills in its middle rows and reads such a text
 * back. Both fill functions work on the rows as typed and throw before they change any, so a
 * refused list stays as it was. ReadEtcList stops with an exception at the first line it can not
 * use and never returns a partial or empty list.
 */
#include "etc_list_file.h"

#include "cell_numbers.h"
#include "kv_real_text.h"
#include "kv_text_files.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace lumeris {

std::string EtcListText(const std::vector<TEtcListRowText> &Rows) {
    std::string text;
    for (std::size_t c = 0; c < EtcListHeadings.size(); ++c) {
        if (c > 0) text += ',';
        text += EtcListHeadings[c];
    }
    for (std::size_t r = 0; r < Rows.size(); ++r) {
        // The line break goes before each row, so the text ends without one.
        text += kv::CrLf;
        text += std::to_string(r + 1) + ',' + Rows[r].Output + ',' + Rows[r].Exposure;
    }
    return text;
}

std::string InvalidExposureMessage(int Row) {
    return "Exposure Time you entered at Row:" + std::to_string(Row) + " is invalid.";
}

void FillExposuresFromEnds(std::vector<TEtcListRowText> &Rows, std::int32_t MinET) {
    const auto n = static_cast<std::int64_t>(Rows.size());
    if (n < 3) return;
    const std::int64_t a = CellToInteger(Rows.front().Exposure);
    const std::int64_t b = CellToInteger(Rows.back().Exposure);
    // A minimum of 0 or less counts as 1, which keeps the divisions below valid.
    const std::int64_t min = std::max(MinET, 1);
    // Here step counts units of min. With 5 rows, ends 100 and 1000 and a minimum of 10, it is 900
    // / 4 = 225, then 22, and rows 2 to 4 get 220, 440 and 660.
    const std::int64_t step = ((b - a) / (n - 1)) / min;
    // Rows of 0, or below row 1, would be measured at other exposures than
    // listed: such ends are refused, with the smallest last row that works.
    if (step < 1 || min * step < a) {
        // Row 2 must reach a with a whole number of units. For a = 100, a minimum of 30 and 5 rows
        // that takes 4 units, so need is 100 + 4 * 30 * 4 = 580; 579 would leave only 3 units, or
        // 90.
        const std::int64_t need = a + std::max<std::int64_t>(1, (a + min - 1) / min) * min * (n - 1);
        throw std::invalid_argument("Rows 2 to " + std::to_string(n - 1) + " can not be spread between " +
                                    std::to_string(a) + " and " + std::to_string(b) +
                                    " us in steps of the minimum exposure time (" + std::to_string(min) +
                                    " us): with " + std::to_string(a) + " us in row 1, row " + std::to_string(n) +
                                    " needs at least " + std::to_string(need) + " us.");
    }
    for (std::int64_t r = 2; r < n; ++r)
        Rows[static_cast<std::size_t>(r - 1)].Exposure = std::to_string(min * step * (r - 1));
}

namespace {
// What "Set E.T. with maxET" puts into row 1.
constexpr std::int64_t FirstRowExposure = 100;
} // namespace

void FillExposuresFromMax(std::vector<TEtcListRowText> &Rows, std::int32_t MinET) {
    const auto n = static_cast<std::int64_t>(Rows.size());
    if (n < 3) return;
    const std::int64_t b = CellToInteger(Rows.back().Exposure);
    const std::int64_t min = std::max(MinET, 1);
    // Here step is in microseconds, already cut to a multiple of min: 1000 over 5 rows with a
    // minimum of 30 gives 180, and rows 2 to 4 get 360, 540 and 720.
    const std::int64_t step = ((b / n) / min) * min;
    // As above: rows of 0, or below row 1, are refused with the smallest
    // last row that works.
    if (step < 1 || 2 * step < FirstRowExposure) {
        // Row 2 holds 2 * step, so step must reach half of FirstRowExposure, 50. With a minimum of
        // 30 that rounds up to 60, and 5 rows need 300.
        const std::int64_t least = std::max<std::int64_t>(1, (FirstRowExposure + 1) / 2);
        const std::int64_t need = (least + min - 1) / min * min * n;
        throw std::invalid_argument("Rows 2 to " + std::to_string(n - 1) + " can not be spread up to " +
                                    std::to_string(b) + " us in steps of the minimum exposure time (" +
                                    std::to_string(min) + " us): with " + std::to_string(FirstRowExposure) +
                                    " us in row 1, row " + std::to_string(n) + " needs at least " +
                                    std::to_string(need) + " us.");
    }
    Rows.front().Exposure = std::to_string(FirstRowExposure);
    for (std::int64_t r = 2; r < n; ++r) Rows[static_cast<std::size_t>(r - 1)].Exposure = std::to_string(step * r);
}

std::vector<TEtcListRow> ReadEtcList(std::string_view Content) {
    // Left in place, the byte order mark would keep the first number from parsing, and a first
    // data row would be skipped as a heading.
    if (Content.starts_with("\xEF\xBB\xBF")) Content.remove_prefix(3);
    std::vector<TEtcListRow> rows;
    bool first = true;
    for (const std::string_view raw : kv::SplitLines(Content)) {
        const std::string_view line = kv::TrimBlanks(raw);
        if (line.empty()) continue;
        const auto quoted = [&] { return kv::QuotedLine(line) + "!"; };
        // Exactly two commas also guarantee that both searches below succeed.
        if (std::count(line.begin(), line.end(), ',') != 2)
            throw EtcListFormatError("Error Data File Format!, " + quoted());
        const auto comma1 = line.find(',');
        const auto comma2 = line.find(',', comma1 + 1);
        const std::string_view number = line.substr(0, comma1);
        // Only the first line that is not blank may be a heading. In later lines the row number is
        // not checked; rows count in file order.
        const bool heading = first && !kv::ParseInteger(number);
        first = false;
        if (heading) continue;
        const auto output = kv::ParseReal(line.substr(comma1 + 1, comma2 - comma1 - 1));
        const auto exposure = kv::ParseInteger(line.substr(comma2 + 1));
        if (!output || !std::isfinite(*output) || !exposure)
            throw EtcListFormatError("Error Data File Format, " + quoted());
        if (rows.size() == EtcListMaxRows)
            throw EtcListFormatError("The exposure list holds more than " + std::to_string(EtcListMaxRows) + " rows.");
        rows.push_back({*output, *exposure});
    }
    if (rows.empty()) throw EtcListFormatError("The file holds no exposure list.");
    return rows;
}

} // namespace lumeris
