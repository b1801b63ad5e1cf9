// A holder that keeps the relayouts of one widget to itself. A layout hands
// every change of a child's size hint up to the window, and a label's hint
// changes with its text: a status bar whose panes show each frame drawn
// would have the whole window, toolbars and all, laid out anew 20 times a
// second. The widget sits in the holder instead of its parent's layout and
// fills it; the layouts above hear of it only when its smallest size or its
// height changes.
#pragma once

#include <QWidget>

namespace lumeris {

class TLayoutHolder final : public QWidget {
    Q_OBJECT

  public:
    // Takes Child's place in its parent's layout and holds it from now on.
    explicit TLayoutHolder(QWidget &Child);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    bool event(QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

  private:
    QWidget &Child_;
    QSize ToldMinimum_, ToldHint_;
};

} // namespace lumeris
