// The smoothing forms as the user works them, on the offscreen platform:
// the parameter frames, the settings dialog and the smoothing window with
// its history, menu, apply and save.
#include "accessible_actions.h"
#include "artefacts.h"
#include "chart.h"
#include "fake_quellan.h"
#include "frm_data_smooth.h"
#include "frm_sg_settings.h"
#include "frm_smooth_display.h"
#include "gui_fakes.h"
#include "kv_text_files.h"
#include "smoothing.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace lumeris {
namespace {

namespace fs = std::filesystem;
using test::FakeQuellan;
using test::FakeShell;
using test::FakeUserMessages;
using test::ScriptedDialogs;

// Records what an apply hands over. The call count tells a declined or refused apply, which leaves
// it as it was, from one that delivered the same data twice.
class FakeReceiver final : public ISmoothDataReceiver {
  public:
    void ReplaceData(const kv::T1DRealArray &Data, int Kind) override {
        Data_ = Data;
        Kind_ = Kind;
        ++Calls;
    }
    kv::T1DRealArray Data_;
    int Kind_ = -1;
    int Calls = 0;
};

// Finds a widget or action by object name and aborts the run when there is none, so callers use
// the result without a null check. Renaming a child in a form therefore breaks these tests at run
// time, not at compile time.
template <class W> W *Child(const QObject &Parent, const char *Name) {
    W *w = Parent.findChild<W *>(QLatin1String(Name));
    if (!w) qFatal("no child %s", Name);
    return w;
}

// A source of Gaussian lines on a dark level with a little noise.
kv::T1DRealArray LineSource() {
    kv::T1DRealArray v(512);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const double x = static_cast<double>(i);
        v[i] = 500 + 8000 * std::exp(-0.5 * std::pow((x - 150) / 4, 2)) +
               5000 * std::exp(-0.5 * std::pow((x - 340) / 6, 2)) + 80 * std::sin(2.7 * x);
    }
    return v;
}

} // namespace

class TestSmoothingForms : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<TFrmSmoothDisplay> OpenWindow(TSmoothSetting &Setting) {
        auto w = std::make_unique<TFrmSmoothDisplay>(Ctx, Setting, Folder.Work, &Receiver, nullptr);
        // The window frees itself on closing, but here the unique_ptr owns it; with the attribute
        // left on, a close would end in a second delete.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        // The window shares Source instead of copying it, so the array is a member that outlives
        // the window, and a later change to it is seen by the open window.
        w->SetSource(Source, QStringLiteral("Raw Data"), dkRaw);
        w->show();
        return w;
    }
    // One text per history row, index and step name joined by a space, as in "0 BC-5".
    QStringList GridTexts(const TFrmSmoothDisplay &W) {
        const auto *grid = Child<QTableWidget>(W, "gridHistory");
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r) texts << grid->item(r, 0)->text() + u' ' + grid->item(r, 1)->text();
        return texts;
    }
    // Series 0 of the chart is the source and series 1 the smoothed curve, which is empty while
    // the history is.
    std::vector<double> SmoothedCurve(const TFrmSmoothDisplay &W) { return Child<Chart>(W, "chartsmooth")->SeriesY(1); }
    bool MenuEnabled(const TFrmSmoothDisplay &W) {
        bool all = true, none = true;
        for (const char *name : {"MenuRollBack", "MenuSaveAs", "MenuSaveAll", "MenuApply"}) {
            const bool on = Child<QAction>(W, name)->isEnabled();
            all = all && on;
            none = none && !on;
        }
        // The four actions must agree, or the run aborts. This helper does not suit a history
        // without a current row, where MenuSaveAll stays enabled while MenuApply is off.
        if (all == none) qFatal("menu items half enabled");
        return all;
    }
    void Select(TFrmSmoothDisplay &W, int Row) { Child<QTableWidget>(W, "gridHistory")->setCurrentCell(Row, 0); }

    test::WorkFolder Folder;
    FakeQuellan Quellan;
    FakeUserMessages Messages;
    ScriptedDialogs Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    // Built from the five members above, so it must stay below them: members are initialised in
    // the order of declaration.
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
    FakeReceiver Receiver;
    kv::T1DRealArray Source = LineSource();

  private slots:
    void init() {
        // The test framework calls init before each slot. The fakes are reset in place, not
        // replaced by new objects, because Ctx was built from these very members.
        Messages = {};
        Dialogs.Answer = nullptr;
        Dialogs.Shown.clear();
        Receiver = {};
        Source = LineSource();
    }

    void sgFrameLimitsTheDegreeByThePoints() {
        // The fields in order are the method, box car size, Savitzky-Golay points, polynomial
        // degree and FFT value.
        TSmoothSetting s{1, 3, 7, 5, 10};
        TFrmSGSettings frame(s);
        auto *points = Child<QSpinBox>(frame, "EditDataPoint");
        auto *degree = Child<QSpinBox>(frame, "EditSavGolay");
        QCOMPARE(degree->value(), 5);
        // The highest degree is the smaller of 5 and the points less one: 5 points give 4, 3
        // points give 2, which is also the lowest, and 15 points give 5. Lowering the limit pulls
        // the shown degree down, and the setting follows.
        points->setValue(5);
        QCOMPARE(degree->maximum(), 4);
        QCOMPARE(s.SGPolyDegree, 4);
        points->setValue(3);
        QCOMPARE(degree->minimum(), 2);
        QCOMPARE(degree->maximum(), 2);
        QCOMPARE(s.SGDataPoints, 3);
        QCOMPARE(s.SGPolyDegree, 2);
        points->setValue(15);
        degree->setValue(5);
        QCOMPARE(s.SGPolyDegree, 5);
        QCOMPARE(degree->maximum(), 5);
        // Created on a setting it cannot show: mended at once.
        TSmoothSetting stored{1, 3, 3, 3, 10};
        TFrmSGSettings mended(stored);
        // Three points allow no degree above 2, so the constructor alone lowers the stored 3,
        // before any edit.
        QCOMPARE(stored.SGPolyDegree, 2);
    }

    void windowSizeEditsTakeOddValuesOnly() {
        TSmoothSetting s{0, 5, 7, 3, 10};
        TFrmDataSmooth dialog(s);
        dialog.show();
        auto *box = Child<QSpinBox>(dialog, "EditBoxCarLevel");
        box->setFocus();
        // With the old text selected, the typed 8 replaces the 5 instead of being added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("8"));
        // Enter ends the edit, and only then is the even text rounded up. Real keys are needed
        // here, since setValue would go past validate and fixup.
        QTest::keyClick(box, Qt::Key_Enter);
        QCOMPARE(box->value(), 9);
        QCOMPARE(s.BoxCarSize, 9);
        box->stepBy(1);
        QCOMPARE(s.BoxCarSize, 11);
        // Set through the accessibility interface: odd as well.
        QVERIFY(test::SetAccessibleValue(*box, 6));
        QCOMPARE(box->value(), 7);
        QCOMPARE(s.BoxCarSize, 7);
        QCOMPARE(test::Accessible(*box).valueInterface()->currentValue().toInt(), 7);
        // 40 lies above the range and ends at 15, the largest window. That bound is itself odd, so
        // clamping after the rounding cannot bring back an even value.
        QVERIFY(test::SetAccessibleValue(*box, 40));
        QCOMPARE(s.BoxCarSize, 15);
        TFrmSGSettings frame(s);
        auto *points = Child<QSpinBox>(frame, "EditDataPoint");
        QVERIFY(test::SetAccessibleValue(*points, 10));
        QCOMPARE(points->value(), 11);
        QCOMPARE(s.SGDataPoints, 11);
    }

    // Two kinds of edit are kept apart: parameters go into the setting at once, while the method
    // stays with the radio buttons until BtnSet. So s.Method is still 0 while the FFT frame is
    // shown, and the box car size of 7 survives Cancel.
    void settingsDialogSetsTheMethodOnlyOnSet() {
        TSmoothSetting s{0, 5, 7, 3, 10};
        TFrmDataSmooth dialog(s);
        dialog.show();
        auto *frames = Child<QStackedWidget>(dialog, "SmoothFrames");
        auto *settings = Child<QGroupBox>(dialog, "gbSettings");
        QVERIFY(Child<QRadioButton>(dialog, "rbBoxCar")->isChecked());
        QCOMPARE(settings->title(), QStringLiteral("BoxCar(Moving Average) Settings"));
        Child<QSpinBox>(dialog, "EditBoxCarLevel")->setValue(7);
        Child<QRadioButton>(dialog, "rbFFT")->click();
        QCOMPARE(settings->title(), QStringLiteral("FFT Settings"));
        QCOMPARE(frames->currentWidget()->objectName(), QStringLiteral("FrmFFTSettings"));
        // The accessibility interface's "Toggle" chooses a method as a click does.
        QVERIFY(test::AccessibleToggle(*Child<QRadioButton>(dialog, "rbSavitzkyGolay")));
        QCOMPARE(frames->currentWidget()->objectName(), QStringLiteral("FrmSGSettings"));
        QVERIFY(test::AccessibleToggle(*Child<QRadioButton>(dialog, "rbFFT")));
        QCOMPARE(settings->title(), QStringLiteral("FFT Settings"));
        QCOMPARE(s.Method, 0);
        test::KeepPicture(dialog, QStringLiteral("smoothing_settings_dialog.png"));
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnCancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(s.Method, 0);
        // The parameters are in the setting either way.
        QCOMPARE(s.BoxCarSize, 7);

        // The same dialog object is shown again. It must take the method from the setting anew, or
        // the FFT choice dropped by Cancel would still be checked.
        dialog.show();
        QVERIFY2(Child<QRadioButton>(dialog, "rbBoxCar")->isChecked(), "shows the setting again");
        Child<QRadioButton>(dialog, "rbSavitzkyGolay")->click();
        QCOMPARE(settings->title(), QStringLiteral("Savitzky-Golay Settings"));
        QTest::mouseClick(Child<QPushButton>(dialog, "BtnSet"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(s.Method, 1);
    }

    void stepsChainRollBackAndUndo() {
        TSmoothSetting s{0, 5, 7, 3, 10};
        auto w = OpenWindow(s);
        QCOMPARE(w->windowTitle(), QStringLiteral("Raw Data Smooth"));
        QVERIFY(!MenuEnabled(*w));
        auto *smooth = Child<QToolButton>(*w, "tbtnSmooth");
        for (int i = 0; i < 3; ++i) QTest::mouseClick(smooth, Qt::LeftButton);
        QCOMPARE(GridTexts(*w), (QStringList{"0 BC-5", "1 BC-5", "2 BC-5"}));
        QVERIFY(MenuEnabled(*w));
        kv::T1DRealArray thrice = Source;
        // Each step works on the result of the one before, so three clicks must equal three passes
        // over one array. The call takes the size less one, 511 for these 512 points.
        for (int i = 0; i < 3; ++i) BoxCarSmooth(thrice, static_cast<int>(thrice.size()) - 1, 5);
        QCOMPARE(SmoothedCurve(*w), thrice);
        QCOMPARE(Child<QTableWidget>(*w, "gridHistory")->item(1, 1)->toolTip(),
                 QStringLiteral("Smooth Type:BoxCar; BoxSize: 5"));
        test::KeepPicture(*w, QStringLiteral("smoothing_window.png"));

        // Rolling back keeps the selected entry and drops those after it: from 0, 1 and 2 only 0
        // remains, and its data becomes the curve drawn.
        Select(*w, 0);
        Child<QAction>(*w, "MenuRollBack")->trigger();
        QCOMPARE(GridTexts(*w), QStringList{"0 BC-5"});
        QCOMPARE(SmoothedCurve(*w), w->Session().History()[0].Data);
        // Undoing the last remaining entry empties the history, so the menu goes off and the
        // smoothed curve is cleared.
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnUndoSmooth"), Qt::LeftButton);
        QVERIFY(GridTexts(*w).isEmpty());
        QVERIFY(!MenuEnabled(*w));
        QVERIFY(SmoothedCurve(*w).empty());
        QCOMPARE(Child<Chart>(*w, "chartsmooth")->SeriesY(0), Source); // the source stays drawn
        QTest::mouseClick(smooth, Qt::LeftButton);
        kv::T1DRealArray once = Source;
        BoxCarSmooth(once, static_cast<int>(once.size()) - 1, 5);
        QCOMPARE(w->Session().History()[0].Data, once); // from the source again
    }

    void doubleClickShowsAnEntryAndTheMenuNamesTheSelection() {
        TSmoothSetting s{2, 5, 7, 3, 60};
        auto w = OpenWindow(s);
        auto *smooth = Child<QToolButton>(*w, "tbtnSmooth");
        QTest::mouseClick(smooth, Qt::LeftButton);
        QTest::mouseClick(smooth, Qt::LeftButton);
        auto *grid = Child<QTableWidget>(*w, "gridHistory");
        // The signal is emitted directly, with column 1 to show that only the row matters. Viewing
        // entry 0 changes the curve but, unlike a roll back, leaves both entries in place.
        emit grid->cellDoubleClicked(0, 1);
        QCOMPARE(SmoothedCurve(*w), w->Session().History()[0].Data);
        QCOMPARE(w->Session().Count(), 2);

        auto *menu = Child<QMenu>(*w, "popMenuGridHistory");
        Select(*w, 1);
        // Sending aboutToShow by hand lets the menu prepare its captions for the current row
        // without being opened.
        emit menu->aboutToShow();
        QCOMPARE(Child<QAction>(*w, "MenuSaveAs")->text(), QStringLiteral("Save Smooth Data (1) As..."));
        QCOMPARE(Child<QAction>(*w, "MenuRollBack")->text(), QStringLiteral("Roll back to Smooth History at Index: 1"));
        QCOMPARE(Child<QAction>(*w, "MenuApply")->text(), QStringLiteral("Apply Smooth Data (1) To Source Data"));
        // Cell -1, -1 leaves no current row, so the captions lose their index. Applying needs a
        // selected entry and is disabled; saving all takes the whole history and stays enabled.
        grid->setCurrentCell(-1, -1);
        emit menu->aboutToShow();
        QCOMPARE(Child<QAction>(*w, "MenuRollBack")->text(), QStringLiteral("Roll Back To..."));
        QVERIFY(!Child<QAction>(*w, "MenuApply")->isEnabled());
        QVERIFY(Child<QAction>(*w, "MenuSaveAll")->isEnabled());
    }

    void methodBoxChangesTheGlobalSetting() {
        TSmoothSetting s{0, 5, 7, 3, 40};
        auto w = OpenWindow(s);
        auto *type = Child<QComboBox>(*w, "cmbSmoothType");
        QCOMPARE(type->currentIndex(), 0);
        // Here the choice reaches the setting at once, unlike in the settings dialog, where it
        // waits for BtnSet.
        type->setCurrentIndex(2);
        QCOMPARE(s.Method, 2);
        QCOMPARE(Child<QStackedWidget>(*w, "SmoothFrames")->currentWidget()->objectName(),
                 QStringLiteral("FrmFFTSettings"));
        Child<QSpinBox>(*w, "EditFFT")->setValue(75);
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnSmooth"), Qt::LeftButton);
        QCOMPARE(GridTexts(*w), QStringList{"0 FFT-75"});
        type->setCurrentIndex(1);
        test::KeepPicture(*w, QStringLiteral("smoothing_window_sg.png"));
    }

    void applyAsksThenWritesTheSelectedStepBack() {
        TSmoothSetting s{1, 5, 7, 3, 40};
        auto w = OpenWindow(s);
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnSmooth"), Qt::LeftButton);
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnSmooth"), Qt::LeftButton);
        // Entry 0 is selected because it is not the newest: the comparison below would fail if
        // apply took the last step instead of the selected one.
        Select(*w, 0);
        auto *apply = Child<QAction>(*w, "MenuApply");

        Dialogs.Answer = [](QDialog &) { return int(QMessageBox::No); };
        apply->trigger();
        QCOMPARE(Dialogs.Shown, QStringList{"ApplyQuestion"});
        QCOMPARE(Receiver.Calls, 0);

        // The question is checked inside the answer, while the box is at hand. It uses qFatal
        // because QVERIFY returns without a value, which a lambda returning int cannot do.
        Dialogs.Answer = [](QDialog &D) {
            const auto *box = qobject_cast<QMessageBox *>(&D);
            if (!box || !box->text().startsWith(u"This Action will REPLACE")) qFatal("wrong question");
            return int(QMessageBox::Yes);
        };
        apply->trigger();
        QCOMPARE(Receiver.Calls, 1);
        QCOMPARE(Receiver.Data_, w->Session().History()[0].Data);
        QCOMPARE(Receiver.Kind_, int(dkRaw));
        QCOMPARE(w->Session().Count(), 2);
        QVERIFY(Messages.Informations.empty());

        // The window sees the shared array shrink to 511 values while its entries still hold 512.
        // Apply then leaves the receiver alone and gives a message, although the answer is still
        // Yes.
        Source.pop_back();
        apply->trigger();
        QCOMPARE(Receiver.Calls, 1);
        QCOMPARE(Messages.Informations, std::vector<std::string>{SmoothMismatchMessage});
    }

    void saveAllWritesTheChosenFileAsCsv() {
        TSmoothSetting s{0, 3, 7, 3, 50};
        auto w = OpenWindow(s);
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnSmooth"), Qt::LeftButton);
        s.Method = 2;
        QTest::mouseClick(Child<QToolButton>(*w, "tbtnSmooth"), Qt::LeftButton);
        // The name is chosen with .txt, yet the data must land in result.csv: the extension is
        // replaced, and no file appears under the chosen name.
        const fs::path chosen = Folder.Work / "result.txt";
        QString startFolder;
        Dialogs.Answer = [&](QDialog &D) {
            // The cast to a reference throws when another kind of dialog is shown, so no null
            // check is needed.
            auto &files = dynamic_cast<QFileDialog &>(D);
            startFolder = files.directory().absolutePath();
            files.selectFile(QString::fromStdString(chosen.string()));
            return int(QDialog::Accepted);
        };
        Child<QAction>(*w, "MenuSaveAll")->trigger();
        QCOMPARE(Dialogs.Shown, QStringList{"DialogSaveData"});
        // Both paths go through QDir so that they are compared in the same form. No file has been
        // saved yet, so the dialog starts in the folder given to the constructor.
        QCOMPARE(startFolder, QDir(QString::fromStdString(Folder.Work.string())).absolutePath());
        QVERIFY(!fs::exists(chosen));
        QCOMPARE(kv::ReadFileBytes(Folder.Work / "result.csv"), w->Session().AllEntriesCsv());

        // One entry, into a folder that cannot be written: the error is shown.
        Select(*w, 1);
        // The folder "missing" does not exist, and saving must not create it: the write fails and
        // ends as exactly one error message.
        Dialogs.Answer = [&](QDialog &D) {
            dynamic_cast<QFileDialog &>(D).selectFile(
                QString::fromStdString((Folder.Work / "missing" / "one").string()));
            return int(QDialog::Accepted);
        };
        Child<QAction>(*w, "MenuSaveAs")->trigger();
        QCOMPARE(Messages.Errors.size(), std::size_t{1});
        QVERIFY(!fs::exists(Folder.Work / "missing"));
    }

    void emptySourceGivesTheGeneralCaption() {
        TSmoothSetting s{0, 3, 7, 3, 50};
        // Lives on the stack, which works because it is not closed here and has no owner that
        // would delete it. The null receiver is allowed as well.
        TFrmSmoothDisplay w(Ctx, s, Folder.Work, nullptr, nullptr);
        const kv::T1DRealArray empty;
        w.SetSource(empty, QStringLiteral("Absorbance Data"), dkAbsorbance);
        // With no data the given title is left out: "Absorbance Data" does not appear, whereas the
        // filled source above gave "Raw Data Smooth".
        QCOMPARE(w.windowTitle(), QStringLiteral("Data Smooth"));
        QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    }
};

} // namespace lumeris

// Makes the application object and runs the private slots. The moc file is included after it
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same unit.
QTEST_MAIN(lumeris::TestSmoothingForms)
#include "test_smoothing_forms.moc"
