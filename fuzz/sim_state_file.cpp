// The simulated camera's state file: decodeState on arbitrary bytes, for a
// camera whose memory sizes the input's first bytes choose (small, so that
// whole files fit an input), and readStateFile on the same bytes as a file.
// A state taken has the sizes asked for and encodes to the very bytes it
// came from; a refusal says why; reading the file gives what the bytes give.
#include "fuzz_support.h"

#include "camera_store.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace {

using kv::fuzz::Require;
using namespace kvsim::sim;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    FuzzedDataProvider input(Data, Size);
    const int type = input.ConsumeIntegralInRange(0, 6);
    const std::size_t eepromSize = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::size_t flashSize = input.ConsumeIntegralInRange<std::size_t>(0, 64);
    const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

    const auto decoded = decodeState(bytes, type, eepromSize, flashSize);
    if (const auto *state = std::get_if<KeptState>(&decoded)) {
        Require(state->cameraType == type && state->eeprom.size() == eepromSize &&
                    state->flash.size() == flashSize,
                "a state taken fits the camera");
        Require(encodeState(*state) == bytes, "a state taken encodes to its own bytes");
    } else {
        Require(!std::get<std::string>(decoded).empty(), "a refusal says why");
    }

    const auto file =
        kv::fuzz::WriteScratchFile("camera.kvsim", std::string(bytes.begin(), bytes.end()));
    const StateFileRead read = readStateFile(file, type, eepromSize, flashSize);
    Require(read.present && read.state == decoded, "reading the file gives what its bytes give");
    return 0;
}
