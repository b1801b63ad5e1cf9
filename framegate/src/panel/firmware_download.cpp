#include "firmware_download.h"

#include <algorithm>
#include <array>
#include <utility>

#include "panel_texts.h"

namespace framegate::panel {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kBlock = 32;
constexpr std::uint16_t kFlashStart = 0x1000;
constexpr std::uint8_t kFirstApplicationPage = 8;  // pages 0..7 hold the bootloader
constexpr std::size_t kFlashPage = 512;
constexpr std::uint16_t kEepromHeader = 0x4000;
constexpr std::uint16_t kEepromImage = 0x4080;
// What the camera answers in byte 2 of an EEPROM write: the command's whole
// length, 8 for a four-byte header.
constexpr std::uint8_t kHeaderWriteAcknowledged = 8;

DownloadReport stopped(std::string_view message) { return {false, std::string(message)}; }
DownloadReport cancelled() { return {}; }
DownloadReport complete() { return {true, std::string(texts::kDownloadComplete)}; }

std::size_t blockCount(std::size_t length) { return (length + kBlock - 1) / kBlock; }

int percentAfter(std::size_t block, std::size_t blocks) {
  return static_cast<int>(std::min<std::size_t>(100, (block + 1) * 100 / blocks));
}

std::array<std::uint8_t, 2> be16(std::size_t value) {
  return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

}  // namespace

FirmwareDownload::FirmwareDownload(UsbOwner& usb, std::int32_t dev, Pause pause, Progress progress)
    : usb_(usb), dev_(dev), pause_(std::move(pause)), progress_(std::move(progress)) {}

std::optional<Ep1Reply> FirmwareDownload::exchange(const ep1::Command& command, ReplyExpected replyExpected) {
  return usb_.exchange(dev_, command, replyExpected);
}

DownloadReport FirmwareDownload::toBootloader(std::span<const std::uint8_t> image) {
  const auto application = exchange(ep1::firmwareVersion(ep1::FirmwareField::Application), ReplyExpected::Yes);
  if (!application || application->length < 5) return stopped(texts::kTransferError);
  if (application->buffer[2] != 0) return stopped(texts::kNotInBootloader);
  progress_(0);

  // One page more than the image fills; the count is a byte.
  const auto pages = static_cast<std::uint8_t>(image.size() / kFlashPage + 1);
  for (unsigned page = pages; page >= 1; --page) {
    const auto erase = static_cast<std::uint8_t>(page + kFirstApplicationPage - 1);
    if (!exchange(ep1::Command(Opcode::FlashErasePage, {erase}), ReplyExpected::No))
      return stopped(texts::kTransferError);
    if (!pause_(100ms)) return cancelled();
  }

  const std::size_t blocks = blockCount(image.size());
  for (std::size_t block = 0; block < blocks; ++block) {
    std::array<std::uint8_t, 2 + kBlock> data{};
    const auto address = be16(kFlashStart + kBlock * block);
    std::copy(address.begin(), address.end(), data.begin());
    // Past the image the block is the erased flash's 0xFF.
    const auto from = image.subspan(block * kBlock, std::min(kBlock, image.size() - block * kBlock));
    std::fill(data.begin() + 2, data.end(), 0xFF);
    std::copy(from.begin(), from.end(), data.begin() + 2);
    if (!exchange(ep1::Command(Opcode::FlashWrite, data), ReplyExpected::No)) return stopped(texts::kTransferError);
    if (!pause_(35ms)) return cancelled();
    progress_(percentAfter(block, blocks));
  }
  return complete();
}

DownloadReport FirmwareDownload::toEeprom(std::span<const std::uint8_t> image) {
  progress_(0);
  // A download cut short leaves no header that names a half-written image.
  const std::array<std::uint8_t, 4> invalid{0xFF, 0xFF, 0xFF, 0xFF};
  const auto invalidated = exchange(ep1::eepromWrite(kEepromHeader, invalid), ReplyExpected::Yes);
  if (!invalidated || invalidated->length < ep1::kEepromWriteReplySize ||
      invalidated->buffer[2] != kHeaderWriteAcknowledged)
    return stopped(texts::kEepromWriteError);
  if (!pause_(20ms)) return cancelled();

  const std::size_t blocks = blockCount(image.size());
  for (std::size_t block = 0; block < blocks; ++block) {
    const auto data = image.subspan(block * kBlock, std::min(kBlock, image.size() - block * kBlock));
    const auto address = static_cast<std::uint16_t>(kEepromImage + kBlock * block);
    const auto written = exchange(ep1::eepromWrite(address, data), ReplyExpected::Yes);
    if (!written || written->length < ep1::kEepromWriteReplySize) return stopped(texts::kEepromWriteError);
    if (!pause_(30ms)) return cancelled();
    const auto read = exchange(ep1::eepromRead(address, static_cast<std::uint8_t>(data.size())), ReplyExpected::Yes);
    const auto back = read ? ep1::decodeEepromRead(read->bytes(), data.size()) : std::nullopt;
    if (!back || !std::equal(data.begin(), data.end(), back->begin())) return stopped(texts::kEepromVerifyFail);
    progress_(percentAfter(block, blocks));
  }

  if (!pause_(10ms)) return cancelled();
  const auto length = be16(image.size());
  const std::array<std::uint8_t, 4> header{0x66, 0x88, length[0], length[1]};
  const auto headed = exchange(ep1::eepromWrite(kEepromHeader, header), ReplyExpected::Yes);
  if (!headed || headed->length < ep1::kEepromWriteReplySize) return stopped(texts::kEepromWriteError);
  return complete();
}

bool DownloadWorker::start(UsbOwner& usb, std::int32_t dev, FirmwareKind kind, std::vector<std::uint8_t> image) {
  if (running_) return false;
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard guard(mutex_);
    cancelled_ = false;
    report_.reset();
  }
  progress_ = 0;
  running_ = true;
  thread_ = std::thread([this, &usb, dev, kind, image = std::move(image)] {
    FirmwareDownload download(
        usb, dev, [this](std::chrono::milliseconds d) { return pause(d); },
        [this](int percent) { progress_ = percent; });
    DownloadReport report = kind == FirmwareKind::Bootloader ? download.toBootloader(image) : download.toEeprom(image);
    {
      std::lock_guard guard(mutex_);
      if (!cancelled_) report_ = std::move(report);
    }
    running_ = false;
  });
  return true;
}

void DownloadWorker::cancel() {
  {
    std::lock_guard guard(mutex_);
    cancelled_ = true;
    report_.reset();
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

std::optional<DownloadReport> DownloadWorker::takeReport() {
  std::lock_guard guard(mutex_);
  if (running_) return std::nullopt;
  return std::exchange(report_, std::nullopt);
}

bool DownloadWorker::pause(std::chrono::milliseconds duration) {
  if (hook_) hook_(duration);
  std::unique_lock lock(mutex_);
  if (!hook_) wake_.wait_for(lock, duration, [this] { return cancelled_; });
  return !cancelled_;
}

}  // namespace framegate::panel
