// What a simulated camera keeps across power cycles: the state file's format,
// the refusal of damaged files, and cameras that start from what an earlier
// camera of the same folder left.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "camera_store.h"
#include "kv_test_folders.h"
#include "sim_camera.h"
#include "sim_port.h"

namespace {

using kvsim::test::Bytes;
using kvsim::test::CameraRig;

// Follows a camera's kept state from one camera to the next. The SimStateFile tests encode a small
// state, spoil its bytes and expect decodeState to return either the state or a text with the
// reason. The SimKeptState tests give a camera a file with keepStateIn, which returns an empty
// string when all went well, change the camera, and start another one on the same file. Where the
// first camera stands in an inner block, it is gone before the next one reads.
constexpr std::size_t kEepromSize = 0x10000;

// The memories are tiny so that offsets can be counted by hand; decodeState has to be told the
// same sizes, 64 and 32. The 0x42 among the 0xFF bytes gives away data that lands in the wrong
// place.
kvsim::sim::KeptState smallState() {
  kvsim::sim::KeptState state;
  state.cameraType = 1;
  state.moduleNo = kvsim::identityField("LYN-3648E", kvsim::Padding::Blank);
  state.serialNo = kvsim::identityField("EE-24030101");
  state.userNo = kvsim::identityField("LAB-7");
  state.eeprom = Bytes(64, 0xFF);
  state.eeprom[5] = 0x42;
  state.flash = Bytes(32, 0x5A);
  return state;
}

// A file that cannot be opened gives an empty vector, not an error.
Bytes fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::filesystem::path& file, const Bytes& bytes) {
  // The temporary stream replaces the old content and is closed at the end of the statement, so a
  // camera started next reads the whole file.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The CRC-16/CCITT-FALSE at the end, made to fit the bytes before it.
void fixCheckSum(Bytes& bytes) {
  // Needs at least two bytes in the buffer, since the last two are overwritten with the sum.
  unsigned crc = 0xFFFF;
  // The sum does not cover itself: the loop ends before the last two bytes.
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i) {
    crc ^= unsigned{bytes[i]} << 8;
    // The shift binds tighter than the exclusive or, and the mask drops the bit pushed out above
    // 16.
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1) & 0xFFFF;
  }
  // Stored low byte first.
  bytes[bytes.size() - 2] = static_cast<std::uint8_t>(crc);
  bytes[bytes.size() - 1] = static_cast<std::uint8_t>(crc >> 8);
}

TEST(SimStateFile, DecodesWhatItEncodes) {
  const kvsim::sim::KeptState state = smallState();
  const Bytes bytes = kvsim::sim::encodeState(state);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{'K', 'V', 'S', 'I', 'M', 'C', 'A', 'M'}));
  // 54 bytes come before the EEPROM's length; then 4 for that length, 64 of EEPROM, 4 for the
  // flash length, 32 of flash and 2 of check sum: 160.
  EXPECT_EQ(bytes.size(), 54u + 4 + 64 + 4 + 32 + 2);
  const auto decoded = kvsim::sim::decodeState(bytes, 1, 64, 32);
  // The message is built only when the assertion fails; with a decoded state in the variant,
  // std::get of the string would throw.
  ASSERT_TRUE(std::holds_alternative<kvsim::sim::KeptState>(decoded)) << std::get<std::string>(decoded);
  EXPECT_EQ(std::get<kvsim::sim::KeptState>(decoded), state);
}

TEST(SimStateFile, RefusesDamagedFilesAndSaysWhy) {
  const Bytes good = kvsim::sim::encodeState(smallState());
  const struct {
    const char* what;
    Bytes bytes;
    const char* reason;
  } cases[] = {
      {"empty", {}, "not a simulated camera's state file"},
      {"another file", Bytes{'<', '?', 'x', 'm', 'l'}, "not a simulated camera's state file"},
      {"other magic",
       [&] {
         Bytes b = good;
         // The sum is left stale here, and the reason is still the magic: it has to be judged
         // before the check sum.
         b[0] = 'X';
         return b;
       }(),
       "not a simulated camera's state file"},
      {"later format",
       [&] {
         Bytes b = good;
         b[8] = 2;
         // With a fitting sum, the version is what remains to object to.
         fixCheckSum(b);
         return b;
       }(),
       "format version is 2"},
      {"other camera type",
       [&] {
         Bytes b = good;
         b[10] = 5;
         fixCheckSum(b);
         return b;
       }(),
       "camera of type 5"},
      {"cut short", Bytes(good.begin(), good.end() - 10), "cut short"},
      {"grown",
       [&] {
         Bytes b = good;
         // The reason expected is the size, although the last two bytes no longer hold a fitting
         // sum either.
         b.push_back(0);
         return b;
       }(),
       "cut short or grown"},
      {"one bit flipped",
       [&] {
         Bytes b = good;
         // Offset 70 is EEPROM byte 12, as the data begins at 54 + 4 = 58. The sum stays as it
         // was, so it no longer fits.
         b[70] ^= 0x08;
         return b;
       }(),
       "check sum"},
      {"lengths moved",
       [&] {
         Bytes b = good;
         b[54] = 60;           // EEPROM length 60 ...
         b[54 + 4 + 60] = 68;  // ... and the bytes shifted by four
         // The sum is made to fit, so the refusal has to come from the length at offset 54, where
         // 64 is expected.
         fixCheckSum(b);
         return b;
       }(),
       "EEPROM length is 60"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto decoded = kvsim::sim::decodeState(c.bytes, 1, 64, 32);
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    // Looks for a fragment only, so the wording around it is free to change.
    EXPECT_NE(std::get<std::string>(decoded).find(c.reason), std::string::npos) << std::get<std::string>(decoded);
  }
}

TEST(SimKeptState, ACameraStartsFromWhatTheLastOneWrote) {
  kv::test::TempFolder folder;
  const auto file = folder / "cam.kvsim";
  {
    CameraRig rig(1);
    EXPECT_EQ(rig.camera.keepStateIn(file), "");
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing changed, nothing written";
    // Length 5 is two address bytes and three data bytes, written from 0x4100.
    rig.send({0x25, 0x05, 0x41, 0x00, 0xAA, 0xBB, 0xCC});
    Bytes identity{0x20, 0x2B, 0x01};
    for (const char* text : {"LYN-3648E", "SN-77", "BENCH-2"}) {
      const auto field = kvsim::identityField(text);
      // Thirteen characters and a closing zero per field: 3 * 14 = 42, and with the leading 0x01
      // this gives the announced length 0x2B, 43.
      identity.insert(identity.end(), field.begin(), field.begin() + 13);
      identity.push_back(0);
    }
    rig.send(identity);
    // Written commands are kept once a command of another kind follows.
    EXPECT_FALSE(std::filesystem::exists(file));
    // Two writing commands with different opcodes, 0x25 and 0x20, left no file behind; this read
    // is what brings it about.
    rig.send({0x26, 0x03, 0x41, 0x00, 0x03});
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(rig.camera.violations().empty());
  }
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_FALSE(std::filesystem::exists(folder / "cam.kvsim.new"));

  CameraRig next(1);
  // Read before the file is attached, to prove that the bytes found afterwards come from it.
  EXPECT_EQ(next.camera.eeprom(0x4100, 4), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(next.camera.keepStateIn(file), "");
  EXPECT_EQ(next.camera.eeprom(0x4100, 4), (Bytes{0xAA, 0xBB, 0xCC, 0xFF}));
  EXPECT_EQ(next.camera.setup().serialNo, kvsim::identityField("SN-77"));
  EXPECT_EQ(next.camera.setup().userNo, kvsim::identityField("BENCH-2"));
}

TEST(SimKeptState, ADamagedFileLeavesTheFactoryImageAndNamesTheFile) {
  kv::test::TempFolder folder;
  const auto file = folder / "cam.kvsim";
  {
    CameraRig rig(2);
    rig.camera.keepStateIn(file);
    rig.camera.setEeprom(0x100, Bytes{1, 2, 3});
  }
  Bytes bytes = fileBytes(file);
  // 196672 bytes with the real memory sizes; the check also guards the index used next.
  ASSERT_EQ(bytes.size(), 54u + 4 + kEepromSize + 4 + 256 * 512 + 2);
  // Offset 60 is EEPROM byte 2, far from the bytes written at 0x100: one bad bit anywhere in the
  // data costs the whole file.
  bytes[60] ^= 1;
  writeBytes(file, bytes);

  CameraRig next(2);
  // Taken before the damaged file is offered, as the value that must still hold after it was
  // refused.
  const auto factory = next.camera.eepromFirmware();
  const std::string problem = next.camera.keepStateIn(file);
  EXPECT_NE(problem.find(file.string()), std::string::npos) << problem;
  EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;
  EXPECT_EQ(next.camera.eeprom(0x100, 3), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(next.camera.eepromFirmware(), factory);
  // The next change writes a sound file again.
  next.camera.setEeprom(0x100, Bytes{4});
  CameraRig third(2);
  // The camera called next is still alive here, so setEeprom must have written the file by itself,
  // without a further command or the camera's end.
  EXPECT_EQ(third.camera.keepStateIn(file), "");
  EXPECT_EQ(third.camera.eeprom(0x100, 1), Bytes{4});
}

TEST(SimKeptState, AType1CameraStartsTheApplicationItsFlashHolds) {
  kv::test::TempFolder folder;
  const auto file = folder / "cam.kvsim";
  {
    CameraRig rig(1);
    rig.camera.keepStateIn(file);
    rig.send({0x51, 0x01, 0x01});
    // No other command follows, so the erased page must be in the file at the latest when this
    // camera is gone.
    rig.send({0x10, 0x01, 0x08});  // the application's first page erased: no valid image
  }
  CameraRig next(1);
  next.camera.keepStateIn(file);
  // The start mode is not set by the test: it follows from the flash that was read, which holds no
  // valid application.
  EXPECT_TRUE(next.camera.inBootloader());
  EXPECT_EQ(next.camera.flash(0x1000, 2), (Bytes{0xFF, 0xFF}));
}

TEST(SimKeptState, ScenariosKeepOneFilePerCameraOnlyWhenAskedTo) {
  kv::test::TempFolder folder;
  {
    kvsim::Bus bus;
    ASSERT_TRUE(kvsim::loadScenario("eight-devices", bus));
    kvsim::cameraAt(bus, 3)->setEeprom(0x200, Bytes{9});
    // Asked while the bus still lives, after a change that would have been written had a folder
    // been given.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
  }
  {
    kvsim::Bus bus;
    // The folder named state does not exist yet; loading the scenario with it has to be enough to
    // get files there.
    ASSERT_TRUE(kvsim::loadScenario("eight-devices", bus, folder.path() / "state"));
    kvsim::cameraAt(bus, 3)->setEeprom(0x200, Bytes{7});
  }
  EXPECT_TRUE(std::filesystem::exists(folder / "state/eight-devices-3.kvsim"));
  kvsim::Bus bus;
  ASSERT_TRUE(kvsim::loadScenario("eight-devices", bus, folder.path() / "state"));
  EXPECT_EQ(kvsim::cameraAt(bus, 3)->eeprom(0x200, 1), Bytes{7});
  // Only camera 3 was changed; a file shared between the cameras would show 7 here too.
  EXPECT_EQ(kvsim::cameraAt(bus, 2)->eeprom(0x200, 1), Bytes{0xFF});
}

}  // namespace
