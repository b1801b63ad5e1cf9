/*
 * Switches the display between its graph, table and CIE pages and prints the report that fits the
 * page shown. Each page button changes the page first and calls UpdatePrintItems last, because the
 * print items are set from the page the display then reports. The CIE and graph buttons also
 * disable and re-enable the views without colour values.
 */
#include "view_commands.h"

#include "app_globals.h"
#include "cie_sheet.h"
#include "frame_display.h"
#include "report_runner.h"

#include <QAction>

namespace lumeris {
namespace {

// The views that the CIE page has no colour values for.
constexpr int ViewsWithoutColour[] = {dkRaw, dkCalibrated, dkDark, dkReference, dkAbsorbance};

} // namespace

TViewCommands::TViewCommands(AppGlobals &G, TFrameDisplay &Display, const Items &I, const ReportServices &Services,
                             QWidget &Window)
    : G_(G), Display_(Display), Items_(I), Services_(Services), Window_(Window) {}

void TViewCommands::TBtnViewGraphClick() {
    Display_.ShowPage(TDisplayPage::Graph);
    for (int item : ViewsWithoutColour) Display_.SetViewItemEnabled(item, true);
    UpdatePrintItems();
}

void TViewCommands::TBtnViewTableClick() {
    Display_.ShowPage(TDisplayPage::Table);
    Display_.UpdateDataGrid(0);
    UpdatePrintItems();
}

void TViewCommands::TBtnViewCIEGraphClick() {
    Display_.ShowPage(TDisplayPage::CIE);
    for (int item : ViewsWithoutColour) Display_.SetViewItemEnabled(item, false);
    // Must follow the loop: with dkDark shown, the loop has just disabled it, so the display moves
    // to dkDarkSubtracted, which is not in the list. A view still enabled stays selected.
    if (!Display_.IsViewItemEnabled(Display_.DisplayKind())) Display_.SelectView(dkDarkSubtracted);
    UpdatePrintItems();
}

void TViewCommands::UpdatePrintItems() {
    const TDisplayPage page = Display_.Page();
    Items_.MenuPrint->setEnabled(page == TDisplayPage::Graph);
    Items_.MenuPrintCIE->setEnabled(page == TDisplayPage::CIE);
    Items_.Print->setEnabled(page != TDisplayPage::Table);
}

void TViewCommands::MainMenuFilePrintClick() {
    // The report takes the spectrometer by dereference, so without one the command does nothing.
    if (!G_.Spectrometer) return;
    PrintGraphReport(Services_, &Window_, *G_.Spectrometer, G_.Comments, Display_.MainChart());
}

void TViewCommands::MainMenuFilePrintCIEClick() {
    if (!G_.Spectrometer) return;
    const TCIESheet &page = Display_.CIESheet();
    PrintColourReport(Services_, &Window_, *G_.Spectrometer, G_.Comments, Display_.DisplayKind(), page.Chart1931(),
                      page.Chart1976(), page.ChartSpectrum());
}

// On the table page neither test holds and nothing prints, matching the button UpdatePrintItems
// disables there.
void TViewCommands::TBtnPrintClick() {
    if (Display_.Page() == TDisplayPage::Graph) MainMenuFilePrintClick();
    if (Display_.Page() == TDisplayPage::CIE) MainMenuFilePrintCIEClick();
}

} // namespace lumeris
