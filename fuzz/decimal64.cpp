// Decimal64 numbers: any eight bytes as an image and any text as a number.
// An image's text encodes back into an image of the same text; a real read
// from an image is stored and read back within the 15 digits it keeps.
#include "fuzz_support.h"

#include "decimal64.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using kv::fuzz::Require;
using quellan::ConstDecimal64Bytes;
using quellan::Decimal64Size;

using Image = std::array<std::uint8_t, Decimal64Size>;

// "-0e5" is stored as 0: a zero keeps no sign.
std::string WithoutSignOfZero(std::string Text) {
    if (Text.starts_with("-0e")) Text.erase(0, 1);
    return Text;
}

void CheckImage(const Image &Bytes) {
    std::string text;
    if (!quellan::Decimal64ToText(Bytes, text)) {
        double unchanged = 0.5;
        Require(!quellan::Decimal64ToReal(Bytes, unchanged) && unchanged == 0.5,
                "an infinity or NaN reads as no real");
        return;
    }
    Image again{};
    Require(quellan::TextToDecimal64(text, again), "an image's text encodes");
    std::string textAgain;
    Require(quellan::Decimal64ToText(again, textAgain) && textAgain == WithoutSignOfZero(text),
            "an image's text encodes into an image of the same text");

    double value = 0;
    if (!quellan::Decimal64ToReal(Bytes, value)) return; // beyond the doubles
    Require(std::isfinite(value), "a real read from an image is finite");
    Image stored{};
    Require(quellan::RealToDecimal64(value, stored), "a finite real is stored");
    double back = 0;
    Require(quellan::Decimal64ToReal(stored, back), "a stored real reads back");
    Require(back == value || std::fabs(back - value) <= 1e-14 * std::fabs(value),
            "a stored real reads back within 15 digits");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size) {
    if (Size >= Decimal64Size) {
        Image bytes{};
        std::copy_n(Data, Decimal64Size, bytes.begin());
        CheckImage(bytes);
    }
    const std::string_view text(reinterpret_cast<const char *>(Data), Size);
    Image encoded{};
    Image untouched{};
    untouched.fill(0xA5);
    Image refused = untouched;
    if (quellan::TextToDecimal64(text, encoded)) {
        std::string written;
        Require(quellan::Decimal64ToText(encoded, written), "an encoded text is a number");
        Image again{};
        Require(quellan::TextToDecimal64(written, again) && again == encoded,
                "an encoded number's text encodes the same");
    } else {
        Require(!quellan::TextToDecimal64(text, refused) && refused == untouched,
                "a refused text leaves the image as it was");
    }
    return 0;
}
