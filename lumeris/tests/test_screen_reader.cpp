// What a screen reader and the keyboard get, through Qt's accessibility
// interface as AT-SPI asks it: a combo box's choice, the units of the
// readings, names of the editors that open, the way into a radio group, the
// context menu key and the About box's link.
#include "about_box.h"
#include "accessible_actions.h"
#include "frame_display.h"
#include "frm_smooth_display.h"
#include "spectrometer.h"
#include "wavelength_sets.h"
#include "window_walk.h"

#include <QAbstractButton>
#include <QAccessibleTableInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <limits>

using namespace lumeris;
using namespace lumeris::test;

namespace {

// The items a reader finds selected in a combo box's list.
QStringList SelectedItems(QAccessibleInterface &Combo) {
    QAccessibleInterface *list = Combo.child(0);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    if (!table) return {QStringLiteral("(no list)")};
    QStringList items;
    for (QAccessibleInterface *cell : table->selectedCells()) items << cell->text(QAccessible::Name);
    return items;
}

// What a reader is told wrongly of Combo after Key chose Item in it: its
// label is its name, the item its text and its list's selected item, and
// no index stands in for the item.
QStringList ComboFaults(QComboBox &Combo, const QString &Label, Qt::Key Key, const QString &Item) {
    QStringList faults;
    Combo.setFocus();
    QTest::keyClick(&Combo, Key);
    if (Combo.currentText() != Item) faults << QStringLiteral("the key chose \"%1\"").arg(Combo.currentText());
    QAccessibleInterface &a = Accessible(Combo);
    if (a.text(QAccessible::Name) != Label) faults << QStringLiteral("named \"%1\"").arg(a.text(QAccessible::Name));
    if (a.text(QAccessible::Value) != Item) faults << QStringLiteral("reads \"%1\"").arg(a.text(QAccessible::Value));
    if (QAccessibleValueInterface *index = a.valueInterface())
        faults << QStringLiteral("reads as the number %1").arg(index->currentValue().toString());
    if (SelectedItems(a) != QStringList{Item})
        faults << QStringLiteral("its list has \"%1\" selected").arg(SelectedItems(a).join(QStringLiteral("\", \"")));
    return faults;
}

// Two wavelength sets for the calibration tab, "Mercury" and "Argon".
void WriteWavelengthSets(Session &S) {
    TWavelengthSetFile sets(S.G.AppDataPath / WavelengthSetsFileName);
    sets.Add({"Mercury", {404.66, 435.83, 546.07}});
    sets.Add({"Argon", {696.54, 706.72, 763.51}});
    sets.Save();
}

// The top-level window of that name, shown.
QWidget *ShownTopLevel(const QString &Name) {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == Name && top->isVisible()) return top;
    return nullptr;
}

// Tabs (Shift+Tabs when not Forward) from the focus until it is on one of
// Targets; the control it stopped on, or null.
QWidget *TabInto(const QList<QAbstractButton *> &Targets, bool Forward = true) {
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        Forward ? Qt::NoModifier : Qt::ShiftModifier);
        for (QAbstractButton *b : Targets)
            if (QApplication::focusWidget() == b) return b;
    }
    return nullptr;
}

} // namespace

class TestScreenReader : public QObject {
    Q_OBJECT

  private slots:
    void combosSayTheirChoice_data();
    void combosSayTheirChoice();
    void exposureSliderReadsInItsUnitToTheRangesEnd();
    void statusPanesReadTheirUnits();
    void editorsAreNamedByWhatTheyEdit();
    void radioGroupIsEnteredOnItsChoice_data();
    void radioGroupIsEnteredOnItsChoice();
    void shiftF10OpensTheContextMenu();
    void aboutLinkIsALinkThatEnterFollows();
    void chartSettingsApplyButtonsSayWhatTheyApply();
};

void TestScreenReader::combosSayTheirChoice_data() {
    QTest::addColumn<QString>("where"); // "main", a command that opens a window, or "sets"
    QTest::addColumn<QString>("combo");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("item");
    const auto row = [](const char *Where, const char *Combo, const char *Label, Qt::Key Key, const char *Item) {
        QTest::newRow(Label) << QString::fromLatin1(Where) << QString::fromLatin1(Combo) << QString::fromLatin1(Label)
                             << int(Key) << QString::fromLatin1(Item);
    };
    row("main", "ComboBoxMaxExposureTime", "Max Exp Time", Qt::Key_Down, "100ms");
    row("tbnCursorVisible", "tbnedtCursorSeries", "Cursor Series", Qt::Key_End, "3");
    row("sets", "ComBoBoxCalibSet", "Calib. Set", Qt::Key_Down, "Argon");
    row("MainMenuToolAIC", "ComboBoxUnit", "Unit", Qt::Key_Down, "mW/(cm^2.nm)");
    row("MainMenuSetupChart", "ComboBoxSpeedColor", "Theme", Qt::Key_Down, "Twilight");
    row("TBSmooth", "cmbSmoothType", "Smooth Method", Qt::Key_Down, "Savitzky-Golay");
}

// Each combo box, in its window, after a choice by key.
void TestScreenReader::combosSayTheirChoice() {
    QFETCH(QString, where);
    QFETCH(QString, combo);
    QFETCH(QString, label);
    QFETCH(int, key);
    QFETCH(QString, item);
    Session s;
    s.Quellan.ETC = {1, 0.2, 3, {1.5, 10.0023, -9.92e-4}};
    s.Quellan.HasWavCal = true;
    if (where == QLatin1String("sets")) WriteWavelengthSets(s);
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    QStringList faults;
    bool looked = false;
    const auto look = [&](QWidget &Window) {
        auto *box = Window.findChild<QComboBox *>(combo);
        if (!box) return;
        looked = true;
        faults = ComboFaults(*box, label, static_cast<Qt::Key>(key), item);
    };
    s.Dialogs.Play = [&](QDialog &Dialog) {
        Dialog.show();
        // The theme is on the Color page.
        if (auto *pages = Dialog.findChild<QTabWidget *>(QStringLiteral("PgCtrlUpperChart"))) pages->setCurrentIndex(2);
        look(Dialog);
        Dialog.hide();
        return 0;
    };
    if (where == QLatin1String("sets")) {
        w.findChild<QTabWidget *>(QStringLiteral("PgCtrlCtrl"))->setCurrentIndex(1);
        look(w);
    } else if (where == QLatin1String("main")) {
        look(w);
    } else if (where == QLatin1String("TBSmooth")) {
        ShowOneGrabbedFrame(s, w);
        w.findChild<QAbstractButton *>(where)->click();
        QWidget *smoothing = ShownTopLevel(QStringLiteral("FrmSmoothDisplay"));
        QVERIFY(smoothing);
        look(*smoothing);
    } else if (QAction *command = w.DMInvisual()->Item(qPrintable(where))) {
        command->trigger();
    } else {
        w.findChild<QAction *>(where)->trigger();
        look(w);
    }
    QVERIFY2(looked, qPrintable(combo));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// The slider says its unit in its name, as a reader speaks the number
// alone; at the end of the "6500ms" range of a device whose steps of 40 us
// overshoot its largest exposure of 655350 us, it reads and sets what the
// device takes.
void TestScreenReader::exposureSliderReadsInItsUnitToTheRangesEnd() {
    Session s;
    s.Quellan.Property.MinExposureTime = 40;
    s.Quellan.Property.MaxExposureTime = 655350;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    auto *range = w.findChild<QComboBox *>(QStringLiteral("ComboBoxMaxExposureTime"));
    auto *slider = w.findChild<QSlider *>(QStringLiteral("TrackBarExposureTime"));
    auto *box = w.findChild<QLineEdit *>(QStringLiteral("edtExpTime"));
    range->setCurrentIndex(3);
    QAccessibleInterface &a = Accessible(*slider);
    QCOMPARE(a.text(QAccessible::Name), QStringLiteral("Exposure Time (ms)"));
    QCOMPARE(a.valueInterface()->maximumValue().toDouble(), 655.35);
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_End);
    QCOMPARE(a.valueInterface()->currentValue().toDouble(), 655.35);
    QCOMPARE(a.text(QAccessible::Value), QStringLiteral("655.35 ms"));
    QCOMPARE(box->text(), QStringLiteral("655.35"));
    QCOMPARE(s.G.PendingPara.Value, 655350);
    // One step back is a whole step.
    QTest::keyClick(slider, Qt::Key_Left);
    QCOMPARE(a.valueInterface()->currentValue().toDouble(), 655.32);
    QCOMPARE(s.G.PendingPara.Value, 655320);
}

// The totals in the units the CIE page, the files and the reports give
// them; the exposure in microseconds, beside a box in milliseconds.
void TestScreenReader::statusPanesReadTheirUnits() {
    Session s;
    ShownWindow shown(s);
    TFrameDisplay &d = *shown.Window->FrameDisplay();
    TSpectrometer &spectrometer = *s.G.Spectrometer;
    spectrometer.Irradiance = 10.52;
    spectrometer.Illuminance = 18.16;
    TSpectrometerFrameProperty frame{1, 1200, 42, 0, 0, 0, 77};
    const struct {
        int Unit;
        const char *Irradiance;
    } units[] = {{0, "10.52 uW/cm^2"}, {1, "10.52 mW/cm^2"}, {2, "10.52 W/m^2"}};
    for (const auto &u : units) {
        spectrometer.AICCalPara.UnitIndex = static_cast<std::uint8_t>(u.Unit);
        d.RefreshDisplay(&frame);
        QCOMPARE(Accessible(d.Pane("PaneIrrad")).text(QAccessible::Name),
                 QStringLiteral("Total Irradiance: ") + QLatin1String(u.Irradiance));
    }
    QCOMPARE(Accessible(d.Pane("PaneIllu")).text(QAccessible::Name), QStringLiteral("total Iluminance: 18.16 lx"));
    QCOMPARE(Accessible(d.Pane("PaneExpTime")).text(QAccessible::Name), QStringLiteral("ExposureTime: 1200 us"));
}

// The calibration table's cell editor by its column and row, and the
// wavelength coefficient editor by its coefficient.
void TestScreenReader::editorsAreNamedByWhatTheyEdit() {
    Session s;
    WriteWavelengthSets(s);
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    w.findChild<QTabWidget *>(QStringLiteral("PgCtrlCtrl"))->setCurrentIndex(1);
    auto *table = w.findChild<QTableView *>(QStringLiteral("StringGridCalibTable"));
    QVERIFY(table);
    w.findChild<QCheckBox *>(QStringLiteral("CheckBoxEnableDataSet"))->click();
    QVERIFY(table->isVisible());
    table->setFocus();
    table->setCurrentIndex(table->model()->index(2, 0));
    table->edit(table->currentIndex());
    QWidget *editor = nullptr;
    for (QWidget *child : table->viewport()->findChildren<QWidget *>())
        if (child->isVisible() && (child->focusPolicy() & Qt::TabFocus)) editor = child;
    QVERIFY(editor);
    QCOMPARE(Accessible(*editor).text(QAccessible::Name), QStringLiteral("Wavelength(nm), row 3"));

    QString named;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        Dialog.show();
        auto *b2 = Dialog.findChild<QWidget *>(QStringLiteral("PanelB2"));
        b2->setFocus();
        QTest::keyClick(b2, Qt::Key_F2);
        if (QWidget *edit = Dialog.focusWidget(); edit && qobject_cast<QLineEdit *>(edit))
            named = Accessible(*edit).text(QAccessible::Name);
        Dialog.hide();
        return 0;
    };
    w.DMInvisual()->Item("MainMenuViewWavCal")->trigger();
    QCOMPARE(named, QStringLiteral("B2"));
}

void TestScreenReader::radioGroupIsEnteredOnItsChoice_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("work mode") << QStringLiteral("GroupWorkModeNormal") << QStringLiteral("GroupWorkModeExtTrig");
    QTest::newRow("view") << QStringLiteral("RadioGroupDisplayOptionItem0")
                          << QStringLiteral("RadioGroupDisplayOptionItem1");
}

// Tab and Shift+Tab enter the group on its checked button, where the
// arrows choose, and leave the group from there.
void TestScreenReader::radioGroupIsEnteredOnItsChoice() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *one = w.findChild<QRadioButton *>(first);
    auto *two = w.findChild<QRadioButton *>(second);
    QVERIFY(one && two && two->isEnabled());
    QList<QAbstractButton *> group;
    for (QRadioButton *r : one->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly)) group << r;
    two->click();
    QVERIFY(two->isChecked());
    w.findChild<QWidget *>(QStringLiteral("edtExpTime"))->setFocus(Qt::TabFocusReason);
    for (const bool forward : {true, false}) {
        QCOMPARE(TabInto(group, forward), two);
        QTest::keyClick(two, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
        QVERIFY2(!group.contains(qobject_cast<QAbstractButton *>(QApplication::focusWidget())),
                 qPrintable(QApplication::focusWidget()->objectName()));
    }
    // From the checked button the arrows choose (the way back lies left or up).
    QCOMPARE(TabInto(group), two);
    QTest::keyClick(two, Qt::Key_Left);
    if (two->isChecked()) QTest::keyClick(two, Qt::Key_Up);
    auto *now = qobject_cast<QAbstractButton *>(QApplication::focusWidget());
    QVERIFY(now && now != two && group.contains(now));
    QVERIFY(now->isChecked() && !two->isChecked());
}

// Shift+F10 opens the focused control's context menu as the Menu key
// does, with its first item active for the arrows and Enter.
void TestScreenReader::shiftF10OpensTheContextMenu() {
    Session s;
    ShownWindow shown(s);
    TFrmMain &w = *shown.Window;
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    auto *box = w.findChild<QLineEdit *>(QStringLiteral("edtExpTime"));
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_F10, Qt::ShiftModifier);
    QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    QAction *first = nullptr;
    for (QAction *item : menu->actions())
        if (!first && item->isVisible() && item->isEnabled() && !item->isSeparator()) first = item;
    QVERIFY(first);
    QCOMPARE(menu->activeAction(), first);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QCOMPARE(box->text(), w.findChild<QLineEdit *>(QStringLiteral("edtExpTime"))->text());
}

// The web address is a link to a reader, and Enter on it opens the page.
void TestScreenReader::aboutLinkIsALinkThatEnterFollows() {
    Session s;
    TAboutBox box(s.Ctx);
    box.show();
    box.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&box));
    auto *link = box.findChild<QLabel *>(QStringLiteral("lblKorvaneWeb"));
    QCOMPARE(Accessible(*link).role(), QAccessible::Link);
    link->setFocus(Qt::TabFocusReason);
    QTest::keyClick(link, Qt::Key_Return);
    QCOMPARE(s.Shell.Urls.size(), std::size_t(1));
    QVERIFY(box.isVisible());
    QVERIFY(DoAccessibleAction(*link, QAccessibleActionInterface::pressAction()));
    QCOMPARE(s.Shell.Urls.size(), std::size_t(2));
}

// Each Apply button of the chart settings has a name of its own.
void TestScreenReader::chartSettingsApplyButtonsSayWhatTheyApply() {
    Session s;
    ShownWindow shown(s);
    QStringList names;
    s.Dialogs.Play = [&](QDialog &Dialog) {
        Dialog.show();
        for (QAbstractButton *b : Dialog.findChildren<QAbstractButton *>())
            if (b->text() == QLatin1String("Apply")) names << Accessible(*b).text(QAccessible::Name);
        Dialog.hide();
        return 0;
    };
    shown.Window->DMInvisual()->Item("MainMenuSetupChart")->trigger();
    names.sort();
    QCOMPARE(names, (QStringList{"Apply graph title", "Apply lower chart x-axis", "Apply lower chart y-axis",
                                 "Apply upper chart colours", "Apply upper chart x-axis", "Apply upper chart y-axis"}));
}

QTEST_MAIN(TestScreenReader)
#include "test_screen_reader.moc"
