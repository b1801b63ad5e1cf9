#include "cx_lamp_tables.h"

#include "cx_txtimporter.h"

#include <array>

namespace lumeris {

TLampTableRead CxLampTableSource::Open() {
    TLampTableRead read;
    read.Wavelengths.assign(LampTableBufferSize, 0.0);
    read.Values.assign(LampTableBufferSize, 0.0);
    read.Result = CX_OpenTxtFile(read.Wavelengths.data(), LampTableCapacity, read.Values.data(), LampTableCapacity,
                                 &read.RowCount, nullptr, nullptr, nullptr);
    if (read.Result == -1) {
        std::array<char, 1024> reason{};
        CX_GetTxtImportError(reason.data(), static_cast<std::int32_t>(reason.size()));
        read.Error = reason.data();
    }
    return read;
}

} // namespace lumeris
