#include "table_keys.h"

#include <QAbstractItemView>
#include <QChildEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>

namespace lumeris {

namespace {

bool InsideTabWidget(const QWidget &View) {
    for (const QWidget *w = View.parentWidget(); w; w = w->parentWidget()) {
        if (qobject_cast<const QTabWidget *>(w)) return true;
        if (w->isWindow()) break;
    }
    return false;
}

// Hands the page keys on to the table's parents instead of moving the
// current cell with them.
class TableKeys final : public QObject {
  public:
    explicit TableKeys(QAbstractItemView &View) : QObject(&View), View_(View), Viewport_(View.viewport()) {}

  protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override {
        // The viewport as it was installed: while the view is destroyed, its
        // widgets' last events come when it is no longer a scroll area.
        if (Watched == Viewport_ && Event->type() == QEvent::ChildPolished)
            NameEditor(static_cast<QChildEvent &>(*Event).child());
        if (Watched != &View_ || (Event->type() != QEvent::KeyPress && Event->type() != QEvent::ShortcutOverride))
            return false;
        auto &key = static_cast<QKeyEvent &>(*Event);
        if (!(key.modifiers() & Qt::ControlModifier) || (key.modifiers() & Qt::AltModifier)) return false;
        const bool tab = key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab;
        const bool page = key.key() == Qt::Key_PageUp || key.key() == Qt::Key_PageDown;
        if (!tab && !page) return false;
        if (Event->type() == QEvent::ShortcutOverride) return false; // shortcuts keep them
        if (tab && !InsideTabWidget(View_)) {
            // With the table's own Tab navigation off, a plain Tab moves the focus on.
            const bool back = key.key() == Qt::Key_Backtab || (key.modifiers() & Qt::ShiftModifier);
            QKeyEvent move(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab,
                           back ? Qt::ShiftModifier : Qt::NoModifier);
            QCoreApplication::sendEvent(&View_, &move);
            return true;
        }
        // Ignored, the key travels up to the tab widget (or to nobody).
        key.ignore();
        return true;
    }

  private:
    // A cell's editor, shown over the current cell, is named by the cell's
    // column and row: "Wavelength, row 3".
    void NameEditor(QObject *Child) const {
        auto *editor = qobject_cast<QWidget *>(Child);
        const QModelIndex cell = View_.currentIndex();
        if (!editor || !editor->accessibleName().isEmpty() || !cell.isValid() || !View_.model()) return;
        const QAbstractItemModel &model = *View_.model();
        const QString column = model.headerData(cell.column(), Qt::Horizontal).toString();
        QString row = model.headerData(cell.row(), Qt::Vertical).toString();
        if (row.isEmpty()) row = QString::number(cell.row() + 1);
        editor->setAccessibleName(column.isEmpty() ? QStringLiteral("Row %1").arg(row)
                                                   : QStringLiteral("%1, row %2").arg(column, row));
    }

    QAbstractItemView &View_;
    const QObject *const Viewport_;
};

} // namespace

void LetKeysLeaveTable(QAbstractItemView &View) {
    for (QObject *child : View.children())
        if (dynamic_cast<TableKeys *>(child)) return;
    View.setTabKeyNavigation(false);
    auto *keys = new TableKeys(View);
    View.installEventFilter(keys);
    View.viewport()->installEventFilter(keys);
}

void LetKeysLeaveTables(QWidget &Form) {
    for (QTableView *view : Form.findChildren<QTableView *>()) LetKeysLeaveTable(*view);
}

} // namespace lumeris
