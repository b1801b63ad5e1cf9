// Parameter files: which are applied, which asked about, which refused and
// why; a refused or declined file changes nothing.
#include "parameter_import.h"
#include "seams.h"
#include "spectrometer_fixture.h"

#include "kv_test_environment.h"
#include "kv_test_folders.h"
#include "kv_text_files.h"

namespace lumeris::test {
namespace {

// Both kinds of message go into one list, so an empty list means the user was shown nothing at
// all.
class RecordingMessages final : public IUserMessages {
  public:
    void Error(std::string_view Text) override { Errors.emplace_back(Text); }
    void Information(std::string_view Text) override { Errors.emplace_back(Text); }
    std::vector<std::string> Errors;
};

// The values mix E and e, signs and whole numbers, to cover the accepted spellings. A3 is not
// zero, which the check for a cubic calibration needs.
constexpr const char *Coefficients = "A0=350.5\r\nA1=0.25\r\nA2=-1.5E-5\r\nA3=2.25e-9\r\n"
                                     "B0=-1402\r\nB1=4\r\nB2=0.0001\r\nB3=-3E-8\r\n";

class ParameterImportTest : public SpectrometerTest {
  protected:
    // The pixel count is set before the spectrometer is made and matches the PixelNumber that File
    // writes. Before is copied after Make, so it holds the state an import starts from.
    ParameterImportTest() {
        Quellan.Property.PixelCount = 16;
        S = Make();
        Before = S->WavCalPara;
    }

    // Each call overwrites the same file, so a test can import several contents in turn. Answer
    // matters only if the import asks its question.
    ParameterImport Import(const std::string &Content, bool Answer = true) {
        const auto file = Folder / "para.kvp";
        kv::WriteFileAtomically(file, Content);
        return ImportFile(file, Answer);
    }
    ParameterImport ImportFile(const std::filesystem::path &File, bool Answer) {
        // The callback records the question before answering, so a test can tell a file applied
        // with consent from one applied without asking.
        return ImportParameterFile(File, *S, Messages, [&](std::string_view Q) {
            Questions.emplace_back(Q);
            return Answer;
        });
    }
    // The coefficients come last, so a test can pass a shorter list to leave keys out without
    // touching the identity.
    static std::string File(const std::string &Module, const std::string &Serial,
                            const std::string &Coefs = Coefficients) {
        return "[SpectrumPara]\r\nType=Common\r\nModuleNo=" + Module + "\r\nSerialNo=" + Serial +
               "\r\nPixelNumber=16\r\nMinimum Exposure Time=1000\r\n" + Coefs;
    }
    // Compares the coefficients exactly and also requires that no store call was made, since a
    // file could otherwise reach the device while the values in memory look untouched. Use it
    // before any import in the test that succeeds.
    bool Unchanged() const {
        return std::equal(std::begin(S->WavCalPara.A), std::end(S->WavCalPara.A), std::begin(Before.A)) &&
               std::equal(std::begin(S->WavCalPara.B), std::end(S->WavCalPara.B), std::begin(Before.B)) &&
               !Quellan.Called("SaveDeviceSpectrometerWavCalPara");
    }

    kv::test::TempFolder Folder;
    std::unique_ptr<TSpectrometer> S;
    TWavCalibPara Before{};
    RecordingMessages Messages;
    std::vector<std::string> Questions;
};

TEST_F(ParameterImportTest, FileOfTheConnectedDeviceIsAppliedWithoutAQuestion) {
    EXPECT_EQ(Import(File(Quellan.ModuleNo, Quellan.SerialNo)), ParameterImport::Applied);
    EXPECT_TRUE(Questions.empty());
    EXPECT_TRUE(Messages.Errors.empty());
    EXPECT_EQ(S->WavCalPara.A[2], -1.5e-5);
    EXPECT_EQ(S->WavCalPara.B[3], -3e-8);
    // The store receives one list of eight values, A0 to A3 followed by B0 to B3; a changed order
    // would save a wrong calibration without any error.
    EXPECT_EQ(Quellan.LastSavedWavCoefs, (std::vector<double>{350.5, 0.25, -1.5e-5, 2.25e-9, -1402, 4, 0.0001, -3e-8}));
}

TEST_F(ParameterImportTest, FileOfAnotherDeviceIsAppliedOnlyWhenTheUserAgrees) {
    // A module number differing only in letter case names another device.
    EXPECT_EQ(Import(File("lyn-2048e", Quellan.SerialNo), false), ParameterImport::Declined);
    EXPECT_EQ(Questions, (std::vector<std::string>{std::string(OtherDeviceParameterText)}));
    EXPECT_TRUE(Unchanged());
    // Here the module number matches and only the serial number differs, so agreement of both is
    // needed to skip the question.
    EXPECT_EQ(Import(File(Quellan.ModuleNo, "13-0002"), true), ParameterImport::Applied);
    EXPECT_EQ(S->WavCalPara.A[0], 350.5);
}

TEST_F(ParameterImportTest, RefusedFilesChangeNothingAndNameTheValue) {
    struct Case {
        const char *What;
        std::string Content;
        const char *Named; // the second line of the message
    };
    const std::string mod = Quellan.ModuleNo, ser = Quellan.SerialNo;
    // The values are read in order and the first bad one is named: "A1=abc" is reported although
    // A2 and the B keys are missing too. 1e999 does not fit a double and counts as no number,
    // while NAN is read as a number and then fails the range check.
    const std::vector<Case> cases{
        {"quadratic calibration",
         File(mod, ser, "A0=350.5\r\nA1=0.25\r\nA2=-1.5E-5\r\nA3=0\r\nB0=1\r\nB1=2\r\nB2=3\r\nB3=4\r\n"),
         "The wavelength coefficients A0..A3 are not a cubic calibration."},
        {"no section", "[Other]\r\nModuleNo=" + mod + "\r\n", "\"ModuleNo\" is missing."},
        {"empty file", "", "\"ModuleNo\" is missing."},
        {"B keys missing", File(mod, ser, "A0=350.5\r\nA1=0.25\r\nA2=-1.5E-5\r\nA3=2E-9\r\n"), "\"B0\" is missing."},
        {"not a number", File(mod, ser, "A0=350.5\r\nA1=abc\r\n"), "\"A1\" is not a number: \"abc\"."},
        {"out of range", File(mod, ser, "A0=350.5\r\nA1=0.25\r\nA2=1e999\r\n"), "\"A2\" is not a number: \"1e999\"."},
        {"not finite", File(mod, ser, "A0=NAN\r\n"), "\"A0\" is out of range: \"NAN\"."},
        {"default identity", File("NoModule", ser), "The device's identity is missing."},
    };
    for (const Case &c : cases) {
        // Cleared for each case so that the count of one below belongs to this file alone.
        // Questions is not cleared, as no case may add to it.
        Messages.Errors.clear();
        EXPECT_EQ(Import(c.Content), ParameterImport::Refused) << c.What;
        ASSERT_EQ(Messages.Errors.size(), 1u) << c.What;
        // The message is a fixed first line, a carriage return and the line naming the value.
        EXPECT_EQ(Messages.Errors[0], std::string(InvalidParameterFileText) + "\r" + c.Named) << c.What;
        EXPECT_TRUE(Questions.empty()) << c.What;
        EXPECT_TRUE(Unchanged()) << c.What;
    }
    Messages.Errors.clear();
    // A file that cannot be found is refused with a single message too, not with an exception.
    EXPECT_EQ(ImportFile(Folder / "missing.kvp", true), ParameterImport::Refused);
    EXPECT_EQ(Messages.Errors.size(), 1u);
}

TEST_F(ParameterImportTest, CommaDecimalValuesAreRead) {
    EXPECT_EQ(Import(File(
                  Quellan.ModuleNo, Quellan.SerialNo,
                  "A0=350,5\r\nA1=0,25\r\nA2=-1,5E-5\r\nA3=2,25E-9\r\nB0=-1402\r\nB1=4\r\nB2=0,0001\r\nB3=-3E-8\r\n")),
              ParameterImport::Applied);
    // The expected values equal those of the files with points, so "350,5" is read whole and not
    // cut at the comma to 350.
    EXPECT_EQ(S->WavCalPara.A[0], 350.5);
    EXPECT_EQ(S->WavCalPara.B[2], 0.0001);
}

TEST_F(ParameterImportTest, FailedStoreIsReported) {
    // The file itself is valid and only the store fails, so the result is SaveFailed and the
    // message differs from that of a refused file.
    Quellan.SaveResult = -1;
    EXPECT_EQ(Import(File(Quellan.ModuleNo, Quellan.SerialNo)), ParameterImport::SaveFailed);
    EXPECT_EQ(Messages.Errors, (std::vector<std::string>{std::string(SaveWavCalErrorText)}));
}

} // namespace
} // namespace lumeris::test
