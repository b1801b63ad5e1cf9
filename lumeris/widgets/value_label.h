// A label that shows a value: a reading, a file's name, a module read from
// a device. Its text never sizes its window: the label asks for at most
// MaxHintChars characters of room and, where the text does not fit, shows
// a compact form of it when it has one (a number in fewer digits, its unit
// kept), else its start with "…", and the whole text in its tooltip.
// Assistive tools read the whole value with its purpose, which the
// label's accessible description gives: "Frame rate: 567.0".
#pragma once

#include <QLabel>

namespace lumeris {

class TValueLabel : public QLabel {
    Q_OBJECT

  public:
    // The room a label asks for at most, in average characters.
    static constexpr int MaxHintChars = 40;

    explicit TValueLabel(QWidget *Parent = nullptr);

    // Shows Whole, or Compact where Whole does not fit.
    void SetValue(const QString &Whole, const QString &Compact);

    // The text as shown in the room the label has: whole, or elided.
    QString ShownText() const;
    bool Elided() const { return ShownText() != text(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

  private:
    int RoomForText() const;
    int LineHeight() const;

    QString Compact_;
    QString CompactOf_; // the text Compact_ stands for
};

// "Purpose: value" for a value label (the purpose alone while it shows
// nothing); other widgets' names as Qt gives them.
QString ValueLabelName(const QLabel &Label);

} // namespace lumeris
