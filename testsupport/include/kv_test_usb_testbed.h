// Test support: the simulated bus's devices as USB devices of an emulated
// kernel (umockdev). Each device gets a device node with its descriptors in
// sysfs, and the usbdevfs requests that libusb-1.0 makes on the node (claim,
// control and bulk URBs, reap, discard, reset) are answered by the simulated
// device through its host side. libusb then runs its Linux backend unchanged
// against the simulated cameras, and the bus's trace records what crossed it.
//
// The program must run under umockdev's preload (umockdev-wrapper, or
// LD_PRELOAD=libumockdev-preload.so.0); in an address-sanitizer build the
// testbed tells the sanitizer that its runtime need not come first. Devices take a port path "B-P" or
// "B-P.Q..." from their DeviceDesc, or "1-<index + 1>" without one; libusb
// reports only the last port number of a path deeper than one hub.
#pragma once

#include <cstddef>
#include <memory>

namespace kv::test {

class UsbTestbed {
 public:
  // The process's one testbed (umockdev keeps one per process).
  static UsbTestbed& instance();

  // Makes the emulated kernel show the devices attached to the simulated bus
  // now: new ones are plugged in, those gone (cleared, disconnected) are
  // unplugged. libusb learns of the change through udev events, so a program
  // waits until it sees it.
  void sync();

  // Takes device `index` of the bus off the kernel, and off the simulated bus
  // (Fault::Disconnect): its node goes, pending URBs end with ENODEV.
  void unplug(std::size_t index);
  // Brings it back on both under a new device number, as a replug does.
  void replug(std::size_t index);

  // Whether a port reset makes a device re-enumerate: the reset fails with
  // ENODEV (libusb: not found), the simulated device re-enumerates and its
  // node comes back under a new device number. Off: a reset keeps the device.
  void setReenumerateOnReset(bool on);

  // How many times a device has been plugged in (each plug takes a new
  // device number).
  int pluggedCount() const;

  ~UsbTestbed();
  UsbTestbed(const UsbTestbed&) = delete;
  UsbTestbed& operator=(const UsbTestbed&) = delete;

  class Impl;

 private:
  UsbTestbed();
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::test
