// The lamp tables of the AIC wizard from the text-table library: one
// CX_OpenTxtFile call per Load. The library asks for the file through the
// application's file dialogs, over the wizard, so that the keyboard comes
// back to the wizard when the dialog closes.
#pragma once

#include "aic_wizard.h"
#include "seams.h"

namespace lumeris {

class CxLampTableSource final : public ILampTableSource {
  public:
    CxLampTableSource(IFileDialogs &Files, QWidget &Caller) : Files_(Files), Caller_(Caller) {}
    TLampTableRead Open() override;

  private:
    IFileDialogs &Files_;
    QWidget &Caller_;
};

} // namespace lumeris
