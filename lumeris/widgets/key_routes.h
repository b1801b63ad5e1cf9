// Keyboard routes that the windows share: a command's shortcut named in its
// tooltip, the keys that close a window of its own, the context menu key
// and the way into a group of radio buttons.
#pragma once

#include <QKeySequence>
#include <QString>

class QAction;
class QWidget;

namespace lumeris {

// Gives Item the shortcut Keys and names it in the tooltip: "Grab One
// Frame (F5)". Active while the window that shows Item is active.
void SetShortcut(QAction &Item, const QKeySequence &Keys);
// The tooltip again, after the item's text changed.
void ShowShortcutInToolTip(QAction &Item);

// A caption without the "&" that marks its letter for Alt (a menu's
// "&File" is "File"); "&&", a shown "&", stays as it is.
QString WithoutMnemonic(const QString &Text);

// Escape and Ctrl+W close Window, as they close a desktop document window.
void CloseByKeyboard(QWidget &Window);

// In every window of the application: Shift+F10 opens the focused
// control's context menu as the Menu key does, and a menu opened from the
// keyboard starts on its first item; Tab and Shift+Tab enter a group of
// radio buttons on its checked one (where the arrows choose) and leave the
// group from there. Idempotent.
void UseSharedKeyRoutes();

} // namespace lumeris
