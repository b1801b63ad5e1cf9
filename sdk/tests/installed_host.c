/* A host of the installed SDK, written in C (that also compiles as C++) and
 * built with pkg-config alone:
 *
 *   cc installed_host.c $(pkg-config --cflags --libs quellan)
 *
 * It runs on the simulated spectrometer's "known-light" scenario, whose first
 * device, "LYN-3648" (dark level 1000 counts, no noise), sees at pixel p
 * 300 + p/4 nm with nm/8 counts per ms of exposure. It takes one frame
 * averaged over four and checks it against that light, and hands the library
 * a length-prefixed array made with the installed helpers. Exit code 0 when
 * every check held. */
#define _XOPEN_SOURCE 700

#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "kv_lparray.h"
#include "kvlyn.h"

enum { DEVICES = 3, PIXELS = 3648, EXPOSURE_US = 10000, AVERAGE = 4 };

static int failures;

#define CHECK_INT(actual, expected)                                                                      \
  do {                                                                                                   \
    const long long actual_ = (actual), expected_ = (expected);                                          \
    if (actual_ != expected_) {                                                                          \
      fprintf(stderr, "%s:%d: %s is %lld, not %lld\n", __FILE__, __LINE__, #actual, actual_, expected_); \
      ++failures;                                                                                        \
    }                                                                                                    \
  } while (0)

static double light(int32_t p) { return floor(1000 + (300 + p / 4.0) / 8 * (EXPOSURE_US / 1000) + 0.5); }

int main(void) {
  /* More than one device: the library leaves them all inactive. */
  CHECK_INT(KVLYN_InitDevice(0), DEVICES);
  TDeviceProperty property;
  CHECK_INT(KVLYN_GetDeviceProperty(1, &property), 1);
  CHECK_INT(property.PixelCount, PIXELS);
  CHECK_INT(KVLYN_SetDeviceActiveStatus(1, 1), 1);
  CHECK_INT(KVLYN_SetDeviceAverageFrameNum(1, AVERAGE), 1);
  CHECK_INT(KVLYN_SetDeviceExposureTime(1, EXPOSURE_US), EXPOSURE_US);

  /* The relative-response record takes one length-prefixed real per pixel. */
  TRRCCalibPara rrc = {0, kv_lparray_alloc_reals(PIXELS)};
  CHECK_INT(kv_lparray_count(rrc.Coefs), PIXELS);
  CHECK_INT(KVLYN_GetDeviceSpectrometerRRCCalPara(1, 1, &rrc), 1);
  kv_lparray_free(rrc.Coefs);

  CHECK_INT(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
  TSpectrometerFrameProperty frame;
  TFrameArrayRecord *record = NULL;
  CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 1, &frame, &record), 1);
  if (record != NULL) {
    CHECK_INT(frame.DeviceIndex, 1);
    CHECK_INT(frame.ExposureTime, EXPOSURE_US);
    CHECK_INT(kv_lparray_count(record->Raw), PIXELS);
    for (int32_t p = 0; p < PIXELS && failures == 0; ++p)
      if (record->Raw[p] != light(p)) {
        fprintf(stderr, "pixel %d is %.17g, the light gives %.17g\n", p, record->Raw[p], light(p));
        ++failures;
      }
  }
  CHECK_INT(KVLYN_UnInitDevice(), 1);

  if (failures)
    fprintf(stderr, "%d checks failed\n", failures);
  else
    printf("an averaged frame of %d pixels, as the light gives it\n", PIXELS);
  return failures ? 1 : 0;
}
