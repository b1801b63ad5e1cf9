// The About box: the product, the program's version and the maker's web page.
#pragma once

#include "app_context.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TAboutBox;
}

namespace lumeris {

class TAboutBox final : public QDialog {
    Q_OBJECT

  public:
    TAboutBox(const AppContext &Ctx, QWidget *Parent = nullptr);
    ~TAboutBox() override;

  protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    // The first line of MemoVer becomes "Version: a.b.c.d".
    void FormShow();
    void lblKorvaneWebClick();

    IShell &Shell_;
    std::unique_ptr<Ui::TAboutBox> Ui_;
};

} // namespace lumeris
