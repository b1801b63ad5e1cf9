// The factory panel's engine side against the simulated cameras: what each
// button sends, both firmware downloads with their pauses and refusals, and
// a download to one camera while another one grabs.
#include <gtest/gtest.h>

#include <mutex>
#include <numeric>

#include "engine_fixture.h"
#include "kv_test_folders.h"
#include "panel_texts.h"

namespace {

using framegate::engine;
using framegate::FactoryPanel;
using namespace framegate::test;
namespace texts = framegate::panel::texts;

// Replaces the waiting of a download with a hook that records each pause, so tests can check the
// timing without spending it. The hook can run while the test thread waits for the download, hence
// the mutex around the list.
class FactoryPanelTest : public EngineTest {
 protected:
  void SetUp() override {
    // The base set-up comes first, because the panel is reached through the engine it prepares.
    EngineTest::SetUp();
    panel().setDownloadPauseHook([this](std::chrono::milliseconds pause) {
      std::lock_guard guard(pausesMutex_);
      pauses_.push_back(static_cast<int>(pause.count()));
    });
  }
  void TearDown() override {
    // The panel is closed while its engine still exists; the base tear-down follows.
    panel().close();
    EngineTest::TearDown();
  }

  static FactoryPanel& panel() { return engine().panel(); }

  std::filesystem::path file(std::string_view name, const Bytes& bytes) {
    const auto path = folder / name;
    // The view is built with an explicit length, so zero bytes in an image do not end the file
    // early.
    kv::test::write_bytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return path;
  }

  // Prepares and runs a download of `path`; its report's message.
  std::string download(const std::filesystem::path& path) {
    const framegate::panel::DownloadPlan plan = panel().prepareDownload(path.string());
    // A refused file comes back as text, so a comparison with the expected message fails with the
    // reason visible.
    if (!plan.ready) return "not ready: " + plan.error;
    EXPECT_TRUE(panel().startDownload());
    std::optional<std::string> message;
    EXPECT_TRUE(wait_until(
        [&] {
          const framegate::panel::DownloadStatus status = panel().downloadStatus();
          // The message is kept when a poll first shows it, so the result does not depend on a
          // later status still carrying it.
          if (status.finishedMessage) message = status.finishedMessage;
          return message.has_value();
        },
        60s, "the download's end"));
    return message.value_or("");
  }

  std::vector<int> pauses() {
    // Returns a copy made under the lock, which the caller can compare while the hook may still
    // add to the list.
    std::lock_guard guard(pausesMutex_);
    return pauses_;
  }

  kv::test::TempFolder folder;

 private:
  std::mutex pausesMutex_;
  std::vector<int> pauses_;
};

// A ".bin" file whose image of `length` bytes carries the magic and version 4.5.6.
Bytes binFile(std::size_t length) {
  // The image starts 4096 bytes into the file. Its fill counts up from 1 and wraps after 255, so a
  // block written to the wrong place would differ. `length` must be at least 25, as the version is
  // stored up to image byte 24.
  Bytes file(4096 + length, 0x00);
  std::iota(file.begin() + 4096, file.end(), std::uint8_t{1});
  const auto image = file.begin() + 4096;
  image[14] = 0x87, image[15] = 0xA5, image[16] = 0x5A, image[17] = 0x0F;
  image[22] = 4, image[23] = 5, image[24] = 6;
  return file;
}

Bytes ldrFile(std::size_t length) {
  Bytes file(length);
  // The fill starts at 0xA0 and wraps to 0 after 96 bytes; the 70-byte image of the tests runs
  // from 0xA0 to 0xE5 without repeating a value.
  std::iota(file.begin(), file.end(), std::uint8_t{0xA0});
  return file;
}

Bytes command(std::initializer_list<std::uint8_t> bytes) { return Bytes(bytes); }

TEST_F(FactoryPanelTest, OpeningReadsTheIdentityAndPrefillsTheSerialRead) {
  startEngine("camera-types", {6});  // type 5
  // Discards what the engine start sent. The index counts from 0, so 5 is camera 6.
  sent(5);
  panel().open(6, "");
  const framegate::panel::PanelState state = panel().state();
  EXPECT_EQ(state.cameraType, 5);
  EXPECT_EQ(state.moduleNo, "LYN-1024");
  EXPECT_EQ(state.serialNo, "CT5-0105");
  EXPECT_FALSE(state.privileged);
  // Opening costs exactly two exchanges: the identity read (0x21) and then 0x23.
  EXPECT_EQ(sent(5), (std::vector<Bytes>{command({0x21, 0x01, 0x00}), command({0x23, 0x01, 0x00})}));
}

TEST_F(FactoryPanelTest, EveryDirectButtonSendsItsBytesToThePanelsCamera) {
  startEngine("type-1", {1});
  panel().open(1, "");
  sent(0);
  // One call makes three exchanges, for the firmware fields 1, 2 and 3 in that order, which are
  // the first three commands expected below.
  EXPECT_EQ(panel().readVersions(), (std::array<std::string, 3>{"2.1.0", "3.2.7", "1.0.3"}));
  panel().writeIdentity("LYN-3648E", "CT1-0101", "a user number too long");
  panel().storeConfiguration();
  panel().storeData();
  panel().startCalibration();
  EXPECT_EQ(panel().readCalibrationVoltage(), 2500);
  // An empty string means the edit was accepted. 300 goes out as 0x01 0x2C, high byte first.
  EXPECT_EQ(panel().setVoltage("300"), "");
  panel().hardwareReset(false);
  // The byte sent is the opposite of the argument: false goes out as 0x27 with data 1.
  panel().setFlashWriteAllowed(false);
  panel().directSoftTrigger();
  // The length 0x2B is 43: one leading data byte and three fields of 14.
  Bytes identity{0x20, 0x2B, 0x01};
  // Each field holds 13 characters and a closing zero. Short texts are filled with spaces, and the
  // user number is cut after 13 characters.
  for (std::string field : {"LYN-3648E    ", "CT1-0101     ", "a user number"}) {
    identity.insert(identity.end(), field.begin(), field.end());
    identity.push_back(0x00);
  }
  EXPECT_EQ(sent(0), (std::vector<Bytes>{
                         command({0x01, 0x01, 0x01}), command({0x01, 0x01, 0x02}), command({0x01, 0x01, 0x03}),
                         identity, command({0x24, 0x01, 0x00}), command({0x24, 0x01, 0x01}),
                         command({0x61, 0x01, 0x00}), command({0x62, 0x01, 0x00}), command({0x60, 0x02, 0x01, 0x2C}),
                         command({0x50, 0x01, 0x00}), command({0x27, 0x01, 0x01}), command({0x3B, 0x01, 0x01})}));
  EXPECT_EQ(cam(0).settings().calVoltage, 300);
  EXPECT_TRUE(cam(0).violations().empty());
  expectExchangesApart();
}

// Each refusal returns the text for the user, and an accepted edit returns an empty string, so the
// message is also the success flag.
TEST_F(FactoryPanelTest, NumericEditsOutsideTheirRangeSendNothing) {
  startEngine("type-1", {1});
  panel().open(1, "");
  sent(0);
  EXPECT_EQ(panel().setVoltage("65536"), "65536 is not within 0..65535");
  EXPECT_EQ(panel().setVoltage("-1"), "-1 is not within 0..65535");
  EXPECT_EQ(panel().setVoltage("12a"), "'12a' is not a valid integer value");
  EXPECT_EQ(panel().setVoltage(""), "'' is not a valid integer value");
  EXPECT_EQ(panel().setBurstCount("70000"), "70000 is not within 0..65535");
  // The upper limit 6553500 is 100 times 65535, so this input is the first multiple of 100 beyond
  // it.
  EXPECT_EQ(panel().setBurstFrameTime("6553600"), "6553600 is not within 0..6553500");
  // Spaces around a number are accepted. This valid edit also proves that the panel was able to
  // send while the others were refused.
  EXPECT_EQ(panel().setBurstCount(" 7 "), "");
  ASSERT_TRUE(wait_until([&] { return cam(0).settings().burstCount == 7; }, 60s, "the burst count queued"));
  // 0x60 is the voltage command, so none of the four refused voltage edits reached the wire.
  for (const Bytes& b : sent(0)) EXPECT_NE(b.at(0), 0x60);
}

// Two cameras run, but the panel is open on the second; each setting must arrive there and leave
// the first camera as it was.
TEST_F(FactoryPanelTest, QueuedSettingsAndPhasesGoToThePanelsCameraOnly) {
  startEngine("eight-devices", {1, 2});  // types 1 and 5
  panel().open(2, "");
  // The arguments are group, position and value. Positions 1 and 2 of group 0 end up as shd and
  // dout, and position 0 of group 1 as rg.
  panel().setPhase(0, 1, 17);
  panel().setPhase(0, 2, 9);
  const auto phases = panel().sendChangedPhases();
  ASSERT_TRUE(phases);
  EXPECT_EQ(phases->group, 0);
  // The whole group is sent even though two values changed; position 0, which was not touched,
  // goes out as 0.
  EXPECT_EQ(phases->values, (std::array<int, 3>{0, 17, 9}));
  EXPECT_FALSE(panel().sendChangedPhases()) << "sent once per change";
  panel().setPhase(1, 0, 5);
  ASSERT_TRUE(panel().sendChangedPhases());
  EXPECT_EQ(panel().setBurstCount("3"), "");
  panel().softTrigger();
  // These commands are queued, so the test waits for the last effects at the camera before it
  // reads the settings.
  ASSERT_TRUE(wait_until([&] { return cam(1).softTriggers() == 1 && cam(1).settings().rg == 5; }, 60s,
                         "the queued commands sent"));
  const kvsim::CameraSettings settings = cam(1).settings();
  EXPECT_EQ(settings.shd, 17);
  EXPECT_EQ(settings.dout, 9);
  EXPECT_EQ(settings.h1, 4);
  EXPECT_EQ(settings.burstCount, 3);
  EXPECT_EQ(cam(0).softTriggers(), 0u);
  // Compared with the power-on value of a type-1 camera, which shows that the burst count of 3 did
  // not go there.
  EXPECT_EQ(cam(0).settings().burstCount, kvsim::powerOnSettings(1).burstCount);
  EXPECT_TRUE(cam(0).violations().empty());
  EXPECT_TRUE(cam(1).violations().empty());
}

TEST_F(FactoryPanelTest, ATypeOneDownloadProgramsTheFlashAndTheNewVersionRunsAfterTheReset) {
  startEngine("type-1", {1});
  panel().open(1, "");
  // true takes the camera into its bootloader and false, further down, starts the firmware again.
  // A download needs the first, and the new version shows only after the second.
  panel().softwareReset(true);
  ASSERT_TRUE(cam(0).inBootloader());
  // In the bootloader the second version reads as 0.0.0, which is how the download can tell that
  // the camera is ready to be programmed.
  EXPECT_EQ(panel().readVersions()[1], "0.0.0");
  const auto path = file("fw.bin", binFile(100));
  const framegate::panel::ChosenFile chosen = panel().checkChosenFile(path.string());
  EXPECT_TRUE(chosen.closeDialog);
  EXPECT_EQ(chosen.version, "4.5.6");
  sent(0);

  EXPECT_EQ(download(path), texts::kDownloadComplete);
  const std::vector<Bytes> wire = sent(0);
  // One version query, one 0x10 command and four program blocks: 100 bytes are three blocks of 32
  // and a remainder of 4.
  ASSERT_EQ(wire.size(), 6u);
  EXPECT_EQ(wire[0], command({0x01, 0x01, 0x02}));
  EXPECT_EQ(wire[1], command({0x10, 0x01, 0x08}));
  for (std::size_t block = 0; block < 4; ++block) {
    const Bytes& program = wire[2 + block];
    // 36 bytes are opcode, length, two address bytes and 32 of data. The length byte 0x22 is 34,
    // the address and data together; the blocks go to 0x1000, 0x1020, 0x1040 and 0x1060.
    ASSERT_EQ(program.size(), 36u);
    EXPECT_EQ(Bytes(program.begin(), program.begin() + 4),
              command({0x11, 0x22, 0x10, static_cast<std::uint8_t>(0x20 * block)}));
  }
  // The last block has four image bytes at positions 4 to 7; the remaining 28 are filled with
  // 0xFF.
  EXPECT_EQ(Bytes(wire[5].begin() + 8, wire[5].end()), Bytes(28, 0xFF)) << "the last block is padded";
  // 100 ms belong to the 0x10 command and 35 ms to each block; the version query has no pause.
  EXPECT_EQ(pauses(), (std::vector<int>{100, 35, 35, 35, 35}));
  EXPECT_EQ(panel().downloadStatus().progress, 100);

  const Bytes flashed = cam(0).flash(0x1000, 100);
  // The file had 9 and 10 in these two places. The download writes the length there, high byte
  // first: 100 - 8 = 92.
  EXPECT_EQ(flashed[8], 0x00);
  EXPECT_EQ(flashed[9], 92);
  panel().softwareReset(false);
  EXPECT_FALSE(cam(0).inBootloader()) << "the bootloader found the length and CRC right";
  EXPECT_EQ(panel().readVersions()[1], "4.5.6");
  EXPECT_TRUE(cam(0).violations().empty());
}

TEST_F(FactoryPanelTest, ATypeOneCameraOutsideItsBootloaderIsNotProgrammed) {
  startEngine("type-1", {1});
  panel().open(1, "");
  const auto path = file("fw.bin", binFile(100));
  sent(0);
  EXPECT_EQ(download(path), texts::kNotInBootloader);
  // The version query is the only traffic: the check comes before the first command that would
  // change the flash.
  EXPECT_EQ(sent(0), (std::vector<Bytes>{command({0x01, 0x01, 0x02})}));
}

TEST_F(FactoryPanelTest, ATypeThreeDownloadWritesAndVerifiesItsBlocksThenTheHeader) {
  startEngine("camera-types", {4});  // type 3
  panel().open(4, "");
  // 70 bytes give two full blocks of 32 and a short one of 6, so the handling of the last block is
  // covered too.
  const Bytes image = ldrFile(70);
  const auto path = file("fw.ldr", image);
  sent(3);
  EXPECT_EQ(download(path), texts::kDownloadComplete);
  const std::vector<Bytes> wire = sent(3);
  // Invalidation, three pairs of write and read-back, and the final header.
  ASSERT_EQ(wire.size(), 8u);
  // The header at 0x4000 is overwritten with 0xFF before anything else, so a download that breaks
  // off leaves no header that looks valid.
  EXPECT_EQ(wire[0], command({0x25, 0x06, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
  // The image starts at 0x4080, leaving the header's bytes alone; these are the low address bytes
  // of its three blocks.
  const std::uint8_t addresses[] = {0x80, 0xA0, 0xC0};
  const std::size_t sizes[] = {32, 32, 6};
  for (std::size_t block = 0; block < 3; ++block) {
    const Bytes& write = wire[1 + 2 * block];
    EXPECT_EQ(Bytes(write.begin(), write.begin() + 4),
              command({0x25, static_cast<std::uint8_t>(sizes[block] + 2), 0x40, addresses[block]}));
    // The last block carries just its 6 bytes, without the padding that a type-1 download adds.
    EXPECT_EQ(Bytes(write.begin() + 4, write.end()),
              Bytes(image.begin() + static_cast<long>(32 * block),
                    image.begin() + static_cast<long>(32 * block + sizes[block])));
    EXPECT_EQ(wire[2 + 2 * block],
              command({0x26, 0x03, 0x40, addresses[block], static_cast<std::uint8_t>(sizes[block])}));
  }
  // The header is written last, once every block has been verified. Its last two bytes are the
  // image length, 0x0046 = 70.
  EXPECT_EQ(wire[7], command({0x25, 0x06, 0x40, 0x00, 0x66, 0x88, 0x00, 0x46}));
  // 20 ms follow from the invalidation, 30 from each block write and 10 from the header; the
  // read-backs add none.
  EXPECT_EQ(pauses(), (std::vector<int>{20, 30, 30, 30, 10}));
  EXPECT_EQ(cam(3).eepromFirmware(), image);
  EXPECT_TRUE(cam(3).violations().empty());
  expectExchangesApart();
}

TEST_F(FactoryPanelTest, AVerifyMismatchStopsBeforeTheHeader) {
  startEngine("camera-types", {4});
  panel().open(4, "");
  // 0x40A1 is the second byte of the second block, so the first block still verifies and the
  // mismatch comes in the middle of the download.
  cam(3).wearOutEeprom(0x40A1, 1);
  const auto path = file("fw.ldr", ldrFile(70));
  sent(3);
  EXPECT_EQ(download(path), texts::kEepromVerifyFail);
  const std::vector<Bytes> wire = sent(3);
  ASSERT_EQ(wire.size(), 5u) << "invalidation, the first block and its read-back, the second block and its read-back";
  // The header still holds the 0xFF bytes of the invalidation, so the camera finds no firmware in
  // the half-written memory.
  EXPECT_EQ(cam(3).eeprom(0x4000, 4), Bytes(4, 0xFF));
  EXPECT_FALSE(cam(3).eepromFirmware());
}

TEST_F(FactoryPanelTest, AnUnansweredExchangeStopsTheDownloadWithAMessage) {
  startEngine("camera-types", {2, 4});  // types 1 and 3
  // Each camera is silent on the first command its kind of download sends: the version query for
  // type 1, the EEPROM write for type 3. The messages differ accordingly.
  cam(1).setReplyFault(0x01, kvsim::ReplyFault::Silent);
  cam(3).setReplyFault(0x25, kvsim::ReplyFault::Silent);
  panel().open(2, "");
  EXPECT_EQ(download(file("fw.bin", binFile(100))), texts::kTransferError);
  panel().open(4, "");
  sent(3);
  EXPECT_EQ(download(file("fw.ldr", ldrFile(70))), texts::kEepromWriteError);
  EXPECT_EQ(sent(3).size(), 1u) << "nothing after the unanswered invalidation";
}

TEST_F(FactoryPanelTest, EveryRefusedFileSendsNothing) {
  startEngine("camera-types", {2, 4});
  Bytes wrongMagic = binFile(100);
  // Clears one of the four magic bytes; the other three are still right.
  wrongMagic[4096 + 14] = 0;
  const struct {
    const char* what;
    std::int32_t dev;
    Bytes file;  // empty name: a file that is not there
    std::string_view message;
  } cases[] = {
      {"bin with a wrong magic", 2, wrongMagic, texts::kInvalidFileFormat},
      {"bin under 4096 bytes", 2, Bytes(4000, 0), texts::kInvalidFileFormat},
      {"bin image over 0xF000 bytes", 2, binFile(0xF001), texts::kFileTooLarge},
      {"ldr over 0xBF80 bytes", 4, ldrFile(0xBF81), texts::kFileTooLarge},
      {"empty ldr", 4, Bytes{}, texts::kInvalidFileFormat},
  };
  // The sizes lie one byte above each limit. Every file must be refused in the file dialog, in the
  // preparation and at the start, without a single command.
  for (const auto& c : cases) {
    panel().open(c.dev, "");
    const auto path = file("refused", c.file);
    sent(static_cast<std::size_t>(c.dev - 1));
    EXPECT_FALSE(panel().checkChosenFile(path.string()).closeDialog) << c.what;
    const framegate::panel::DownloadPlan plan = panel().prepareDownload(path.string());
    EXPECT_FALSE(plan.ready) << c.what;
    EXPECT_EQ(plan.error, c.message) << c.what;
    // A refused preparation must leave no plan behind that a start could still pick up.
    EXPECT_FALSE(panel().startDownload()) << c.what;
    EXPECT_TRUE(sent(static_cast<std::size_t>(c.dev - 1)).empty()) << c.what;
  }
  const std::string missing = (folder / "missing.ldr").string();
  EXPECT_EQ(panel().prepareDownload(missing).error, missing + " Open Error!");
  EXPECT_FALSE(panel().checkChosenFile(missing).closeDialog);
  // The panel is still open on camera 4 from the last case, so index 3 is where a command would
  // have gone.
  EXPECT_TRUE(sent(3).empty());
}

TEST_F(FactoryPanelTest, ADownloadToDeviceTwoReachesOnlyItWhileDeviceOneKeepsDeliveringFrames) {
  startEngine("eight-devices", {1, 2});  // types 1 and 5
  panel().open(2, "");
  ASSERT_EQ(CCDUSB_StartFrameGrab(0x8888), 1);
  ASSERT_TRUE(loop->iterate_until(
      [&] {
        advance(3ms);
        return frameCount() > 0;
      },
      60s, "frames before"));
  // Each pause of the download waits until the host has had another frame.
  std::atomic<std::size_t> framesDuring{0};
  // The counters are atomic because the hook changes them while this thread runs the loop.
  std::atomic<int> pauses{0};
  std::atomic<bool> starved{false};
  // Takes the place of the fixture's recording hook for this test. It refers to local variables,
  // so the download has to end before the test returns.
  panel().setDownloadPauseHook([&](std::chrono::milliseconds) {
    ++pauses;
    const std::size_t before = frameCount();
    // The hook can only wait here: frames are counted as the loop below delivers them. A failed
    // wait is noted in `starved` and checked afterwards.
    if (!wait_until([&] { return frameCount() > before; }, 60s, "a frame during the download")) starved = true;
    framesDuring += frameCount() - before;
  });
  // Three blocks: the header's invalidation, three writes and the header make
  // five pauses, each of which waits for a frame of device one.
  const Bytes image = ldrFile(70);
  const framegate::panel::DownloadPlan plan = panel().prepareDownload(file("fw.ldr", image).string());
  ASSERT_TRUE(plan.ready);
  EXPECT_NE(plan.confirmation.find("LYN-1024"), std::string::npos);
  EXPECT_NE(plan.confirmation.find("EIGHT-2"), std::string::npos);
  EXPECT_NE(plan.confirmation.find("fw.ldr"), std::string::npos);
  ASSERT_TRUE(panel().startDownload());
  std::optional<std::string> message;
  // The download() helper is not used because it waits without running the loop or moving the
  // clock; no frame would arrive and each pause would time out.
  ASSERT_TRUE(loop->iterate_until(
      [&] {
        advance(3ms);
        if (const auto status = panel().downloadStatus(); status.finishedMessage) message = status.finishedMessage;
        return message.has_value();
      },
      // Each pause waits for a frame, which under the thread sanitizer can
      // take several seconds of the virtual clock's small steps.
      300s, "the download's end"));
  EXPECT_EQ(message, texts::kDownloadComplete);
  EXPECT_FALSE(starved);
  EXPECT_EQ(pauses.load(), 5);
  // Five pauses that each saw at least one new frame give at least 5, so the grab went on during
  // the whole download.
  EXPECT_GE(framesDuring.load(), 5u);
  CCDUSB_StopFrameGrab();

  std::size_t eepromCommands = 0;
  for (const kvsim::TraceEntry& entry : kvsim::bus().trace()) {
    if (entry.kind != kvsim::TraceEntry::Kind::Write || entry.endpoint != 0x01 || entry.data.empty()) continue;
    if (entry.data[0] == 0x25 || entry.data[0] == 0x26) {
      // Index 1 is camera 2. An EEPROM command on index 0 would have reached the camera that is
      // grabbing.
      EXPECT_EQ(entry.device, 1u);
      ++eepromCommands;
    }
  }
  // The invalidation, a write and a read-back for each of three blocks, and the header make 8, so
  // nothing was repeated or left out.
  EXPECT_EQ(eepromCommands, 1u + 2u * 3u + 1u);
  EXPECT_EQ(cam(1).eepromFirmware(), image);
  EXPECT_FALSE(cam(0).eepromFirmware());
  EXPECT_TRUE(cam(0).violations().empty());
  EXPECT_TRUE(cam(1).violations().empty());
  expectExchangesApart();
}

// The stop must cancel the download and wait for it to end, since the checks right after it find
// no download running.
TEST_F(FactoryPanelTest, StoppingTheEngineEndsARunningDownload) {
  startEngine("camera-types", {4});
  panel().open(4, "");
  std::atomic<int> pausesTaken{0};
  // The fourth pause lasts until the stop has begun: however busy the
  // machine, the download is still under way when the stop comes.
  panel().setDownloadPauseHook([&](std::chrono::milliseconds) {
    // The first pause belongs to the invalidation and the next three to block writes, so the stop
    // arrives after data has been written but long before the header.
    if (++pausesTaken == 4) (void)wait_until([] { return !engine().running(); }, 60s, "the engine stop");
  });
  // This is the largest size accepted, 49024 bytes or 1532 blocks, so the end is far away at the
  // fourth pause. Placed at 0x4080, such an image ends just below 0x10000.
  ASSERT_TRUE(panel().prepareDownload(file("fw.ldr", ldrFile(0xBF80)).string()).ready);
  ASSERT_TRUE(panel().startDownload());
  ASSERT_TRUE(wait_until([&] { return pausesTaken > 3; }, 60s, "the download under way"));
  EXPECT_EQ(CCDUSB_HideFactoryControlPanel(), -2) << "not hidden while it writes";
  EXPECT_EQ(CCDUSB_StopCameraEngine(), 1);
  EXPECT_FALSE(panel().downloading());
  // No message distinguishes a cancelled download from one that completed or failed; code that
  // waits for one must also watch downloading().
  EXPECT_FALSE(panel().downloadStatus().finishedMessage) << "a cancelled download reports nothing";
  EXPECT_EQ(CCDUSB_HideFactoryControlPanel(), 1);
  EXPECT_FALSE(cam(3).eepromFirmware()) << "the header stays invalid";
}

TEST_F(FactoryPanelTest, WithoutAQtApplicationThePanelIsNotShown) {
  startEngine("type-1", {1});
  // -2 stands for a valid device without an application to show the panel in; -1 is for a device
  // that was not started, or for any device once the engine has stopped.
  EXPECT_EQ(CCDUSB_ShowFactoryControlPanel(1, ""), -2);
  EXPECT_EQ(CCDUSB_ShowFactoryControlPanel(2, ""), -1);
  // Hiding a panel that was never shown still succeeds.
  EXPECT_EQ(CCDUSB_HideFactoryControlPanel(), 1);
  CCDUSB_StopCameraEngine();
  EXPECT_EQ(CCDUSB_ShowFactoryControlPanel(1, ""), -1);
}

}  // namespace
