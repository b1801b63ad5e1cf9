// Calibrations end to end: libquellan.so on the simulated bus, through the
// real engine, loading at start, saving through the KVLYN_ functions and
// loading again after a restart of the library; the EEPROM models keep
// their blocks in the simulated camera's EEPROM.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "calibration_samples.h"
#include "eeprom_model_calibration.h"
#include "kv_lparray.h"
#include "library_fixture.h"

namespace {

using namespace quellan::test;
namespace fs = std::filesystem;

// Saves and loads calibrations through the whole library and checks which stored copy a start
// uses. A save goes to CalibrationPara.xml in the device's folder and, for EEPROM models, also
// into blocks in the simulated camera; a start prefers a sound block and falls back to the file
// where a block is damaged. SaveAll and SaveEtc write, Restart or RestartOn closes and reopens the
// library, and ExpectReported reads back through the Get functions. The cameras must be on the bus
// before the start. KilledEtcSave adds a child process that is killed in the middle of a block
// write.
const fs::path DataDir = QUELLAN_TEST_DATA_DIR;

constexpr std::int32_t Pixels = EepromModelPixels;
// Command codes by which the simulated camera counts and disturbs EEPROM traffic; a count of 0
// proves that an EEPROM was left alone.
constexpr std::uint8_t EepromWrite = 0x25;
constexpr std::uint8_t EepromRead = 0x26;
// The wavelength block, first of the blocks.
constexpr std::size_t BlockAddress = 0x4000;

// A calibration other than the EEPROM model's, for 3648 pixels.
kv::TSpectrometerProperty HostCalibration() {
    kv::TSpectrometerProperty para;
    para.WavCalPara = SampleWavelength();
    para.ETCCalPara = SampleEtc();
    para.ETCCalData = SampleTable();
    // RRC and AIC need one coefficient per pixel; the 2 in the AIC record is its unit index.
    para.RRCCalPara = {true, std::vector<double>(Pixels, 1.25)};
    para.AICCalPara = {true, 2, std::vector<double>(Pixels, 0.004)};
    return para;
}

// Counts the files renamed into place in a folder (each atomic write of a
// file is one) since it was made.
class Replacements {
  public:
    // The folder is watched and not the file, since a rename puts a new file under the name and a
    // watch on the old one would miss it. Non-blocking, so that Of can empty the queue without
    // waiting.
    explicit Replacements(const fs::path &Folder) : Fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (Fd_ < 0 || inotify_add_watch(Fd_, Folder.c_str(), IN_MOVED_TO) < 0)
            throw std::runtime_error("inotify on " + Folder.string() + ": " + std::strerror(errno));
    }
    ~Replacements() { ::close(Fd_); }
    Replacements(const Replacements &) = delete;
    Replacements &operator=(const Replacements &) = delete;

    // How often Name was replaced; the events read are forgotten.
    int Of(const std::string &Name) {
        // Reading empties the queue, so a second call counts only the replacements made since the
        // first.
        int Count = 0;
        // The events are used in place inside the buffer, which therefore needs their alignment.
        alignas(inotify_event) char Buffer[4096];
        // An empty queue makes read return -1, which ends the loop.
        for (ssize_t Got; (Got = ::read(Fd_, Buffer, sizeof Buffer)) > 0;) {
            for (ssize_t At = 0; At < Got;) {
                const auto *Event = reinterpret_cast<const inotify_event *>(Buffer + At);
                if (Event->len > 0 && Name == Event->name) ++Count;
                // Events vary in size: a fixed header and Len bytes of padded name. A step of the
                // header alone would land inside the name.
                At += static_cast<ssize_t>(sizeof(inotify_event) + Event->len);
            }
        }
        return Count;
    }

  private:
    // Owned and closed by the destructor, hence no copies.
    int Fd_;
};

// Saves parameters and table of device 1 in a single call. Data only points into the two arrays,
// so they have to live until the call returns.
std::int32_t SaveEtc(const TETCCalibPara &Para, const kv::TETCCalibTable &Table) {
    const auto Outputs = kv::LpArray<double>::copy_of(Table.Outputs);
    const auto Times = kv::LpArray<std::int32_t>::copy_of(Table.ExposureTimes);
    const TETCCalibData Data{Table.Count, Outputs.data(), Times.data()};
    return KVLYN_SaveDeviceSpectrometerETCCalibration(1, 1, &Para, &Data);
}

// Binary mode keeps the line ends, so that comparisons are byte for byte. A file that cannot be
// opened gives an empty string and no error.
std::string ReadBytes(const fs::path &File) {
    std::ifstream In(File, std::ios::binary);
    std::ostringstream Text;
    Text << In.rdbuf();
    return Text.str();
}

class SimCalibration : public LibraryTest {
  protected:
    // Every record through the Save functions; the results in save order.
    static std::vector<std::int32_t> SaveAll(std::int32_t Dev,
                                             const kv::TSpectrometerProperty &Para) {
        // The library takes the wavelength calibration as eight doubles in a row, A0 to A3 and
        // then B0 to B3.
        double Wavelength[8];
        std::copy_n(Para.WavCalPara.A, 4, Wavelength);
        std::copy_n(Para.WavCalPara.B, 4, Wavelength + 4);
        const auto Outputs = kv::LpArray<double>::copy_of(Para.ETCCalData.Outputs);
        const auto Times = kv::LpArray<std::int32_t>::copy_of(Para.ETCCalData.ExposureTimes);
        // Table, RrcPara and AicPara hold pointers into the arrays beside them, which outlive the
        // calls below.
        const TETCCalibData Table{Para.ETCCalData.Count, Outputs.data(), Times.data()};
        const auto Rrc = kv::LpArray<double>::copy_of(Para.RRCCalPara.Coefs);
        const TRRCCalibPara RrcPara{1, Rrc.data()};
        const auto Aic = kv::LpArray<double>::copy_of(Para.AICCalPara.Coefs);
        const TAICCalibPara AicPara{1, Para.AICCalPara.UnitIndex, Aic.data()};
        // A braced list is evaluated from left to right, so the saves run in this order and each
        // result stands at its own place. Parameters and table go in as two separate saves, unlike
        // in SaveEtc.
        return {KVLYN_SaveDeviceSpectrometerWavCalPara(Dev, 1, Wavelength),
                KVLYN_SaveDeviceSpectrometerETCCalPara(Dev, 1, &Para.ETCCalPara),
                KVLYN_SaveDeviceSpectrometerETCCalData(Dev, 1, &Table),
                KVLYN_SaveDeviceSpectrometerRRCCalPara(Dev, 1, &RrcPara),
                KVLYN_SaveDeviceSpectrometerAICCalPara(Dev, 1, &AicPara)};
    }

    // The wavelength, ETC and AIC calibrations as the Get functions report
    // them (the library hands out no RRC and no table).
    static void ExpectReported(std::int32_t Dev, const kv::TSpectrometerProperty &Expected) {
        double *Wavelength = nullptr;
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerWavCalPara(Dev, 1, &Wavelength), 1);
        // Marked valid because the call above has just succeeded; the eight numbers carry no flag
        // of their own.
        TWavCalibPara Reported{1, {}, {}};
        std::copy_n(Wavelength, 4, Reported.A);
        std::copy_n(Wavelength + 4, 4, Reported.B);
        ExpectSame(Expected.WavCalPara, Reported);

        TETCCalibPara Etc{};
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(Dev, 1, &Etc), 1);
        ExpectSame(Expected.ETCCalPara, Etc);

        // The caller provides the room for the coefficients, one per pixel, before asking.
        kv::LpArray<double> Coefs(Pixels);
        TAICCalibPara Aic{0, 0, Coefs.data()};
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerAICCalPara(Dev, 1, &Aic), 1);
        EXPECT_EQ(Aic.Valid, 1);
        EXPECT_EQ(Aic.UnitIndex, Expected.AICCalPara.UnitIndex);
        // With both ends given, std::equal compares the lengths too.
        EXPECT_TRUE(std::equal(Coefs.span().begin(), Coefs.span().end(),
                               Expected.AICCalPara.Coefs.begin(), Expected.AICCalPara.Coefs.end()));
    }

    // Without a valid calibration the Get function does not return 1, and that alone is tested
    // here.
    static bool HasWavelength(std::int32_t Dev) {
        double *Wavelength = nullptr;
        return KVLYN_GetDeviceSpectrometerWavCalPara(Dev, 1, &Wavelength) == 1;
    }

    // The bus is left as it is, so the camera keeps what was written to its EEPROM. At least one
    // device is asked for because one test has two.
    void Restart() {
        ASSERT_EQ(KVLYN_UnInitDevice(), 1);
        ASSERT_GE(KVLYN_InitDevice(0), 1);
    }
    // The same device on a fresh bus, as after unplugging it.
    void RestartOn(std::string_view Scenario) {
        ASSERT_EQ(KVLYN_UnInitDevice(), 1);
        kvsim::bus().clear();
        Load(Scenario);
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
    }

    // Counts from 0 in bus order, while the library counts devices from 1: Camera(0) is device 1.
    static std::shared_ptr<kvsim::CameraModel> Camera(std::size_t Index) {
        return kvsim::cameraAt(kvsim::bus(), Index);
    }

    // What SaveAll returns when all five records were taken.
    const std::vector<std::int32_t> AllSaved{1, 1, 1, 1, 1};
};

TEST_F(SimCalibration, FirstStartWithLegacyInputsWritesTheLaidOutFile) {
    Load("default");
    const fs::path DeviceDir = Work.path() / "AppData" / "LYN-3648_24030017";
    fs::create_directories(DeviceDir);
    // Legacy inputs are read while the calibration file is made, so they have to be in place
    // before the first start.
    std::ofstream(Work.path() / "AppData" / "Para.Ini")
        << "[LYN-3648_24030017]\r\ncoefs_a0=320.5\r\ncoefs_a1=0.25\r\n"
           "coefs_b0=-641\r\ncoefs_b1=2\r\n";
    std::ofstream(DeviceDir / "etc.cal") << "[COMMON]\r\nMaxiumET=2000\r\nMaxiumCCDOP=60000\r\n"
                                            "PolyDegree=3\r\nA0=0.25\r\nA1=1.5\r\nA2=-0.001\r\n";
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    const fs::path File = DeviceDir / "CalibrationPara.xml";
    // Compared byte by byte, so the layout and the line ends are part of what is tested.
    EXPECT_EQ(ReadBytes(File), ReadBytes(DataDir / "first_start_legacy_CalibrationPara.xml"));
    // The outside check runs only where xmllint is installed.
    if (HaveXmllint()) {
        EXPECT_TRUE(XmllintAccepts(File));
    }
    EXPECT_TRUE(HasWavelength(1));
}

TEST_F(SimCalibration, SaveAndRestartReturnTheSameCalibration) {
    Load("default");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_FALSE(HasWavelength(1));
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(1, Saved), AllSaved);
    ExpectReported(1, Saved);
    Restart();
    ExpectReported(1, Saved);
    TDeviceProperty Property{};
    ASSERT_EQ(KVLYN_GetDeviceProperty(1, &Property), 1);
    // Packs the version into one number: 1.1.1 becomes 100 + 10 + 1 = 111.
    EXPECT_EQ(Property.CalibVersionMajor * 100 + Property.CalibVersionMinor * 10 +
                  Property.CalibVersionRelease,
              111);
    EXPECT_EQ(Camera(0)->commandsReceived(EepromWrite), 0u) << "a model without EEPROM calibration";
}

// The ETC parameters and their table go into the file in one write: a
// program stopped during the save leaves the old pair or the new one, never
// new parameters beside an older table. Either record refused refuses both.
TEST_F(SimCalibration, EtcParametersAndTheirTableAreReplacedTogether) {
    Load("default");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    const fs::path DeviceDir = Work.path() / "AppData" / "LYN-3648_24030017";
    const std::string Name = "CalibrationPara.xml";
    ASSERT_TRUE(fs::exists(DeviceDir / Name));
    // Made after the start, so the file that the start itself wrote is not counted.
    Replacements Written(DeviceDir);

    const TETCCalibPara Para = SampleEtc();
    ASSERT_EQ(SaveEtc(Para, {3, {100.5, 200, 400}, {10, 20, 40}}), 1);
    EXPECT_EQ(Written.Of(Name), 1);
    const std::string Saved = ReadBytes(DeviceDir / Name);
    // A table row is written as output,exposure time.
    EXPECT_NE(Saved.find(">100.5,10<"), std::string::npos) << Saved;
    TETCCalibPara Reported{};
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Reported), 1);
    ExpectSame(Para, Reported);

    TETCCalibPara Other = Para;
    Other.Slope = 99;
    const kv::TETCCalibTable Refused{3, {400, 200, 100}, {10, 20, 40}}; // outputs do not rise
    // Here good parameters come with a bad table; the next save turns that round, a good table
    // with parameters marked invalid.
    EXPECT_EQ(SaveEtc(Other, Refused), -1);
    Other.Valid = 0;
    EXPECT_EQ(SaveEtc(Other, {2, {1, 2}, {10, 20}}), -1);
    // The count began anew after the save above, so 0 means that neither refused save touched the
    // file.
    EXPECT_EQ(Written.Of(Name), 0);
    EXPECT_EQ(ReadBytes(DeviceDir / Name), Saved);
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Reported), 1);
    ExpectSame(Para, Reported);

    Restart();
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Reported), 1);
    ExpectSame(Para, Reported);
}

// A read-only AppData without the device's folder (here a file in its way):
// the spectrometer works, its calibration report says that calibrations
// cannot be stored, and a save is refused.
TEST_F(SimCalibration, ADeviceFolderThatCannotBeMadeCostsOnlyTheCalibrationFile) {
    Load("default");
    const fs::path Folder = Work.path() / "AppData" / "LYN-3648_24030017";
    // Only the parent is made, leaving the device's own name free for the file that blocks it.
    fs::create_directories(Folder.parent_path());
    std::ofstream(Folder) << "a file where the folder belongs";
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    TDeviceProperty Property{};
    ASSERT_EQ(KVLYN_GetDeviceProperty(1, &Property), 1);
    EXPECT_EQ(Property.PixelCount, 3648);
    char Report[512] = {};
    ASSERT_GT(KVLYN_GetDeviceCalibrationReport(1, Report, sizeof Report), 0);
    // rfind with position 0 can match only at the very start, so this tests how the report begins.
    EXPECT_EQ(
        std::string(Report).rfind("(no calibration file)\nThe device folder " + Folder.string() +
                                      " cannot be created (a file of that name is in the way): "
                                      "calibrations cannot be stored\n",
                                  0),
        0u)
        << Report;
    EXPECT_EQ(SaveEtc(SampleEtc(), SampleTable()), -1);
    // The file in the way must neither be deleted nor replaced.
    EXPECT_TRUE(fs::is_regular_file(Folder));
}

TEST_F(SimCalibration, EepromModelLoadsItsBlocksAtFirstStart) {
    Load("eeprom-model");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    ExpectReported(1, EepromModelCalibration());
    // Loading the blocks only reads; a first start must not write to the camera.
    EXPECT_EQ(Camera(0)->commandsReceived(EepromWrite), 0u);
}

TEST_F(SimCalibration, EepromModelKeepsItsCalibrationAcrossARestart) {
    Load("eeprom-blank");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_FALSE(HasWavelength(1));
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(1, Saved), AllSaved);
    // A blank EEPROM reads as 0xFF, so any other byte in the first 32 shows that the wavelength
    // block was written.
    EXPECT_NE(Camera(0)->eeprom(BlockAddress, 32), std::vector<std::uint8_t>(32, 0xFF));

    // The blocks alone bring it back.
    fs::remove(Work.path() / "AppData" / "LYN-3648E_EE-24030101" / "CalibrationPara.xml");
    Restart();
    ExpectReported(1, Saved);
}

TEST_F(SimCalibration, CorruptedBlockFallsBackToTheFileCopy) {
    Load("eeprom-model");
    // This start loads the sound blocks and leaves a copy in the file, which the next start needs
    // once a block fails its check.
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    RestartOn("eeprom-bad-crc");
    ExpectReported(1, EepromModelCalibration());
}

TEST_F(SimCalibration, HalfWrittenBlockFallsBackToTheFileCopy) {
    Load("eeprom-model");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    // The same device with a block cut short instead of a wrong checksum; the fallback has to be
    // the same.
    RestartOn("eeprom-half-written");
    ExpectReported(1, EepromModelCalibration());
}

TEST_F(SimCalibration, DamagedBlocksWithoutAFileLeaveOnlyThoseCalibrationsOut) {
    Load("eeprom-bad-crc");
    // No earlier start has left a file here, so the damaged wavelength block has no substitute,
    // while the sound ETC block still loads.
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_FALSE(HasWavelength(1));
    TETCCalibPara Etc{};
    ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Etc), 1);
    ExpectSame(EepromModelCalibration().ETCCalPara, Etc);
}

TEST_F(SimCalibration, FailedPageWriteIsReportedAndTheFileCopyStands) {
    Load("eeprom-blank");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    // The camera no longer answers page writes, so each save that needs a block fails at the
    // device.
    Camera(0)->setReplyFault(EepromWrite, kvsim::ReplyFault::Silent);
    const kv::TSpectrometerProperty Saved = HostCalibration();
    const std::vector<std::int32_t> Results = SaveAll(1, Saved);
    // In save order: wavelength, ETC parameters, ETC table, RRC, AIC. A -1 does not mean that
    // nothing was kept, since the file had already taken each record.
    EXPECT_EQ(Results, (std::vector<std::int32_t>{-1, -1, 1, -1, -1})) << "the table has no block";
    Camera(0)->setReplyFault(EepromWrite, kvsim::ReplyFault::None);
    Restart();
    // The blocks were never completed, so all of this comes from the file.
    ExpectReported(1, Saved);
}

// The program is killed while an ETC save writes the device's block, after
// the calibration file took the new calibration: the next start brings one
// whole calibration, parameters with their own table, and says which.
class KilledEtcSave : public SimCalibration {
  protected:
    // The simulated camera's state lies on disk here, so its EEPROM outlives the killed child and
    // the parent can load it.
    const fs::path State = Work.path() / "SimState";
    const fs::path DeviceDir = Work.path() / "AppData" / "LYN-3648E_EE-24030101";
    // The two tables differ in their outputs only; the first row is enough to tell which one a
    // file holds.
    const kv::TETCCalibTable FormerTable{3, {100.5, 200, 400}, {10, 20, 40}};
    const kv::TETCCalibTable NewTable{3, {111.25, 222, 444}, {10, 20, 40}};
    static TETCCalibPara NewEtc() {
        TETCCalibPara Para = SampleEtc();
        Para.Slope = 41;
        Para.Coefs[0] = 0.75; // on the block's first page
        return Para;
    }

    // In a child process: the spectrometer calibrated with SampleEtc() and
    // FormerTable, then a save of NewEtc() and NewTable, killed when the
    // camera is about to write page Page of the ETC block.
    void KillDuringBlockWrite(std::size_t Page) {
        fs::create_directories(State);
        int Pipe[2];
        // Carries one byte from the child, sent when the chosen page is about to be written.
        ASSERT_EQ(::pipe2(Pipe, O_CLOEXEC), 0);
        // Forked before the parent has loaded a scenario or opened the library, so the child alone
        // runs the save and the parent starts afresh later.
        const pid_t Child = ::fork();
        ASSERT_GE(Child, 0);
        if (Child == 0) {
            ::close(Pipe[0]);
            const int Ready = Pipe[1];
            // The former calibration is saved completely, in file and block, before the
            // interrupted one begins.
            const bool Prepared = kvsim::loadScenario("eeprom-model", kvsim::bus(), State) &&
                                  KVLYN_InitDevice(0) == 1 &&
                                  SaveEtc(SampleEtc(), FormerTable) == 1;
            // _exit skips the exit handlers inherited from the test program. The codes 2, 3 and 4
            // tell which step went wrong.
            if (!Prepared) ::_exit(2);
            // Pages are 32 bytes long: page 3 starts at 0x4100 + 96 = 0x4160.
            const std::size_t At = 0x4100 + Page * 32; // the ETC block's page
            // Installed after the first save, which writes the same pages and would otherwise stop
            // here.
            Camera(0)->observeEepromWrites([Ready, At](std::size_t Address) {
                if (Address != At) return;
                const char Byte = 1;
                if (::write(Ready, &Byte, 1) != 1) ::_exit(3);
                // Stays inside the page write until the kill, so the earlier pages are stored and
                // this one is not.
                for (;;) ::pause();
            });
            SaveEtc(NewEtc(), NewTable);
            ::_exit(4); // the write never came
        }
        ::close(Pipe[1]);
        // The parent has closed its own writing end, so a child that exits early ends the wait at
        // once: read then returns 0 and Reached is false. The limit is two minutes.
        pollfd Wait{Pipe[0], POLLIN, 0};
        // Bounded: a child that never reaches the write fails the test.
        const bool Reached = ::poll(&Wait, 1, 120000) == 1 && [&] {
            char Byte = 0;
            return ::read(Pipe[0], &Byte, 1) == 1;
        }();
        ::close(Pipe[0]);
        ::kill(Child, SIGKILL);
        int Status = 0;
        // Reaps the child in either case. If it had already exited, Status still holds its own
        // exit code for the message below.
        ASSERT_EQ(::waitpid(Child, &Status, 0), Child);
        ASSERT_TRUE(Reached) << "the child ended with status " << Status;
        ASSERT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);
        // The file must be ahead of the device at this point, or the next start would have no
        // conflict to settle.
        ASSERT_NE(ReadBytes(DeviceDir / "CalibrationPara.xml").find(NewRow), std::string::npos)
            << "the file took the new calibration before the device";
    }

    // The next start: the ETC parameters in use, the file's table, and what
    // the user is told.
    void StartAgain() {
        // Takes up the camera state the child left behind; the parent opens the library here for
        // the first time.
        ASSERT_TRUE(kvsim::loadScenario("eeprom-model", kvsim::bus(), State));
        ASSERT_EQ(KVLYN_InitDevice(0), 1);
    }
    static std::string Text(std::int32_t (*Get)(std::int32_t, char *, std::int32_t)) {
        std::string Buffer(8192, '\0');
        const std::int32_t Length = Get(1, Buffer.data(), static_cast<std::int32_t>(Buffer.size()));
        // A negative result becomes an empty text, and a longer one is cut to 8191, what fits
        // beside the terminating zero.
        Buffer.resize(static_cast<std::size_t>(std::clamp(Length, 0, 8191)));
        return Buffer;
    }
    // The first rows of the tables as the file writes them.
    static constexpr std::string_view FormerRow = ">100.5,10<", NewRow = ">111.25,10<";

    // The parameters are asked of the library, but the table can be seen only in the file. NotRow
    // makes sure that the other table is gone and not merely joined by this one.
    void ExpectInUse(const TETCCalibPara &Para, std::string_view Row, std::string_view NotRow) {
        TETCCalibPara Reported{};
        ASSERT_EQ(KVLYN_GetDeviceSpectrometerETCCalPara(1, 1, &Reported), 1);
        ExpectSame(Para, Reported);
        // The file holds what was loaded, table and all.
        const std::string File = ReadBytes(DeviceDir / "CalibrationPara.xml");
        EXPECT_NE(File.find(Row), std::string::npos) << File;
        EXPECT_EQ(File.find(NotRow), std::string::npos) << File;
    }
};

TEST_F(KilledEtcSave, BeforeTheFirstPageTheDevicesCalibrationComesBackWithItsTable) {
    // No page of the new block was stored, so the device still holds a sound former block, which
    // wins over the newer file. The table has no block, so its former rows must come from a copy
    // on disk.
    KillDuringBlockWrite(0);
    StartAgain();
    ExpectInUse(SampleEtc(), FormerRow, NewRow);
    const std::string Notes = Text(KVLYN_GetDeviceCalibrationNotes);
    EXPECT_NE(Notes.find("The ETC calibration in the device differs"), std::string::npos) << Notes;
    EXPECT_NE(Notes.find("The device's is in use"), std::string::npos) << Notes;
    EXPECT_NE(Notes.find("CalibrationPara.xml.before-save"), std::string::npos) << Notes;
    EXPECT_NE(ReadBytes(DeviceDir / "CalibrationPara.xml.bak").find(NewRow), std::string::npos)
        << "the new calibration is kept";
    Restart();
    ExpectInUse(SampleEtc(), FormerRow, NewRow);
    // The first start brought file and device into agreement, so the second has nothing to tell.
    EXPECT_EQ(Text(KVLYN_GetDeviceCalibrationNotes), "");
}

TEST_F(KilledEtcSave, HalfWayTheFilesCalibrationComesBackWithItsTable) {
    // Pages 0 to 2 are new and the rest is old, so the block fails its check and the file, which
    // holds the whole new calibration, is used.
    KillDuringBlockWrite(3);
    StartAgain();
    ExpectInUse(NewEtc(), NewRow, FormerRow);
    const std::string Report = Text(KVLYN_GetDeviceCalibrationReport);
    EXPECT_NE(Report.find("ETC block is damaged"), std::string::npos) << Report;
    EXPECT_NE(Report.find("The ETC calibration comes from the file's copy"), std::string::npos)
        << Report;
    // A damaged block belongs in the report; the notes are for two sound calibrations that differ.
    EXPECT_EQ(Text(KVLYN_GetDeviceCalibrationNotes), "");
}

TEST_F(SimCalibration, EepromExchangesReachOnlyTheirOwnDevice) {
    Load("eeprom-model");
    Load("eeprom-blank");
    // The second camera needs its own serial number, since the device folder is named after module
    // and serial number.
    Camera(1)->setIdentity(kvsim::identityField("LYN-3648E"), kvsim::identityField("EE-24030102"));
    // A copy of the first camera's whole 64 KiB, to show later that not a byte has changed.
    const std::vector<std::uint8_t> First = Camera(0)->eeprom(0, 0x10000);
    ASSERT_EQ(KVLYN_InitDevice(0), 2);
    ExpectReported(1, EepromModelCalibration());
    EXPECT_FALSE(HasWavelength(2));

    ASSERT_EQ(KVLYN_SetDeviceActiveStatus(2, 1), 1);
    const kv::TSpectrometerProperty Saved = HostCalibration();
    EXPECT_EQ(SaveAll(2, Saved), AllSaved);
    EXPECT_EQ(Camera(0)->eeprom(0, 0x10000), First);
    EXPECT_EQ(Camera(0)->commandsReceived(EepromWrite), 0u);

    // Without the file, only the second camera's own blocks can bring back what was saved.
    fs::remove(Work.path() / "AppData" / "LYN-3648E_EE-24030102" / "CalibrationPara.xml");
    Restart();
    ExpectReported(1, EepromModelCalibration());
    ExpectReported(2, Saved);
}

TEST_F(SimCalibration, ModelWithoutBlocksNeverTouchesItsEeprom) {
    kvsim::CameraSetup Setup;
    Setup.cameraType = 5;
    // The final E marks an EEPROM model by name, although this camera has no place for the blocks.
    Setup.moduleNo = kvsim::identityField("LYN-1024E");
    Setup.serialNo = kvsim::identityField("EE-1024");
    kvsim::DeviceDesc Desc;
    Desc.portPath = "1-1";
    kvsim::bus().add(Desc, std::make_shared<kvsim::CameraModel>(Setup));
    // The camera keeps its firmware where the blocks would go.
    const std::vector<std::uint8_t> AsShipped = Camera(0)->eeprom(0, 0x10000);
    // The test depends on this: there has to be firmware that a block write would destroy.
    ASSERT_TRUE(Camera(0)->eepromFirmware());
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    TDeviceProperty Property{};
    ASSERT_EQ(KVLYN_GetDeviceProperty(1, &Property), 1);
    ASSERT_EQ(Property.EepromCalibration, 1);

    double Wavelength[8] = {320.5, 0.25, 0, 0, -641, 2, 0, 0};
    // The result is -1 because the block was refused, yet the file took the calibration, as the
    // restart shows.
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, Wavelength), -1)
        << "the block is refused";
    Restart();
    EXPECT_TRUE(HasWavelength(1)) << "the file copy";
    EXPECT_EQ(Camera(0)->commandsReceived(EepromWrite), 0u);
    // Not even a read is sent, so the library decides this without asking the camera.
    EXPECT_EQ(Camera(0)->commandsReceived(EepromRead), 0u);
    EXPECT_EQ(Camera(0)->eeprom(0, 0x10000), AsShipped);
}

} // namespace
