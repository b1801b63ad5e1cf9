// The GPIO, comment, CIE settings and reference/dark setup dialogs on a
// spectrometer object over the recording fake library.
#include "fake_quellan.h"
#include "qt_seams.h"
#include "form_ref_dark_setup.h"
#include "frm_cie_setting.h"
#include "frm_comment.h"
#include "gpio_form.h"
#include "gui_fakes.h"
#include "korvane_messages.h"
#include "kv_real_text.h"
#include "kv_text_files.h"
#include "spectrometer.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>

#include <fstream>
#include <memory>

using namespace lumeris;
using namespace lumeris::test;
namespace fs = std::filesystem;

namespace {

// A spectrometer object of Pixels pixels on the fake library, in a working
// folder of its own, with the fakes a form needs.
struct Device {
    // The pixel count goes into the fake before Make builds the spectrometer from it. Tests that
    // compare whole arrays ask for 3 or 4 pixels so that the expected values can be written out.
    explicit Device(int Pixels = 2048) {
        Quellan.Property.PixelCount = Pixels;
        fs::create_directories(AppData);
        fs::create_directories(Data);
    }
    // A wavelength axis that runs from First to Last nm over the pixels.
    void UseAxis(double First, double Last) {
        Quellan.HasWavCal = true;
        // There is one step fewer than there are pixels, so the last pixel lands on Last: 360 to
        // 1000 nm over 2048 pixels gives 640 / 2047, about 0.3127 nm per pixel. A count of 1 would
        // divide by zero.
        const double step = (Last - First) / (Quellan.Property.PixelCount - 1);
        Quellan.WavCoefs = {First, step, 0, 0, 0, 0, 0, 0};
    }
    // Call this after the fake and its axis are set up, as the tests here do. A second call would
    // destroy the first spectrometer and leave references to it dangling.
    TSpectrometer &Make() {
        S = std::make_unique<TSpectrometer>(
            1, TDevice{0, 0, 0, Quellan.ModuleNo, Quellan.SerialNo},
            TSpectrometerEnv{Quellan, [](unsigned, std::intptr_t) {}, Settings, AppData});
        return *S;
    }

    // Declaration order matters here. Folder comes first because the two paths below are built
    // from it, and S comes last so that the spectrometer is destroyed before the fake library and
    // the settings it was given.
    WorkFolder Folder;
    fs::path AppData = Folder.Work / "AppData" / "";
    fs::path Data = Folder.Work / "Data";
    FakeQuellan Quellan;
    TSpectrometerRefDrkFileCtrl Settings;
    FakeUserMessages Messages;
    FakeDialogRunner Dialogs;
    FakeShell Shell;
    SystemClock Clock;
    AppContext Ctx{Quellan, Messages, Dialogs, Shell, Clock};
    // File dialogs run through the same fake runner as the other dialogs, so a test can answer
    // them with Dialogs.Play and read their names from Dialogs.Shown.
    QtFileDialogs Files{nullptr, Dialogs};
    std::unique_ptr<TSpectrometer> S;
};

// Searches the whole widget tree, not just direct children. A missing name or a wrong type ends
// the test program through qFatal, so callers use the result without a null check. The form keeps
// ownership of the child.
template <class T> T *Child(const QWidget &Form, const char *Name) {
    T *child = Form.findChild<T *>(QLatin1String(Name));
    if (!child) qFatal("no %s", Name);
    return child;
}

// Goes through QAbstractButton, so it serves push buttons, radio buttons and check boxes alike. Qt
// ignores click() on a disabled button, so a test that depends on the effect has to check that
// effect.
void Click(const QWidget &Form, const char *Name) { Child<QAbstractButton>(Form, Name)->click(); }

// Binary mode keeps the line ends exactly as the test wrote them, "\r\n" included. The temporary
// stream closes at the end of the statement, so the file is complete before a form reads it.
void WriteFile(const fs::path &Name, const std::string &Text) { std::ofstream(Name, std::ios::binary) << Text; }

// Every control of a form can be named by assistive technology.
void CheckAccessibleNames(const QWidget &Form) {
    for (QWidget *c : Form.findChildren<QWidget *>()) {
        // Names with "qt_" belong to Qt's own inner widgets, such as the line edit inside a spin
        // box. isVisibleTo asks whether the child would show if the form did, so controls on a tab
        // page that is not selected are passed over.
        if (c->objectName().startsWith("qt_") || !c->isVisibleTo(&Form)) continue;
        // Labels and plain panels are not counted as controls. The abstract base classes take in
        // check boxes, radio buttons, tool buttons and both kinds of spin box.
        const bool control = qobject_cast<QAbstractButton *>(c) || qobject_cast<QAbstractSpinBox *>(c) ||
                             qobject_cast<QLineEdit *>(c) || qobject_cast<QPlainTextEdit *>(c) ||
                             qobject_cast<QGroupBox *>(c) || qobject_cast<QToolBar *>(c) ||
                             qobject_cast<QTabWidget *>(c);
        if (!control) continue;
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(c);
        // A failure leaves this function but not the test that called it, which is marked as
        // failed and carries on. The object name in the message tells which control has no name.
        QVERIFY2(a && !a->text(QAccessible::Name).isEmpty(), qPrintable(c->objectName()));
    }
}

// A picture of the form for people to look at, when the build asks for them.
void KeepPicture(QWidget &Form, const char *Name) {
    // Without the variable, or with an empty one, the function returns before it shows anything,
    // so ordinary runs take no pictures. The folder has to exist already, because saving an image
    // does not create it.
    const QByteArray folder = qgetenv("KV_ARTEFACTS_DIR");
    if (folder.isEmpty()) return;
    Form.show();
    // The grab waits until the window system has really exposed the form. If that does not happen
    // in time the check fails and returns early, with the form still shown.
    QVERIFY(QTest::qWaitForWindowExposed(&Form));
    QVERIFY(Form.grab().save(QString::fromLocal8Bit(folder) + "/" + Name + ".png"));
    Form.hide();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in "_data"
// is not a test itself but supplies the rows for the slot of the same name. Q_OBJECT in a source
// file is why the .moc file is included at the end.
class TestToolDialogs : public QObject {
    Q_OBJECT

  private slots:
    void gpioConfigAndPorts_data();
    void gpioConfigAndPorts();
    void gpioWithoutOutputs();
    void commentDialog();
    void cieShowsTheStoredSettings();
    void cieIlluminantCodes_data();
    void cieIlluminantCodes();
    void cieRefusesACCTOutsideTheDaylightSeries();
    void cieRangesAndFullRange();
    void cieCancelAndNoSpectrometer();
    void refDarkTakesTheCurrentSpectrum();
    void refDarkSaveWithDefaultExtension();
    void refDarkLoadThenCancel();
    void refDarkRefusesBadFiles_data();
    void refDarkRefusesBadFiles();
    void refDarkCancelledFileDialog();
    void formsAsTheUserSeesThem();
};

void TestToolDialogs::gpioConfigAndPorts_data() {
    QTest::addColumn<QList<int>>("outputs"); // lines marked "Set As Output"
    QTest::addColumn<QList<int>>("high");    // output boxes checked
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("driven");
    QTest::newRow("lines 1 and 3") << QList<int>{1, 3} << QList<int>{1, 2, 3} << 0xFA << 0x05;
    QTest::newRow("all lines") << QList<int>{1, 2, 3, 4} << QList<int>{2, 4} << 0xF0 << 0x0A;
    QTest::newRow("line 4") << QList<int>{4} << QList<int>{4} << 0xF7 << 0x08;
}

void TestToolDialogs::gpioConfigAndPorts() {
    QFETCH(QList<int>, outputs);
    QFETCH(QList<int>, high);
    QFETCH(int, direction);
    QFETCH(int, driven);
    Device d;
    d.Quellan.GPIOInputs = 0x05;
    TSpectrometer &s = d.Make();
    // The log watch starts before the form exists, and the form lives in an inner block, so both
    // its creation and its destruction are in the log when the last two checks read it.
    LogWatch log;
    {
        TGPIOForm form(s);
        // The "Set As Output" boxes count from 0 while the lines count from 1, hence the
        // subtraction. The CheckBoxOut and CheckBoxIn names use the line number itself.
        for (int line : outputs)
            Child<QCheckBox>(form, qPrintable(QString("CheckGroupOutputItem%1").arg(line - 1)))->setChecked(true);
        // The output boxes become usable through this click, not through the marks alone, so the
        // configuration has to be set before the port.
        Click(form, "BtnSetGPIOConfig");
        QCOMPARE(int(d.S->GPIOConfig), direction);
        for (int line = 1; line <= 4; ++line) {
            auto *box = Child<QCheckBox>(form, qPrintable(QString("CheckBoxOut%1").arg(line)));
            QCOMPARE(box->isEnabled(), outputs.contains(line));
            // A box that is not an output may be checked: it is not driven.
            box->setChecked(high.contains(line) || !outputs.contains(line));
        }
        Child<QCheckBox>(form, "CheckBoxIn2")->setChecked(true);
        Click(form, "BtnSetGPIO");
        QCOMPARE(int(d.S->GPIOOut), driven);
        for (int line = 1; line <= 4; ++line)
            QCOMPARE(Child<QCheckBox>(form, qPrintable(QString("CheckBoxIn%1").arg(line)))->isChecked(),
                     line == 1 || line == 3);
        Click(form, "BtnOK");
        QCOMPARE(form.result(), 1);
    }
    // The first and last entries are compared rather than the whole log, so entries written in
    // between do not matter.
    QCOMPARE(log.Lines().front(), std::string("Create TGPIO."));
    QCOMPARE(log.Lines().back(), std::string("Destroy TGPIO."));
}

// No line checked: all inputs (255), no output box usable, and the port
// then drives nothing.
void TestToolDialogs::gpioWithoutOutputs() {
    Device d;
    TGPIOForm form(d.Make());
    for (int line = 1; line <= 4; ++line)
        QVERIFY(!Child<QCheckBox>(form, qPrintable(QString("CheckBoxOut%1").arg(line)))->isEnabled());
    Child<QCheckBox>(form, "CheckGroupOutputItem1")->setChecked(true);
    Click(form, "BtnSetGPIOConfig");
    Child<QCheckBox>(form, "CheckBoxOut2")->setChecked(true);
    Child<QCheckBox>(form, "CheckGroupOutputItem1")->setChecked(false);
    Click(form, "BtnSetGPIOConfig");
    QCOMPARE(int(d.S->GPIOConfig), 255);
    for (int line = 1; line <= 4; ++line)
        QVERIFY(!Child<QCheckBox>(form, qPrintable(QString("CheckBoxOut%1").arg(line)))->isEnabled());
    // A value other than 0 is planted first, so the 0 checked below can only come from the click.
    d.S->GPIOOut = 0x77;
    Click(form, "BtnSetGPIO");
    QCOMPARE(int(d.S->GPIOOut), 0);
}

void TestToolDialogs::commentDialog() {
    LogWatch log;
    {
        TFrmComment form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Korvane Spectrometer"));
        // The window has no close button, so the user leaves through the tool bar actions, which
        // set a definite result.
        QVERIFY(!(form.windowFlags() & Qt::WindowCloseButtonHint));
        auto *memo = Child<QPlainTextEdit>(form, "MemoComment");
        form.ShowLines({"first line", "", "third"}, true);
        QVERIFY(!memo->isReadOnly());
        // The empty line in the middle has to survive the round trip, since it is part of the
        // comment.
        QCOMPARE(form.Lines(), (std::vector<std::string>{"first line", "", "third"}));
        memo->setPlainText("one\ntwo\n");
        // A line break at the end does not count as one more empty line: "one\ntwo\n" gives two
        // lines, not three. A cleared memo likewise gives no lines, rather than a single empty
        // one.
        QCOMPARE(form.Lines(), (std::vector<std::string>{"one", "two"}));
        memo->clear();
        QVERIFY(form.Lines().empty());

        form.ShowLines({"from a file"}, false);
        QVERIFY(memo->isReadOnly());
        QCOMPARE(memo->toPlainText(), QStringLiteral("from a file"));

        // The result is not used. The call itself is the check, because Child ends the program if
        // the tool bar is missing.
        Child<QToolBar>(form, "ToolBarComment");
        // OK and Cancel are actions of the tool bar, not buttons, so Click cannot reach them by
        // these names. The second trigger overwrites the result of the first.
        form.findChild<QAction *>("TBtnOK")->trigger();
        QCOMPARE(form.result(), 1);
        form.findChild<QAction *>("TBtnCancel")->trigger();
        QCOMPARE(form.result(), 2);
    }
    QCOMPARE(log.Lines(), (std::vector<std::string>{"Create TFrmComment", "Destroy TFrmComment"}));
}

void TestToolDialogs::cieShowsTheStoredSettings() {
    Device d;
    d.UseAxis(339.99634, 1013.2271);
    TSpectrometer &s = d.Make();
    // The settings are stored before the form is shown, since showing is what fills the controls.
    // Each value differs from its neighbours, so a swapped pair of fields would be noticed.
    s.SetStandardObserver(1);
    s.SetTvRLightSource(5000);
    s.SetTvRRange(400, 700);
    s.SetAbsRange(380, 780.5);
    LogWatch log;
    {
        TFrmCIESetting form(d.Ctx, &s);
        QCOMPARE(form.windowTitle(), QStringLiteral("CIE related parameters"));
        form.show();
        // The bounds lie about 0.005 nm inside the ends of the axis, to three decimals: 339.99634
        // becomes 340.001 and 1013.2271 becomes 1013.222. A value at either bound is therefore
        // still covered by the pixels.
        QCOMPARE(form.Bounds().MinWav, 340.001);
        QCOMPARE(form.Bounds().MaxWav, 1013.222);
        QVERIFY(Child<QRadioButton>(form, "GroupObserverItem1")->isChecked());
        QCOMPARE(Child<QRadioButton>(form, "GroupObserverItem0")->text(), QStringLiteral("CIE 1931   2°"));
        // 5000 is not one of the codes for a standard illuminant, so the form selects the last
        // item and shows the number as a CCT in the enabled panel.
        QVERIFY(Child<QRadioButton>(form, "GroupIlluminantItem3")->isChecked());
        QCOMPARE(Child<QSpinBox>(form, "EditIluminantCCT")->value(), 5000);
        QVERIFY(Child<QWidget>(form, "PanelCCT")->isEnabled());
        QCOMPARE(Child<QSpinBox>(form, "EditIluminantCCT")->toolTip(), QStringLiteral("[4000 , 25000]"));
        const std::pair<const char *, double> edits[] = {{"EditStartWavTvR", 400},
                                                         {"EditEndWavTvR", 700},
                                                         {"EditAbsMeasureStartWav", 380},
                                                         {"EditAbsMeasureEndWav", 780.5}};
        // The four wavelength fields share the same limits and the same tooltip, so one loop
        // checks them together with their stored values.
        for (const auto &[name, value] : edits) {
            auto *edit = Child<QDoubleSpinBox>(form, name);
            QCOMPARE(edit->value(), value);
            QCOMPARE(edit->minimum(), 340.001);
            QCOMPARE(edit->maximum(), 1013.222);
            QCOMPARE(edit->toolTip(), QStringLiteral("[ 340.001  ,1013.222 ]"));
        }
        // Choosing a standard illuminant locks the CCT.
        Click(form, "GroupIlluminantItem2");
        QVERIFY(!Child<QWidget>(form, "PanelCCT")->isEnabled());
    }
    QCOMPARE(log.Lines(), (std::vector<std::string>{"Create TFrmCIESetting", "Destroy TFrmCIESetting"}));
}

void TestToolDialogs::cieIlluminantCodes_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("cct");
    QTest::addColumn<int>("code");
    // The standard illuminants are stored as the small codes 0, 1 and 4, and any other choice is
    // stored as its CCT in kelvin. A cct of 0 in a row means that the test types none.
    QTest::newRow("E") << "GroupIlluminantItem0" << 0 << 0;
    QTest::newRow("A") << "GroupIlluminantItem1" << 0 << 1;
    QTest::newRow("D65") << "GroupIlluminantItem2" << 0 << 4;
    QTest::newRow("Other 5000 K") << "GroupIlluminantItem3" << 5000 << 5000;
    QTest::newRow("Other 25000 K") << "GroupIlluminantItem3" << 25000 << 25000;
}

// "OK" stores the chosen illuminant's code, and the next showing selects it.
void TestToolDialogs::cieIlluminantCodes() {
    QFETCH(QString, item);
    QFETCH(int, cct);
    QFETCH(int, code);
    Device d;
    d.UseAxis(360, 1000);
    TSpectrometer &s = d.Make();
    s.SetTvRLightSource(4500); // so that every row is a change
    TFrmCIESetting form(d.Ctx, &s);
    form.show();
    Click(form, qPrintable(item));
    // This comes after the click on the item, because the CCT panel is locked while a standard
    // illuminant is chosen.
    if (cct) Child<QSpinBox>(form, "EditIluminantCCT")->setValue(cct);
    Click(form, "BtnOK");
    QCOMPARE(form.result(), 1);
    QCOMPARE(s.TvRLightSource, code);
    QVERIFY(s.CIESettingChanged);
    form.hide();
    // The hidden form is moved to another item first (for the E row it is the same one), so the
    // selection found after the next show has to come from the stored code.
    Click(form, "GroupIlluminantItem0");
    form.show();
    QVERIFY(Child<QRadioButton>(form, qPrintable(item))->isChecked());
    QVERIFY(d.Messages.Errors.empty());
}

// A CCT typed below the daylight series (where 0, 1 and 4 would read as E,
// A and D65) is refused: the dialog stays open and nothing changes.
void TestToolDialogs::cieRefusesACCTOutsideTheDaylightSeries() {
    Device d;
    d.UseAxis(360, 1000);
    TSpectrometer &s = d.Make();
    TFrmCIESetting form(d.Ctx, &s);
    form.show();
    Click(form, "GroupIlluminantItem3");
    auto *cct = Child<QSpinBox>(form, "EditIluminantCCT");
    QCOMPARE(cct->minimum(), 4000);
    QCOMPARE(cct->maximum(), 25000);
    for (const char *typed : {"4", "3000"}) {
        // The text is typed over the selected old value because setValue would clamp 4 or 3000 to
        // the minimum of 4000, and the refusal could not be reached. A spin box lets a number
        // below its minimum stand while it is being typed.
        cct->selectAll();
        QTest::keyClicks(cct, typed);
        // The result is cleared before each attempt, so a 0 after the click means that "OK" did
        // not finish the dialog.
        form.setResult(0);
        Click(form, "BtnOK");
        QCOMPARE(form.result(), 0);
        // 1 is the value the spectrometer starts with. Had the typed 4 been stored, it would later
        // be read as D65.
        QCOMPARE(s.TvRLightSource, 1);
        QVERIFY(!s.CIESettingChanged);
    }
    // One message for each of the two refused attempts.
    QCOMPARE(d.Messages.Errors, (std::vector<std::string>(2, std::string(msg::InputOutOfRange))));
}

void TestToolDialogs::cieRangesAndFullRange() {
    Device d;
    d.UseAxis(339.99634, 1013.2271);
    TSpectrometer &s = d.Make();
    TFrmCIESetting form(d.Ctx, &s);
    form.show();
    // A reversed range is stored in order.
    Child<QDoubleSpinBox>(form, "EditStartWavTvR")->setValue(700);
    // With 700 as the start and 400 as the end, the form has to swap the two on "OK", which the
    // checks for 400 and 700 below confirm.
    Child<QDoubleSpinBox>(form, "EditEndWavTvR")->setValue(400);
    auto *full = Child<QCheckBox>(form, "ckbWavRangeAbs");
    QCOMPARE(full->text(), QStringLiteral("Full Wavelength Range"));
    // The box is clicked rather than set, as a user would do it. It fills both fields with the
    // bounds and disables them at once, before "OK" is pressed.
    full->click();
    auto *start = Child<QDoubleSpinBox>(form, "EditAbsMeasureStartWav");
    auto *end = Child<QDoubleSpinBox>(form, "EditAbsMeasureEndWav");
    QVERIFY(!start->isEnabled() && !end->isEnabled());
    QCOMPARE(start->value(), 340.001);
    QCOMPARE(end->value(), 1013.222);
    Click(form, "BtnOK");
    QCOMPARE(form.result(), 1);
    QCOMPARE(s.TvRRangeStart, 400.0);
    QCOMPARE(s.TvRRangeEnd, 700.0);
    QCOMPARE(s.AbsRangeStart, 340.001);
    QCOMPARE(s.AbsRangeEnd, 1013.222);

    // The box and the lock stay for the next showing; unchecking unlocks and
    // keeps the values.
    form.hide();
    form.show();
    QVERIFY(full->isChecked() && !start->isEnabled());
    // Unchecking does not bring back the range from before the box was checked; the full range
    // stays as the starting point for editing.
    full->click();
    QVERIFY(start->isEnabled() && end->isEnabled());
    QCOMPARE(start->value(), 340.001);
}

void TestToolDialogs::cieCancelAndNoSpectrometer() {
    Device d;
    d.UseAxis(360, 1000);
    TSpectrometer &s = d.Make();
    {
        TFrmCIESetting form(d.Ctx, &s);
        form.show();
        Click(form, "GroupObserverItem1");
        Click(form, "GroupIlluminantItem2");
        Click(form, "BtnCancel");
        QCOMPARE(form.result(), 2);
        // 0 and 1 are the values from before the dialog, so neither of the two clicks above has
        // reached the spectrometer.
        QCOMPARE(int(s.StandardObserver), 0);
        QCOMPARE(s.TvRLightSource, 1);
        QVERIFY(!s.CIESettingChanged);
    }
    // The form also accepts a null spectrometer. It can be shown, but "OK" then ends with 2, the
    // result of a cancel, since there is nothing to store into.
    TFrmCIESetting none(d.Ctx, nullptr);
    none.show();
    Click(none, "BtnOK");
    QCOMPARE(none.result(), 2);
}

void TestToolDialogs::refDarkTakesTheCurrentSpectrum() {
    Device d(4);
    TSpectrometer &s = d.Make();
    s.Series[0].Calib = {1, 2, 3, 4};
    s.SeriesHeld[0] = true;
    // The dark-corrected values differ from the calibrated ones, so the comparison below proves
    // which of the two arrays is taken as the reference.
    s.Series[0].DarkSub = {9, 9, 9, 9};
    LogWatch log;
    {
        TFormRefDarkSetup form(d.Ctx, d.Files, s, d.Settings, d.Data);
        QCOMPARE(form.windowTitle(), QStringLiteral("Reference, Dark Setup"));
        Click(form, "BitBtnSaveSpectrumToRefArray");
        QCOMPARE(s.Ref, (kv::T1DRealArray{1, 2, 3, 4}));
        QVERIFY(s.RefValid);
        s.Series[0].Calib = {5, 6, 7, 8};
        // The held flag is set again together with the new values, so the second click does not
        // depend on what the first one left in it.
        s.SeriesHeld[0] = true;
        Click(form, "BitBtnSaveSpectrumToDarkArray");
        QCOMPARE(s.Dark, (kv::T1DRealArray{5, 6, 7, 8}));
        QVERIFY(s.DarkValid);
        // Taking a spectrum works in memory alone: no file dialog may open.
        QVERIFY(d.Dialogs.Shown.empty());
    }
    QCOMPARE(log.Lines(), (std::vector<std::string>{"Create TFormRefDarkSetup", "Destroy TFormRefDarkSetup"}));
}

// The save dialog starts in the folder of the last dark file and adds
// ".txt"; the file is a time stamp and one value per pixel.
void TestToolDialogs::refDarkSaveWithDefaultExtension() {
    Device d(4);
    TSpectrometer &s = d.Make();
    const fs::path folder = d.Folder.Work / "spectra";
    fs::create_directories(folder);
    // The file itself does not exist. The form needs just its folder, as the place where the save
    // dialog starts.
    d.Settings.DarkFileName = (folder / "old.txt").string();
    s.Series[0].Calib = {1234.5, -0.25, 0, 65535};
    s.SeriesHeld[0] = true;
    TFormRefDarkSetup form(d.Ctx, d.Files, s, d.Settings, d.Data);
    form.show();
    Click(form, "BitBtnSaveSpectrumToDarkArray");
    // Play has to be set before the click, because the dialog runs inside the click. Its return
    // value stands for the user's answer: 1 accepts the dialog and 0 cancels it.
    d.Dialogs.Play = [&](QDialog &Dialog) {
        auto &files = static_cast<QFileDialog &>(Dialog);
        // QCOMPARE leaves the enclosing function with a plain return, which does not compile in a
        // lambda that returns an int. The checks therefore sit in an inner lambda without a
        // result, and the dialog is still answered if one of them fails.
        [&] {
            QCOMPARE(files.acceptMode(), QFileDialog::AcceptSave);
            QCOMPARE(files.defaultSuffix(), QStringLiteral("txt"));
            QCOMPARE(files.directory().absolutePath(), QString::fromStdString(folder.string()));
            QCOMPARE(files.nameFilters(), QStringList{"Text files (*.txt *.TXT)"});
        }();
        // The name is given without an extension, so that the ".txt" of the written file has to
        // come from the default suffix.
        files.selectFile(QString::fromStdString((folder / "drk").string()));
        return 1;
    };
    Click(form, "BitBtnSaveDarkArrayToFile");
    QCOMPARE(d.Dialogs.Shown, std::vector<std::string>{"DialogSaveData"});
    const fs::path written = folder / "drk.txt";
    QCOMPARE(d.Settings.DarkFileName, written.string());
    QCOMPARE(Child<QLineEdit>(form, "EditDarkname")->text(), QString::fromStdString(written.string()));
    const auto lines = kv::ReadTextLines(written);
    // Five lines: the time stamp and four pixel values. The first must not parse as a number,
    // which tells the stamp from a value.
    QCOMPARE(lines.size(), std::size_t(5));
    QVERIFY(!kv::ParseReal(lines[0]));
    // A value is written with a leading space in the place of the sign, 14 decimals and an
    // exponent of four digits, so 1234.5 becomes 1.2345 times ten to the power 3.
    QCOMPARE(lines[1], std::string(" 1.23450000000000E+0003"));
    QCOMPARE(lines[4], std::string(" 6.55350000000000E+0004"));
    QVERIFY(d.Messages.Errors.empty());
}

// A loaded reference and its name stay when the dialog is cancelled; a
// changed start-up box does not.
void TestToolDialogs::refDarkLoadThenCancel() {
    Device d(3);
    TSpectrometer &s = d.Make();
    const fs::path file = d.Folder.Work / "lamp.TXT";
    // The first line is the time stamp and is not read as a value. The rest mixes the written
    // exponent form with plain integers, and both have to load: 100, 200 and 300 for the three
    // pixels.
    WriteFile(file, "17.12.2024 14:05:09\r\n 1.00000000000000E+0002\r\n200\r\n300\r\n");
    TFormRefDarkSetup form(d.Ctx, d.Files, s, d.Settings, d.Data);
    form.show();
    QVERIFY(!Child<QCheckBox>(form, "CheckBoxLoadRef")->isChecked());
    d.Dialogs.Play = [&](QDialog &Dialog) {
        auto &files = static_cast<QFileDialog &>(Dialog);
        [&] {
            QCOMPARE(files.acceptMode(), QFileDialog::AcceptOpen);
            QCOMPARE(files.nameFilters(), QStringList{"Text File (*.txt *.Txt *.TXT)"});
        }();
        files.selectFile(QString::fromStdString(file.string()));
        return 1;
    };
    Click(form, "BitBtnLoadRefFile");
    QCOMPARE(d.Dialogs.Shown, std::vector<std::string>{"DialogOpen"});
    QCOMPARE(s.Ref, (kv::T1DRealArray{100, 200, 300}));
    QVERIFY(s.RefValid);
    QCOMPARE(Child<QLineEdit>(form, "EditRefName")->text(), QString::fromStdString(file.string()));
    // The box is changed after the file was loaded, so that "Cancel" has one thing to drop and one
    // to keep.
    Child<QCheckBox>(form, "CheckBoxLoadRef")->setChecked(true);
    Click(form, "BtnCancel");
    QCOMPARE(form.result(), 2);
    QCOMPARE(d.Settings.RefFileName, file.string());
    QVERIFY(!d.Settings.LoadRefOnStart);

    // The next showing shows the stored state; "OK" stores the boxes.
    form.show();
    QVERIFY(!Child<QCheckBox>(form, "CheckBoxLoadRef")->isChecked());
    Child<QCheckBox>(form, "CheckBoxLoadDark")->setChecked(true);
    Click(form, "BtnOK");
    QCOMPARE(form.result(), 1);
    QVERIFY(d.Settings.LoadDarkOnStart);
    QVERIFY(!d.Settings.LoadRefOnStart);
}

void TestToolDialogs::refDarkRefusesBadFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::newRow("empty") << QByteArray("") << "The file holds no values; 3 are needed, one per pixel.";
    QTest::newRow("time stamp only") << QByteArray("17.12.2024 14:05:09\r\n")
                                     << "The file holds no values; 3 are needed, one per pixel.";
    QTest::newRow("short") << QByteArray("stamp\r\n1\r\n2\r\n")
                           << "The file holds 2 values; 3 are needed, one per pixel.";
    // The message says "more than 3" and gives no total, unlike the one for a short file, which
    // gives the count found.
    QTest::newRow("long") << QByteArray("stamp\r\n1\r\n2\r\n3\r\n4\r\n")
                          << "The file holds more than 3 values; 3 are needed, one per pixel.";
    QTest::newRow("not a number") << QByteArray("stamp\r\n1\r\nabc\r\n3\r\n")
                                  << "Line 3 holds \"abc\", which is not a finite number.";
}

// A dark file that is not one number per pixel is refused with a message
// and changes nothing.
void TestToolDialogs::refDarkRefusesBadFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    Device d(3);
    TSpectrometer &s = d.Make();
    s.Series[0].Calib = {7, 8, 9};
    s.SeriesHeld[0] = true;
    // The dark array, its valid flag and this name are all given known contents before the bad
    // file is chosen. Without them the checks at the end could not tell "unchanged" from "never
    // set".
    d.Settings.DarkFileName = "before.txt";
    const fs::path file = d.Folder.Work / "bad.txt";
    WriteFile(file, content.toStdString());
    TFormRefDarkSetup form(d.Ctx, d.Files, s, d.Settings, d.Data);
    form.show();
    Click(form, "BitBtnSaveSpectrumToDarkArray");
    d.Dialogs.Play = [&](QDialog &Dialog) {
        static_cast<QFileDialog &>(Dialog).selectFile(QString::fromStdString(file.string()));
        return 1;
    };
    Click(form, "BitBtnLoadDarkFile");
    // The text names the file and then gives the reason after a single carriage return, so the
    // expected string has to use "\r" and not "\n".
    QCOMPARE(d.Messages.Errors,
             std::vector<std::string>{"The dark file " + file.string() + " was not loaded:\r" + reason.toStdString()});
    QCOMPARE(s.Dark, (kv::T1DRealArray{7, 8, 9}));
    QVERIFY(s.DarkValid);
    QCOMPARE(d.Settings.DarkFileName, std::string("before.txt"));
    QCOMPARE(Child<QLineEdit>(form, "EditDarkname")->text(), QStringLiteral("before.txt"));
}

void TestToolDialogs::refDarkCancelledFileDialog() {
    Device d(3);
    TSpectrometer &s = d.Make();
    TFormRefDarkSetup form(d.Ctx, d.Files, s, d.Settings, d.Data);
    // Before any file of the kind, the dialogs start in the data folder.
    QStringList folders;
    d.Dialogs.Play = [&](QDialog &Dialog) {
        folders << static_cast<QFileDialog &>(Dialog).directory().absolutePath();
        // 0 cancels the dialog. The start folder is noted before that, once for the save and once
        // for the load.
        return 0;
    };
    Click(form, "BitBtnSaveRefArrayToFile");
    Click(form, "BitBtnLoadDarkFile");
    QCOMPARE(d.Dialogs.Shown, (std::vector<std::string>{"DialogSaveData", "DialogOpen"}));
    const QString data = QString::fromStdString(d.Data.string());
    QCOMPARE(folders, (QStringList{data, data}));
    QVERIFY(d.Settings.RefFileName.empty());
    QVERIFY(d.Settings.DarkFileName.empty());
    QVERIFY(!s.DarkValid);
    // Neither cancelled dialog may leave a file in the device's folder. is_empty throws if the
    // folder does not exist, so this also relies on the spectrometer having made it.
    QVERIFY(fs::is_empty(s.DeviceDir));
    QVERIFY(d.Messages.Errors.empty());
}

// Captions and accessible names as the user meets them, and pictures of
// each form for a look.
void TestToolDialogs::formsAsTheUserSeesThem() {
    Device d;
    d.UseAxis(339.99634, 1013.2271);
    TSpectrometer &s = d.Make();
    TGPIOForm gpio(s);
    TFrmComment comment;
    comment.ShowLines({"Sample: lamp 3", "Operator: J. Doe"}, true);
    TFrmCIESetting cie(d.Ctx, &s);
    TFormRefDarkSetup refDark(d.Ctx, d.Files, s, d.Settings, d.Data);
    const std::pair<QWidget *, const char *> forms[] = {{&gpio, "gpio_form"},
                                                        {&comment, "comment_form"},
                                                        {&cie, "cie_setting_form"},
                                                        {&refDark, "ref_dark_setup_form"}};
    for (const auto &[form, name] : forms) {
        // The accessible names are checked while the form is shown. It is hidden again afterwards
        // because KeepPicture does its own showing, and only when pictures are asked for.
        form->show();
        CheckAccessibleNames(*form);
        form->hide();
        KeepPicture(*form, name);
    }
    QCOMPARE(Child<QPushButton>(refDark, "BitBtnSaveRefArrayToFile")->text(),
             QStringLiteral("Save Refrence Array to Text File"));
    QCOMPARE(Child<QGroupBox>(gpio, "CheckGroupOutput")->title(), QStringLiteral("Set As Output"));
    // The tabs are found by position, so a change in their order fails here as well as a change of
    // caption.
    QCOMPARE(Child<QTabWidget>(cie, "PageControlCIE")->tabText(0), QStringLiteral("%T/R"));
    QCOMPARE(Child<QTabWidget>(cie, "PageControlCIE")->tabText(1), QStringLiteral("Absolute Irradiance"));
}

QTEST_MAIN(TestToolDialogs)
#include "test_tool_dialogs.moc"
