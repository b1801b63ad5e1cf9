// Walks a window with the keyboard alone, as a person without a mouse
// does: Tab (or Shift+Tab) from the focus until the focus comes back.
#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSet>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <QWidget>

namespace lumeris::test {

inline QString Describe(const QWidget *W) {
    if (!W) return QStringLiteral("(no focus)");
    return QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(W->metaObject()->className()), W->objectName());
}

// What a walk met: the focus after each key, and where it went wrong.
struct FocusWalk {
    QList<QWidget *> Reached;
    QStringList Faults;
};

// The controls of Window a person can use now: shown, enabled, taking the
// focus by Tab.
inline QList<QWidget *> UsableControls(QWidget &Window) {
    QList<QWidget *> controls;
    for (QWidget *w : Window.findChildren<QWidget *>())
        if (w->window() == &Window && w->isVisible() && w->isEnabled() && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus))
            controls << w;
    return controls;
}

// Presses Tab (Shift+Tab when not Forward) from the focus of Window until
// the focus is back, at most once per widget of the window and twice more.
// Where the focus stays, the walk notes it and goes on from the next
// control in the focus chain.
inline FocusWalk WalkFocus(QWidget &Window, bool Forward = true) {
    FocusWalk walk;
    QWidget *start = QApplication::focusWidget();
    if (!start || start->window() != &Window) {
        walk.Faults << QStringLiteral("the window holds no focus");
        return walk;
    }
    const QList<QWidget *> controls = UsableControls(Window);
    const qsizetype bound = Window.findChildren<QWidget *>().size() + 2;
    QWidget *before = start;
    int stays = 0;
    for (qsizetype i = 0; i < bound; ++i) {
        // An editor of many lines takes Tab for a character: Ctrl+Tab leaves it.
        const auto *editor = qobject_cast<QPlainTextEdit *>(before);
        const Qt::KeyboardModifiers leave =
            editor && !editor->isReadOnly() && !editor->tabChangesFocus() ? Qt::ControlModifier : Qt::NoModifier;
        QTest::keyClick(before, Forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        leave | (Forward ? Qt::NoModifier : Qt::ShiftModifier));
        QWidget *now = QApplication::focusWidget();
        // A label moves the focus from link to link before it lets go.
        if (now == before && ++stays < 3 && qobject_cast<QLabel *>(now)) continue;
        stays = 0;
        if (!now || now->window() != &Window) {
            walk.Faults << QStringLiteral("the focus left the window at %1").arg(Describe(before));
            return walk;
        }
        if (now == before) {
            walk.Faults << QStringLiteral("the focus stays in %1").arg(Describe(before));
            // On from the next control, as if the key had worked.
            do now = Forward ? now->nextInFocusChain() : now->previousInFocusChain();
            while (now != before && !controls.contains(now));
            now->setFocus(Forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        }
        if (now == start) return walk;
        walk.Reached << now;
        before = now;
    }
    walk.Faults << QStringLiteral("the focus never came back to %1").arg(Describe(start));
    return walk;
}

// The faults of a walk each way round Window: controls that Tab and
// Shift+Tab miss, radio groups entered elsewhere than on their choice, and
// tables that keep the focus. Ctrl+Tab leaves every table too, or turns the
// page of the tab widget around it.
inline QStringList KeyboardFaults(QWidget &Window) {
    QStringList faults;
    Window.activateWindow();
    if (!QTest::qWaitForWindowActive(&Window)) return {QStringLiteral("the window is not active")};
    const QList<QWidget *> controls = UsableControls(Window);
    if (controls.isEmpty()) return faults;
    // From the first control, as the window's first Tab.
    controls.front()->setFocus(Qt::TabFocusReason);
    for (const bool forward : {true, false}) {
        const FocusWalk walk = WalkFocus(Window, forward);
        const QString way = forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
        for (const QString &fault : walk.Faults) faults << way + QStringLiteral(": ") + fault;
        QSet<QWidget *> reached(walk.Reached.begin(), walk.Reached.end());
        reached << QApplication::focusWidget();
        // A radio group is entered on its choice, where the arrows choose.
        for (QWidget *w : walk.Reached) {
            const auto *radio = qobject_cast<QRadioButton *>(w);
            if (!radio || radio->isChecked() || !radio->autoExclusive()) continue;
            for (QRadioButton *other : w->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                if (other->isChecked() && other->isVisible() && other->isEnabled())
                    faults << way + QStringLiteral(" enters the group of ") + Describe(other) + QStringLiteral(" on ") +
                                  Describe(w);
        }
        for (QWidget *c : controls) {
            if (reached.contains(c)) continue;
            // Tab reaches one radio button of a group; arrows the others.
            const auto *radio = qobject_cast<QRadioButton *>(c);
            bool groupReached = false;
            if (radio && radio->autoExclusive())
                for (QRadioButton *other : c->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
                    groupReached = groupReached || (other->autoExclusive() && reached.contains(other));
            if (!groupReached) faults << way + QStringLiteral(" never reaches ") + Describe(c);
        }
    }
    for (QWidget *c : controls) {
        if (!qobject_cast<QAbstractItemView *>(c)) continue;
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_Tab, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                             std::pair{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier}}) {
            c->setFocus(Qt::TabFocusReason);
            QTabWidget *pages = nullptr;
            for (QWidget *p = c->parentWidget(); p && p != &Window && !pages; p = p->parentWidget())
                pages = qobject_cast<QTabWidget *>(p);
            const int page = pages ? pages->currentIndex() : -1;
            QTest::keyClick(c, key, modifiers);
            const bool left = QApplication::focusWidget() != c || (pages && pages->currentIndex() != page);
            if (!left) faults << QStringLiteral("Ctrl+Tab stays in ") + Describe(c);
            if (pages) pages->setCurrentIndex(page);
        }
    }
    return faults;
}

} // namespace lumeris::test
