/*
 * Free functions that the tool windows use for file dialogs, tables and charts. They keep no
 * state: the remembered folder is the caller's own string, updated through a reference, and the
 * tables and charts are changed in place.
 */
#include "tool_forms.h"

#include "chart.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QTableWidget>

namespace lumeris {

std::optional<std::filesystem::path> AskFileName(IFileDialogs &Files, QWidget &Caller, FileDialogRequest Request,
                                                 QString &Folder, const std::filesystem::path &DefaultFolder) {
    // An empty name is tested separately because QDir takes it as the current directory, which
    // exists. The default is written into Folder before the dialog runs, so it stays there even
    // after a cancel.
    if (Folder.isEmpty() || !QDir(Folder).exists()) Folder = QString::fromStdString(DefaultFolder.string());
    Request.Folder = Folder;
    Request.Parent = &Caller;
    const auto answer = Files.Run(Request);
    if (!answer || answer->FileName.isEmpty()) return std::nullopt;
    const std::filesystem::path file = answer->FileName.toStdString();
    Folder = QString::fromStdString(file.parent_path().string());
    return file;
}

void NameTableCorners(QWidget &Form) {
    // The corner button is a direct child of the table, while buttons placed in cells belong to
    // its viewport; the direct-children search leaves those alone. A name that is already set is
    // kept.
    for (QTableWidget *table : Form.findChildren<QTableWidget *>())
        for (QAbstractButton *corner : table->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly))
            if (corner->accessibleName().isEmpty()) {
                corner->setAccessibleName(QStringLiteral("Select all"));
                corner->setToolTip(corner->accessibleName());
            }
}

// The grid takes ownership of a newly made item. Text and flags are written just when they differ,
// since setFlags signals an item change even for equal flags.
void SetCellText(QTableWidget &Grid, int Row, int Column, const QString &Text, bool Editable) {
    QTableWidgetItem *item = Grid.item(Row, Column);
    if (!item) {
        item = new QTableWidgetItem;
        Grid.setItem(Row, Column, item);
    }
    if (item->text() != Text) item->setText(Text);
    const Qt::ItemFlags flags = Editable ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable;
    if (item->flags() != flags) item->setFlags(flags);
}

void DrawPoints(Chart &Target, int Series, const TChartPoints &Points) {
    // The chart takes X and Y as two parallel arrays, so entry k of both comes from point k.
    std::vector<double> x, y;
    x.reserve(Points.size());
    y.reserve(Points.size());
    for (const TChartPoint &p : Points) {
        x.push_back(p.X);
        y.push_back(p.Y);
    }
    Target.SetSeriesData(Series, x, y);
}

void SetupExposureGrid(QTableWidget &Grid, int OutputWidth) {
    Grid.setColumnCount(3);
    Grid.setHorizontalHeaderLabels(
        {QStringLiteral("No."), QStringLiteral("CCD Output"), QStringLiteral("ExposureTime(us)")});
    Grid.verticalHeader()->hide();
    // Rows are the font's height plus 6 pixels, so a 14-pixel font gives rows of 20.
    Grid.verticalHeader()->setDefaultSectionSize(Grid.fontMetrics().height() + 6);
    Grid.setColumnWidth(0, 44);
    Grid.setColumnWidth(1, OutputWidth);
    Grid.horizontalHeader()->setStretchLastSection(true);
}

} // namespace lumeris
