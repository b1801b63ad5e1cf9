// What the graph and colour reports say, for the main window's measurement
// and for a viewer's file.
#include "report_texts.h"
#include "spectrum_file.h"

#include "app_records.h"
#include "cie_page.h"
#include "kvd_fixture.h"
#include "qstring_print.h"
#include "spectrometer_fixture.h"
#include "spectrum_file_reader.h"
#include "viewer_colour.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace lumeris::test {
namespace {

// The default locale is state of the whole process, and the texts format their numbers through it.
// GoogleTest builds a new fixture for each test, so this constructor runs before each body and the
// expected strings can rely on a decimal point, whatever the machine's own locale is.
class ReportTexts : public ::testing::Test {
  protected:
    ReportTexts() { QLocale::setDefault(QLocale::c()); }
};

TEST_F(ReportTexts, WorkingParameters) {
    // The exposure goes in as microseconds and comes out as milliseconds without a unit: 1500 /
    // 1000 gives "1.5". WorkParaLine adds the " ms".
    EXPECT_EQ(ExpTimeText(1500), "1.5");
    EXPECT_EQ(CompFlagText(false, true), " DC:OFF;  ETC:ON; ");
    EXPECT_EQ(CompFlagText(true, false), " DC:ON;  ETC:OFF; ");
    // The three values are passed as finished text. The flag text brings a space of its own at
    // each end, which is why three spaces follow "Comp Flag:" and two end the line below.
    const RichLine line = WorkParaLine("1.5", "3", CompFlagText(false, true));
    EXPECT_EQ(PlainText(line), "ExpTime:  1.5 ms ; Avg Num:  3  ; Comp Flag:   DC:OFF;  ETC:ON;  ");
    // The values are bold, their labels not.
    EXPECT_FALSE(line[0].Bold);
    // Labels and values alternate in the line, so odd indexes are values: 1 is the exposure and 5
    // the compensation flags.
    EXPECT_TRUE(line[1].Bold);
    EXPECT_TRUE(line[5].Bold);
}

TEST_F(ReportTexts, CommentsAreTextUnderTheNotesHeading) {
    // No comment list and an empty one differ: nullopt gives no block at all, while an empty list,
    // checked last, still gives the heading.
    EXPECT_TRUE(CommentBlock(std::nullopt).empty());
    // Markup in a comment has to come through character for character as one span with default
    // styling. If it were read as rich text, a comment taken from a file could load an image or
    // change the layout of the report.
    const auto block = CommentBlock(std::vector<std::string>{"<img src=\"/etc/passwd\"> & <b>x</b>"});
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0], (RichLine{{"Notes:                   ", true, true, true}}));
    EXPECT_EQ(block[1], (RichLine{{"<img src=\"/etc/passwd\"> & <b>x</b>"}}));
    EXPECT_EQ(CommentBlock(std::vector<std::string>{}).size(), 1u);
}

TEST_F(ReportTexts, DisplayOptionByKind) {
    for (std::int32_t k : {dkRaw, dkCalibrated, dkDark, dkReference}) EXPECT_EQ(DisplayOptionText(k), "");
    EXPECT_EQ(DisplayOptionText(dkDarkSubtracted), "Dark Subtracted Data");
    EXPECT_EQ(DisplayOptionText(dkTvR), "T/R Data");
    EXPECT_EQ(DisplayOptionText(dkAbsorbance), "Absorbance Data");
    EXPECT_EQ(DisplayOptionText(dkAbsIrradiance), "Absolute Irradiance Data");
    // The value 9 gives a text without "Data", so it takes another path than dkAbsIrradiance, and
    // the two must not be merged.
    EXPECT_EQ(DisplayOptionText(9), "Absolute Irradiance");
}

// One set of results shared by the colour tests. The x and y of the dark-subtracted, T/R and
// absolute groups differ from each other, so a report line that reads the wrong group fails its
// comparison.
TColourResults Values() {
    TColourResults v;
    v.DarkSubX = 0.3127;
    v.DarkSubY = 0.329;
    v.DarkSubU = 0.1978;
    v.DarkSubV = 0.4683;
    v.TvRX = 0.31;
    v.TvRY = 0.32;
    v.TvRU = 0.2;
    v.TvRV = 0.47;
    v.TvRL = 76.07;
    v.TvRA = -1.5;
    v.TvRB = 2.25;
    v.SourceX = 0.4476;
    v.SourceY = 0.4074;
    v.AbsIrradX = 0.1;
    v.AbsIrradY = 0.2;
    v.AbsIrradU = 0.3;
    v.AbsIrradV = 0.4;
    v.CCT = 6504.4;
    v.Ra = 82.46;
    // The index is one below the printed number: Ri[0] = 71 is printed as CRI1 and Ri[13] = 84 as
    // CRI14, so a shift by one in the table shows up at once.
    for (std::size_t i = 0; i < 14; ++i) v.Ri[i] = 71 + static_cast<double>(i);
    v.DominantWavelength = 495;
    // The sign selects the label: a negative purity is printed as "CW" with its magnitude, here
    // "EP: 0.3", while zero and positive values are printed as "DW".
    v.Purity = -0.3;
    v.Irradiance = 12.5;
    v.Illuminance = 250;
    v.PeakWavelength = 555.5;
    v.FWHM = 20;
    v.CenterWavelength = 556;
    v.CentroidWavelength = 557.125;
    return v;
}

// Three pairs of limits, each printed in a section of its own: 400 to 700 for T/R, 380 to 780 for
// the absolute parameters and 500 to 600 for the mono-spectral quantities. They differ so that a
// mixed-up pair is noticed.
const TColourRanges Ranges{400, 700, 380, 780, 500, 600};

TEST_F(ReportTexts, ColourValuesForTheDarkSubtractedAndTvRKinds) {
    // The last argument is the index of the irradiance unit. It has no visible effect for this
    // kind, which prints just its two coordinate lines, without a wavelength range.
    EXPECT_EQ(ColourReportLines(Values(), Ranges, dkDarkSubtracted, 0),
              (QStringList{"CIE 1931 Colorimetery Coordinates(x , y): ( 0.3127 , 0.329 )",
                           "CIE 1976 Colorimetery Coordinates(u' , v'): ( 0.1978 , 0.4683 )"}));
    // Empty strings are blank lines of the report and count as entries, so they matter to code
    // that picks a line by its index. The comparison is exact, down to the spaces inside the
    // brackets.
    EXPECT_EQ(
        ColourReportLines(Values(), Ranges, dkTvR, 0),
        (QStringList{"T/R: Wavelength Range( 400 , 700)", "CIE 1931 Colorimetery Coordinates(x , y): ( 0.31 , 0.32 )",
                     "CIE 1976 Colorimetery Coordinates(u' , v'): ( 0.2 , 0.47 )", "",
                     "CIE 1976 UCS Color Coordinates(L*,a*,b*) : ( 76.07 , -1.5 , 2.25 )", "",
                     "CIE 1931 Coordinates of Standard Lightsource(x,y) : ( 0.4476 , 0.4074 )"}));
}

TEST_F(ReportTexts, ColourValuesForTheAbsoluteKind) {
    // The rendering indices are laid out by column: the row of CRI1 continues with CRI6 and CRI11,
    // and the average stands above CRI1. They are rounded to one decimal, 82.46 becoming 82.5,
    // while the colour temperature keeps its digits. Unit index 1 gives mW/cm^2.
    EXPECT_EQ(ColourReportLines(Values(), Ranges, dkAbsIrradiance, 1),
              (QStringList{"CIE 1931 Colorimetery Coordinates(x , y): ( 0.1 , 0.2 )",
                           "CIE 1976 Colorimetery Coordinates(u', v'): ( 0.3 , 0.4 )",
                           "",
                           "CCT :6504.4",
                           "",
                           "Color Rendering Index:",
                           "CRIa : 82.5\t     CRI5 : 75.0\t     CRI10 : 80.0",
                           "CRI1 : 71.0\t     CRI6 : 76.0\t     CRI11 : 81.0",
                           "CRI2 : 72.0\t     CRI7 : 77.0\t     CRI12 : 82.0",
                           "CRI3 : 73.0\t     CRI8 : 78.0\t     CRI13 : 83.0",
                           "CRI4 : 74.0\t     CRI9 : 79.0\t     CRI14 : 84.0",
                           "",
                           "Dominant Wavelenglength and Excitation Purity: CW: 495nm, EP: 0.3",
                           "",
                           "Absolute Parameters: Wavelength Range(380 , 780)",
                           "Absolute Irradiance : 12.5(mW/cm^2)",
                           "Illuminance : 250(lx)",
                           "",
                           "Mono-Spectral Quantities: Wavelength Range (500,600)",
                           "Peak : 555.5 nm ;FWHM : 20 nm;Center Wavelength : 556 nm ;Centroid Wavelength : "
                           "557.125 nm;"}));
}

TEST_F(ReportTexts, ColourValuesOfOtherKindsAreEmptyAndABadUnitIsRefused) {
    EXPECT_TRUE(ColourReportLines(Values(), Ranges, dkRaw, 0).isEmpty());
    EXPECT_TRUE(ColourReportLines(Values(), Ranges, dkAbsorbance, 0).isEmpty());
    // Index 3 lies beyond the units in use, 0 to 2. It must throw rather than print a value with a
    // wrong unit or none.
    EXPECT_THROW(ColourReportLines(Values(), Ranges, dkAbsIrradiance, 3), std::out_of_range);
    TColourResults zero = Values();
    zero.Purity = 0;
    // Entry 12 is the dominant wavelength line: two coordinate lines, a blank, CCT, a blank, the
    // heading, five rows of indices and another blank come before it. A purity of exactly zero
    // falls on the "DW" side.
    EXPECT_TRUE(ColourReportLines(zero, Ranges, dkAbsIrradiance, 0)[12].endsWith("DW: 495nm, EP: 0"));
}

TEST_F(ReportTexts, TheNumbersFollowTheUsersLocale) {
    // This replaces the fixture's locale for the whole process. The numbers then take a decimal
    // comma, while the " , " between the coordinates is fixed text and stays.
    QLocale::setDefault(QLocale(QLocale::German));
    EXPECT_EQ(ColourReportLines(Values(), Ranges, dkDarkSubtracted, 0)[0],
              "CIE 1931 Colorimetery Coordinates(x , y): ( 0,3127 , 0,329 )");
    EXPECT_EQ(ExpTimeText(1500), "1,5");
    // The checks above are EXPECT, which carry on after a failure, so this reset is reached even
    // when one of them fails.
    QLocale::setDefault(QLocale::c());
}

class MainWindowReports : public SpectrometerTest {
  protected:
    MainWindowReports() { QLocale::setDefault(QLocale::c()); }
};

TEST_F(MainWindowReports, CarryTheMeasurementsSettings) {
    auto s = Make();
    s->Exposure = 1500;
    s->AverageCount = 4;
    s->AutoDark = false;
    s->ETCStatus = true;
    // The settings made above reach the report through the spectrometer: AutoDark becomes the DC
    // flag and ETCStatus the ETC flag. One comment gives two entries in Comments, as the heading
    // is counted too.
    const TReportContent g = GraphReportContent(*s, std::vector<std::string>{"a comment"});
    EXPECT_EQ(g.Kind, ReportKind::Graph);
    EXPECT_EQ(g.ModuleNo, "LYN-2048E_13-0001");
    EXPECT_EQ(PlainText(g.WorkPara), "ExpTime:  1.5 ms ; Avg Num:  4  ; Comp Flag:   DC:OFF;  ETC:ON;  ");
    ASSERT_EQ(g.Comments.size(), 2u);
    EXPECT_TRUE(g.CIELines.isEmpty());

    s->DarkSubX = 0.3127;
    const TReportContent c = ColourReportContent(*s, *s, std::nullopt, dkDarkSubtracted);
    EXPECT_EQ(c.Kind, ReportKind::Colour);
    EXPECT_EQ(c.DisplayOption, "Dark Subtracted Data");
    EXPECT_TRUE(c.CIELines[0].contains("0.3127"));
    EXPECT_TRUE(c.Comments.empty());
    // A kind without colour values still yields a report, only with no colour lines in it.
    EXPECT_TRUE(ColourReportContent(*s, *s, std::nullopt, dkRaw).CIELines.isEmpty());
}

// Without a dark and without dark compensation the absolute irradiance
// counts the sensor's offset as light: the colour report says so beside the
// irradiance, the CIE page under it and a save in its comments.
TEST_F(MainWindowReports, IrradianceWithTheSensorsOffsetIsSaidSo) {
    auto s = Make();
    // The note depends on a valid absolute calibration as well. With it set, and no frame grabbed
    // in this test, the two dark settings below decide alone.
    s->AICCalPara.Valid = true;
    struct Case {
        bool AutoDark, DarkValid, Said;
    } cases[] = {{false, false, true}, {true, false, false}, {false, true, false}};
    for (const Case &c : cases) {
        s->AutoDark = c.AutoDark;
        s->DarkValid = c.DarkValid;
        const QStringList report = ColourReportContent(*s, *s, std::nullopt, dkAbsIrradiance).CIELines;
        const qsizetype at = report.indexOf(IrradianceOffsetNotice);
        EXPECT_EQ(at >= 0, c.Said) << c.AutoDark << c.DarkValid;
        // indexOf gives -1 when the notice is absent, and the guard also keeps at - 1 within the
        // list. The notice has to follow the illuminance line directly.
        if (at > 0) {
            EXPECT_TRUE(report[at - 1].startsWith("Illuminance : ")) << report.join('\n').toStdString();
        }
        const auto page = BuildCIEPage(*s, dkAbsIrradiance, '.').MemoLines;
        EXPECT_EQ(std::find(page.begin(), page.end(), IrradianceOffsetNotice) != page.end(), c.Said);
        const auto comments = SavedComments(*s, std::vector<std::string>{"mine"});
        // The user's comment is kept and the notice is added to it, giving two entries. Without
        // any comments, the notice alone is enough to make the list exist, as the next check
        // shows.
        EXPECT_EQ(comments->size(), c.Said ? 2u : 1u);
        EXPECT_EQ(SavedComments(*s, std::nullopt).has_value(), c.Said);
    }
    // Other views carry no irradiance.
    s->AutoDark = s->DarkValid = false;
    // Both dark settings are off, the very case in which the absolute report carries the notice,
    // so its absence here is due to the kind alone.
    EXPECT_EQ(ColourReportContent(*s, *s, std::nullopt, dkDarkSubtracted).CIELines.indexOf(IrradianceOffsetNotice), -1);
}

// The note belongs to the frames the series hold, whatever the settings are
// now; where the held series differ, it names those it concerns.
TEST_F(MainWindowReports, OffsetNoteFollowsTheStateEachSeriesWasGrabbedIn) {
    auto s = Make();
    s->AICCalPara.Valid = true;
    // offset and uncalibrated differ only in the fourth flag, without which no note is due.
    // Setting the first flag or the third, as in the next two states, also removes the note.
    const TFrameState offset{false, false, false, true}, compensated{true, false, false, true},
        darkSubtracted{false, false, true, true}, uncalibrated{};
    const std::string named = "Absolute irradiance of series 2 includes the sensor's dark offset: take a dark "
                              "(Grab Dark) or turn on dark compensation (DC) to remove it.";
    // Held says which series count, and States how each was grabbed; states left out of a row are
    // all false. In "only the second overlay" the third state has the offset too, but that series
    // is not held, so only series 2 is named. Numbers in the text start at 1. When all the held
    // series are concerned, the general notice is used instead.
    struct Case {
        const char *Name;
        std::array<bool, 3> Held;
        std::array<TFrameState, 3> States;
        bool AutoDarkNow, DarkValidNow;
        std::optional<std::string> Note;
    } cases[] = {
        {"grabbed with the offset, DC on now", {true, false, false}, {offset}, true, true, IrradianceOffsetNotice},
        {"grabbed compensated, DC off now", {true, false, false}, {compensated}, false, false, std::nullopt},
        {"grabbed with a dark", {true, false, false}, {darkSubtracted}, false, false, std::nullopt},
        {"grabbed before the AIC calibration", {true, false, false}, {uncalibrated}, false, false, std::nullopt},
        {"every overlay with the offset",
         {true, true, true},
         {offset, offset, offset},
         true,
         false,
         IrradianceOffsetNotice},
        {"only the second overlay", {true, true, false}, {compensated, offset, offset}, false, false, named},
        {"the first and third",
         {true, true, true},
         {offset, compensated, offset},
         true,
         false,
         "Absolute irradiance of series 1 and 3 includes the sensor's dark offset: take a dark (Grab Dark) or turn "
         "on dark compensation (DC) to remove it."},
        {"nothing grabbed: the settings", {false, false, false}, {compensated}, false, false, IrradianceOffsetNotice},
    };
    for (const Case &c : cases) {
        s->SeriesHeld = c.Held;
        s->SeriesState = c.States;
        s->AutoDark = c.AutoDarkNow;
        s->DarkValid = c.DarkValidNow;
        EXPECT_EQ(IrradianceOffsetNote(*s), c.Note) << c.Name;
        // Both wordings, the general notice and the one that names series, must be recognised,
        // since a note is found again among a file's comments by its text.
        if (c.Note) {
            EXPECT_TRUE(IsIrradianceOffsetNote(*c.Note)) << c.Name;
        }
        const QStringList report = ColourReportContent(*s, *s, std::nullopt, dkAbsIrradiance).CIELines;
        // "-" takes the place of a missing note. contains compares whole lines, so it matches
        // nothing in the report and both sides are false.
        EXPECT_EQ(report.contains(QString::fromStdString(c.Note.value_or("-"))), c.Note.has_value()) << c.Name;
        const auto page = BuildCIEPage(*s, dkAbsIrradiance, '.').MemoLines;
        EXPECT_EQ(std::find(page.begin(), page.end(), c.Note.value_or("-")) != page.end(), c.Note.has_value())
            << c.Name;
        const auto saved = SavedComments(*s, std::nullopt);
        // The note is the last saved comment. With no note and no comments the result stays
        // nullopt, not an empty list.
        EXPECT_EQ(saved ? std::optional(saved->back()) : std::nullopt, c.Note) << c.Name;
        // The working parameters are series 0's too.
        const QString flags = PlainText(GraphReportContent(*s, std::nullopt).WorkPara);
        // The expected flag comes from StateOfSeries(0) and not from s->AutoDark, which in several
        // rows differs from the state the series was grabbed in.
        EXPECT_TRUE(flags.contains(s->StateOfSeries(0).AutoDark ? "DC:ON" : "DC:OFF")) << c.Name;
    }
    // The opening words alone do not make a note: this text starts like one and must still count
    // as a user's comment.
    EXPECT_FALSE(IsIrradianceOffsetNote("Absolute irradiance of series 2 is fine."));
    EXPECT_FALSE(IsIrradianceOffsetNote("my own note"));
}

// The viewer shows the note its file carries: first on its CIE tab, above
// the values, and in its colour report beside the irradiance as the main
// window's report does.
TEST_F(ReportTexts, ViewerShowsTheOffsetNoteOfItsFile) {
    const std::string named = "Absolute irradiance of series 3 includes the sensor's dark offset: take a dark "
                              "(Grab Dark) or turn on dark compensation (DC) to remove it.";
    struct Case {
        std::optional<std::vector<std::string>> Comments;
        std::optional<std::string> Shown;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {std::vector<std::string>{"mine"}, std::nullopt},
        {std::vector<std::string>{"mine", IrradianceOffsetNotice}, IrradianceOffsetNotice},
        {std::vector<std::string>{named}, named},
    };
    for (const Case &c : cases) {
        // The file is parsed anew for each case, so the comments put in below never carry over to
        // the next one.
        TSpectrumFileContent f = ParseSpectrumFile(KvdFile().Text(), "a.kvd").Content;
        f.Comments = c.Comments;
        const std::string name = c.Shown.value_or("no note");
        EXPECT_EQ(FileOffsetNote(f), c.Shown) << name;
        const QString note = QString::fromStdString(c.Shown.value_or("-"));
        // The memo is handed the note as an argument, whereas the colour report further down finds
        // it in the file's comments by itself.
        const QStringList memo = CIEInfoLines(Values(), cvAbsIrradiance, 1, FileOffsetNote(f));
        const qsizetype inMemo = memo.indexOf(note);
        EXPECT_EQ(inMemo >= 0, c.Shown.has_value()) << name;
        if (inMemo >= 0) {
            EXPECT_EQ(inMemo, 0) << name;
            // The note takes up two entries, itself and one after it. From the third on, the memo
            // must equal the one built without a note.
            EXPECT_EQ(memo.mid(2), CIEInfoLines(Values(), cvAbsIrradiance, 1, std::nullopt)) << name;
        }
        const QStringList report = ViewerColourReportContent(f, Values(), cvAbsIrradiance).CIELines;
        const qsizetype inReport = report.indexOf(note);
        EXPECT_EQ(inReport >= 0, c.Shown.has_value()) << name;
        if (inReport > 0) {
            EXPECT_TRUE(report[inReport - 1].startsWith("Illuminance : ")) << name;
        }
        // Views without an irradiance carry no note.
        EXPECT_FALSE(ViewerColourReportContent(f, Values(), cvTvR).CIELines.contains(note)) << name;
        EXPECT_FALSE(CIEInfoLines(Values(), cvTvR, 1, FileOffsetNote(f)).contains(note)) << name;
    }
}

// A unit glued to "n/a" ("n/anm", "n/a(lx)") reads as a value: a value that
// is not available stands alone, in reports and on screen, while the values
// beside it keep their units.
TEST_F(MainWindowReports, AValueNotAvailableStandsWithoutItsUnit) {
    auto s = Make();
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // NaN marks a value as not available. Purity and FWHM keep real numbers, because they share
    // their lines with missing values and must still be printed in full.
    for (double *v : {&s->DominantWavelength, &s->Irradiance, &s->Illuminance, &s->PeakWavelength, &s->CenterWavelength,
                      &s->CentroidWavelength})
        *v = NaN;
    s->Purity = 0.25;
    s->FWHM = 20;

    const QStringList report = ColourReportContent(*s, *s, std::nullopt, dkAbsIrradiance).CIELines;
    for (const char *line :
         {"Dominant Wavelenglength and Excitation Purity: DW: n/a, EP: 0.25", "Absolute Irradiance : n/a",
          "Illuminance : n/a", "Peak : n/a ;FWHM : 20 nm;Center Wavelength : n/a ;Centroid Wavelength : n/a;"})
        EXPECT_TRUE(report.contains(line)) << line << '\n' << report.join('\n').toStdString();

    const QStringList memo = CIEInfoLines(ColourResultsOf(*s), cvAbsIrradiance, 0, std::nullopt);
    EXPECT_TRUE(memo.contains("Total Irradiance = n/a")) << memo.join('\n').toStdString();
    EXPECT_TRUE(memo.contains("Total Illuminance = n/a"));

    const std::vector<std::string> page = BuildCIEPage(*s, dkAbsIrradiance, '.').MemoLines;
    for (const char *line : {"    Irradiance: n/a", "    Illuminance: n/a"})
        EXPECT_NE(std::find(page.begin(), page.end(), line), page.end()) << line;

    // With a number back in place, the same line regains its unit. The unit's name is looked up
    // from the spectrometer's own index, so the check does not depend on which unit the fixture
    // sets.
    s->Irradiance = 0.0123;
    const std::string unit(kv::IntegratedIrradianceUnitName(s->AICCalPara.UnitIndex));
    const auto withValue = BuildCIEPage(*s, dkAbsIrradiance, '.').MemoLines;
    EXPECT_NE(std::find(withValue.begin(), withValue.end(), "    Irradiance: 0.0123(" + unit + ")"), withValue.end());
}

TEST_F(ReportTexts, ViewerReportsShowOnlyTheExposureAndTheFilesOwnComments) {
    TSpectrumFileContent f = ParseSpectrumFile(KvdFile().Text(), "a.kvd").Content;
    const TReportContent g = ViewerGraphReportContent(f);
    EXPECT_EQ(g.ModuleNo, "LYN-3648E_21-0042");
    // The average count and the flags are left empty, but their labels and spacing stay, so the
    // line keeps the shape it has in the main window's report.
    EXPECT_EQ(PlainText(g.WorkPara), "ExpTime:  1.5 ms ; Avg Num:    ; Comp Flag:   ");
    // The heading and the file's two comments make three entries, so index 2 is the second
    // comment, and its markup stays plain text.
    ASSERT_EQ(g.Comments.size(), 3u);
    EXPECT_EQ(PlainText(g.Comments[2]), "second <b>& comment");

    // A file without comments prints none, whatever was printed before.
    f.Comments.reset();
    const TColourResults values = Values();
    const TReportContent c = ViewerColourReportContent(f, values, cvTvR);
    EXPECT_TRUE(c.Comments.empty());
    EXPECT_EQ(c.DisplayOption, "T/R Data");
    // No ranges are passed in here; the limits printed come with the file's content.
    EXPECT_EQ(c.CIELines[0], "T/R: Wavelength Range( 400 , 700)");
}

} // namespace
} // namespace lumeris::test
