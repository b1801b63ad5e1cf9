// The main window through Qt's accessibility interface, as AT-SPI drives
// it: a walk of the whole window with the data table hidden and shown, and
// the close after it.
#include "fixed_column_table.h"
#include "frame_display.h"
#include "frm_main_session.h"

#include <QAccessible>
#include <QAction>
#include <QTest>

#include <functional>

using namespace lumeris;
using namespace lumeris::test;

namespace {

constexpr int Pixels = 3648;
constexpr int Columns = 22;

// What a walk of the accessibility tree met.
struct Walk {
    int Nodes = 0;
    int Cells = 0; // of the data table
    QAccessibleInterface *Table = nullptr;
};

// Visits every node below Root as a screen reader's review mode does:
// name, role, state and place of each, then its children.
Walk WalkTree(QAccessibleInterface &Root) {
    Walk walk;
    const std::function<void(QAccessibleInterface &, int)> visit = [&](QAccessibleInterface &Node, int Depth) {
        if (Depth > 64) qFatal("the accessibility tree is deeper than 64");
        ++walk.Nodes;
        (void)Node.text(QAccessible::Name);
        (void)Node.state();
        (void)Node.rect();
        const QAccessibleInterface *parent = Node.parent();
        if (Node.role() == QAccessible::Cell && parent && parent->object() &&
            parent->object()->objectName() == QLatin1String("GridData"))
            ++walk.Cells;
        if (Node.object() && Node.object()->objectName() == QLatin1String("GridData")) walk.Table = &Node;
        const int n = Node.childCount();
        for (int i = 0; i < n; ++i)
            if (QAccessibleInterface *child = Node.child(i)) visit(*child, Depth + 1);
    };
    visit(Root, 0);
    return walk;
}

} // namespace

class TestWindowAccessibility : public QObject {
    Q_OBJECT

  private slots:
    void theWholeWindowIsWalkedAndClosed();
};

// Hidden, the data table shows assistive tools no cells; shown, every cell,
// readable one by one. The walks and the close after them end: the ctest
// timeout bounds them.
void TestWindowAccessibility::theWholeWindowIsWalkedAndClosed() {
    Session s;
    s.Quellan.Property.PixelCount = Pixels;
    auto w = s.Open();
    QCoreApplication::sendPostedEvents(w.get());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(w.get());
    QVERIFY(window);
    auto &grid = *w->findChild<TFixedColumnTableView *>(QStringLiteral("GridData"));

    Walk hidden = WalkTree(*window);
    QCOMPARE(hidden.Cells, 0);
    QVERIFY2(hidden.Nodes < 5000, qPrintable(QString::number(hidden.Nodes)));

    w->findChild<QAction *>(QStringLiteral("TBtnViewTable"))->trigger();
    QTRY_VERIFY(grid.isVisible());
    Walk shown = WalkTree(*window);
    QCOMPARE(shown.Cells, Pixels * Columns);
    QVERIFY(shown.Table);
    QAccessibleTableInterface *table = shown.Table->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), Pixels);
    QCOMPARE(table->columnCount(), Columns);
    QCOMPARE(table->columnDescription(0), QStringLiteral("Pixel"));
    // Cell by cell as the model gives it, its headers beside it.
    QAccessibleInterface *cell = table->cellAt(Pixels - 1, 0);
    QVERIFY(cell && cell->isValid());
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->text(QAccessible::Name), grid.model()->index(Pixels - 1, 0).data().toString());
    QAccessibleTableCellInterface *place = cell->tableCellInterface();
    QCOMPARE(place->rowIndex(), Pixels - 1);
    QCOMPARE(place->columnHeaderCells().front()->text(QAccessible::Name), QStringLiteral("Pixel"));
    QCOMPARE(shown.Table->indexOfChild(cell), Pixels * (Columns + 1) + 1);
    QCOMPARE(shown.Table->child(Pixels * (Columns + 1) + 1), cell);
    // The selection, as the view has it.
    grid.selectionModel()->select(grid.model()->index(2, 3), QItemSelectionModel::ClearAndSelect);
    QVERIFY(table->cellAt(2, 3)->state().selected);
    QCOMPARE(table->selectedCellCount(), 1);

    w->findChild<QAction *>(QStringLiteral("TBtnViewGraph"))->trigger();
    QTRY_VERIFY(!grid.isVisible());
    Walk again = WalkTree(*window);
    QCOMPARE(again.Cells, 0);
    QVERIFY2(again.Nodes < 5000, qPrintable(QString::number(again.Nodes)));

    // Shown once more and walked, then closed with its cells made.
    w->findChild<QAction *>(QStringLiteral("TBtnViewTable"))->trigger();
    QTRY_VERIFY(grid.isVisible());
    QCOMPARE(WalkTree(*window).Cells, Pixels * Columns);
    w->close();
    w.reset();
}

QTEST_MAIN(TestWindowAccessibility)
#include "test_window_accessibility.moc"
