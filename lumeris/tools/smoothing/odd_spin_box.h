// A spin box for window sizes: only odd values are accepted; an even value
// typed in becomes the next odd one when the edit is left, and so does one
// set through the "value" property (as assistive tools and scripts set it).
#pragma once

#include <QSpinBox>

namespace lumeris {

class TOddSpinBox final : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE SetOddValue USER true)

  public:
    explicit TOddSpinBox(QWidget *Parent = nullptr);

    // The allowed window nearest above Value, within the range.
    void SetOddValue(int Value);

  protected:
    QValidator::State validate(QString &Text, int &Pos) const override;
    void fixup(QString &Input) const override;
};

} // namespace lumeris
