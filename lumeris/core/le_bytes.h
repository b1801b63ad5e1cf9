// Little-endian fields of binary file blocks, written and read at explicit
// offsets. Every access is checked against the block's size, so a wrong
// offset is an exception, never a write or read outside the block; and the
// byte order is the file's, whatever the machine's.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lumeris {

// A field of a block: where it starts and how many bytes it has.
struct ByteField {
    std::size_t Offset;
    std::size_t Size;
};

// Whether B starts where A ends: the layouts state their fields in order
// and check them at compile time with this.
constexpr bool Adjacent(ByteField A, ByteField B) { return A.Offset + A.Size == B.Offset; }
constexpr std::size_t End(ByteField F) { return F.Offset + F.Size; }

namespace le_detail {
template <class T> std::uint64_t Bits(T Value) {
    if constexpr (std::is_floating_point_v<T>) {
        using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
        return std::bit_cast<U>(Value);
    } else {
        return static_cast<std::uint64_t>(static_cast<std::make_unsigned_t<T>>(Value));
    }
}
} // namespace le_detail

// A block of Size zero bytes, filled field by field.
class ByteBuilder {
  public:
    explicit ByteBuilder(std::size_t Size) : Bytes_(Size) {}

    // Puts Value at Field, which must be exactly sizeof(T) bytes.
    template <class T> void Put(ByteField Field, T Value) {
        static_assert(std::is_arithmetic_v<T>);
        std::byte *p = At(Field, sizeof(T));
        const std::uint64_t bits = le_detail::Bits(Value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            p[i] = static_cast<std::byte>((bits >> (8 * i)) & 0xFF);
        }
    }
    // Element Index of an array field of T.
    template <class T> void PutAt(ByteField Field, std::size_t Index, T Value) {
        if (Index >= Field.Size / sizeof(T)) throw std::out_of_range("Block field index out of range");
        Put(ByteField{Field.Offset + Index * sizeof(T), sizeof(T)}, Value);
    }
    // Text bytes from the field's start; longer text is refused.
    void PutText(ByteField Field, std::string_view Text) {
        std::byte *p = At(Field, Field.Size);
        if (Text.size() > Field.Size) throw std::length_error("Text longer than its block field");
        std::memcpy(p, Text.data(), Text.size());
    }

    const std::vector<std::byte> &Bytes() const & { return Bytes_; }
    std::vector<std::byte> Bytes() && { return std::move(Bytes_); }

  private:
    std::byte *At(ByteField Field, std::size_t Want) {
        if (Field.Size != Want || Field.Offset > Bytes_.size() || Bytes_.size() - Field.Offset < Field.Size) {
            throw std::out_of_range("Block field outside the block or of another size");
        }
        return Bytes_.data() + Field.Offset;
    }
    std::vector<std::byte> Bytes_;
};

// Reads fields of a block; an access outside it throws Error with a text
// that names the block.
template <class Error> class ByteReader {
  public:
    ByteReader(std::span<const std::byte> Bytes, std::string Name) : Bytes_(Bytes), Name_(std::move(Name)) {}

    std::size_t Size() const { return Bytes_.size(); }

    template <class T> T Get(ByteField Field) const {
        static_assert(std::is_arithmetic_v<T>);
        const std::byte *p = At(Field, sizeof(T));
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            bits |= static_cast<std::uint64_t>(std::to_integer<std::uint8_t>(p[i])) << (8 * i);
        }
        if constexpr (std::is_floating_point_v<T>) {
            using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
            return std::bit_cast<T>(static_cast<U>(bits));
        } else {
            return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
        }
    }
    template <class T> T GetAt(ByteField Field, std::size_t Index) const {
        if (Index >= Field.Size / sizeof(T)) throw Error(Name_ + ": field index out of range");
        return Get<T>(ByteField{Field.Offset + Index * sizeof(T), sizeof(T)});
    }
    // The field's bytes up to the first NUL.
    std::string Text(ByteField Field) const {
        const std::byte *p = At(Field, Field.Size);
        std::string out;
        for (std::size_t i = 0; i < Field.Size && p[i] != std::byte{0}; ++i) {
            out += static_cast<char>(p[i]);
        }
        return out;
    }
    std::span<const std::byte> Slice(ByteField Field) const { return {At(Field, Field.Size), Field.Size}; }

  private:
    const std::byte *At(ByteField Field, std::size_t Want) const {
        if (Field.Size != Want || Field.Offset > Bytes_.size() || Bytes_.size() - Field.Offset < Field.Size) {
            throw Error(Name_ + " ends before offset " + std::to_string(Field.Offset + Field.Size) + " (it has " +
                        std::to_string(Bytes_.size()) + " bytes)");
        }
        return Bytes_.data() + Field.Offset;
    }
    std::span<const std::byte> Bytes_;
    std::string Name_;
};

} // namespace lumeris
