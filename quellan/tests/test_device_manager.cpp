// The device manager over a fake engine: start-up order, device indexes,
// active status, folders, and the settings it sends.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "manager_fixture.h"

namespace {

using namespace quellan;
using namespace quellan::test;

// Runs the manager against a fake engine link that writes down each call as text, so a test can
// check both what the manager returned and exactly what it sent. A test lists the devices, starts
// the manager, then looks cameras up by an index that starts at 1 and can differ from the engine's
// own device number. Failures are injected through fields of the link, such as the engine's start
// result, a setter's result or a refused activation. Frames and device codes are pushed in by
// hand, and the host's side records what reaches it.
const FakeFramegate::Device Spectrometer{"LYN-3648", "S1"};

// Gives setters that return a TResult the same int32_t signature as the exposure setter, so that
// one table of functions can hold them all.
std::int32_t ToC(TResult Result) { return static_cast<std::int32_t>(Result); }

using ManagerInit = ManagerTest;

TEST_F(ManagerInit, StartsOneDeviceInOrder) {
    // The blanks and the tab around both strings are part of the test: the model, the serial
    // number and the folder name below must come out without them.
    ASSERT_EQ(Open({{" LYN-3648 \t", " 24030017 "}}), 1);
    EXPECT_EQ(Manager.State(), TManagerState::Running);
    // The whole list is compared, so an extra, missing or reordered call fails too. Both hooks are
    // in place before the engine starts, and the settings follow only after the device is active.
    // A single device is activated by the start itself, with no SetActiveStatus from the host.
    const std::vector<std::string> Expected{
        "InitDevice()",
        "GetModuleNoSerialNo(1)",
        "AddDeviceToWorkingSet(1)",
        "InstallFrameHooker(0)",
        "InstallUSBDeviceHooker()",
        "StartCameraEngine(0)",
        "ActiveDeviceInWorkingSet(1,1)",
        // The camera's settings: work mode, exposure (and work mode again),
        // gains, frame time, optical-black compensation; then 16-bit data.
        "SetCameraWorkMode(1,0)",
        "SetExposureTime(1,100,0)",
        "SetCameraWorkMode(1,0)",
        "SetGains(1,14,14,14)",
        "SetFrameTime(1,20000)",
        "SetOBDarkCompensation(1,0)",
        "SetBitMode(1,16)",
    };
    EXPECT_EQ(Link.Calls, Expected);
    TCamera *Cam = Manager.Camera(1);
    ASSERT_NE(Cam, nullptr);
    EXPECT_EQ(Cam->ModuleNo(), "LYN-3648");
    EXPECT_EQ(Cam->SerialNo(), "24030017");
    EXPECT_TRUE(Cam->Active());
    EXPECT_TRUE(std::filesystem::is_directory(Work.path() / "AppData" / "LYN-3648_24030017"));
}

TEST_F(ManagerInit, OpensOnceUntilClosed) {
    // Finding no device gives 0, not an error, and the manager still counts as opened. That is why
    // the next InitDevice is refused until UnInitDevice has been called.
    ASSERT_EQ(Open({}), 0);
    EXPECT_EQ(Manager.State(), TManagerState::Opened);
    EXPECT_EQ(Manager.InitDevice(0), -1);
    EXPECT_EQ(Manager.UnInitDevice(), 1);
    EXPECT_EQ(Manager.State(), TManagerState::Closed);

    Link.Devices = {Spectrometer};
    ASSERT_EQ(Manager.InitDevice(0), 1);
    EXPECT_EQ(Manager.InitDevice(0), -1);
    EXPECT_EQ(Manager.UnInitDevice(), 1);
    EXPECT_TRUE(Link.Called("StopCameraEngine()"));
    // One closing followed the start without devices and one the running engine. Both must reach
    // the engine.
    EXPECT_EQ(Link.Count("UnInitDevice"), 2u);
    EXPECT_EQ(Manager.Camera(1), nullptr);
    EXPECT_EQ(Manager.UnInitDevice(), 1) << "closing twice is harmless";
    // The manager can be opened again after closing, and the argument of InitDevice is handed on
    // to StartCameraEngine as it is.
    EXPECT_EQ(Manager.InitDevice(7), 1);
    EXPECT_TRUE(Link.Called("StartCameraEngine(7)"));
}

TEST_F(ManagerInit, KeepsAtMostEightCamerasWithoutGaps) {
    // Ten devices are offered and eight are kept, so the result is the number of cameras in use,
    // not the number found.
    ASSERT_EQ(Open(std::vector<FakeFramegate::Device>(10, Spectrometer)), 8);
    for (std::int32_t Dev = 1; Dev <= 8; ++Dev) EXPECT_EQ(Manager.Camera(Dev)->DeviceNo(), Dev);
    EXPECT_EQ(Manager.Camera(9), nullptr);
    EXPECT_EQ(Manager.Camera(0), nullptr);
}

TEST_F(ManagerInit, SkippedDevicesTakeNoIndex) {
    ASSERT_EQ(Open({Spectrometer,
                    {"KV6R38-2048", "X"}, // not a supported model
                    {"LYN-1024", "S3"},
                    {"LYN-3648", "S4", false}, // identity cannot be read
                    {"WUB-X-AB012", "S5"},     // imaging family without P407
                    {"P407-YR", "S6"}}),
              3);
    // Of the six devices, numbers 1, 3 and 6 are accepted and become indexes 1, 2 and 3. DeviceNo
    // keeps the engine's number, which the calls to the engine need.
    EXPECT_EQ(Manager.Camera(1)->DeviceNo(), 1);
    EXPECT_EQ(Manager.Camera(2)->DeviceNo(), 3);
    EXPECT_EQ(Manager.Camera(3)->DeviceNo(), 6);
    // An accepted model can still lack a module name of its own; it then gets this placeholder.
    EXPECT_EQ(Manager.Camera(3)->ModuleName(), "ModuleNo_NotDef");
    EXPECT_FALSE(Link.Called("AddDeviceToWorkingSet(2)"));

    // Frames of engine device 3 reach device index 2.
    ASSERT_EQ(Manager.SetActiveStatus(2, true), 1);
    Manager.Camera(2)->InstallFrameHooker(RecordFrame);
    // The first argument is the engine's number, 3. The hook must see index 2, the only number the
    // host knows.
    Deliver(3, 4, 11, 0, 1024);
    ASSERT_EQ(Host().Frames.size(), 1u);
    EXPECT_EQ(Host().Frames[0].Prop.DeviceIndex, 2);
}

TEST_F(ManagerInit, SeveralDevicesEndInactive) {
    ASSERT_EQ(Open({Spectrometer, Spectrometer}), 2);
    // Unlike a single device, several devices are left inactive, and the host chooses which to
    // switch on.
    EXPECT_FALSE(Manager.Camera(1)->Active());
    EXPECT_FALSE(Manager.Camera(2)->Active());
    EXPECT_TRUE(Link.Called("ActiveDeviceInWorkingSet(2,0)"));
    // The bit mode is the last setting of the start, so two of them show that both cameras were
    // configured although they end inactive.
    EXPECT_EQ(Link.Count("SetBitMode"), 2u);
}

TEST_F(ManagerInit, EngineThatDoesNotStartLeavesTheDevicesOpened) {
    Link.EngineStartResult = -1;
    // A failed engine start does not fail InitDevice: the device is still counted and its camera
    // exists, but the state stays at Opened instead of Running.
    ASSERT_EQ(Open({Spectrometer}), 1);
    EXPECT_EQ(Manager.State(), TManagerState::Opened);
    EXPECT_FALSE(Manager.Camera(1)->EngineRunning());
    EXPECT_EQ(Link.Count("ActiveDeviceInWorkingSet"), 0u);
    // Count has to match from the start of a call's text, since AddDeviceToWorkingSet also
    // contains "Set" and is sent before the engine starts.
    EXPECT_EQ(Link.Count("Set"), 0u) << "no settings without an engine";
    EXPECT_EQ(Manager.SetActiveStatus(1, true), -1);
    EXPECT_EQ(Manager.Camera(1)->SetExposureTime(1000), -1);
    EXPECT_EQ(Manager.UnInitDevice(), 1);
    // The engine never ran, so closing must not stop it.
    EXPECT_FALSE(Link.Called("StopCameraEngine()"));
}

TEST_F(ManagerInit, AppDataThatCannotBeMadeFailsBeforeTouchingTheEngine) {
    // A plain file with the folder's name makes creating the folder fail. The temporary stream is
    // closed at the end of the statement, so the file exists before InitDevice runs.
    std::ofstream(Work.path() / "AppData") << "a file in the way";
    Link.Devices = {Spectrometer};
    EXPECT_EQ(Manager.InitDevice(0), -1);
    EXPECT_EQ(Manager.State(), TManagerState::Closed);
    EXPECT_TRUE(Link.Calls.empty());

    std::filesystem::remove(Work.path() / "AppData");
    // The failed attempt left the manager closed, so the retry works without UnInitDevice in
    // between.
    EXPECT_EQ(Manager.InitDevice(0), 1);
}

// A read-only AppData (here a file in the folder's way) costs the device
// its folder, not the start.
TEST_F(ManagerInit, DeviceFolderThatCannotBeMadeLeavesTheDeviceWithoutOne) {
    std::filesystem::create_directory(Work.path() / "AppData");
    std::ofstream(Work.path() / "AppData" / "LYN-1024_S2") << "a file in the way";
    EXPECT_EQ(Open({Spectrometer, {"LYN-1024", "S2"}}), 2);
    EXPECT_EQ(Manager.Count(), 2);
    // An empty path is how a camera says that it has no folder; code that writes there has to
    // check for it. The other camera keeps its own.
    EXPECT_TRUE(Manager.Camera(2)->DeviceDir().empty());
    EXPECT_FALSE(Manager.Camera(1)->DeviceDir().empty());
    EXPECT_TRUE(Link.Called("StartCameraEngine(0)"));
}

TEST_F(ManagerInit, AllDevicesSwitchEvenWhenOneFails) {
    EXPECT_EQ(Manager.SetActiveStatus(AllDevices, true), -1) << "before InitDevice";
    ASSERT_EQ(Open({Spectrometer, Spectrometer, Spectrometer}), 3);
    Link.RefuseActivation = {2};
    // Camera 2 refuses, yet camera 3 after it is still switched. A result of -1 for all devices
    // therefore does not mean that nothing changed.
    EXPECT_EQ(Manager.SetActiveStatus(AllDevices, true), -1);
    EXPECT_TRUE(Manager.Camera(1)->Active());
    EXPECT_FALSE(Manager.Camera(2)->Active());
    EXPECT_TRUE(Manager.Camera(3)->Active());
    EXPECT_EQ(Manager.SetActiveStatus(4, true), -1);
    EXPECT_EQ(Manager.SetActiveStatus(3, false), 1);
    EXPECT_FALSE(Manager.Camera(3)->Active());
}

TEST_F(ManagerInit, GrabModesAndTheEnginesAlwaysContinuousGrab) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    EXPECT_TRUE(Manager.SingleShot());
    Manager.StartFrameGrab(ContinuousGrab);
    EXPECT_FALSE(Manager.SingleShot());
    // An unknown mode keeps the current one. It is tried once from continuous and once from single
    // grab, to show that it does not fall back to a fixed default.
    Manager.StartFrameGrab(5);
    EXPECT_FALSE(Manager.SingleShot());
    Manager.StartFrameGrab(1);
    EXPECT_TRUE(Manager.SingleShot());
    Manager.StartFrameGrab(5);
    EXPECT_TRUE(Manager.SingleShot());
    // All four calls send the engine the same value, whatever mode was asked for. Single shot is a
    // state the manager keeps itself.
    EXPECT_EQ(Link.Count("StartFrameGrab(34952)"), 4u);
    EXPECT_EQ(Link.Count("StartFrameGrab"), 4u);
}

TEST_F(ManagerInit, NoClosingFromInsideACallback) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    Manager.Camera(1)->InstallFrameHooker(RecordFrame);
    std::int32_t Inside = 0;
    // Closing from here would end the manager while it is still delivering the frame, so the call
    // must be refused and the state must stay Running.
    Host().InsideFrameCallback = [&] { Inside = Manager.UnInitDevice(); };
    Deliver(1, 1, 5);
    EXPECT_EQ(Inside, -1);
    EXPECT_EQ(Manager.State(), TManagerState::Running);

    Manager.InstallUSBDeviceHooker(RecordDeviceCode);
    Manager.USBDevice(0);
    EXPECT_EQ(Host().DeviceCodes, std::vector<std::int32_t>{0});
    // The refusal holds only during the callback: once it has returned, the same call succeeds.
    EXPECT_EQ(Manager.UnInitDevice(), 1);
}

// A lost device ends the engine's service of every camera: no setting is
// reported as made and no frame is handed out, not even from inside the
// host's device callback, and a waiting fetch does not wait.
TEST_F(ManagerInit, AfterADeviceIsLostEverySettingAndFetchRefuses) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    TCamera &Cam = *Manager.Camera(1);
    Deliver(1, 1, 5);
    // Shows that a fetch works before the loss, so the null results further down come from the
    // loss and not from a missing frame.
    ASSERT_NE(Manager.FrameReadyCamera(1, false), nullptr);

    // Static, so that the hook below can reach the camera without a capture; a lambda with
    // captures does not convert to a plain function pointer.
    static TCamera *Lost = nullptr;
    Lost = &Cam;
    // The host sets an exposure from inside its device callback.
    Manager.InstallUSBDeviceHooker([](std::int32_t Code) {
        RecordDeviceCode(Code);
        RecordDeviceCode(Lost->SetExposureTime(20000));
    });
    Manager.USBDevice(0);
    // The 0 is the device code and the -1 the refused exposure, both written by the same recorder.
    // The loss must therefore be in force before the host is told of it.
    ASSERT_EQ(Host().DeviceCodes, (std::vector<std::int32_t>{0, -1}));

    std::uint8_t Inputs = 0;
    // Taken after the loss, so that any call a refused setter still sends shows up as a longer
    // list.
    const std::size_t Sent = Link.Calls.size();
    const std::vector<std::pair<const char *, std::function<std::int32_t()>>> Setters{
        {"exposure", [&] { return Cam.SetExposureTime(20000); }},
        {"work mode", [&] { return ToC(Cam.SetWorkMode(1)); }},
        {"GPIO config", [&] { return ToC(Cam.SetGPIOConfig(3)); }},
        {"GPIO in/out", [&] { return ToC(Cam.SetGPIOInOut(3, &Inputs)); }},
        {"soft trigger", [&] { return ToC(Cam.SoftTrigger()); }},
        {"averaging", [&] { return ToC(Cam.SetAverageFrameNum(2)); }},
        {"active", [&] { return ToC(Manager.SetActiveStatus(1, true)); }},
        {"all active", [&] { return ToC(Manager.SetActiveStatus(AllDevices, true)); }},
    };
    for (const auto &[What, Set] : Setters) EXPECT_EQ(Set(), -1) << What;
    EXPECT_EQ(Link.Calls.size(), Sent) << "nothing sent";
    // The refused value of 2 must not be stored either.
    EXPECT_EQ(Cam.AverageFrameNum(), 1);

    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr);
    // Asking to wait must return at once, because no frame can come any more; the nap count below
    // proves it.
    EXPECT_EQ(Manager.FrameReadyCamera(1, true), nullptr);
    EXPECT_EQ(Link.Naps, 0) << "nothing to wait for";
    Deliver(1, 1, 5);
    EXPECT_EQ(Manager.FrameReadyCamera(1, false), nullptr) << "a frame still queued is dropped";
}

TEST_F(ManagerInit, ExposureIsLimitedAndRoundedToTheStep) {
    ASSERT_EQ(Open({Spectrometer, {"LYN-1024", "S2"}}), 2);
    ASSERT_EQ(Manager.SetActiveStatus(AllDevices, true), 1);
    // Each case gives the camera, the exposure asked for and the one set, which is also the return
    // value. Values are rounded down to the step: 123456 becomes 123400, not the nearer 123500.
    // Values outside the range go to its end, and both upper ends are 65535 steps, of 100 for
    // camera 1 and of 10 for camera 2.
    const struct {
        std::int32_t Dev, Asked, Set;
    } Cases[] = {
        {1, 123456, 123400}, {1, 50, 100}, {1, 2000000000, 6553500},
        {2, 12345, 12340},   {2, 1, 40},   {2, 2000000000, 655350},
    };
    for (const auto &c : Cases) {
        EXPECT_EQ(Manager.Camera(c.Dev)->SetExposureTime(c.Asked), c.Set) << c.Asked;
        EXPECT_EQ(Manager.Camera(c.Dev)->Exposure(), c.Set);
    }
    Link.SetterResult = -3;
    // The engine's -3 comes back as -1, and the camera keeps the value of its last successful
    // case.
    EXPECT_EQ(Manager.Camera(1)->SetExposureTime(1000), -1);
    EXPECT_EQ(Manager.Camera(1)->Exposure(), 6553500) << "kept";
}

TEST_F(ManagerInit, WorkModeIsStoredAsSent) {
    ASSERT_EQ(Open({Spectrometer}), 1);
    TCamera &Cam = *Manager.Camera(1);
    EXPECT_EQ(Cam.SetWorkMode(1), 1);
    EXPECT_EQ(Link.Calls.back(), "SetCameraWorkMode(1,1)");
    // A mode other than those known is not refused: 5 is sent as 0 and the call succeeds.
    EXPECT_EQ(Cam.SetWorkMode(5), 1);
    EXPECT_EQ(Link.Calls.back(), "SetCameraWorkMode(1,0)");
    // The exposure setter sends the stored mode again: continuous, not 5.
    Cam.SetExposureTime(1000);
    EXPECT_EQ(Link.Calls.back(), "SetCameraWorkMode(1,0)");
}

TEST_F(ManagerInit, GPIOAndSettersThatNeedAnActiveCamera) {
    ASSERT_EQ(Open({Spectrometer, Spectrometer}), 2);
    TCamera &Cam = *Manager.Camera(1);
    std::uint8_t Inputs = 0;
    EXPECT_EQ(Cam.SetGPIOConfig(0x0F), -1) << "inactive";
    EXPECT_EQ(Cam.SetWorkMode(1), -1);
    // Counted after the two refusals above, so the comparison covers SetGPIOInOut alone.
    const std::size_t Sent = Link.Calls.size();
    EXPECT_EQ(Cam.SetGPIOInOut(3, &Inputs), -1);
    EXPECT_EQ(Link.Calls.size(), Sent) << "nothing sent";

    ASSERT_EQ(Manager.SetActiveStatus(1, true), 1);
    Link.GPIOInputs = 0xA5;
    EXPECT_EQ(Cam.SetGPIOConfig(0x0F), 1);
    EXPECT_EQ(Link.Calls.back(), "SetGPIOConifg(1,15)");
    EXPECT_EQ(Cam.SetGPIOInOut(3, &Inputs), 1);
    EXPECT_EQ(Inputs, 0xA5);
    EXPECT_EQ(Cam.SetGPIOInOut(3, nullptr), -1);
    Link.SetterResult = -2;
    // The GPIO setter passes the engine's own code on, where the exposure setter turns a failure
    // into -1.
    EXPECT_EQ(Cam.SetGPIOConfig(1), -2);
}

} // namespace
