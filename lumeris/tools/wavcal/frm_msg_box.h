// The report box: ten lines of text and a "Close" button, centred over
// the form that shows it.
#pragma once

#include <QDialog>

#include <memory>
#include <span>

namespace Ui {
class TFrmMsgBox;
}

namespace lumeris {

class TFrmMsgBox final : public QDialog {
    Q_OBJECT

  public:
    static constexpr int LineCount = 10;

    explicit TFrmMsgBox(QWidget *Parent = nullptr);
    ~TFrmMsgBox() override;

    // Lines beyond the ten are not shown; missing ones are empty.
    void SetLines(std::span<const QString> Lines);

  private:
    std::unique_ptr<Ui::TFrmMsgBox> Ui_;
};

} // namespace lumeris
