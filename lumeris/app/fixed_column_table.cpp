#include "fixed_column_table.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>

namespace lumeris {

void TShownCellsTableView::dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                                       const QList<int> &Roles) {
    if (TopLeft == BottomRight || !TopLeft.isValid() || !BottomRight.isValid()) {
        QTableView::dataChanged(TopLeft, BottomRight, Roles);
        return;
    }
    // The base view would paint its whole viewport again for any range.
    if (isVisible()) {
        const QRect shown = viewport()->rect();
        const int top = std::max(TopLeft.row(), std::max(rowAt(shown.top()), 0));
        const int lastShown = rowAt(shown.bottom());
        const int bottom = std::min(BottomRight.row(), lastShown < 0 ? model()->rowCount() - 1 : lastShown);
        for (int column = TopLeft.column(); column <= BottomRight.column() && top <= bottom; ++column) {
            if (isColumnHidden(column)) continue;
            const QRect cells(columnViewportPosition(column), rowViewportPosition(top), columnWidth(column),
                              rowViewportPosition(bottom) + rowHeight(bottom) - rowViewportPosition(top));
            if (cells.intersects(shown)) viewport()->update(cells);
        }
    }
#if QT_CONFIG(accessibility)
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(TopLeft.row());
        event.setFirstColumn(TopLeft.column());
        event.setLastRow(BottomRight.row());
        event.setLastColumn(BottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
#endif
}

TFixedColumnTableView::TFixedColumnTableView(QWidget *Parent)
    : TShownCellsTableView(Parent), Fixed_(new TShownCellsTableView(this)) {
    Fixed_->setObjectName(QStringLiteral("FixedColumn"));
    Fixed_->setFocusPolicy(Qt::NoFocus);
    Fixed_->setFrameShape(QFrame::NoFrame);
    Fixed_->verticalHeader()->hide();
    Fixed_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Fixed_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Fixed_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Shaded like the header, which it continues down the side.
    QPalette shade = Fixed_->palette();
    shade.setColor(QPalette::Base, shade.color(QPalette::Button));
    Fixed_->setPalette(shade);
    // Both scroll by pixels, so that the rows stay level.
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    Fixed_->setVerticalScrollMode(ScrollPerPixel);
    viewport()->stackUnder(Fixed_);
    // The corner buttons select everything; they have no caption of their own.
    for (QTableView *view : {static_cast<QTableView *>(this), Fixed_})
        for (QAbstractButton *corner : view->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            corner->setAccessibleName(QStringLiteral("Select all"));

    connect(Fixed_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, Fixed_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Column, int, int Size) {
        if (Column != 0) return;
        Fixed_->setColumnWidth(0, Size);
        PlaceFixedColumn();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, Fixed_,
            [this](int Row, int, int Size) { Fixed_->setRowHeight(Row, Size); });
    // A right click on the fixed column asks for the table's menu.
    Fixed_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Fixed_, &QWidget::customContextMenuRequested, this, [this](QPoint At) {
        if (contextMenuPolicy() == Qt::CustomContextMenu)
            emit customContextMenuRequested(viewport()->mapFromGlobal(Fixed_->viewport()->mapToGlobal(At)));
    });
}

void TFixedColumnTableView::setModel(QAbstractItemModel *Model) {
    QTableView::setModel(Model);
    Fixed_->setModel(Model);
    Fixed_->setSelectionModel(selectionModel());
    Fixed_->setSelectionMode(selectionMode());
    Fixed_->setSelectionBehavior(selectionBehavior());
    Fixed_->setEditTriggers(editTriggers());
    Fixed_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    if (Model) connect(Model, &QAbstractItemModel::modelReset, this, &TFixedColumnTableView::ShowFirstColumnOnly);
    ShowFirstColumnOnly();
}

void TFixedColumnTableView::ShowFirstColumnOnly() {
    const QAbstractItemModel *m = model();
    if (!m) return;
    for (int column = 1; column < m->columnCount(); ++column) Fixed_->setColumnHidden(column, true);
    Fixed_->setColumnWidth(0, columnWidth(0));
    PlaceFixedColumn();
}

void TFixedColumnTableView::PlaceFixedColumn() {
    const int frame = frameWidth();
    Fixed_->setGeometry(verticalHeader()->isVisible() ? verticalHeader()->width() + frame : frame, frame,
                        columnWidth(0), viewport()->height() + horizontalHeader()->height());
    Fixed_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

void TFixedColumnTableView::resizeEvent(QResizeEvent *Event) {
    TShownCellsTableView::resizeEvent(Event);
    PlaceFixedColumn();
}

void TFixedColumnTableView::updateGeometries() {
    TShownCellsTableView::updateGeometries();
    PlaceFixedColumn();
}

void TFixedColumnTableView::scrollTo(const QModelIndex &Index, ScrollHint Hint) {
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(Index, Hint);
    if (Index.column() == 0) {
        // The fixed column is always in sight: only scroll up or down.
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    // A cell scrolled in from the right must not end up under the fixed column.
    const int hidden = columnWidth(0) - visualRect(Index).left();
    if (hidden > 0) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
}

} // namespace lumeris
