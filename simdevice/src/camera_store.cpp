#include "camera_store.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <system_error>
#include <tuple>

#include "kv_crc16.h"
#include "kv_regular_file.h"

namespace kvsim::sim {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic{'K', 'V', 'S', 'I', 'M', 'C', 'A', 'M'};
constexpr unsigned kFormatVersion = 1;
constexpr std::size_t kIdentityBytes = 3 * std::tuple_size_v<IdentityField>;
constexpr std::size_t kHeaderBytes = kMagic.size() + 2 + 1 + 1 + kIdentityBytes;

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint32_t le(std::span<const std::uint8_t> bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

std::size_t fileSize(std::size_t eepromSize, std::size_t flashSize) {
  return kHeaderBytes + 4 + eepromSize + 4 + flashSize + 2;
}

}  // namespace

std::vector<std::uint8_t> encodeState(const KeptState& state) {
  std::vector<std::uint8_t> out(kMagic.begin(), kMagic.end());
  out.reserve(fileSize(state.eeprom.size(), state.flash.size()));
  putLe(out, kFormatVersion, 2);
  out.push_back(static_cast<std::uint8_t>(state.cameraType));
  out.push_back(0);
  for (const IdentityField* field : {&state.moduleNo, &state.serialNo, &state.userNo})
    out.insert(out.end(), field->begin(), field->end());
  for (const std::vector<std::uint8_t>* memory : {&state.eeprom, &state.flash}) {
    putLe(out, static_cast<std::uint32_t>(memory->size()), 4);
    out.insert(out.end(), memory->begin(), memory->end());
  }
  putLe(out, kv::Crc16CcittFalse(out), 2);
  return out;
}

std::variant<KeptState, std::string> decodeState(std::span<const std::uint8_t> bytes, int cameraType,
                                                 std::size_t eepromSize, std::size_t flashSize) {
  const std::size_t expected = fileSize(eepromSize, flashSize);
  if (bytes.size() < kHeaderBytes || !std::equal(kMagic.begin(), kMagic.end(), bytes.begin()))
    return std::string("it is not a simulated camera's state file");
  if (const unsigned version = le(bytes, 8, 2); version != kFormatVersion)
    return "its format version is " + std::to_string(version) + ", not " + std::to_string(kFormatVersion);
  if (bytes[10] != cameraType)
    return "it belongs to a camera of type " + std::to_string(bytes[10]) + ", not " + std::to_string(cameraType);
  if (bytes.size() != expected)
    return "it does not hold the " + std::to_string(expected) + " bytes of this camera's state (cut short or grown)";
  const std::size_t crcAt = expected - 2;
  if (kv::Crc16CcittFalse(bytes.first(crcAt)) != le(bytes, crcAt, 2))
    return std::string("its check sum does not match its contents (the file is damaged)");

  KeptState state;
  state.cameraType = cameraType;
  std::size_t at = kMagic.size() + 4;
  for (IdentityField* field : {&state.moduleNo, &state.serialNo, &state.userNo}) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), field->size(), field->begin());
    at += field->size();
  }
  for (auto [memory, size, what] :
       {std::tuple{&state.eeprom, eepromSize, "EEPROM"}, std::tuple{&state.flash, flashSize, "flash"}}) {
    if (le(bytes, at, 4) != size)
      return std::string("its ") + what + " length is " + std::to_string(le(bytes, at, 4)) + " instead of " +
             std::to_string(size);
    at += 4;
    const auto from = bytes.begin() + static_cast<std::ptrdiff_t>(at);
    memory->assign(from, from + static_cast<std::ptrdiff_t>(size));
    at += size;
  }
  return state;
}

std::string writeStateFile(const std::filesystem::path& file, const KeptState& state) {
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) return "cannot create " + file.parent_path().string() + ": " + ec.message();
  const std::vector<std::uint8_t> bytes = encodeState(state);
  std::filesystem::path temporary = file;
  temporary += ".new";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, ec);
      return "cannot write " + temporary.string();
    }
  }
  std::filesystem::rename(temporary, file, ec);
  if (ec) {
    std::filesystem::remove(temporary, ec);
    return "cannot rename " + temporary.string() + " to " + file.filename().string() + ": " + ec.message();
  }
  return {};
}

StateFileRead readStateFile(const std::filesystem::path& file, int cameraType, std::size_t eepromSize,
                            std::size_t flashSize) {
  StateFileRead result;
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (!std::filesystem::exists(status)) {
    if (ec && ec != std::errc::no_such_file_or_directory) {
      result.present = true;
      result.state = "it cannot be looked at: " + ec.message();
    }
    return result;
  }
  result.present = true;
  // Never read more than a state of this camera can hold: anything larger is refused by its size.
  std::vector<std::uint8_t> bytes(fileSize(eepromSize, flashSize) + 1);
  try {
    kv::RegularFile in(file);
    bytes.resize(in.Read(std::as_writable_bytes(std::span(bytes))));
  } catch (const kv::NotRegularFileError&) {
    result.state = std::string("it is not a regular file");
    return result;
  } catch (const kv::IoError& e) {
    result.state = std::string("it cannot be read: ") + e.what();
    return result;
  }
  result.state = decodeState(bytes, cameraType, eepromSize, flashSize);
  return result;
}

}  // namespace kvsim::sim
