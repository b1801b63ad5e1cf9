/* Built as C11: kvlyn.h must serve a host written in C. */
#include "kvlyn.h"

int32_t kvlyn_c_host_device_type(void);

/* Opens the library and reads device 1's property as a C host does: its
 * type, -100 when no device is found, -101 when the property is refused. */
int32_t kvlyn_c_host_device_type(void) {
    TDeviceProperty property;
    if (KVLYN_InitDevice(0) < 1) return -100;
    if (KVLYN_GetDeviceProperty(1, &property) != 1) return -101;
    return property.DeviceType;
}
