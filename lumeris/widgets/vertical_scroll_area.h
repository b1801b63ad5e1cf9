// A scroll area that scrolls its widget up and down only: it is as wide as
// the widget's smallest width with the scroll bar beside it, so that no
// control is ever cut at its right edge, and follows the widget when that
// width changes.
#pragma once

#include <QScrollArea>

namespace lumeris {

class TVerticalScrollArea : public QScrollArea {
    Q_OBJECT

  public:
    explicit TVerticalScrollArea(QWidget *Parent = nullptr);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

  private:
    int WidthForWidget() const;
};

} // namespace lumeris
