// A spectrum data file saved in its CSV form, read back as a user's tools
// would: the columns by name and the labelled colour values.
#pragma once

#include "spectrometer.h"

#include "kv_dataops.h"
#include "kv_real_text.h"
#include "kv_text_files.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace lumeris::test {

struct SavedCsv {
    std::map<std::string, std::string> Values;
    std::map<std::string, std::vector<double>> Columns;

    // A labelled value as a number; NaN for "NAN" or anything unreadable.
    double operator[](const std::string &Label) const {
        return kv::ParseReal(Values.at(Label)).value_or(std::numeric_limits<double>::quiet_NaN());
    }

    static SavedCsv Read(const std::filesystem::path &File) {
        std::vector<std::string> lines;
        const std::string text = kv::ReadFileBytes(File);
        for (std::string_view l : kv::SplitLines(text)) lines.emplace_back(l);
        SavedCsv csv;
        const auto names = kv::SplitString(lines.at(20), ",");
        std::size_t row = 21;
        for (; row < lines.size() && lines[row] != "CIE Parameters"; ++row) {
            const auto fields = kv::SplitString(lines[row], ",");
            for (std::size_t c = 0; c < fields.size(); ++c)
                csv.Columns[names.at(c)].push_back(
                    kv::ParseReal(fields[c]).value_or(std::numeric_limits<double>::quiet_NaN()));
        }
        for (++row; row < lines.size(); ++row) {
            const auto comma = lines[row].find(',');
            if (comma != std::string::npos) csv.Values[lines[row].substr(0, comma)] = lines[row].substr(comma + 1);
        }
        return csv;
    }
};

// A saved column on the colour grid by S's wavelength calibration, zeroed
// at and outside a range's ends as the colour computation does (no range
// when Start equals End).
inline kv::TColorGrid ColumnOnGrid(const TSpectrometer &S, const std::vector<double> &Column, double Start = 0,
                                   double End = 0) {
    kv::TColorGrid g{};
    kv::ResampleSpectrum(Column, S.PixelCount, S.WavCalPara, g);
    for (std::size_t w = 0; w < g.size() && Start != End; ++w) {
        const double nm = kv::ColorGridFirstWavelength + static_cast<double>(w);
        if (nm <= std::nearbyint(Start) || nm >= std::nearbyint(End)) g[w] = 0;
    }
    return g;
}

} // namespace lumeris::test
