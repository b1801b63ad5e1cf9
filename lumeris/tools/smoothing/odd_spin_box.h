// A spin box for window sizes: only odd values are accepted; an even value
// typed in becomes the next odd one when the edit is left.
#pragma once

#include <QSpinBox>

namespace lumeris {

class TOddSpinBox final : public QSpinBox {
    Q_OBJECT
  public:
    explicit TOddSpinBox(QWidget *Parent = nullptr);

  protected:
    QValidator::State validate(QString &Text, int &Pos) const override;
    void fixup(QString &Input) const override;
};

} // namespace lumeris
