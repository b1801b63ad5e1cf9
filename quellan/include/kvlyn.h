/* Quellan, the spectrometer library: the KVLYN_ C interface.
 *
 * Quellan presents up to eight spectrometers found through the line-camera
 * engine (Framegate). A host calls KVLYN_InitDevice once, reads each
 * device's properties, installs its callbacks, activates the devices it uses
 * and starts grabbing; averaged spectra then arrive through the frame hooker
 * or are fetched with KVLYN_GetDeviceSpectrometerFrameData. KVLYN_UnInitDevice
 * ends the session.
 *
 * Addressing. Dev is a 1-based device index (1..8) in the order the devices
 * were found, without gaps for skipped ones; Slice is a 1-based slice index
 * (1..SliceCount of that device; a spectrometer has one slice).
 *
 * Results. Every function returns an int32: 1 is success, -1 failure (an
 * invalid device or slice index, a nil pointer, a value that is not a finite
 * number, a device or engine not ready, or a failure inside). Setters that
 * forward to the engine pass its codes on unchanged: -2 not possible for
 * this camera type or state, or timed out; -3 value out of range. A few
 * functions return a count or a value instead, as stated below.
 *
 * Units. Exposure times in microseconds, wavelengths in nanometres.
 *
 * Threads. Quellan has no locks: call every function from the thread that
 * called KVLYN_InitDevice. The callbacks run on that thread, from its GLib
 * main context, and synchronously inside KVLYN_StopFrameGrab and inside a
 * frame fetch that waits. A callback may call the setters; it may not call
 * KVLYN_UnInitDevice (-1).
 *
 * Memory. Arrays that Quellan hands out (frame records and their arrays, the
 * wavelength coefficients) belong to it: the next averaged frame of the same
 * device overwrites a frame record, and KVLYN_UnInitDevice frees them all.
 * Copy what you keep. Arrays inside the calibration records are
 * length-prefixed (kv_lparray.h); spectra and dark data are plain arrays of
 * PixelCount reals.
 *
 * Files. The library keeps its per-device data in AppData/ under the current
 * directory of the KVLYN_InitDevice call, one folder per device named after
 * its module and serial numbers.
 */
#ifndef KVLYN_H
#define KVLYN_H

#include <stdint.h>

#include "kv_records.h"

/* The 32-bit x86 variant whose exports remove their own arguments; on
 * x86-64 there is one calling convention and this expands to nothing. */
#if defined(__i386__) && defined(KVLYN_CALLEE_POPS)
#define KVLYN_CALL __attribute__((stdcall))
#else
#define KVLYN_CALL
#endif
#define KVLYN_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* KVLYN_StartFrameGrab: mode 1 grabs one averaged frame per active device,
 * KVLYN_CONTINUOUS_GRAB grabs until KVLYN_StopFrameGrab. */
#define KVLYN_SINGLE_GRAB 1
#define KVLYN_CONTINUOUS_GRAB 0x8888
/* KVLYN_SetDeviceActiveStatus: every device at once. */
#define KVLYN_ALL_DEVICES 255
/* KVLYN_SetDeviceAverageFrameNum: the largest averaging count. */
#define KVLYN_MAX_AVERAGE_FRAME_NUM 65535

/* ---- Initialisation and callbacks -------------------------------------- */

/* Finds the spectrometers, starts the engine, loads each calibration and
 * applies each device's settings. With more than one device every device is
 * left inactive; activate the ones you use. ParentHandle is accepted for
 * compatibility (0). Returns the number of devices (0..8); -1 when already
 * initialised, or when AppData/ cannot be created. A device whose own
 * folder cannot be created is counted and works, without a calibration
 * file: its calibration report says so, and its Save functions give -1. */
KVLYN_API int32_t KVLYN_CALL KVLYN_InitDevice(int32_t ParentHandle);
/* 1 when the last KVLYN_InitDevice found no device because another program
 * (such as a second copy of the host) holds the spectrometers, else 0. */
KVLYN_API int32_t KVLYN_CALL KVLYN_DeviceInUse(void);
/* Stops the engine and forgets the devices. 1; -1 when called from inside a
 * callback. */
KVLYN_API int32_t KVLYN_CALL KVLYN_UnInitDevice(void);

/* The host's frame callback for device Dev; NULL removes it. */
KVLYN_API int32_t KVLYN_CALL KVLYN_InstallDeviceFrameHooker(int32_t Dev,
                                                            TSpectrometerFrameHooker Hooker);
/* The device-fault callback, for all devices: called once with 0 when a
 * device is lost. The engine then serves no device any more: from that
 * moment on (already inside the callback) every device setting and every
 * frame fetch of every device gives -1, until KVLYN_UnInitDevice and
 * KVLYN_InitDevice start again. */
KVLYN_API int32_t KVLYN_CALL KVLYN_InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker Hooker);
/* The progress callback: for exposures above 100000 us it is called once
 * per frame that arrives, as (0, Dev << 16, (AverageFrameNum << 16) |
 * frame number within the average, 0). */
KVLYN_API int32_t KVLYN_CALL KVLYN_InstallMsgHooker(TSpectrometerMsgHooker Hooker);

/* ---- Grabbing ---------------------------------------------------------- */

/* Mode KVLYN_SINGLE_GRAB or KVLYN_CONTINUOUS_GRAB; any other value keeps the
 * previous mode. Restarts the averages of the active devices and clears
 * their frame-ready state. Returns the engine's result (-1 when it is not
 * running). A single grab stops once every active device has delivered. */
KVLYN_API int32_t KVLYN_CALL KVLYN_StartFrameGrab(int32_t Mode);
/* As KVLYN_StartFrameGrab, for a capture: the averages hold only frames
 * whose exposure began after the call. Frames of the grab running until now
 * and those the devices hold or are exposing are dropped on their way, so
 * the first frame comes about one frame time later than after
 * KVLYN_StartFrameGrab. */
KVLYN_API int32_t KVLYN_CALL KVLYN_StartFreshFrameGrab(int32_t Mode);
/* Stops grabbing and drops the frames still queued. The engine's result. */
KVLYN_API int32_t KVLYN_CALL KVLYN_StopFrameGrab(void);

/* ---- Device queries ---------------------------------------------------- */

/* Copies the module name and the serial number, NUL-terminated, at most 16
 * characters each: give two buffers of 17 bytes. Imaging models report the
 * module name "ModuleNo_NotDef". */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceModuleNoSerialNo(int32_t Dev, char *ModuleNo,
                                                             char *SerialNo);
/* Fills the device's property record. MaxExposureTime is the largest
 * exposure the camera accepts. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceProperty(int32_t Dev, TDeviceProperty *Property);
/* The sensor type code: 0 3648-pixel spectrometer, 2 1024-pixel
 * spectrometer, 20..31 imaging models, 32 unknown model. -1 bad Dev. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceType(int32_t Dev);
/* Exposure limits and step in microseconds. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceExposureTimeProperty(int32_t Dev, int32_t *Min,
                                                                 int32_t *Max, int32_t *Step);
/* Width = pixels per row, Height = rows. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceCCDSize(int32_t Dev, int32_t *Width, int32_t *Height);

/* ---- Device settings (the engine must be running unless stated; all
 * of them -1 once the device hooker has reported a lost device) ---------- */

/* Active non-zero takes the device into grabbing; a device that cannot
 * stream frames (the engine found it without its frame endpoint and named it
 * on stderr) is refused with -1 and stays out. Dev may be
 * KVLYN_ALL_DEVICES: then 1 when every device switched, else the first
 * failing result (the others are still switched). */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceActiveStatus(int32_t Dev, int32_t Active);
/* FrameNum 1..KVLYN_MAX_AVERAGE_FRAME_NUM frames are averaged into one
 * delivered frame; FrameNum <= 0 keeps the old number. Restarts the average.
 * Needs no running engine. -1, changing nothing, for a larger FrameNum. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceAverageFrameNum(int32_t Dev, int32_t FrameNum);
/* Low byte of Mode: 1 external trigger, anything else continuous. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceWorkMode(int32_t Dev, int32_t Mode);
/* One software trigger. The engine's result. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSoftTrigger(int32_t Dev);
/* Limits Exposure to the device's range, rounds it down to its step and
 * sets it. Returns the exposure set, or -1. From the return on, no frame of
 * an earlier exposure reaches the host: the frame callback gets only frames
 * of the new one, and a frame fetch reports none until one of them has been
 * averaged. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceExposureTime(int32_t Dev, int32_t Exposure);
/* Low byte of Config: the GPIO direction mask. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceGPIOConfig(int32_t Dev, int32_t Config);
/* Writes the low byte of Outputs and reads the inputs into *Inputs. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceGPIOInOut(int32_t Dev, int32_t Outputs,
                                                      uint8_t *Inputs);

/* ---- Calibration: get, status, save ------------------------------------ */

/* What the last calibration load of device Dev (at KVLYN_InitDevice)
 * reported, for the host to show its user: UTF-8 lines separated by LF, the
 * calibration file's name first, then one line per problem (a file that
 * cannot be read and why, a section or EEPROM block refused, a device and a
 * file that disagree and which one was loaded). Copies at most Size - 1
 * bytes and a NUL into Text when Text is not NULL and Size > 0. Returns the
 * report's whole length: 0 when everything loaded as stored; -1 bad Dev. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceCalibrationReport(int32_t Dev, char *Text,
                                                              int32_t Size);
/* What the host should tell its user about the same load though nothing
 * failed, as lines in the same form: for a model that keeps its
 * calibration in the device, which copy is in use when the calibration
 * file held another one, and that the file was brought in line with it
 * (the former file kept as CalibrationPara.xml.bak). Same copying and
 * result as KVLYN_GetDeviceCalibrationReport: 0 when there is nothing to
 * tell. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceCalibrationNotes(int32_t Dev, char *Text, int32_t Size);

/* *Coefs := the slice's eight reals A0..A3, B0..B3 (library-owned, valid
 * until KVLYN_UnInitDevice) and 1; *Coefs := NULL and -1 when the slice has
 * no wavelength calibration. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerWavCalPara(int32_t Dev, int32_t Slice,
                                                                   double **Coefs);
/* Valid 0 when the slice has no exposure-time correction. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerETCCalPara(int32_t Dev, int32_t Slice,
                                                                   TETCCalibPara *Para);
/* Para->Coefs must be a length-prefixed array of PixelCount reals (else
 * -1). Valid is always 0: relative-response coefficients are stored, not
 * applied. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerRRCCalPara(int32_t Dev, int32_t Slice,
                                                                   TRRCCalibPara *Para);
/* Para->Coefs must be a length-prefixed array of PixelCount reals (else
 * -1); with an absolute-irradiance calibration it receives the coefficients
 * and Valid 1, else Valid 0. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerAICCalPara(int32_t Dev, int32_t Slice,
                                                                   TAICCalibPara *Para);
/* Auto-dark subtracts each frame's optical-black average. 1 on, 0 off. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerAutoDarkStatus(int32_t Dev, int32_t Slice);
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSpectrometerAutoDarkStatus(int32_t Dev, int32_t Slice,
                                                                       int32_t On);
/* The exposure-time correction; switching it on needs an ETC calibration. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerETCStatus(int32_t Dev, int32_t Slice);
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSpectrometerETCStatus(int32_t Dev, int32_t Slice,
                                                                  int32_t On);
/* The relative-response correction is never applied: Set returns -1 and
 * the status stays 0. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerRRCStatus(int32_t Dev, int32_t Slice);
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSpectrometerRRCStatus(int32_t Dev, int32_t Slice,
                                                                  int32_t On);
/* Dark is a plain array of PixelCount finite reals, used by the
 * absolute-irradiance step. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSpectrometerDarkData(int32_t Dev, int32_t Slice,
                                                                 const double *Dark);
/* Not supported: always -1. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SetDeviceSpectrometerSoftBlackLevel(int32_t Dev, int32_t Slice,
                                                                       int32_t Level);
/* The Save functions apply a calibration to the slice and store it in the
 * device's calibration file and, on models that keep it there, in the
 * device. 1 only when every step succeeded. A record the library refuses (a
 * value that is not finite, an array of the wrong length) and a device
 * whose calibration file is missing give -1 and change nothing. */
/* Coefs: a plain array of 8 reals A0..A3, B0..B3. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerWavCalPara(int32_t Dev, int32_t Slice,
                                                                    const double *Coefs);
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerETCCalPara(int32_t Dev, int32_t Slice,
                                                                    const TETCCalibPara *Para);
/* The measured table: both arrays length-prefixed, Count long. Stored in
 * the file only. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerETCCalData(int32_t Dev, int32_t Slice,
                                                                    const TETCCalibData *Data);
/* The parameters and their table together, in one write of the calibration
 * file, so that an interrupted save never leaves one beside the other's
 * predecessor. Either record refused refuses both. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerETCCalibration(int32_t Dev, int32_t Slice,
                                                                        const TETCCalibPara *Para,
                                                                        const TETCCalibData *Data);
/* Stored, not applied. Coefs: length-prefixed, PixelCount long. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerRRCCalPara(int32_t Dev, int32_t Slice,
                                                                    const TRRCCalibPara *Para);
/* Coefs: length-prefixed, PixelCount long. */
KVLYN_API int32_t KVLYN_CALL KVLYN_SaveDeviceSpectrometerAICCalPara(int32_t Dev, int32_t Slice,
                                                                    const TAICCalibPara *Para);

/* ---- Frame data -------------------------------------------------------- */

/* The slice's record of the last averaged frame. Without Wait it is there
 * once a frame has completed since the last KVLYN_StartFrameGrab (or exposure
 * change); with Wait non-zero the call delivers frames itself until one
 * completes or about max(exposure in ms, 100) x 12 ms x the averaging count
 * have passed. Later fetches give the same record: a host without a GLib
 * main loop takes a continuous series by calling KVLYN_StartFrameGrab again
 * before each waiting fetch, which restarts the averages while the engine
 * grabs on.
 * *Frame := the record and 1; *Frame := NULL and -1 when there is none
 * (bad Dev or Slice, no frame yet, time-out, a lost device). */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerFrameData(int32_t Dev, int32_t Slice,
                                                                  int32_t Wait,
                                                                  TFrameArrayRecord **Frame);
/* As above, handing out one array: Kind 0 raw, 1 calibrated, 2 absolute
 * irradiance. *Data := element 0 of that length-prefixed array and 1, or
 * *Data := NULL and 0 (also for any other Kind). */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerFrameDataEx(int32_t Dev, int32_t Slice,
                                                                    int32_t Wait, int32_t Kind,
                                                                    double **Data);
/* As KVLYN_GetDeviceSpectrometerFrameData; when a frame is ready it also
 * copies the frame's property to *Prop, even when Slice is bad. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerFrameDataProperty(
    int32_t Dev, int32_t Slice, int32_t Wait, TSpectrometerFrameProperty *Prop,
    TFrameArrayRecord **Frame);

/* ---- Colour results ---------------------------------------------------- */
/* Spectrum: a plain array of PixelCount reals, mapped onto 360..830 nm with
 * the slice's wavelength calibration; the value at each whole nanometre is
 * the spectrum's mean over n-0.5..n+0.5 nm. -1 without a calibration, and
 * when the spectrum has no such result (nothing above 0 on 360..830 nm, a
 * value that is not finite in a pixel those bands take in, a CCT farther
 * than Duv 0.05 from the Planckian locus); the outputs are then left as
 * they were. */

/* CIE 1931 x, y, 4 decimals. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerCIE1931Coords(int32_t Dev, int32_t Slice,
                                                                      const double *Spectrum,
                                                                      double *x, double *y);
/* CIE 1976 u', v', 4 decimals. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerCIE1976Coords(int32_t Dev, int32_t Slice,
                                                                      const double *Spectrum,
                                                                      double *u, double *v);
/* Correlated colour temperature in K. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerCCT(int32_t Dev, int32_t Slice,
                                                            const double *Spectrum, int32_t *Cct);
/* Cri: 15 reals, Ra then R1..R14, 1 decimal. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerCRIs(int32_t Dev, int32_t Slice,
                                                             const double *Spectrum, double *Cri);
/* Flags 1..31 select, in this order: bit 0 x, y; bit 1 CIE 1960 u, v;
 * bit 2 u', v' (each x 10^4); bit 3 CCT; bit 4 Ra, R1..R14 (x 10). Out
 * receives the selected integers, up to 22. */
KVLYN_API int32_t KVLYN_CALL KVLYN_GetDeviceSpectrometerCIEPara(int32_t Dev, int32_t Slice,
                                                                int32_t Flags,
                                                                const double *Spectrum,
                                                                int32_t *Out);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* KVLYN_H */
