// The main window's file commands with scripted dialog answers: which file
// each writes under which name, what it asks, and the main chart's values,
// picture and print-out.
#include "app_globals.h"
#include "chart.h"
#include "fake_quellan.h"
#include "file_commands.h"
#include "gui_fakes.h"
#include "spc_file.h"
#include "spectrometer.h"

#include "kv_text_files.h"

#include <QImageReader>
#include <QLocale>
#include <QtTest>

#include <deque>
#include <functional>

namespace lumeris::test {
namespace {

namespace fs = std::filesystem;

// Plays the user at the file dialogs. A request is noted before its answer is looked up, so a
// cancelled dialog counts as opened too.
class ScriptedFileDialogs final : public IFileDialogs {
  public:
    std::optional<FileDialogAnswer> Run(const FileDialogRequest &Request) override {
        Requests.push_back(Request);
        if (Answers.empty()) return std::nullopt;
        FileDialogAnswer a = std::move(Answers.front());
        Answers.pop_front();
        return a;
    }
    // The user's answers in turn; once they run out the user cancels.
    std::deque<FileDialogAnswer> Answers;
    // In the order the dialogs were opened: at(0) is the session's first. An empty list shows that
    // a command gave up before it asked for a name.
    std::vector<FileDialogRequest> Requests;
};

std::string Text(const fs::path &File) { return kv::ReadFileBytes(File); }
// The files end their lines with CR LF, so the cut is at the CR. Without one, find returns npos
// and the whole text comes back, which makes a failed comparison show it.
std::string FirstLine(const fs::path &File) {
    const std::string t = Text(File);
    return t.substr(0, t.find('\r'));
}

// One working set for the commands. The lambdas handed to Commands capture this, so a Session has
// to stay where it was built, and Commands comes last because it is built from the members above
// it.
struct Session {
    Session() {
        // The paths come first: the two folders created next are taken from G, which gets them
        // here.
        G.SetPaths(Folder.Work);
        fs::create_directories(G.AppDataPath);
        fs::create_directories(G.DataPath);
        // Set before the spectrometer is built on this device; the SPC test later finds 8 points
        // in its export.
        Quellan.Property.PixelCount = 8;
        G.Spectrometer = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, G.RefDrkFileCtrl, G.AppDataPath});
        G.Comments = std::vector<std::string>{"note"};
        // Marks series 0 as grabbed. Without it the save commands answer with a message and open
        // no dialog.
        G.Spectrometer->SeriesHeld[0] = true;
    }
    QString Out(const char *Name) const { return QString::fromStdString((Folder.Work / "out" / Name).string()); }
    // Queues an answer, so it has to be called before the command that opens the dialog. The
    // filter index counts from 1: in Save As, 2 picks CSV.
    void Answer(const QString &Name, int FilterIndex = 1) {
        Files.Answers.push_back(FileDialogAnswer{Name, FilterIndex});
    }

    WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    FakeDialogRunner Dialogs;
    ScriptedFileDialogs Files;
    std::vector<std::string> Questions;
    // The reply to each question, read when the question is asked. It starts as No, so a test that
    // expects a file to be replaced has to set it.
    bool Yes = false;
    // Read through a lambda at the time of the command, so a test can set it after Commands is
    // built. Null means that there is no chart to save.
    Chart *MainChart = nullptr;
    AppGlobals G;
    TFileCommands Commands{G,
                           {Messages, Dialogs, Files,
                            [this](std::string_view Q) {
                                Questions.emplace_back(Q);
                                return Yes;
                            },
                            [this] { return MainChart; }, [](const fs::path &) {}}};
};

} // namespace

class TestFileCommands : public QObject {
    Q_OBJECT
  private slots:
    void toolbarSavesFollowTheButton();
    void saveAsFollowsTheFilter();
    void changedNameOverAnExistingFileIsAskedAbout();
    void replaceQuestionNamesTheWrittenFile();
    void nothingToSaveOpensNoDialog();
    void noGrabbedSpectrumIsRefusedWithAMessage();
    void spcExportAndParameterImport();
    void chartValuesPictureAndPrint();
};

// The button decides the extension and the typed one gives way: x.csv saved with the text button
// becomes x.txt, and no x.csv appears.
void TestFileCommands::toolbarSavesFollowTheButton() {
    Session s;
    fs::create_directories(s.Folder.Work / "out");
    s.Answer(s.Out("x.csv"));
    s.Commands.TBtnSaveClick(kv::TxtFileDesc);
    QVERIFY(fs::exists(s.Folder.Work / "out" / "x.txt"));
    QVERIFY(!fs::exists(s.Folder.Work / "out" / "x.csv"));
    QCOMPARE(FirstLine(s.Folder.Work / "out" / "x.txt"), std::string("@korvane_spectrum_save,2,3,0"));
    const FileDialogRequest &first = s.Files.Requests.at(0);
    QCOMPARE(first.Filters, QStringList{"Text File(*.TXT) (*.txt *.TXT)"});
    QCOMPARE(first.DefaultSuffix, QStringLiteral("txt"));
    QCOMPARE(fs::path(first.Folder.toStdString()), s.G.DataPath);

    // A bare name gets the button's extension. The data file separates its header fields with
    // tabs, where the text file above has commas.
    s.Answer(s.Out("plain"));
    s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc);
    QCOMPARE(FirstLine(s.Folder.Work / "out" / "plain.kvd"), std::string("@korvane_spectrum_save\t2\t3\t0"));
    // The next dialog opens where the last file went.
    QCOMPARE(s.Files.Requests.at(1).Folder, QString::fromStdString((s.Folder.Work / "out").string()));
    QVERIFY(s.Messages.Errors.empty());
}

// Here the chosen filter decides. Index 2 turns y into y.csv with commas; index 1 leaves the typed
// z.txt its name but writes the tab-separated form of the data file.
void TestFileCommands::saveAsFollowsTheFilter() {
    Session s;
    fs::create_directories(s.Folder.Work / "out");
    s.Answer(s.Out("y"), 2);
    s.Commands.MainMenuFileSaveAsClick();
    QCOMPARE(FirstLine(s.Folder.Work / "out" / "y.csv"), std::string("@korvane_spectrum_save,2,3,0"));
    s.Answer(s.Out("z.txt"), 1);
    s.Commands.MainMenuFileSaveAsClick();
    QCOMPARE(FirstLine(s.Folder.Work / "out" / "z.txt"), std::string("@korvane_spectrum_save\t2\t3\t0"));
    QCOMPARE(s.Files.Requests.at(0).Filters.size(), 3);
    // With no default suffix the dialog adds nothing to a bare name, which leaves the extension to
    // the command.
    QVERIFY(s.Files.Requests.at(0).DefaultSuffix.isEmpty());
}

void TestFileCommands::changedNameOverAnExistingFileIsAskedAbout() {
    Session s;
    fs::create_directories(s.Folder.Work / "out");
    // The user types "a" while the file on disk is a.kvd, so the clash exists only once the
    // extension has been added.
    const fs::path kept = s.Folder.Work / "out" / "a.kvd";
    kv::WriteFileAtomically(kept, "keep me");
    s.Answer(s.Out("a"));
    s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc);
    QCOMPARE(s.Questions.size(), std::size_t{1});
    QCOMPARE(Text(kept), std::string("keep me"));
    // The same save again, now answered Yes: the old content has to be gone.
    s.Yes = true;
    s.Answer(s.Out("a"));
    s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc);
    QVERIFY(Text(kept) != "keep me");
    // The dialog leaves the question to the command, which asks it once.
    s.Answer(s.Out("a.kvd"));
    s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc);
    QCOMPARE(s.Questions.size(), std::size_t{3});
    // If a request let the dialog confirm as well, the user would be asked twice, and the dialog's
    // question would be about the typed name.
    for (const FileDialogRequest &r : s.Files.Requests) QVERIFY(!r.ConfirmOverwrite);
}

// A name typed with another extension is written with the command's own:
// only a file of that name is asked about, by that name.
void TestFileCommands::replaceQuestionNamesTheWrittenFile() {
    // One save: the file that is there beforehand, the name typed, the questions expected and the
    // file that has to come out.
    struct Case {
        const char *Existing;
        const char *Typed;
        int Filter; // 0: the toolbar's CSV save; else the Save As filter
        std::vector<std::string> Questions;
        const char *Written;
    };
    // The first two rows type f6.txt into a CSV save, which writes f6.csv. An existing f6.txt is
    // not in the way and raises no question; an existing f6.csv does, under its own name.
    const std::vector<Case> cases = {
        {"f6.txt", "f6.txt", 0, {}, "f6.csv"},
        {"f6.csv", "f6.txt", 0, {"f6.csv already exists.\rDo you want to replace it?"}, "f6.csv"},
        {"f7.txt", "f7", 2, {}, "f7.csv"},
        {"f8.csv", "f8", 2, {"f8.csv already exists.\rDo you want to replace it?"}, "f8.csv"},
    };
    for (const Case &c : cases) {
        Session s;
        s.Yes = true;
        const fs::path out = s.Folder.Work / "out";
        fs::create_directories(out);
        kv::WriteFileAtomically(out / c.Existing, "keep me");
        // Filter 0 is the table's mark for the toolbar and no dialog index, so the answer carries
        // 1 instead.
        s.Answer(s.Out(c.Typed), c.Filter == 0 ? 1 : c.Filter);
        if (c.Filter == 0)
            s.Commands.TBtnSaveClick(kv::CsvFileDesc);
        else
            s.Commands.MainMenuFileSaveAsClick();
        QVERIFY(!s.Files.Requests.at(0).ConfirmOverwrite);
        QCOMPARE(s.Questions, c.Questions);
        QCOMPARE(FirstLine(out / c.Written), std::string("@korvane_spectrum_save,2,3,0"));
        // Where the existing file is not the one written, it must come through the save unchanged.
        if (std::string(c.Existing) != c.Written) QCOMPARE(Text(out / c.Existing), std::string("keep me"));
    }
}

void TestFileCommands::nothingToSaveOpensNoDialog() {
    Session s;
    // First a spectrometer whose series 0 has no values, then none at all: each command has to
    // check for both before it asks for a name.
    s.G.Spectrometer->Series[0].Raw.clear();
    s.Commands.TBtnSaveClick(kv::CsvFileDesc);
    QVERIFY(s.Files.Requests.empty());
    s.G.Spectrometer.reset();
    s.Commands.MainMenuFileSaveAsClick();
    s.Commands.MainMenuFileExportToSPCClick();
    s.Commands.MainMenuFileImportParameterClick();
    s.Commands.MainMenuFileSaveMainChartAsTextClick(); // no main chart either
    QVERIFY(s.Files.Requests.empty());
    // A cancelled dialog writes nothing.
    Session t;
    // No answer is queued in this session, so the one dialog it opens is cancelled and the data
    // folder stays as empty as the constructor made it.
    t.Commands.TBtnSaveClick(kv::CsvFileDesc);
    QCOMPARE(t.Files.Requests.size(), std::size_t{1});
    QVERIFY(fs::is_empty(t.G.DataPath));
}

// A fresh start's series 0 is zeros: no file claims to hold a measured
// spectrum of them.
void TestFileCommands::noGrabbedSpectrumIsRefusedWithAMessage() {
    Session s;
    // The flag alone tells a grabbed series from the zeros of a fresh start; the values could not,
    // as a dark scene may read zero too.
    s.G.Spectrometer->SeriesHeld[0] = false;
    const std::function<void()> commands[] = {
        [&] { s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc); }, [&] { s.Commands.TBtnSaveClick(kv::TxtFileDesc); },
        [&] { s.Commands.TBtnSaveClick(kv::CsvFileDesc); },          [&] { s.Commands.MainMenuFileSaveAsClick(); },
        [&] { s.Commands.MainMenuFileExportToSPCClick(); },
    };
    std::size_t asked = 0;
    for (const auto &command : commands) {
        // An answer is ready although no dialog is expected: a command that did open one would
        // then write a file, and the checks below would notice.
        s.Answer(QString::fromStdString((s.G.DataPath / "zeros").string()));
        command();
        QVERIFY(s.Files.Requests.empty());
        // Counts one more message per command, so a command that refuses silently or reports twice
        // fails here.
        QCOMPARE(s.Messages.Informations.size(), ++asked);
        QCOMPARE(s.Messages.Informations.back(), std::string(NoSpectrumToSave));
        // The unused answer must not be left for the next command.
        s.Files.Answers.clear();
    }
    QVERIFY(fs::is_empty(s.G.DataPath));

    // Nothing but the flag changes, and the same save now goes through.
    s.G.Spectrometer->SeriesHeld[0] = true;
    s.Answer(QString::fromStdString((s.G.DataPath / "grabbed").string()));
    s.Commands.TBtnSaveClick(kv::SpectrumDataFileDesc);
    QVERIFY(fs::exists(s.G.DataPath / "grabbed.kvd"));
}

// Exports the 8-pixel spectrum and reads it back: the comment "note" comes out in the log text as
// a line with CR LF. Then it imports a parameter file.
void TestFileCommands::spcExportAndParameterImport() {
    Session s;
    s.Answer(QString::fromStdString((s.G.DataPath / "m.spc").string()));
    s.Commands.MainMenuFileExportToSPCClick();
    const SpcFile f = ReadSpcFile(s.G.DataPath / "m.spc");
    QCOMPARE(f.Header.fnpts, 8u);
    QCOMPARE(f.Log->Text, std::string("note\r\n"));
    QCOMPARE(s.Files.Requests.at(0).Filters.at(0), QStringLiteral("Spectrum file(*.spc) (*.spc *.SPC)"));
    QCOMPARE(s.Files.Requests.at(0).Filters.size(), 17);

    // The module name differs from the device's, so the import asks first. Yes is still false, and
    // nothing may reach the device.
    const fs::path kvp = s.G.DataPath / "p.kvp";
    kv::WriteFileAtomically(kvp, "[SpectrumPara]\r\nModuleNo=OTHER\r\nSerialNo=1\r\nA0=350\r\nA1=0.2\r\nA2=1e-5\r\n"
                                 "A3=1e-9\r\nB0=-1750\r\nB1=5\r\nB2=0\r\nB3=0\r\n");
    s.Files.Answers.push_back(FileDialogAnswer{QString::fromStdString(kvp.string()), 1});
    s.Commands.MainMenuFileImportParameterClick();
    QCOMPARE(s.Questions.size(), std::size_t{1}); // another device: asked, declined
    QVERIFY(!s.Quellan.Called("SaveDeviceSpectrometerWavCalPara"));
    QCOMPARE(s.Files.Requests.at(1).Filters, QStringList{"KorvaneParameter Files(*.kvp) (*.kvp *.KVP)"});
    QVERIFY(!s.Files.Requests.at(1).Save);
}

void TestFileCommands::chartValuesPictureAndPrint() {
    Session s;
    Chart chart;
    chart.resize(640, 400);
    chart.SetTitle(QStringLiteral("Spectrum\nsecond"));
    const std::vector<double> x{400, 400.5, 401};
    // Series k starts at 1.5 + k, so the first row of the files holds 1.5 for series 0 and 3.5 for
    // series 2.
    for (int k = 0; k < 3; ++k) {
        chart.AddSeries(QStringLiteral("S%1").arg(k));
        chart.SetSeriesData(k, x, std::vector<double>{1.5 + k, 2.0 + k, 3.25 + k});
    }
    // An inactive series is left out of the files, while the others keep their numbers: the
    // heading goes from Series_0 to Series_2.
    chart.SetSeriesActive(1, false);
    chart.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chart));
    s.MainChart = &chart;

    const QLocale before;
    // German writes a decimal comma. The text file follows it, with 1,5 between tabs; the CSV file
    // keeps 1.5, since a comma there would split the value into two fields.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    s.Answer(s.Out("c.txt"));
    fs::create_directories(s.Folder.Work / "out");
    s.Commands.MainMenuFileSaveMainChartAsTextClick();
    s.Answer(s.Out("c.csv"));
    s.Commands.MainMenuFileSaveMainChartAsCSVClick();
    // Put back before the checks: a failed check leaves the function at once, and the tests after
    // it would run with the German setting.
    QLocale::setDefault(before);
    const std::string txt = Text(s.Folder.Work / "out" / "c.txt");
    QVERIFY2(txt.find("\r\nSpectrum\r\nsecond\r\n\r\nXData\tSeries_0\tSeries_2\t\r\n400\t1,5\t3,5\r\n") !=
                 std::string::npos,
             txt.c_str());
    const std::string csv = Text(s.Folder.Work / "out" / "c.csv");
    QVERIFY2(csv.find("XData,Series_0,Series_2,\r\n400,1.5,3.5\r\n400.5,2,4\r\n401,3.25,5.25\r\n") != std::string::npos,
             csv.c_str());

    s.Answer(s.Out("c.bmp"));
    s.Commands.MainMenuFileSaveMainChartAsbmpClick();
    QImageReader bmp(s.Out("c.bmp"));
    QCOMPARE(bmp.format(), QByteArray("bmp"));
    QCOMPARE(bmp.size(), QSize(640, 400));
    s.Answer(s.Out("c.pdf"));
    s.Commands.MainMenuFileSaveMainChartAspdfClick();
    QCOMPARE(Text(s.Folder.Work / "out" / "c.pdf").substr(0, 4), std::string("%PDF"));

    // Printing goes through the preview, which the dialog runner is asked to show and notes by
    // name.
    s.Commands.MainMenuFileSaveMainChartPrintClick();
    QCOMPARE(s.Dialogs.Shown, std::vector<std::string>{"ChartPreviewer"});
    QVERIFY(s.Messages.Errors.empty());
}

} // namespace lumeris::test

QTEST_MAIN(lumeris::test::TestFileCommands)
#include "test_file_commands.moc"
