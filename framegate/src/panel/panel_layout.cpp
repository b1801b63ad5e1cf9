/*
 * Turns a camera type and two flags into a plain description of the factory panel: visibility
 * flags by control name, the download file's dialog texts and the calibration range. A Builder
 * first enters the decided controls as visible; panelLayout then overrides them branch by branch,
 * and for a name set twice the last call wins. The type alone settles the file settings, while
 * privileged mode chooses between the per-type debugging controls and a reduced panel.
 */
#include "panel_layout.h"

#include <algorithm>
#include <initializer_list>

namespace framegate::panel {
namespace {

// Every control the layout decides; each starts visible, as the form was
// designed, so that a panel shown again for another camera starts afresh.
constexpr const char* kDecided[] = {
    "F060BLVerEdit",   "F060BLVerLabel",     "FlashWritingGroupBox", "ModuleSerialBox", "DebugGroupBox",
    "DebugGroupBox2",  "StoreConfigButton",  "BurstTimeEdit",        "BurstTimeButton", "RzGroupBox2",
    "RzGroupBox3",     "ReferenceCheckBox",  "TriggerButton",        "SpinEdit",        "CalibrationUpDown",
    "SpinEdit2",       "CalibrationUpDown2", "StoreDataButton",      "ResetControlBox", "StayInBLCheckBox",
    "NewVersionLabel", "NewVersionEdit"};

class Builder {
 public:
  // The layout is held by reference and filled in place, so it has to outlive the builder. Seeding
  // comes first so that the branches below can rely on the visible state for what they do not
  // name.
  explicit Builder(PanelLayout& layout) : layout_(layout) {
    for (const char* name : kDecided) layout_.controls.push_back({name, true});
  }
  void set(std::initializer_list<const char*> names, bool visible) {
    for (const char* name : names) {
      auto& controls = layout_.controls;
      // An existing entry is changed in place because PanelLayout::visible returns the first
      // match; a second entry for the same name would be ignored.
      const auto it = std::find_if(controls.begin(), controls.end(), [&](const auto& c) { return c.name == name; });
      if (it != controls.end())
        it->visible = visible;
      else
        controls.push_back({name, visible});
    }
  }
  void show(std::initializer_list<const char*> names) { set(names, true); }
  void hide(std::initializer_list<const char*> names) { set(names, false); }

 private:
  PanelLayout& layout_;
};

}  // namespace

PanelLayout panelLayout(int type, bool privileged, bool eepromFlag) {
  PanelLayout layout;
  Builder b(layout);
  // Type 0, type 1 and values above 6 fall outside this range and get the *.bin settings.
  const bool laterType = type >= 2 && type <= 6;

  // The file the download takes.
  if (laterType) {
    b.hide({"F060BLVerEdit", "F060BLVerLabel"});
    layout.fileName = "*.ldr";
    layout.fileFilter = "LDR files (*.ldr)";
    layout.fileExtension = "ldr";
    layout.cameraResetChecked = true;
  } else {
    layout.fileName = "*.bin";
    layout.fileFilter = "BIN File (*.bin)";
    layout.fileExtension = "bin";
  }

  // Flash write protection: types 1 and 2 only when they are EEPROM models.
  b.set({"FlashWritingGroupBox"}, !(type == 1 || type == 2) || eepromFlag);

  if (privileged) {
    layout.debugTabVisible = true;
    b.show({"ModuleSerialBox"});
    if (type == 5) {
      b.show({"DebugGroupBox", "DebugGroupBox2", "StoreConfigButton"});
      b.hide({"BurstTimeEdit", "BurstTimeButton"});
    } else {
      b.hide({"DebugGroupBox", "DebugGroupBox2", "StoreConfigButton"});
      if (type == 6) b.hide({"BurstTimeEdit", "BurstTimeButton"});
    }
    if (type == 1) {
      b.show({"RzGroupBox2"});
      b.hide({"RzGroupBox3", "ReferenceCheckBox"});
    } else {
      b.hide({"RzGroupBox2"});
      b.show({"RzGroupBox3"});
      if (type == 2) {
        b.hide({"TriggerButton", "ReferenceCheckBox", "CalibrationUpDown2", "SpinEdit2"});
        layout.calibrationUpDownMax = 128;
      } else if (type == 5 || type == 6) {
        b.show({"TriggerButton"});
        b.hide({"ReferenceCheckBox", "StoreDataButton", "SpinEdit", "CalibrationUpDown", "SpinEdit2",
                "CalibrationUpDown2", "ResetControlBox"});
      } else {  // 3, 4 and the unclassified 0
        b.show({"ReferenceCheckBox"});
        // Type 4 keeps SpinEdit2 visible from the start and the default upper end of 256; type 3
        // loses the second pair and is limited to 128.
        if (type == 4) {
          b.show({"CalibrationUpDown2"});
        } else {
          b.hide({"CalibrationUpDown2", "SpinEdit2"});
          layout.calibrationUpDownMax = 128;
        }
      }
      b.hide({"StayInBLCheckBox"});
    }
  } else {
    // The per-type debugging controls keep their initial visible flag here; debugTabVisible alone
    // carries the hiding of the tab.
    layout.debugTabVisible = false;
    b.hide({"ModuleSerialBox"});
    if (laterType) b.hide({"ResetControlBox", "NewVersionLabel", "NewVersionEdit"});
  }
  return layout;
}

}  // namespace framegate::panel
