// The ETC wizard's exposure list as a text file: what "Export data ..."
// writes and "Import data..." reads. Each line is "No.,CCD Output,
// ExposureTime(us)"; the export starts with that heading line, an import
// may or may not.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

inline constexpr std::array<std::string_view, 3> EtcListHeadings{"No.", "CCD Output", "ExposureTime(us)"};

// An import takes at most this many rows, and files up to this size.
inline constexpr std::size_t EtcListMaxRows = 1000;
inline constexpr std::size_t EtcListMaxBytes = 1 << 20;

// The texts of one list row, as the grid shows them.
struct TEtcListRowText {
    std::string Output;   // the measured mean, or empty
    std::string Exposure; // microseconds, or empty
    friend bool operator==(const TEtcListRowText &, const TEtcListRowText &) = default;
};

// One row read from a file.
struct TEtcListRow {
    double Output = 0;
    std::int32_t Exposure = 0;
};

// What the ETC wizard and the linearity test say about a list row whose
// exposure time they cannot take: "Exposure Time you entered at Row:7 is
// invalid."
std::string InvalidExposureMessage(int Row);

// The fill actions of the exposure lists (ETC wizard and linearity test),
// over rows 1..N with MinET the device's minimum exposure time; rows 1 and N
// are the ends, integer division truncates. Lists of fewer than three rows
// have nothing to fill. A cell that is not an integer throws
// std::invalid_argument with the standard conversion message.
// "Set E.T. with MinET and MaxET ": step := ((row N - row 1) div (N - 1))
// div MinET; rows r = 2..N-1 get MinET x step x (r - 1). Ends that leave
// those rows at 0 or below row 1 throw std::invalid_argument with the reason
// and leave the rows as they were.
void FillExposuresFromEnds(std::vector<TEtcListRowText> &Rows, std::int32_t MinET);
// "Set E.T. with maxET": step := ((row N div N) div MinET) x MinET; row 1
// gets "100" and rows r = 2..N-1 get step x r. A last row that leaves rows
// 2..N-1 at 0 or below row 1 throws std::invalid_argument with the reason
// and leaves the rows as they were.
void FillExposuresFromMax(std::vector<TEtcListRowText> &Rows, std::int32_t MinET);

// A file that is not an exposure list; its message is shown as it stands.
class EtcListFormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The heading line and one line per row (row number, output, exposure),
// cells joined by ",", lines by CR LF, no line end after the last one.
std::string EtcListText(const std::vector<TEtcListRowText> &Rows);

// Reads a list from a file's content. Lines are trimmed and empty ones
// skipped; every line has exactly two commas; a first line whose first
// field is not an integer is a heading and skipped; the second field must
// be a finite real and the third an integer (the first is ignored). A
// failure throws EtcListFormatError: "Error Data File Format!, "<line>"!"
// for the commas, "Error Data File Format, "<line>"!" for the numbers, or
// a plain message for an empty or too long list.
std::vector<TEtcListRow> ReadEtcList(std::string_view Content);

} // namespace lumeris
