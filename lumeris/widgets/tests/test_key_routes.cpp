/*
 * Checks the keyboard helpers of key_routes.h: the shortcut written into an action's tooltip, the
 * mnemonic mark removed from a caption, and a window closed by a key. The last two are
 * table-driven: a slot ending in _data supplies rows, and Qt Test runs the slot of the same name
 * once for each.
 */
#include "key_routes.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace lumeris;

class TestKeyRoutes : public QObject {
    Q_OBJECT

  private slots:
    void shortcutNamedInTheToolTip();
    void captionWithoutMnemonic_data();
    void captionWithoutMnemonic();
    void closedByEscapeAndCtrlW_data();
    void closedByEscapeAndCtrlW();
};

// The tooltip shows the caption as the user reads it and the key.
void TestKeyRoutes::shortcutNamedInTheToolTip() {
    QAction item(QStringLiteral("Grab One Frame"));
    SetShortcut(item, QKeySequence(Qt::Key_F5));
    QCOMPARE(item.toolTip(), QStringLiteral("Grab One Frame (F5)"));
    item.setText(QStringLiteral("&Reference&&Dark File Setup"));
    // Rebuilds the tooltip from the new text: the single & is dropped and && becomes one &, as a
    // menu would show it.
    ShowShortcutInToolTip(item);
    QCOMPARE(item.toolTip(), QStringLiteral("Reference&Dark File Setup (F5)"));
    item.setShortcut({});
    // With an empty key sequence the parentheses go too.
    ShowShortcutInToolTip(item);
    QCOMPARE(item.toolTip(), QStringLiteral("Reference&Dark File Setup"));
}

void TestKeyRoutes::captionWithoutMnemonic_data() {
    QTest::addColumn<QString>("Text");
    QTest::addColumn<QString>("Caption");
    QTest::newRow("first letter") << QStringLiteral("&File") << QStringLiteral("File");
    QTest::newRow("inner letter") << QStringLiteral("E&xit") << QStringLiteral("Exit");
    QTest::newRow("none") << QStringLiteral("Cusor On") << QStringLiteral("Cusor On");
    // Here && stays doubled, unlike in the tooltip: the result is still a caption in which Qt
    // reads && as one shown ampersand.
    QTest::newRow("a shown ampersand") << QStringLiteral("&Reference&&Dark File Setup")
                                       << QStringLiteral("Reference&&Dark File Setup");
    QTest::newRow("digit") << QStringLiteral("Series &1") << QStringLiteral("Series 1");
}

void TestKeyRoutes::captionWithoutMnemonic() {
    QFETCH(QString, Text);
    QFETCH(QString, Caption);
    QCOMPARE(WithoutMnemonic(Text), Caption);
}

void TestKeyRoutes::closedByEscapeAndCtrlW_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Modifiers");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
}

// From whichever control has the focus.
void TestKeyRoutes::closedByEscapeAndCtrlW() {
    QFETCH(int, Key);
    QFETCH(int, Modifiers);
    QWidget window;
    auto *box = new QLineEdit(&window);
    (new QVBoxLayout(&window))->addWidget(box);
    CloseByKeyboard(window);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    // Sent to the line edit, not the window, so the close has to work while a child has the focus.
    QTest::keyClick(box, static_cast<Qt::Key>(Key), Qt::KeyboardModifiers(Modifiers));
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestKeyRoutes)
#include "test_key_routes.moc"
