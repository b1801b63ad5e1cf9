#include "kv_dataops.h"

#include "kv_assert.h"
#include "kv_polyfit.h"
#include "kv_rounding.h"
#include "kv_wavcal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace kv {

namespace {

[[noreturn]] void ThrowRange(const char *routine, std::int64_t index, std::size_t size) {
    throw std::out_of_range(std::string(routine) + ": index " + std::to_string(index) +
                            " outside 0.." + std::to_string(static_cast<std::int64_t>(size) - 1));
}

// Checked element read for routines that walk by computed indexes.
double At(const char *routine, std::span<const double> Data, std::int64_t i) {
    if (i < 0 || static_cast<std::uint64_t>(i) >= Data.size()) ThrowRange(routine, i, Data.size());
    return Data[static_cast<std::size_t>(i)];
}

// Blocks over Data[first..last]; both binning routines share it.
void BinBlocks(std::span<const double> Data, std::int64_t first, std::int64_t last,
               std::int64_t interval, std::vector<TRealPoint> &Points, bool average) {
    Points.clear();
    if (last < first) return;
    Points.reserve(static_cast<std::size_t>((last - first) / interval + 1));
    for (std::int64_t i = first; i <= last; i += interval) {
        double v = Data[static_cast<std::size_t>(i)];
        if (average) {
            const std::int64_t end = std::min(i + interval - 1, last);
            double sum = 0;
            for (std::int64_t j = i; j <= end; ++j) sum += Data[static_cast<std::size_t>(j)];
            v = sum / static_cast<double>(end + 1 - i);
        }
        Points.push_back({static_cast<double>(i), v});
    }
}

constexpr char IntervalMessage[] = "Interval value should be bigger than 0";

// Hole partition around the middle element; returns the pivot's final place.
int PartitionReals(std::span<double> Data, int Lo, int Hi) {
    const int mid = Lo + (Hi - Lo) / 2; // (Lo + Hi) div 2 for Lo, Hi >= 0, without overflow
    const double pivot = Data[mid];
    Data[mid] = Data[Lo];
    int l = Lo;
    int h = Hi;
    while (l != h) {
        while (Data[h] >= pivot && h > l) --h;
        if (h > l) Data[l++] = Data[h];
        while (Data[l] <= pivot && h > l) ++l;
        if (h > l) Data[h--] = Data[l];
    }
    Data[l] = pivot;
    return l;
}

constexpr double NoLeftCrossing = -99999;
constexpr double NoRightCrossing = 99999;

// Fits pixel as a function of value through the points and evaluates the
// fit at the given value.
double FitAt(std::span<const double> values, std::span<const double> pixels, int terms, double at) {
    const TPolyCoefs coefs = FitPolynomial(static_cast<int>(values.size()), terms, values, pixels);
    double sum = 0;
    for (int k = 0; k < terms; ++k) sum += coefs[static_cast<std::size_t>(k)] * PowerN(k, at);
    return sum;
}

// The crossing of half height on a flank that lies wholly above it: a fit
// through every point of Data[first..last], with at most 20 terms.
double WholeFlankCrossing(std::span<const double> Data, int first, int last, double half) {
    const int n = last - first + 1;
    std::vector<double> pixels(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) pixels[static_cast<std::size_t>(k)] = first + k;
    return FitAt(Data.subspan(static_cast<std::size_t>(first), static_cast<std::size_t>(n)), pixels,
                 std::min(n - 1, MaxPolyTerms), half);
}

// The crossing through three neighbours of i, listed in the order given by
// `step` (+1 from i-1 up, -1 from i+1 down).
double ThreePointCrossing(std::span<const double> Data, int i, int step, double half) {
    const double pixels[3] = {double(i - step), double(i), double(i + step)};
    const double values[3] = {At("FindPeakCenter", Data, i - step),
                              Data[static_cast<std::size_t>(i)],
                              At("FindPeakCenter", Data, i + step)};
    return FitAt(values, pixels, 3, half);
}

} // namespace

void OrderRealPair(double &a, double &b) {
    if (a > b) std::swap(a, b);
}

void OrderIntPair(int &a, int &b) {
    if (a > b) std::swap(a, b);
}

double PowerN(int n, double x) {
    if (n <= 0) return 1;
    double r = x;
    for (int i = 1; i < n; ++i) r *= x;
    return r;
}

bool LinearInterpolate(double x1, double y1, double x2, double y2, double x, double &y) {
    if (x1 == x2 || x == x1) return false;
    y = y1 + (x - x1) * (y2 - y1) / (x2 - x1);
    return true;
}

void BinData(int Count, std::span<const double> Data, int Interval, std::vector<TRealPoint> &Points,
             bool Average) {
    Assert(Interval > 0, IntervalMessage);
    if (Count < 0 || static_cast<std::size_t>(Count) > Data.size())
        throw std::out_of_range("BinData: count " + std::to_string(Count) + " outside 0.." +
                                std::to_string(Data.size()));
    BinBlocks(Data, 0, std::int64_t{Count} - 1, Interval, Points, Average);
}

void BinDataRange(std::span<const double> Data, int Interval, int StartIndex, int EndIndex,
                  std::vector<TRealPoint> &Points, bool Average) {
    Assert(StartIndex < EndIndex, "start index should be smaller than end index");
    Assert(Interval > 0, IntervalMessage);
    if (StartIndex < 0) ThrowRange("BinDataRange", StartIndex, Data.size());
    if (static_cast<std::size_t>(EndIndex) >= Data.size())
        ThrowRange("BinDataRange", EndIndex, Data.size());
    BinBlocks(Data, StartIndex, EndIndex, Interval, Points, Average);
}

void QuickSortReals(std::span<double> Data, int Lo, int Hi) {
    if (Hi <= Lo) return;
    if (Lo < 0) ThrowRange("QuickSortReals", Lo, Data.size());
    if (static_cast<std::size_t>(Hi) >= Data.size()) ThrowRange("QuickSortReals", Hi, Data.size());
    // Recursing into the smaller side and looping on the larger keeps the
    // depth logarithmic (equal values split off one element at a time).
    while (Hi > Lo) {
        const int p = PartitionReals(Data, Lo, Hi);
        if (p - Lo < Hi - p) {
            QuickSortReals(Data, Lo, p - 1);
            Lo = p + 1;
        } else {
            QuickSortReals(Data, p + 1, Hi);
            Hi = p - 1;
        }
    }
}

double FindPeakCenter(int StartIndex, std::span<const double> Data, int High) {
    if (High < 0 || static_cast<std::size_t>(High) >= Data.size())
        ThrowRange("FindPeakCenter", High, Data.size());
    if (StartIndex < 0 || StartIndex > High) ThrowRange("FindPeakCenter", StartIndex, Data.size());
    const auto d = [&](int i) { return Data[static_cast<std::size_t>(i)]; };

    // Climb to the top: right over rising or level ground, else left.
    int p = StartIndex;
    while (p < High && d(p + 1) >= d(p)) ++p;
    if (p == StartIndex)
        while (p > 0 && d(p - 1) > d(p)) --p;

    int l = p;
    while (l > 1 && d(l - 1) < d(l)) --l;
    int r = p;
    while (r < High - 1 && d(r) > d(r + 1)) ++r;

    const double half = d(p) * 0.5;
    double left = NoLeftCrossing;
    double right = NoRightCrossing;

    if (l < p - 1) {
        if (d(l) > half) {
            left = WholeFlankCrossing(Data, l, p, half);
        } else {
            for (int i = l; i <= p; ++i) {
                if (d(i) >= half) {
                    left = ThreePointCrossing(Data, i, +1, half);
                    break;
                }
            }
        }
    }
    if (p + 1 < r) {
        if (d(r) > half) {
            right = WholeFlankCrossing(Data, p, r, half);
        } else {
            for (int i = r; i >= p; --i) {
                if (d(i) >= half) {
                    right = ThreePointCrossing(Data, i, -1, half);
                    break;
                }
            }
        }
    }

    if (left != NoLeftCrossing && right != NoRightCrossing)
        return static_cast<double>(Round((left + right) * 0.5));
    return p;
}

bool HasPositiveValue(const TColorGrid &Grid) {
    return std::any_of(Grid.begin(), Grid.end(), [](double v) { return v > 0; });
}

namespace {

// The integral of the spectrum over pixel positions A..B (0 <= A < B <= the
// last pixel), the spectrum between two pixels being the line through them.
// Every pixel it touches enters the sum, so that a value that is not a
// number makes the result one too, even where its weight is 0.
double PixelIntegral(std::span<const double> Data, double A, double B) {
    // The line through pixels j and j + 1, at X.
    const auto at = [&](std::size_t j, double X) {
        return Data[j] + (Data[j + 1] - Data[j]) * (X - static_cast<double>(j));
    };
    const auto first = static_cast<std::size_t>(A);
    const auto last = static_cast<std::size_t>(B);
    if (first == last) return (B - A) * (at(first, A) + at(first, B)) / 2;
    // A..first+1, then whole pixel steps up to last, then last..B.
    double sum = (static_cast<double>(first + 1) - A) * (at(first, A) + Data[first + 1]) / 2;
    double whole = (Data[first + 1] + Data[last]) / 2;
    for (std::size_t i = first + 2; i < last; ++i) whole += Data[i];
    if (first + 1 < last) sum += whole;
    if (B > static_cast<double>(last))
        sum += (B - static_cast<double>(last)) * (Data[last] + at(last, B)) / 2;
    return sum;
}

} // namespace

void ResampleSpectrum(std::span<const double> Data, int PixelCount, const TWavCalibPara &WavCal,
                      TColorGrid &Grid) {
    if (!WavCal.Valid) return;
    if (PixelCount < 0 || static_cast<std::size_t>(PixelCount) > Data.size())
        throw std::out_of_range("ResampleSpectrum: pixel count " + std::to_string(PixelCount) +
                                " outside 0.." + std::to_string(Data.size()));
    const double last = PixelCount - 1.0;
    // Unclamped: a wavelength below the first pixel must not read pixel 0.
    const auto position = [&](double Wavelength) { return WavPolynomial(WavCal.B, Wavelength); };
    double edge = position(ColorGridFirstWavelength - 0.5);
    for (std::size_t k = 0; k < Grid.size(); ++k) {
        const double nm = ColorGridFirstWavelength + static_cast<double>(k);
        // The mean over the nanometre's band, not the value at its centre: a
        // line narrower than a nanometre keeps its energy wherever it falls
        // between the grid's wavelengths. Within one nanometre the pixel
        // position is taken as linear in the wavelength.
        double a = edge;
        double b = position(nm + 0.5);
        edge = b;
        if (std::isfinite(a) && std::isfinite(b)) {
            OrderRealPair(a, b); // a calibration whose pixels run from red to blue
            // Only the part of the band that the sensor covers.
            a = std::max(a, 0.0);
            b = std::min(b, last);
            if (a < b) {
                Grid[k] = PixelIntegral(Data, a, b) / (b - a);
                continue;
            }
        }
        // The sensor covers no more than a point of the band: the value
        // there, when that point is the band's own wavelength.
        const double p = position(nm);
        if (!(p >= 0 && p <= last)) {
            Grid[k] = 0;
            continue;
        }
        const double lo = std::floor(p);
        const double hi = std::ceil(p);
        const double ylo = Data[static_cast<std::size_t>(lo)];
        if (lo == hi)
            Grid[k] = ylo;
        else
            LinearInterpolate(lo, ylo, hi, Data[static_cast<std::size_t>(hi)], p, Grid[k]);
    }
}

int CalcPeakParameters(std::span<const double> Values, std::span<const double> Wavelengths,
                       int From, int To, double &PeakWavelength, double &FWHM, double &Centre,
                       double &Centroid, int Digits) {
    if (From < 0 || From > To || static_cast<std::size_t>(To) >= Values.size() ||
        static_cast<std::size_t>(To) >= Wavelengths.size())
        return -1;
    const auto v = [&](int i) { return Values[static_cast<std::size_t>(i)]; };
    const auto w = [&](int i) { return Wavelengths[static_cast<std::size_t>(i)]; };
    for (int i = From; i <= To; ++i)
        if (!std::isfinite(v(i))) return -1;

    // Ties move the peak to the later index.
    int m = From;
    double peak = v(From);
    for (int i = From + 1; i <= To; ++i) {
        if (v(i) >= peak) {
            peak = v(i);
            m = i;
        }
    }
    if (!std::isfinite(w(m))) return -1;
    PeakWavelength = w(m);

    // The edges are looked for outward from the peak, so that another line
    // rising above half height elsewhere in the range does not widen this
    // one. Left edge: the last sample at or above half height going left;
    // right edge: the first sample at or below it going right; the end of
    // the range where the peak does not fall to half height before it. A
    // maximum below 0 has no sample at or above its half: the left edge is
    // then From.
    const double half = peak / 2;
    int l = peak < half ? From : m;
    while (l > From && v(l - 1) >= half) --l;
    int r = m;
    while (r < To && v(r) > half) ++r;
    const double fwhm = std::fabs(w(r) - w(l));
    if (!std::isfinite(fwhm)) return -1;
    FWHM = fwhm;
    const double centre = (w(r) + w(l)) / 2;
    if (!std::isfinite(centre)) return -1;
    Centre = centre;

    double weighted = 0;
    double sum = 0;
    for (int i = From; i <= To; ++i) {
        weighted += v(i) * w(i);
        sum += v(i);
    }
    if (sum == 0) return -1;
    const double centroid = weighted / sum;
    if (!std::isfinite(centroid)) return -1;
    Centroid = centroid;

    if (Digits < -RoundToDigitsLimit || Digits > RoundToDigitsLimit) return -1;
    PeakWavelength = RoundTo(PeakWavelength, Digits);
    FWHM = RoundTo(FWHM, Digits);
    Centre = RoundTo(Centre, Digits);
    Centroid = RoundTo(Centroid, Digits);
    return 1;
}

} // namespace kv
