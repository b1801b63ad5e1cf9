// The two firmware downloads of the factory panel, run on a worker thread of
// their own so that the panel and the frame delivery go on meanwhile.
//
// Every exchange goes to the panel's camera and holds the UsbOwner for its
// command and reply, so the grab thread's traffic to other cameras comes only
// between exchanges. The pauses between steps are the camera's: it erases a
// flash page in up to 100 ms, programs a block in 35 ms, writes an EEPROM page
// in 30 ms. A command that does not go out, or a reply that does not come,
// stops the download with a message.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "firmware_file.h"
#include "usb_owner.h"

namespace framegate::panel {

struct DownloadReport {
  bool completed = false;
  // For the user: "Firmware Download Complete!", or why the download stopped
  // (shown with the caption "Error"); empty when it was cancelled.
  std::string message;
};

// One download's steps, on the calling thread.
class FirmwareDownload {
 public:
  // Waits between steps; false when the download is to stop.
  using Pause = std::function<bool(std::chrono::milliseconds)>;
  using Progress = std::function<void(int percent)>;

  FirmwareDownload(UsbOwner& usb, std::int32_t dev, Pause pause, Progress progress);

  // Type 1: checks that the bootloader runs, erases the pages the image needs
  // and programs it in blocks of 32 bytes from 0x1000 on. The image comes from
  // parseFirmware, its length and CRC written in.
  DownloadReport toBootloader(std::span<const std::uint8_t> image);
  // Other types: invalidates the EEPROM's firmware header, writes and reads
  // back each 32-byte block from 0x4080 on, then writes the header.
  DownloadReport toEeprom(std::span<const std::uint8_t> image);

 private:
  std::optional<Ep1Reply> exchange(const ep1::Command& command, ReplyExpected replyExpected);

  UsbOwner& usb_;
  const std::int32_t dev_;
  Pause pause_;
  Progress progress_;
};

// Runs one download at a time on its own thread; the panel's timer reads its
// progress and, once, its report.
class DownloadWorker {
 public:
  // Called for every pause instead of waiting, so that tests run at once and
  // see the pauses; without it the worker waits as long as the camera needs.
  using PauseHook = std::function<void(std::chrono::milliseconds)>;

  explicit DownloadWorker(PauseHook hook = nullptr) : hook_(std::move(hook)) {}
  ~DownloadWorker() { cancel(); }
  DownloadWorker(const DownloadWorker&) = delete;
  DownloadWorker& operator=(const DownloadWorker&) = delete;

  // Starts the download of an accepted image to camera dev; false while one runs.
  bool start(UsbOwner& usb, std::int32_t dev, FirmwareKind kind, std::vector<std::uint8_t> image);
  // Stops a running download at its next pause and waits for its thread; its
  // report is dropped.
  void cancel();

  bool running() const { return running_; }
  int progress() const { return progress_; }
  // The report of the download that ended, once; nothing while one runs or
  // when it was taken already.
  std::optional<DownloadReport> takeReport();

 private:
  bool pause(std::chrono::milliseconds duration);

  PauseHook hook_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<int> progress_{0};
  std::mutex mutex_;  // guards cancelled_ and report_
  std::condition_variable wake_;
  bool cancelled_ = false;
  std::optional<DownloadReport> report_;
};

}  // namespace framegate::panel
