/*
 * Stands in for the camera engine: methods answer from the public fields a test sets, and most
 * pass through Log, which records the call as text and hands back the result. The EEPROM
 * exchanges, delivery passes and naps stay out of that log and are counted instead. Device numbers
 * start at 1, and the EEPROM contents live per device in one map.
 */
#include "fake_framegate.h"

#include <algorithm>
#include <cstring>

namespace quellan::test {
namespace {

// Args({1, 1200}) gives "(1,1200)". The 64-bit elements make byte arguments print as numbers, not
// characters.
std::string Args(std::initializer_list<std::int64_t> Values) {
    std::string Text;
    for (std::int64_t Value : Values) Text += (Text.empty() ? "" : ",") + std::to_string(Value);
    return "(" + Text + ")";
}

} // namespace

// A prefix can reach into the arguments: "SetGains(2," counts the calls for device 2 alone, while
// "SetG" takes in the GPIO setters too.
std::size_t FakeFramegate::Count(const std::string &Prefix) const {
    return static_cast<std::size_t>(std::count_if(
        Calls.begin(), Calls.end(), [&](const auto &Call) { return Call.starts_with(Prefix); }));
}

// Needs the full text, arguments included, as in "StartFrameGrab(1)".
bool FakeFramegate::Called(const std::string &Call) const {
    return std::find(Calls.begin(), Calls.end(), Call) != Calls.end();
}

std::int32_t FakeFramegate::Log(std::string Call, std::int32_t Result) {
    Calls.push_back(std::move(Call));
    return Result;
}

std::int32_t FakeFramegate::InitDevice() {
    return Log("InitDevice()", static_cast<std::int32_t>(Devices.size()));
}

std::int32_t FakeFramegate::UnInitDevice() { return Log("UnInitDevice()", 0); }

// An unknown device leaves both buffers untouched, while one that doesn't answer leaves them as
// empty strings. Each buffer must hold 15 bytes.
std::int32_t FakeFramegate::GetModuleNoSerialNo(std::int32_t Dev, char *ModuleNo, char *SerialNo) {
    if (!Known(Dev)) return Log("GetModuleNoSerialNo" + Args({Dev}), -1);
    const Device &Found = Devices[static_cast<std::size_t>(Dev - 1)];
    std::memset(ModuleNo, 0, 15);
    std::memset(SerialNo, 0, 15);
    if (!Found.Answers) return Log("GetModuleNoSerialNo" + Args({Dev}), -2);
    // copy writes no terminator; stopping at 14 characters keeps the last zeroed byte as one.
    Found.ModuleNo.copy(ModuleNo, 14);
    Found.SerialNo.copy(SerialNo, 14);
    return Log("GetModuleNoSerialNo" + Args({Dev}), 1);
}

std::int32_t FakeFramegate::AddDeviceToWorkingSet(std::int32_t Dev) {
    return Log("AddDeviceToWorkingSet" + Args({Dev}), Known(Dev) ? 1 : -1);
}

// A refused activation is logged like any other, so a test can see that it was tried.
std::int32_t FakeFramegate::ActiveDeviceInWorkingSet(std::int32_t Dev, std::int32_t Active) {
    const bool Refused = !Known(Dev) || RefuseActivation.contains(Dev);
    return Log("ActiveDeviceInWorkingSet" + Args({Dev, Active}), Refused ? -1 : 1);
}

// Keeps the hooker where a test can call it to deliver a frame itself.
std::int32_t FakeFramegate::InstallFrameHooker(std::int32_t FrameType, TCameraFrameHooker Hooker) {
    FrameHooker = Hooker;
    return Log("InstallFrameHooker" + Args({FrameType}), 1);
}

std::int32_t FakeFramegate::InstallUSBDeviceHooker(TCameraUSBDeviceHooker) {
    return Log("InstallUSBDeviceHooker()", 1);
}

std::int32_t FakeFramegate::StartCameraEngine(std::int32_t WindowHandle) {
    return Log("StartCameraEngine" + Args({WindowHandle}), EngineStartResult);
}

std::int32_t FakeFramegate::StopCameraEngine() { return Log("StopCameraEngine()", 1); }

std::int32_t FakeFramegate::StartFrameGrab(std::int32_t FrameCount) {
    return Log("StartFrameGrab" + Args({FrameCount}), 1);
}

std::int32_t FakeFramegate::EngineInUse() { return InUse; }

std::int32_t FakeFramegate::StartFreshFrameGrab(std::int32_t FrameCount) {
    return Log("StartFreshFrameGrab" + Args({FrameCount}), 1);
}

std::int32_t FakeFramegate::StopFrameGrab() { return Log("StopFrameGrab()", 1); }

std::int32_t FakeFramegate::ManualEnableCallBack() {
    // Counted before the callback runs, so the callback sees the number of its own pass, 1 for the
    // first.
    ++DeliveryPasses;
    // Calling an empty std::function would throw, so a test that sets none gets a plain pass.
    if (OnDeliveryPass) OnDeliveryPass();
    return 1;
}

// Like the setters below, this logs the call whatever SetterResult is and doesn't check the device
// number.
std::int32_t FakeFramegate::SetBitMode(std::int32_t Dev, std::int32_t Bits) {
    return Log("SetBitMode" + Args({Dev, Bits}), SetterResult);
}

std::int32_t FakeFramegate::SetCameraWorkMode(std::int32_t Dev, std::int32_t Mode) {
    return Log("SetCameraWorkMode" + Args({Dev, Mode}), SetterResult);
}

std::int32_t FakeFramegate::SetExposureTime(std::int32_t Dev, std::int32_t Exposure,
                                            std::uint8_t Store) {
    return Log("SetExposureTime" + Args({Dev, Exposure, Store}), SetterResult);
}

std::int32_t FakeFramegate::SetGains(std::int32_t Dev, std::int32_t Red, std::int32_t Green,
                                     std::int32_t Blue) {
    return Log("SetGains" + Args({Dev, Red, Green, Blue}), SetterResult);
}

std::int32_t FakeFramegate::SetFrameTime(std::int32_t Dev, std::int32_t FrameTime) {
    return Log("SetFrameTime" + Args({Dev, FrameTime}), SetterResult);
}

std::int32_t FakeFramegate::SetSoftTrigger(std::int32_t Dev) {
    return Log("SetSoftTrigger" + Args({Dev}), SetterResult);
}

std::int32_t FakeFramegate::SetOBDarkCompensation(std::int32_t Dev, std::int32_t On) {
    return Log("SetOBDarkCompensation" + Args({Dev, On}), SetterResult);
}

std::int32_t FakeFramegate::SetGPIOConifg(std::int32_t Dev, std::uint8_t Config) {
    return Log("SetGPIOConifg" + Args({Dev, Config}), SetterResult);
}

std::int32_t FakeFramegate::SetGPIOInOut(std::int32_t Dev, std::uint8_t Outputs,
                                         std::uint8_t *Inputs) {
    // On any other result the caller's byte stays as it was.
    if (SetterResult == 1) *Inputs = GPIOInputs;
    return Log("SetGPIOInOut" + Args({Dev, Outputs}), SetterResult);
}

// The first use of a number creates its memory, and later calls return the same bytes. It doesn't
// ask whether the device is in Devices, so a test may fill the memory beforehand. The reference
// stays valid as other devices are added, since map entries don't move.
std::vector<std::uint8_t> &FakeFramegate::Eeprom(std::int32_t Dev) {
    auto [Memory, Added] = Eeproms_.try_emplace(Dev);
    if (Added) Memory->second.assign(0x10000, 0xFF);
    return Memory->second;
}

std::int32_t FakeFramegate::EepromRefusal(std::int32_t Dev, std::int32_t Address,
                                          std::int32_t Count, const void *Data) const {
    if (!Known(Dev) || !Data) return -1;
    // The end may touch 0x10000 but not pass it: 16 bytes at 0xFFF0 go through, 17 are refused.
    if (Count < 1 || Count > 32 || Address < 0x3100 || Address + Count > 0x10000) return -3;
    return 0;
}

// Refused exchanges aren't counted, but those failing through FailEepromRead are, so EepromReads
// includes failed attempts. Success returns the byte count, not 1.
std::int32_t FakeFramegate::ReadPhysicalEeprom(std::int32_t Dev, std::int32_t Address,
                                               std::int32_t Count, std::uint8_t *Data) {
    if (const std::int32_t Refused = EepromRefusal(Dev, Address, Count, Data)) return Refused;
    ++EepromReads[Dev];
    // Matches the start address only: an entry for 0x4000 doesn't fail a read from 0x3FF0 that
    // runs across it.
    if (FailEepromRead.contains({Dev, Address})) return -4;
    std::copy_n(Eeprom(Dev).begin() + Address, Count, Data);
    return Count;
}

std::int32_t FakeFramegate::WritePhysicalEeprom(std::int32_t Dev, std::int32_t Address,
                                                std::int32_t Count, const std::uint8_t *Data) {
    if (const std::int32_t Refused = EepromRefusal(Dev, Address, Count, Data)) return Refused;
    ++EepromWrites[Dev];
    // Leaves before the copy, so a failed write changes nothing in the memory.
    if (FailEepromWrite.contains({Dev, Address})) return -4;
    std::copy_n(Data, Count, Eeprom(Dev).begin() + Address);
    return Count;
}

// Returns at once, so waits cost a test no time; only the latest length is kept.
void FakeFramegate::Nap(std::chrono::milliseconds Time) {
    ++Naps;
    LastNap = Time;
}

} // namespace quellan::test
