// Time-line frame files and their text form. The input's last byte picks
// which: the text form, read by ParseTimeLineText; or a frame file, read by
// ReadTimeLineFrame and converted to text as the folder converter does. A
// frame file is one fixed record of 58400 bytes, mostly the two arrays: the
// input gives the record's 32 header bytes, then the start of the
// wavelengths and the start of the values (half of the rest each); the
// record is zero past them. The same byte may make the file one byte short
// or long. A frame taken has as many values as pixels; its text form reads
// back as the same frame, to the 15 digits that form keeps.
#include "fuzz_support.h"

#include "timeline_file.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using kv::fuzz::Require;
using namespace lumeris;

constexpr std::size_t HeaderBytes = offsetof(TimeLineFrameRecord, Wavelengths);

bool Close(double Read, double Written) {
    if (std::isnan(Written)) return std::isnan(Read);
    if (std::isinf(Written)) return Read == Written;
    return std::fabs(Read - Written) <= 1e-14 * std::fabs(Written);
}

bool CloseArrays(const kv::T1DRealArray &Read, const kv::T1DRealArray &Written) {
    if (Read.size() != Written.size()) return false;
    for (std::size_t i = 0; i < Read.size(); ++i)
        if (!Close(Read[i], Written[i])) return false;
    return true;
}

void CheckShape(const TTimeLineFrame &F, std::int32_t MaxPixels) {
    Require(F.PixelCount >= 0 && F.PixelCount <= MaxPixels,
            "a pixel count within the format's limit");
    const auto n = static_cast<std::size_t>(F.PixelCount);
    Require(F.Values.size() == n && F.Wavelengths.size() == n && F.PixelIndexes.size() == n,
            "one value, wavelength and index per pixel");
}

// What the text form keeps: everything but the time.
void CheckSameFrame(const TTimeLineFrame &Back, const TTimeLineFrame &F) {
    Require(Back.PixelCount == F.PixelCount && Back.ExposureTime == F.ExposureTime &&
                Back.AverageCount == F.AverageCount && Back.KindName == F.KindName,
            "the text form keeps the counts, the exposure and the kind");
    Require(CloseArrays(Back.Values, F.Values) && CloseArrays(Back.Wavelengths, F.Wavelengths) &&
                CloseArrays(Back.PixelIndexes, F.PixelIndexes),
            "the text form keeps the values");
}

void Text(const std::string &Bytes) {
    const auto frame = ParseTimeLineText(Bytes);
    if (!frame) return;
    CheckShape(*frame, TimeLineTextMaxPixels);
    const auto back = ParseTimeLineText(TimeLineFrameText(*frame));
    Require(back.has_value(), "a frame's text form reads back");
    CheckSameFrame(*back, *frame);
}

void Record(const std::string &Bytes, int SizeChange) {
    std::string record(TimeLineFileSize, '\0');
    const std::size_t head = std::min(Bytes.size(), HeaderBytes);
    std::memcpy(record.data(), Bytes.data(), head);
    const std::string_view arrays = std::string_view(Bytes).substr(head);
    const std::size_t half = std::min(arrays.size() / 2, sizeof(TimeLineFrameRecord::Values));
    std::memcpy(record.data() + offsetof(TimeLineFrameRecord, Wavelengths), arrays.data(), half);
    std::memcpy(record.data() + offsetof(TimeLineFrameRecord, Values), arrays.data() + half, half);
    if (SizeChange < 0) record.pop_back();
    if (SizeChange > 0) record.push_back('\0');

    const fs::path dat = kv::fuzz::WriteScratchFile("fuzz_1.dat", record);
    TTimeLineFrame frame;
    try {
        frame = ReadTimeLineFrame(dat);
    } catch (const kv::IoError &) {
        return;
    }
    Require(SizeChange == 0, "only a file of one record is read");
    CheckShape(frame, TimeLineMaxPixels);
    Require(frame.ExposureTime >= 0, "a frame taken has an exposure of zero or more");

    std::string error;
    Require(ConvertTimeLineFile(dat, kv::Durability::Deferred, &error) && error.empty(),
            "a frame file that reads converts");
    const auto back = LoadTimeLineFile(fs::path(dat).replace_extension(".txt"));
    Require(back.has_value(), "a converted frame reads back");
    CheckSameFrame(*back, frame);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const auto choice = input.ConsumeIntegral<std::uint8_t>();
    const std::string bytes = input.ConsumeRemainingBytesAsString();
    if ((choice & 1) == 0) {
        Text(bytes);
    } else {
        // Mostly the right size: a file of the wrong one is refused whole.
        const int sizeChange = (choice & 0x0E) == 2 ? -1 : (choice & 0x0E) == 4 ? 1 : 0;
        Record(bytes, sizeChange);
    }
    return 0;
}
