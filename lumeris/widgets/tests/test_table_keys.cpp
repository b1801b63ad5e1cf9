/*
 * Sends one key to a focused table for each data row and checks where the focus, the current cell
 * and the tab page end up. keysFromTheTable_data lists the cases; keysFromTheTable builds a fresh
 * Form for each, alone or inside a tab widget, so no case sees the state another left. Form
 * prepares the start: window active, table focused, cell (1, 1) current.
 */
#include "table_keys.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace lumeris;

namespace {

// A line edit, a 3 x 3 table and a button, on the first of two pages of a
// tab widget when InPages.
struct Form {
    explicit Form(bool InPages) {
        QWidget *page = &Window;
        auto *outer = new QVBoxLayout(&Window);
        if (InPages) {
            Pages = new QTabWidget(&Window);
            outer->addWidget(Pages);
            page = new QWidget;
            Pages->addTab(page, QStringLiteral("First"));
            Pages->addTab(new QPushButton(QStringLiteral("Second")), QStringLiteral("Second"));
        }
        // Without pages the window already has its layout in outer, and a widget can hold just
        // one.
        auto *layout = InPages ? new QVBoxLayout(page) : outer;
        // The order edit, table, button makes the focus chain, so Tab from the table is expected
        // at the button and Shift+Tab at the edit.
        layout->addWidget(Edit = new QLineEdit);
        layout->addWidget(Table = new QTableWidget(3, 3));
        layout->addWidget(Button = new QPushButton(QStringLiteral("OK")));
        LetKeysLeaveTables(Window);
        Window.show();
        Window.activateWindow();
        // QApplication reports a focus widget only while a window is active, so this comes before
        // setFocus.
        QVERIFY(QTest::qWaitForWindowActive(&Window));
        Table->setFocus();
        // The middle cell has a neighbour on each side, so a key that moved the cell by mistake
        // would show.
        Table->setCurrentCell(1, 1);
    }
    QWidget Window;
    // Stays null when the form has no pages; the test uses that to skip the page check.
    QTabWidget *Pages = nullptr;
    QLineEdit *Edit;
    QTableWidget *Table;
    QPushButton *Button;
};

} // namespace

class TestTableKeys : public QObject {
    Q_OBJECT

  private slots:
    void keysFromTheTable_data();
    void keysFromTheTable();
};

void TestTableKeys::keysFromTheTable_data() {
    QTest::addColumn<bool>("inPages");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    // Where the focus goes ("edit", "table", "button") or the tab page shown.
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    for (const bool pages : {false, true}) {
        const char *where = pages ? "in pages" : "alone";
        QTest::addRow("Tab %s", where) << pages << int(Qt::Key_Tab) << 0 << "button" << 0 << 1 << 1;
        QTest::addRow("Shift+Tab %s", where) << pages << int(Qt::Key_Backtab) << shift << "edit" << 0 << 1 << 1;
        QTest::addRow("Right %s", where) << pages << int(Qt::Key_Right) << 0 << "table" << 0 << 1 << 2;
        QTest::addRow("Down %s", where) << pages << int(Qt::Key_Down) << 0 << "table" << 0 << 2 << 1;
    }
    // Outside pages Ctrl+Tab leaves as Tab does; inside, it turns the page.
    QTest::addRow("Ctrl+Tab alone") << false << int(Qt::Key_Tab) << ctrl << "button" << 0 << 1 << 1;
    QTest::addRow("Ctrl+Shift+Tab alone") << false << int(Qt::Key_Backtab) << (ctrl | shift) << "edit" << 0 << 1 << 1;
    QTest::addRow("Ctrl+Tab in pages") << true << int(Qt::Key_Tab) << ctrl << "" << 1 << 1 << 1;
    // With two pages, going back from page 0 wraps round to page 1, the same page Ctrl+Tab
    // reaches. The empty focus leaves the focus unchecked.
    QTest::addRow("Ctrl+Shift+Tab in pages") << true << int(Qt::Key_Backtab) << (ctrl | shift) << "" << 1 << 1 << 1;
}

// Tab and Shift+Tab leave a table, arrows move between its cells, and
// the tab widget's own keys turn its page.
void TestTableKeys::keysFromTheTable() {
    QFETCH(bool, inPages);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    QFETCH(int, page);
    QFETCH(int, row);
    QFETCH(int, column);
    Form f(inPages);
    QCOMPARE(QApplication::focusWidget(), f.Table);
    QTest::keyClick(f.Table, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (!focus.isEmpty()) {
        QWidget *expected = focus == "edit"    ? static_cast<QWidget *>(f.Edit)
                            : focus == "table" ? static_cast<QWidget *>(f.Table)
                                               : f.Button;
        QCOMPARE(QApplication::focusWidget(), expected);
    }
    if (f.Pages) QCOMPARE(f.Pages->currentIndex(), page);
    // Checked for keys that leave the table too: the current cell must then still be (1, 1).
    QCOMPARE(f.Table->currentRow(), row);
    QCOMPARE(f.Table->currentColumn(), column);
}

QTEST_MAIN(TestTableKeys)
#include "test_table_keys.moc"
