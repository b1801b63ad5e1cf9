#include "spectra.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fluorescent_illuminants.h"

namespace cxtest {

Spectrum flat(double value) {
    Spectrum s;
    s.fill(value);
    return s;
}

Spectrum planckian(double kelvin) {
    Spectrum s;
    for (int i = 0; i < CX_SPECTRUM_SAMPLES; ++i) {
        const double metres = (CX_SPECTRUM_FIRST_NM + i) * 1e-9;
        s[i] = 1e-15 / (std::pow(metres, 5) * std::expm1(1.4388e-2 / (metres * kelvin)));
    }
    return s;
}

Spectrum line(int nm) {
    Spectrum s{};
    s.at(nm - CX_SPECTRUM_FIRST_NM) = 1.0;
    return s;
}

Spectrum fluorescent(int number) {
    Spectrum s{};
    for (int nm = 380; nm <= 780; ++nm) {
        const int row = (nm - 380) / 5;
        const int within = (nm - 380) % 5;
        const double lower = cx::testdata::kFluorescentF1F12[row][number - 1];
        const double upper = within == 0 ? lower : cx::testdata::kFluorescentF1F12[row + 1][number - 1];
        s[nm - CX_SPECTRUM_FIRST_NM] = lower + (upper - lower) * within / 5.0;
    }
    return s;
}

Spectrum fromCieCsv(const char *fileName) {
    std::ifstream in(std::string(CX_TEST_DATA_DIR) + "/" + fileName);
    if (!in) {
        throw std::runtime_error(std::string("cannot open ") + fileName);
    }
    Spectrum s{};
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        double nm = 0.0, value = 0.0;
        char comma = 0;
        if (fields >> nm >> comma >> value && nm >= CX_SPECTRUM_FIRST_NM && nm <= CX_SPECTRUM_LAST_NM) {
            s[static_cast<int>(nm) - CX_SPECTRUM_FIRST_NM] = value;
        }
    }
    return s;
}

} // namespace cxtest
