#include "pipeline/etc.h"

#include <algorithm>
#include <iterator>

#include "calibration.h"
#include "kv_assert.h"
#include "kv_dataops.h"

namespace quellan {
namespace {

// The table segment X[j]..X[j+1] that serves an output x: the one holding
// it, else the first below the table and the last above it. A spectrum
// changes little from pixel to pixel, so the previous pixel's segment and
// its neighbours are tried before a binary search.
class SegmentFinder {
  public:
    explicit SegmentFinder(std::span<const double> X) : X_(X), Last_(X.size() - 2) {}

    std::size_t Find(double x) {
        if (Holds(J_, x)) return J_;
        if (J_ < Last_ && Holds(J_ + 1, x)) return ++J_;
        if (J_ > 0 && Holds(J_ - 1, x)) return --J_;
        // The first inner entry above x ends the segment; a NaN finds none
        // and takes the last segment.
        const auto Above = std::upper_bound(X_.begin() + 1, X_.end() - 1, x);
        J_ = static_cast<std::size_t>(std::distance(X_.begin(), Above)) - 1;
        return J_;
    }

  private:
    bool Holds(std::size_t j, double x) const {
        return (j == 0 || X_[j] <= x) && (j == Last_ || x < X_[j + 1]);
    }

    std::span<const double> X_;
    std::size_t Last_;
    std::size_t J_ = 0;
};

void CorrectByTable(double Slope, const kv::TETCCalibTable &Table, std::uint8_t Gain,
                    std::span<const double> Raw, std::span<double> Calib) {
    const std::span<const double> X = Table.Outputs;
    const std::span<const std::int32_t> Y = Table.ExposureTimes;
    SegmentFinder Segments(X);
    for (std::size_t i = 0; i < Raw.size(); ++i) {
        const double x = kv::ConvertDataGain(Gain, Raw[i]);
        const std::size_t j = Segments.Find(x);
        const double Y0 = Y[j];
        const double Y1 = Y[j + 1];
        double y;
        if (x == X[j])
            y = Y0;
        else if (x == X[j + 1])
            y = Y1;
        else
            y = Y0 + (Y1 - Y0) / (X[j + 1] - X[j]) * (x - X[j]);
        Calib[i] = kv::RevertDataGain(Gain, y * Slope);
    }
}

void CorrectByPolynomial(const TETCCalibPara &Para, std::uint8_t Gain, std::span<const double> Raw,
                         std::span<double> Calib) {
    const std::span<const double> Coefs(Para.Coefs, Para.Degree);
    for (std::size_t i = 0; i < Raw.size(); ++i) {
        const double x = kv::ConvertDataGain(Gain, Raw[i]);
        double y = SignalFloor;
        if (x > SignalFloor) {
            double Sum = 0;
            for (auto c = Coefs.rbegin(); c != Coefs.rend(); ++c) Sum = Sum * x + *c;
            y = std::max(SignalFloor, Para.Slope * Sum);
        }
        Calib[i] = kv::RevertDataGain(Gain, y);
    }
}

} // namespace

void CorrectExposureTime(const TETCCalibPara &Para, const kv::TETCCalibTable &Table,
                         std::uint8_t Gain, std::span<const double> Raw, std::span<double> Calib) {
    kv::Assert(Raw.size() == Calib.size(), "the ETC correction needs arrays of one length");
    kv::Assert(Para.Degree <= MaxEtcDegree, "the ETC degree exceeds the coefficient slots");
    // A single entry has no segment to interpolate on.
    if (Table.Count < 2) {
        CorrectByPolynomial(Para, Gain, Raw, Calib);
        return;
    }
    const auto Count = static_cast<std::size_t>(Table.Count);
    kv::Assert(Table.Outputs.size() == Count && Table.ExposureTimes.size() == Count,
               "the ETC table's arrays do not hold Count entries");
    CorrectByTable(Para.Slope, Table, Gain, Raw, Calib);
}

} // namespace quellan
