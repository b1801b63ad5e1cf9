/* A second engine user in a process of its own: exits with the number of
 * cameras that CCDUSB_InitDevice found, 0 when it was refused. Written in C,
 * so that the interface header is also built as C. */
#include "ccdusb.h"

int main(void) {
  const int32_t found = CCDUSB_InitDevice();
  CCDUSB_UnInitDevice();
  return found < 0 ? 255 : (int)found;
}
