// Test support: a source of spectral lines narrower than a nanometre, as a
// mercury-argon calibration lamp or a fluorescent lamp's mercury shows them,
// with the exact energy of its lines in any wavelength band.
#pragma once

#include <cmath>
#include <numbers>

namespace kv::test {

struct LineSource {
  struct Line {
    double Nm;
    double Energy;
  };
  // Mercury and argon lines of 360..830 nm (air wavelengths) with the
  // relative intensities a low-pressure lamp shows.
  static constexpr Line Lines[] = {
      {365.02, 0.35}, {404.66, 0.45}, {407.78, 0.05}, {435.83, 1.00}, {546.07, 0.95}, {576.96, 0.25}, {579.07, 0.28},
      {696.54, 0.20}, {706.72, 0.15}, {714.70, 0.04}, {727.29, 0.10}, {738.40, 0.15}, {750.39, 0.40}, {763.51, 0.70},
      {772.38, 0.25}, {794.82, 0.25}, {800.62, 0.20}, {801.48, 0.15}, {810.37, 0.40}, {811.53, 0.65}, {826.45, 0.30}};

  // Every line moved by Shift nm, Width nm wide at half height (Gaussian),
  // Scale times its relative energy.
  double Shift = 0;
  double Width = 0.42;
  double Scale = 1;

  double Sigma() const { return Width / (2 * std::sqrt(2 * std::numbers::ln2)); }

  // Energy per nm at Nm.
  double Density(double Nm) const {
    const double s = Sigma();
    double sum = 0;
    for (const Line &L : Lines) {
      const double z = (Nm - L.Nm - Shift) / s;
      sum += L.Energy * std::exp(-z * z / 2) / (s * std::sqrt(2 * std::numbers::pi));
    }
    return Scale * sum;
  }

  // The energy of From..To nm.
  double Energy(double From, double To) const {
    const double s = Sigma() * std::sqrt(2.0);
    double sum = 0;
    for (const Line &L : Lines) {
      const double c = L.Nm + Shift;
      sum += L.Energy * (std::erf((To - c) / s) - std::erf((From - c) / s)) / 2;
    }
    return Scale * sum;
  }
};

}  // namespace kv::test
