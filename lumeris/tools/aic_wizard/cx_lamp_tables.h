// The lamp tables of the AIC wizard from the text-table library: one
// CX_OpenTxtFile call per Load, which asks the user for the file itself.
#pragma once

#include "aic_wizard.h"

namespace lumeris {

class CxLampTableSource final : public ILampTableSource {
  public:
    TLampTableRead Open() override;
};

} // namespace lumeris
