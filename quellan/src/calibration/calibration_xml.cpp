/*
 * Turns calibration records into the XML calibration file and back. A CalibrationDocument owns the
 * parsed tree and, apart from it, the text before the root element and the encoding; Text joins
 * them again and Save parses that text once more before it replaces the file. On reading, each
 * section becomes a record of its own: the helpers throw SectionError, and ReadSlice turns that
 * into a problem line and goes on with the next section. On writing, a record is checked before
 * the tree is touched, its section is emptied or appended, and the children are added in the order
 * the document type demands. The write methods change only the tree in memory, so a Save must
 * follow them.
 */
#include "calibration_xml.h"

#include "kv_real_text.h"
#include "kv_text_files.h"
#include "xml_tree.h"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

namespace quellan {

namespace {

// Element names of the file.
constexpr std::string_view VerTag = "VER";
constexpr std::string_view SliceNumTag = "SLICENUM";
constexpr std::string_view SliceTag = "SLICE";
constexpr std::string_view StartRowTag = "STARTROW";
constexpr std::string_view RowHeightTag = "ROWHEIGHT";
constexpr std::string_view WavelengthTag = "WAVELENGTH";
constexpr std::array<std::string_view, 4> WavATags{"coefs_a0", "coefs_a1", "coefs_a2", "coefs_a3"};
constexpr std::array<std::string_view, 4> WavBTags{"coefs_b0", "coefs_b1", "coefs_b2", "coefs_b3"};
constexpr std::string_view EtcTag = "ETC";
// Written as an empty element because the document type demands it at the head of ETC;
// ReadEtcParameters never looks at it. RRCGain and AICGain are handled the same way.
constexpr std::string_view EtcGainTag = "ETCGain";
constexpr std::string_view SlopeTag = "slope";
constexpr std::string_view PolyDegreeTag = "polydegree";
constexpr std::string_view PolyCoeffsTag = "polycoeffs";
constexpr std::string_view CoefTag = "A";
constexpr std::string_view EtcDataTag = "ETCDATA";
constexpr std::string_view EtcDataCountTag = "ETCDataCount";
constexpr std::string_view EtcPairsTag = "CCD_ExpTime_DATA";
constexpr std::string_view RrcTag = "RRC";
constexpr std::string_view RrcGainTag = "RRCGain";
constexpr std::string_view RrcDataTag = "RRCDATA";
constexpr std::string_view AicTag = "AIC";
constexpr std::string_view AicGainTag = "AICGain";
constexpr std::string_view AicUnitTag = "AICUNIT";
constexpr std::string_view AicDataTag = "AICDATA";
// Shared by three lists: the pairs of the ETC table, where the text is "X,Y", and the RRC and AIC
// coefficients, where it is one number.
constexpr std::string_view ValueTag = "p";

// CalibrationFileHeader replaces the first occurrence in a line only, so a header line may hold it
// at most once.
constexpr std::string_view RootPlaceholder = "%R";

// The header as the file format fixes it: leading blanks, then the text,
// in which %R stands for the root element's name.
struct HeaderLine {
    // Number of blanks put before Text.
    int Indent;
    std::string_view Text;
};
// New files get these lines, and Save parses them together with the elements, so they bind the
// write methods. A comma list such as the one of ETC fixes the order of its children, while the
// starred choice of SLICE lets sections be appended in any order. The xmlns of SLICE is an ID, so
// two slices may not share one. The array size must match the number of lines: a larger one would
// add blank lines at the end.
constexpr std::array<HeaderLine, 36> HeaderLines{{
    {0, "<?xml version=\"1.0\"?>"},
    {0, "<!DOCTYPE %R ["},
    {2, "<!ELEMENT %R (VER,SLICENUM?,SLICE*)>"},
    {4, "<!ELEMENT VER (#PCDATA)>"},
    {4, "<!ELEMENT SLICENUM (#PCDATA)>"},
    {4, "<!ELEMENT SLICE (STARTROW|ROWHEIGHT|WAVELENGTH|ETC|ETCDATA?|RRC|AIC)*>"},
    {4, "<!ATTLIST SLICE xmlns ID #REQUIRED>"},
    {6, "<!ELEMENT STARTROW (#PCDATA)>"},
    {6, "<!ELEMENT ROWHEIGHT (#PCDATA)>"},
    {6, "<!ELEMENT WAVELENGTH "
        "(coefs_a0,coefs_a1,coefs_a2,coefs_a3,coefs_b0,coefs_b1,coefs_b2,coefs_b3)>"},
    {8, "<!ELEMENT coefs_a0 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_a1 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_a2 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_a3 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_b0 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_b1 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_b2 (#PCDATA)>"},
    {8, "<!ELEMENT coefs_b3 (#PCDATA)>"},
    {6, "<!ELEMENT ETC (ETCGain,slope,polydegree,polycoeffs)>"},
    {8, "<!ELEMENT ETCGain (#PCDATA)>"},
    {8, "<!ELEMENT slope (#PCDATA)>"},
    {8, "<!ELEMENT polydegree (#PCDATA)>"},
    {8, "<!ELEMENT polycoeffs (A*)>"},
    {10, "<!ELEMENT A (#PCDATA)>"},
    {6, "<!ELEMENT ETCDATA (ETCDataCount, CCD_ExpTime_DATA)>"},
    {8, "<!ELEMENT ETCDataCount (#PCDATA)>"},
    {8, "<!ELEMENT CCD_ExpTime_DATA (p*)>"},
    {6, "<!ELEMENT RRC (RRCGain,RRCDATA)>"},
    {8, "<!ELEMENT RRCGain (#PCDATA)>"},
    {8, "<!ELEMENT RRCDATA (p*)>"},
    {10, "<!ELEMENT p (#PCDATA)>"},
    {6, "<!ELEMENT AIC (AICGain,AICUNIT,AICDATA)>"},
    {8, "<!ELEMENT AICGain (#PCDATA)>"},
    {8, "<!ELEMENT AICUNIT (#PCDATA)>"},
    {8, "<!ELEMENT AICDATA (p*)>"},
    {2, "]>"},
}};

// The namespace is what tells slices apart: slice 2 has xmlns "index_2". An XML ID may not begin
// with a digit, so the bare number would not do.
std::string SliceNamespace(int Slice) { return "index_" + std::to_string(Slice); }

// A section of the file that cannot be read; ReadSlice reports it and goes on.
class SectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Never returns null, so callers use the result unchecked. The message names only the missing
// element; ReadSection puts the slice and the section before it.
xmlNode *RequiredChild(const xmlNode *Parent, std::string_view Name) {
    xmlNode *child = xml::FindChild(Parent, Name);
    if (!child) throw SectionError("no " + std::string(Name) + " element");
    return child;
}

// Text that is not a number, or "INF"/"NAN", is refused here; the record
// checks would refuse a non-finite value anyway, but the message then names
// the element.
double RealOf(const xmlNode *Element) {
    const std::string text = xml::Content(Element);
    const auto value = kv::ParseReal(text);
    if (!value || !std::isfinite(*value))
        throw SectionError(std::string(xml::NameOf(Element)) + " \"" + text +
                           "\" is not a finite number");
    return *value;
}

// Both bounds are inclusive. The polynomial degree and the irradiance unit are cast to
// std::uint8_t right after this check; without it a 256 in the file would turn into 0 and look
// sound.
std::int32_t IntegerOf(const xmlNode *Element, std::int32_t Min, std::int32_t Max) {
    const std::string text = xml::Content(Element);
    const auto value = kv::ParseInteger(text);
    const std::string name(xml::NameOf(Element));
    if (!value) throw SectionError(name + " \"" + text + "\" is not an integer");
    if (*value < Min || *value > Max)
        throw SectionError(name + " " + std::to_string(*value) + " lies outside " +
                           std::to_string(Min) + ".." + std::to_string(Max));
    return *value;
}

double RealChild(const xmlNode *Parent, std::string_view Name) {
    return RealOf(RequiredChild(Parent, Name));
}

// The first Count child elements of List, or an error naming how many there are.
std::vector<xmlNode *> FirstChildren(const xmlNode *List, std::size_t Count) {
    std::vector<xmlNode *> children = xml::ChildElements(List);
    // Too few children is an error, while extra ones are ignored: five entries with a Count of 3
    // give the first three. The test has to come before resize, which would otherwise fill the
    // list up with null pointers.
    if (children.size() < Count)
        throw SectionError(std::string(xml::NameOf(List)) + " holds " +
                           std::to_string(children.size()) + " values, " + std::to_string(Count) +
                           " expected");
    children.resize(Count);
    return children;
}

// One number for each pixel of the sensor. The length comes from the sensor and not from the file,
// so a list made for a shorter sensor is refused, and one made for a longer sensor is cut to the
// first PixelCount values.
std::vector<double> PixelValues(const xmlNode *Section, std::string_view ListName,
                                std::int32_t PixelCount) {
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(PixelCount));
    for (const xmlNode *p :
         FirstChildren(RequiredChild(Section, ListName), static_cast<std::size_t>(PixelCount)))
        values.push_back(RealOf(p));
    return values;
}

// The record checks return a text that is empty when the record is sound. This turns any other
// text into the exception that ReadSlice reports.
void Check(const std::string &Problem) {
    if (!Problem.empty()) throw SectionError(Problem);
}

// Starts from the sensor's default geometry and replaces the start row and the row count. The two
// ranges catch each number on its own; GeometryProblem then judges them together against the
// sensor. On a throw the half-filled copy is dropped, so the caller keeps the geometry it had.
SliceGeometry ReadGeometry(const xmlNode *Slice, const SensorSize &Sensor) {
    SliceGeometry geometry = DefaultSliceGeometry(Sensor);
    geometry.StartRow = IntegerOf(RequiredChild(Slice, StartRowTag), 0, INT32_MAX);
    geometry.RowCount = IntegerOf(RequiredChild(Slice, RowHeightTag), 1, INT32_MAX);
    Check(GeometryProblem(geometry, Sensor));
    return geometry;
}

// The file stores no validity flag: a section that is present and passes its check counts as
// valid. Valid is set before the check, so that the record judged is exactly the one returned. The
// other readers with such a flag do the same.
TWavCalibPara ReadWavelength(const xmlNode *Section, std::int32_t PixelCount) {
    TWavCalibPara para{};
    for (std::size_t i = 0; i < 4; ++i) {
        para.A[i] = RealChild(Section, WavATags[i]);
        para.B[i] = RealChild(Section, WavBTags[i]);
    }
    para.Valid = 1;
    Check(WavelengthProblem(para, PixelCount));
    return para;
}

TETCCalibPara ReadEtcParameters(const xmlNode *Section) {
    TETCCalibPara para{};
    para.Slope = RealChild(Section, SlopeTag);
    // The degree has to be read before the coefficients, since it decides how many are taken and
    // its upper limit bounds the index into Coefs. With polydegree 3 and five A elements, the
    // first three are stored and the remaining Coefs stay 0 from the initialisation.
    para.Degree = static_cast<std::uint8_t>(
        IntegerOf(RequiredChild(Section, PolyDegreeTag), 0, MaxEtcDegree));
    const auto coefs = FirstChildren(RequiredChild(Section, PolyCoeffsTag), para.Degree);
    for (std::size_t i = 0; i < coefs.size(); ++i) para.Coefs[i] = RealOf(coefs[i]);
    para.Valid = 1;
    Check(EtcParametersProblem(para));
    return para;
}

// "X,Y": a CCD output and an exposure time, split at the first comma.
std::optional<std::pair<double, std::int32_t>> TablePair(std::string_view Text) {
    const std::size_t comma = Text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto x = kv::ParseReal(Text.substr(0, comma));
    const auto y = kv::ParseInteger(Text.substr(comma + 1));
    // The output may have a fraction, the exposure time must be a whole number: "1200.5,30" gives
    // 1200.5 and 30. If either half fails, the whole pair is refused, so the table's two columns
    // cannot get out of step.
    if (!x || !std::isfinite(*x) || !y) return std::nullopt;
    return std::pair(*x, *y);
}

kv::TETCCalibTable ReadEtcTable(const xmlNode *Section) {
    // ETCDataCount rules over the entries present: a count of 3 with five entries loads the first
    // three, and with two entries the table is refused. Outputs, ExposureTimes and Count therefore
    // agree on the length.
    const std::int32_t count = IntegerOf(RequiredChild(Section, EtcDataCountTag), 1, INT32_MAX);
    const xmlNode *pairs = RequiredChild(Section, EtcPairsTag);
    // FirstChildren fails on a count beyond the entries present, before the
    // table grows: a file's count never decides how much is allocated.
    kv::TETCCalibTable table;
    for (const xmlNode *p : FirstChildren(pairs, static_cast<std::size_t>(count))) {
        const std::string text = xml::Content(p);
        const auto pair = TablePair(text);
        // The entry number in the message counts from 0, being the number of pairs already stored.
        // One bad pair refuses the whole table.
        if (!pair)
            throw SectionError("entry " + std::to_string(table.Outputs.size()) + " \"" + text +
                               "\" is not a CCD output, a comma and an exposure time");
        table.Outputs.push_back(pair->first);
        table.ExposureTimes.push_back(pair->second);
    }
    table.Count = count;
    Check(EtcTableProblem(table));
    return table;
}

kv::TRRCCalib ReadRrc(const xmlNode *Section, std::int32_t PixelCount) {
    kv::TRRCCalib para;
    para.Coefs = PixelValues(Section, RrcDataTag, PixelCount);
    para.Valid = true;
    Check(RrcProblem(para, PixelCount));
    return para;
}

kv::TAICCalib ReadAic(const xmlNode *Section, std::int32_t PixelCount) {
    kv::TAICCalib para;
    // The unit is an index, so the largest one accepted is one less than the number of units.
    para.UnitIndex = static_cast<std::uint8_t>(
        IntegerOf(RequiredChild(Section, AicUnitTag), 0, IrradianceUnitCount - 1));
    para.Coefs = PixelValues(Section, AicDataTag, PixelCount);
    para.Valid = true;
    Check(AicProblem(para, PixelCount));
    return para;
}

void AppendValues(xmlNode *List, std::span<const double> Values) {
    for (const double v : Values) xml::AppendChild(List, ValueTag, kv::FormatGeneral15(v));
}

// The write methods call this before EmptySection. A refused record thus leaves the tree, with the
// section's former content, as it was. It throws CalibrationFileError and not SectionError,
// because the error is meant for the caller of the document.
void RefuseRecord(const std::string &Problem, std::string_view Section) {
    if (!Problem.empty())
        throw CalibrationFileError("The " + std::string(Section) +
                                   " section is not written: " + Problem);
}

// One past the first End at or after At, or npos.
std::size_t SkipPast(std::string_view Text, std::size_t At, std::string_view End) {
    const std::size_t end = Text.find(End, At);
    return end == std::string_view::npos ? end : end + End.size();
}

// One past the document type declaration that starts at At, or npos. Its
// literals, comments and processing instructions may hold "<", ">", "[" and
// "]" of their own.
std::size_t SkipDocumentType(std::string_view Text, std::size_t At) {
    // A ">" inside the brackets closes only an inner declaration. In "<!DOCTYPE X [<!ELEMENT X
    // (p)>]>" the first ">" is passed over because inSubset is set, "]" clears it, and the second
    // ">" ends the declaration.
    bool inSubset = false;
    for (std::size_t i = At + 1; i < Text.size();) {
        const std::string_view rest = Text.substr(i);
        const char c = Text[i];
        // Comments and processing instructions are tested before quotes: an apostrophe in a
        // comment would otherwise be taken for the start of a literal and swallow the text up to
        // the next one.
        if (rest.starts_with("<!--")) {
            i = SkipPast(Text, i + 4, "-->");
        } else if (rest.starts_with("<?")) {
            i = SkipPast(Text, i + 2, "?>");
        } else if (c == '"' || c == '\'') {
            i = SkipPast(Text, i + 1, std::string_view(&c, 1));
        } else {
            if (c == '[') inSubset = true;
            if (c == ']') inSubset = false;
            if (c == '>' && !inSubset) return i + 1;
            ++i;
        }
        if (i == std::string_view::npos) break;
    }
    return std::string_view::npos;
}

// Where the root element's start tag begins in a well-formed Text: after
// the XML declaration, comments, processing instructions and the document
// type, which may mention the root's name themselves. Nothing when the
// text is not one that bytes can be scanned in (UTF-16).
std::optional<std::size_t> RootStart(std::string_view Text, std::string_view RootName) {
    std::size_t at = 0;
    // A skip that finds no end sets at to npos; find then returns npos as well, which ends the
    // loop and gives nothing. Otherwise the loop stops at the first "<" that opens none of the
    // three constructs, which is the root's tag.
    while ((at = Text.find('<', at)) != std::string_view::npos) {
        const std::string_view rest = Text.substr(at);
        if (rest.starts_with("<?"))
            at = SkipPast(Text, at + 2, "?>");
        else if (rest.starts_with("<!--"))
            at = SkipPast(Text, at + 4, "-->");
        else if (rest.starts_with("<!DOCTYPE"))
            at = SkipDocumentType(Text, at);
        else
            break;
    }
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view tag = Text.substr(at + 1);
    // In UTF-16 a zero byte lies next to the "<", so the name does not match and nothing is
    // returned. The size test makes sure that there is a character after the name to look at
    // below.
    if (!tag.starts_with(RootName) || tag.size() == RootName.size()) return std::nullopt;
    const char next = tag[RootName.size()];
    // The name must end here: with the root name "Cam", a tag "<Camera>" goes on with "e" and is
    // refused.
    if (next != '>' && next != '/' && !kv::IsBlank(next)) return std::nullopt;
    return at;
}

// Text's lines before its root element, each ending in CR LF, or nothing
// when they cannot be told apart.
std::optional<std::string> Prologue(std::string_view Text, std::string_view RootName) {
    // The lines are joined anew with CR LF, whatever endings they had. The loop at the end then
    // strips blank lines before the root until a single line end is left, so repeated loading and
    // saving does not pile them up.
    const std::optional<std::size_t> root = RootStart(Text, RootName);
    if (!root) return std::nullopt;
    std::string prologue;
    for (const std::string_view line : kv::SplitLines(Text.substr(0, *root))) {
        prologue += line;
        prologue += kv::CrLf;
    }
    while (prologue.ends_with("\r\n\r\n")) prologue.resize(prologue.size() - 2);
    return prologue;
}

} // namespace

// An XML name begins with a letter or "_", so anything else in first place gets a "_" before it,
// and characters outside the kept set become "_": "20-A b" gives "_20-A_b". A colon is replaced
// too, as it would split off a namespace prefix. Bytes of a non-ASCII character are replaced one
// by one. Different device names can end up with the same root name.
std::string CalibrationRootName(std::string_view DeviceName) {
    std::string name;
    for (const char c : DeviceName) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool keep = letter || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        if (name.empty() && !letter && c != '_') name += '_';
        name += keep ? c : '_';
    }
    return name.empty() ? "_" : name;
}

// RootName is inserted as it is, without escaping, so it must already be a valid XML name, such as
// CalibrationRootName returns.
std::string CalibrationFileHeader(std::string_view RootName) {
    std::string header;
    for (const HeaderLine &line : HeaderLines) {
        header.append(static_cast<std::size_t>(line.Indent), ' ');
        const std::size_t at = line.Text.find(RootPlaceholder);
        if (at == std::string_view::npos) {
            header += line.Text;
        } else {
            header += line.Text.substr(0, at);
            header += RootName;
            header += line.Text.substr(at + RootPlaceholder.size());
        }
        header += kv::CrLf;
    }
    return header;
}

// Frees the whole tree. The node pointers that the helpers pass around point into it and must not
// outlive the document.
void CalibrationDocument::FreeDoc::operator()(_xmlDoc *Doc) const noexcept { xmlFreeDoc(Doc); }

// Prologue is what Text puts before the root; changes made to the tree never reach it. Encoding is
// empty when the file declares none or when the fixed header is used.
CalibrationDocument::CalibrationDocument(DocPtr Doc, std::string Prologue, std::string Encoding)
    : Doc_(std::move(Doc)), Prologue_(std::move(Prologue)), Encoding_(std::move(Encoding)) {}
CalibrationDocument::CalibrationDocument(CalibrationDocument &&) noexcept = default;
CalibrationDocument &CalibrationDocument::operator=(CalibrationDocument &&) noexcept = default;
CalibrationDocument::~CalibrationDocument() = default;

// Builds the tree only; nothing is written until Save. VER, SLICENUM and the slices are added in
// the order the header demands. Slices counts from 0 and the namespaces from 1, so Slices[0]
// becomes "index_1". The slices get no calibration sections: the write methods append those as
// records are saved.
CalibrationDocument CalibrationDocument::Create(std::string_view RootName,
                                                std::span<const SliceGeometry> Slices) {
    xml::DocPtr doc = xml::NewDocument(RootName);
    xmlNode *root = xmlDocGetRootElement(doc.get());
    xml::AppendChild(root, VerTag, "1.1.1");
    xml::AppendChild(root, SliceNumTag, std::to_string(Slices.size()));
    for (std::size_t i = 0; i < Slices.size(); ++i) {
        xmlNode *slice =
            xml::AppendChildInNamespace(root, SliceTag, SliceNamespace(static_cast<int>(i) + 1));
        xml::AppendChild(slice, StartRowTag, std::to_string(Slices[i].StartRow));
        xml::AppendChild(slice, RowHeightTag, std::to_string(Slices[i].RowCount));
    }
    return CalibrationDocument(DocPtr(doc.release()), CalibrationFileHeader(RootName), {});
}

// Reads raw bytes because Parse needs the original text, not only the tree, to keep the lines
// before the root. A read error is rethrown as CalibrationFileError, so callers handle an
// unreadable and an invalid file alike.
CalibrationDocument CalibrationDocument::Read(const std::filesystem::path &File) {
    std::string text;
    try {
        text = kv::ReadFileBytes(File);
    } catch (const kv::IoError &e) {
        throw CalibrationFileError(e.what());
    }
    return Parse(text, File.string());
}

CalibrationDocument CalibrationDocument::Parse(std::string_view Text, std::string_view Name) {
    xml::DocPtr doc;
    try {
        doc = xml::ParseValid(Text, Name);
    } catch (const xml::XmlError &e) {
        throw CalibrationFileError(e.what());
    }
    // This view points into the tree. It stays usable after doc is released below, because the
    // tree then changes its owner and is not freed.
    const std::string_view root = xml::NameOf(xmlDocGetRootElement(doc.get()));
    // The file keeps its own lines before the root, and with them the
    // encoding they declare. A file whose root cannot be found in its bytes
    // (UTF-16) is written anew in UTF-8 under the fixed header, which it
    // must then follow: one that does not is refused whole, rather than
    // loaded as a file that no save could write back.
    std::optional<std::string> prologue = Prologue(Text, root);
    if (!prologue) {
        CalibrationDocument standard(DocPtr(doc.release()), CalibrationFileHeader(root), {});
        try {
            // Parsed only for the exception it may throw; the resulting tree is dropped.
            xml::ParseValid(standard.Text(), Name);
        } catch (const xml::XmlError &e) {
            throw CalibrationFileError(
                std::string(e.what()) +
                " under the standard header, and the file's own lines before its root element "
                "cannot be kept in its encoding: save it as UTF-8");
        }
        return standard;
    }
    // Must be copied before the next line, where release leaves doc null.
    std::string encoding = doc->encoding ? reinterpret_cast<const char *>(doc->encoding) : "";
    return CalibrationDocument(DocPtr(doc.release()), std::move(*prologue), std::move(encoding));
}

// Missing numbers count as 0: "1.2" gives 1, 2, 0. Four parts or a negative number add a problem
// and return VersionNotRead. A file without VER is not a problem and has a value of its own.
CalibVersion CalibrationDocument::Version(std::vector<std::string> &Problems) const {
    const xmlNode *ver = xml::FindChild(xmlDocGetRootElement(Doc_.get()), VerTag);
    if (!ver) return VersionWithoutVer;
    const std::string text = xml::Content(ver);
    const std::vector<std::string> parts = kv::SplitString(text, ".");
    std::array<std::int32_t, 3> numbers{};
    bool sound = parts.size() <= numbers.size();
    // The loop stops at the first bad part. With more than three parts it does not run at all,
    // which keeps i inside numbers.
    for (std::size_t i = 0; sound && i < parts.size(); ++i) {
        const auto n = kv::ParseInteger(parts[i]);
        sound = n && *n >= 0;
        if (sound) numbers[i] = *n;
    }
    if (!sound) {
        Problems.push_back("VER \"" + text + "\" is not a version of up to three numbers");
        return VersionNotRead;
    }
    return {numbers[0], numbers[1], numbers[2]};
}

// The number is returned as it stands, zero and negative ones included; judging it is up to the
// caller. ReadSlice does not depend on it, since it finds slices by their namespace.
std::optional<std::int32_t>
CalibrationDocument::SliceNum(std::vector<std::string> &Problems) const {
    const xmlNode *sliceNum = xml::FindChild(xmlDocGetRootElement(Doc_.get()), SliceNumTag);
    if (!sliceNum) {
        Problems.push_back("the file has no SLICENUM element");
        return std::nullopt;
    }
    const std::string text = xml::Content(sliceNum);
    const auto n = kv::ParseInteger(text);
    if (!n) Problems.push_back("SLICENUM \"" + text + "\" is not an integer");
    return n;
}

namespace {

// Matches by namespace and not by position, so the slices may stand in any order in the file.
xmlNode *FindSlice(_xmlDoc *Doc, int Slice) {
    const std::string ns = SliceNamespace(Slice);
    for (xmlNode *child : xml::ChildElements(xmlDocGetRootElement(Doc)))
        if (xml::HasName(child, SliceTag) && xml::NamespaceOf(child) == ns) return child;
    return nullptr;
}

// Runs Read on the section named Tag when the slice has one; a failure is
// reported and leaves Target as it was.
template <class T, class Reader>
void ReadSection(const xmlNode *Slice, std::string_view Tag, const std::string &Where,
                 std::vector<std::string> &Problems, T &Target, Reader Read) {
    const xmlNode *section = xml::FindChild(Slice, Tag);
    // A missing section is normal, as a new file has none, and is not reported.
    if (!section) return;
    try {
        // The assignment happens only once Read has returned a complete, checked record.
        // Exceptions other than SectionError are not caught here.
        Target = Read(section);
    } catch (const SectionError &e) {
        Problems.push_back(Where + std::string(Tag) + ": " + e.what());
    }
}

} // namespace

SliceCalibration CalibrationDocument::ReadSlice(int Slice, const SensorSize &Sensor,
                                                std::vector<std::string> &Problems) const {
    SliceCalibration result;
    const std::string where = "slice " + std::to_string(Slice) + ": ";
    const xmlNode *slice = FindSlice(Doc_.get(), Slice);
    if (!slice) {
        Problems.push_back(where + "the file has no SLICE element for it");
        return result;
    }
    // Unsound geometry is reported but does not stop the sections below from being read. Each one
    // stands on its own, so one bad list costs only its own record. A problem reads like "slice 2:
    // RRC: RRCDATA holds 100 values, 2048 expected".
    try {
        result.Geometry = ReadGeometry(slice, Sensor);
    } catch (const SectionError &e) {
        Problems.push_back(where + "geometry: " + e.what());
    }
    kv::TSpectrometerProperty &para = result.Para;
    ReadSection(slice, WavelengthTag, where, Problems, para.WavCalPara,
                [&](const xmlNode *s) { return ReadWavelength(s, Sensor.PixelCount); });
    ReadSection(slice, EtcTag, where, Problems, para.ETCCalPara, ReadEtcParameters);
    ReadSection(slice, EtcDataTag, where, Problems, para.ETCCalData, ReadEtcTable);
    ReadSection(slice, RrcTag, where, Problems, para.RRCCalPara,
                [&](const xmlNode *s) { return ReadRrc(s, Sensor.PixelCount); });
    ReadSection(slice, AicTag, where, Problems, para.AICCalPara,
                [&](const xmlNode *s) { return ReadAic(s, Sensor.PixelCount); });
    return result;
}

namespace {

// The slice's section named Tag, emptied, or appended at the end of the
// slice; the slice itself is appended, with its geometry, when missing.
xmlNode *EmptySection(_xmlDoc *Doc, int Slice, const SliceGeometry &Geometry,
                      std::string_view Tag) {
    // Geometry is used only for a slice that has to be added; an existing slice keeps its own
    // rows. An existing section is emptied in place and so keeps its position. The caller must
    // fill the section at once: left empty it breaks the document type, and Save would refuse the
    // document.
    if (Slice < 1) throw CalibrationFileError("There is no slice " + std::to_string(Slice));
    xmlNode *slice = FindSlice(Doc, Slice);
    if (!slice) {
        slice =
            xml::AppendChildInNamespace(xmlDocGetRootElement(Doc), SliceTag, SliceNamespace(Slice));
        xml::AppendChild(slice, StartRowTag, std::to_string(Geometry.StartRow));
        xml::AppendChild(slice, RowHeightTag, std::to_string(Geometry.RowCount));
    }
    xmlNode *section = xml::FindChild(slice, Tag);
    if (section) {
        xml::RemoveChildren(section);
        return section;
    }
    return xml::AppendChild(slice, Tag);
}

} // namespace

void CalibrationDocument::WriteWavelength(int Slice, const SliceGeometry &Geometry,
                                          const TWavCalibPara &Para) {
    RefuseRecord(WavelengthProblem(Para), WavelengthTag);
    xmlNode *section = EmptySection(Doc_.get(), Slice, Geometry, WavelengthTag);
    // All A coefficients come before the B ones, because WAVELENGTH fixes that order.
    // ReadWavelength can use a single loop, since it looks the elements up by name.
    for (std::size_t i = 0; i < 4; ++i)
        xml::AppendChild(section, WavATags[i], kv::FormatGeneral15(Para.A[i]));
    for (std::size_t i = 0; i < 4; ++i)
        xml::AppendChild(section, WavBTags[i], kv::FormatGeneral15(Para.B[i]));
}

void CalibrationDocument::WriteEtcParameters(int Slice, const SliceGeometry &Geometry,
                                             const TETCCalibPara &Para) {
    RefuseRecord(EtcParametersProblem(Para), EtcTag);
    xmlNode *section = EmptySection(Doc_.get(), Slice, Geometry, EtcTag);
    xml::AppendChild(section, EtcGainTag);
    xml::AppendChild(section, SlopeTag, kv::FormatGeneral15(Para.Slope));
    xml::AppendChild(section, PolyDegreeTag, std::to_string(Para.Degree));
    xmlNode *coefs = xml::AppendChild(section, PolyCoeffsTag);
    // Writes exactly Degree coefficients, the number ReadEtcParameters will ask for.
    for (std::size_t i = 0; i < Para.Degree; ++i)
        xml::AppendChild(coefs, CoefTag, kv::FormatGeneral15(Para.Coefs[i]));
}

void CalibrationDocument::WriteEtcTable(int Slice, const SliceGeometry &Geometry,
                                        const kv::TETCCalibTable &Table) {
    RefuseRecord(EtcTableProblem(Table), EtcDataTag);
    xmlNode *section = EmptySection(Doc_.get(), Slice, Geometry, EtcDataTag);
    xml::AppendChild(section, EtcDataCountTag, std::to_string(Table.Count));
    xmlNode *pairs = xml::AppendChild(section, EtcPairsTag);
    // The two columns are walked by one index, so they must have the same length. The output's
    // text must not contain a comma, since TablePair splits at the first one.
    for (std::size_t i = 0; i < Table.Outputs.size(); ++i)
        xml::AppendChild(pairs, ValueTag,
                         kv::FormatGeneral15(Table.Outputs[i]) + "," +
                             std::to_string(Table.ExposureTimes[i]));
}

// Does nothing when the slice or its table is missing. The element is removed and not just
// emptied, because an ETCDATA without its count and list would break the document type.
void CalibrationDocument::RemoveEtcTable(int Slice) {
    xmlNode *slice = FindSlice(Doc_.get(), Slice);
    if (xmlNode *section = slice ? xml::FindChild(slice, EtcDataTag) : nullptr)
        xml::RemoveElement(section);
}

void CalibrationDocument::WriteRrc(int Slice, const SliceGeometry &Geometry,
                                   const kv::TRRCCalib &Para, std::int32_t PixelCount) {
    RefuseRecord(RrcProblem(Para, PixelCount), RrcTag);
    xmlNode *section = EmptySection(Doc_.get(), Slice, Geometry, RrcTag);
    // The empty gain element has to come before the data, as the header lists them.
    xml::AppendChild(section, RrcGainTag);
    AppendValues(xml::AppendChild(section, RrcDataTag), Para.Coefs);
}

void CalibrationDocument::WriteAic(int Slice, const SliceGeometry &Geometry,
                                   const kv::TAICCalib &Para, std::int32_t PixelCount) {
    RefuseRecord(AicProblem(Para, PixelCount), AicTag);
    xmlNode *section = EmptySection(Doc_.get(), Slice, Geometry, AicTag);
    xml::AppendChild(section, AicGainTag);
    // to_string takes the std::uint8_t index as an integer, so 2 is written as the digit "2" and
    // not as a character code.
    xml::AppendChild(section, AicUnitTag, std::to_string(Para.UnitIndex));
    AppendValues(xml::AppendChild(section, AicDataTag), Para.Coefs);
}

// Only the root element is dumped, in the encoding that the kept lines declare; a mismatch between
// the two would make the file unreadable. Line ends become CR LF throughout.
std::string CalibrationDocument::Text() const {
    std::string text = Prologue_;
    const std::string document = xml::Dump(xmlDocGetRootElement(Doc_.get()), Encoding_);
    for (const std::string_view line : kv::SplitLines(document)) {
        text += line;
        text += kv::CrLf;
    }
    return text;
}

// What is checked is the very text to be written, so a document that could not be loaded again is
// refused while the former file is still untouched. An exception from the write itself passes
// through as it is, unlike in Read.
void CalibrationDocument::Save(const std::filesystem::path &File) const {
    const std::string text = Text();
    try {
        xml::ParseValid(text, File.string());
    } catch (const xml::XmlError &e) {
        throw CalibrationFileError(std::string("The calibration file would not load, so it is not "
                                               "written: ") +
                                   e.what());
    }
    kv::WriteFileAtomically(File, text);
}

} // namespace quellan
