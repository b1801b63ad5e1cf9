#include "libusb_backend.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

#include "device_match.h"

namespace bulkport {

namespace {

constexpr std::uint16_t kLangEnglishUs = 0x0409;
constexpr int kMaxPortDepth = 7;
constexpr std::uint8_t kCameraEndpoints[] = {0x01, 0x81, 0x82};

Status toStatus(int error) {
  switch (error) {
    case LIBUSB_SUCCESS: return Status::Ok;
    case LIBUSB_ERROR_ACCESS: return Status::Access;
    case LIBUSB_ERROR_NO_DEVICE: return Status::NoDevice;
    case LIBUSB_ERROR_NOT_FOUND: return Status::NotFound;
    case LIBUSB_ERROR_BUSY: return Status::Busy;
    case LIBUSB_ERROR_TIMEOUT: return Status::Timeout;
    case LIBUSB_ERROR_OVERFLOW: return Status::Overflow;
    case LIBUSB_ERROR_PIPE: return Status::Stall;
    default: return Status::Io;
  }
}

Status toStatus(libusb_transfer_status status) {
  switch (status) {
    case LIBUSB_TRANSFER_COMPLETED: return Status::Ok;
    case LIBUSB_TRANSFER_TIMED_OUT: return Status::Timeout;
    case LIBUSB_TRANSFER_STALL: return Status::Stall;
    case LIBUSB_TRANSFER_NO_DEVICE: return Status::NoDevice;
    case LIBUSB_TRANSFER_OVERFLOW: return Status::Overflow;
    default: return Status::Io;
  }
}

struct ContextExit {
  void operator()(libusb_context* c) const { libusb_exit(c); }
};
struct DeviceUnref {
  void operator()(libusb_device* d) const { libusb_unref_device(d); }
};
struct HandleClose {
  void operator()(libusb_device_handle* h) const { libusb_close(h); }
};
struct ConfigFree {
  void operator()(libusb_config_descriptor* c) const { libusb_free_config_descriptor(c); }
};
struct TransferFree {
  void operator()(libusb_transfer* t) const { libusb_free_transfer(t); }
};

using Context = std::unique_ptr<libusb_context, ContextExit>;
using DeviceRef = std::unique_ptr<libusb_device, DeviceUnref>;
using Handle = std::unique_ptr<libusb_device_handle, HandleClose>;
using Config = std::unique_ptr<libusb_config_descriptor, ConfigFree>;
using Transfer = std::unique_ptr<libusb_transfer, TransferFree>;

Status readProduct(libusb_device_handle* handle, std::string& out) {
  libusb_device_descriptor desc{};
  if (int rc = libusb_get_device_descriptor(libusb_get_device(handle), &desc); rc < 0)
    return toStatus(rc);
  out.clear();
  if (desc.iProduct == 0) return Status::Ok;
  unsigned char buffer[255];
  // String descriptor 0 lists the languages; ask in the first one.
  const int langs = libusb_get_string_descriptor(handle, 0, 0, buffer, sizeof buffer);
  const std::uint16_t lang =
      langs >= 4 ? static_cast<std::uint16_t>(buffer[2] | (buffer[3] << 8)) : kLangEnglishUs;
  const int length =
      libusb_get_string_descriptor(handle, desc.iProduct, lang, buffer, sizeof buffer);
  if (length < 0) return toStatus(length);
  out = decodeStringDescriptor({buffer, static_cast<std::size_t>(length)});
  return Status::Ok;
}

class LibusbDevice final : public Device {
 public:
  LibusbDevice(libusb_context* context, Handle handle, int interface,
               std::vector<EndpointInfo> endpoints)
      : context_(context),
        handle_(std::move(handle)),
        interface_(interface),
        endpoints_(std::move(endpoints)) {}

  ~LibusbDevice() override {
    if (pending_) {
      libusb_cancel_transfer(transfer_.get());
      reap();
    }
    libusb_release_interface(handle_.get(), interface_);
  }

  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  const std::vector<EndpointInfo>& endpoints() const override { return endpoints_; }

  Status product(std::string& out) override { return readProduct(handle_.get(), out); }

  Status reset() override {
    const int rc = libusb_reset_device(handle_.get());
    // NOT_FOUND: the device came back as a new device; this handle is dead.
    return rc == LIBUSB_ERROR_NOT_FOUND ? Status::NoDevice : toStatus(rc);
  }

  Status reenumerate() override {
    // A port reset is the nearest a normal user gets to a replug. A device
    // that is already re-enumerating on its own (after a hardware-reset
    // command) reports itself gone, which is what was asked for.
    const int rc = libusb_reset_device(handle_.get());
    if (rc == LIBUSB_ERROR_NOT_FOUND || rc == LIBUSB_ERROR_NO_DEVICE) return Status::Ok;
    return toStatus(rc);
  }

  Status bulkOut(std::uint8_t endpoint, std::span<const std::uint8_t> data, unsigned timeoutMs,
                 std::size_t& transferred) override {
    int moved = 0;
    // libusb takes a non-const buffer for both directions; it does not write to an OUT one.
    const int rc =
        libusb_bulk_transfer(handle_.get(), endpoint, const_cast<unsigned char*>(data.data()),
                             static_cast<int>(data.size()), &moved, timeoutMs);
    transferred = static_cast<std::size_t>(std::max(moved, 0));
    if (rc == 0 && transferred != data.size()) return Status::Io;
    return toStatus(rc);
  }

  Status bulkIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer, unsigned timeoutMs,
                std::size_t& transferred) override {
    int moved = 0;
    const int rc = libusb_bulk_transfer(handle_.get(), endpoint, buffer.data(),
                                        static_cast<int>(buffer.size()), &moved, timeoutMs);
    transferred = static_cast<std::size_t>(std::max(moved, 0));
    return toStatus(rc);
  }

  Status beginIn(std::uint8_t endpoint, std::span<std::uint8_t> buffer,
                 unsigned timeoutMs) override {
    if (pending_) return Status::Busy;
    if (!transfer_) transfer_.reset(libusb_alloc_transfer(0));
    if (!transfer_) return Status::Io;
    // libusb cancels the transfer itself when its time-out expires.
    libusb_fill_bulk_transfer(transfer_.get(), handle_.get(), endpoint, buffer.data(),
                              static_cast<int>(buffer.size()), &LibusbDevice::completed, &done_,
                              timeoutMs);
    done_ = 0;
    timeout_ = std::chrono::milliseconds(timeoutMs);
    if (int rc = libusb_submit_transfer(transfer_.get()); rc < 0) return toStatus(rc);
    pending_ = true;
    return Status::Ok;
  }

  Status finishIn(std::size_t& transferred) override {
    transferred = 0;
    if (!pending_) return Status::NotFound;
    reap();
    pending_ = false;
    transferred = static_cast<std::size_t>(std::max(transfer_->actual_length, 0));
    return toStatus(transfer_->status);
  }

 private:
  static void LIBUSB_CALL completed(libusb_transfer* transfer) {
    *static_cast<int*>(transfer->user_data) = 1;
  }

  // Runs libusb's events in this thread until the transfer's callback has
  // run: only then has the kernel given the buffer back. Should events stop
  // coming, the transfer is cancelled and still waited for.
  void reap() {
    using Steady = std::chrono::steady_clock;
    constexpr auto kGrace = std::chrono::seconds(2);
    const Steady::time_point giveUp = Steady::now() + timeout_ + kGrace;
    bool cancelled = false;
    while (done_ == 0) {
      timeval slice{0, 100000};
      const int rc = libusb_handle_events_timeout_completed(context_, &slice, &done_);
      const bool broken = rc < 0 && rc != LIBUSB_ERROR_INTERRUPTED;
      if (done_ == 0 && !cancelled && (broken || Steady::now() > giveUp)) {
        libusb_cancel_transfer(transfer_.get());
        cancelled = true;
      }
    }
  }

  libusb_context* context_;
  Handle handle_;
  int interface_;
  std::vector<EndpointInfo> endpoints_;
  Transfer transfer_;  // one, reused by every read
  int done_ = 0;
  bool pending_ = false;
  std::chrono::milliseconds timeout_{0};
};

// The interface that holds the camera's endpoints, with its bulk endpoints;
// a device without them gets its first interface, whose endpoints bind nothing.
struct Claim {
  int interface = 0;
  std::vector<EndpointInfo> endpoints;
};

Claim chooseInterface(const libusb_config_descriptor& config) {
  std::optional<Claim> first;
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& iface = config.interface[i];
    if (iface.num_altsetting < 1) continue;
    const libusb_interface_descriptor& alt = iface.altsetting[0];
    Claim claim{alt.bInterfaceNumber, {}};
    bool camera = false;
    for (int e = 0; e < alt.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& ep = alt.endpoint[e];
      if ((ep.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) != LIBUSB_TRANSFER_TYPE_BULK) continue;
      claim.endpoints.push_back(EndpointInfo{ep.bEndpointAddress, ep.wMaxPacketSize});
      camera = camera || std::ranges::find(kCameraEndpoints, ep.bEndpointAddress) !=
                             std::end(kCameraEndpoints);
    }
    if (camera) return claim;
    if (!first) first = std::move(claim);
  }
  return first.value_or(Claim{});
}

class LibusbBackend final : public Backend {
 public:
  LibusbBackend() {
    libusb_context* context = nullptr;
    if (int rc = libusb_init(&context); rc < 0)
      throw std::runtime_error(std::string("libusb cannot start: ") + libusb_error_name(rc));
    context_.reset(context);
  }

  Status refresh(std::size_t& count) override {
    snapshot_.clear();
    libusb_device** list = nullptr;
    const ssize_t n = libusb_get_device_list(context_.get(), &list);
    if (n < 0) return toStatus(static_cast<int>(n));
    for (ssize_t i = 0; i < n; ++i) {
      libusb_device_descriptor desc{};
      if (libusb_get_device_descriptor(list[i], &desc) < 0) continue;
      Entry entry;
      entry.device.reset(libusb_ref_device(list[i]));
      entry.bus = libusb_get_bus_number(list[i]);
      std::uint8_t ports[kMaxPortDepth];
      const int depth = libusb_get_port_numbers(list[i], ports, kMaxPortDepth);
      if (depth > 0) entry.ports.assign(ports, ports + depth);
      entry.info = DeviceInfo{desc.idVendor, desc.idProduct, locationOf(entry)};
      snapshot_.push_back(std::move(entry));
    }
    libusb_free_device_list(list, 1);
    // libusb lists devices in no fixed order; the port path gives one.
    std::ranges::sort(snapshot_, {}, [](const Entry& e) { return std::tie(e.bus, e.ports); });
    count = snapshot_.size();
    return Status::Ok;
  }

  DeviceInfo info(std::size_t i) const override { return snapshot_.at(i).info; }

  Status product(std::size_t i, std::string& out) override {
    libusb_device_handle* raw = nullptr;
    if (int rc = libusb_open(snapshot_.at(i).device.get(), &raw); rc < 0) return toStatus(rc);
    const Handle handle(raw);
    return readProduct(handle.get(), out);
  }

  Status open(std::size_t i, std::unique_ptr<Device>& out) override {
    libusb_device* device = snapshot_.at(i).device.get();
    libusb_config_descriptor* rawConfig = nullptr;
    if (int rc = libusb_get_active_config_descriptor(device, &rawConfig); rc < 0)
      return toStatus(rc);
    const Config config(rawConfig);
    Claim claim = chooseInterface(*config);
    libusb_device_handle* raw = nullptr;
    if (int rc = libusb_open(device, &raw); rc < 0) return toStatus(rc);
    Handle handle(raw);
    // A kernel driver bound to the interface would refuse the claim; not
    // every platform supports detaching, and then the claim tells.
    libusb_set_auto_detach_kernel_driver(handle.get(), 1);
    if (int rc = libusb_claim_interface(handle.get(), claim.interface); rc < 0) return toStatus(rc);
    out = std::make_unique<LibusbDevice>(context_.get(), std::move(handle), claim.interface,
                                         std::move(claim.endpoints));
    return Status::Ok;
  }

 private:
  struct Entry {
    DeviceRef device;
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;
    DeviceInfo info;
  };

  static std::string locationOf(const Entry& entry) {
    std::string text = std::to_string(entry.bus);
    text += '-';
    if (entry.ports.empty()) text += '0';
    for (std::size_t p = 0; p < entry.ports.size(); ++p) {
      if (p > 0) text += '.';
      text += std::to_string(entry.ports[p]);
    }
    return text;
  }

  // Declared first so that it is destroyed last.
  Context context_;
  std::vector<Entry> snapshot_;
};

}  // namespace

std::unique_ptr<Backend> makeLibusbBackend() { return std::make_unique<LibusbBackend>(); }

}  // namespace bulkport
