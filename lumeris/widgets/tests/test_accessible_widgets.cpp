/*
 * Asks Qt's accessibility interfaces what an assistive tool would be told about a combo box, a
 * slider and plain widgets given a role. The tests set a widget up through accessible_widgets.h,
 * query its interface, then change the widget and read the same interface again, so what it
 * reports has to follow the widget's live state. The widgets are not shown; keys and actions are
 * sent to them directly.
 */
#include "accessible_widgets.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTableInterface>
#include <QAccessibleValueInterface>
#include <QComboBox>
#include <QFrame>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

using namespace lumeris;

namespace {

// The items a reader finds selected in the combo's list.
QStringList SelectedItems(QAccessibleInterface &Combo) {
    QStringList items;
    QAccessibleInterface *list = Combo.child(0);
    QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
    // A placeholder keeps a missing list apart from a list with nothing selected, which gives an
    // empty result; the comparison then fails with readable text.
    if (!table) return {QStringLiteral("(no list)")};
    for (QAccessibleInterface *cell : table->selectedCells()) items << cell->text(QAccessible::Name);
    return items;
}

} // namespace

class TestAccessibleWidgets : public QObject {
    Q_OBJECT

  private slots:
    void aComboIsNamedByItsPurposeAndReadsItsItem();
    void aSliderReadsAndSetsItsQuantity();
    void aWidgetInItsRoleIsPressedAsAClickDoes();
};

// The current item as the combo's value text and as its list's selected
// item, however it was chosen; no numeric value, which AT-SPI would send to
// a reader in place of the item.
void TestAccessibleWidgets::aComboIsNamedByItsPurposeAndReadsItsItem() {
    // Comes before the first query for the combo, since Qt caches the interface it makes for an
    // object.
    UseAccessibleComboBoxes();
    QComboBox combo;
    combo.addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    combo.setAccessibleName(QStringLiteral("Cursor Series"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&combo);
    QCOMPARE(a->role(), QAccessible::ComboBox);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Cursor Series"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("1"));
    QVERIFY(!a->valueInterface());
    QCOMPARE(SelectedItems(*a), QStringList{QStringLiteral("1")});
    combo.setFocus();
    QTest::keyClick(&combo, Qt::Key_End);
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("3"));
    QCOMPARE(SelectedItems(*a), QStringList{QStringLiteral("3")});
    combo.setCurrentIndex(1);
    QCOMPARE(SelectedItems(*a), QStringList{QStringLiteral("2")});
    combo.clear();
    // The list must still be there after clear(): without it the result would be "(no list)", not
    // empty.
    QCOMPARE(SelectedItems(*a), QStringList());
    // Its list opens by its action, as a reader asks.
    QAccessibleActionInterface *actions = a->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    // Without a name of its own, the current text, as Qt gives it.
    QComboBox unnamed;
    unnamed.addItem(QStringLiteral("uW/(cm^2.nm)"));
    QCOMPARE(QAccessible::queryAccessibleInterface(&unnamed)->text(QAccessible::Name), QStringLiteral("uW/(cm^2.nm)"));
}

void TestAccessibleWidgets::aSliderReadsAndSetsItsQuantity() {
    QSlider slider;
    slider.setRange(1, 100);
    slider.setValue(10);
    double perStep = 0.1;
    // The step size is read through a function that captures perStep by reference, so a later
    // change to it needs no second call.
    SetAccessibleQuantity(
        slider, [&] { return perStep; }, [](double Ms) { return QString::number(Ms) + QStringLiteral(" ms"); });
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&slider);
    QCOMPARE(a->role(), QAccessible::Slider);
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("1 ms"));
    QAccessibleValueInterface *value = a->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toDouble(), 1.0);
    // The range 1..100 at 0.1 per step reads as 0.1 to 10.
    QCOMPARE(value->minimumValue().toDouble(), 0.1);
    QCOMPARE(value->maximumValue().toDouble(), 10.0);
    // Created after setValue(10), so it counts just the change made through the interface: 2.5 /
    // 0.1 = 25 steps.
    QSignalSpy moved(&slider, &QSlider::valueChanged);
    value->setCurrentValue(2.5);
    QCOMPARE(slider.value(), 25);
    QCOMPARE(moved.size(), 1);
    // The steps change with the range: the quantity follows.
    perStep = 1;
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("25 ms"));
}

void TestAccessibleWidgets::aWidgetInItsRoleIsPressedAsAClickDoes() {
    QWidget window;
    SetAccessibleRole(window, QAccessible::Window);
    QCOMPARE(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    // Declared after its parent, so it is destroyed first and window never tries to delete an
    // object on the stack.
    QFrame value(&window);
    value.setAccessibleName(QStringLiteral("A0: 1.5"));
    int pressed = 0;
    SetAccessibleRole(value, QAccessible::Button, [&] { ++pressed; });
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&value);
    QCOMPARE(a->role(), QAccessible::Button);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("A0: 1.5"));
    QAccessibleActionInterface *actions = a->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed, 1);
    // The interface fetched earlier stays in use; a press on a disabled widget must not run the
    // callback, so the count stays at 1.
    value.setEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(pressed, 1);
}

QTEST_MAIN(TestAccessibleWidgets)
#include "test_accessible_widgets.moc"
