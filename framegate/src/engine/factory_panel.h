// The factory panel's work on the engine side: what it reads when it opens,
// every button's exchange with its camera, its queued settings, the firmware
// download on a worker thread and the access code. The window (a library of
// its own) drives it through PanelBackend; tests drive it directly.
//
// Every exchange goes to the panel's own camera, holding the UsbOwner for its
// command and reply. Queued settings go to the panel's camera too. Threads:
// the window's calls come on the host's GUI thread; open and close come from
// the panel's show and the engine stop, on any thread; mutex_ guards the state.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "ethernet_addresses.h"
#include "firmware_download.h"
#include "panel_backend.h"
#include "running_engine.h"
#include "usb_owner.h"
#include "working_set.h"

namespace framegate {

class FactoryPanel final : public panel::PanelBackend {
 public:
  using RunningSource = std::function<std::shared_ptr<RunningEngine>()>;

  FactoryPanel(UsbOwner& usb, WorkingSet& devices, RunningSource running);
  ~FactoryPanel() override;
  FactoryPanel(const FactoryPanel&) = delete;
  FactoryPanel& operator=(const FactoryPanel&) = delete;

  // The panel opens for camera dev (valid, engine running): privileged when
  // the access text holds the code; reads the camera's identity and, type 5,
  // its sensor timing.
  void open(std::int32_t dev, const char* accessText);
  // The engine stops: a download stops at its next pause, and nothing reaches
  // a camera from the panel until it opens again.
  void close();
  bool downloading() const { return worker_->running(); }

  // Where the Ethernet adapters come from; tests list their own.
  void setInterfaceSource(panel::InterfaceSource source);
  // Tests: the download's pauses go to `hook` instead of being waited.
  void setDownloadPauseHook(panel::DownloadWorker::PauseHook hook);

  panel::PanelState state() const override;
  std::array<std::string, 3> readVersions() override;
  void writeIdentity(const std::string& moduleNo, const std::string& serialNo, const std::string& userNo) override;
  void storeConfiguration() override;
  void storeData() override;
  void startCalibration() override;
  std::optional<int> readCalibrationVoltage() override;
  std::string setVoltage(const std::string& text) override;
  std::string setBurstFrameTime(const std::string& text) override;
  std::string setBurstCount(const std::string& text) override;
  void hardwareReset(bool wholeCamera) override;
  void softwareReset(bool stayInBootloader) override;
  void setFlashWriteAllowed(bool allowed) override;
  void directSoftTrigger() override;
  void softTrigger() override;
  void setReferenceCompensationOff(bool off) override;
  void setMultiSampling(bool on) override;
  void setCalVoltage(int position) override;
  void setCalVoltage2(int position) override;
  void setPhase(int group, int tag, int position) override;
  std::optional<panel::SentPhases> sendChangedPhases() override;
  panel::ChosenFile checkChosenFile(const std::string& path) override;
  panel::DownloadPlan prepareDownload(const std::string& path) override;
  bool startDownload() override;
  panel::DownloadStatus downloadStatus() override;
  std::optional<panel::QueueCounts> queueCounts() const override;

 private:
  struct Plan {
    panel::FirmwareKind kind;
    std::vector<std::uint8_t> image;
  };

  // The panel's camera while it is open, else 0.
  std::int32_t device() const;
  std::optional<Ep1Reply> exchange(const ep1::Command& command, ReplyExpected replyExpected);
  void send(const ep1::Command& command) { exchange(command, ReplyExpected::No); }
  // Runs a queued setter for the panel's camera on the running engine.
  template <class Setter>
  void queued(Setter setter);

  UsbOwner& usb_;
  WorkingSet& devices_;
  RunningSource running_;
  mutable std::mutex mutex_;  // guards everything below but the worker
  panel::InterfaceSource interfaces_;
  bool open_ = false;
  panel::PanelState state_;
  bool phaseChanged_ = false;
  int phaseGroup_ = 0;
  std::optional<Plan> plan_;
  std::unique_ptr<panel::DownloadWorker> worker_;
};

}  // namespace framegate
