#include "smoothing.h"

#include "kv_assert.h"
#include "kv_polyfit.h"

#include <fasttransforms.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumeris {

namespace {

// Checks Last against Data; returns the window's half width h, or -1 when
// Data[0..Last] is shorter than the window and stays as it is.
int HalfWindow(std::span<const double> Data, int Last, int Size, const char *Routine) {
    if (Last >= 0 && static_cast<std::size_t>(Last) >= Data.size())
        throw std::out_of_range(std::string(Routine) + ": last index " + std::to_string(Last) + " beyond " +
                                std::to_string(Data.size()) + " values");
    const int h = Size / 2;
    return Last - 2 * h < 0 ? -1 : h;
}

// Data[h..Last-h] := sum of Weights[k] * input[i - h + k] over Divisor, every
// window over the unsmoothed input.
void ApplyWeights(std::span<double> Data, int Last, int h, std::span<const double> Weights, double Divisor) {
    const std::vector<double> input(Data.begin(), Data.begin() + Last + 1);
    for (int i = h; i <= Last - h; ++i) {
        const double *window = input.data() + (i - h);
        double sum = 0.0;
        for (std::size_t k = 0; k < Weights.size(); ++k) sum += Weights[k] * window[k];
        Data[static_cast<std::size_t>(i)] = sum / Divisor;
    }
}

// The smoothed value at the window's centre is linear in the window's
// values: weight j is the centre value of the fit through the unit impulse
// at j. One fit per position, the same fit the smoother stands for.
std::vector<double> SavitzkyGolayWeights(int h, int Degree) {
    const int points = 2 * h + 1;
    std::vector<double> x(static_cast<std::size_t>(points)), y(x.size(), 0.0);
    for (int j = 0; j < points; ++j) x[static_cast<std::size_t>(j)] = j - h;
    std::vector<double> weights(x.size());
    for (std::size_t j = 0; j < x.size(); ++j) {
        y[j] = 1.0;
        weights[j] = kv::FitPolynomial(points, Degree + 1, x, y)[0];
        y[j] = 0.0;
    }
    return weights;
}

} // namespace

void BoxCarSmooth(std::span<double> Data, int Last, int Box) {
    if (Box < 1) throw std::invalid_argument("BoxCarSmooth: box size " + std::to_string(Box));
    const int h = HalfWindow(Data, Last, Box, "BoxCarSmooth");
    if (h <= 0) return;
    const std::vector<double> ones(static_cast<std::size_t>(2 * h + 1), 1.0);
    ApplyWeights(Data, Last, h, ones, 2 * h + 1);
}

void SavitzkyGolaySmooth(std::span<double> Data, int Last, int Points, int Degree) {
    if (Points < 1) throw std::invalid_argument("SavitzkyGolaySmooth: " + std::to_string(Points) + " points");
    const int h = HalfWindow(Data, Last, Points, "SavitzkyGolaySmooth");
    if (h < 0) return;
    ApplyWeights(Data, Last, h, SavitzkyGolayWeights(h, Degree), 1.0);
}

void FFTSmooth(std::span<const double> Data, int Level, kv::T1DRealArray &Result) {
    kv::Assert(Level <= 100, "Error in Parameter FFTLevel, value too big");
    if (Data.empty()) return;
    const auto n = static_cast<alglib::ae_int_t>(Data.size());
    // The inverse of a real transform reads bins 0..N div 2 only.
    const alglib::ae_int_t bins = n / 2 + 1;
    const alglib::ae_int_t cleared = std::clamp<alglib::ae_int_t>(bins * Level / 100, 0, bins);
    // Nothing to remove: the transform pair would only add its rounding.
    if (cleared == 0) {
        Result.assign(Data.begin(), Data.end());
        return;
    }
    try {
        alglib::real_1d_array input;
        input.setcontent(n, Data.data());
        alglib::complex_1d_array spectrum;
        alglib::fftr1d(input, n, spectrum);
        for (alglib::ae_int_t k = bins - cleared; k < bins; ++k) {
            spectrum[k] = 0.0;
            spectrum[(n - k) % n] = 0.0; // its conjugate
        }
        alglib::real_1d_array output;
        alglib::fftr1dinv(spectrum, n, output);
        Result.assign(output.getcontent(), output.getcontent() + n);
    } catch (const alglib::ap_error &e) {
        throw std::runtime_error("FFTSmooth: " + e.msg);
    }
}

} // namespace lumeris
