/* A whole session of a host written in C, built against kvlyn.h and linked
 * with libquellan.so alone. CTest runs it on the simulated bus with the
 * "known-light" scenario: three spectrometers without noise, "LYN-3648",
 * "LYN-1024" and "LYN-3648", serials "KNOWN-1" .. "KNOWN-3". Pixel p looks at
 * 300 + p/4 nm, where the light gives nm/8 counts per ms of exposure, on a
 * dark level of 1000 counts (1000 also in the optical black) on the 3648-pixel
 * cameras and 100 on the 1024-pixel one; with whole milliseconds of exposure
 * every value the cameras send is exact, and so is every average of them.
 *
 * The session reads every device, checks the refusals that the interface
 * promises (bad indexes, nil pointers, devices or engine not ready), sets
 * exposure and averaging, grabs one frame and a continuous series, and
 * checks every averaged frame against the light, in the frame fetches and
 * in the frame hooker. Exit code 0 when every check held. */
#define _XOPEN_SOURCE 700

#include <ftw.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "kvlyn.h"

enum { DEVICES = 3, SERIES = 4 };

struct device {
    const char *module_no;
    const char *serial_no;
    TDeviceProperty property;
    double dark;
    int32_t exposure; /* us, whole milliseconds */
    int32_t average;
    int auto_dark;
};

/* What each device is, and what the session sets on it: exposures long
 * enough that an engine slowed down by a sanitizer keeps up with the cameras.
 * The calibration version stays 0.0.0: a first start writes the calibration
 * file, and only a later start reads it. */
static struct device devices[DEVICES] = {
    {"LYN-3648",
     "KNOWN-1",
     {0, 3648, 1, 6553500, 100, 100, 100, 100, 8, 0, 1, 0, 0, 0, 65535},
     1000,
     10000,
     4,
     0},
    {"LYN-1024",
     "KNOWN-2",
     {2, 1024, 1, 655350, 40, 10, 10, 10, 8, 0, 1, 0, 0, 0, 4095},
     100,
     20000,
     3,
     0},
    {"LYN-3648",
     "KNOWN-3",
     {0, 3648, 1, 6553500, 100, 100, 100, 100, 8, 0, 1, 0, 0, 0, 65535},
     1000,
     20000,
     2,
     1},
};

static int failures;
static int deliveries[DEVICES];

static void fail(const char *file, int line, const char *what) {
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, what);
    ++failures;
}

#define CHECK(condition) ((condition) ? (void)0 : fail(__FILE__, __LINE__, #condition))
#define CHECK_INT(actual, expected)                                                                \
    do {                                                                                           \
        const long long actual_ = (actual), expected_ = (expected);                                \
        if (actual_ != expected_) {                                                                \
            fprintf(stderr, "%s:%d: %s is %lld, not %lld\n", __FILE__, __LINE__, #actual, actual_, \
                    expected_);                                                                    \
            ++failures;                                                                            \
        }                                                                                          \
    } while (0)

/* The element count of a length-prefixed array: the int32 before element 0. */
static int32_t lparray_count(const double *array) {
    int32_t count;
    memcpy(&count, (const char *)array - sizeof count, sizeof count);
    return count;
}

/* Pixel p of a frame of the light, as the camera rounds it. */
static double sent_value(const struct device *d, int32_t p) {
    return floor(d->dark + (300 + p / 4.0) / 8 * (double)(d->exposure / 1000) + 0.5);
}

/* One averaged frame of device dev (1-based): every array and the property. */
static int frame_is_the_light(int32_t dev, const TSpectrometerFrameProperty *prop,
                              const TFrameArrayRecord *record) {
    const struct device *d = &devices[dev - 1];
    const int32_t pixels = d->property.PixelCount;
    const int before = failures;
    CHECK_INT(prop->DeviceIndex, dev);
    CHECK_INT(prop->ExposureTime, d->exposure);
    CHECK_INT(prop->LightShieldAverageValue, (int32_t)d->dark);
    CHECK_INT(prop->OverSaturated, 0);
    CHECK_INT(prop->TriggerOccurred, 0);
    CHECK_INT(lparray_count(record->Raw), pixels);
    CHECK_INT(lparray_count(record->Calib), pixels);
    CHECK_INT(lparray_count(record->AbsIrrad), pixels);
    if (failures != before) return 0;
    for (int32_t p = 0; p < pixels; ++p) {
        /* Auto-dark takes each frame's optical-black average off. */
        const double expected = sent_value(d, p) - (d->auto_dark ? d->dark : 0);
        if (record->Raw[p] != expected || record->Calib[p] != expected ||
            record->AbsIrrad[p] != 0) {
            fprintf(stderr,
                    "device %d pixel %d: raw %.17g, calibrated %.17g, irradiance %.17g; "
                    "the light gives %.17g\n",
                    dev, p, record->Raw[p], record->Calib[p], record->AbsIrrad[p], expected);
            ++failures;
            return 0;
        }
    }
    return 1;
}

/* Every averaged frame that reaches the host, fetched or not, is the light at
 * the exposure last set: no frame of an earlier exposure comes after a set. */
static void on_frame(int32_t frame_type, int32_t pixel_count,
                     const TSpectrometerFrameProperty *prop, TFrameArrayRecord *const *frames,
                     int32_t frames_high) {
    CHECK_INT(frame_type, 1);
    CHECK_INT(frames_high, KV_FRAME_RECORD_SLOTS - 1);
    CHECK(prop != NULL && frames != NULL);
    if (prop == NULL || frames == NULL) return;
    const int32_t dev = prop->DeviceIndex;
    CHECK(dev >= 1 && dev <= DEVICES);
    if (dev < 1 || dev > DEVICES) return;
    ++deliveries[dev - 1];
    CHECK_INT(pixel_count, devices[dev - 1].property.PixelCount);
    CHECK(frames[0] != NULL);
    for (int32_t k = 1; k <= frames_high; ++k) CHECK(frames[k] == NULL);
    if (frames[0] != NULL) CHECK(frame_is_the_light(dev, prop, frames[0]));
}

/* Waits for device dev's next averaged frame and checks it, through each of
 * the three fetches. */
static void fetch_frame(int32_t dev) {
    TSpectrometerFrameProperty prop;
    TFrameArrayRecord *record = NULL;
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(dev, 1, 1, &prop, &record), 1);
    CHECK(record != NULL);
    if (record == NULL) return;
    CHECK(frame_is_the_light(dev, &prop, record));

    TFrameArrayRecord *again = NULL;
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(dev, 1, 0, &again), 1);
    CHECK(again == record);
    double *const arrays[] = {record->Raw, record->Calib, record->AbsIrrad};
    for (int32_t kind = 0; kind < 3; ++kind) {
        double *data = NULL;
        CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataEx(dev, 1, 0, kind, &data), 1);
        CHECK(data == arrays[kind]);
    }
    double *data = arrays[0];
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataEx(dev, 1, 0, 3, &data), 0);
    CHECK(data == NULL);
}

static void check_devices(void) {
    for (int32_t dev = 1; dev <= DEVICES; ++dev) {
        const struct device *d = &devices[dev - 1];
        char module_no[17], serial_no[17];
        CHECK_INT(KVLYN_GetDeviceModuleNoSerialNo(dev, module_no, serial_no), 1);
        CHECK(strcmp(module_no, d->module_no) == 0);
        CHECK(strcmp(serial_no, d->serial_no) == 0);

        TDeviceProperty property;
        memset(&property, 0xA5, sizeof property);
        CHECK_INT(KVLYN_GetDeviceProperty(dev, &property), 1);
        /* Fifteen int32, compared word by word. */
        int32_t got[15], expected[15];
        memcpy(got, &property, sizeof got);
        memcpy(expected, &d->property, sizeof expected);
        for (size_t k = 0; k < 15; ++k) CHECK_INT(got[k], expected[k]);
        CHECK_INT(KVLYN_GetDeviceType(dev), d->property.DeviceType);

        int32_t min = 0, max = 0, step = 0, width = 0, height = 0;
        CHECK_INT(KVLYN_GetDeviceExposureTimeProperty(dev, &min, &max, &step), 1);
        CHECK_INT(min, d->property.MinExposureTime);
        CHECK_INT(max, d->property.MaxExposureTime);
        CHECK_INT(step, d->property.ExposureTimeStep);
        CHECK_INT(KVLYN_GetDeviceCCDSize(dev, &width, &height), 1);
        CHECK_INT(width, d->property.PixelCount);
        CHECK_INT(height, 1);
    }
}

/* Every function that takes a device index refuses one that names no device. */
static void check_bad_device(int32_t dev) {
    char text[17];
    TDeviceProperty property;
    int32_t value = 0;
    uint8_t byte = 0;
    double reals[3648] = {0};
    double *pointer = reals;
    double x = 0, y = 0, cri[15];
    int32_t packed[22];
    TETCCalibPara etc;
    memset(&etc, 0, sizeof etc);
    TFrameArrayRecord *record = NULL;
    TSpectrometerFrameProperty prop;

    CHECK_INT(KVLYN_InstallDeviceFrameHooker(dev, on_frame), -1);
    CHECK_INT(KVLYN_GetDeviceModuleNoSerialNo(dev, text, text), -1);
    CHECK_INT(KVLYN_GetDeviceProperty(dev, &property), -1);
    CHECK_INT(KVLYN_GetDeviceType(dev), -1);
    CHECK_INT(KVLYN_GetDeviceExposureTimeProperty(dev, &value, &value, &value), -1);
    CHECK_INT(KVLYN_GetDeviceCCDSize(dev, &value, &value), -1);
    if (dev != KVLYN_ALL_DEVICES) CHECK_INT(KVLYN_SetDeviceActiveStatus(dev, 1), -1);
    CHECK_INT(KVLYN_SetDeviceAverageFrameNum(dev, 2), -1);
    CHECK_INT(KVLYN_SetDeviceWorkMode(dev, 0), -1);
    CHECK_INT(KVLYN_SetDeviceSoftTrigger(dev), -1);
    CHECK_INT(KVLYN_SetDeviceExposureTime(dev, 1000), -1);
    CHECK_INT(KVLYN_SetDeviceGPIOConfig(dev, 0), -1);
    CHECK_INT(KVLYN_SetDeviceGPIOInOut(dev, 0, &byte), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerWavCalPara(dev, 1, &pointer), -1);
    CHECK(pointer == NULL);
    CHECK_INT(KVLYN_GetDeviceSpectrometerETCCalPara(dev, 1, &etc), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerAutoDarkStatus(dev, 1), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerAutoDarkStatus(dev, 1, 1), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerETCStatus(dev, 1), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerETCStatus(dev, 1, 0), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerRRCStatus(dev, 1), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerRRCStatus(dev, 1, 0), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerDarkData(dev, 1, reals), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerWavCalPara(dev, 1, reals), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerETCCalPara(dev, 1, &etc), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(dev, 1, 1, &record), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataEx(dev, 1, 1, 0, &pointer), 0);
    CHECK(pointer == NULL);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(dev, 1, 1, &prop, &record), -1);
    CHECK(record == NULL);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1931Coords(dev, 1, reals, &x, &y), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1976Coords(dev, 1, reals, &x, &y), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCCT(dev, 1, reals, &value), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCRIs(dev, 1, reals, cri), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIEPara(dev, 1, 31, reals, packed), -1);
}

/* The functions that take a slice index refuse one that the device lacks. */
static void check_bad_slice(int32_t slice) {
    double reals[3648] = {0};
    double *pointer = reals;
    double x = 0, y = 0, cri[15];
    int32_t value = 0, packed[22];
    TETCCalibPara etc;
    memset(&etc, 0, sizeof etc);
    TFrameArrayRecord *record = NULL;

    CHECK_INT(KVLYN_GetDeviceSpectrometerWavCalPara(1, slice, &pointer), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerETCCalPara(1, slice, &etc), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerAutoDarkStatus(1, slice), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerAutoDarkStatus(1, slice, 1), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerETCStatus(1, slice), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerETCStatus(1, slice, 0), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerRRCStatus(1, slice), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerRRCStatus(1, slice, 0), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerDarkData(1, slice, reals), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerWavCalPara(1, slice, reals), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(1, slice, 0, &record), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1931Coords(1, slice, reals, &x, &y), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCCT(1, slice, reals, &value), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCRIs(1, slice, reals, cri), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIEPara(1, slice, 31, reals, packed), -1);
}

/* Nil where the interface needs a pointer, on a device and slice that exist. */
static void check_nil_pointers(void) {
    char text[17];
    int32_t value = 0;
    double reals[3648] = {0};
    double x = 0, cri[15];
    TFrameArrayRecord *record = NULL;
    TSpectrometerFrameProperty prop;

    CHECK_INT(KVLYN_GetDeviceModuleNoSerialNo(1, NULL, text), -1);
    CHECK_INT(KVLYN_GetDeviceModuleNoSerialNo(1, text, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceProperty(1, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceExposureTimeProperty(1, NULL, &value, &value), -1);
    CHECK_INT(KVLYN_GetDeviceExposureTimeProperty(1, &value, NULL, &value), -1);
    CHECK_INT(KVLYN_GetDeviceExposureTimeProperty(1, &value, &value, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceCCDSize(1, NULL, &value), -1);
    CHECK_INT(KVLYN_GetDeviceCCDSize(1, &value, NULL), -1);
    CHECK_INT(KVLYN_SetDeviceGPIOInOut(1, 0, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerWavCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerRRCCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerAICCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SetDeviceSpectrometerDarkData(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerETCCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerETCCalData(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerRRCCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_SaveDeviceSpectrometerAICCalPara(1, 1, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 0, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataEx(1, 1, 0, 0, NULL), 0);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 0, NULL, &record), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(1, 1, 0, &prop, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, NULL, &x, &x), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1931Coords(1, 1, reals, NULL, &x), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIE1976Coords(1, 1, reals, &x, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCCT(1, 1, reals, NULL), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCRIs(1, 1, NULL, cri), -1);
    CHECK_INT(KVLYN_GetDeviceSpectrometerCIEPara(1, 1, 31, reals, NULL), -1);
}

/* Before InitDevice, and with the devices found but inactive. */
static void check_not_ready(int initialised) {
    if (!initialised) {
        CHECK_INT(KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1), -1);
        CHECK_INT(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), -1);
        CHECK_INT(KVLYN_StopFrameGrab(), -1);
        CHECK_INT(KVLYN_GetDeviceType(1), -1);
        return;
    }
    for (int32_t dev = 1; dev <= DEVICES; ++dev) {
        uint8_t inputs = 0;
        TFrameArrayRecord *record = (TFrameArrayRecord *)&inputs;
        double *data = (double *)&inputs;
        TSpectrometerFrameProperty prop;
        CHECK_INT(KVLYN_SetDeviceExposureTime(dev, 1000), -1);
        CHECK_INT(KVLYN_SetDeviceWorkMode(dev, 0), -1);
        CHECK_INT(KVLYN_SetDeviceGPIOConfig(dev, 0), -1);
        CHECK_INT(KVLYN_SetDeviceGPIOInOut(dev, 0, &inputs), -1);
        /* No frame has come yet. */
        CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(dev, 1, 0, &record), -1);
        CHECK(record == NULL);
        CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataEx(dev, 1, 0, 0, &data), 0);
        CHECK(data == NULL);
        CHECK_INT(KVLYN_GetDeviceSpectrometerFrameDataProperty(dev, 1, 0, &prop, &record), -1);
        CHECK(record == NULL);
    }
}

static void set_up_devices(void) {
    CHECK_INT(KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1), 1);
    for (int32_t dev = 1; dev <= DEVICES; ++dev) {
        const struct device *d = &devices[dev - 1];
        CHECK_INT(KVLYN_InstallDeviceFrameHooker(dev, on_frame), 1);
        CHECK_INT(KVLYN_SetDeviceAverageFrameNum(dev, d->average), 1);
        /* Rounded down to the step. */
        CHECK_INT(KVLYN_SetDeviceExposureTime(dev, d->exposure + d->property.ExposureTimeStep - 1),
                  d->exposure);
        CHECK_INT(KVLYN_SetDeviceSpectrometerAutoDarkStatus(dev, 1, d->auto_dark), 1);
    }
}

/* One averaged frame of every device, then the grab stops by itself. */
static void grab_one_frame(void) {
    CHECK_INT(KVLYN_StartFrameGrab(KVLYN_SINGLE_GRAB), 1);
    for (int32_t dev = 1; dev <= DEVICES; ++dev) {
        fetch_frame(dev);
        CHECK(deliveries[dev - 1] >= 1);
    }
}

/* A host without an event loop takes a continuous series by starting the
 * grab again before each waiting fetch. Halfway, device 1 gets a longer
 * exposure: its frame of the earlier one is gone at once, and the next
 * frame fetched shows the new one. */
static void grab_series(void) {
    for (int round = 0; round < SERIES; ++round) {
        CHECK_INT(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
        for (int32_t dev = 1; dev <= DEVICES; ++dev) fetch_frame(dev);
        if (round == SERIES / 2) {
            devices[0].exposure = 30000;
            CHECK_INT(KVLYN_SetDeviceExposureTime(1, devices[0].exposure), devices[0].exposure);
            TFrameArrayRecord *record = NULL;
            CHECK_INT(KVLYN_GetDeviceSpectrometerFrameData(1, 1, 0, &record), -1);
            fetch_frame(1);
        }
    }
    for (int32_t dev = 1; dev <= DEVICES; ++dev) CHECK(deliveries[dev - 1] >= SERIES + 1);
    CHECK_INT(KVLYN_StopFrameGrab(), 1);
}

static int remove_entry(const char *path, const struct stat *status, int flag, struct FTW *walk) {
    (void)status;
    (void)flag;
    (void)walk;
    return remove(path);
}

int main(void) {
    /* A working folder of its own for AppData/ and the engine lock. */
    const char *temp = getenv("TMPDIR");
    char folder[4096];
    snprintf(folder, sizeof folder, "%s/quellan-c-host-XXXXXX", temp && *temp ? temp : "/tmp");
    if (mkdtemp(folder) == NULL || chdir(folder) != 0 ||
        setenv("XDG_RUNTIME_DIR", folder, 1) != 0) {
        perror("quellan c host: working folder");
        return 2;
    }

    check_not_ready(0);
    CHECK_INT(KVLYN_InitDevice(0), DEVICES);
    CHECK_INT(KVLYN_InitDevice(0), -1);
    check_devices();
    const int32_t bad_devices[] = {0, DEVICES + 1, 9, -1, KVLYN_ALL_DEVICES};
    for (size_t i = 0; i < sizeof bad_devices / sizeof bad_devices[0]; ++i)
        check_bad_device(bad_devices[i]);
    check_bad_slice(0);
    check_bad_slice(2);
    check_nil_pointers();
    check_not_ready(1);

    set_up_devices();
    grab_one_frame();
    grab_series();

    CHECK_INT(KVLYN_UnInitDevice(), 1);
    CHECK_INT(KVLYN_GetDeviceType(1), -1);

    if (chdir("/") != 0 || nftw(folder, remove_entry, 16, FTW_DEPTH | FTW_PHYS) != 0)
        perror("quellan c host: removing the working folder");
    if (failures) fprintf(stderr, "%d checks failed\n", failures);
    return failures ? 1 : 0;
}
