// The calibration file "CalibrationPara.xml" on arbitrary text, for sensors
// of several sizes (taken from the input's last byte). A file that loads
// must still load, read the same and be written the same when the library
// writes it back unchanged; under the file's standard header, records
// written into it read back as written.
#include "calibration_equality.h"
#include "fuzz_support.h"

#include "calibration_xml.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using kv::fuzz::Require;
using quellan::CalibrationDocument;
using quellan::CalibrationFileError;

// The spectrometers' sensors, and small ones whose pixel lists a fuzzer can
// fill.
constexpr std::array<quellan::SensorSize, 5> Sensors{
    {{3648, 1}, {2048, 1}, {4, 1}, {3, 64}, {1, 2}}};

constexpr int SlicesRead = 3;

struct Reading {
    quellan::CalibVersion Version;
    std::optional<std::int32_t> SliceNum;
    std::vector<quellan::SliceCalibration> Slices;
};

Reading ReadAll(const CalibrationDocument &Doc, const quellan::SensorSize &Sensor) {
    std::vector<std::string> problems;
    Reading r{Doc.Version(problems), Doc.SliceNum(problems), {}};
    for (int slice = 1; slice <= SlicesRead; ++slice)
        r.Slices.push_back(Doc.ReadSlice(slice, Sensor, problems));
    return r;
}

bool Same(const Reading &A, const Reading &B, double Tolerance) {
    if (!(A.Version == B.Version) || A.SliceNum != B.SliceNum) return false;
    for (std::size_t i = 0; i < A.Slices.size(); ++i)
        if (A.Slices[i].Geometry != B.Slices[i].Geometry ||
            !kv::fuzz::SameRecord(A.Slices[i].Para, B.Slices[i].Para, Tolerance))
            return false;
    return true;
}

CalibrationDocument Reparse(const CalibrationDocument &Doc, const char *What) {
    try {
        return CalibrationDocument::Parse(Doc.Text(), "written");
    } catch (const CalibrationFileError &e) {
        Require(false, std::string(What) + ": " + e.what());
        throw;
    }
}

// Whether the document starts with the header the library writes itself,
// which declares every element its writers produce.
bool HasStandardHeader(const std::string &Text) {
    const std::string open = "<!DOCTYPE ";
    const std::size_t from = Text.find(open);
    const std::size_t to = Text.find(" [", from);
    if (from == std::string::npos || to == std::string::npos) return false;
    const std::string root = Text.substr(from + open.size(), to - from - open.size());
    return Text.starts_with(quellan::CalibrationFileHeader(root));
}

// Writes every record that was read back into its slice; a record that the
// writers refuse is skipped.
void WriteBack(CalibrationDocument &Doc, const Reading &Read, const quellan::SensorSize &Sensor) {
    for (int slice = 1; slice <= SlicesRead; ++slice) {
        const quellan::SliceCalibration &s = Read.Slices[static_cast<std::size_t>(slice - 1)];
        const quellan::SliceGeometry geometry =
            s.Geometry.value_or(quellan::DefaultSliceGeometry(Sensor));
        const auto attempt = [](auto &&Write) {
            try {
                Write();
            } catch (const CalibrationFileError &) {}
        };
        attempt([&] { Doc.WriteWavelength(slice, geometry, s.Para.WavCalPara); });
        attempt([&] { Doc.WriteEtcParameters(slice, geometry, s.Para.ETCCalPara); });
        attempt([&] { Doc.WriteEtcTable(slice, geometry, s.Para.ETCCalData); });
        attempt([&] { Doc.WriteRrc(slice, geometry, s.Para.RRCCalPara, Sensor.PixelCount); });
        attempt([&] { Doc.WriteAic(slice, geometry, s.Para.AICCalPara, Sensor.PixelCount); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const quellan::SensorSize sensor =
        Sensors[input.ConsumeIntegralInRange<std::size_t>(0, Sensors.size() - 1)];
    const std::string text = input.ConsumeRemainingBytesAsString();

    std::optional<CalibrationDocument> doc;
    try {
        doc.emplace(CalibrationDocument::Parse(text, "fuzz"));
    } catch (const CalibrationFileError &) {
        return 0;
    }
    const Reading read = ReadAll(*doc, sensor);
    const CalibrationDocument unchanged = Reparse(*doc, "an unchanged document reads back");
    Require(Same(ReadAll(unchanged, sensor), read, 0), "an unchanged document reads the same");
    Require(unchanged.Text() == doc->Text(), "an unchanged document is written the same again");

    if (!HasStandardHeader(doc->Text())) return 0;
    WriteBack(*doc, read, sensor);
    const CalibrationDocument rewritten = Reparse(*doc, "a rewritten document reads back");
    Require(Same(ReadAll(rewritten, sensor), read, 1e-14), "rewritten records read the same");
    return 0;
}
