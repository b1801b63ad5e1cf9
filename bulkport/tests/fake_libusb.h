// Controls and counters of the libusb stand-in (fake_libusb.cpp).
#pragma once

namespace fakeusb {

// Makes libusb_init fail, as it does on a system without USB.
void setInitFails(bool fails);

// What the libusb backend still holds: contexts, open handles, claimed
// interfaces, device references and transfers.
struct Held {
  int contexts = 0;
  int handles = 0;
  int claims = 0;
  int deviceRefs = 0;
  int transfers = 0;
};
Held held();

}  // namespace fakeusb
