// KVLYN_InitDevice on the simulated bus, through the real engine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "ccdusb.h"
#include "library_fixture.h"

// Drives the library's device start on a simulated bus: a test puts cameras there, calls
// KVLYN_InitDevice and then asks about the devices by index, counted from 1. The result is the
// number of devices taken, 0 when there are none, and -1 when the library is already open or
// AppData cannot be used. After a 0 the library counts as open, so KVLYN_UnInitDevice has to come
// before the next start; a start refused over AppData can be repeated at once. Later tests look at
// the folders made under AppData, at odd calibration inputs and at grabbing beside a camera that
// cannot stream.
extern "C" std::int32_t kvlyn_c_host_device_type(void);

namespace {

using quellan::test::LibraryTest;
using Names = std::vector<std::pair<std::string, std::string>>;

// The names of what a folder holds, sorted.
std::vector<std::string> Entries(const std::filesystem::path &Folder) {
    std::vector<std::string> Found;
    for (const auto &Entry : std::filesystem::directory_iterator(Folder))
        Found.push_back(Entry.path().filename().string());
    // directory_iterator promises no order, so only a sorted list can be compared with a literal
    // one.
    std::sort(Found.begin(), Found.end());
    return Found;
}

class InitDevice : public LibraryTest {
  protected:
    // Collects (module number, serial number) pairs in index order, so a comparison with a literal
    // list checks the numbering along with the names.
    Names AllIdentities(std::int32_t Count) {
        Names Found;
        for (std::int32_t Dev = 1; Dev <= Count; ++Dev) Found.push_back(Identity(Dev));
        return Found;
    }
    // Only builds the path and creates nothing. Name is module and serial number joined by an
    // underscore, with any slash already turned into an underscore.
    std::filesystem::path DeviceFolder(const std::string &Name) {
        return Work.path() / "AppData" / Name;
    }
};

TEST_F(InitDevice, OneSpectrometer) {
    Load("default");
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_EQ(AllIdentities(1), (Names{{"LYN-3648", "24030017"}}));
    // One past the last device gives an empty module number.
    EXPECT_EQ(Identity(2).first, "");
    EXPECT_TRUE(std::filesystem::is_directory(DeviceFolder("LYN-3648_24030017")));
    EXPECT_EQ(KVLYN_InitDevice(0), -1) << "already open";
}

// Another process holds the engine's lock, as a second copy of a host finds
// the first: no device, and the host can tell why.
TEST_F(InitDevice, ADeviceHeldByAnotherProgramIsToldApart) {
    Load("default");
    const std::filesystem::path LockFile = Runtime.path() / "KorvaneLineCameraEngineOneInstance";
    // A flock lock belongs to the open file description, so this descriptor shuts out the engine's
    // own one even within a single process, which lets the test play the other program.
    const int Held = ::open(LockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(Held, 0);
    ASSERT_EQ(::flock(Held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(KVLYN_InitDevice(0), 0);
    EXPECT_EQ(KVLYN_DeviceInUse(), 1);
    // The start that found nothing still opened the library; without this call the next
    // KVLYN_InitDevice would give -1.
    EXPECT_EQ(KVLYN_UnInitDevice(), 1);
    ::close(Held);

    // Closing the only descriptor released the lock, so the same camera can now be taken.
    EXPECT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_EQ(KVLYN_DeviceInUse(), 0);
    EXPECT_EQ(KVLYN_UnInitDevice(), 1);
    // No device at all is not a device in use.
    kvsim::bus().clear();
    EXPECT_EQ(KVLYN_InitDevice(0), 0);
    // The start gives 0 here and under the held lock alike; only this answer separates the two
    // cases.
    EXPECT_EQ(KVLYN_DeviceInUse(), 0);
}

TEST_F(InitDevice, FromAHostWrittenInC) {
    Load("default");
    // The 0 is a device type, the one the LYN-3648E has in the next test, and not an empty result.
    EXPECT_EQ(kvlyn_c_host_device_type(), 0);
}

TEST_F(InitDevice, EveryCameraTypeOnOneBus) {
    Load("camera-types");
    // Only the spectrometer families are supported: the 6R38, 8W36 and 947M
    // cameras (engine devices 3, 4, 5) take no index.
    ASSERT_EQ(KVLYN_InitDevice(0), 4);
    // Indexes are packed: engine devices 1, 2, 6 and 7 become 1 to 4, so CT5-0105 is engine device
    // 6 but index 3.
    EXPECT_EQ(AllIdentities(4), (Names{{"ZOP-2048", "CT0-0100"},
                                       {"LYN-3648E", "CT1-0101"},
                                       {"LYN-1024", "CT5-0105"},
                                       {"ZOP-1024", "CT6-0106"}}));
    const std::int32_t Types[] = {32, 0, 2, 32};
    for (std::int32_t Dev = 1; Dev <= 4; ++Dev) EXPECT_EQ(KVLYN_GetDeviceType(Dev), Types[Dev - 1]);

    TDeviceProperty Eeprom{};
    ASSERT_EQ(KVLYN_GetDeviceProperty(2, &Eeprom), 1);
    EXPECT_EQ(Eeprom.EepromCalibration, 1);
    EXPECT_EQ(Eeprom.MaxPixelValue, 65535);
    TDeviceProperty Small{};
    // Index 3 is the LYN-1024. Its greatest exposure is the engine's bound, 65535 steps of 10 =
    // 655350, not the far higher limit the model parser gives for type 2.
    ASSERT_EQ(KVLYN_GetDeviceProperty(3, &Small), 1);
    EXPECT_EQ(Small.PixelCount, 1024);
    EXPECT_EQ(Small.MaxExposureTime, 655350);
    EXPECT_EQ(Small.MinExposureTime, 40);

    for (const char *Folder :
         {"ZOP-2048_CT0-0100", "LYN-3648E_CT1-0101", "LYN-1024_CT5-0105", "ZOP-1024_CT6-0106"})
        EXPECT_TRUE(std::filesystem::is_directory(DeviceFolder(Folder))) << Folder;

    // The working set holds the cameras' engine devices and no other.
    for (std::int32_t DeviceNo : {1, 2, 6, 7})
        EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(DeviceNo, 1), 1) << DeviceNo;
    for (std::int32_t DeviceNo : {3, 4, 5})
        EXPECT_EQ(CCDUSB_ActiveDeviceInWorkingSet(DeviceNo, 1), -1) << DeviceNo;
}

TEST_F(InitDevice, EightDevices) {
    Load("eight-devices");
    ASSERT_EQ(KVLYN_InitDevice(0), 8);
    for (std::int32_t Dev = 1; Dev <= 8; ++Dev) {
        const auto [ModuleNo, SerialNo] = Identity(Dev);
        // The scenario alternates two models and numbers the serials, so a device taken out of
        // order shows: index 2 must be the LYN-1024 with serial EIGHT-2.
        EXPECT_EQ(ModuleNo, Dev % 2 == 0 ? "LYN-1024" : "LYN-3648");
        EXPECT_EQ(SerialNo, "EIGHT-" + std::to_string(Dev));
    }
}

TEST_F(InitDevice, TenDevicesGiveEight) {
    Names Bus;
    for (int i = 1; i <= 10; ++i) Bus.push_back({"LYN-3648", "TEN-" + std::to_string(i)});
    LoadCameras(Bus);
    // Eight is the most the library takes. The first eight in bus order stay, and index 9 is
    // answered like any absent device.
    ASSERT_EQ(KVLYN_InitDevice(0), 8);
    EXPECT_EQ(Identity(8).second, "TEN-8");
    EXPECT_EQ(KVLYN_GetDeviceType(9), -1);
}

TEST_F(InitDevice, SkippedDeviceLeavesNoGap) {
    // The middle camera is of an unsupported family, so the third on the bus becomes index 2.
    LoadCameras({{"LYN-3648", "A"}, {"KV6R38-2048", "B"}, {"LYN-1024", "C"}});
    ASSERT_EQ(KVLYN_InitDevice(0), 2);
    EXPECT_EQ(AllIdentities(2), (Names{{"LYN-3648", "A"}, {"LYN-1024", "C"}}));
}

TEST_F(InitDevice, NoDeviceStillOpens) {
    ASSERT_EQ(KVLYN_InitDevice(0), 0);
    // A start with 0 devices has opened the library, hence the refusal until it is closed.
    EXPECT_EQ(KVLYN_InitDevice(0), -1);
    EXPECT_EQ(KVLYN_UnInitDevice(), 1);
    LoadCameras({{"LYN-3648", "LATE"}});
    EXPECT_EQ(KVLYN_InitDevice(0), 1);
}

TEST_F(InitDevice, AppDataProblemsAreResultsAndCanBeRetried) {
    Load("default");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the start meets it.
    std::ofstream(Work.path() / "AppData") << "a file in the way";
    EXPECT_EQ(KVLYN_InitDevice(0), -1);
    std::filesystem::remove(Work.path() / "AppData");

    std::filesystem::create_directory(Work.path() / "AppData");
    // Without its folder the device still works; its calibration report
    // says that calibrations cannot be stored.
    std::ofstream(DeviceFolder("LYN-3648_24030017")) << "a file in the way";
    EXPECT_EQ(KVLYN_InitDevice(0), 1);
    // A null buffer of size 0 only asks for the length; the second call fetches the text.
    std::string Report(static_cast<std::size_t>(KVLYN_GetDeviceCalibrationReport(1, nullptr, 0)),
                       '\0');
    KVLYN_GetDeviceCalibrationReport(1, Report.data(), static_cast<std::int32_t>(Report.size()));
    EXPECT_NE(Report.find("cannot be created"), std::string::npos) << Report;
    // Usable coefficients, A0 to A3 followed by B0 to B3, so that the refusal below can only come
    // from the missing folder.
    const double Coefs[8] = {300, 0.2, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(KVLYN_SaveDeviceSpectrometerWavCalPara(1, 1, Coefs), -1) << "nowhere to store it";
    EXPECT_EQ(KVLYN_UnInitDevice(), 1);
    std::filesystem::remove(DeviceFolder("LYN-3648_24030017"));

    EXPECT_EQ(KVLYN_InitDevice(0), 1) << "nothing was left half open";
}

// A calibration input that is no regular file (a FIFO nobody writes, a
// link to an endless device) neither blocks the start nor fills the memory:
// the device starts, and its report names the file.
TEST_F(InitDevice, CalibrationInputsThatAreNoRegularFilesAreRefusedByName) {
    Load("default");
    const std::filesystem::path AppData = Work.path() / "AppData";
    const std::filesystem::path Device = DeviceFolder("LYN-3648_24030017");
    std::filesystem::create_directories(Device);
    // Three inputs belong to the device's folder, while Para.Ini lies in AppData itself.
    const std::filesystem::path Inputs[] = {Device / "CalibrationPara.xml", Device / "etc.cal",
                                            Device / "AIC.cal", AppData / "Para.Ini"};
    // Opening a FIFO for reading waits for a writer and /dev/zero has no end, so a plain read
    // would hang or grow without bound.
    const std::pair<const char *, std::function<void(const std::filesystem::path &)>> Kinds[] = {
        {"FIFO", [](const std::filesystem::path &F) { ASSERT_EQ(::mkfifo(F.c_str(), 0600), 0); }},
        {"link to /dev/zero",
         [](const std::filesystem::path &F) { std::filesystem::create_symlink("/dev/zero", F); }},
    };
    for (const auto &Input : Inputs) {
        for (const auto &[Kind, Make] : Kinds) {
            SCOPED_TRACE(Input.filename().string() + " as a " + Kind);
            // The legacy inputs are read when the calibration file is made.
            std::filesystem::remove(Device / "CalibrationPara.xml");
            // The name must be free, as mkfifo and create_symlink both fail on an existing one;
            // each round therefore removes its input at the end.
            Make(Input);
            ASSERT_EQ(KVLYN_InitDevice(0), 1);
            std::string Report(
                static_cast<std::size_t>(KVLYN_GetDeviceCalibrationReport(1, nullptr, 0)) + 1,
                '\0');
            KVLYN_GetDeviceCalibrationReport(1, Report.data(),
                                             static_cast<std::int32_t>(Report.size()));
            // The first line speaks of the calibration file itself, so a path found there would
            // not prove a refusal; the search starts behind it.
            const std::size_t FirstLineEnd = Report.find('\n');
            ASSERT_NE(FirstLineEnd, std::string::npos) << Report;
            EXPECT_NE(Report.find(Input.string(), FirstLineEnd), std::string::npos) << Report;
            EXPECT_EQ(KVLYN_UnInitDevice(), 1);
            std::filesystem::remove(Input);
        }
    }
}

// A global, because the hook is a plain function pointer that carries no context.
int DeviceFaults = 0;
void CountDeviceFault(std::int32_t) { ++DeviceFaults; }

// A camera found without its frame endpoint is named and kept out of
// grabbing; the cameras beside it grab on as if it were not there.
TEST_F(InitDevice, ACameraThatCannotStreamIsRefusedAndTheOthersGrabOn) {
    Load("decoys");
    ExposeOnRealTime();
    testing::internal::CaptureStderr();
    // Checked only after the capture has ended, so that a wrong count does not leave stderr
    // captured.
    const std::int32_t Count = KVLYN_InitDevice(0);
    const std::string Said = testing::internal::GetCapturedStderr();
    // The refused camera still counts and keeps its index, 3.
    ASSERT_EQ(Count, 4);
    ASSERT_EQ(Identity(3).second, "DECOYS-NOEP2");
    EXPECT_NE(Said.find("DECOYS-NOEP2"), std::string::npos) << Said;

    DeviceFaults = 0;
    ASSERT_EQ(KVLYN_InstallUSBDeviceHooker(CountDeviceFault), 1);
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(KVLYN_ALL_DEVICES, 1), -1) << "one is refused";
    EXPECT_EQ(KVLYN_SetDeviceActiveStatus(3, 1), -1);
    // The second round starts a grab while the first is still running; that must succeed as well.
    for (int Round = 0; Round < 2; ++Round) {
        ASSERT_EQ(KVLYN_StartFrameGrab(KVLYN_CONTINUOUS_GRAB), 1);
        for (const std::int32_t Dev : {1, 2, 4}) {
            TFrameArrayRecord *Record = nullptr;
            EXPECT_EQ(KVLYN_GetDeviceSpectrometerFrameData(Dev, 1, 1, &Record), 1)
                << "device " << Dev << ", round " << Round;
        }
    }
    EXPECT_EQ(KVLYN_StopFrameGrab(), 1);
    EXPECT_EQ(DeviceFaults, 0);
}

TEST_F(InitDevice, DeviceNamesCannotLeaveAppData) {
    LoadCameras({{"LYN-3648", "../../x"}});
    ASSERT_EQ(KVLYN_InitDevice(0), 1);
    EXPECT_EQ(Identity(1).second, "../../x") << "reported as the device says";
    // Slashes become underscores and dots stay, so "../../x" ends as the single folder name
    // ".._.._x".
    EXPECT_TRUE(std::filesystem::is_directory(DeviceFolder("LYN-3648_.._.._x")));
    // Nothing was made beside that folder, in AppData or next to it.
    EXPECT_EQ(Entries(Work.path() / "AppData"), std::vector<std::string>{"LYN-3648_.._.._x"});
    EXPECT_EQ(Entries(Work.path()), std::vector<std::string>{"AppData"});
}

} // namespace
