// The save dialog of the AIC and ETC coefficient viewers.
#pragma once

#include "tool_forms.h"

namespace lumeris {

inline ToolFileDialog CoefficientSaveDialog() {
    return {"DialogSave", true, {QStringLiteral("Text files (*.txt *.TXT)")}, 0, QStringLiteral("txt")};
}

} // namespace lumeris
