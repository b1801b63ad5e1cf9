/*
 * Records and callback types that cross the spectrometer library's KVLYN_
 * C interface. Plain C11, usable from C++.
 *
 * Field order is the interface's; on x86-64 every pointer is 8 bytes, which
 * moves the fields after it (the asserts at the end pin each offset). Flags
 * are bytes: non-zero means true. Every array pointer below is a
 * length-prefixed array (kv_lparray.h): it points at element 0 and the
 * int32 element count sits in the four bytes before it; NULL is empty.
 */
#ifndef KV_RECORDS_H
#define KV_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Wavelength calibration: two cubics, coefficient index = power.
 * Uncalibrated: A[0] = 1, B[0] = 1, all others 0. */
typedef struct TWavCalibPara {
    uint8_t Valid;
    double A[4]; /* pixel index -> wavelength in nm */
    double B[4]; /* wavelength in nm -> pixel position */
} TWavCalibPara;

/* Exposure-time linearity correction. */
typedef struct TETCCalibPara {
    uint8_t Valid;
    double Slope;     /* slope of the linear reference */
    uint8_t Degree;   /* number of coefficients used, 0..20 */
    double Coefs[20]; /* index = power */
} TETCCalibPara;

/* Measured linearity table: Outputs[i] (CCD output) was measured at
 * ExposureTimes[i] (microseconds); both arrays hold Count entries. */
typedef struct TETCCalibData {
    int32_t Count;
    double *Outputs;
    int32_t *ExposureTimes;
} TETCCalibData;

/* Relative-response correction: one coefficient per pixel. */
typedef struct TRRCCalibPara {
    uint8_t Valid;
    double *Coefs;
} TRRCCalibPara;

/* Absolute-irradiance calibration: one coefficient per pixel. */
typedef struct TAICCalibPara {
    uint8_t Valid;
    uint8_t UnitIndex; /* 0 "uW/(cm^2*nm)", 1 "mW/(cm^2*nm)", 2 "W/(m^2*nm)" */
    double *Coefs;
} TAICCalibPara;

/* One slice's arrays of a delivered frame, PixelCount reals each. They
 * belong to the library; the next frame of the same device overwrites them. */
typedef struct TFrameArrayRecord {
    double *Raw;      /* band-averaged counts */
    double *Calib;    /* after the exposure-time correction */
    double *AbsIrrad; /* absolute irradiance */
} TFrameArrayRecord;

/* Filled by KVLYN_GetDeviceProperty. Exposure times in microseconds. */
typedef struct TDeviceProperty {
    int32_t DeviceType;
    int32_t PixelCount;
    int32_t RowCount;
    int32_t MaxExposureTime;
    int32_t MinExposureTime;
    int32_t ExposureTimeStep;
    int32_t MinFrameTime;
    int32_t FrameTimeStep;
    int32_t PixelDepth;
    int32_t EepromCalibration;
    int32_t SliceCount;
    int32_t CalibVersionMajor;
    int32_t CalibVersionMinor;
    int32_t CalibVersionRelease;
    int32_t MaxPixelValue;
} TDeviceProperty;

/* Delivered with each averaged frame. */
typedef struct TSpectrometerFrameProperty {
    int32_t DeviceIndex;
    int32_t ExposureTime; /* microseconds */
    int32_t TimeStamp;
    int32_t TriggerOccurred;
    int32_t TriggerEventCount;
    int32_t OverSaturated;
    int32_t LightShieldAverageValue;
} TSpectrometerFrameProperty;

/* Length of the frame-record pointer array handed to the frame hooker; the
 * hooker's FramesHigh is its highest index. Entry k-1 belongs to slice k. */
#define KV_FRAME_RECORD_SLOTS 32

/* Host callbacks. They run on the thread that started the engine; the
 * pointers they receive are valid only during the call. */
typedef void (*TSpectrometerFrameHooker)(int32_t FrameType, int32_t PixelCount,
                                         const TSpectrometerFrameProperty *Prop,
                                         TFrameArrayRecord *const *Frames, int32_t FramesHigh);
typedef void (*TSpectrometerUSBDeviceHooker)(int32_t Code);
typedef void (*TSpectrometerMsgHooker)(int32_t MsgType, int32_t Param1, int32_t Param2,
                                       int32_t Param3);

#ifdef __cplusplus
} /* extern "C" */
#define KV_RECORD_ASSERT(cond, what) static_assert(cond, what)
#else
#define KV_RECORD_ASSERT(cond, what) _Static_assert(cond, what)
#endif

/* The layouts below are those of 64-bit hosts. */
KV_RECORD_ASSERT(sizeof(void *) == 8, "records are laid out for 64-bit pointers");

KV_RECORD_ASSERT(offsetof(TWavCalibPara, Valid) == 0, "TWavCalibPara.Valid");
KV_RECORD_ASSERT(offsetof(TWavCalibPara, A) == 8, "TWavCalibPara.A");
KV_RECORD_ASSERT(offsetof(TWavCalibPara, B) == 40, "TWavCalibPara.B");
KV_RECORD_ASSERT(sizeof(TWavCalibPara) == 72, "TWavCalibPara size");

KV_RECORD_ASSERT(offsetof(TETCCalibPara, Valid) == 0, "TETCCalibPara.Valid");
KV_RECORD_ASSERT(offsetof(TETCCalibPara, Slope) == 8, "TETCCalibPara.Slope");
KV_RECORD_ASSERT(offsetof(TETCCalibPara, Degree) == 16, "TETCCalibPara.Degree");
KV_RECORD_ASSERT(offsetof(TETCCalibPara, Coefs) == 24, "TETCCalibPara.Coefs");
KV_RECORD_ASSERT(sizeof(TETCCalibPara) == 184, "TETCCalibPara size");

KV_RECORD_ASSERT(offsetof(TETCCalibData, Count) == 0, "TETCCalibData.Count");
KV_RECORD_ASSERT(offsetof(TETCCalibData, Outputs) == 8, "TETCCalibData.Outputs");
KV_RECORD_ASSERT(offsetof(TETCCalibData, ExposureTimes) == 16, "TETCCalibData.ExposureTimes");
KV_RECORD_ASSERT(sizeof(TETCCalibData) == 24, "TETCCalibData size");

KV_RECORD_ASSERT(offsetof(TRRCCalibPara, Valid) == 0, "TRRCCalibPara.Valid");
KV_RECORD_ASSERT(offsetof(TRRCCalibPara, Coefs) == 8, "TRRCCalibPara.Coefs");
KV_RECORD_ASSERT(sizeof(TRRCCalibPara) == 16, "TRRCCalibPara size");

KV_RECORD_ASSERT(offsetof(TAICCalibPara, Valid) == 0, "TAICCalibPara.Valid");
KV_RECORD_ASSERT(offsetof(TAICCalibPara, UnitIndex) == 1, "TAICCalibPara.UnitIndex");
KV_RECORD_ASSERT(offsetof(TAICCalibPara, Coefs) == 8, "TAICCalibPara.Coefs");
KV_RECORD_ASSERT(sizeof(TAICCalibPara) == 16, "TAICCalibPara size");

KV_RECORD_ASSERT(offsetof(TFrameArrayRecord, Raw) == 0, "TFrameArrayRecord.Raw");
KV_RECORD_ASSERT(offsetof(TFrameArrayRecord, Calib) == 8, "TFrameArrayRecord.Calib");
KV_RECORD_ASSERT(offsetof(TFrameArrayRecord, AbsIrrad) == 16, "TFrameArrayRecord.AbsIrrad");
KV_RECORD_ASSERT(sizeof(TFrameArrayRecord) == 24, "TFrameArrayRecord size");

KV_RECORD_ASSERT(offsetof(TDeviceProperty, DeviceType) == 0, "TDeviceProperty.DeviceType");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, PixelCount) == 4, "TDeviceProperty.PixelCount");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, RowCount) == 8, "TDeviceProperty.RowCount");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, MaxExposureTime) == 12,
                 "TDeviceProperty.MaxExposureTime");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, MinExposureTime) == 16,
                 "TDeviceProperty.MinExposureTime");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, ExposureTimeStep) == 20,
                 "TDeviceProperty.ExposureTimeStep");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, MinFrameTime) == 24, "TDeviceProperty.MinFrameTime");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, FrameTimeStep) == 28, "TDeviceProperty.FrameTimeStep");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, PixelDepth) == 32, "TDeviceProperty.PixelDepth");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, EepromCalibration) == 36,
                 "TDeviceProperty.EepromCalibration");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, SliceCount) == 40, "TDeviceProperty.SliceCount");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, CalibVersionMajor) == 44,
                 "TDeviceProperty.CalibVersionMajor");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, CalibVersionMinor) == 48,
                 "TDeviceProperty.CalibVersionMinor");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, CalibVersionRelease) == 52,
                 "TDeviceProperty.CalibVersionRelease");
KV_RECORD_ASSERT(offsetof(TDeviceProperty, MaxPixelValue) == 56, "TDeviceProperty.MaxPixelValue");
KV_RECORD_ASSERT(sizeof(TDeviceProperty) == 60, "TDeviceProperty size");

KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, DeviceIndex) == 0,
                 "TSpectrometerFrameProperty.DeviceIndex");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, ExposureTime) == 4,
                 "TSpectrometerFrameProperty.ExposureTime");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, TimeStamp) == 8,
                 "TSpectrometerFrameProperty.TimeStamp");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, TriggerOccurred) == 12,
                 "TSpectrometerFrameProperty.TriggerOccurred");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, TriggerEventCount) == 16,
                 "TSpectrometerFrameProperty.TriggerEventCount");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, OverSaturated) == 20,
                 "TSpectrometerFrameProperty.OverSaturated");
KV_RECORD_ASSERT(offsetof(TSpectrometerFrameProperty, LightShieldAverageValue) == 24,
                 "TSpectrometerFrameProperty.LightShieldAverageValue");
KV_RECORD_ASSERT(sizeof(TSpectrometerFrameProperty) == 28, "TSpectrometerFrameProperty size");

KV_RECORD_ASSERT(sizeof(TFrameArrayRecord *[KV_FRAME_RECORD_SLOTS]) == 256,
                 "frame-record pointer array");

#undef KV_RECORD_ASSERT

#endif /* KV_RECORDS_H */
