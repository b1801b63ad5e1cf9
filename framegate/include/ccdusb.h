/* Framegate, the line-camera engine: the CCDUSB_ C interface.
 *
 * Framegate drives up to eight line-scan camera modules over bulkport. Hosts
 * address a camera by its device number: its 1-based position among the
 * cameras that the last CCDUSB_InitDevice found. Only one process at a time
 * may hold the engine.
 *
 * Results: 1 success; -1 invalid device number (outside 1..8 or beyond the
 * cameras found), nil pointer, or a needed state missing (engine not running,
 * device not in the working set); -2 not possible for this camera type or in
 * this engine state, or a transfer failed or timed out; -3 value out of range;
 * -4 bad EEPROM reply. Where several checks apply, the first failing one in the
 * order given decides. A few functions return a count or a value instead.
 * Exposure and frame times are in microseconds.
 *
 * Every function may be called from any host thread; callbacks arrive on the
 * thread that started the engine, or inside CCDUSB_ManualEnableCallBack,
 * CCDUSB_GetCurrentFrame and CCDUSB_StopFrameGrab.
 */
#ifndef CCDUSB_H
#define CCDUSB_H

#include <stddef.h>
#include <stdint.h>

#define CCDUSB_API __attribute__((visibility("default")))
/* No function throws: to C++ callers they are noexcept. */
#ifdef __cplusplus
#define CCDUSB_NOEXCEPT noexcept
#else
#define CCDUSB_NOEXCEPT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Work modes of CCDUSB_SetCameraWorkMode. */
typedef enum eWORKMODE { CONTINUE_MODE = 0, EXT_TRIGGER_MODE = 1 } eWORKMODE;

/* Properties of one processed frame, handed to the frame hooker. */
typedef struct TProcessedDataProperty {
  int32_t CameraID;     /* device number */
  int32_t ExposureTime; /* in the camera's exposure steps (10 or 100 us) */
  int32_t TimeStamp;
  int32_t TriggerOccurred;
  int32_t TriggerEventCount;
  int32_t OverSaturated;           /* 1 when the frame is saturated */
  int32_t LightShieldAverageValue; /* optical-black average */
  int32_t RedGain;
  int32_t GreenGain;
  int32_t BlueGain;
} TProcessedDataProperty;

/* The per-device settings slot of CCDUSB_GetFrameSetting / CCDUSB_SetFrameSetting:
 * 22 bytes, packed, little-endian. */
#pragma pack(push, 1)
typedef struct TFrameSetting {
  int32_t Reserved;     /* carried, not used; 1 */
  int32_t Resolution;   /* the device's timing class at engine start */
  int32_t ExposureTime; /* us, last sent; 1000 */
  uint8_t GpioConfig;   /* GPIO directions last sent; 255 */
  uint8_t GpioOutput;   /* GPIO outputs last sent; 0 */
  uint8_t RedGain;
  uint8_t GreenGain;
  uint8_t BlueGain;
  uint8_t BitMode;   /* 8 or 16 */
  int32_t FrameTime; /* us, last sent (type-5 cameras); 0 */
} TFrameSetting;
#pragma pack(pop)

/* Called once per delivered frame. Both pointers are valid only during the call. */
typedef void (*TCameraFrameHooker)(int32_t frameType, int32_t row, int32_t column,
                                   const TProcessedDataProperty* property, const uint16_t* data);
/* Called with 0 once when a camera is lost; cleared before the call. */
typedef void (*TCameraUSBDeviceHooker)(int32_t code);

/* Finds the cameras and returns how many there are (may exceed 8; only the
 * first eight can be used). Returns 0 when another process, or an earlier call
 * of this process, holds the engine. */
CCDUSB_API int32_t CCDUSB_InitDevice(void) CCDUSB_NOEXCEPT;
/* 1 when the last CCDUSB_InitDevice returned 0 because another process (or an
 * earlier call of this one) holds the engine, else 0. */
CCDUSB_API int32_t CCDUSB_EngineInUse(void) CCDUSB_NOEXCEPT;
/* Releases the transport and the engine; forgets the cameras. Returns 0. */
CCDUSB_API int32_t CCDUSB_UnInitDevice(void) CCDUSB_NOEXCEPT;

/* Reads the module and serial numbers into two buffers of at least 15 bytes
 * each: 14 characters as the camera stores them (blank- or NUL-padded), NUL at
 * index 14. Engine stopped only. dev -> -1; nil buffer -> -1; engine running or
 * the camera does not answer -> -2, with both buffers emptied. */
CCDUSB_API int32_t CCDUSB_GetModuleNoSerialNo(int32_t dev, char* moduleNo, char* serialNo) CCDUSB_NOEXCEPT;
/* The USB controller's firmware version packed as (major << 16) | (minor << 8)
 * | build. Engine stopped only. dev -> -1; engine running or no answer -> -2. */
CCDUSB_API int32_t CCDUSB_GetDeviceFirmwareVersion(int32_t dev) CCDUSB_NOEXCEPT;

/* The working set: the devices the engine drives. Adding marks the device
 * active too. dev -> -1; adding while the engine runs -> -2. */
CCDUSB_API int32_t CCDUSB_AddDeviceToWorkingSet(int32_t dev) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_RemoveDeviceFromWorkingSet(int32_t dev) CCDUSB_NOEXCEPT;
/* Makes a working-set device take part in grabbing (active = 1) or not.
 * dev -> -1; not in the working set -> -1. A camera that the engine start
 * found without its frame endpoint (0x82) cannot stream: the start leaves it
 * inactive and names it on stderr, and activating it gives -2, so that it
 * never faults the engine for the other cameras. */
CCDUSB_API int32_t CCDUSB_ActiveDeviceInWorkingSet(int32_t dev, int32_t active) CCDUSB_NOEXCEPT;

/* Engine start and stop. The window handle is accepted and ignored: the
 * engine delivers on the thread that starts it, through that thread's
 * thread-default GLib main context (the global default one when it has none),
 * which the host's event loop must iterate. Start: 1; -1 when the working set
 * is empty; -2 when the engine already runs or its memory cannot be had.
 * Stop: 1, also on a stopped engine; allowed inside a hooker; once it has
 * returned, no hooker runs. */
CCDUSB_API int32_t CCDUSB_StartCameraEngine(int32_t windowHandle) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_StopCameraEngine(void) CCDUSB_NOEXCEPT;

/* Grabbing: frameCount frames, or 0x8888 for continuous. Engine not running -> -1.
 * The stop discards every frame not yet delivered (the device hooker may still
 * fire inside it) and takes about 200 ms, or returns at once when called from
 * inside the frame hooker (as a single grab ends); frames of a stopped grab
 * never reach the frame hooker after it, nor a later grab. */
CCDUSB_API int32_t CCDUSB_StartFrameGrab(int32_t frameCount) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_StopFrameGrab(void) CCDUSB_NOEXCEPT;
/* As CCDUSB_StartFrameGrab, for a grab of frames exposed from now on: the
 * frames of the grab running until now are discarded as by a stop (without
 * its waits), and of each active camera the frames it holds when the grab
 * thread next visits it are read and dropped, in continuous mode with the
 * frame it is exposing then, whose exposure began before. */
CCDUSB_API int32_t CCDUSB_StartFreshFrameGrab(int32_t frameCount) CCDUSB_NOEXCEPT;
/* Waits up to about 3 s, delivering meanwhile, for the next frame of dev (only
 * while frames flow) and returns it, also storing it in *out: the low 16 bits
 * of CameraID, ExposureTime, TimeStamp, TriggerOccurred, TriggerEventCount,
 * OverSaturated and LightShieldAverageValue; then the gains (type 3: red,
 * green, blue; type 4: red; types 5 and 6: red, green; others: one 0); then the
 * pixels. The buffer is valid until the next call or the engine stop. nil, *out
 * unchanged, when dev is invalid, out is nil, the engine is stopped or no frame
 * came. */
CCDUSB_API uint16_t* CCDUSB_GetCurrentFrame(int32_t dev, uint16_t** out) CCDUSB_NOEXCEPT;
/* One delivery pass on the calling thread; nothing once the engine is stopped. Returns 1. */
CCDUSB_API int32_t CCDUSB_ManualEnableCallBack(void) CCDUSB_NOEXCEPT;
/* frameType 0 or 1 (else -1), passed back to the hooker; nil uninstalls. */
CCDUSB_API int32_t CCDUSB_InstallFrameHooker(int32_t frameType, TCameraFrameHooker hooker) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_InstallUSBDeviceHooker(TCameraUSBDeviceHooker hooker) CCDUSB_NOEXCEPT;

/* Camera settings; each needs the running engine (-1 without it). A setting
 * becomes a command that the grab thread sends before its next frame query;
 * the function returns once it is queued. A full queue is waited on, up to two
 * seconds, while the grab thread sends. -2 when the camera type does not take
 * the setting, or when no room came in the queue (the grab thread stopped,
 * faulted or did not send in time): then nothing changed.
 * -3 for a value the camera cannot take; nothing is sent then. */
/* 8, or 16 for any other value (always 16 on cameras that know nothing else),
 * sent to every working-set camera that takes a bit mode. Types 1 and 2: -2. */
CCDUSB_API int32_t CCDUSB_SetBitMode(int32_t dev, int32_t bits) CCDUSB_NOEXCEPT;
/* 0 continuous, any other non-negative value external trigger. */
CCDUSB_API int32_t CCDUSB_SetCameraWorkMode(int32_t dev, int32_t mode) CCDUSB_NOEXCEPT;
/* From one exposure step (10 us for types 4..6, 100 us otherwise) to 65535
 * steps, sent truncated to whole steps; store = 1 also stores it in the camera. */
CCDUSB_API int32_t CCDUSB_SetExposureTime(int32_t dev, int32_t exposureUs, uint8_t store) CCDUSB_NOEXCEPT;
/* Each 0..255; green 1..4 on type 4, 6..42 on type 5, 0..63 on type 6.
 * Types 1 and 2: -2; type 0 takes them and is sent nothing. */
CCDUSB_API int32_t CCDUSB_SetGains(int32_t dev, int32_t red, int32_t green, int32_t blue) CCDUSB_NOEXCEPT;
/* Type 5 only; 0..655350 us. */
CCDUSB_API int32_t CCDUSB_SetFrameTime(int32_t dev, int32_t frameTimeUs) CCDUSB_NOEXCEPT;
/* Not type 2. */
CCDUSB_API int32_t CCDUSB_SetSoftTrigger(int32_t dev) CCDUSB_NOEXCEPT;
/* 0..65535 frames per trigger. */
CCDUSB_API int32_t CCDUSB_SetTriggerBurstCount(int32_t dev, int32_t count) CCDUSB_NOEXCEPT;
/* Types 0, 1 and 3; 0..6553500 us. */
CCDUSB_API int32_t CCDUSB_SetTriggerBurstFrameTime(int32_t dev, int32_t frameTimeUs) CCDUSB_NOEXCEPT;
/* Type 4 only (-2 otherwise, checked before the engine); one switch for all
 * type-4 cameras, on when on = 1. */
CCDUSB_API int32_t CCDUSB_SetOBDarkCompensation(int32_t dev, int32_t on) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_SetGPIOConifg(int32_t dev, uint8_t config) CCDUSB_NOEXCEPT; /* spelled so */
/* Writes the outputs and reads the inputs through the grab thread, waiting up
 * to two seconds per device it serves. -2 when the device is inactive, the
 * engine has faulted or no answer came in time. */
CCDUSB_API int32_t CCDUSB_SetGPIOInOut(int32_t dev, uint8_t outputs, uint8_t* inputs) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_GetFrameSetting(int32_t dev, TFrameSetting* setting) CCDUSB_NOEXCEPT;
/* Takes all 22 bytes, checked as the single setters check them, and sends bit
 * mode, exposure, gains and both GPIO bytes again. */
CCDUSB_API int32_t CCDUSB_SetFrameSetting(int32_t dev, const TFrameSetting* setting) CCDUSB_NOEXCEPT;
/* No effect; returns 1. */
CCDUSB_API int32_t CCDUSB_SetResolution(void) CCDUSB_NOEXCEPT;

/* EEPROM pages of 1..32 bytes at address..address+count-1 within 0x3100..0xFFFF
 * (0x4000..0xFFFF on type-1 cameras whose module number ends in 'E'; -3
 * outside). Also while the engine runs: the grab thread pauses for the
 * exchange. The count on success; -2 when the grab thread does not pause in
 * time or has faulted; -4 when the camera does not answer or reports failure
 * (a read then leaves data as it was). */
CCDUSB_API int32_t CCDUSB_WritePhysicalEeprom(int32_t dev, int32_t address, int32_t count,
                                              const uint8_t* data) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_ReadPhysicalEeprom(int32_t dev, int32_t address, int32_t count,
                                             uint8_t* data) CCDUSB_NOEXCEPT;

/* The factory control panel: a window for service staff with firmware
 * versions, identity, calibration voltages, resets and firmware download for
 * camera dev. It is a Qt Widgets window, so it shows only in a process that
 * runs a Qt Widgets application, called on that application's thread. Showing
 * stops the grab. accessText unlocks the configuration and debug pages when
 * it contains the service code of this machine (nil is ""); the code is a
 * convenience lock, not a security boundary.
 * Show: 1; -1 dev invalid or engine stopped; -2 no Qt Widgets application on
 * the calling thread, the window library missing, or a firmware download
 * running. Hide: 1 (also while the engine is stopped); -2 while a firmware
 * download runs. The engine stop ends a download and closes the window. */
CCDUSB_API int32_t CCDUSB_ShowFactoryControlPanel(int32_t dev, const char* accessText) CCDUSB_NOEXCEPT;
CCDUSB_API int32_t CCDUSB_HideFactoryControlPanel(void) CCDUSB_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define CCDUSB_STATIC_ASSERT static_assert
#else
#define CCDUSB_STATIC_ASSERT _Static_assert
#endif
CCDUSB_STATIC_ASSERT(sizeof(TProcessedDataProperty) == 40, "TProcessedDataProperty is 10 int32");
CCDUSB_STATIC_ASSERT(offsetof(TProcessedDataProperty, LightShieldAverageValue) == 24, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TProcessedDataProperty, BlueGain) == 36, "layout");
CCDUSB_STATIC_ASSERT(sizeof(TFrameSetting) == 22, "TFrameSetting is 22 packed bytes");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, Resolution) == 4, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, ExposureTime) == 8, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, GpioConfig) == 12, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, GpioOutput) == 13, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, RedGain) == 14, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, GreenGain) == 15, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, BlueGain) == 16, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, BitMode) == 17, "layout");
CCDUSB_STATIC_ASSERT(offsetof(TFrameSetting, FrameTime) == 18, "layout");
#undef CCDUSB_STATIC_ASSERT

#endif /* CCDUSB_H */
