#include "panel_window.h"

#include <dlfcn.h>

#include <filesystem>

namespace framegate {
namespace {

// Whether a library is in the process already; nothing is loaded to find out.
bool alreadyLoaded(const char* soname) {
  void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// Beside the library that holds the engine (where the build and an
// installation put it), else wherever the dynamic linker finds it.
void* openWindowLibrary() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&openWindowLibrary), &self) != 0 && self.dli_fname != nullptr) {
    const auto beside = std::filesystem::path(self.dli_fname).parent_path() / FRAMEGATE_PANEL_LIBRARY;
    if (void* library = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL)) return library;
  }
  return dlopen(FRAMEGATE_PANEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
}

template <class Function>
Function entry(void* library, const char* name) {
  return reinterpret_cast<Function>(dlsym(library, name));
}

}  // namespace

const PanelWindow::EntryPoints* PanelWindow::load() {
  std::lock_guard guard(mutex_);
  if (!tried_) {
    tried_ = true;
    // The library stays loaded: Qt code is not unloaded safely.
    if (void* library = openWindowLibrary()) {
      EntryPoints found{entry<FramegatePanelUsable>(library, "framegate_panel_usable"),
                        entry<FramegatePanelShow>(library, "framegate_panel_show"),
                        entry<FramegatePanelHide>(library, "framegate_panel_hide"),
                        entry<FramegatePanelClose>(library, "framegate_panel_close")};
      if (found.usable && found.show && found.hide && found.close) entry_ = found;
    }
  }
  return entry_.usable ? &entry_ : nullptr;
}

const PanelWindow::EntryPoints* PanelWindow::loaded() {
  std::lock_guard guard(mutex_);
  return entry_.usable ? &entry_ : nullptr;
}

bool PanelWindow::usable() {
  if (!alreadyLoaded(FRAMEGATE_QT_WIDGETS)) return false;
  const EntryPoints* window = load();
  return window != nullptr && window->usable() == 1;
}

void PanelWindow::show(panel::PanelBackend& backend) {
  if (const EntryPoints* window = loaded()) window->show(&backend);
}

void PanelWindow::hide() {
  if (const EntryPoints* window = loaded()) window->hide();
}

void PanelWindow::close() {
  if (const EntryPoints* window = loaded()) window->close();
}

}  // namespace framegate
