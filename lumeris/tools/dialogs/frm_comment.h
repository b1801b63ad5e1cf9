// The editor and viewer of comment lines: the main window edits the user's
// comments with it, the data viewer shows a file's comments read-only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TFrmComment;
}

namespace lumeris {

class TFrmComment final : public QDialog {
    Q_OBJECT

  public:
    explicit TFrmComment(QWidget *Parent = nullptr);
    ~TFrmComment() override;

    // The memo shows Lines, editable or read-only; the caller sets the caption.
    void ShowLines(const std::vector<std::string> &Lines, bool Editable);
    // The memo's lines; an empty memo has none.
    std::vector<std::string> Lines() const;

  private:
    std::unique_ptr<Ui::TFrmComment> Ui_;
};

} // namespace lumeris
