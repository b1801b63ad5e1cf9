// What the factory panel shows for a camera: which controls, by camera type
// and privileged mode, and the values that depend on the type. The panel
// applies it when it is shown; nothing here needs a widget.
#pragma once

#include <string>
#include <vector>

namespace framegate::panel {

// A control's own visibility; a control inside a hidden group stays unseen
// whatever its own flag says.
struct ControlVisibility {
  std::string name;  // the control's object name
  bool visible;
};

struct PanelLayout {
  // Every control the layout decides, with its own visibility.
  std::vector<ControlVisibility> controls;
  bool debugTabVisible = false;
  std::string fileName;             // what FileNameEdit starts with
  std::string fileFilter;           // the open dialog's filter, as "Name (*.ext)"
  std::string fileExtension;        // the dialog's default extension
  bool cameraResetChecked = false;  // CameraResetCheckBox
  int calibrationUpDownMax = 256;   // CalibrationUpDown: 8 .. this
  int calibrationUpDown2Max = 256;  // CalibrationUpDown2: 8 .. this

  // The visibility the layout gives a control; true for one it leaves alone.
  bool visible(const std::string& name) const {
    for (const ControlVisibility& control : controls)
      if (control.name == name) return control.visible;
    return true;
  }
};

// eepromFlag: a type-1 camera whose module number ends in 'E'.
PanelLayout panelLayout(int cameraType, bool privileged, bool eepromFlag);

}  // namespace framegate::panel
