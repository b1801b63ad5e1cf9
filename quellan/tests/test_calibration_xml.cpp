// The calibration file: its fixed header and layout, what each section
// writer produces, and what a damaged or hostile file loads.
#include "calibration_samples.h"
#include "calibration_xml.h"
#include "kv_text_files.h"
#include "kv_test_environment.h"
#include "kv_test_folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace quellan {
namespace {

using test::SampleAic;
using test::SampleEtc;
using test::SampleRrc;
using test::SampleTable;
using test::SampleWavelength;
using test::SmallSensor;

// Root goes into both the document type and the root element, and several tests search the text
// for it spelled out, such as "<LYN-2048E_13-0001>". A new value has to be changed in those
// literals and in the stored first-start file too.
constexpr std::string_view Root = "LYN-2048E_13-0001";
const std::filesystem::path DataDir = QUELLAN_TEST_DATA_DIR;

// Used for both writing and comparing. The damage cases look for its exact text, STARTROW 0 and
// ROWHEIGHT 1, so another band would leave their replacements without a match.
SliceGeometry Band() { return DefaultSliceGeometry(SmallSensor); }

CalibrationDocument NewDocument() {
    const std::vector<SliceGeometry> slices{Band()};
    return CalibrationDocument::Create(Root, slices);
}

// Builds the baseline that most tests damage or rewrite. All five writes name slice 1 and the same
// band, so they fill the one slice that NewDocument created.
CalibrationDocument FullDocument() {
    CalibrationDocument doc = NewDocument();
    doc.WriteWavelength(1, Band(), SampleWavelength());
    doc.WriteEtcParameters(1, Band(), SampleEtc());
    doc.WriteEtcTable(1, Band(), SampleTable());
    doc.WriteRrc(1, Band(), SampleRrc(), SmallSensor.PixelCount);
    doc.WriteAic(1, Band(), SampleAic(), SmallSensor.PixelCount);
    return doc;
}

// Changes only the first match, in a copy. A missing From fails the test instead of passing
// unnoticed, since an edit that matched nothing would leave a good file where a damaged one is
// meant. The text then comes back unchanged and the caller carries on.
std::string Replaced(std::string Text, std::string_view From, std::string_view To) {
    const std::size_t at = Text.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    if (at != std::string::npos) Text.replace(at, From.size(), To);
    return Text;
}

std::size_t Occurrences(const std::string &Text, std::string_view What) {
    std::size_t n = 0;
    for (std::size_t at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1))
        ++n;
    return n;
}

// Parses from text, so what is checked has been through the writer and the reader rather than
// taken from the document in memory. Problems is overwritten, not appended to; with the default
// null the reported problems are dropped, so a caller that cares must pass a vector.
SliceCalibration ReadBack(const std::string &Text, int Slice = 1,
                          std::vector<std::string> *Problems = nullptr) {
    std::vector<std::string> problems;
    const SliceCalibration slice =
        CalibrationDocument::Parse(Text, "test").ReadSlice(Slice, SmallSensor, problems);
    if (Problems) *Problems = problems;
    return slice;
}

TEST(CalibrationFile, FirstStartFileIsByteForByteTheLayout) {
    kv::test::TempFolder dir;
    NewDocument().Save(dir / "CalibrationPara.xml");
    // Compared as raw bytes, so a change in line ends or indentation fails here even where the XML
    // would mean the same.
    EXPECT_EQ(kv::ReadFileBytes(dir / "CalibrationPara.xml"),
              kv::ReadFileBytes(DataDir / "first_start_CalibrationPara.xml"));
}

TEST(CalibrationFile, HeaderIsThirtySixLinesAroundTheRootName) {
    const std::string header = CalibrationFileHeader("R1");
    EXPECT_EQ(Occurrences(header, "\r\n"), 36u);
    // Each CR LF pair also contains one LF, so equal counts of 36 prove that no line ends in a
    // bare LF.
    EXPECT_EQ(Occurrences(header, "\n"), 36u);
    EXPECT_TRUE(header.starts_with("<?xml version=\"1.0\"?>\r\n<!DOCTYPE R1 [\r\n"
                                   "  <!ELEMENT R1 (VER,SLICENUM?,SLICE*)>\r\n"));
    EXPECT_TRUE(header.ends_with("        <!ELEMENT AICDATA (p*)>\r\n  ]>\r\n"));
}

// XML names may not contain a plus sign, nor start with a digit, a hyphen or a dot. A forbidden
// character inside is replaced by an underscore, while a bad first character is kept and gets one
// in front: "2048-LYN_1" becomes "_2048-LYN_1". An empty name becomes a lone underscore.
TEST(CalibrationFile, RootNameIsAlwaysAnXmlName) {
    EXPECT_EQ(CalibrationRootName("LYN-2048E_13-0001"), "LYN-2048E_13-0001");
    EXPECT_EQ(CalibrationRootName("LYN-2048E_13+0001"), "LYN-2048E_13_0001");
    EXPECT_EQ(CalibrationRootName("2048-LYN_1"), "_2048-LYN_1");
    EXPECT_EQ(CalibrationRootName(".x_1"), "_.x_1");
    EXPECT_EQ(CalibrationRootName(""), "_");
    kv::test::TempFolder dir;
    // Both names start with a character that XML forbids there and also contain a plus sign.
    // Reading the saved file back checks the result against the real parser instead of an expected
    // string.
    for (const std::string_view device : {"13+0001_A", "-._+"}) {
        const std::vector<SliceGeometry> slices{Band()};
        CalibrationDocument::Create(CalibrationRootName(device), slices).Save(dir / "c.xml");
        EXPECT_NO_THROW(CalibrationDocument::Read(dir / "c.xml")) << device;
    }
}

TEST(CalibrationFile, EverySectionReadsBackAsWritten) {
    kv::test::TempFolder dir;
    FullDocument().Save(dir / "c.xml");
    std::vector<std::string> problems;
    const CalibrationDocument doc = CalibrationDocument::Read(dir / "c.xml");
    const SliceCalibration slice = doc.ReadSlice(1, SmallSensor, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(slice.Geometry, Band());
    // The members are given in the order wavelength, ETC parameters, ETC table, RRC, AIC, and
    // compared as one record, so a section that lands in another's place is noticed.
    test::ExpectSame(kv::TSpectrometerProperty{SampleWavelength(), SampleEtc(), SampleTable(),
                                               SampleRrc(), SampleAic()},
                     slice.Para);
    EXPECT_EQ(doc.Version(problems), (CalibVersion{1, 1, 1}));
    EXPECT_EQ(doc.SliceNum(problems), 1);
}

TEST(CalibrationFile, NumbersAreWrittenInTheGeneralForm) {
    const std::string text = FullDocument().Text();
    // These fragments pin the number format: a point as decimal sign, no trailing zeros (30, not
    // 30.0), and a capital E with an unpadded exponent (-1.5E-5, not -1.5E-05). A gain without
    // content is written as an empty element.
    for (const char *expected :
         {"<coefs_a0>320.5</coefs_a0>", "<coefs_a2>-1.5E-5</coefs_a2>",
          "<coefs_b3>1E-20</coefs_b3>", "<ETCGain/>", "<slope>30</slope>",
          "<polydegree>3</polydegree>", "<A>-0.001</A>", "<ETCDataCount>3</ETCDataCount>",
          "<p>100.5,10</p>", "<RRCGain/>", "<p>0.125</p>", "<AICUNIT>2</AICUNIT>", "<p>0.004</p>"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(Occurrences(text, "\n"), Occurrences(text, "\r\n"));
}

TEST(CalibrationFile, WrittenUnderACommaLocaleStillUsesPoints) {
    // Has to be in scope before the text is made. A table pair such as "100.5,10" already uses the
    // comma as its separator, so decimal commas would make it ambiguous.
    kv::test::CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << kv::test::missing_comma_locale;
    const std::string text = FullDocument().Text();
    EXPECT_NE(text.find("<coefs_a0>320.5</coefs_a0>"), std::string::npos);
    EXPECT_EQ(text.find("320,5"), std::string::npos);
    // The reading side runs under the comma locale as well; a parser that followed the locale
    // could stop at the point and return 320.
    EXPECT_EQ(ReadBack(text).Para.WavCalPara.A[0], 320.5);
}

TEST(CalibrationFile, XmllintAcceptsWhatIsWritten) {
    if (!test::HaveXmllint()) GTEST_SKIP() << "xmllint is not installed; run scripts/setup";
    kv::test::TempFolder dir;
    FullDocument().Save(dir / "full.xml");
    EXPECT_TRUE(test::XmllintAccepts(dir / "full.xml"));
    EXPECT_TRUE(test::XmllintAccepts(DataDir / "first_start_CalibrationPara.xml"));
}

TEST(CalibrationFile, SavingASectionAgainReplacesItsChildren) {
    CalibrationDocument doc = FullDocument();
    // Two entries against the sample's three, with different values, so a leftover child of the
    // old table would show up in the text or in the count.
    const kv::TETCCalibTable second{2, {5, 6}, {100, 200}};
    doc.WriteEtcTable(1, Band(), second);
    const std::string text = doc.Text();
    EXPECT_EQ(Occurrences(text, "<ETCDATA>"), 1u);
    EXPECT_EQ(text.find("100.5,10"), std::string::npos);
    // In place: still between ETC and RRC.
    EXPECT_LT(text.find("<ETC>"), text.find("<ETCDATA>"));
    // A section removed and then added again at the end of the slice would still be unique, but
    // would fail here.
    EXPECT_LT(text.find("<ETCDATA>"), text.find("<RRC>"));
    test::ExpectSame(second, ReadBack(text).Para.ETCCalData);
}

TEST(CalibrationFile, AppendedSliceCarriesItsGeometry) {
    // A sensor of its own is needed, because SmallSensor is too small for a taller band: a
    // ROWHEIGHT of 2 is already refused against it in the damage cases.
    constexpr SensorSize sensor{4, 8};
    CalibrationDocument doc = NewDocument();
    const SliceGeometry band{2, 0, 3, 4};
    // The document holds only slice 1, so this write has to create slice 3 together with its
    // geometry. Slice numbers need not be consecutive.
    doc.WriteAic(3, band, SampleAic(), 4);
    std::vector<std::string> problems;
    const SliceCalibration slice =
        CalibrationDocument::Parse(doc.Text(), "test").ReadSlice(3, sensor, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(slice.Geometry, band);
    EXPECT_TRUE(slice.Para.AICCalPara.Valid);
    // The slice number is stored in the xmlns attribute as "index_" plus the number, not derived
    // from the position in the file.
    EXPECT_NE(doc.Text().find("<SLICE xmlns=\"index_3\">"), std::string::npos);
}

TEST(CalibrationFile, RecordsThatFailTheirCheckAreNotWritten) {
    CalibrationDocument doc = FullDocument();
    // One snapshot serves all the cases, because a refused write must leave the document exactly
    // as it was.
    const std::string before = doc.Text();
    TWavCalibPara infinite = SampleWavelength();
    infinite.A[1] = std::numeric_limits<double>::infinity();
    TETCCalibPara degree21 = SampleEtc();
    degree21.Degree = 21;
    TETCCalibPara notValid = SampleEtc();
    notValid.Valid = 0;
    kv::TETCCalibTable falling = SampleTable();
    // The sample's first exposure time is 10, so a third one of 5 breaks the rising order.
    falling.ExposureTimes[2] = 5;
    kv::TETCCalibTable miscounted = SampleTable();
    // Count claims four entries while the lists still hold three; the writer must compare them
    // rather than rely on Count.
    miscounted.Count = 4;
    kv::TRRCCalib shortRrc = SampleRrc();
    // One coefficient fewer than the sample has, while the write below still asks for 4 pixels.
    shortRrc.Coefs.pop_back();
    kv::TAICCalib unit3 = SampleAic();
    unit3.UnitIndex = 3;
    kv::TAICCalib nan = SampleAic();
    nan.Coefs[0] = std::nan("");
    // The lambdas capture by reference and act on the same doc, so a change left behind by one
    // failed write would also show in the cases after it.
    const std::vector<std::pair<const char *, std::function<void()>>> writes{
        {"infinite A1", [&] { doc.WriteWavelength(1, Band(), infinite); }},
        {"degree 21", [&] { doc.WriteEtcParameters(1, Band(), degree21); }},
        {"Valid 0", [&] { doc.WriteEtcParameters(1, Band(), notValid); }},
        {"falling table", [&] { doc.WriteEtcTable(1, Band(), falling); }},
        {"miscounted table", [&] { doc.WriteEtcTable(1, Band(), miscounted); }},
        {"short RRC", [&] { doc.WriteRrc(1, Band(), shortRrc, 4); }},
        {"unit 3", [&] { doc.WriteAic(1, Band(), unit3, 4); }},
        {"NaN AIC", [&] { doc.WriteAic(1, Band(), nan, 4); }},
        {"slice 0", [&] { doc.WriteWavelength(0, Band(), SampleWavelength()); }},
    };
    for (const auto &[name, write] : writes) {
        EXPECT_THROW(write(), CalibrationFileError) << name;
        // The exception alone is not enough: a check made after the old children were removed
        // would throw too, but would already have lost the good section.
        EXPECT_EQ(doc.Text(), before) << name;
    }
}

TEST(CalibrationFile, DocumentThatWouldNotLoadIsNeverWritten) {
    kv::test::TempFolder dir;
    const std::vector<SliceGeometry> slices{Band()};
    // "1bad" starts with a digit and bypasses CalibrationRootName, so it yields a document that
    // cannot be read back. Create and Save stand in one expression; the test leaves open which of
    // them throws, as long as no file appears.
    EXPECT_THROW(CalibrationDocument::Create("1bad", slices).Save(dir / "new.xml"),
                 CalibrationFileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "new.xml"));

    FullDocument().Save(dir / "c.xml");
    const std::string good = kv::ReadFileBytes(dir / "c.xml");
    EXPECT_THROW(CalibrationDocument::Create("1bad", slices).Save(dir / "c.xml"),
                 CalibrationFileError);
    // A refused save must not truncate or replace the calibration that is already on disk.
    EXPECT_EQ(kv::ReadFileBytes(dir / "c.xml"), good);
}

// Damage that leaves the file valid: the damaged part is dropped and
// reported, everything else loads.
TEST(CalibrationFile, DamagedSectionLoadsWithoutTheRest) {
    // Names the one part a case is expected to lose; the checks below derive the state of all six
    // parts from it.
    enum Part { Geometry, Wav, Etc, Table, Rrc, Aic };
    struct Case {
        const char *From;
        const char *To;
        Part Lost;
    };
    // Each edit keeps the file valid against its document type, which limits the elements but not
    // their values. Examples: "50,20" puts an output below the 100.5 before it, "0,125" is not a
    // number with a decimal point, and a count of 2147483647 must be refused against three pairs
    // instead of being used as a size.
    const Case cases[] = {
        {"<p>0.004</p>", "<p>INF</p>", Aic},
        {"<p>0.004</p>", "", Aic}, // one value short
        {"<AICUNIT>2</AICUNIT>", "<AICUNIT>3</AICUNIT>", Aic},
        {"<p>0.125</p>", "<p>abc</p>", Rrc},
        {"<p>0.125</p>", "<p>0,125</p>", Rrc},
        {"<polydegree>3</polydegree>", "<polydegree>21</polydegree>", Etc},
        {"<polydegree>3</polydegree>", "<polydegree>4</polydegree>", Etc},
        {"<polydegree>3</polydegree>", "<polydegree>-1</polydegree>", Etc},
        {"<slope>30</slope>", "<slope>NAN</slope>", Etc},
        {"<ETCDataCount>3</ETCDataCount>", "<ETCDataCount>2147483647</ETCDataCount>", Table},
        {"<ETCDataCount>3</ETCDataCount>", "<ETCDataCount>0</ETCDataCount>", Table},
        {"<p>100.5,10</p>", "<p>100.5</p>", Table},
        {"<p>200,20</p>", "<p>50,20</p>", Table},
        {"<p>200,20</p>", "<p>200,2.5</p>", Table},
        {"<coefs_a0>320.5</coefs_a0>", "<coefs_a0>abc</coefs_a0>", Wav},
        {"<coefs_b1>2</coefs_b1>", "<coefs_b1>-INF</coefs_b1>", Wav},
        {"<STARTROW>0</STARTROW>", "<STARTROW>-1</STARTROW>", Geometry},
        {"<ROWHEIGHT>1</ROWHEIGHT>", "<ROWHEIGHT>2</ROWHEIGHT>", Geometry},
        {"<ROWHEIGHT>1</ROWHEIGHT>", "<ROWHEIGHT/>", Geometry},
        {"<STARTROW>0</STARTROW>", "", Geometry},
    };
    const std::string good = FullDocument().Text();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
        std::vector<std::string> problems;
        const SliceCalibration slice = ReadBack(Replaced(good, c.From, c.To), 1, &problems);
        // Exactly one: a loss must not go unreported, and one fault must not be reported again by
        // the parts that are intact.
        EXPECT_EQ(problems.size(), 1u);
        // Geometry is judged apart from the sections, so a bad row value leaves the calibration
        // data loaded.
        EXPECT_EQ(slice.Geometry.has_value(), c.Lost != Geometry);
        EXPECT_EQ(slice.Para.WavCalPara.Valid, c.Lost != Wav);
        EXPECT_EQ(slice.Para.ETCCalPara.Valid, c.Lost != Etc);
        // The table is checked through its Count instead of a Valid flag: 3 entries when loaded, 0
        // when dropped.
        EXPECT_EQ(slice.Para.ETCCalData.Count, c.Lost != Table ? 3 : 0);
        EXPECT_EQ(slice.Para.RRCCalPara.Valid, c.Lost != Rrc);
        EXPECT_EQ(slice.Para.AICCalPara.Valid, c.Lost != Aic);
    }
}

TEST(CalibrationFile, TablePairsIgnoreBlanksAroundTheirParts) {
    const std::string text =
        Replaced(FullDocument().Text(), "<p>100.5,10</p>", "<p>100.5 , 10</p>");
    const kv::TETCCalibTable table = ReadBack(text).Para.ETCCalData;
    // Stops the test here if the table was dropped, since the lines below index into its lists.
    ASSERT_EQ(table.Count, 3);
    EXPECT_EQ(table.Outputs[0], 100.5);
    EXPECT_EQ(table.ExposureTimes[0], 10);
}

// Damage that makes the file unusable as a whole: it is refused, never
// half-read.
TEST(CalibrationFile, InvalidOrHostileFileIsRefused) {
    kv::test::TempFolder dir;
    const std::string good = FullDocument().Text();
    // A document type kept outside the file that would make it valid.
    const std::string header = CalibrationFileHeader(Root);
    // Skips to the line after the one that opens the document type. The part from there up to the
    // closing "  ]>" is the bare declarations, which is what an external DTD file contains.
    const std::size_t first = header.find("\r\n", header.find("<!DOCTYPE")) + 2;
    kv::WriteFileAtomically(dir / "outside.dtd",
                            header.substr(first, header.rfind("  ]>") - first));
    const std::string outside = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE " + std::string(Root) +
                                " SYSTEM \"" + (dir / "outside.dtd").string() + "\">\r\n" +
                                good.substr(header.size());
    // Points to a file that exists, so a refusal cannot be put down to a missing target.
    const std::string entityDecl = "<!ENTITY x SYSTEM \"" + (dir / "outside.dtd").string() + "\">";
    // The cases fall into three groups: text that is not well formed, outside references or entity
    // declarations, and XML that breaks its own document type. The internal entity is declared but
    // not used and is refused all the same. For the unlike root both tags are renamed, so the XML
    // stays well formed and only the name in the document type disagrees.
    const std::vector<std::pair<const char *, std::string>> cases{
        {"empty", ""},
        {"not XML", "hello"},
        {"truncated at half", good.substr(0, good.size() / 2)},
        {"external document type", outside},
        {"external entity", Replaced(Replaced(good, "  ]>", entityDecl + "\r\n  ]>"),
                                     "<VER>1.1.1</VER>", "<VER>&x;</VER>")},
        {"external parameter entity",
         Replaced(good, "  ]>",
                  "<!ENTITY % x SYSTEM \"" + (dir / "outside.dtd").string() +
                      "\">\r\n%x;\r\n  ]>")},
        {"internal entity", Replaced(good, "  ]>", "<!ENTITY y \"1\">\r\n  ]>")},
        {"missing coefs_b3", Replaced(good, "<coefs_b3>1E-20</coefs_b3>", "")},
        {"missing VER", Replaced(good, "<VER>1.1.1</VER>", "")},
        {"unknown element", Replaced(good, "<ROWHEIGHT>", "<FOO/><ROWHEIGHT>")},
        {"SLICE without xmlns", Replaced(good, "<SLICE xmlns=\"index_1\">", "<SLICE>")},
        {"root unlike the document type",
         Replaced(Replaced(good, "<LYN-2048E_13-0001>", "<X>"), "</LYN-2048E_13-0001>", "</X>")},
    };
    for (const auto &[name, text] : cases) {
        kv::WriteFileAtomically(dir / "c.xml", text);
        EXPECT_THROW(CalibrationDocument::Read(dir / "c.xml"), CalibrationFileError) << name;
    }
    // A missing file gives the same exception type as a damaged one, so callers need to catch only
    // one.
    EXPECT_THROW(CalibrationDocument::Read(dir / "missing.xml"), CalibrationFileError);

    // Bytes that are no text are named so, not as an empty document.
    const struct {
        const char *What;
        // The binary sample begins with a NUL, so its length of 12 is passed explicitly; built
        // from the literal alone, the string would be empty.
        std::string Text;
        std::string Message;
    } messages[] = {
        {"binary", std::string("\x00\x01\x7F\xFE\x02\x80 bytes", 12),
         "the file is not a text (XML) file"},
        {"a stray NUL in XML", good.substr(0, 40) + std::string(1, '\0') + good.substr(40),
         "the file is not a text (XML) file"},
        {"text that is not XML", "hello", "line 1: Start tag expected, '<' not found"},
    };
    for (const auto &m : messages) {
        kv::WriteFileAtomically(dir / "c.xml", m.Text);
        try {
            CalibrationDocument::Read(dir / "c.xml");
            // Records the failure without throwing, so the remaining messages are still checked.
            ADD_FAILURE() << m.What << " was read";
        } catch (const CalibrationFileError &e) {
            // The full text is compared: the path, a colon and a space, then the message.
            EXPECT_EQ(std::string(e.what()), (dir / "c.xml").string() + ": " + m.Message) << m.What;
        }
    }
}

TEST(CalibrationFile, VersionAndSliceCount) {
    const std::string good = FullDocument().Text();
    struct Case {
        std::string Text;
        CalibVersion Version;
        std::size_t Problems;
    };
    // Only a document type that makes VER optional allows a file without it.
    const std::string older = Replaced(good, "(VER,SLICENUM?,SLICE*)", "(VER?,SLICENUM?,SLICE*)");
    // A missing VER is a known state with its own value and no problem. A missing third number
    // counts as zero, so 2.5 reads as {2, 5, 0}. Four numbers, or something that is no number,
    // give VersionNotRead and one problem.
    const Case cases[] = {
        {Replaced(older, "  <VER>1.1.1</VER>\r\n", ""), VersionWithoutVer, 0},
        {Replaced(good, "<VER>1.1.1</VER>", "<VER>2.5</VER>"), {2, 5, 0}, 0},
        {Replaced(good, "<VER>1.1.1</VER>", "<VER>1.1.1.1</VER>"), VersionNotRead, 1},
        {Replaced(good, "<VER>1.1.1</VER>", "<VER>x</VER>"), VersionNotRead, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> problems;
        EXPECT_EQ(CalibrationDocument::Parse(c.Text, "t").Version(problems), c.Version);
        EXPECT_EQ(problems.size(), c.Problems);
    }
    std::vector<std::string> problems;
    // The file holds one slice but declares two; the declared number is returned as it stands, not
    // replaced by a count of the slices.
    EXPECT_EQ(CalibrationDocument::Parse(Replaced(good, "<SLICENUM>1<", "<SLICENUM>2<"), "t")
                  .SliceNum(problems),
              2);
    EXPECT_EQ(CalibrationDocument::Parse(Replaced(good, "  <SLICENUM>1</SLICENUM>\r\n", ""), "t")
                  .SliceNum(problems),
              std::nullopt);
    // Both SliceNum calls above add to the same vector, so this is their total.
    EXPECT_EQ(problems.size(), 1u);
}

TEST(CalibrationFile, RewrittenFileKeepsItsOwnHeader) {
    const std::string older = Replaced(
        Replaced(FullDocument().Text(), "(VER,SLICENUM?,SLICE*)", "(VER?,SLICENUM?,SLICE*)"),
        "  <VER>1.1.1</VER>\r\n", "");
    CalibrationDocument doc = CalibrationDocument::Parse(older, "older");
    const kv::TETCCalibTable second{2, {5, 6}, {100, 200}};
    doc.WriteEtcTable(1, Band(), second);
    const std::string text = doc.Text();
    // Saving a section must not swap the header for the fixed one, whose document type demands a
    // VER that this file lacks.
    EXPECT_TRUE(text.starts_with(older.substr(0, older.find("<LYN-2048E_13-0001>"))));
    test::ExpectSame(second, ReadBack(text).Para.ETCCalData);
    // A file of the current layout comes back unchanged.
    EXPECT_EQ(CalibrationDocument::Parse(FullDocument().Text(), "t").Text(), FullDocument().Text());
}

// The lines before the root element are found by the prolog's grammar:
// comments, processing instructions and the document type may name the
// root themselves, and the file must still be written back whole.
TEST(CalibrationFile, RootNamedBeforeItStartsKeepsTheHeader) {
    const std::string good = FullDocument().Text();
    // The closing bracket and line break are part of the search text. The decoys below continue
    // with a space after the name, so only the real start tag matches.
    const std::string root = "<" + std::string(Root) + ">\r\n";
    // Each case hides the root's name or a "]>" where a plain text search would stop too early.
    // The literal is in single quotes and contains a double quote, so a scan has to remember which
    // quote opened it.
    const std::vector<std::pair<const char *, std::string>> cases{
        {"comment before the root",
         Replaced(good, root, "<!-- <" + std::string(Root) + " was measured twice -->\r\n" + root)},
        {"comment in the document type",
         Replaced(good, "  ]>", "<!-- ]> <" + std::string(Root) + " > -->\r\n  ]>")},
        {"literal in the document type",
         Replaced(good, "<!ATTLIST SLICE xmlns ID #REQUIRED>",
                  "<!ATTLIST SLICE xmlns ID #REQUIRED note CDATA ']> \"'>")},
        {"processing instruction",
         Replaced(good, root, "<?note <" + std::string(Root) + " ?>\r\n" + root)},
    };
    for (const auto &[name, text] : cases) {
        const CalibrationDocument doc = CalibrationDocument::Parse(text, name);
        const std::string written = doc.Text();
        // Compares all that precedes the root element, decoys included, byte for byte.
        EXPECT_EQ(written.substr(0, written.find(root)), text.substr(0, text.find(root))) << name;
        std::vector<std::string> problems;
        test::ExpectSame({SampleWavelength(), SampleEtc(), SampleTable(), SampleRrc(), SampleAic()},
                         ReadBack(written, 1, &problems).Para);
        EXPECT_TRUE(problems.empty()) << name;
    }
}

// ASCII text as UTF-16 (little-endian, with its byte-order mark).
std::string Utf16(const std::string &Ascii) {
    std::string utf16 = "\xFF\xFE";
    for (const char c : Ascii) {
        // The low byte comes first and the high byte is zero, so '<' becomes 3C 00. That holds for
        // ASCII only.
        utf16 += c;
        utf16 += '\0';
    }
    return utf16;
}

// A file keeps the encoding it declares; one whose bytes cannot be scanned
// for its root (UTF-16) is written in UTF-8 under the fixed header.
TEST(CalibrationFile, RewrittenFileKeepsItsEncoding) {
    const std::string latin1 = Replaced(Replaced(FullDocument().Text(), "<?xml version=\"1.0\"?>",
                                                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"),
                                        "<VER>", "<!-- Kalibrierung f\xFCr Ger\xE4t 1 --><VER>");
    const std::string written = CalibrationDocument::Parse(latin1, "latin1").Text();
    // FC and E4 are single bytes in ISO-8859-1 and not valid UTF-8 in this position, so finding
    // them unchanged shows that the text was not converted.
    EXPECT_NE(written.find("f\xFCr Ger\xE4t"), std::string::npos);
    EXPECT_EQ(CalibrationDocument::Parse(written, "again").Text(), written);

    const std::string utf8 = FullDocument().Text();
    // Equal to the UTF-8 text only because this file already had the fixed header and layout.
    EXPECT_EQ(CalibrationDocument::Parse(Utf16(utf8), "utf16").Text(), utf8);
}

// An older file's own document type does not declare what the fixed header
// asks for: in UTF-8 it keeps its lines, in UTF-16 (where they cannot be
// kept) it is refused whole instead of loading as a file no save can write.
TEST(CalibrationFile, AUtf16FileThatTheFixedHeaderDoesNotFitIsRefusedWhole) {
    const std::string older = "<?xml version=\"1.0\"?>\n"
                              "<!DOCTYPE Q905_1 [\n"
                              "<!ELEMENT Q905_1 (SLICE*)>\n"
                              "<!ELEMENT SLICE (STARTROW,ROWHEIGHT)>\n"
                              "<!ATTLIST SLICE xmlns ID #REQUIRED>\n"
                              "<!ELEMENT STARTROW (#PCDATA)>\n"
                              "<!ELEMENT ROWHEIGHT (#PCDATA)>\n"
                              "]>\n"
                              "<Q905_1><SLICE xmlns=\"index_1\"><STARTROW>0</STARTROW>"
                              "<ROWHEIGHT>1</ROWHEIGHT></SLICE></Q905_1>\n";
    const CalibrationDocument doc = CalibrationDocument::Parse(older, "utf8");
    // The rewritten text has to load again under its own document type, although it has no VER and
    // few of the usual elements.
    EXPECT_NO_THROW(CalibrationDocument::Parse(doc.Text(), "again"));
    try {
        CalibrationDocument::Parse(Utf16(older), "utf16");
        ADD_FAILURE() << "loaded";
    } catch (const CalibrationFileError &e) {
        // The message must mention UTF-8, so that the user learns it is the encoding that keeps
        // this file from loading.
        EXPECT_NE(std::string(e.what()).find("UTF-8"), std::string::npos) << e.what();
    }
}

// Asking for a slice that the file does not have is no exception: the result comes back empty,
// with a single problem for the whole slice rather than one for each section.
TEST(CalibrationFile, SliceWithoutSectionIsReported) {
    std::vector<std::string> problems;
    const SliceCalibration slice =
        CalibrationDocument::Parse(FullDocument().Text(), "t").ReadSlice(2, SmallSensor, problems);
    EXPECT_FALSE(slice.Geometry);
    EXPECT_FALSE(slice.Para.WavCalPara.Valid);
    EXPECT_EQ(problems.size(), 1u);
}

} // namespace
} // namespace quellan
