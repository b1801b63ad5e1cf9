// A stand-in for the part of libusb-1.0 that the libusb backend uses. It
// presents the simulated bus as USB devices (descriptors, UTF-16 product
// strings, port paths, one interface with the bulk endpoints) and runs their
// transfers through the bus, so the libusb backend meets the very devices,
// faults and trace that the simulated backend does. Linked in place of libusb.
#include "fake_libusb.h"

#include <libusb.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "kvsim_host.h"

struct libusb_context {};

struct libusb_device {
  std::shared_ptr<kvsim::HostDevice> sim;
  std::uint8_t bus = 1;
  std::vector<std::uint8_t> ports;
  int refs = 0;
};

struct libusb_device_handle {
  libusb_device* device = nullptr;
  kvsim::HostDevice::Handle handle = 0;
  int claims = 0;
};

namespace {

using kvsim::Error;

struct TransferState {
  std::unique_ptr<libusb_transfer> transfer = std::make_unique<libusb_transfer>();
  std::optional<kvsim::HostDevice::ReadId> read;
  bool cancel = false;
};

struct ConfigStorage {
  libusb_config_descriptor config{};
  libusb_interface iface{};
  libusb_interface_descriptor alt{};
  std::vector<libusb_endpoint_descriptor> endpoints;
};

// Everything the stand-in hands out, owned here. A namespace-scope object, so
// it is there before the first KV call and still there after the last.
struct Fake {
  std::recursive_mutex mutex;
  bool initFails = false;
  std::map<libusb_context*, std::unique_ptr<libusb_context>> contexts;
  // One device object per bus device, as libusb keeps one per attached device.
  std::map<const kvsim::HostDevice*, std::unique_ptr<libusb_device>> devices;
  std::map<libusb_device**, std::unique_ptr<libusb_device*[]>> lists;
  std::map<libusb_device_handle*, std::unique_ptr<libusb_device_handle>> handles;
  std::map<libusb_config_descriptor*, std::unique_ptr<ConfigStorage>> configs;
  std::map<libusb_transfer*, std::unique_ptr<TransferState>> transfers;
} fake;

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr unsigned kForever = UINT_MAX / 2;
constexpr std::uint8_t kProductIndex = 2;

unsigned timeoutOf(unsigned ms) { return ms == 0 ? kForever : ms; }

int toError(int result) {
  switch (static_cast<Error>(result)) {
    case Error::Access: return LIBUSB_ERROR_ACCESS;
    case Error::NoDevice: return LIBUSB_ERROR_NO_DEVICE;
    case Error::Busy: return LIBUSB_ERROR_BUSY;
    case Error::Timeout: return LIBUSB_ERROR_TIMEOUT;
    case Error::Overflow: return LIBUSB_ERROR_OVERFLOW;
    case Error::Stall: return LIBUSB_ERROR_PIPE;
    default: return LIBUSB_ERROR_IO;
  }
}

libusb_transfer_status toTransferStatus(int result) {
  if (result >= 0) return LIBUSB_TRANSFER_COMPLETED;
  switch (static_cast<Error>(result)) {
    case Error::Timeout: return LIBUSB_TRANSFER_TIMED_OUT;
    case Error::Stall: return LIBUSB_TRANSFER_STALL;
    case Error::Overflow: return LIBUSB_TRANSFER_OVERFLOW;
    case Error::NoDevice: return LIBUSB_TRANSFER_NO_DEVICE;
    case Error::Cancelled: return LIBUSB_TRANSFER_CANCELLED;
    default: return LIBUSB_TRANSFER_ERROR;
  }
}

// "B-P.P.P" from the device description, or a port per bus position.
void placeDevice(libusb_device& device) {
  const std::string& path = device.sim->desc().portPath;
  const std::size_t index = device.sim->index();
  if (path.empty()) {
    device.bus = static_cast<std::uint8_t>(1 + index / 100);
    device.ports = {static_cast<std::uint8_t>(1 + index % 100)};
    return;
  }
  std::istringstream in(path);
  int number = 0;
  char separator = 0;
  in >> number;
  device.bus = static_cast<std::uint8_t>(number);
  while (in >> separator >> number) device.ports.push_back(static_cast<std::uint8_t>(number));
}

libusb_device* deviceFor(const std::shared_ptr<kvsim::HostDevice>& sim) {
  auto& slot = fake.devices[sim.get()];
  if (!slot) {
    slot = std::make_unique<libusb_device>();
    slot->sim = sim;
    placeDevice(*slot);
  }
  return slot.get();
}

// UTF-8 to UTF-16 code units; the bus holds valid UTF-8.
std::u16string utf16(const std::string& text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += 1 + extra;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

namespace fakeusb {

void setInitFails(bool fails) {
  Lock lock(fake.mutex);
  fake.initFails = fails;
}

Held held() {
  Lock lock(fake.mutex);
  Held h;
  h.contexts = static_cast<int>(fake.contexts.size());
  h.handles = static_cast<int>(fake.handles.size());
  for (const auto& [p, handle] : fake.handles) h.claims += handle->claims;
  for (const auto& [p, device] : fake.devices) h.deviceRefs += device->refs;
  h.transfers = static_cast<int>(fake.transfers.size());
  return h;
}

}  // namespace fakeusb

extern "C" {

int LIBUSB_CALL libusb_init(libusb_context** context) {
  Lock lock(fake.mutex);
  if (fake.initFails) return LIBUSB_ERROR_OTHER;
  auto owned = std::make_unique<libusb_context>();
  *context = owned.get();
  fake.contexts.emplace(owned.get(), std::move(owned));
  return 0;
}

void LIBUSB_CALL libusb_exit(libusb_context* context) {
  Lock lock(fake.mutex);
  fake.contexts.erase(context);
}

const char* LIBUSB_CALL libusb_error_name(int code) {
  return code == LIBUSB_ERROR_OTHER ? "LIBUSB_ERROR_OTHER" : "LIBUSB_ERROR";
}

ssize_t LIBUSB_CALL libusb_get_device_list(libusb_context* context, libusb_device*** list) {
  (void)context;
  Lock lock(fake.mutex);
  auto sims = kvsim_host_bus()->attached();
  // libusb promises no order; hand them out backwards so the backend must sort.
  std::reverse(sims.begin(), sims.end());
  auto owned = std::make_unique<libusb_device*[]>(sims.size() + 1);
  for (std::size_t i = 0; i < sims.size(); ++i) {
    owned[i] = deviceFor(sims[i]);
    ++owned[i]->refs;
  }
  owned[sims.size()] = nullptr;
  *list = owned.get();
  fake.lists.emplace(owned.get(), std::move(owned));
  return static_cast<ssize_t>(sims.size());
}

void LIBUSB_CALL libusb_free_device_list(libusb_device** list, int unref) {
  Lock lock(fake.mutex);
  if (unref)
    for (libusb_device** d = list; *d != nullptr; ++d) --(*d)->refs;
  fake.lists.erase(list);
}

libusb_device* LIBUSB_CALL libusb_ref_device(libusb_device* device) {
  Lock lock(fake.mutex);
  ++device->refs;
  return device;
}

void LIBUSB_CALL libusb_unref_device(libusb_device* device) {
  Lock lock(fake.mutex);
  --device->refs;
}

int LIBUSB_CALL libusb_get_device_descriptor(libusb_device* device,
                                             libusb_device_descriptor* desc) {
  const kvsim::DeviceDesc& d = device->sim->desc();
  *desc = libusb_device_descriptor{};
  desc->bLength = LIBUSB_DT_DEVICE_SIZE;
  desc->bDescriptorType = LIBUSB_DT_DEVICE;
  desc->bcdUSB = 0x0200;
  desc->bMaxPacketSize0 = 64;
  desc->idVendor = d.vendorId;
  desc->idProduct = d.productId;
  desc->iProduct = d.product.empty() ? 0 : kProductIndex;
  desc->bNumConfigurations = 1;
  return 0;
}

uint8_t LIBUSB_CALL libusb_get_bus_number(libusb_device* device) { return device->bus; }

int LIBUSB_CALL libusb_get_port_numbers(libusb_device* device, uint8_t* ports, int length) {
  if (length < static_cast<int>(device->ports.size())) return LIBUSB_ERROR_OVERFLOW;
  std::copy(device->ports.begin(), device->ports.end(), ports);
  return static_cast<int>(device->ports.size());
}

int LIBUSB_CALL libusb_open(libusb_device* device, libusb_device_handle** out) {
  Lock lock(fake.mutex);
  kvsim::HostDevice::Handle handle = 0;
  if (int r = device->sim->open(handle); r < 0) return toError(r);
  auto owned = std::make_unique<libusb_device_handle>();
  owned->device = device;
  owned->handle = handle;
  ++device->refs;
  *out = owned.get();
  fake.handles.emplace(owned.get(), std::move(owned));
  return 0;
}

void LIBUSB_CALL libusb_close(libusb_device_handle* handle) {
  Lock lock(fake.mutex);
  handle->device->sim->close();
  --handle->device->refs;
  fake.handles.erase(handle);
}

libusb_device* LIBUSB_CALL libusb_get_device(libusb_device_handle* handle) {
  return handle->device;
}

// Only what libusb_get_string_descriptor asks: GET_DESCRIPTOR for a string.
int LIBUSB_CALL libusb_control_transfer(libusb_device_handle* handle, uint8_t requestType,
                                        uint8_t request, uint16_t value, uint16_t index,
                                        unsigned char* data, uint16_t length,
                                        unsigned int timeout) {
  (void)index;
  (void)timeout;
  if (requestType != LIBUSB_ENDPOINT_IN || request != LIBUSB_REQUEST_GET_DESCRIPTOR ||
      (value >> 8) != LIBUSB_DT_STRING)
    return LIBUSB_ERROR_PIPE;
  std::string product;
  if (int r = handle->device->sim->product(handle->handle, product); r < 0) return toError(r);
  std::vector<std::uint8_t> descriptor{0, LIBUSB_DT_STRING};
  const std::uint8_t which = value & 0xFF;
  if (which == 0) {
    descriptor.insert(descriptor.end(), {0x09, 0x04});
  } else if (which == kProductIndex) {
    const std::u16string text = utf16(product);
    for (std::size_t i = 0; i < std::min<std::size_t>(text.size(), 126); ++i) {
      descriptor.push_back(static_cast<std::uint8_t>(text[i] & 0xFF));
      descriptor.push_back(static_cast<std::uint8_t>(text[i] >> 8));
    }
  } else {
    return LIBUSB_ERROR_PIPE;
  }
  descriptor[0] = static_cast<std::uint8_t>(descriptor.size());
  const std::size_t n = std::min<std::size_t>(descriptor.size(), length);
  std::copy_n(descriptor.begin(), n, data);
  return static_cast<int>(n);
}

int LIBUSB_CALL libusb_set_auto_detach_kernel_driver(libusb_device_handle* handle, int enable) {
  (void)handle;
  (void)enable;
  return 0;
}

int LIBUSB_CALL libusb_get_active_config_descriptor(libusb_device* device,
                                                    libusb_config_descriptor** config) {
  Lock lock(fake.mutex);
  auto storage = std::make_unique<ConfigStorage>();
  for (const kvsim::EndpointDesc& ep : device->sim->desc().endpoints) {
    libusb_endpoint_descriptor e{};
    e.bLength = LIBUSB_DT_ENDPOINT_SIZE;
    e.bDescriptorType = LIBUSB_DT_ENDPOINT;
    e.bEndpointAddress = ep.address;
    e.bmAttributes = LIBUSB_TRANSFER_TYPE_BULK;
    e.wMaxPacketSize = ep.maxPacketSize;
    storage->endpoints.push_back(e);
  }
  storage->alt.bInterfaceNumber = 0;
  storage->alt.bNumEndpoints = static_cast<std::uint8_t>(storage->endpoints.size());
  storage->alt.endpoint = storage->endpoints.data();
  storage->iface.altsetting = &storage->alt;
  storage->iface.num_altsetting = 1;
  storage->config.bNumInterfaces = 1;
  storage->config.interface = &storage->iface;
  *config = &storage->config;
  fake.configs.emplace(&storage->config, std::move(storage));
  return 0;
}

void LIBUSB_CALL libusb_free_config_descriptor(libusb_config_descriptor* config) {
  Lock lock(fake.mutex);
  fake.configs.erase(config);
}

int LIBUSB_CALL libusb_claim_interface(libusb_device_handle* handle, int interface) {
  if (interface != 0) return LIBUSB_ERROR_NOT_FOUND;
  Lock lock(fake.mutex);
  ++handle->claims;
  return 0;
}

int LIBUSB_CALL libusb_release_interface(libusb_device_handle* handle, int interface) {
  if (interface != 0) return LIBUSB_ERROR_NOT_FOUND;
  Lock lock(fake.mutex);
  --handle->claims;
  return 0;
}

int LIBUSB_CALL libusb_reset_device(libusb_device_handle* handle) {
  const int r = handle->device->sim->reset(handle->handle);
  return r < 0 ? toError(r) : 0;
}

int LIBUSB_CALL libusb_bulk_transfer(libusb_device_handle* handle, unsigned char endpoint,
                                     unsigned char* data, int length, int* transferred,
                                     unsigned int timeout) {
  kvsim::HostDevice& sim = *handle->device->sim;
  const auto bytes = static_cast<std::size_t>(length);
  int r = 0;
  if (endpoint & LIBUSB_ENDPOINT_IN) {
    kvsim::HostDevice::ReadId read = 0;
    r = sim.submitIn(handle->handle, endpoint, {data, bytes}, timeoutOf(timeout), read);
    if (r == 0) r = *sim.waitIn(read, kvsim::Clock::time_point::max());
  } else {
    r = sim.bulkOut(handle->handle, endpoint, {data, bytes}, timeoutOf(timeout));
  }
  *transferred = std::max(r, 0);
  return r < 0 ? toError(r) : 0;
}

libusb_transfer* LIBUSB_CALL libusb_alloc_transfer(int isoPackets) {
  if (isoPackets != 0) return nullptr;
  Lock lock(fake.mutex);
  auto state = std::make_unique<TransferState>();
  libusb_transfer* transfer = state->transfer.get();
  fake.transfers.emplace(transfer, std::move(state));
  return transfer;
}

void LIBUSB_CALL libusb_free_transfer(libusb_transfer* transfer) {
  Lock lock(fake.mutex);
  fake.transfers.erase(transfer);
}

int LIBUSB_CALL libusb_submit_transfer(libusb_transfer* transfer) {
  Lock lock(fake.mutex);
  TransferState& state = *fake.transfers.at(transfer);
  if (state.read) return LIBUSB_ERROR_BUSY;
  libusb_device_handle* handle = transfer->dev_handle;
  kvsim::HostDevice::ReadId read = 0;
  const int r =
      handle->device->sim->submitIn(handle->handle, transfer->endpoint,
                                    {transfer->buffer, static_cast<std::size_t>(transfer->length)},
                                    timeoutOf(transfer->timeout), read);
  if (r < 0) return toError(r);
  state.read = read;
  state.cancel = false;
  return 0;
}

int LIBUSB_CALL libusb_cancel_transfer(libusb_transfer* transfer) {
  Lock lock(fake.mutex);
  TransferState& state = *fake.transfers.at(transfer);
  if (!state.read) return LIBUSB_ERROR_NOT_FOUND;
  state.cancel = true;
  return 0;
}

// Completes the one transfer in flight if it ends within the time given, and
// calls its callback from here, as libusb does from its event handling.
int LIBUSB_CALL libusb_handle_events_timeout_completed(libusb_context* context, timeval* tv,
                                                       int* completed) {
  (void)context;
  if (completed != nullptr && *completed) return 0;
  libusb_transfer* transfer = nullptr;
  TransferState* state = nullptr;
  {
    Lock lock(fake.mutex);
    for (auto& [t, s] : fake.transfers)
      if (s->read) {
        transfer = t;
        state = s.get();
      }
  }
  if (transfer == nullptr) return 0;
  kvsim::HostDevice& sim = *transfer->dev_handle->device->sim;
  std::optional<int> result;
  if (state->cancel) {
    result = sim.cancelIn(*state->read);
  } else {
    const auto slice = std::chrono::seconds(tv->tv_sec) + std::chrono::microseconds(tv->tv_usec);
    result =
        sim.waitIn(*state->read,
                   kvsim::bus().now() + std::chrono::duration_cast<kvsim::Clock::duration>(slice));
  }
  if (!result) return 0;
  state->read.reset();
  transfer->status = toTransferStatus(*result);
  transfer->actual_length = std::max(*result, 0);
  transfer->callback(transfer);
  return 0;
}

}  // extern "C"
