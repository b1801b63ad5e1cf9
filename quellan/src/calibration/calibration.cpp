/*
 * Judges calibration records and slice bands before they are used or stored, and supplies two
 * standard bands. A check ends at the first fault and returns its text, ready to be shown, so an
 * empty string is the sign of success. The record checks go from the validity mark through lengths
 * and ranges to the single values, as later steps rely on bounds that earlier ones proved. The
 * functions share no state, so they can be called in any order.
 */
#include "calibration.h"

#include "kv_wavcal.h"

#include <charconv>
#include <cmath>
#include <span>

namespace quellan {

namespace {

// Index of the first value that is not finite, or -1.
template <class T> long FirstNonFinite(std::span<const T> Values) {
    // An empty span never enters the loop and counts as finite, so a caller that needs values must
    // test the length itself.
    for (std::size_t i = 0; i < Values.size(); ++i)
        if (!std::isfinite(Values[i])) return static_cast<long>(i);
    return -1;
}

std::string NonFiniteProblem(const char *What, long Index) {
    return std::string(What) + " " + std::to_string(Index) + " is not a finite number";
}

std::string LengthProblem(const char *What, std::size_t Have, std::int32_t PixelCount) {
    return std::string(What) + " holds " + std::to_string(Have) + " values, " +
           std::to_string(PixelCount) + " expected (one per pixel)";
}

// A real as the shortest text that reads back the same.
std::string Real(double Value) {
    // The shortest form of a double takes at most 24 characters, so the buffer suffices and the
    // error code needs no test. to_chars writes no terminator, hence the string is built from both
    // ends.
    char Text[32];
    const auto End = std::to_chars(Text, Text + sizeof Text, Value).ptr;
    return std::string(Text, End);
}

} // namespace

SliceGeometry DefaultSliceGeometry(const SensorSize &Sensor) {
    return {0, 0, 1, Sensor.PixelCount};
}

SliceGeometry WholeSensorGeometry(const SensorSize &Sensor) {
    return {0, 0, Sensor.RowCount, Sensor.PixelCount};
}

std::string GeometryProblem(const SliceGeometry &Geometry, const SensorSize &Sensor) {
    if (Geometry.StartRow < 0 || Geometry.StartColumn < 0 || Geometry.RowCount < 1 ||
        Geometry.Width < 1)
        return "the band (start row " + std::to_string(Geometry.StartRow) + ", " +
               std::to_string(Geometry.RowCount) + " rows) is empty or starts before the sensor";
    // The sums are taken in 64 bits, since a start row near the 32-bit limit would overflow. With
    // 256 rows, start 255 and one row give 256 and pass; start 256 gives 257 and is refused.
    if (std::int64_t{Geometry.StartRow} + Geometry.RowCount > Sensor.RowCount ||
        std::int64_t{Geometry.StartColumn} + Geometry.Width > Sensor.PixelCount)
        return "the band (start row " + std::to_string(Geometry.StartRow) + ", " +
               std::to_string(Geometry.RowCount) + " rows) reaches beyond the sensor (" +
               std::to_string(Sensor.RowCount) + " rows of " + std::to_string(Sensor.PixelCount) +
               " pixels)";
    return {};
}

std::string WavelengthProblem(const TWavCalibPara &Para) {
    if (!Para.Valid) return "the wavelength calibration is not marked valid";
    if (const long i = FirstNonFinite<double>(Para.A); i >= 0)
        return NonFiniteProblem("wavelength coefficient A", i);
    if (const long i = FirstNonFinite<double>(Para.B); i >= 0)
        return NonFiniteProblem("wavelength coefficient B", i);
    return {};
}

std::string WavelengthProblem(const TWavCalibPara &Para, std::int32_t PixelCount) {
    if (std::string Problem = WavelengthProblem(Para); !Problem.empty()) return Problem;
    double Previous = 0;
    for (std::int32_t Pixel = 0; Pixel < PixelCount; ++Pixel) {
        const double Wavelength = kv::WavPolynomial(Para.A, Pixel);
        // Finiteness comes first because NaN <= Previous is false and would slip through the order
        // test. Pixel 0 has no predecessor, so a negative first value is no fault. Equal
        // neighbours are refused: 200, 200.5, 200.5 fails at pixel 2.
        const char *Fault = !std::isfinite(Wavelength) ? " is not a finite number"
                            : Pixel > 0 && Wavelength <= Previous
                                ? " does not lie above the pixel before it"
                                : nullptr;
        if (Fault)
            return "the wavelength coefficients a0 = " + Real(Para.A[0]) +
                   ", a1 = " + Real(Para.A[1]) + ", a2 = " + Real(Para.A[2]) +
                   ", a3 = " + Real(Para.A[3]) +
                   " give no wavelength axis over the sensor: the wavelength of pixel " +
                   std::to_string(Pixel) + " (" + Real(Wavelength) + " nm)" + Fault;
        Previous = Wavelength;
    }
    return {};
}

std::string EtcParametersProblem(const TETCCalibPara &Para) {
    if (Para.Valid == 0) return "the ETC parameters are not marked valid";
    if (!std::isfinite(Para.Slope)) return "the ETC slope is not a finite number";
    if (Para.Degree > MaxEtcDegree)
        return "the ETC degree " + std::to_string(Para.Degree) + " exceeds " +
               std::to_string(MaxEtcDegree);
    // The degree is the number of coefficients in use: degree 3 tests Coefs[0] to Coefs[2], and 0
    // tests none. The limit above must hold first, or the span would run past the record's slots.
    if (const long i = FirstNonFinite(std::span<const double>(Para.Coefs, Para.Degree)); i >= 0)
        return NonFiniteProblem("ETC coefficient", i);
    return {};
}

std::string RrcProblem(const kv::TRRCCalib &Para, std::int32_t PixelCount) {
    if (!Para.Valid) return "the RRC calibration is not marked valid";
    if (Para.Coefs.size() != static_cast<std::size_t>(PixelCount))
        return LengthProblem("the RRC calibration", Para.Coefs.size(), PixelCount);
    if (const long i = FirstNonFinite<double>(Para.Coefs); i >= 0)
        return NonFiniteProblem("RRC coefficient", i);
    return {};
}

std::string AicProblem(const kv::TAICCalib &Para, std::int32_t PixelCount) {
    if (!Para.Valid) return "the AIC calibration is not marked valid";
    if (Para.UnitIndex >= IrradianceUnitCount)
        return "the irradiance unit index " + std::to_string(Para.UnitIndex) + " lies outside 0.." +
               std::to_string(IrradianceUnitCount - 1);
    if (Para.Coefs.size() != static_cast<std::size_t>(PixelCount))
        return LengthProblem("the AIC calibration", Para.Coefs.size(), PixelCount);
    if (const long i = FirstNonFinite<double>(Para.Coefs); i >= 0)
        return NonFiniteProblem("AIC coefficient", i);
    return {};
}

} // namespace quellan
