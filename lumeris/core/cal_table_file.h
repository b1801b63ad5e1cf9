// Calibration-table files (*.cal) of the wavelength calibration: one line
// per calibration line, its pixel as a decimal integer immediately followed
// by its wavelength in nm in the 23-character scientific form, ending in
// CR LF, e.g. "1234 5.46074000000000E+0002". The full stop is the decimal
// point whatever the locale.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

struct TCalLine {
    std::int32_t Pixel = 0;
    double Wavelength = 0;
    bool operator==(const TCalLine &) const = default;
};

// Files with more lines, or more bytes, are refused.
inline constexpr int MaxCalLines = 10000;
inline constexpr std::uintmax_t MaxCalFileBytes = 1024 * 1024;

// A file that cannot be taken as a calibration table; the message says why
// and that nothing was loaded.
class CalFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The file's text: one CR LF line per entry.
std::string CalTableText(std::span<const TCalLine> Lines);
// Writes the file whole or not at all. Throws kv::IoError.
void WriteCalTable(const std::filesystem::path &FileName, std::span<const TCalLine> Lines);

// Every line of the text, or CalFileError naming the first one that is not
// an integer pixel followed by a finite wavelength (blanks or the
// wavelength's sign between them; anything after a blank that ends the
// wavelength is ignored), and for a text without any such line. Blank lines
// are skipped; LF and CR LF line ends are read.
std::vector<TCalLine> ParseCalTable(std::string_view Text);
// ParseCalTable of the file, whose size is checked first. Throws
// CalFileError, or kv::IoError when the file cannot be read.
std::vector<TCalLine> ReadCalTable(const std::filesystem::path &FileName);

} // namespace lumeris
