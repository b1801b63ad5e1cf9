// The save dialog of the AIC and ETC coefficient viewers.
#pragma once

#include "tool_forms.h"

namespace lumeris {

inline FileDialogRequest CoefficientSaveDialog() {
    return {true, {QStringLiteral("Text files (*.txt *.TXT)")}, 1, QStringLiteral("txt"), {}, {}};
}

} // namespace lumeris
