// The view toolbar's page buttons (graph, table, CIE) and the print
// commands, which follow the page the display shows: "Print Current Chart"
// prints the main chart's report, "Print Current CIE View" the colour
// report, and the print button the report of the page shown. Made with the
// display frame and freed before it.
#pragma once

#include "report_preview.h"

#include <QObject>

class QAction;
class QWidget;

namespace lumeris {

struct AppGlobals;
class TFrameDisplay;

class TViewCommands final : public QObject {
    Q_OBJECT

  public:
    struct Items {
        QAction *ViewGraph, *ViewTable, *ViewCIE; // the view toolbar
        QAction *Print;                           // the file toolbar
        QAction *MenuPrint, *MenuPrintCIE;        // the File menu
    };
    // Reports go through Services, as dialogs of Window.
    TViewCommands(AppGlobals &G, TFrameDisplay &Display, const Items &I, const ReportServices &Services,
                  QWidget &Window);

    void TBtnViewGraphClick();
    void TBtnViewTableClick();
    void TBtnViewCIEGraphClick();
    void MainMenuFilePrintClick();
    void MainMenuFilePrintCIEClick();
    void TBtnPrintClick();
    // The print items follow the page the display shows.
    void UpdatePrintItems();

  private:
    AppGlobals &G_;
    TFrameDisplay &Display_;
    Items Items_;
    ReportServices Services_;
    QWidget &Window_;
};

} // namespace lumeris
