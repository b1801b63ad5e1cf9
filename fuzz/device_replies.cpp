// What a device says about itself, from arbitrary reply bytes: the EP1
// replies to the identity, firmware-version, ready-count, GPIO and EEPROM
// requests, and the product string descriptor. The module and serial
// numbers then go where a real device's go: the engine's camera type, the
// library's model, the device's folder name and its calibration file,
// which must load whatever the device calls itself.
#include "fuzz_support.h"

#include "calibration_xml.h"
#include "camera_types.h"
#include "device_match.h"
#include "ep1_commands.h"
#include "kv_device_name.h"
#include "kv_text_files.h"
#include "model_parser.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace {

using kv::fuzz::Require;
namespace ep1 = framegate::ep1;

// As the engine hands an identity field to a host: the 14 characters and a
// NUL, read up to the first NUL.
std::string HostText(const std::array<char, 14> &Field) {
    const std::string_view all(Field.data(), Field.size());
    return std::string(all.substr(0, all.find('\0')));
}

void CheckIdentity(const ep1::Identity &Id) {
    const framegate::Classification c = framegate::classify(Id.moduleNo);
    Require(c.cameraType >= 0 && c.cameraType < framegate::kCameraTypeCount && c.timingClass >= 0 &&
                c.timingClass < static_cast<int>(framegate::kTimingClasses.size()),
            "a module number gives a known camera type and timing class");
    (void)framegate::hasEepromFlag(c.cameraType, Id.moduleNo);

    const std::string moduleNo = HostText(Id.moduleNo);
    const std::string serialNo = HostText(Id.serialNo);
    const int type = quellan::ParseDeviceType(moduleNo);
    const quellan::SensorSize sensor = quellan::GetSensorSize(type);
    // A supported family without a sensor of its own (ZOP) has none: 0 x 0.
    Require(sensor.PixelCount >= 0 && sensor.RowCount >= 0, "a sensor size is not negative");
    const quellan::TExposureLimits limits = quellan::GetExposureLimits(type);
    Require(limits.Min > 0 && limits.Step > 0 && limits.Min <= limits.Max, "exposure limits hold");
    const std::string moduleName = quellan::ModuleNameOf(moduleNo);
    const std::int32_t slices = quellan::GetSliceCount(moduleName);
    Require(slices >= 0 && slices <= 32, "a slice count of 0..32");
    const quellan::TEngineExposure engine = quellan::GetEngineExposure(moduleNo);
    Require(engine.Step > 0 && engine.Max >= engine.Step, "the engine takes exposures");
    (void)quellan::GetPixelDepth(moduleNo);
    (void)quellan::HasEepromCalibration(moduleNo);

    std::string name;
    try {
        name = kv::DeviceFolderName(moduleName, serialNo);
    } catch (const std::invalid_argument &) {
        return; // the library keeps no files for a device without a usable name
    }
    Require(name.find('/') == std::string::npos && name != "." && name != "..",
            "a device's folder name stays inside AppData");
    const quellan::SliceGeometry band = quellan::DefaultSliceGeometry({3648, 1});
    const auto doc = quellan::CalibrationDocument::Create(quellan::CalibrationRootName(name),
                                                          std::span(&band, 1));
    try {
        (void)quellan::CalibrationDocument::Parse(doc.Text(), name);
    } catch (const quellan::CalibrationFileError &e) {
        Require(false, std::string("a device's new calibration file loads: ") + e.what());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    // Replies are read into one high-speed packet.
    if (Size > ep1::kReplyBufferSize) return 0;
    const std::span<const std::uint8_t> reply(Data, Size);

    if (const auto version = ep1::decodeFirmwareVersion(reply))
        Require(*version >= 0 && *version <= 0xFFFFFF, "a firmware version of three bytes");
    (void)ep1::decodeReadyCount(reply, false);
    (void)ep1::decodeReadyCount(reply, true);
    (void)ep1::decodeGpioInputs(reply);
    for (const std::size_t count : {std::size_t{1}, std::size_t{32}, Size}) {
        if (const auto page = ep1::decodeEepromRead(reply, count))
            Require(page->size() == count && page->data() >= reply.data() &&
                        page->data() + page->size() <= reply.data() + reply.size(),
                    "an EEPROM read gives its bytes from inside the reply");
    }
    if (const auto identity = ep1::decodeIdentity(reply)) CheckIdentity(*identity);

    const std::string product = bulkport::decodeStringDescriptor(reply);
    Require(product.size() <= bulkport::kMaxProductBytes && kv::IsValidUtf8(product),
            "a product string is UTF-8 within its limit");
    (void)bulkport::isOurProduct(product);
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);
    if (kv::IsValidUtf8(text))
        Require(kv::IsValidUtf8(bulkport::clipUtf8(text, Size / 2)), "clipped UTF-8 stays UTF-8");
    return 0;
}
