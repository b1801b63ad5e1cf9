// The wavelength-set editor as the user works it, on the offscreen
// platform: the list and its fixed sets, adding lamp lines, saving new and
// overwritten sets, deleting with renumbering, refusals, and the file it
// leaves behind.
#include "artefacts.h"
#include "frm_wav_calib_setup.h"

#include "gui_fakes.h"
#include "kv_text_files.h"
#include "wavelength_sets.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <deque>
#include <memory>

namespace lumeris {
namespace {

using test::FakeUserMessages;

// Looks the widget up by object name at any depth. qFatal ends the whole run, so callers use the
// result without a null check.
template <class W> W *Child(const QObject &Parent, const char *Name) {
    W *w = Parent.findChild<W *>(QLatin1String(Name));
    if (!w) qFatal("no child %s", Name);
    return w;
}

// Gives one text per row, with an empty string for a missing item, so comparing a column also
// checks the number of rows.
QStringList Column(const QTableWidget &Grid, int Column) {
    QStringList texts;
    for (int r = 0; r < Grid.rowCount(); ++r) {
        const QTableWidgetItem *item = Grid.item(r, Column);
        texts << (item ? item->text() : QString());
    }
    return texts;
}

} // namespace

// Each test opens a real form, works it through its widgets and then checks the grids, the
// recorded messages and questions, or the file read back from disk. The members live through the
// whole run and are shared by the tests, so init has to reset them.
class TestWavCalibSetup : public QObject {
    Q_OBJECT

  private:
    std::filesystem::path File() const { return Folder.Work / WavelengthSetsFileName; }

    // Answers must be queued before the click that asks, one for each question, and are used from
    // the front. A question with no answer left ends the run, so an unplanned prompt cannot go
    // unnoticed. The callback uses this object's members, so the form must not outlive it.
    std::unique_ptr<TFrmWavCalibSetup> Open() {
        auto form = std::make_unique<TFrmWavCalibSetup>(File(), Messages, [this](std::string_view Q) {
            Questions.emplace_back(Q);
            if (Answers.empty()) qFatal("unexpected question %s", std::string(Q).c_str());
            const bool yes = Answers.front();
            Answers.pop_front();
            return yes;
        });
        // Showing the form runs FormShow through showEvent, so the list is already filled from the
        // file when the caller gets the form. A test that needs sets must write them first.
        form->show();
        return form;
    }

    // Five sets "S1".."S5", set i holding 100 * i nm.
    void WriteFiveSets() {
        TWavelengthSetFile sets(File());
        for (int i = 1; i <= 5; ++i) sets.Add({"S" + std::to_string(i), {100.0 * i}});
        sets.Save();
    }

    void SelectSet(TFrmWavCalibSetup &F, int Set) {
        // Set counts from 1 and the rows from 0. The change of current cell sends the signal that
        // refills the detail grid and sets the buttons.
        Child<QTableWidget>(F, "StringGridCalibSet")->setCurrentCell(Set - 1, 0);
    }

    // The edit page after "Add Set", with the given lamp lines added.
    void AddLampLines(TFrmWavCalibSetup &F, int Lamp, std::initializer_list<int> Rows) {
        // Changing the index refills the lamp grid, so it has to come before the rows are picked.
        // Lamp 0 holds the mercury lines and lamp 1 the argon lines.
        Child<QComboBox>(F, "ComboBoxlampType")->setCurrentIndex(Lamp);
        auto *lamp = Child<QTableWidget>(F, "StringGridLampData");
        for (int row : Rows) {
            // The Add button takes the lamp grid's current row, so the row is set before each
            // click.
            lamp->setCurrentCell(row, 1);
            QTest::mouseClick(Child<QPushButton>(F, "BitBtnAddWavelength"), Qt::LeftButton);
        }
    }

    bool Enabled(const TFrmWavCalibSetup &F, const char *Name) { return Child<QWidget>(F, Name)->isEnabled(); }

    test::WorkFolder Folder;
    FakeUserMessages Messages;
    std::deque<bool> Answers;
    std::vector<std::string> Questions;

  private slots:
    // Qt Test calls this before each test function. Removing the file lets every test start
    // without one; it is no error if there is none.
    void init() {
        Messages = {};
        Answers.clear();
        Questions.clear();
        std::filesystem::remove(File());
    }

    void createsAndDestroysWithTheirLogLines() {
        // The form sits in a block of its own so that it is destroyed, and its second line logged,
        // before the lines are compared.
        test::LogWatch log;
        { auto form = Open(); }
        QCOMPARE(log.Lines(),
                 (std::vector<std::string>{"Create TfrmWavViewCalibSetup", "Destroy TfrmWavViewCalibSetup"}));
    }

    void showsTheSetsAndLocksTheFixedOnes() {
        WriteFiveSets();
        auto form = Open();
        QCOMPARE(form->windowTitle(), QStringLiteral("Wav Calib Setting"));
        auto *list = Child<QTableWidget>(*form, "StringGridCalibSet");
        QCOMPARE(Column(*list, 0), (QStringList{"S1", "S2", "S3", "S4", "S5"}));
        // Row 3 is set 4, and the section name carries the set number.
        QCOMPARE(list->item(3, 1)->text(), QStringLiteral("Calibration Setting_4"));
        QCOMPARE(list->horizontalHeaderItem(0)->text(), QStringLiteral("Set Name"));
        QCOMPARE(list->horizontalHeaderItem(1)->text(), QStringLiteral("Set Index"));

        // Set 2 is among the fixed ones and set 4 is the first that may be changed, so the two
        // selections cover both sides of the limit.
        SelectSet(*form, 2);
        QVERIFY(!Enabled(*form, "BitBtnCalibSetEdit"));
        QVERIFY(!Enabled(*form, "ToolBarBtnDelSet"));
        auto *detail = Child<QTableWidget>(*form, "StringGridSetDetail");
        QCOMPARE(Column(*detail, 0), QStringList{"W1"});
        QCOMPARE(Column(*detail, 1), QStringList{"200"});
        SelectSet(*form, 4);
        QVERIFY(Enabled(*form, "BitBtnCalibSetEdit"));
        QVERIFY(Enabled(*form, "ToolBarBtnDelSet"));
        QCOMPARE(Column(*detail, 1), QStringList{"400"});
    }

    void aMissingFileListsNothingAndTheFirstSaveCreatesIt() {
        auto form = Open();
        auto *list = Child<QTableWidget>(*form, "StringGridCalibSet");
        // The single row is the blank one that stands in for an empty list, not a set.
        QCOMPARE(list->rowCount(), 1);
        QVERIFY(!Enabled(*form, "ToolBarBtnDelSet"));
        // Opening the form only reads, so no file may have appeared yet.
        QVERIFY(!std::filesystem::exists(File()));

        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        QCOMPARE(Child<QStackedWidget>(*form, "PgCtrlSet")->currentWidget()->objectName(),
                 QStringLiteral("TabSetEdit"));
        QVERIFY(!list->isEnabled());
        QVERIFY(!Enabled(*form, "ToolBarBtnAddSet"));
        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("Mercury lines"));
        // Row 9 (546.074) is picked before row 6 (404.656), so the ascending order expected below
        // shows that saving sorts the lines.
        AddLampLines(*form, 0, {9, 6});
        test::KeepPicture(*form, QStringLiteral("wavelength_set_editor_edit.png"));
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);

        QVERIFY(Messages.Errors.empty());
        QCOMPARE(Column(*list, 0), QStringList{"Mercury lines"});
        QVERIFY(list->isEnabled());
        // A fresh object reads the file again, so the values compared come from disk and not from
        // the form.
        const TWavelengthSetFile sets(File());
        QCOMPARE(sets.Wavelengths(1), (std::vector<double>{404.656, 546.074}));
        test::KeepPicture(*form, QStringLiteral("wavelength_set_editor.png"));
    }

    void theSameLampLineIsAddedOnce() {
        auto form = Open();
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        // The second pick of row 0 finds its text in the edit grid already and is dropped, which
        // leaves two rows from three clicks.
        AddLampLines(*form, 1, {0, 3, 0});
        auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
        QCOMPARE(Column(*edit, 0), (QStringList{"w1", "w2"}));
        QCOMPARE(Column(*edit, 1), (QStringList{"696.543", "727.294"}));
        // A double click on a lamp line adds it too.
        auto *lamp = Child<QTableWidget>(*form, "StringGridLampData");
        QCOMPARE(lamp->rowCount(), 17);
        // The signal is sent by hand, so the current cell must be set first, as a real double
        // click would do; the handler ignores the signal's row. Row 16 is the last of the 17
        // lines.
        lamp->setCurrentCell(16, 1);
        emit lamp->cellDoubleClicked(16, 1);
        QCOMPARE(Column(*edit, 1), (QStringList{"696.543", "727.294", "922.45"}));
    }

    void removingAWavelengthMovesTheValuesUpUnderTheirLabels() {
        auto form = Open();
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        // The grid starts as 253.652, 296.728, 302.15. Removing row 0 moves two values up and
        // drops label w3.
        AddLampLines(*form, 0, {0, 1, 2});
        auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
        auto *remove = Child<QPushButton>(*form, "BitBtnRemoveWavelength");
        edit->setCurrentCell(0, 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(Column(*edit, 0), (QStringList{"w1", "w2"}));
        QCOMPARE(Column(*edit, 1), (QStringList{"296.728", "302.15"}));
        // Row 1 is now the last row, so no value has to move and the row just goes.
        edit->setCurrentCell(1, 1);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(Column(*edit, 1), QStringList{"296.728"});
        edit->setCurrentCell(0, 1);
        // The last remaining row is blanked instead of removed, so the count stays at 1 and both
        // cells turn empty.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(edit->rowCount(), 1);
        QCOMPARE(Column(*edit, 0), QStringList{""});
        QCOMPARE(Column(*edit, 1), QStringList{""});
    }

    void savingNeonSortsItsLines() {
        auto form = Open();
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("Neon"));
        auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
        // The cells are filled directly, past the lamp tables, because neon lines have to be typed
        // in. The form hands them on in grid order, unsorted.
        edit->setRowCount(3);
        for (int r = 0; r < 3; ++r) {
            edit->setItem(r, 0, new QTableWidgetItem(QStringLiteral("w%1").arg(r + 1)));
            edit->setItem(r, 1, new QTableWidgetItem(QStringList{"640.2", "585.2", "614.3"}[r]));
        }
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);
        const std::string text = kv::ReadFileBytes(File());
        // The bytes are checked as they stand, which pins the key order, the numbering after
        // sorting and the CRLF line ends.
        QVERIFY(text.find("count=3\r\nw1=585.2\r\nw2=614.3\r\nw3=640.2\r\n") != std::string::npos);
    }

    void savingUnderAnExistingNameAsksAndReplacesInPlace() {
        WriteFiveSets();
        auto form = Open();
        SelectSet(*form, 4);
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnCalibSetEdit"), Qt::LeftButton);
        QCOMPARE(Child<QLineEdit>(*form, "EditSetName")->text(), QStringLiteral("S4"));
        auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
        // The label comes from the detail grid with its capital W, while lines added from a lamp
        // get a small w.
        QCOMPARE(Column(*edit, 0), QStringList{"W1"});
        QCOMPARE(Column(*edit, 1), QStringList{"400"});
        AddLampLines(*form, 0, {0});
        // Differs from the stored name only in case, so the save must still find set 4 and ask,
        // and afterwards store the new spelling.
        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("s4"));

        // No: nothing is written and the edit page stays.
        Answers = {false};
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);
        QCOMPARE(Questions, std::vector<std::string>{"OverWrite the Setting?"});
        QCOMPARE(TWavelengthSetFile(File()).Wavelengths(4), std::vector<double>{400});
        QCOMPARE(Child<QStackedWidget>(*form, "PgCtrlSet")->currentWidget()->objectName(),
                 QStringLiteral("TabSetEdit"));

        // The same page is saved again without retyping, which works only if the refusal left the
        // edit grid and the name alone.
        Answers = {true};
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);
        const TWavelengthSetFile sets(File());
        QCOMPARE(sets.Count(), 5);
        QCOMPARE(sets.Name(4, ""), std::string("s4"));
        // 253.652 was added below 400 in the grid but comes first in the file, as the lines are
        // sorted on replacing too.
        QCOMPARE(sets.Wavelengths(4), (std::vector<double>{253.652, 400}));
        // The list shows it, with set 4 still selected.
        QCOMPARE(Child<QTableWidget>(*form, "StringGridCalibSet")->currentRow(), 3);
        QCOMPARE(Column(*Child<QTableWidget>(*form, "StringGridSetDetail"), 1), (QStringList{"253.652", "400"}));
    }

    // The lock on sets 1 to 3 covers the Edit and Delete buttons. Saving looks only at the name,
    // so a new set called "S2" replaces set 2 once the user says Yes.
    void aFixedSetIsReplacedOnlyBySavingUnderItsName() {
        WriteFiveSets();
        auto form = Open();
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("S2"));
        AddLampLines(*form, 1, {0});
        Answers = {true};
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);
        QCOMPARE(TWavelengthSetFile(File()).Wavelengths(2), std::vector<double>{696.543});
    }

    void deletingSetFourMovesSetFiveDown() {
        WriteFiveSets();
        auto form = Open();
        SelectSet(*form, 4);
        Answers = {false};
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnDelSet"), Qt::LeftButton);
        QCOMPARE(TWavelengthSetFile(File()).Count(), 5);
        Answers = {true};
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnDelSet"), Qt::LeftButton);
        // Both questions name number 4, since the first one was answered with No and nothing had
        // moved by then.
        QCOMPARE(Questions, (std::vector<std::string>{"Delete Cal.Set:Calibration Setting_4?",
                                                      "Delete Cal.Set:Calibration Setting_4?"}));
        const TWavelengthSetFile sets(File());
        QCOMPARE(sets.Count(), 4);
        // "S5" has taken over number 4, so the numbers stay without a gap.
        QCOMPARE(sets.Name(4, ""), std::string("S5"));
        auto *list = Child<QTableWidget>(*form, "StringGridCalibSet");
        QCOMPARE(Column(*list, 0), (QStringList{"S1", "S2", "S3", "S5"}));
        // The last set deleted: the selection moves to the new last one.
        SelectSet(*form, 4);
        Answers = {true};
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnDelSet"), Qt::LeftButton);
        // Row 3 was selected and only three rows remain, so row 2 is chosen. That is set 3, a
        // fixed one, and Delete goes off.
        QCOMPARE(list->rowCount(), 3);
        QCOMPARE(list->currentRow(), 2);
        QVERIFY(!Enabled(*form, "ToolBarBtnDelSet"));
    }

    void refusalsWriteNothing() {
        WriteFiveSets();
        // The bytes are kept for comparison, so any change to the file shows, not only one that
        // alters a set.
        const std::string before = kv::ReadFileBytes(File());
        auto form = Open();
        QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
        AddLampLines(*form, 0, {0});
        auto *save = Child<QPushButton>(*form, "BitBtnSave");
        // The name field is still empty. A refused name arrives as information, not as an error.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(Messages.Informations, std::vector<std::string>{"Please Enter Set Name!"});

        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("two\nlines"));
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(Messages.Informations.size(), 2u);

        Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("Typed"));
        auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
        edit->item(0, 1)->setText(QStringLiteral("25x"));
        QTest::mouseClick(save, Qt::LeftButton);
        // The bad cell makes the handler throw; Guarded turns that into an error message, headed
        // by the label of the row.
        QCOMPARE(Messages.Errors, std::vector<std::string>{"w1: '25x' is not a valid floating point value"});
        QCOMPARE(kv::ReadFileBytes(File()), before);

        // No wavelength at all: nothing happens.
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnRemoveWavelength"), Qt::LeftButton);
        // The name is valid now, but the removal blanked the only label, so the save returns
        // before it parses, asks or writes.
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(kv::ReadFileBytes(File()), before);
        QVERIFY(Questions.empty());

        // Cancel goes back to the list.
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnCancel"), Qt::LeftButton);
        QCOMPARE(Child<QStackedWidget>(*form, "PgCtrlSet")->currentWidget()->objectName(),
                 QStringLiteral("TabSetDetail"));
    }

    // Values typed with the user's decimal separator, shown back with it.
    void valuesFollowTheUsersDecimalSeparator() {
        // A default-constructed QLocale copies the current default, which is put back at the end
        // for the tests that follow.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        {
            auto form = Open();
            QTest::mouseClick(Child<QToolButton>(*form, "ToolBarBtnAddSet"), Qt::LeftButton);
            AddLampLines(*form, 0, {6});
            auto *edit = Child<QTableWidget>(*form, "StringGridSetEdit");
            QCOMPARE(Column(*edit, 1), QStringList{"404,656"});
            edit->setRowCount(2);
            edit->setItem(1, 0, new QTableWidgetItem(QStringLiteral("w2")));
            // A decimal point is accepted under the German locale too, beside the comma that the
            // lamp line is shown with.
            edit->setItem(1, 1, new QTableWidgetItem(QStringLiteral("500.5")));
            Child<QLineEdit>(*form, "EditSetName")->setText(QStringLiteral("Komma"));
            QTest::mouseClick(Child<QPushButton>(*form, "BitBtnSave"), Qt::LeftButton);
            QCOMPARE(TWavelengthSetFile(File()).Wavelengths(1), (std::vector<double>{404.656, 500.5}));
            // The file keeps the decimal point whatever the locale, so it reads the same for every
            // user.
            QVERIFY(kv::ReadFileBytes(File()).find("w1=404.656\r\n") != std::string::npos);
        }
        QLocale::setDefault(before);
    }

    void findRowFindsTheLastMatchIgnoringCase() {
        QTableWidget grid(3, 2);
        for (int r = 0; r < 3; ++r) grid.setItem(r, 0, new QTableWidgetItem(QStringList{"Hg", "Ar", "hg"}[r]));
        // "Hg" in row 0 and "hg" in row 2 both match "HG"; the later row wins.
        QCOMPARE(TFrmWavCalibSetup::FindRow(QStringLiteral("HG"), grid, 0), 2);
        QCOMPARE(TFrmWavCalibSetup::FindRow(QStringLiteral("ar"), grid, 0), 1);
        QCOMPARE(TFrmWavCalibSetup::FindRow(QStringLiteral("Ne"), grid, 0), -1);
        // Column 1 was never filled, so every cell there reads as empty and the last row is
        // returned.
        QCOMPARE(TFrmWavCalibSetup::FindRow(QString(), grid, 1), 2);
    }

    void exitCloses() {
        auto form = Open();
        QTest::mouseClick(Child<QPushButton>(*form, "BitBtnClose"), Qt::LeftButton);
        // The button rejects the dialog, which only hides it; the object lives until the pointer
        // goes.
        QVERIFY(!form->isVisible());
    }
};

} // namespace lumeris

// Supplies main with an application object and runs the private slots as tests. The .moc file is
// included because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(lumeris::TestWavCalibSetup)
#include "test_wav_calib_setup.moc"
