#include "kv_device_name.h"

#include "kv_text_files.h"

#include <stdexcept>

namespace kv {

namespace {

bool IsTrimmed(char c) { return IsBlank(c) || c == '\0'; }

bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '+' || c == '-';
}

} // namespace

std::string SanitizeDeviceName(std::string_view Raw) {
    while (!Raw.empty() && IsTrimmed(Raw.front())) Raw.remove_prefix(1);
    while (!Raw.empty() && IsTrimmed(Raw.back())) Raw.remove_suffix(1);
    std::string name(Raw);
    for (char &c : name)
        if (!IsNameChar(c)) c = '_';
    if (name.empty() || name == "." || name == "..")
        throw std::invalid_argument("The device reported an unusable name \"" + name + "\"");
    return name;
}

std::string DeviceFolderName(std::string_view ModuleNo, std::string_view SerialNo) {
    return SanitizeDeviceName(ModuleNo) + "_" + SanitizeDeviceName(SerialNo);
}

} // namespace kv
