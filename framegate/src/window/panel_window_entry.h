// The window library shows its four entry points and nothing else.
#pragma once

#include "panel_backend.h"

#define FRAMEGATE_PANEL_ENTRY __attribute__((visibility("default")))

extern "C" {
FRAMEGATE_PANEL_ENTRY int framegate_panel_usable(void);
FRAMEGATE_PANEL_ENTRY void framegate_panel_show(framegate::panel::PanelBackend* backend);
FRAMEGATE_PANEL_ENTRY void framegate_panel_hide(void);
FRAMEGATE_PANEL_ENTRY void framegate_panel_close(void);
}
