// The factory panel's window: a Qt Widgets library of its own, loaded on the
// first show, so that the engine carries no Qt and runs in processes without
// a Qt application or a display. The library shows only these C entry points.
#pragma once

#include <mutex>

#include "panel_backend.h"

// The window library's entry points, looked up by these names.
extern "C" {
// 1 when this process runs a Qt Widgets application and this is its thread.
typedef int (*FramegatePanelUsable)(void);
// Creates the window on first use, fills it from the backend, shows it.
typedef void (*FramegatePanelShow)(framegate::panel::PanelBackend* backend);
// From any thread: hides the window; destroys it (on its own thread, later).
typedef void (*FramegatePanelHide)(void);
typedef void (*FramegatePanelClose)(void);
}

namespace framegate {

class PanelWindow {
 public:
  // Whether a window can be shown from the calling thread: Qt Widgets is
  // loaded already (a process without it has no Qt application to show a
  // window in), the window library loads, and the caller runs the application.
  bool usable();
  // Only after usable() said yes on this thread.
  void show(panel::PanelBackend& backend);
  // Nothing when the window library was never loaded.
  void hide();
  void close();

 private:
  struct EntryPoints {
    FramegatePanelUsable usable = nullptr;
    FramegatePanelShow show = nullptr;
    FramegatePanelHide hide = nullptr;
    FramegatePanelClose close = nullptr;
  };
  // The entry points once the library is loaded; null when it cannot be.
  const EntryPoints* load();
  const EntryPoints* loaded();

  std::mutex mutex_;  // guards the two below
  bool tried_ = false;
  EntryPoints entry_;
};

}  // namespace framegate
