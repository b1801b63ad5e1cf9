// The three coefficient viewers as the user works them, on the offscreen
// platform, over a spectrometer on the fake library.
#include "accessible_actions.h"
#include "frame_editable.h"
#include "frm_aic_cal_coeff_viewer.h"
#include "frm_etc_cal_coeff_viewer.h"
#include "frm_wav_cal_viewer.h"
#include "kv_text_files.h"
#include "tool_session.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace lumeris {

using namespace test;
namespace fs = std::filesystem;

namespace {

std::string Golden(const char *Name) { return kv::ReadFileBytes(fs::path(LUMERIS_TEST_DATA_DIR) / Name); }

// Clicks a coefficient's value, types Text and presses Enter.
void EditValue(TFrmWavCalViewer &W, const char *Name, const QString &Text) {
    // The press reaches the viewer's event filter, which opens the shared editor over this
    // coefficient. For Name "A1" the label looked up is "LabelA1".
    QTest::mouseClick(Child<QLabel>(W, (std::string("Label") + Name).c_str()), Qt::LeftButton);
    auto &edit = *Child<QLineEdit>(W, "Edit");
    // Replaces the old value that EditCoefficient copied in; typing key by key would add nothing
    // to what these tests check.
    edit.setText(Text);
    QTest::keyClick(&edit, Qt::Key_Return);
}

} // namespace

// Qt Test runs each private slot as a test. Every slot builds its own ToolSession and viewer, so
// no coefficient, message or dialog answer carries over and the order of the slots does not
// matter.
class TestCoefficientViewers : public QObject {
    Q_OBJECT

  private slots:
    void aicViewerShowsAndExportsTheCoefficients();
    void aicViewerWithoutACalibrationShowsHeadingsOnly();
    void etcViewerShowsAndExportsTheCoefficients();
    void wavelengthViewerWithoutACalibration();
    void anEditThatIsNoFiniteNumberIsRefused();
    void anUnchangedPostIsNoChange();
    void escapeCancelsTheOneEditAndKeepsTheOthers();
    void aChangedValueIsSavedAfterAsking();
    void aFailedSaveIsReportedAndTheDialogStays();
};

void TestCoefficientViewers::aicViewerShowsAndExportsTheCoefficients() {
    ToolSession s(4);
    s.Quellan.ModuleNo = "LYN-2048E";
    // The calibration has to be in place before the viewer is shown. Its four coefficients account
    // for the four grid rows expected below.
    QCOMPARE(s.S().SetAICCalPara({true, 1, {0.5, 1.25e-6, 320.5, -2}}), 0);
    TFrmAICCalCoeffViewer w(s.Ctx, &s.S(), s.Files, s.G.DataPath);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Korvane Spectrometer AIC Viewer"));
    QCOMPARE(Child<QLabel>(w, "LabelUnit")->text(), QStringLiteral("mW/(cm^2*nm)"));
    const auto &grid = *Child<QTableWidget>(w, "GridViewer");
    QCOMPARE(grid.rowCount(), 4);
    // Row 1 is the second coefficient, 1.25e-6. The text has a capital E and no padding zero in
    // the exponent, so a plain printf-style "1.25e-06" would fail here.
    QCOMPARE(grid.item(1, 1)->text(), QStringLiteral("1.25E-6"));
    QCOMPARE(UnnamedControls(w), QStringList());
    KeepPicture(w, QStringLiteral("aic_coefficient_viewer.png"));
    const fs::path file = s.Folder.Work / "aic.txt";
    s.Files.Answer = file;
    QTest::mouseClick(Child<QPushButton>(w, "BtnSave"), Qt::LeftButton);
    QCOMPARE(s.Files.Requests.size(), std::size_t{1});
    QCOMPARE(s.Files.Requests[0].Filters, QStringList{"Text files (*.txt *.TXT)"});
    QCOMPARE(s.Files.Requests[0].DefaultSuffix, QStringLiteral("txt"));
    // Compares the whole file with the stored one, so a change in layout or number format fails as
    // well as a wrong value.
    QCOMPARE(kv::ReadFileBytes(file), Golden("aic_coefficients.txt"));
    QTest::mouseClick(Child<QPushButton>(w, "BtnClose"), Qt::LeftButton);
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

void TestCoefficientViewers::aicViewerWithoutACalibrationShowsHeadingsOnly() {
    ToolSession s(4);
    TFrmAICCalCoeffViewer w(s.Ctx, &s.S(), s.Files, s.G.DataPath);
    w.show();
    QCOMPARE(Child<QTableWidget>(w, "GridViewer")->rowCount(), 0);
    // The column headings must be there even with no rows, while the unit is empty and saving is
    // disabled.
    QCOMPARE(Child<QTableWidget>(w, "GridViewer")->horizontalHeaderItem(1)->text(), QStringLiteral("Coeff"));
    QVERIFY(Child<QLabel>(w, "LabelUnit")->text().isEmpty());
    QVERIFY(!Child<QPushButton>(w, "BtnSave")->isEnabled());
    // The second case: no spectrometer object at all, which the viewer must survive with the same
    // empty grid.
    TFrmAICCalCoeffViewer none(s.Ctx, nullptr, s.Files, s.G.DataPath);
    none.show();
    QCOMPARE(Child<QTableWidget>(none, "GridViewer")->rowCount(), 0);
}

void TestCoefficientViewers::etcViewerShowsAndExportsTheCoefficients() {
    ToolSession s;
    s.Quellan.ModuleNo = "LYN-2048E";
    s.Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    // The fake library's ETC data is set first, so the new spectrometer is built with it already
    // there. The explicit reset matters too: plain assignment would construct the new object while
    // the old one still existed.
    s.G.Spectrometer.reset();
    s.G.Spectrometer = std::make_unique<TSpectrometer>(
        1, TDevice{0, 0, 0, s.Quellan.ModuleNo, s.Quellan.SerialNo},
        TSpectrometerEnv{s.Quellan, [](unsigned, std::intptr_t) {}, s.G.RefDrkFileCtrl, s.G.AppDataPath});
    TFrmETCCalCoeffViewer w(s.Ctx, &s.S(), s.Files, s.G.DataPath);
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Korvane Spectrometer ETC Cal.Coeff.Viewer"));
    QCOMPARE(Child<QLineEdit>(w, "EditSlope")->text(), QStringLiteral("0.2"));
    const auto &grid = *Child<QTableWidget>(w, "GridViewer");
    // Three coefficients plus the heading column. Column 3 therefore holds C2, whose value
    // -9.92e-4 is written out as -0.000992 rather than with an exponent.
    QCOMPARE(grid.columnCount(), 4);
    QCOMPARE(grid.item(0, 3)->text(), QStringLiteral("C2"));
    QCOMPARE(grid.item(1, 3)->text(), QStringLiteral("-0.000992"));
    // Assistive tools read each value with the coefficient's name and the
    // row's, though the headers stay hidden.
    QAccessibleTableInterface *table = Accessible(*Child<QTableWidget>(w, "GridViewer")).tableInterface();
    QVERIFY(table);
    QAccessibleTableCellInterface *cell = table->cellAt(1, 3)->tableCellInterface();
    // Header cells are made for the caller, who hands them to the cache to be deleted.
    QAccessibleInterface *column = cell->columnHeaderCells().front();
    QAccessibleInterface *row = cell->rowHeaderCells().front();
    // Both names are copied into strings before the loop below deletes the interfaces; reading
    // them afterwards would use freed objects.
    const QString columnName = column->text(QAccessible::Name);
    const QString rowName = row->text(QAccessible::Name);
    for (QAccessibleInterface *header : {column, row})
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(header));
    QCOMPARE(columnName, QStringLiteral("C2"));
    QCOMPARE(rowName, QStringLiteral("Coeff"));
    QVERIFY(grid.horizontalHeader()->isHidden());
    QCOMPARE(UnnamedControls(w), QStringList());
    KeepPicture(w, QStringLiteral("etc_coefficient_viewer.png"));
    const fs::path file = s.Folder.Work / "etc.txt";
    s.Files.Answer = file;
    QTest::mouseClick(Child<QPushButton>(w, "BtnSaveToText"), Qt::LeftButton);
    QCOMPARE(kv::ReadFileBytes(file), Golden("etc_coefficients.txt"));
}

void TestCoefficientViewers::wavelengthViewerWithoutACalibration() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    QCOMPARE(w.windowTitle(), QStringLiteral("Calibration Coefficients"));
    QStringList values;
    // The order is that of the indexes EditCoefficient takes, A0 to A3 and then B0 to B3, so the
    // defaults put a 1 at positions 0 and 4.
    for (const char *name : {"LabelA0", "LabelA1", "LabelA2", "LabelA3", "LabelB0", "LabelB1", "LabelB2", "LabelB3"})
        values << Child<QLabel>(w, name)->text();
    QCOMPARE(values, (QStringList{"1", "0", "0", "0", "1", "0", "0", "0"}));
    QVERIFY(!Child<TFrameEditable>(w, "FrameEditable")->isVisible());
    QCOMPARE(UnnamedControls(w), QStringList());
    // Assistive tools read each value with its name, on the label and on the
    // panel that takes the focus.
    QCOMPARE(Accessible(*Child<QLabel>(w, "LabelA0")).text(QAccessible::Name), QStringLiteral("A0: 1"));
    QCOMPARE(Accessible(*Child<QWidget>(w, "PanelB1")).text(QAccessible::Name), QStringLiteral("B1: 0"));
    // The panel is a value that a press edits, as a click does.
    QCOMPARE(Accessible(*Child<QWidget>(w, "PanelA2")).role(), QAccessible::Button);
    // The press action calls EditCoefficient(2), the same entry a mouse click uses, so the editor
    // must open holding A2's current text, "0".
    QVERIFY(DoAccessibleAction(*Child<QWidget>(w, "PanelA2"), QAccessibleActionInterface::pressAction()));
    QVERIFY(Child<TFrameEditable>(w, "FrameEditable")->isVisible());
    QCOMPARE(Child<QLineEdit>(w, "Edit")->text(), QStringLiteral("0"));
    // This is the editor's own cancel button, not the dialog's BitBtnCancel: it ends the edit and
    // leaves the viewer open for the next one.
    QTest::mouseClick(Child<QToolButton>(w, "BtnCancel"), Qt::LeftButton);
    KeepPicture(w, QStringLiteral("wavelength_viewer.png"));
    EditValue(w, "A1", QStringLiteral("0.25"));
    QCOMPARE(Accessible(*Child<QLabel>(w, "LabelA1")).text(QAccessible::Name), QStringLiteral("A1: 0.25"));
    // A posted value goes through ShowCoefficient, which sets the label and the panel's accessible
    // name together. Checking both catches one of them going stale.
    QCOMPARE(Accessible(*Child<QWidget>(w, "PanelA1")).text(QAccessible::Name), QStringLiteral("A1: 0.25"));
}

void TestCoefficientViewers::anEditThatIsNoFiniteNumberIsRefused() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    // "NAN" and "inf" are words many number parsers take, and "1,5" uses a decimal comma; all must
    // be refused like plain text. The editor stays open after a refusal, and the next click on the
    // label restarts the edit from the unchanged "0".
    for (const char *bad : {"abc", "NAN", "inf", "1,5"}) EditValue(w, "A2", QString::fromLatin1(bad));
    QCOMPARE(s.Messages.Errors.size(), std::size_t{4});
    // The name in the message comes from Editing_, here index 2, so it also shows that the refusal
    // left the right coefficient under edit.
    QCOMPARE(s.Messages.Errors.front(), std::string("The value \"abc\" of A2 is not a finite number."));
    QVERIFY(Child<TFrameEditable>(w, "FrameEditable")->isVisible()); // still editing
    QCOMPARE(Child<QLabel>(w, "LabelA2")->text(), QStringLiteral("0"));
    // Changed_ is set in Posted, which refused text does not get to.
    QVERIFY(!w.Changed());
    KeepPicture(w, QStringLiteral("wavelength_viewer_editing.png"));
    QTest::mouseClick(Child<QToolButton>(w, "BtnCancel"), Qt::LeftButton);
    QVERIFY(!Child<TFrameEditable>(w, "FrameEditable")->isVisible());
    QVERIFY(Child<QLineEdit>(w, "Edit")->text().isEmpty());
}

void TestCoefficientViewers::anUnchangedPostIsNoChange() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    // B0 already reads "1". Posted compares the texts, finds them equal and leaves Changed_ false.
    EditValue(w, "B0", QStringLiteral("1"));
    QVERIFY(!w.Changed());
    QTest::mouseClick(Child<QPushButton>(w, "BitBtnOK"), Qt::LeftButton);
    // With nothing changed, OK takes the reject path before the question is built, hence a
    // Rejected result, no dialog shown and no save call.
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QVERIFY(s.Dialogs.Shown.isEmpty());
    QVERIFY(!s.Quellan.Called("SaveDeviceSpectrometerWavCalPara"));
}

void TestCoefficientViewers::escapeCancelsTheOneEditAndKeepsTheOthers() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    // QApplication::focusWidget() returns null while no window of the application is active, so
    // the focus checks below depend on this wait.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    EditValue(w, "A1", QStringLiteral("0.25"));
    QTest::mouseClick(Child<QLabel>(w, "LabelA2"), Qt::LeftButton);
    auto &edit = *Child<QLineEdit>(w, "Edit");
    edit.setText(QStringLiteral("7"));
    // The editor has to consume this Escape. If it went on to the dialog, QDialog would close and
    // the A1 edit would be lost with it.
    QTest::keyClick(&edit, Qt::Key_Escape);
    QVERIFY(w.isVisible());
    QVERIFY(!Child<TFrameEditable>(w, "FrameEditable")->isVisible());
    QCOMPARE(Child<QLabel>(w, "LabelA2")->text(), QStringLiteral("0"));
    QCOMPARE(Child<QLabel>(w, "LabelA1")->text(), QStringLiteral("0.25"));
    // Cancelling A2 does not reset the flag: A1's posted 0.25 is still waiting to be saved.
    QVERIFY(w.Changed());
    // The keyboard is back on the value whose edit was dropped.
    QCOMPARE(QApplication::focusWidget(), Child<QWidget>(w, "PanelA2"));
    // A second Escape, outside an edit, closes the dialog as before.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

void TestCoefficientViewers::aChangedValueIsSavedAfterAsking() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    // Ten decimals, so that rounding to the usual six digits on the way from text to device would
    // show in the saved value.
    EditValue(w, "A1", QStringLiteral("0.2471234567"));
    QVERIFY(w.Changed());
    QCOMPARE(Child<QLabel>(w, "LabelA1")->text(), QStringLiteral("0.2471234567"));
    QString question;
    // Stands in for the user at the save question. The cast to a reference throws if a dialog
    // other than a message box is shown, so a wrong dialog cannot pass unnoticed.
    s.Dialogs.Answer = [&](QDialog &D) {
        question = dynamic_cast<QMessageBox &>(D).text();
        return int(QMessageBox::Ok);
    };
    QTest::mouseClick(Child<QPushButton>(w, "BitBtnOK"), Qt::LeftButton);
    QCOMPARE(question, QStringLiteral("Made Changes to these coefficiencies?"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // All eight coefficients are sent, not just the edited one: A0 to A3 come first, so the new A1
    // is at index 1 and the rest keep their defaults.
    QCOMPARE(s.Quellan.LastSavedWavCoefs, (std::vector<double>{1, 0.2471234567, 0, 0, 1, 0, 0, 0}));
    QVERIFY(s.Messages.Errors.empty());
}

void TestCoefficientViewers::aFailedSaveIsReportedAndTheDialogStays() {
    ToolSession s;
    TFrmWavCalViewer w(s.Ctx, &s.S());
    w.show();
    EditValue(w, "B3", QStringLiteral("-1.5E-9"));
    // The dialog counts a save as done when the result is 1; the -1 set here makes it report an
    // error and return without accepting.
    s.Quellan.SaveResult = -1;
    s.Dialogs.Answer = [](QDialog &) { return int(QMessageBox::Ok); };
    QTest::mouseClick(Child<QPushButton>(w, "BitBtnOK"), Qt::LeftButton);
    QCOMPARE(s.Messages.Errors, std::vector<std::string>{"Save Wavelength Calib Para Error"});
    QVERIFY(w.isVisible());
    // Changed_ survives the failed save, so a second OK asks again. Answering Cancel this time
    // rejects the dialog, which shows that the user can still leave.
    s.Dialogs.Answer = [](QDialog &) { return int(QMessageBox::Cancel); };
    QTest::mouseClick(Child<QPushButton>(w, "BitBtnOK"), Qt::LeftButton);
    QCOMPARE(w.result(), int(QDialog::Rejected));
}

} // namespace lumeris

// Supplies main() with a QApplication, which the widgets need. Because the Q_OBJECT class is
// defined in a source file, its moc output has to be included after it.
QTEST_MAIN(lumeris::TestCoefficientViewers)
#include "test_coefficient_viewers.moc"
