// A table view whose first column stays in place while the other columns
// scroll sideways: the pixel column of the display's data table. The fixed
// column is a second view over the same model and the same selection, laid
// over the first column and scrolled up and down with the table.
//
// Assistive tools see the table through an interface of its own: its cells
// while it is shown, each made when a tool asks for it and holding no
// persistent model index (tens of thousands of those make walking the
// window take minutes and closing it hang); nothing while it is hidden.
#pragma once

#include <QTableView>

namespace lumeris {

// A table view that paints again only the changed cells it shows: a change
// of whole columns of thousands of rows costs the rows on screen.
class TShownCellsTableView : public QTableView {
    Q_OBJECT

  public:
    using QTableView::QTableView;

  protected:
    void dataChanged(const QModelIndex &TopLeft, const QModelIndex &BottomRight,
                     const QList<int> &Roles = QList<int>()) override;
};

class TFixedColumnTableView final : public TShownCellsTableView {
    Q_OBJECT

  public:
    explicit TFixedColumnTableView(QWidget *Parent = nullptr);

    // The fixed column takes the model, the selection and the table's
    // selection and edit modes as they are when the model is set.
    void setModel(QAbstractItemModel *Model) override;
    // A cell of the other columns is never left under the fixed one.
    void scrollTo(const QModelIndex &Index, ScrollHint Hint = EnsureVisible) override;
    // The view over the first column (for tests).
    QTableView &FixedColumn() const { return *Fixed_; }

  protected:
    void resizeEvent(QResizeEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;
    void updateGeometries() override;

  private:
    void ShowFirstColumnOnly();
    void PlaceFixedColumn();

    QTableView *Fixed_; // child view
};

} // namespace lumeris
