/*
 * Routes keys, focus changes and menu openings through one event filter on the application, beside
 * helpers that keep an action's shortcut and tooltip in step. The filter remembers two things
 * between events: the widget that last lost focus, which tells entering a radio group from moving
 * inside it, and whether a window just got a keyboard context menu request, which the next menu
 * shown uses up. Returning true from the filter keeps the event from its target.
 * UseSharedKeyRoutes needs an existing QApplication, while the helpers work without the filter.
 */
#include "key_routes.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>
#include <QWindow>

#include <mutex>

namespace lumeris {

namespace {

// The radio buttons that one choice is made among: Button's exclusive
// button group, else the auto-exclusive radio buttons beside it.
QList<QAbstractButton *> ChoicePeers(QAbstractButton &Button) {
    // A group that is not exclusive gives an empty list, so its buttons keep Qt's plain Tab order.
    if (QButtonGroup *group = Button.group()) return group->exclusive() ? group->buttons() : QList<QAbstractButton *>{};
    QList<QAbstractButton *> peers;
    if (!Button.autoExclusive() || !Button.parentWidget()) return peers;
    // Buttons in a QButtonGroup are left out, as their group decides the choice even under the
    // same parent.
    for (QRadioButton *r : Button.parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
        if (r->autoExclusive() && !r->group()) peers << r;
    return peers;
}

bool TakesTabFocus(const QWidget &W) { return W.isVisible() && W.isEnabled() && (W.focusPolicy() & Qt::TabFocus); }

class SharedKeyRoutes final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        switch (Event->type()) {
        // Qt sends FocusOut before the matching FocusIn, so EnterChoice sees where the focus came
        // from.
        case QEvent::FocusOut: LeftFocus_ = qobject_cast<QWidget *>(Watched); break;
        case QEvent::FocusIn:
            if (auto *radio = qobject_cast<QRadioButton *>(Watched))
                return EnterChoice(*radio, static_cast<QFocusEvent *>(Event)->reason());
            break;
        case QEvent::MouseButtonPress: KeyboardMenu_ = false; break;
        case QEvent::KeyPress:
            // Cleared before OpenContextMenu, whose own event passes this filter and sets the flag
            // again.
            KeyboardMenu_ = false;
            return OpenContextMenu(*Watched, static_cast<QKeyEvent &>(*Event));
        case QEvent::ContextMenu:
            // The Menu key reaches the window, which hands the menu to its focus.
            if (Watched->isWindowType() &&
                static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard)
                KeyboardMenu_ = true;
            break;
        case QEvent::Show:
            if (auto *menu = qobject_cast<QMenu *>(Watched); menu && KeyboardMenu_) {
                KeyboardMenu_ = false;
                for (QAction *item : menu->actions())
                    if (item->isVisible() && item->isEnabled() && !item->isSeparator()) {
                        menu->setActiveAction(item);
                        break;
                    }
            }
            break;
        default: break;
        }
        return false;
    }

  private:
    // Shift+F10 as the Menu key: a keyboard context menu for the window,
    // which gives it to its focused control.
    static bool OpenContextMenu(QObject &Target, const QKeyEvent &Key) {
        // Shift must be the sole modifier, keypad aside: Ctrl+Shift+F10 passes through.
        if (Key.key() != Qt::Key_F10 || (Key.modifiers() & ~Qt::KeypadModifier) != Qt::ShiftModifier) return false;
        auto *focus = qobject_cast<QWidget *>(&Target);
        // An ignored key press travels up to the parents and passes this filter again for each;
        // only the focused widget itself may answer.
        if (!focus || focus != QApplication::focusWidget() || QApplication::activePopupWidget()) return false;
        QWindow *window = focus->window()->windowHandle();
        if (!window) return false;
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(), focus->mapToGlobal(QPoint()), Qt::NoModifier);
        QCoreApplication::sendEvent(window, &menu);
        return true;
    }

    // Tab into a group lands on its checked button; Tab from there leaves
    // the group instead of stepping through its other buttons.
    bool EnterChoice(QRadioButton &Radio, Qt::FocusReason Reason) {
        if (Reason != Qt::TabFocusReason && Reason != Qt::BacktabFocusReason) return false;
        if (Radio.isChecked()) return false;
        const QList<QAbstractButton *> peers = ChoicePeers(Radio);
        QAbstractButton *checked = nullptr;
        for (QAbstractButton *b : peers)
            if (b->isChecked()) checked = b;
        // With no checked button, or one that Tab cannot reach, Radio keeps the focus it just got.
        if (!checked || !TakesTabFocus(*checked) || checked->window() != Radio.window()) return false;
        if (!peers.contains(LeftFocus_.data())) {
            checked->setFocus(Reason);
            return true;
        }
        // From within the group: on past its buttons, as the key would go.
        QWidget *at = &Radio;
        // The window's widget count bounds the walk, and meeting Radio again ends it with nothing
        // found.
        for (qsizetype steps = Radio.window()->findChildren<QWidget *>().size(); steps > 0; --steps) {
            at = Reason == Qt::TabFocusReason ? at->nextInFocusChain() : at->previousInFocusChain();
            if (at == &Radio) break;
            // Widgets with a focus proxy are passed over, since setFocus on them would land
            // elsewhere.
            if (!peers.contains(qobject_cast<QAbstractButton *>(at)) && at->window() == Radio.window() &&
                !at->focusProxy() && TakesTabFocus(*at)) {
                at->setFocus(Reason);
                break;
            }
        }
        // True once the focus has moved, so Radio does not handle a FocusIn it no longer holds; if
        // nothing else took it, Radio gets its event.
        return QApplication::focusWidget() != &Radio;
    }

    // A QPointer, as the widget may be deleted before the next FocusIn; null then counts as coming
    // from outside the group.
    QPointer<QWidget> LeftFocus_;
    bool KeyboardMenu_ = false;
};

} // namespace

void SetShortcut(QAction &Item, const QKeySequence &Keys) {
    Item.setShortcut(Keys);
    ShowShortcutInToolTip(Item);
}

QString WithoutMnemonic(const QString &Text) {
    QString caption;
    caption.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        // Both characters are taken at once, so "A && &B" gives "A && B": the pair stays and the
        // single mark goes.
        if (Text[i] == u'&' && i + 1 < Text.size() && Text[i + 1] == u'&') {
            caption += QStringLiteral("&&");
            ++i;
        } else if (Text[i] != u'&') {
            caption += Text[i];
        }
    }
    return caption;
}

void ShowShortcutInToolTip(QAction &Item) {
    const QString text = WithoutMnemonic(Item.text()).replace(QStringLiteral("&&"), QStringLiteral("&"));
    const QKeySequence keys = Item.shortcut();
    // Both values go in by one arg call, so a "%2" within the text is not replaced by the keys.
    Item.setToolTip(keys.isEmpty() ? text
                                   : QStringLiteral("%1 (%2)").arg(text, keys.toString(QKeySequence::NativeText)));
}

void CloseByKeyboard(QWidget &Window) {
    auto *close = new QAction(&Window);
    close->setObjectName(QStringLiteral("CloseWindow"));
    close->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)});
    // The shortcuts work while Window is the active window, wherever in it the focus is, but only
    // once addAction has tied the action to it.
    close->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(close, &QAction::triggered, &Window, &QWidget::close);
    Window.addAction(close);
}

void UseSharedKeyRoutes() {
    static std::once_flag installed;
    std::call_once(installed, [] { qApp->installEventFilter(new SharedKeyRoutes(qApp)); });
}

} // namespace lumeris
