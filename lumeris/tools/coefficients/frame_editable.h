// A small in-place editor: an edit box with Post and Cancel buttons, placed
// over the value it edits. Post (the button, or Enter in the box) keeps the
// text when the owner's check accepts it; Cancel (the button, or Escape)
// drops it.
#pragma once

#include <QFrame>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class TFrameEditable;
}

class QKeyEvent;
class QLineEdit;

namespace lumeris {

class TFrameEditable final : public QFrame {
    Q_OBJECT

  public:
    explicit TFrameEditable(QWidget *Parent = nullptr);
    ~TFrameEditable() override;

    QLineEdit &Edit() const;
    // Decides whether a text may be posted; a refusal keeps the editor open
    // (the check tells the user why).
    std::function<bool(const QString &)> Accepts;

    QString PostedText;  // the last posted text
    bool Posted = false; // true after Post, false after Cancel

    void BtnOKClick();
    void BtnCancelClick();

  signals:
    void posted();
    void cancelled();

  protected:
    // Escape ends this edit alone, not the dialog around it.
    void keyPressEvent(QKeyEvent *Event) override;

  private:
    std::unique_ptr<Ui::TFrameEditable> Ui_;
};

} // namespace lumeris
