// What the calibration tool forms share: commands whose failures reach the
// user as a message, file dialogs that keep their folder, grid cells
// written without disturbing the user's edits, and series drawn from the
// points the tools keep.
#pragma once

#include "app_context.h"
#include "chart_points.h"
#include "guarded_call.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <filesystem>
#include <optional>

class QTableWidget;
class QWidget;

namespace lumeris {

class Chart;

// The file the user chose, or nothing when cancelled, asked over Caller's
// window. The dialog opens in Folder, or in DefaultFolder when Folder is not
// a folder; Folder becomes the chosen file's folder.
std::optional<std::filesystem::path> AskFileName(IFileDialogs &Files, QWidget &Caller, FileDialogRequest Request,
                                                 QString &Folder, const std::filesystem::path &DefaultFolder);

// Gives the corner button of every table in Form (which selects the whole
// table) an accessible name.
void NameTableCorners(QWidget &Form);

// Sets a cell's text (making its item when missing) only when it differs,
// and whether the user may edit it.
void SetCellText(QTableWidget &Grid, int Row, int Column, const QString &Text, bool Editable = false);

// The exposure tools' grid of measurements: "No.", "CCD Output" (OutputWidth
// pixels wide) and "ExposureTime(us)" columns, compact rows.
void SetupExposureGrid(QTableWidget &Grid, int OutputWidth);

// Replaces the points of a chart series.
void DrawPoints(Chart &Target, int Series, const TChartPoints &Points);

} // namespace lumeris
