// The standard lamp of the AIC wizard: its fitted table and how much of its
// range the measured net spectrum covers.
#include "aic_wizard.h"

#include <algorithm>
#include <cmath>

namespace lumeris {

double TStandardLamp::FittedIrradiance(double Wavelength) const {
    const double t = (Wavelength - FitCentre) / FitHalfSpan;
    double sum = 0;
    for (int k = FitTerms - 1; k >= 0; --k) sum = sum * t + FitCoefs[static_cast<std::size_t>(k)];
    return sum;
}

// sum a_k ((x - c) / h)^k = sum_j b_j x^j with b_j = sum_k a_k C(k, j) (-c)^(k-j) / h^k.
std::vector<double> TStandardLamp::WavelengthCoefficients() const {
    std::vector<long double> b(static_cast<std::size_t>(FitTerms), 0.0L);
    for (int k = 0; k < FitTerms; ++k) {
        const long double scale =
            FitCoefs[static_cast<std::size_t>(k)] / std::pow(static_cast<long double>(FitHalfSpan), k);
        long double binomial = 1; // C(k, j), j from k down
        for (int j = k; j >= 0; --j) {
            b[static_cast<std::size_t>(j)] += scale * binomial * std::pow(-static_cast<long double>(FitCentre), k - j);
            binomial = binomial * j / (k - j + 1);
        }
    }
    return {b.begin(), b.end()};
}

// The noise comes from the differences of neighbouring pixels: their median
// absolute value, which lines and slopes hardly move.
TNetSignal TStandardLamp::NetSignal() const {
    std::vector<double> net, steps;
    for (std::int32_t i = PixelStart; i <= PixelEnd; ++i) {
        const auto p = static_cast<std::size_t>(i);
        net.push_back(Raw.at(p) - Dark.at(p));
        if (net.size() > 1) steps.push_back(std::abs(net.back() - net[net.size() - 2]));
    }
    TNetSignal signal;
    signal.Pixels = static_cast<int>(net.size());
    if (!steps.empty()) {
        const auto middle = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2);
        std::nth_element(steps.begin(), middle, steps.end());
        // A normal noise of sigma per pixel gives differences whose median
        // absolute value is 0.6745 sqrt(2) sigma.
        signal.Threshold = 3 * *middle / (0.6745 * std::sqrt(2.0));
    }
    signal.WithSignal =
        static_cast<int>(std::count_if(net.begin(), net.end(), [&](double v) { return v > signal.Threshold; }));
    return signal;
}

} // namespace lumeris
