// The reference and dark setup without its dialog: taking the current
// spectrum, saving and loading the text files, and refusing files that do
// not hold one value per pixel.
#include "ref_dark_setup.h"
#include "spectrometer_fixture.h"

#include "kv_real_text.h"
#include "kv_text_files.h"

#include <gmock/gmock.h>

#include <cmath>
#include <fstream>

namespace lumeris::test {
namespace {

namespace fs = std::filesystem;

// Four pixels are few enough to write whole spectra out in the tests. The count is set in the
// constructor, before a test calls Make(), so that the spectrometer gets arrays of that length.
class RefDarkSetupTest : public SpectrometerTest {
  protected:
    RefDarkSetupTest() { Quellan.Property.PixelCount = 4; }
    // Opened in binary mode so that the \r\n in the test texts reaches the file unchanged on every
    // platform.
    void WriteText(const fs::path &Name, const std::string &Text) { std::ofstream(Name, std::ios::binary) << Text; }
};

TEST_F(RefDarkSetupTest, CurrentSpectrumIsTheCalibratedOneOfSeries0) {
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    s->Series[0].Calib = {10, 20, 30, 40};
    // Different from Calib, as is series 1 below, so that taking the wrong array or the wrong
    // series would show.
    s->Series[0].DarkSub = {1, 2, 3, 4};
    // Marks series 0 as holding a frame. Without it TakeCurrentSpectrum throws, however the array
    // is filled.
    s->SeriesHeld[0] = true;
    s->Series[1].Calib = {7, 7, 7, 7};
    // Forgets what was posted while the spectrometer was set up, so the counts below belong to the
    // two calls alone.
    Posted.clear();
    setup.TakeCurrentSpectrum(TRefDarkKind::Reference);
    EXPECT_EQ(s->Ref, (kv::T1DRealArray{10, 20, 30, 40}));
    EXPECT_TRUE(s->RefValid);
    setup.TakeCurrentSpectrum(TRefDarkKind::Dark);
    EXPECT_EQ(s->Dark, (kv::T1DRealArray{10, 20, 30, 40}));
    EXPECT_TRUE(s->DarkValid);
    EXPECT_EQ(PostedCount(WM_REFDATA_CHANGED), 1u);
    EXPECT_EQ(PostedCount(WM_DARKDATA_CHANGED), 1u);
    // Nothing is written, even where a file is named.
    EXPECT_TRUE(Files.RefFileName.empty());
    EXPECT_TRUE(fs::is_empty(s->DeviceDir));
}

// Before the first frame series 0 is all zeros: a reference of zeros would
// make every %T/R and absorbance 0 without a word.
TEST_F(RefDarkSetupTest, NoCurrentSpectrumBeforeTheFirstFrame) {
    // SeriesHeld is left untouched here, and that is what makes both kinds fail. The message names
    // the array that was asked for, so it is compared for each kind.
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    Posted.clear();
    for (const TRefDarkKind kind : {TRefDarkKind::Reference, TRefDarkKind::Dark}) {
        const std::string name = kind == TRefDarkKind::Reference ? "reference" : "dark";
        try {
            setup.TakeCurrentSpectrum(kind);
            ADD_FAILURE() << name << " taken";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), "No spectrum has been grabbed yet: grab one before saving the current "
                                             "spectrum into the " +
                                                 name + " array.");
        }
    }
    EXPECT_FALSE(s->RefValid);
    EXPECT_FALSE(s->DarkValid);
    EXPECT_TRUE(Posted.empty());
}

// A new reference or dark, from the dialog or a file, changes the %T/R and
// absorbance of the series that hold frames at once, not at the next frame.
TEST_F(RefDarkSetupTest, DerivedSpectraFollowANewReferenceOrDark) {
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    s->Series[0].Calib = {200, 400, 600, 800};
    s->SeriesHeld[0] = true;
    setup.TakeCurrentSpectrum(TRefDarkKind::Reference);
    // Written straight into the arrays, which recalculates nothing: the ratios of 1 checked next
    // still come from the frame that served as reference. The load further down is what brings
    // them up to date, for both held series.
    s->Series[0].Calib = {100, 200, 300, 400};
    s->Series[1].Calib = {50, 100, 150, 200};
    s->SeriesHeld[1] = true;
    EXPECT_THAT(s->Series[0].TvR, ::testing::ElementsAre(1, 1, 1, 1)) << "derived from the frame it was taken from";

    const fs::path file = AppData / "ref.txt";
    kv::SaveRealArrayToText(file, 4, kv::T1DRealArray{400, 800, 1200, 1600});
    setup.LoadFromFile(TRefDarkKind::Reference, file);
    // 100 / 400 for series 0 and 50 / 400 for series 1. The absorbance follows as -log10(0.25),
    // which is log10(4).
    EXPECT_THAT(s->Series[0].TvR, ::testing::ElementsAre(0.25, 0.25, 0.25, 0.25));
    EXPECT_THAT(s->Series[1].TvR, ::testing::ElementsAre(0.125, 0.125, 0.125, 0.125));
    for (double a : s->Series[0].Absorb) EXPECT_NEAR(a, std::log10(4.0), 1e-12);
    EXPECT_THAT(s->Series[2].TvR, ::testing::Each(0.0)) << "a series without a frame stays empty";

    kv::SaveRealArrayToText(file, 4, kv::T1DRealArray{50, 100, 150, 200});
    setup.LoadFromFile(TRefDarkKind::Dark, file);
    // The dark comes off first and the ratio after it: 100 - 50 = 50, then 50 / 400 = 0.125. A new
    // dark therefore has to renew the transmittance too, not just the difference.
    EXPECT_THAT(s->Series[0].DarkSub, ::testing::ElementsAre(50, 100, 150, 200));
    EXPECT_THAT(s->Series[0].TvR, ::testing::ElementsAre(0.125, 0.125, 0.125, 0.125));
    EXPECT_THAT(s->Series[2].DarkSub, ::testing::Each(0.0));
}

TEST_F(RefDarkSetupTest, SavedSpectrumLoadsBackExactlyAndNamesFollow) {
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    // A fraction, a negative value, a large count and a number with no exact decimal form, to try
    // the text format from several sides.
    s->Series[0].Calib = {1234.5, -0.25, 65535, 1.0 / 3.0};
    s->SeriesHeld[0] = true;
    setup.TakeCurrentSpectrum(TRefDarkKind::Dark);
    const fs::path file = s->DeviceDir / "drk.txt";
    setup.SaveToFile(TRefDarkKind::Dark, file);
    EXPECT_EQ(Files.DarkFileName, file.string());
    EXPECT_TRUE(Files.RefFileName.empty());
    const auto lines = kv::ReadTextLines(file);
    // The time stamp and four values. A loader has to skip that first line, which does not parse
    // as a number.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], " 1.23450000000000E+0003");
    EXPECT_FALSE(kv::ParseReal(lines[0])) << "line 1 is the time stamp";

    // A second spectrometer with its own file settings, so that the data and the name found in it
    // can only have come from the file.
    auto other = Make();
    TSpectrometerRefDrkFileCtrl otherFiles;
    TRefDarkSetup load(*other, otherFiles);
    load.LoadFromFile(TRefDarkKind::Dark, file);
    EXPECT_EQ(otherFiles.DarkFileName, file.string());
    EXPECT_TRUE(other->DarkValid);
    // Fifteen significant digits: exact for counts, within 1e-15 otherwise.
    EXPECT_EQ(other->Dark[0], 1234.5);
    EXPECT_EQ(other->Dark[2], 65535.0);
    EXPECT_NEAR(other->Dark[3], 1.0 / 3.0, 1e-15);
}

// A file that is not one value per pixel leaves the spectrum, its validity
// and the file name as they were, and says why.
TEST_F(RefDarkSetupTest, FilesOfAnotherShapeAreRefusedWithTheReason) {
    struct Case {
        const char *Name;
        const char *Content;
        const char *Reason;
    };
    const Case cases[] = {
        {"empty", "", "The file holds no values; 4 are needed, one per pixel."},
        {"short", "stamp\r\n1\r\n2\r\n", "The file holds 2 values; 4 are needed, one per pixel."},
        {"long", "stamp\r\n1\r\n2\r\n3\r\n4\r\n5\r\n",
         "The file holds more than 4 values; 4 are needed, one per pixel."},
        {"not a number", "stamp\r\n1\r\nabc\r\n3\r\n4\r\n", "Line 3 holds \"abc\", which is not a finite number."},
    };
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    // A valid reference and a known name are put in place first, so that a refused load has
    // something it could spoil. The file must be checked completely before anything is assigned.
    s->Series[0].Calib = {5, 6, 7, 8};
    s->SeriesHeld[0] = true;
    setup.TakeCurrentSpectrum(TRefDarkKind::Reference);
    Files.RefFileName = "before.txt";
    for (const auto &c : cases) {
        const fs::path file = AppData / "bad.txt";
        WriteText(file, c.Content);
        Posted.clear();
        try {
            setup.LoadFromFile(TRefDarkKind::Reference, file);
            ADD_FAILURE() << c.Name << ": loaded";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(std::string(e.what()), "The reference file " + file.string() + " was not loaded:\r" + c.Reason)
                << c.Name;
        }
        EXPECT_EQ(s->Ref, (kv::T1DRealArray{5, 6, 7, 8})) << c.Name;
        EXPECT_TRUE(s->RefValid) << c.Name;
        EXPECT_EQ(Files.RefFileName, "before.txt") << c.Name;
        EXPECT_TRUE(Posted.empty()) << c.Name;
    }
    // A file that cannot be found fails with the same type of exception as one with the wrong
    // content, so a caller needs one handler for both.
    EXPECT_THROW(setup.LoadFromFile(TRefDarkKind::Dark, AppData / "missing.txt"), std::runtime_error);
    EXPECT_FALSE(s->DarkValid);
}

TEST_F(RefDarkSetupTest, AFailedSaveKeepsTheName) {
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    Files.RefFileName = "before.txt";
    // The folder "no" does not exist, so the file cannot be created. The name may change only
    // after the writing has succeeded; otherwise the settings would point to a file that is not
    // there.
    EXPECT_THROW(setup.SaveToFile(TRefDarkKind::Reference, AppData / "no" / "folder.txt"), kv::IoError);
    EXPECT_EQ(Files.RefFileName, "before.txt");
}

// The choices are written straight into the file settings and read back from them. Reference and
// dark have separate flags, and the last two calls show that clearing one leaves the other set.
TEST_F(RefDarkSetupTest, StartUpChoicesAreTheSettings) {
    auto s = Make();
    TRefDarkSetup setup(*s, Files);
    setup.SetLoadOnStart(TRefDarkKind::Dark, true);
    EXPECT_TRUE(Files.LoadDarkOnStart);
    EXPECT_FALSE(Files.LoadRefOnStart);
    EXPECT_TRUE(setup.LoadOnStart(TRefDarkKind::Dark));
    setup.SetLoadOnStart(TRefDarkKind::Reference, true);
    setup.SetLoadOnStart(TRefDarkKind::Dark, false);
    EXPECT_TRUE(Files.LoadRefOnStart);
    EXPECT_FALSE(Files.LoadDarkOnStart);
}

} // namespace
} // namespace lumeris::test
