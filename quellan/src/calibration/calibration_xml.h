// The per-device calibration file "CalibrationPara.xml": a fixed header that
// declares the document type inline, then the root element (named after the
// device) with VER, SLICENUM and one SLICE per slice. A SLICE carries the
// attribute xmlns="index_<n>" and holds STARTROW, ROWHEIGHT and the sections
// WAVELENGTH, ETC, ETCDATA, RRC and AIC.
//
// Files are validated against their document type whenever they are read,
// and every text is checked the same way before it replaces a file, which
// happens atomically: a file that would not load is never written, and a
// crash or a full disk leaves the previous file in place. A file that is
// rewritten keeps its own header (an older one may declare another document
// type); a new file gets the fixed header.
#pragma once

#include "calibration.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlDoc;

namespace quellan {

inline constexpr std::string_view CalibrationFileName = "CalibrationPara.xml";

// A file that cannot be read, does not validate, or a record that the file
// cannot take. The message says which and why.
class CalibrationFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The root element's name for a device name (module name, "_", serial
// number): every character that an XML name cannot hold becomes "_", and
// a name that does not start with a letter or "_" gets a leading "_".
std::string CalibrationRootName(std::string_view DeviceName);

// The 36 lines that start every file, each ending in CR LF.
std::string CalibrationFileHeader(std::string_view RootName);

// One calibration file, held in memory between reading and writing it.
class CalibrationDocument {
  public:
    // Root RootName with VER "1.1.1", SLICENUM and, for each slice, a SLICE
    // holding STARTROW and ROWHEIGHT.
    static CalibrationDocument Create(std::string_view RootName,
                                      std::span<const SliceGeometry> Slices);
    // Reads and validates a file. Throws CalibrationFileError.
    static CalibrationDocument Read(const std::filesystem::path &File);
    // The same for a file's text; Name labels the messages.
    static CalibrationDocument Parse(std::string_view Text, std::string_view Name);

    CalibrationDocument(CalibrationDocument &&) noexcept;
    CalibrationDocument &operator=(CalibrationDocument &&) noexcept;
    ~CalibrationDocument();

    // ---- Reading. Whatever fails is described in Problems. ----

    // VER's numbers ("1.1" is 1.1.0); VersionWithoutVer when there is no
    // VER, VersionNotRead when its text is not such a version.
    CalibVersion Version(std::vector<std::string> &Problems) const;
    // SLICENUM, or nothing when it is absent or not an integer.
    std::optional<std::int32_t> SliceNum(std::vector<std::string> &Problems) const;
    // One slice's section (slices count from 1). Geometry and each record
    // are read on their own: a bad one is reported and left out (record
    // invalid, table empty, geometry absent) and the others still load. A
    // record that is read passes the checks of calibration.h.
    SliceCalibration ReadSlice(int Slice, const SensorSize &Sensor,
                               std::vector<std::string> &Problems) const;

    // ---- Writing. Each writer replaces the children of the slice's section,
    // or appends the section at the end of the slice; a missing SLICE is
    // appended with Geometry. A slice below 1 or a record that fails its
    // check throws CalibrationFileError and changes nothing. ----

    void WriteWavelength(int Slice, const SliceGeometry &Geometry, const TWavCalibPara &Para);
    void WriteEtcParameters(int Slice, const SliceGeometry &Geometry, const TETCCalibPara &Para);
    void WriteEtcTable(int Slice, const SliceGeometry &Geometry, const kv::TETCCalibTable &Table);
    void WriteRrc(int Slice, const SliceGeometry &Geometry, const kv::TRRCCalib &Para,
                  std::int32_t PixelCount);
    void WriteAic(int Slice, const SliceGeometry &Geometry, const kv::TAICCalib &Para,
                  std::int32_t PixelCount);
    // Takes the slice's ETC table out, when there is one.
    void RemoveEtcTable(int Slice);

    // The header and the document, every line ending in CR LF.
    std::string Text() const;
    // Checks that Text reads back as a valid file, then replaces File with
    // it atomically. Throws CalibrationFileError or kv::IoError; File is then
    // unchanged.
    void Save(const std::filesystem::path &File) const;

  private:
    struct FreeDoc {
        void operator()(_xmlDoc *Doc) const noexcept;
    };
    using DocPtr = std::unique_ptr<_xmlDoc, FreeDoc>;

    CalibrationDocument(DocPtr Doc, std::string Prologue, std::string Encoding);

    DocPtr Doc_;
    std::string Prologue_; // the lines before the root element, each ending in CR LF
    std::string Encoding_; // what the prologue declares; empty for UTF-8
};

} // namespace quellan
