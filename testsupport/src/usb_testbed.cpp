/*
 * Presents simulated USB devices to libusb as real ones, using umockdev to fake the sysfs records
 * and device nodes. The test's calls plug and retire nodes under the testbed's mutex, while ioctls
 * arrive on umockdev's thread and are answered from the simulated device under the node's mutex. A
 * submitted URB is finished at once or kept pending as a read, and the client collects it with a
 * later reap. A retired node stays alive until the next sync detaches its handler. Where both
 * mutexes are needed together, the testbed's is taken first.
 */
#include "kv_test_usb_testbed.h"

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <umockdev.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "kvsim_host.h"

namespace kv::test {

namespace {

using kvsim::Error;
using kvsim::HostDevice;

constexpr std::uint8_t kStringDescriptor = 3;
constexpr std::uint8_t kProductIndex = 2;
constexpr std::uint16_t kLangEnglishUs = 0x0409;
// libusb keeps the time-outs; the simulated device only waits for the host.
constexpr unsigned kReadForever = UINT_MAX / 2;
constexpr unsigned kWriteTimeoutMs = 5000;

std::string hex(std::span<const std::uint8_t> bytes) {
  std::string out;
  char two[3];
  for (const std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, "%02x", b);
    out += two;
  }
  return out;
}

// USB descriptors are little-endian: 0x0409 goes out as 09 04.
void putU16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// The device descriptor, then one configuration with one vendor interface
// that holds the device's endpoints as bulk endpoints.
std::vector<std::uint8_t> descriptors(const kvsim::DeviceDesc& desc) {
  std::vector<std::uint8_t> d{18, 1};
  putU16(d, 0x0200);
  d.insert(d.end(), {0x00, 0x00, 0x00, 64});
  putU16(d, desc.vendorId);
  putU16(d, desc.productId);
  putU16(d, 0x0001);
  // String index 0 means no string, so an unnamed product is never asked for. The final 1 is the
  // number of configurations.
  d.insert(d.end(), {0, static_cast<std::uint8_t>(desc.product.empty() ? 0 : kProductIndex), 0, 1});
  const auto endpoints = static_cast<std::uint8_t>(desc.endpoints.size());
  d.insert(d.end(), {9, 2});
  // The total covers the configuration, the interface and 7 bytes for each endpoint: with two
  // endpoints it is 9 + 9 + 14 = 32. It has to match the bytes appended below, as a parser walks
  // the block by this length.
  putU16(d, static_cast<std::uint16_t>(9 + 9 + 7 * endpoints));
  d.insert(d.end(), {1, 1, 0, 0x80, 50});
  d.insert(d.end(), {9, 4, 0, 0, endpoints, 0xFF, 0x00, 0x00, 0});
  for (const kvsim::EndpointDesc& ep : desc.endpoints) {
    d.insert(d.end(), {7, 5, ep.address, 0x02});
    putU16(d, ep.maxPacketSize);
    d.push_back(0);
  }
  return d;
}

// A string descriptor: bLength, type 3, UTF-16LE code units of UTF-8 text
// (at most 126 of them).
std::vector<std::uint8_t> stringDescriptor(const std::string& text) {
  std::vector<std::uint16_t> units;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence, and each following byte adds six bits. C3 A9
    // has length 2, starts with 3 and becomes (3 << 6) | 0x29 = 0xE9. The loop's bound on
    // text.size() stops a sequence cut off at the end from reading past the text.
    const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < len && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += len;
    std::vector<std::uint16_t> add;
    if (c >= 0x10000) {
      c -= 0x10000;
      // Code points above the 16-bit range need a surrogate pair: U+1F600 less 0x10000 is 0xF600,
      // which gives D83D and DE00.
      add = {static_cast<std::uint16_t>(0xD800 + (c >> 10)), static_cast<std::uint16_t>(0xDC00 + (c & 0x3FF))};
    } else {
      add = {static_cast<std::uint16_t>(c)};
    }
    // The length byte counts the 2-byte header too: 126 units make 254, while 127 would make 256
    // and not fit. Testing the whole addition keeps a surrogate pair from being split.
    if (units.size() + add.size() > 126) break;
    units.insert(units.end(), add.begin(), add.end());
  }
  std::vector<std::uint8_t> out{static_cast<std::uint8_t>(2 + 2 * units.size()), kStringDescriptor};
  for (const std::uint16_t u : units) putU16(out, u);
  return out;
}

// How a simulated transfer's result ends a URB: its status and length.
struct Completion {
  int status = 0;
  int length = 0;
};

// A result of zero or more is a byte count, and a negative one is an Error. The URB carries the
// negated errno in its status, as usbdevfs does, because the ioctl that submitted it has already
// succeeded. Cancelled and timed-out reads both end as -ENOENT, the status of a URB that was taken
// back.
Completion completionOf(int result) {
  if (result >= 0) return {0, result};
  switch (static_cast<Error>(result)) {
    case Error::NoDevice: return {-ENODEV, 0};
    case Error::Stall: return {-EPIPE, 0};
    case Error::Overflow: return {-EOVERFLOW, 0};
    case Error::Cancelled:
    case Error::Timeout: return {-ENOENT, 0};
    default: return {-EPROTO, 0};
  }
}

// The errno of a submission that a simulated device refuses outright.
int submitErrno(int result) {
  switch (static_cast<Error>(result)) {
    case Error::NoDevice: return ENODEV;
    case Error::Busy: return EBUSY;
    case Error::Stall: return EPIPE;
    default: return EIO;
  }
}

// Each Data owns one reference to its ioctl data and drops it when destroyed.
struct DataRef {
  void operator()(UMockdevIoctlData* d) const { umockdev_ioctl_data_unref(d); }
};
using Data = std::unique_ptr<UMockdevIoctlData, DataRef>;

// A URB that the device holds: the client's usbdevfs_urb, resolved, and the
// simulated read behind it while it is pending.
struct Urb {
  Data data;
  // Set for as long as the URB sits in a client's pending list and cleared before it moves to
  // done. The reap and discard code dereferences it on that basis.
  std::optional<HostDevice::ReadId> read;

  usbdevfs_urb& urb() const { return *reinterpret_cast<usbdevfs_urb*>(data->data); }
  void complete(Completion c) const {
    urb().status = c.status;
    urb().actual_length = c.length;
  }
};

// What one open file on the node holds. Without a handle, the opening failed and requests that
// need the device get ENODEV. URBs leave done from the front, in the order they finished.
struct Client {
  std::optional<HostDevice::Handle> handle;
  std::list<Urb> pending;
  std::deque<Urb> done;
};

}  // namespace

class UsbTestbed::Impl {
 public:
  Impl() : testbed_(umockdev_testbed_new()) {
    if (!umockdev_in_mock_environment())
      throw std::runtime_error("the USB testbed needs umockdev's preload (run under umockdev-wrapper)");
  }

  // Retiring tells listeners that the devices are gone while the testbed still exists. The retired
  // nodes themselves are freed after this body, when the members are destroyed.
  ~Impl() {
    std::lock_guard lock(mutex_);
    for (auto& [index, node] : nodes_) retire(node);
    nodes_.clear();
    g_object_unref(testbed_);
  }

  // One plugged device: its node, its ioctl handler and the clients that hold it open.
  struct Node {
    Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() {
      if (handler != nullptr) g_object_unref(handler);
    }

    // The signal handlers get a raw pointer to the node, so the node has to outlive its attachment
    // to the testbed. The owner pointer lets a reset on umockdev's thread reach the node table.
    Impl* owner = nullptr;
    std::shared_ptr<HostDevice> device;
    std::size_t index = 0;
    std::string syspath;
    std::string devnode;
    UMockdevIoctlBase* handler = nullptr;
    // Guards clients and gone, which the test's thread and umockdev's thread both use.
    std::mutex mutex;
    std::map<UMockdevIoctlClient*, Client> clients;
    // Set by retire and never cleared: a device that comes back gets a new Node.
    bool gone = false;
  };

  void sync() {
    std::lock_guard lock(mutex_);
    // Handlers of nodes taken off go here, on the test's thread: a node that
    // re-enumerates is taken off by its own handler.
    for (const auto& node : retired_) umockdev_testbed_detach_ioctl(testbed_, node->devnode.c_str(), nullptr);
    // Dropping these references can free the nodes and their handlers, so it has to follow the
    // detaching above.
    retired_.clear();
    std::map<std::size_t, std::shared_ptr<HostDevice>> attached;
    for (auto& device : kvsim_host_bus()->attached()) attached[device->index()] = device;
    // A device that is no longer the same (the bus was cleared and filled
    // again) goes too.
    for (auto it = nodes_.begin(); it != nodes_.end();) {
      const auto now = attached.find(it->first);
      // The index alone is not enough: a refilled bus can have a different device at the same
      // index, so the objects are compared too.
      if (now == attached.end() || now->second.get() != it->second->device.get()) {
        retire(it->second);
        it = nodes_.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& [index, device] : attached)
      if (nodes_.count(index) == 0) plug(device);
  }

  void unplug(std::size_t index) {
    kvsim::bus().setFault(index, kvsim::Fault::Disconnect);
    std::lock_guard lock(mutex_);
    if (auto it = nodes_.find(index); it != nodes_.end()) {
      retire(it->second);
      nodes_.erase(it);
    }
  }

  // The old node is retired even if the device never left, so the client sees a removal and then a
  // new device with a new number.
  void replug(std::size_t index) {
    kvsim::bus().reconnect(index);
    std::lock_guard lock(mutex_);
    if (auto it = nodes_.find(index); it != nodes_.end()) {
      retire(it->second);
      nodes_.erase(it);
    }
    for (auto& device : kvsim_host_bus()->attached())
      if (device->index() == index) plug(device);
  }

  void setReenumerateOnReset(bool on) { reenumerateOnReset_ = on; }
  int pluggedCount() const { return plugs_; }

 private:
  static std::string locationOf(const HostDevice& device) {
    const std::string& path = device.desc().portPath;
    // A device without a port path is placed on bus 1 by its index: index 0 becomes "1-1".
    return path.empty() ? "1-" + std::to_string(device.index() + 1) : path;
  }

  void plug(const std::shared_ptr<HostDevice>& device) {
    auto node = std::make_shared<Node>();
    node->owner = this;
    node->device = device;
    node->index = device->index();
    const std::string location = locationOf(*device);
    // The bus number is the part before the dash, so "2-1.4" is on bus 2. A port path has to start
    // with a number, or stoi throws.
    const int bus = std::stoi(location.substr(0, location.find('-')));
    const int devnum = takeDevnum();
    char devnode[64];
    std::snprintf(devnode, sizeof devnode, "/dev/bus/usb/%03d/%03d", bus, devnum);
    node->devnode = devnode;
    node->syspath = "/sys/devices/usb" + std::to_string(bus) + "/" + location;

    node->handler = umockdev_ioctl_base_new();
    g_signal_connect(node->handler, "handle-ioctl", G_CALLBACK(&Impl::onIoctl), node.get());
    g_signal_connect(node->handler, "client-connected", G_CALLBACK(&Impl::onConnected), node.get());
    g_signal_connect(node->handler, "client-vanished", G_CALLBACK(&Impl::onVanished), node.get());
    // The handler first, so that the node answers as soon as udev announces it.
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_, node->devnode.c_str(), node->handler, &error))
      throw std::runtime_error(std::string("umockdev cannot attach a handler: ") + error->message);
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "E: BUSNUM=%03d\nE: DEVNUM=%03d\n", bus, devnum);
    // In umockdev's format P is the sysfs path, N the node without "/dev/", E a udev property, A a
    // text attribute and H a binary attribute in hex. The doubled backslash leaves a literal \n in
    // the record, which umockdev turns into the newline that ends a sysfs value.
    const std::string record =
        "P: /devices/usb" + std::to_string(bus) + "/" + location + "\n" + "N: " + node->devnode.substr(5) + "\n" +
        "E: SUBSYSTEM=usb\nE: DRIVER=usb\nE: DEVTYPE=usb_device\n" + numbers + "E: DEVNAME=" + node->devnode + "\n" +
        "A: busnum=" + std::to_string(bus) + "\\n\n" + "A: devnum=" + std::to_string(devnum) + "\\n\n" +
        "A: speed=480\\n\nA: bConfigurationValue=1\\n\n" + "H: descriptors=" + hex(descriptors(device->desc())) + "\n";
    if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error))
      throw std::runtime_error(std::string("umockdev cannot add a device: ") + error->message);
    nodes_[node->index] = node;
  }

  // The next free device number: as the kernel does, 2 to 127 in turn, past
  // those in use (1 is the root hub's).
  int takeDevnum() {
    for (;;) {
      // The counter runs on across calls, so a number just freed is not handed out again at once:
      // counts 0 to 125 give 2 to 127, and 126 starts again at 2.
      const int devnum = 2 + plugs_++ % 126;
      // Adding 1000 and dropping the first digit pads to three places: 5 becomes 1005 and then
      // "/005". Only the end of the path is compared, so a number is unique across all buses.
      const std::string tail = "/" + std::to_string(1000 + devnum).substr(1);
      const auto holds = [&](const std::shared_ptr<Node>& n) { return n->devnode.ends_with(tail); };
      // Retired nodes count as in use, because their handlers stay attached to the old path until
      // the next sync.
      const bool used = std::any_of(nodes_.begin(), nodes_.end(), [&](const auto& n) { return holds(n.second); }) ||
                        std::any_of(retired_.begin(), retired_.end(), holds);
      if (!used) return devnum;
    }
  }

  // Takes a node off the kernel; its object stays, as clients may still hold it.
  void retire(const std::shared_ptr<Node>& node) {
    {
      std::lock_guard lock(node->mutex);
      // Set before the removal is announced, so a client that reacts to the event already gets
      // ENODEV. The node's mutex is released again before the calls into umockdev.
      node->gone = true;
    }
    umockdev_testbed_uevent(testbed_, node->syspath.c_str(), "remove");
    umockdev_testbed_remove_device(testbed_, node->syspath.c_str());
    // Kept rather than freed, because a reset retires the node from inside that node's own
    // handler.
    retired_.push_back(node);
  }

  // --- the node's side of usbdevfs (umockdev's thread) --------------------------

  static void onConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, Node* node) {
    std::lock_guard lock(node->mutex);
    // The entry is made even when the device cannot be opened; it then has no handle, and later
    // requests are refused through that.
    Client& c = node->clients[client];
    HostDevice::Handle handle = 0;
    if (!node->gone && node->device->open(handle) == 0) c.handle = handle;
  }

  static void onVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, Node* node) {
    std::lock_guard lock(node->mutex);
    auto it = node->clients.find(client);
    if (it == node->clients.end()) return;
    // Pending reads write into the client's buffers, so they are cancelled before the device is
    // closed and the client is forgotten.
    for (Urb& urb : it->second.pending)
      if (urb.read) node->device->cancelIn(*urb.read);
    if (it->second.handle) node->device->close();
    node->clients.erase(it);
  }

  static void complete(UMockdevIoctlClient* client, long result, int error) {
    umockdev_ioctl_client_complete(client, result, error);
  }

  static gboolean onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, Node* node) {
    // A unique_lock rather than a lock_guard, because reset has to let go of it before the handler
    // returns. The other requests run to their end under it, so one node serves one request at a
    // time.
    std::unique_lock lock(node->mutex);
    Client& c = node->clients[client];
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    const bool alive = !node->gone && c.handle.has_value();

    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        const Data caps(umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr));
        // What an xHCI host controller offers: libusb then sends each bulk
        // transfer as one URB, whatever its length.
        *reinterpret_cast<std::uint32_t*>(caps->data) = USBDEVFS_CAP_BULK_SCATTER_GATHER |
                                                        USBDEVFS_CAP_BULK_CONTINUATION |
                                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_ZERO_PACKET;
        complete(client, 0, 0);
        return TRUE;
      }
      // The simulation has no interface or halt state to change here, so these succeed for as long
      // as the device is there.
      case USBDEVFS_CLAIMINTERFACE:
      case USBDEVFS_RELEASEINTERFACE:
      case USBDEVFS_DISCONNECT_CLAIM:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_SETINTERFACE: complete(client, alive ? 0 : -1, alive ? 0 : ENODEV); return TRUE;
      case USBDEVFS_GETDRIVER:
      case USBDEVFS_IOCTL:
        // No kernel driver to detach or attach.
        complete(client, -1, alive ? ENODATA : ENODEV);
        return TRUE;
      case USBDEVFS_RESET: return reset(node, client, c, lock);
      case USBDEVFS_SUBMITURB: return submit(node, client, c, arg);
      // Both forms are answered without blocking: with nothing finished, the client gets an error
      // at once and has to ask again.
      case USBDEVFS_REAPURB:
      case USBDEVFS_REAPURBNDELAY: return reap(node, client, c, arg);
      case USBDEVFS_DISCARDURB: return discard(node, client, c, arg);
      // ENOTTY is the usual answer to an ioctl that a device does not know.
      default: complete(client, -1, ENOTTY); return TRUE;
    }
  }

  static gboolean reset(Node* node, UMockdevIoctlClient* client, Client& c, std::unique_lock<std::mutex>& lock) {
    if (node->gone || !c.handle) {
      complete(client, -1, ENODEV);
      return TRUE;
    }
    if (!node->owner->reenumerateOnReset_) {
      const int result = node->device->reset(*c.handle);
      complete(client, result == 0 ? 0 : -1, result == 0 ? 0 : ENODEV);
      return TRUE;
    }
    // The device drops off the bus and comes back as a new device.
    node->device->reenumerate(*c.handle);
    complete(client, -1, ENODEV);
    // Copied while the node is still locked, for use after the unlock.
    const std::size_t index = node->index;
    Impl* owner = node->owner;
    // The node's mutex has to go before the owner's is taken. The test's thread takes them the
    // other way round, holding mutex_ while retire locks the node, so keeping this one could leave
    // each thread waiting for the other.
    lock.unlock();
    std::lock_guard ownerLock(owner->mutex_);
    // Between the two locks the test's thread may have unplugged or replaced the node. Comparing
    // the pointer makes sure that only this node is retired, not a successor at the same index.
    if (auto it = owner->nodes_.find(index); it != owner->nodes_.end() && it->second.get() == node) {
      owner->retire(it->second);
      owner->nodes_.erase(it);
      for (auto& device : kvsim_host_bus()->attached())
        if (device->index() == index) owner->plug(device);
    }
    return TRUE;
  }

  // Success here means only that the URB was accepted; how the transfer went is in the URB's
  // status, seen when it is reaped. Control and OUT transfers are carried out on the spot and go
  // straight to done, while an IN transfer waits in pending. A refused submission is queued
  // nowhere, so the client must not expect to reap it.
  static gboolean submit(Node* node, UMockdevIoctlClient* client, Client& c, UMockdevIoctlData* arg) {
    Urb u{Data(umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr)), std::nullopt};
    usbdevfs_urb& urb = u.urb();
    if (node->gone || !c.handle) {
      complete(client, -1, ENODEV);
      return TRUE;
    }
    // The pointer is used as the client gave it, so the client has to run in this process and keep
    // the buffer valid until the URB is finished.
    auto* buffer = static_cast<std::uint8_t*>(urb.buffer);
    // A negative length counts as zero, as the cast would otherwise turn it into a huge size.
    const auto length = static_cast<std::size_t>(std::max(urb.buffer_length, 0));
    if (urb.type == USBDEVFS_URB_TYPE_CONTROL) {
      u.complete(control(*node, *c.handle, std::span(buffer, length)));
      c.done.push_back(std::move(u));
    } else if (urb.type != USBDEVFS_URB_TYPE_BULK) {
      complete(client, -1, EINVAL);
      // Bit 7 of the endpoint address is the direction: 0x02 is OUT and 0x82 is IN.
      return TRUE;
    } else if ((urb.endpoint & 0x80) == 0) {
      // Runs to its end with the node locked, so other requests on this node wait until the write
      // finishes or times out.
      const int result = node->device->bulkOut(*c.handle, urb.endpoint, std::span(buffer, length), kWriteTimeoutMs);
      u.complete(completionOf(result));
      c.done.push_back(std::move(u));
    } else {
      HostDevice::ReadId read = 0;
      const int result = node->device->submitIn(*c.handle, urb.endpoint, std::span(buffer, length), kReadForever, read);
      if (result < 0) {
        complete(client, -1, submitErrno(result));
        return TRUE;
      }
      u.read = read;
      c.pending.push_back(std::move(u));
    }
    complete(client, 0, 0);
    return TRUE;
  }

  // Standard GET_DESCRIPTOR requests for strings; anything else stalls.
  static Completion control(Node& node, HostDevice::Handle handle, std::span<std::uint8_t> buffer) {
    // A control URB's buffer begins with the 8-byte setup packet, and the data stage follows it.
    if (buffer.size() < 8) return {-EPIPE, 0};
    const std::uint8_t requestType = buffer[0], request = buffer[1];
    // The setup fields are little-endian, with the descriptor type in the high byte of value and
    // the index in the low one: bytes 02 03 give 0x0302, which is string 2.
    const std::uint16_t value = static_cast<std::uint16_t>(buffer[2] | buffer[3] << 8);
    const std::uint16_t wanted = static_cast<std::uint16_t>(buffer[6] | buffer[7] << 8);
    if (requestType != 0x80 || request != 0x06 || value >> 8 != kStringDescriptor) return {-EPIPE, 0};
    std::vector<std::uint8_t> reply;
    // Index 0 asks for the list of languages rather than a text; the reply is 04 03 09 04, naming
    // US English alone.
    if ((value & 0xFF) == 0) {
      reply = {4, kStringDescriptor};
      putU16(reply, kLangEnglishUs);
    } else if ((value & 0xFF) == kProductIndex) {
      std::string product;
      const int result = node.device->product(handle, product);
      if (result < 0) return completionOf(result);
      reply = stringDescriptor(product);
    } else {
      return {-EPIPE, 0};
    }
    // The reply is cut to what was asked for and to the room after the setup packet. "Camera"
    // makes 14 bytes; with 255 wanted and a 263-byte buffer, all 14 are copied. The length
    // returned leaves out the 8 setup bytes.
    const std::size_t n = std::min({reply.size(), std::size_t{wanted}, buffer.size() - 8});
    std::memcpy(buffer.data() + 8, reply.data(), n);
    return {0, static_cast<int>(n)};
  }

  static gboolean reap(Node* node, UMockdevIoctlClient* client, Client& c, UMockdevIoctlData* arg) {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = c.pending.begin(); it != c.pending.end();) {
      // With the deadline set to now this only polls: no result means that the read is still
      // running and the URB stays where it is. All pending reads are looked at before one URB is
      // handed out, so the rest wait in done for later reaps.
      const std::optional<int> result = node->device->waitIn(*it->read, now);
      if (!result) {
        ++it;
        continue;
      }
      it->read.reset();
      it->complete(completionOf(*result));
      c.done.push_back(std::move(*it));
      it = c.pending.erase(it);
    }
    if (c.done.empty()) {
      // Nothing left to reap from a device that has gone: libusb takes it as unplugged.
      complete(client, -1, node->gone && c.pending.empty() ? ENODEV : EAGAIN);
      return TRUE;
    }
    Urb urb = std::move(c.done.front());
    c.done.pop_front();
    const Data slot(umockdev_ioctl_data_resolve(arg, 0, sizeof(void*), nullptr));
    // Ties the caller's pointer slot to the finished URB, which is how the client learns which of
    // its transfers ended.
    umockdev_ioctl_data_set_ptr(slot.get(), 0, urb.data.get());
    complete(client, 0, 0);
    return TRUE;
  }

  // Takes back a pending read, found by the address that the client's URB has in its own memory.
  // Success does not hand the URB back: it moves to done, and the client still has to reap it.
  static gboolean discard(Node* node, UMockdevIoctlClient* client, Client& c, UMockdevIoctlData* arg) {
    const auto address = *reinterpret_cast<const gulong*>(arg->data);
    for (auto it = c.pending.begin(); it != c.pending.end(); ++it) {
      if (it->data->client_addr != address) continue;
      const int result = node->device->cancelIn(*it->read);
      it->read.reset();
      // The result of the cancel decides how the URB ends, so a count of zero or more is reported
      // as a completed read of that length.
      it->complete(completionOf(result));
      c.done.push_back(std::move(*it));
      c.pending.erase(it);
      complete(client, 0, 0);
      return TRUE;
    }
    // No pending URB has this address, for example because the read has already finished and waits
    // in done.
    complete(client, -1, EINVAL);
    return TRUE;
  }

  UMockdevTestbed* testbed_;
  // Guards nodes_ and retired_. It may be held while a node's mutex is taken, but must not be
  // requested while holding one.
  std::recursive_mutex mutex_;
  std::map<std::size_t, std::shared_ptr<Node>> nodes_;
  std::vector<std::shared_ptr<Node>> retired_;
  int plugs_ = 0;
  // Atomic because the test's thread sets it and umockdev's thread reads it during a reset,
  // without a shared lock.
  std::atomic<bool> reenumerateOnReset_ = false;
};

}  // namespace kv::test

#if defined(__SANITIZE_ADDRESS__)
// umockdev's preload comes first in the library list, before the address
// sanitizer's runtime: that is how the emulated kernel works, not an error.
// The environment's ASAN_OPTIONS still add to this.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "verify_asan_link_order=0";
}
#endif

namespace kv::test {

// Built on first use and shared by the whole process, so devices and settings carry over from one
// test to the next unless they are changed back.
UsbTestbed& UsbTestbed::instance() {
  static UsbTestbed testbed;
  return testbed;
}

UsbTestbed::UsbTestbed() : impl_(std::make_unique<Impl>()) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
UsbTestbed::~UsbTestbed() = default;

void UsbTestbed::sync() { impl_->sync(); }
void UsbTestbed::unplug(std::size_t index) { impl_->unplug(index); }
void UsbTestbed::replug(std::size_t index) { impl_->replug(index); }
void UsbTestbed::setReenumerateOnReset(bool on) { impl_->setReenumerateOnReset(on); }
int UsbTestbed::pluggedCount() const { return impl_->pluggedCount(); }

}  // namespace kv::test
