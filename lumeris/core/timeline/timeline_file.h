// Time-line frame files: one fixed-size binary record per frame taken in a
// time-line series ("<prefix>_<n>.dat"), their text form, and the
// conversion of one to the other. Nothing here needs Qt or the GUI thread:
// the folder converter runs these functions on a thread of its own.
#pragma once

#include "kv_datatypes.h"
#include "kv_text_files.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

inline constexpr std::uint32_t TimeLineMagic = 0x4B56544C; // the bytes "LTVK"
inline constexpr std::uint16_t TimeLineVersion = 220;
inline constexpr int TimeLineMaxPixels = 3648;
inline constexpr std::string_view TimeLineTextHeader = "Korvane Spectrometre Spectrum Time Data";
inline constexpr std::int32_t TimeLineTextVersion = 210;
// The largest pixel count a text form may name: the record's field is 16 bits.
inline constexpr std::int32_t TimeLineTextMaxPixels = 65535;

// The whole content of a frame file, little-endian as this machine stores it.
struct TimeLineFrameRecord {
    std::uint32_t Magic = TimeLineMagic;
    std::uint16_t Version = TimeLineVersion;
    std::uint16_t Reserved1 = 0;
    double Time = 0;              // local time of the write, as an OLE date
    std::uint16_t PixelCount = 0; // at most TimeLineMaxPixels
    std::uint16_t Reserved2 = 1;
    std::int32_t Exposure = 0; // us
    std::uint16_t Averages = 0;
    std::uint16_t DataKind = 0; // TDisplayKind of the values
    std::uint32_t Reserved3 = 0;
    std::array<double, TimeLineMaxPixels> Wavelengths{}; // nm; unused tail 0
    std::array<double, TimeLineMaxPixels> Values{};      // unused tail 0
};
static_assert(std::endian::native == std::endian::little, "frame files are little-endian");
static_assert(sizeof(TimeLineFrameRecord) == 58400);
static_assert(offsetof(TimeLineFrameRecord, Version) == 4);
static_assert(offsetof(TimeLineFrameRecord, Time) == 8);
static_assert(offsetof(TimeLineFrameRecord, PixelCount) == 16);
static_assert(offsetof(TimeLineFrameRecord, Reserved2) == 18);
static_assert(offsetof(TimeLineFrameRecord, Exposure) == 20);
static_assert(offsetof(TimeLineFrameRecord, Averages) == 24);
static_assert(offsetof(TimeLineFrameRecord, DataKind) == 26);
static_assert(offsetof(TimeLineFrameRecord, Wavelengths) == 32);
static_assert(offsetof(TimeLineFrameRecord, Values) == 29216);

inline constexpr std::size_t TimeLineFileSize = sizeof(TimeLineFrameRecord);

// A decoded frame, as the Load page shows it and the text form carries it.
struct TTimeLineFrame {
    double Time = 0;
    std::int32_t ExposureTime = 0;
    std::int32_t AverageCount = 0;
    std::int32_t PixelCount = 0;
    kv::T1DRealArray Values;
    kv::T1DRealArray PixelIndexes; // 0, 1, 2, ...
    kv::T1DRealArray Wavelengths;
    std::string KindName;
};

// "Raw", "Calib", "Drk", "Ref", "DrkSub", "TvR", "Absorb", "AbsInten" for
// kinds 0..7, "Unknown" for any other.
std::string_view TimeLineKindName(int DataKind);

// The header of a series' records: magic, version, reserved word 1, the
// device's numbers, and the wavelength axis (zeros where Wavelengths is
// shorter than PixelCount). Throws std::out_of_range naming the value when
// PixelCount is outside 0..TimeLineMaxPixels, Averages outside 0..65535,
// Exposure negative or DataKind outside 0..65535.
TimeLineFrameRecord MakeTimeLineHeader(std::int32_t PixelCount, std::int32_t Exposure, std::int32_t Averages,
                                       std::int32_t DataKind, std::span<const double> Wavelengths);

// The file of frame Number (from 1) of a series: Folder /
// "<Prefix>_<Number>.dat", or "<Number>.dat" without a prefix.
std::filesystem::path TimeLineFileName(const std::filesystem::path &Folder, std::string_view Prefix,
                                       std::int32_t Number);

// Whether Folder holds a file that frames 1..Count of a series named Prefix
// would replace (named as TimeLineFileName names them).
bool HoldsSeriesFrames(const std::filesystem::path &Folder, std::string_view Prefix, std::int32_t Count);

// Writes one record whole or not at all. A symbolic link at FileName is
// replaced, never written through. Throws kv::IoError naming the file.
void WriteTimeLineRecord(const std::filesystem::path &FileName, const TimeLineFrameRecord &Record, kv::Durability Sync);

// Reads a frame file. Refused with kv::IoError naming the file and the
// reason, before anything is read from it: a file that is not a regular
// file, is not exactly one record long, names more pixels than a record
// holds, or has a negative exposure. Magic and version are not checked.
TTimeLineFrame ReadTimeLineFrame(const std::filesystem::path &FileName);
TTimeLineFrame DecodeTimeLineRecord(const TimeLineFrameRecord &Record);

// The text form, lines ending in CR LF.
std::string TimeLineFrameText(const TTimeLineFrame &Frame);
// Writes the text form; as WriteTimeLineRecord.
void SaveTimeLineAsText(const std::filesystem::path &FileName, const TTimeLineFrame &Frame,
                        kv::Durability Sync = kv::Durability::Synced);

// Reads a text form; nothing when it is not one (no message: the text form
// is read quietly). The date line is not read back, so Time is 0, and a
// version other than 210 has no exposure and averages lines (both 0).
std::optional<TTimeLineFrame> ParseTimeLineText(std::string_view Text);
std::optional<TTimeLineFrame> LoadTimeLineText(const std::filesystem::path &FileName);

// A frame file by its extension, in any letter case: ".dat" or ".txt".
// Nothing for a missing file, another extension or a file that does not
// read; for a refused ".dat" file Error (when given) gets the reason, which
// names the file, and is empty otherwise.
std::optional<TTimeLineFrame> LoadTimeLineFile(const std::filesystem::path &FileName, std::string *Error = nullptr);

// Writes the text form of a ".dat" file beside it, with the extension
// ".txt". False when the file does not load, and for a ".txt" file, which
// would come back without its date, exposure and averages; Error as for
// LoadTimeLineFile. Throws kv::IoError when the text cannot be written.
bool ConvertTimeLineFile(const std::filesystem::path &FileName, kv::Durability Sync = kv::Durability::Synced,
                         std::string *Error = nullptr);

// The names of the frame files in Folder: regular files (not links, pipes
// or devices) whose extension is ".dat" in any case and whose name does not
// start with "." (hidden), in natural order (data_2 before data_10).
// Throws kv::IoError when the folder cannot be read.
std::vector<std::string> ListTimeLineFiles(const std::filesystem::path &Folder);

} // namespace lumeris
