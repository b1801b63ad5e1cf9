/*
 * Builds a page that holds one read-only grid over a table model and passes refresh requests
 * straight to that model. The context menu and the keyboard shortcut share a single copy action.
 * Its slot takes the grid's selection, has the model turn it into text and puts that on the
 * clipboard.
 */
#include "data_table_sheet.h"

#include "data_table_model.h"
#include "fixed_column_table.h"
#include "table_keys.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMenu>
#include <QVBoxLayout>

namespace lumeris {

TDataTableSheet::TDataTableSheet(const TSpectrometer *Spectrometer, QWidget *Parent)
    : QWidget(Parent), Grid_(new TFixedColumnTableView(this)), Model_(new TDataTableModel(Spectrometer, this)) {
    setObjectName(QStringLiteral("TabShtTable"));
    setAccessibleName(QStringLiteral("Table"));
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("LayoutTable"));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Grid_);

    TFixedColumnTableView &grid = *Grid_;
    grid.setObjectName(QStringLiteral("GridData"));
    grid.setAccessibleName(QStringLiteral("Data table"));
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    LetKeysLeaveTable(grid);
    grid.setSelectionMode(QAbstractItemView::ContiguousSelection);
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    grid.verticalHeader()->hide();
    const QFontMetrics metrics = grid.fontMetrics();
    grid.verticalHeader()->setDefaultSectionSize(metrics.height() + 6);
    // Wide enough for a number with both signs, plus 8 pixels of padding.
    grid.horizontalHeader()->setDefaultSectionSize(metrics.horizontalAdvance(QStringLiteral("-0.000000E-00")) + 8);
    grid.setModel(Model_);
    // Has to follow setModel: without a model the header has no column 0 to resize.
    grid.setColumnWidth(0, metrics.horizontalAdvance(QStringLiteral("Pixel 0000")) + 8);

    auto *popup = new QMenu(&grid);
    popup->setObjectName(QStringLiteral("PopupGridData"));
    QAction *copy = popup->addAction(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("GridDataCopytoClipbrd"));
    copy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works for the widgets that hold the action, so the grid needs it as well as the
    // menu; the context set above limits it to focus in the grid or its children.
    grid.addAction(copy);
    connect(copy, &QAction::triggered, this, &TDataTableSheet::GridDataCopytoClipbrdClick);
    // A scroll area reports the position in viewport coordinates, hence the mapping through the
    // viewport and not the grid.
    connect(&grid, &QWidget::customContextMenuRequested, popup,
            [popup, &grid](QPoint At) { popup->popup(grid.viewport()->mapToGlobal(At)); });
}

void TDataTableSheet::InitDataGrid() { Model_->InitDataGrid(); }

void TDataTableSheet::UpdateDataGrid(std::uint8_t Scope, int SeriesIndex) {
    Model_->UpdateDataGrid(Scope, SeriesIndex);
}

void TDataTableSheet::GridDataCopytoClipbrdClick() {
    const QModelIndexList selection = Grid_->selectionModel()->selectedIndexes();
    // An empty selection leaves the clipboard's present content alone.
    if (selection.isEmpty()) return;
    QGuiApplication::clipboard()->setText(Model_->CopyText(selection));
}

} // namespace lumeris
