// What the factory panel's window asks of the engine. The window lives in a
// library of its own, loaded on first show, that sees nothing of the engine
// but this interface: everything here is virtual or inline.
//
// Every function is called on the thread that runs the host's Qt application,
// the thread that showed the panel.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "panel_layout.h"

namespace framegate::panel {

// The sensor timing phases of a type-5 camera, in the order SHP, SHD, DOUT
// (group 0) and RG, H1, H3 (group 1).
using Phases = std::array<int, 6>;

// What the panel shows of its camera when it opens.
struct PanelState {
  std::int32_t deviceId = 0;
  int cameraType = 0;
  bool privileged = false;
  // As read from the camera, trailing blanks and NULs dropped; empty when
  // the camera did not answer.
  std::string moduleNo;
  std::string serialNo;
  std::string userNo;
  Phases phases{};
  PanelLayout layout;
};

// The frame queues' record counts, as the last delivery pass saw them.
struct QueueCounts {
  int rawUsed = 0;
  int rawAvailable = 0;
  int processedUsed = 0;
  int processedAvailable = 0;
};

// The phases sent by the phase timer: the three of one group.
struct SentPhases {
  int group = 0;
  std::array<int, 3> values{};
};

// A file chosen in the open dialog.
struct ChosenFile {
  bool closeDialog = false;  // the file is taken; otherwise the dialog stays open
  std::string message;       // shown once when the file is refused (may be empty)
  std::string version;       // the version a type-1 image carries
};

// "PROG": the file checked again, and what to ask before sending it.
struct DownloadPlan {
  bool ready = false;
  std::string error;         // shown with the caption "Error" when not ready
  std::string confirmation;  // the question that names camera and file
};

struct DownloadStatus {
  bool running = false;
  int progress = 0;
  // The report of a download that ended, once.
  std::optional<std::string> finishedMessage;
  bool completed = false;
};

class PanelBackend {
 public:
  virtual ~PanelBackend() = default;

  virtual PanelState state() const = 0;

  // "Get Version": "a.b.c" for fields 1, 2 and (type 1) 3; empty where no
  // answer came or the field is not asked for.
  virtual std::array<std::string, 3> readVersions() = 0;
  // "Set...": each text cut or blank-padded to 13 characters.
  virtual void writeIdentity(const std::string& moduleNo, const std::string& serialNo, const std::string& userNo) = 0;
  virtual void storeConfiguration() = 0;  // "Store"
  virtual void storeData() = 0;           // "Store Data", "Store SHP/SHD Data"
  // "Calibration": the camera measures; 250 ms later the voltage is read.
  virtual void startCalibration() = 0;
  virtual std::optional<int> readCalibrationVoltage() = 0;
  // The numeric edits: empty when sent, else why nothing was sent.
  virtual std::string setVoltage(const std::string& text) = 0;
  virtual std::string setBurstFrameTime(const std::string& text) = 0;
  virtual std::string setBurstCount(const std::string& text) = 0;
  virtual void hardwareReset(bool wholeCamera) = 0;
  virtual void softwareReset(bool stayInBootloader) = 0;
  virtual void setFlashWriteAllowed(bool allowed) = 0;
  virtual void directSoftTrigger() = 0;  // "Soft Trigger" of the calibration group
  virtual void softTrigger() = 0;        // "Soft Trigger" of the trigger group, queued
  virtual void setReferenceCompensationOff(bool off) = 0;
  virtual void setMultiSampling(bool on) = 0;
  virtual void setCalVoltage(int position) = 0;
  virtual void setCalVoltage2(int position) = 0;
  // A phase track bar moved: group 0 or 1, tag 0..2.
  virtual void setPhase(int group, int tag, int position) = 0;
  // The phase timer: sends the last changed group, once per change.
  virtual std::optional<SentPhases> sendChangedPhases() = 0;

  virtual ChosenFile checkChosenFile(const std::string& path) = 0;
  virtual DownloadPlan prepareDownload(const std::string& path) = 0;
  // Starts the prepared download on the engine's worker; false when none is prepared.
  virtual bool startDownload() = 0;
  virtual DownloadStatus downloadStatus() = 0;
  // Nothing while the engine is stopped.
  virtual std::optional<QueueCounts> queueCounts() const = 0;
};

}  // namespace framegate::panel
