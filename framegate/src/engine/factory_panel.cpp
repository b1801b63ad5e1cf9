/*
 * Carries out the factory panel's work for one camera: opening it reads the camera's identity into
 * a PanelState, and later calls act on the device recorded there. After that, commands take one of
 * two paths, a direct EP1 exchange through usb_ or a setter on the running engine's imageCtl, and
 * both do nothing once the panel is closed. A firmware download goes in steps: prepareDownload
 * keeps a checked image in plan_, startDownload moves it to the worker, and downloadStatus is
 * polled for the outcome. mutex_ is held just long enough to copy or replace state, never across a
 * USB exchange or a queued setter.
 */
#include "factory_panel.h"

#include <algorithm>
#include <charconv>
#include <utility>
#include <variant>

#include "camera_types.h"
#include "panel_texts.h"

namespace framegate {
namespace {

constexpr std::size_t kIdentityText = 13;  // each identity field: 13 characters and a NUL

// Reads buffer[2] to buffer[4], so the caller must have checked for a length of at least 5. Bytes
// 1, 4, 12 give "1.4.12".
std::string versionText(const Ep1Reply& reply) {
  return std::to_string(reply.buffer[2]) + "." + std::to_string(reply.buffer[3]) + "." +
         std::to_string(reply.buffer[4]);
}

// The whole text as a decimal integer within [lowest, highest]; otherwise why not.
std::variant<std::int64_t, std::string> integerIn(const std::string& text, std::int64_t lowest, std::int64_t highest) {
  std::string_view digits(text);
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  // std::from_chars accepts a minus sign but no plus, so a leading plus is dropped by hand.
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Parsing must consume the whole text: " +42 " gives 42, while "12a" stops at the letter and is
  // refused. A number too large for 64 bits sets error and is refused here too, not by the range
  // check.
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
    return "'" + text + "' is not a valid integer value";
  if (value < lowest || value > highest)
    return text + " is not within " + std::to_string(lowest) + ".." + std::to_string(highest);
  return value;
}

}  // namespace

// The running engine is fetched through the callback on each use and never stored, so the panel
// does not keep a stopped engine alive.
FactoryPanel::FactoryPanel(UsbOwner& usb, WorkingSet& devices, RunningSource running)
    : usb_(usb),
      devices_(devices),
      running_(std::move(running)),
      interfaces_(panel::systemInterfaces),
      worker_(std::make_unique<panel::DownloadWorker>()) {}

FactoryPanel::~FactoryPanel() { close(); }

void FactoryPanel::setInterfaceSource(panel::InterfaceSource source) {
  std::lock_guard guard(mutex_);
  interfaces_ = std::move(source);
}

void FactoryPanel::setDownloadPauseHook(panel::DownloadWorker::PauseHook hook) {
  // worker_ is replaced without mutex_, so no other thread may be using the panel's download
  // during this call.
  worker_->cancel();
  worker_ = std::make_unique<panel::DownloadWorker>(std::move(hook));
}

void FactoryPanel::open(std::int32_t dev, const char* accessText) {
  panel::InterfaceSource interfaces;
  {
    // Copied under the lock and called after it is released, so listing the adapters does not hold
    // up readers of the state.
    std::lock_guard guard(mutex_);
    interfaces = interfaces_;
  }
  const auto code = panel::ComputeFactoryAccessCode(panel::GetEthernetAddresses(interfaces()));

  const DeviceSlot& slot = devices_.slot(dev);
  panel::PanelState state;
  state.deviceId = dev;
  state.cameraType = slot.cameraType;
  state.privileged = panel::accessGranted(accessText, code);
  // Goes to usb_ directly, because exchange() would address the previously opened camera, or none,
  // until the new state is in place. Without a usable reply the identity texts keep their defaults
  // and the panel opens all the same.
  if (const auto reply = usb_.exchange(dev, ep1::readIdentity(), ReplyExpected::Yes)) {
    if (const auto identity = ep1::decodeIdentity(reply->bytes())) {
      state.moduleNo = ep1::identityText(identity->moduleNo);
      state.serialNo = ep1::identityText(identity->serialNo);
      state.userNo = ep1::identityText(identity->userNo);
    }
  }
  // The timing of the type-5 sensor: SHP and SHD from the camera; the rest
  // start where the camera's data sheet puts them.
  state.phases = {0, 0, 0, 0, 4, 0};
  if (state.cameraType == 5) {
    const auto timing = usb_.exchange(dev, ep1::Command(Opcode::ReadSensorTiming, {0x00}), ReplyExpected::Yes);
    // Byte 14 is the last one read, hence the minimum length of 15. A shorter reply leaves both
    // phases at 0.
    if (timing && timing->length >= 15) state.phases[0] = timing->buffer[13], state.phases[1] = timing->buffer[14];
  }
  state.layout = panel::panelLayout(state.cameraType, state.privileged, slot.eepromFlag);

  // The finished state is put in place in one locked step, so state() never returns a half-filled
  // one. A phase change or download plan left from the previous camera is dropped, or it would go
  // to the new one.
  std::lock_guard guard(mutex_);
  state_ = std::move(state);
  phaseChanged_ = false;
  plan_.reset();
  open_ = true;
}

void FactoryPanel::close() {
  // Cancelled before the lock is taken, so the state stays readable however long the cancel takes.
  worker_->cancel();
  std::lock_guard guard(mutex_);
  open_ = false;
  plan_.reset();
}

// 0 stands for a closed panel, so no camera may have that number.
std::int32_t FactoryPanel::device() const {
  std::lock_guard guard(mutex_);
  return open_ ? state_.deviceId : 0;
}

// An empty result means either a closed panel or an exchange that gave no reply; callers cannot
// tell which.
std::optional<Ep1Reply> FactoryPanel::exchange(const ep1::Command& command, ReplyExpected replyExpected) {
  const std::int32_t dev = device();
  if (dev == 0) return std::nullopt;
  return usb_.exchange(dev, command, replyExpected);
}

// The setter runs before this returns, so callers may capture locals by reference. The shared_ptr
// keeps the engine's objects alive meanwhile, even if the engine is stopped on another thread.
template <class Setter>
void FactoryPanel::queued(Setter setter) {
  const std::int32_t dev = device();
  const std::shared_ptr<RunningEngine> running = running_();
  if (dev != 0 && running) setter(*running, dev);
}

panel::PanelState FactoryPanel::state() const {
  std::lock_guard guard(mutex_);
  return state_;
}

std::array<std::string, 3> FactoryPanel::readVersions() {
  std::array<std::string, 3> versions;
  // Type 1 cameras are asked for three fields, others for two. Entries not asked for or not
  // answered stay empty.
  const int fields = state().cameraType == 1 ? 3 : 2;
  for (int field = 1; field <= fields; ++field) {
    const auto reply = exchange(ep1::firmwareVersion(static_cast<ep1::FirmwareField>(field)), ReplyExpected::Yes);
    if (reply && reply->length >= 5) versions[static_cast<std::size_t>(field - 1)] = versionText(*reply);
  }
  return versions;
}

void FactoryPanel::writeIdentity(const std::string& moduleNo, const std::string& serialNo, const std::string& userNo) {
  // The payload is 43 bytes: the leading 0x01 and three fields of 14. "AB12" becomes those 4
  // characters, 9 spaces and a NUL; longer text is cut at 13.
  std::vector<std::uint8_t> data{0x01};
  for (const std::string* text : {&moduleNo, &serialNo, &userNo}) {
    std::string field = text->substr(0, kIdentityText);
    field.resize(kIdentityText, ' ');
    data.insert(data.end(), field.begin(), field.end());
    data.push_back(0x00);
  }
  send(ep1::Command(Opcode::WriteIdentity, data));
}

void FactoryPanel::storeConfiguration() { send(ep1::storeConfig(ep1::Store::Configuration)); }

void FactoryPanel::storeData() { send(ep1::storeConfig(ep1::Store::Data)); }

void FactoryPanel::startCalibration() { send(ep1::Command(Opcode::StartCalibration, {0x00})); }

std::optional<int> FactoryPanel::readCalibrationVoltage() {
  const auto reply = exchange(ep1::Command(Opcode::ReadCalVoltage, {0x00}), ReplyExpected::Yes);
  if (!reply || reply->length < 4) return std::nullopt;
  // High byte first: 0x01, 0x2C gives 300.
  return reply->buffer[2] << 8 | reply->buffer[3];
}

// Returns the reason for a refusal, or an empty string once the text is accepted, which does not
// tell whether the camera got the command. The range makes the 16-bit cast lossless: "70000" is
// refused, not wrapped.
std::string FactoryPanel::setVoltage(const std::string& text) {
  const auto value = integerIn(text, 0, 0xFFFF);
  if (const auto* refused = std::get_if<std::string>(&value)) return *refused;
  send(ep1::calVoltage(static_cast<std::uint16_t>(std::get<std::int64_t>(value))));
  return {};
}

std::string FactoryPanel::setBurstFrameTime(const std::string& text) {
  const auto value = integerIn(text, 0, 6553500);
  if (const auto* refused = std::get_if<std::string>(&value)) return *refused;
  queued([&](RunningEngine& r, std::int32_t dev) {
    r.imageCtl.SetTriggerBurstFrameTime(dev, static_cast<std::int32_t>(std::get<std::int64_t>(value)));
  });
  return {};
}

std::string FactoryPanel::setBurstCount(const std::string& text) {
  const auto value = integerIn(text, 0, 0xFFFF);
  if (const auto* refused = std::get_if<std::string>(&value)) return *refused;
  queued([&](RunningEngine& r, std::int32_t dev) {
    r.imageCtl.SetTriggerBurstCount(dev, static_cast<std::uint16_t>(std::get<std::int64_t>(value)));
  });
  return {};
}

void FactoryPanel::hardwareReset(bool wholeCamera) {
  send(ep1::Command(Opcode::HardwareReset, {static_cast<std::uint8_t>(wholeCamera ? 1 : 0)}));
}

void FactoryPanel::softwareReset(bool stayInBootloader) {
  send(ep1::Command(Opcode::SoftwareReset, {static_cast<std::uint8_t>(stayInBootloader ? 1 : 0)}));
}

void FactoryPanel::setFlashWriteAllowed(bool allowed) {
  // The byte is the inverse of the parameter: 0 when writing is allowed, 1 when it is not.
  send(ep1::Command(Opcode::FlashProtect, {static_cast<std::uint8_t>(allowed ? 0 : 1)}));
}

// Sent at once over EP1 with no check of the camera type, unlike softTrigger, which goes through
// the running engine.
void FactoryPanel::directSoftTrigger() { send(ep1::softTrigger()); }

void FactoryPanel::softTrigger() {
  queued([](RunningEngine& r, std::int32_t dev) {
    // A camera without a software trigger is sent none.
    if (traitsOf(r.devices.slot(dev).cameraType).softTrigger) r.imageCtl.SetSoftTrigger(dev);
  });
}

void FactoryPanel::setReferenceCompensationOff(bool off) {
  // The flag belongs to the whole engine, not to the panel's camera, and has the opposite sense:
  // off stores false.
  queued([off](RunningEngine& r, std::int32_t) { r.OBDarkCompensation = !off; });
}

void FactoryPanel::setMultiSampling(bool on) {
  queued([on](RunningEngine& r, std::int32_t) { r.multiSampling = on; });
}

void FactoryPanel::setCalVoltage(int position) {
  queued([position](RunningEngine& r, std::int32_t dev) {
    // No range check here, unlike setVoltage: position must already lie within 0..65535, as the
    // cast keeps just the low 16 bits.
    r.imageCtl.SetCalVoltage(dev, static_cast<std::uint16_t>(position));
  });
}

void FactoryPanel::setCalVoltage2(int position) {
  queued([position](RunningEngine& r, std::int32_t dev) {
    r.imageCtl.SetCalVoltage2(dev, static_cast<std::uint16_t>(position));
  });
}

// Records the position without sending it; sendChangedPhases does that. The six phases lie flat,
// three to a group, so group 1, tag 2 is index 5.
void FactoryPanel::setPhase(int group, int tag, int position) {
  if (group < 0 || group > 1 || tag < 0 || tag > 2) return;
  std::lock_guard guard(mutex_);
  state_.phases[static_cast<std::size_t>(group * 3 + tag)] = position;
  phaseGroup_ = group;
  phaseChanged_ = true;
}

std::optional<panel::SentPhases> FactoryPanel::sendChangedPhases() {
  panel::SentPhases sent;
  {
    std::lock_guard guard(mutex_);
    if (!phaseChanged_) return std::nullopt;
    // Flag and values are taken under one lock, so a setPhase arriving later marks a new change
    // for the next call. Several moves between two calls end in one send of the group's three
    // latest values.
    phaseChanged_ = false;
    sent.group = phaseGroup_;
    for (std::size_t i = 0; i < 3; ++i) sent.values[i] = state_.phases[static_cast<std::size_t>(phaseGroup_ * 3) + i];
  }
  const auto [a, b, c] = sent.values;
  queued([&](RunningEngine& r, std::int32_t dev) {
    const auto byte = [](int v) { return static_cast<std::uint8_t>(v); };
    if (sent.group == 0)
      r.imageCtl.SetAD9949Timing(dev, byte(a), byte(b), byte(c));
    else
      r.imageCtl.SetAD9949Timing2(dev, byte(a), byte(b), byte(c));
  });
  return sent;
}

// Checks the file for display and leaves plan_ alone; prepareDownload reads the file again.
panel::ChosenFile FactoryPanel::checkChosenFile(const std::string& path) {
  const panel::FirmwareFile file = panel::readFirmwareFile(panel::firmwareKindOf(state().cameraType), path);
  return {file.accepted(), file.message, file.version};
}

panel::DownloadPlan FactoryPanel::prepareDownload(const std::string& path) {
  const panel::PanelState shown = state();
  const panel::FirmwareKind kind = panel::firmwareKindOf(shown.cameraType);
  panel::FirmwareFile file = panel::readFirmwareFile(kind, path);
  panel::DownloadPlan plan;
  if (file.verdict == panel::FirmwareFile::Verdict::CannotOpen) {
    plan.error = path + std::string(panel::texts::kOpenError);
    return plan;
  }
  if (!file.accepted()) {
    plan.error = file.message;
    return plan;
  }
  plan.ready = true;
  plan.confirmation = "Write the firmware file\n" + path + "\ninto the camera of module " + shown.moduleNo +
                      ", serial " + shown.serialNo + " (camera type " + std::to_string(shown.cameraType) + ", device " +
                      std::to_string(shown.deviceId) + ")?\n\nDo not unplug the camera until the download is complete.";
  std::lock_guard guard(mutex_);
  // The image is kept in memory, so a file changed on disk after the confirmation does not alter
  // what is written.
  plan_ = Plan{kind, std::move(file.image)};
  return plan;
}

bool FactoryPanel::startDownload() {
  std::optional<Plan> plan;
  std::int32_t dev = 0;
  {
    std::lock_guard guard(mutex_);
    if (!open_ || !plan_) return false;
    // Taking the plan empties plan_, so one preparation allows one start: a second call returns
    // false until prepareDownload succeeds again. A plain move would leave the optional engaged.
    plan = std::exchange(plan_, std::nullopt);
    dev = state_.deviceId;
  }
  return worker_->start(usb_, dev, plan->kind, std::move(plan->image));
}

panel::DownloadStatus FactoryPanel::downloadStatus() {
  panel::DownloadStatus status;
  // Read before the report: the other way round, a download ending between the two reads would
  // show as stopped with no report.
  status.running = worker_->running();
  status.progress = worker_->progress();
  if (const auto report = worker_->takeReport()) {
    status.finishedMessage = report->message;
    status.completed = report->completed;
  }
  return status;
}

// Needs a running engine but not an open panel. The counts are those of the last delivery pass
// that refreshed them, and passes during a grab stop do not.
std::optional<panel::QueueCounts> FactoryPanel::queueCounts() const {
  const std::shared_ptr<RunningEngine> running = running_();
  if (!running) return std::nullopt;
  const QueueCounters& c = running->queueCounters;
  return panel::QueueCounts{c.rawUsed, c.rawAvailable, c.processedUsed, c.processedAvailable};
}

}  // namespace framegate
