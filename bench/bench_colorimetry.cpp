// Colour computations per delivered frame. Target: the whole colour set of
// one frame (BM_ColourSetPerFrame) under 0.5 ms on one core.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>

#include "cx_colorimetry.h"

namespace {

using Spectrum = std::array<double, CX_SPECTRUM_SAMPLES>;

// A warm-white LED: a 450 nm blue line on a broad phosphor band.
Spectrum whiteLed() {
    // The line index is the wavelength offset in 1 nm steps. Each term is exp(-((nm - centre) /
    // w)^2), so w is the half-width at 1/e of the peak, not a standard deviation. At 450 nm the
    // blue line gives 0.6 and the phosphor exp(-4), about 0.018, so the sample is about 0.618.
    Spectrum s;
    for (int i = 0; i < CX_SPECTRUM_SAMPLES; ++i) {
        const double nm = CX_SPECTRUM_FIRST_NM + i;
        s[i] = 0.6 * std::exp(-std::pow((nm - 450.0) / 12.0, 2)) + std::exp(-std::pow((nm - 590.0) / 70.0, 2));
    }
    return s;
}

// A pale-blue filter as %T/R.
Spectrum transmittance() {
    // Values peak at 0.8 at 470 nm and fall towards the 0.3 floor on both sides, so no sample is
    // zero.
    Spectrum s;
    for (int i = 0; i < CX_SPECTRUM_SAMPLES; ++i) {
        s[i] = 0.3 + 0.5 * std::exp(-std::pow((CX_SPECTRUM_FIRST_NM + i - 470.0) / 60.0, 2));
    }
    return s;
}

// Rounds to four decimals: 0.31276 becomes 3127.6, then 3128, then 0.3128. In the default rounding
// mode nearbyint sends exact halves to the even neighbour.
double round4(double v) { return std::nearbyint(v / 1e-4) * 1e-4; }

// A benchmark of failing calls would measure the wrong path.
bool computable(const Spectrum &source, const Spectrum &sample) {
    // The outputs are scratch; only the status codes count, and && stops at the first call that
    // does not return CX_OK.
    double cct = 0, ra = 0, dw = 0, purity = 0;
    std::array<double, CX_SPECIAL_CRI_COUNT> ri;
    std::int32_t lab[5];
    return CX_CIECCT(source.data(), &cct, CX_CCT_OHNO2013) == CX_OK &&
           CX_CIECRI(source.data(), &ra, ri.data(), CX_CRI_CIE13_3) == CX_OK &&
           CX_CIE1931DominantWavelength(0.25, 0.55, &dw, &purity) == CX_OK &&
           CX_CIE1976Lab(sample.data(), 6500, 1, &lab[0], &lab[1], &lab[2], &lab[3], &lab[4]) == CX_OK;
}

// What the application computes for one frame with colour on: the
// dark-subtracted, %T/R and absolute-irradiance blocks.
void BM_ColourSetPerFrame(benchmark::State &state) {
    // Both spectra are built and checked before the loop, so neither step is timed.
    const Spectrum source = whiteLed();
    const Spectrum sample = transmittance();
    if (!computable(source, sample)) {
        state.SkipWithError("the benchmark spectra have no colour values");
        return;
    }
    for (auto _ : state) {
        // The three blocks below share these variables, each overwriting the last.
        double x = 0, y = 0, u = 0, v = 0;
        std::int32_t lab[5];
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y);
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1976_UV, 0, &u, &v);

        CX_CIEChromaticityCoords(sample.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y);
        CX_CIEChromaticityCoords(sample.data(), CX_SYSTEM_CIE1976_UV, 0, &u, &v);
        CX_CIE1976Lab(sample.data(), CX_ILLUMINANT_D65, 0, &lab[0], &lab[1], &lab[2], &lab[3], &lab[4]);

        // This repeats the first block's calls on the same source, and must come after the
        // sample's: the x and y left here feed the CCT and the dominant wavelength.
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y);
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1976_UV, 0, &u, &v);
        x = round4(x);
        y = round4(y);
        // Converts xy to CIE 1960 uv, where v is 6y/d rather than the 9y/d of 1976 v'. For x = y =
        // 0.3333, d is about 6.333, giving u = 0.2105 and v = 0.3158.
        const double d = -2.0 * x + 12.0 * y + 3.0;
        double cct = 0, ra = 0, dw = 0, purity = 0;
        std::array<double, CX_SPECIAL_CRI_COUNT> ri;
        CX_CIECCT2(4.0 * x / d, 6.0 * y / d, &cct, CX_CCT_OHNO2013);
        // The CCT just found is rounded to 0.1 K first: 3300.04 goes in as 3300.0.
        CX_CIECRIwCCT(source.data(), std::nearbyint(cct * 10.0) / 10.0, &ra, ri.data(), CX_CRI_CIE13_3);
        CX_CIE1931DominantWavelength(x, y, &dw, &purity);
        double illuminance = 0;
        // Both ends are included, and with 1 nm steps the plain sum needs no width factor.
        for (int nm = CX_SPECTRUM_FIRST_NM; nm <= CX_SPECTRUM_LAST_NM; ++nm) {
            illuminance += CX_VLambda(nm) * source[nm - CX_SPECTRUM_FIRST_NM];
        }
        illuminance *= CX_KmaxLuminousEfficacy();
        benchmark::DoNotOptimize(lab);
        benchmark::DoNotOptimize(ra);
        benchmark::DoNotOptimize(ri);
        benchmark::DoNotOptimize(purity);
        benchmark::DoNotOptimize(illuminance);
    }
}
// In this unit the 0.5 ms target reads as 500.
BENCHMARK(BM_ColourSetPerFrame)->Unit(benchmark::kMicrosecond);

// What the spectrometer library computes: chromaticity, CCT, CRI.
void BM_LibraryColourSet(benchmark::State &state) {
    const Spectrum source = whiteLed();
    for (auto _ : state) {
        double x = 0, y = 0, cct = 0, ra = 0;
        std::array<double, CX_SPECIAL_CRI_COUNT> ri;
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y);
        // Unlike the per-frame set, CCT and CRI each start from the spectrum here; no uv or CCT is
        // handed on.
        CX_CIECCT(source.data(), &cct, CX_CCT_OHNO2013);
        CX_CIECRI(source.data(), &ra, ri.data(), CX_CRI_CIE13_3);
        benchmark::DoNotOptimize(ri);
    }
}
BENCHMARK(BM_LibraryColourSet)->Unit(benchmark::kMicrosecond);

void BM_Chromaticity(benchmark::State &state) {
    const Spectrum source = whiteLed();
    for (auto _ : state) {
        double x = 0, y = 0;
        CX_CIEChromaticityCoords(source.data(), CX_SYSTEM_CIE1931_XY, 0, &x, &y);
        benchmark::DoNotOptimize(y);
    }
}
BENCHMARK(BM_Chromaticity);

// Starts from a fixed uv point, so no spectrum is integrated in the loop.
void BM_CctFromUv(benchmark::State &state) {
    for (auto _ : state) {
        double cct = 0;
        CX_CIECCT2(0.2248, 0.3297, &cct, CX_CCT_OHNO2013);
        benchmark::DoNotOptimize(cct);
    }
}
BENCHMARK(BM_CctFromUv);

void BM_Cri(benchmark::State &state) {
    const Spectrum source = whiteLed();
    for (auto _ : state) {
        double ra = 0;
        std::array<double, CX_SPECIAL_CRI_COUNT> ri;
        // The CCT is a constant here, which keeps finding it out of the timing.
        CX_CIECRIwCCT(source.data(), 3300.0, &ra, ri.data(), CX_CRI_CIE13_3);
        benchmark::DoNotOptimize(ri);
    }
}
BENCHMARK(BM_Cri);

void BM_Lab(benchmark::State &state) {
    const Spectrum sample = transmittance();
    for (auto _ : state) {
        std::int32_t lab[5];
        // The same arguments that computable() checks, not the D65 form the per-frame set uses.
        CX_CIE1976Lab(sample.data(), 6500, 1, &lab[0], &lab[1], &lab[2], &lab[3], &lab[4]);
        benchmark::DoNotOptimize(lab);
    }
}
BENCHMARK(BM_Lab);

void BM_DominantWavelength(benchmark::State &state) {
    for (auto _ : state) {
        double dw = 0, purity = 0;
        // The same xy point that computable() checks.
        CX_CIE1931DominantWavelength(0.25, 0.55, &dw, &purity);
        benchmark::DoNotOptimize(purity);
    }
}
BENCHMARK(BM_DominantWavelength);

} // namespace
