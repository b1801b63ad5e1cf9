/*
 * Checks that a value label gives assistive tools its value with its purpose, while the text it
 * paints and the room it asks for stay bounded. ShownText picks what is drawn from the label's
 * current width, so the tests resize the label to sizes measured with its own font rather than
 * rely on fixed pixel widths.
 */
#include "value_label.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QTest>

using lumeris::TValueLabel;

class TestValueLabel : public QObject {
    Q_OBJECT

  private slots:
    void assistiveToolsReadTheValueWithItsPurpose();
    void aLongTextNeverSizesItsWindow();
    void aValueThatDoesNotFitIsElidedAndWholeInTheTooltip();
    void aCompactFormWhereTheWholeDoesNotFit();
};

void TestValueLabel::assistiveToolsReadTheValueWithItsPurpose() {
    TValueLabel label;
    label.setAccessibleDescription(QStringLiteral("Frame rate"));
    // The label has to exist first: its constructor installs the factory that makes this
    // interface.
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&label);
    QVERIFY(a);
    // No text yet, so the purpose stands alone without a colon.
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Frame rate"));
    label.setText(QStringLiteral("567.0"));
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Frame rate: 567.0"));
    QCOMPARE(a->text(QAccessible::Value), QStringLiteral("567.0"));
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("Frame rate"));
    QCOMPARE(a->role(), QAccessible::StaticText);
}

void TestValueLabel::aLongTextNeverSizesItsWindow() {
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    auto *label = new TValueLabel(&window);
    layout->addWidget(label);
    label->setText(QStringLiteral("PL2000"));
    window.adjustSize();
    const QSize normal = window.size();

    // 1 << 20 is 1048576 characters; the hints measure at most the first 1024 of them and then cap
    // the width at MaxHintChars average characters.
    label->setText(QString(1 << 20, u'M'));
    window.adjustSize();
    const int room = TValueLabel::MaxHintChars * label->fontMetrics().averageCharWidth();
    // The extra 100 pixels leave space for the layout's margins and the label's own padding.
    QVERIFY2(window.width() < room + 100, qPrintable(QString::number(window.width())));
    QVERIFY(window.minimumSizeHint().width() < room);
    QCOMPARE(window.height(), normal.height());
}

void TestValueLabel::aValueThatDoesNotFitIsElidedAndWholeInTheTooltip() {
    TValueLabel label;
    const QString whole = QStringLiteral("88638490049.53 W/(m2 nm)");
    label.setText(whole);
    label.resize(label.sizeHint());
    QCOMPARE(label.ShownText(), whole);
    QVERIFY(!label.Elided());
    label.resize(label.fontMetrics().horizontalAdvance(whole) / 2, label.height());
    QVERIFY(label.Elided());
    // Cut at its end with an ellipsis, never a number that reads as another.
    QVERIFY(label.ShownText().endsWith(QChar(0x2026)));
    // chopped(1) takes off the ellipsis; what is left must be a prefix of the value.
    QVERIFY(whole.startsWith(label.ShownText().chopped(1)));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(&label);
    QCOMPARE(a->text(QAccessible::Name), whole);
}

void TestValueLabel::aCompactFormWhereTheWholeDoesNotFit() {
    TValueLabel label;
    label.setAccessibleDescription(QStringLiteral("Total Irradiance"));
    const QString whole = QStringLiteral("88638490049.53");
    const QString compact = QStringLiteral("8.864E+10");
    label.SetValue(whole, compact);
    label.resize(label.fontMetrics().horizontalAdvance(whole) + 10, 20);
    QCOMPARE(label.ShownText(), whole);
    label.resize(label.fontMetrics().horizontalAdvance(compact) + 4, 20);
    QCOMPARE(label.ShownText(), compact);
    // True although the compact form fits in full, because Elided compares the shown text with
    // text().
    QVERIFY(label.Elided());
    // Assistive tools read the whole value.
    QCOMPARE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Name),
             QStringLiteral("Total Irradiance: ") + whole);
    // A text set without a compact form never shows an older one.
    label.setText(QStringLiteral("12345678901234567890"));
    // setText leaves the stored compact form in place, but it stands for the former text, so
    // ShownText passes over it and elides the new one.
    QVERIFY(label.ShownText().startsWith(QStringLiteral("1234")));
}

QTEST_MAIN(TestValueLabel)
#include "test_value_label.moc"
