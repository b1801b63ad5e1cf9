// Spectrum data files written by hand, line by line as the writer lays them
// out, for the reader, the viewer and the report tests. Tests change single
// lines to make the file they need.
#pragma once

#include "kv_real_text.h"

#include <functional>
#include <string>
#include <vector>

namespace lumeris::test {

// A distinct value for every column (2..21) and pixel of the fixture.
inline double KvdCell(std::size_t Column, std::size_t Pixel) {
    return static_cast<double>(Column) * 100.0 + static_cast<double>(Pixel) + 0.25;
}

// A version 2.3.0 file as the writer leaves it: 4 pixels at 400, 401, 402,
// 403 nm, AIC unit 1, averaging 3, dark compensation on, ETC off, a colour
// block (observer 0, illuminant A, %T/R 400..700, Abs 380..780, quasi
// 500..600) and two comment lines.
struct KvdFile {
    std::vector<std::string> Lines;
    // Index of line n (1-based) in Lines.
    static constexpr std::size_t At(std::size_t n) { return n - 1; }

    // Cell gives the value of column 2..21 at a pixel.
    using CellFunction = std::function<double(std::size_t Column, std::size_t Pixel)>;

    explicit KvdFile(int Pixels = 4, CellFunction Cell = KvdCell) {
        const auto r = [](double v) { return kv::FormatScientific23(v); };
        Lines = {"@korvane_spectrum_save\t2\t3\t0", "2024-05-06 10:11:12", "LYN-3648E", "21-0042", "10", "0",
                 std::to_string(Pixels), "1500",
                 // Pixel i is 400 + i nm, and back.
                 r(400), r(1), r(0), r(0), r(-400), r(1), r(0), r(0), "1", "3", "1", "0"};
        std::string header;
        for (const char *name :
             {"PixelNo",   "Wavelength", "CCD_1",     "CCD_2",      "CCD_3",      "Calib_1",   "Calib_2", "Calib_3",
              "DarkSub_1", "DarkSub_2",  "DarkSub_3", "%T/R_1",     "%T/R_2",     "%T/R_3",    "Ref",     "Dark",
              "Absorb_1",  "Absorb_2",   "Absorb_3",  "AbsIrrad_1", "AbsIrrad_2", "AbsIrrad_3"})
            header += std::string(name) + "\t";
        Lines.push_back(header);
        for (int i = 0; i < Pixels; ++i) Lines.push_back(Row(static_cast<std::size_t>(i), Cell));
        Lines.insert(Lines.end(), {"CIE Parameters", "0", "1", r(400), r(700), r(380), r(780), r(500), r(600),
                                   "User Comments", "first comment", "second <b>& comment"});
    }

    static std::string Row(std::size_t Pixel, const CellFunction &Cell = KvdCell) {
        std::string row = std::to_string(Pixel) + "\t" + kv::FormatScientific23(400.0 + static_cast<double>(Pixel));
        for (std::size_t col = 2; col < 22; ++col) row += "\t" + kv::FormatScientific23(Cell(col, Pixel));
        return row;
    }

    // Line 22 + pixel.
    static constexpr std::size_t RowLine(std::size_t Pixel) { return 22 + Pixel; }

    std::string Text(const char *LineEnd = "\r\n") const {
        std::string out;
        for (const std::string &l : Lines) out += l + LineEnd;
        return out;
    }
};

} // namespace lumeris::test
