/* Bulkport: the USB transport of the Korvane line-camera spectrometers.
 *
 * Finds the camera modules on USB (vendor ID, product ID and a product string
 * that contains "Korvane"), opens one of them at a time and moves bulk data on
 * its three endpoints: EP1 OUT 0x01 (commands), EP1 IN 0x81 (command replies)
 * and EP2 IN 0x82 (frame data).
 *
 * Devices are addressed by a 1-based ordinal among the devices that the last
 * KVOurDevices flagged, counted in bus order. The library keeps one current
 * device; KVOpenDevice switches it and binds its endpoints.
 *
 * Backend: libusb-1.0 by default; KVUSB_BACKEND=sim selects the simulated
 * spectrometer, KVUSB_SIM_SCENARIO one of its built-in scenarios. Both are read
 * by KVUSBInit.
 *
 * Threads: every call holds one library-wide lock for its whole duration (an
 * EP2 read for at most its time-out), so a call from one thread never closes
 * or switches the device under another thread's transfer. A command and its
 * reply are two calls: callers that share EP1 between threads must pair them
 * themselves.
 */
#ifndef BULKPORT_H
#define BULKPORT_H

#include <stdint.h>

#if defined(BULKPORT_BUILD)
#define KV_API __attribute__((visibility("default")))
#else
#define KV_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the transport (releasing any earlier start) and forgets every device
 * and endpoint binding. windowHandle is accepted and ignored.
 * 1, or -1 when the backend cannot start (unknown KVUSB_BACKEND or simulator
 * scenario, no USB access). */
KV_API int32_t KVUSBInit(int32_t windowHandle);

/* Closes every device and stops the transport. Afterwards every call reports
 * "not bound" until the next KVUSBInit. Always 1. */
KV_API int32_t KVUSBUnInit(void);

/* Number of USB devices on the bus (0..255, saturated); 0 before KVUSBInit. */
KV_API int32_t KVCypressDevices(void);

/* Rebuilds the list of own devices: those whose vendor and product IDs equal
 * the arguments and whose product string contains "Korvane". Closes the
 * current device. Returns the number of devices found. */
KV_API int32_t KVOurDevices(int32_t vendorId, int32_t productId);

/* Makes own device n (1-based) the current one and binds its endpoints; the
 * two IDs are not used. The device is checked again (IDs and product string)
 * when it is opened. 1 opened, 0 when there is no device n or it cannot be
 * opened; then no device is current. */
KV_API int32_t KVOpenDevice(int32_t vendorId, int32_t productId, int32_t n);

/* Resets the current device. 1, or -1 when no device is current or the reset failed. */
KV_API int32_t KVResetDevice(void);

/* Makes the current device drop off the bus and come back. The device is no
 * longer current afterwards: open it again (same ordinal) before transfers.
 * 1, or -1 when no device is current or the request failed. */
KV_API int32_t KVReConnectDevice(void);

/* Synchronous write on EP1 OUT. Bytes written, or -1 (not bound, null buffer,
 * negative length, transfer failed or incomplete). */
KV_API int32_t KVBulkOutEP1_SendData(const void* buffer, int32_t length);

/* Synchronous read of up to length bytes on EP1 IN (ends early on a short
 * packet). Bytes read, or -1 (not bound, bad arguments, time-out, stall, or a
 * reply longer than length). */
KV_API int32_t KVBulkInEP1_GetData(void* buffer, int32_t length);

/* Read on EP2 IN without a frame request. Bytes read (fewer than length when
 * the device ends the transfer early), or -1. One call asks for at most the
 * endpoint's transfer size. The read is finished, cancelled on time-out, before
 * the call returns: the buffer is never written afterwards. */
KV_API int32_t KVBulkInEP2_GetRawData(void* buffer, int32_t length);

/* Read on EP2 IN with a frame request: the read is queued first, then
 * [0x34, 0x01, count & 0xFF] goes out on EP1 OUT (only when count & 0xFF is not
 * 0), so the camera's frames land in the pending read. *received gets the bytes
 * read, 0 when length is 0 (the request still goes out), or -1 when the read
 * failed or could not start (then no request is sent).
 * Returns 1, or -1 without any transfer when received is null. */
KV_API int32_t KVBulkInEP2_GetRawData2(void* buffer, int32_t length, int32_t* received,
                                       int32_t count);

/* As KVBulkInEP2_GetRawData2 with the 16-bit request
 * [0x34, 0x02, count bits 15..8, count bits 7..0], sent when count & 0xFFFF is not 0. */
KV_API int32_t KVBulkInEP2_GetRawData3(void* buffer, int32_t length, int32_t* received,
                                       int32_t count);

/* Sets the transfer size (bytes, rounded down to whole packets; a size
 * below one packet counts as one packet) and the time-out (ms, 0 counts as
 * 1) of endpoint 0x01, 0x81 or 0x82 of the current device. The values stay with the device until it
 * is re-opened after a re-enumeration or the transport is restarted. Defaults: 1000 ms, 64 KiB. 1
 * set, 0 when the endpoint is not bound or the address is another one, -1 for a negative time-out
 * or a size below 1. */
KV_API int32_t KVSetEPParameters(uint8_t address, int32_t timeoutMs, int32_t transferSize);

#ifdef __cplusplus
}
#endif

#endif /* BULKPORT_H */
