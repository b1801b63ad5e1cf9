/*
 * Keeps two table views in step and describes each of them to assistive tools. Scroll bars and
 * section sizes are linked by signals, the selection model is shared, and PlaceFixedColumn lays
 * the second view over the first column after each change of geometry. For accessibility, a
 * factory gives both views a TableAccessible, which makes CellAccessible objects on request and
 * caches them by child number. That cache is emptied when the model changes shape, when the table
 * is hidden and when the interface is destroyed, since a cell knows only its position.
 */
#include "fixed_column_table.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QScrollBar>

#include <algorithm>
#include <mutex>

namespace lumeris {

// ---- Accessibility ----------------------------------------------------------------

namespace {

class TableAccessible;

// One cell, or a header cell (row or column -1), of a table: by position,
// its text read from the model when asked for.
class CellAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
  public:
    CellAccessible(TableAccessible &Table, int Row, int Column) : Table_(Table), Row_(Row), Column_(Column) {}

    int Row() const { return Row_; }
    int Column() const { return Column_; }

    bool isValid() const override;
    // A cell has no QObject behind it, so Qt cannot find its interface by object;
    // TableAccessible::Cell registers it and keeps the id instead.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text Kind) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    // The result travels as a void pointer, so the cast to the second base class has to be made
    // here: that base lies at another address than the object's first one.
    void *interface_cast(QAccessible::InterfaceType Type) override {
        return Type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface *>(this) : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override;
    int columnIndex() const override { return Column_; }
    int rowIndex() const override { return Row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override;

  private:
    // Borrowed: the table deletes its cells in its destructor, so this reference holds for as long
    // as the cell exists.
    TableAccessible &Table_;
    int Row_, Column_;
};

// The table: children numbered as Qt's item views number them in their
// events (the corner, the column headers, then per row its header and
// cells), none while the table is hidden.
class TableAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
  public:
    explicit TableAccessible(QTableView *View) : QAccessibleWidget(View, QAccessible::Table) {}
    ~TableAccessible() override { ForgetCells(); }

    // The cast holds because the constructor accepts nothing but a QTableView.
    QTableView &View() const { return *static_cast<QTableView *>(widget()); }
    // Rows() and Columns() give 0 whenever this is false, so the range checks built on them also
    // keep callers away from a missing model.
    bool Shown() const { return View().isVisible() && View().model(); }
    int Rows() const { return Shown() ? View().model()->rowCount(View().rootIndex()) : 0; }
    int Columns() const { return Shown() ? View().model()->columnCount(View().rootIndex()) : 0; }
    QModelIndex Index(int Row, int Column) const { return View().model()->index(Row, Column, View().rootIndex()); }

    // The cells made so far are deleted; tools ask again.
    void ForgetCells() {
        // Deleting by id destroys the interface and takes it out of Qt's cache. The hash is
        // cleared straight after, so that no dead id can be looked up again.
        for (const QAccessible::Id id : std::as_const(Cells_)) QAccessible::deleteAccessibleInterface(id);
        Cells_.clear();
    }

    // Row -1 is the column headers and column -1 the row headers, so both indexes are shifted by
    // one to form the number. With 3 columns, row 0 and column 1 give 1 * 4 + 2 = 6. The number
    // depends on the column count, so cached entries are useless once that count changes.
    QAccessibleInterface *Cell(int Row, int Column) const {
        if (Row < -1 || Column < -1 || Row >= Rows() || Column >= Columns()) return nullptr;
        const int number = (Row + 1) * (Columns() + 1) + Column + 1;
        if (const auto known = Cells_.constFind(number); known != Cells_.constEnd())
            return QAccessible::accessibleInterface(*known);
        // Qt asks through const methods, yet a cell must hand out its parent as a non-const
        // pointer; hence the const_cast here and the mutable hash.
        auto *cell = new CellAccessible(*const_cast<TableAccessible *>(this), Row, Column);
        // Registering passes ownership to Qt's cache, so ForgetCells frees the cell through its id
        // and nothing else may delete it.
        Cells_.insert(number, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }

    void *interface_cast(QAccessible::InterfaceType Type) override {
        if (Type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(Type);
    }

    // The last factor is needed because a hidden table has 0 rows and 0 columns, which alone would
    // still give 1 * 1 = 1 child. Shown with 10 rows and 3 columns it has 11 * 4 = 44.
    int childCount() const override { return (Rows() + 1) * (Columns() + 1) * (Shown() ? 1 : 0); }
    QAccessibleInterface *child(int Number) const override {
        const int columns = Columns() + 1;
        if (Number < 0 || Number >= childCount()) return nullptr;
        // The reverse of the numbering in Cell: with 3 columns, child 6 is row 6 / 4 - 1 = 0 and
        // column 6 % 4 - 1 = 1. The divisor is at least 1, as the header column is counted in.
        return Cell(Number / columns - 1, Number % columns - 1);
    }
    int indexOfChild(const QAccessibleInterface *Child) const override {
        const auto *cell = dynamic_cast<const CellAccessible *>(Child);
        // Cells of another table are refused too: the fixed column and the main table number
        // theirs alike, so a number alone would not tell them apart.
        if (!cell || cell->parent() != this || !Shown()) return -1;
        return (cell->Row() + 1) * (Columns() + 1) + cell->Column() + 1;
    }
    QAccessibleInterface *childAt(int X, int Y) const override {
        if (!Shown()) return nullptr;
        // Tools pass screen coordinates, while indexAt expects those of the viewport.
        const QModelIndex at = View().indexAt(View().viewport()->mapFromGlobal(QPoint(X, Y)));
        return at.isValid() ? Cell(at.row(), at.column()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override {
        const QModelIndex current = View().currentIndex();
        if (!Shown() || !View().hasFocus() || !current.isValid()) return nullptr;
        return Cell(current.row(), current.column());
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int Row, int Column) const override {
        // Cell would accept -1 and return a header, which is not a cell in the sense of this
        // interface.
        return Row >= 0 && Column >= 0 ? Cell(Row, Column) : nullptr;
    }
    QString columnDescription(int Column) const override {
        return Shown() ? View().model()->headerData(Column, Qt::Horizontal).toString() : QString();
    }
    QString rowDescription(int Row) const override {
        return Shown() ? View().model()->headerData(Row, Qt::Vertical).toString() : QString();
    }
    int columnCount() const override { return Columns(); }
    int rowCount() const override { return Rows(); }
    int selectedCellCount() const override { return static_cast<int>(SelectedIndexes().size()); }
    int selectedColumnCount() const override { return static_cast<int>(SelectedColumns().size()); }
    int selectedRowCount() const override { return static_cast<int>(SelectedRows().size()); }
    QList<QAccessibleInterface *> selectedCells() const override {
        QList<QAccessibleInterface *> cells;
        for (const QModelIndex &i : SelectedIndexes()) cells << Cell(i.row(), i.column());
        return cells;
    }
    QList<int> selectedColumns() const override {
        QList<int> numbers;
        for (const QModelIndex &i : SelectedColumns()) numbers << i.column();
        return numbers;
    }
    QList<int> selectedRows() const override {
        QList<int> numbers;
        for (const QModelIndex &i : SelectedRows()) numbers << i.row();
        return numbers;
    }
    bool isColumnSelected(int Column) const override {
        return Shown() && View().selectionModel()->isColumnSelected(Column, View().rootIndex());
    }
    bool isRowSelected(int Row) const override {
        return Shown() && View().selectionModel()->isRowSelected(Row, View().rootIndex());
    }
    bool selectRow(int Row) override {
        // The Rows flag widens the one index to its whole row, so column 0 merely stands for the
        // row. Select without Clear adds to the present selection and does not replace it.
        return Select(Index(Row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    bool selectColumn(int Column) override {
        return Select(Index(0, Column), QItemSelectionModel::Select | QItemSelectionModel::Columns);
    }
    bool unselectRow(int Row) override {
        return Select(Index(Row, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    bool unselectColumn(int Column) override {
        return Select(Index(0, Column), QItemSelectionModel::Deselect | QItemSelectionModel::Columns);
    }
    // The cells are found by position: after a change of shape they are
    // made again.
    void modelChange(QAccessibleTableModelChangeEvent *Event) override {
        // Changed data leaves the cells alone, as they store no text that could go stale.
        if (Event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged) ForgetCells();
    }

  private:
    QModelIndexList SelectedIndexes() const {
        return Shown() && View().selectionModel() ? View().selectionModel()->selectedIndexes() : QModelIndexList();
    }
    // Qt lists only columns selected from top to bottom here, with one index for each, so a column
    // with a few selected cells is not counted. SelectedRows works the same way for rows.
    QModelIndexList SelectedColumns() const {
        return Shown() && View().selectionModel() ? View().selectionModel()->selectedColumns() : QModelIndexList();
    }
    QModelIndexList SelectedRows() const {
        return Shown() && View().selectionModel() ? View().selectionModel()->selectedRows() : QModelIndexList();
    }
    // Returns false, with the selection untouched, for a hidden table, a position outside the
    // model or a view that allows no selection. The selection model does not enforce the view's
    // selection mode itself, so NoSelection has to be tested here.
    bool Select(const QModelIndex &At, QItemSelectionModel::SelectionFlags How) {
        if (!Shown() || !At.isValid() || !View().selectionModel() ||
            View().selectionMode() == QAbstractItemView::NoSelection)
            return false;
        View().selectionModel()->select(At, How);
        return true;
    }

    // Child number to the cache's id of the cell made for it.
    mutable QHash<int, QAccessible::Id> Cells_;
};

// Checked against the present counts each time, because a tool may hold a cell while the table
// changes. A hidden table counts 0 rows and columns, which makes its data and header cells
// invalid.
bool CellAccessible::isValid() const {
    return Row_ >= -1 && Column_ >= -1 && Row_ < Table_.Rows() && Column_ < Table_.Columns();
}

QWindow *CellAccessible::window() const { return Table_.window(); }
QAccessibleInterface *CellAccessible::parent() const { return &Table_; }
QAccessibleInterface *CellAccessible::table() const { return &Table_; }

QString CellAccessible::text(QAccessible::Text Kind) const {
    // Only the name is supplied; other kinds of text, such as a description, come back empty, and
    // so does the corner.
    if (Kind != QAccessible::Name || !isValid() || (Row_ < 0 && Column_ < 0)) return {};
    const QAbstractItemModel &model = *Table_.View().model();
    if (Row_ < 0) return model.headerData(Column_, Qt::Horizontal).toString();
    if (Column_ < 0) return model.headerData(Row_, Qt::Vertical).toString();
    return Table_.Index(Row_, Column_).data(Qt::DisplayRole).toString();
}

// The result is in screen coordinates. Headers and data cells are measured by different widgets,
// so each branch maps through the widget its position belongs to. A column at x 120, 80 wide,
// under a header 24 high, gives an 80 x 24 rectangle starting at the header's point (120, 0).
QRect CellAccessible::rect() const {
    if (!isValid()) return {};
    const QTableView &view = Table_.View();
    if (Row_ < 0 && Column_ < 0) return {};
    if (Row_ < 0) {
        const QHeaderView &h = *view.horizontalHeader();
        return {h.mapToGlobal(QPoint(h.sectionViewportPosition(Column_), 0)),
                QSize(h.sectionSize(Column_), h.height())};
    }
    if (Column_ < 0) {
        const QHeaderView &h = *view.verticalHeader();
        return {h.mapToGlobal(QPoint(0, h.sectionViewportPosition(Row_))), QSize(h.width(), h.sectionSize(Row_))};
    }
    const QRect r = view.visualRect(Table_.Index(Row_, Column_));
    return {view.viewport()->mapToGlobal(r.topLeft()), r.size()};
}

QAccessible::Role CellAccessible::role() const {
    if (Row_ < 0 && Column_ < 0) return QAccessible::Pane;
    if (Row_ < 0) return QAccessible::ColumnHeader;
    return Column_ < 0 ? QAccessible::RowHeader : QAccessible::Cell;
}

QAccessible::State CellAccessible::state() const {
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    const QTableView &view = Table_.View();
    const QRect shown(view.mapToGlobal(QPoint(0, 0)), view.size());
    // Scrolled-out cells still exist for tools and are merely marked invisible. The corner has an
    // empty rectangle, which intersects nothing, so it is marked as well.
    if (!shown.intersects(rect())) s.invisible = true;
    if (Row_ >= 0 && Column_ >= 0) {
        s.selectable = view.selectionMode() != QAbstractItemView::NoSelection;
        s.selected = isSelected();
        s.focusable = true;
        s.focused = view.hasFocus() && view.currentIndex() == Table_.Index(Row_, Column_);
        s.readOnly = view.editTriggers() == QAbstractItemView::NoEditTriggers;
    }
    return s;
}

bool CellAccessible::isSelected() const {
    const QItemSelectionModel *selection = Table_.View().selectionModel();
    // The order matters: a valid cell with row and column from 0 up implies a model, which Index
    // needs.
    return isValid() && Row_ >= 0 && Column_ >= 0 && selection && selection->isSelected(Table_.Index(Row_, Column_));
}

QList<QAccessibleInterface *> CellAccessible::columnHeaderCells() const {
    // Cell also answers for the header row itself, so the test of Row_ keeps a column header from
    // being listed as its own header.
    if (QAccessibleInterface *h = Table_.Cell(-1, Column_); h && Row_ >= 0) return {h};
    return {};
}

QList<QAccessibleInterface *> CellAccessible::rowHeaderCells() const {
    if (QAccessibleInterface *h = Table_.Cell(Row_, -1); h && Column_ >= 0) return {h};
    return {};
}

// The table and the view of its fixed column get the table's interface.
QAccessibleInterface *FixedColumnTableFactory(const QString &Key, QObject *Object) {
    auto *view = qobject_cast<QTableView *>(Object);
    if (!view) return nullptr;
    const bool table = Key == QLatin1String(TFixedColumnTableView::staticMetaObject.className());
    const bool fixed = Key == QLatin1String("QTableView") && qobject_cast<TFixedColumnTableView *>(view->parent());
    return table || fixed ? new TableAccessible(view) : nullptr;
}

// The cells made for a view, deleted.
void ForgetAccessibleCells(QTableView &View) {
    // Qt keeps one interface per object, so this finds the one whose cells were handed out. The
    // cast gives null, and nothing happens, if the view has an interface of another type.
    if (auto *table = dynamic_cast<TableAccessible *>(QAccessible::queryAccessibleInterface(&View)))
        table->ForgetCells();
}

} // namespace

// ---- The table ----------------------------------------------------------------------

void TShownCellsTableView::dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                                       const QList<int> &Roles) {
    // For a single cell the base view already repaints just that cell, and an invalid corner gives
    // no range to work with.
    if (TopLeft == BottomRight || !TopLeft.isValid() || !BottomRight.isValid()) {
        QTableView::dataChanged(TopLeft, BottomRight, Roles);
        return;
    }
    // The base view would paint its whole viewport again for any range.
    if (isVisible()) {
        const QRect shown = viewport()->rect();
        // The changed rows are cut to those on screen. If rows 0 to 9999 change while 200 to 230
        // are shown, top is 200 and bottom 230. rowAt gives -1 where there is no row, so a table
        // ending above the lower edge uses its last row instead.
        const int top = std::max(TopLeft.row(), std::max(rowAt(shown.top()), 0));
        const int lastShown = rowAt(shown.bottom());
        const int bottom = std::min(BottomRight.row(), lastShown < 0 ? model()->rowCount() - 1 : lastShown);
        // With all changed rows off screen, top is greater than bottom and nothing is painted:
        // rows 0 to 5 changed with row 200 uppermost give 200 and 5.
        for (int column = TopLeft.column(); column <= BottomRight.column() && top <= bottom; ++column) {
            if (isColumnHidden(column)) continue;
            // The height runs from the top of the first row to the foot of the last. Three rows of
            // 20 starting at y -5 have their last at 35, so it is 35 + 20 + 5 = 60.
            const QRect cells(columnViewportPosition(column), rowViewportPosition(top), columnWidth(column),
                              rowViewportPosition(bottom) + rowHeight(bottom) - rowViewportPosition(top));
            if (cells.intersects(shown)) viewport()->update(cells);
        }
    }
#if QT_CONFIG(accessibility)
    // The base view would send this event, but it is not called on this path, so tools would
    // otherwise miss the change.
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
    static std::once_flag accessible;
    // The factory serves the whole process, so one installation is enough however many tables are
    // made.
    std::call_once(accessible, [] { QAccessible::installFactory(FixedColumnTableFactory); });
    Fixed_->setObjectName(QStringLiteral("FixedColumn"));
    // Keyboard focus stays with the table, so a click on the fixed column does not split key
    // handling between two views.
    Fixed_->setFocusPolicy(Qt::NoFocus);
    Fixed_->setFrameShape(QFrame::NoFrame);
    Fixed_->verticalHeader()->hide();
    // The user cannot drag this header; its width follows the table's column 0 through the
    // sectionResized connection below.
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
    // Both are children of the table, and the viewport would cover the fixed column if it were
    // stacked higher.
    viewport()->stackUnder(Fixed_);
    // The corner buttons select everything; they have no caption of their own.
    for (QTableView *view : {static_cast<QTableView *>(this), Fixed_})
        for (QAbstractButton *corner : view->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            corner->setAccessibleName(QStringLiteral("Select all"));

    // The two connections feed each other but do not loop: setValue emits nothing when the value
    // is already the same.
    connect(Fixed_->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, Fixed_->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int Column, int, int Size) {
        if (Column != 0) return;
        Fixed_->setColumnWidth(0, Size);
        PlaceFixedColumn();
    });
    // Row heights are copied one by one, as a single differing height would shift all rows below
    // it.
    connect(verticalHeader(), &QHeaderView::sectionResized, Fixed_,
            [this](int Row, int, int Size) { Fixed_->setRowHeight(Row, Size); });
    // A right click on the fixed column asks for the table's menu.
    Fixed_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Fixed_, &QWidget::customContextMenuRequested, this, [this](QPoint At) {
        // The point is converted from the fixed view's viewport to the table's, so a handler can
        // treat it like a click on the table itself.
        if (contextMenuPolicy() == Qt::CustomContextMenu)
            emit customContextMenuRequested(viewport()->mapFromGlobal(Fixed_->viewport()->mapToGlobal(At)));
    });
}

void TFixedColumnTableView::setModel(QAbstractItemModel *Model) {
    // The base call comes first because it creates the selection model shared below. Fixed_ must
    // have the new model before it gets that selection, as Qt refuses a selection model that works
    // on a different model.
    QTableView::setModel(Model);
    Fixed_->setModel(Model);
    Fixed_->setSelectionModel(selectionModel());
    Fixed_->setSelectionMode(selectionMode());
    Fixed_->setSelectionBehavior(selectionBehavior());
    Fixed_->setEditTriggers(editTriggers());
    Fixed_->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    // A reset may bring a different number of columns, and any new ones must be hidden in the
    // fixed view too.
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
    // The view covers the column's header as well as its rows and ends above the horizontal scroll
    // bar. With frame 1, row headers 40 wide, column 0 of 60, header 24 and viewport 300 high, it
    // sits at (41, 1) and measures 60 x 324.
    Fixed_->setGeometry(verticalHeader()->isVisible() ? verticalHeader()->width() + frame : frame, frame,
                        columnWidth(0), viewport()->height() + horizontalHeader()->height());
    // Equal header heights make the first row of both views start at the same level.
    Fixed_->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
}

void TFixedColumnTableView::resizeEvent(QResizeEvent *Event) {
    TShownCellsTableView::resizeEvent(Event);
    PlaceFixedColumn();
}

// Hidden, the table shows assistive tools no cells: those made are freed.
void TFixedColumnTableView::hideEvent(QHideEvent *Event) {
    TShownCellsTableView::hideEvent(Event);
    ForgetAccessibleCells(*this);
    // The fixed column has an interface and a cell cache of its own, so both must be emptied.
    ForgetAccessibleCells(*Fixed_);
}

// Qt calls this when header sizes or scroll ranges change, for instance when row headers grow
// wider; the fixed column then has to move along.
void TFixedColumnTableView::updateGeometries() {
    TShownCellsTableView::updateGeometries();
    PlaceFixedColumn();
}

void TFixedColumnTableView::scrollTo(const QModelIndex &Index, ScrollHint Hint) {
    // Saved beforehand, because the base call may scroll sideways to bring column 0 into view.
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
