// libquellan.so shows its hosts exactly the KVLYN_ functions of kvlyn.h.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "kvlyn.h"

namespace {

// Compares two views of the built library: the functions the header declares, with their
// addresses, and the dynamic symbols that nm reads from the file. The macro makes the text and the
// address from one token, so the two cannot disagree and a misspelt name does not compile. The
// test first traces each address back to the file it was loaded from, then compares the two sets
// of names.
#define EXPORT(Name)                                                                               \
    { #Name, reinterpret_cast < const void *>(&Name) }

// Every function the header declares; taking its address checks the name.
const std::pair<const char *, const void *> Declared[] = {
    EXPORT(KVLYN_InitDevice),
    EXPORT(KVLYN_UnInitDevice),
    EXPORT(KVLYN_DeviceInUse),
    EXPORT(KVLYN_InstallDeviceFrameHooker),
    EXPORT(KVLYN_InstallUSBDeviceHooker),
    EXPORT(KVLYN_InstallMsgHooker),
    EXPORT(KVLYN_StartFrameGrab),
    EXPORT(KVLYN_StartFreshFrameGrab),
    EXPORT(KVLYN_StopFrameGrab),
    EXPORT(KVLYN_GetDeviceModuleNoSerialNo),
    EXPORT(KVLYN_GetDeviceProperty),
    EXPORT(KVLYN_GetDeviceType),
    EXPORT(KVLYN_GetDeviceExposureTimeProperty),
    EXPORT(KVLYN_GetDeviceCCDSize),
    EXPORT(KVLYN_SetDeviceActiveStatus),
    EXPORT(KVLYN_SetDeviceAverageFrameNum),
    EXPORT(KVLYN_SetDeviceWorkMode),
    EXPORT(KVLYN_SetDeviceSoftTrigger),
    EXPORT(KVLYN_SetDeviceExposureTime),
    EXPORT(KVLYN_SetDeviceGPIOConfig),
    EXPORT(KVLYN_SetDeviceGPIOInOut),
    EXPORT(KVLYN_GetDeviceCalibrationReport),
    EXPORT(KVLYN_GetDeviceCalibrationNotes),
    EXPORT(KVLYN_GetDeviceSpectrometerWavCalPara),
    EXPORT(KVLYN_GetDeviceSpectrometerETCCalPara),
    EXPORT(KVLYN_GetDeviceSpectrometerRRCCalPara),
    EXPORT(KVLYN_GetDeviceSpectrometerAICCalPara),
    EXPORT(KVLYN_GetDeviceSpectrometerAutoDarkStatus),
    EXPORT(KVLYN_SetDeviceSpectrometerAutoDarkStatus),
    EXPORT(KVLYN_GetDeviceSpectrometerETCStatus),
    EXPORT(KVLYN_SetDeviceSpectrometerETCStatus),
    EXPORT(KVLYN_GetDeviceSpectrometerRRCStatus),
    EXPORT(KVLYN_SetDeviceSpectrometerRRCStatus),
    EXPORT(KVLYN_SetDeviceSpectrometerDarkData),
    EXPORT(KVLYN_SetDeviceSpectrometerSoftBlackLevel),
    EXPORT(KVLYN_SaveDeviceSpectrometerWavCalPara),
    EXPORT(KVLYN_SaveDeviceSpectrometerETCCalPara),
    EXPORT(KVLYN_SaveDeviceSpectrometerETCCalData),
    EXPORT(KVLYN_SaveDeviceSpectrometerETCCalibration),
    EXPORT(KVLYN_SaveDeviceSpectrometerRRCCalPara),
    EXPORT(KVLYN_SaveDeviceSpectrometerAICCalPara),
    EXPORT(KVLYN_GetDeviceSpectrometerFrameData),
    EXPORT(KVLYN_GetDeviceSpectrometerFrameDataEx),
    EXPORT(KVLYN_GetDeviceSpectrometerFrameDataProperty),
    EXPORT(KVLYN_GetDeviceSpectrometerCIE1931Coords),
    EXPORT(KVLYN_GetDeviceSpectrometerCIE1976Coords),
    EXPORT(KVLYN_GetDeviceSpectrometerCCT),
    EXPORT(KVLYN_GetDeviceSpectrometerCRIs),
    EXPORT(KVLYN_GetDeviceSpectrometerCIEPara),
};

// The file of the loaded object whose code holds Address.
std::filesystem::path LoadedFileOf(const void *Address) {
    Dl_info Info{};
    // dladdr reports failure by returning 0. The empty path returned then is equivalent to no
    // file, so the check of that function fails instead of passing unnoticed.
    if (::dladdr(Address, &Info) == 0 || Info.dli_fname == nullptr) return {};
    return Info.dli_fname;
}

// The names of the dynamic symbols the library defines.
std::set<std::string> DefinedDynamicSymbols(const std::string &Library) {
    const std::string Command = "nm -D --defined-only '" + Library + "'";
    // pclose as the deleter closes the pipe and waits for nm on every way out, and is not called
    // when popen gave null. The exit status is not looked at: an nm that fails prints no symbols,
    // and an empty set cannot equal the expected one.
    std::unique_ptr<FILE, int (*)(FILE *)> Pipe(::popen(Command.c_str(), "r"), ::pclose);
    std::set<std::string> Names;
    if (!Pipe) return Names;
    char Line[512];
    while (std::fgets(Line, sizeof Line, Pipe.get())) {
        std::istringstream Fields(Line);
        std::string Address, Kind, Name;
        // A defined symbol comes as value, kind and name, so "00001139 T KVLYN_InitDevice" yields
        // its third field. Lines with fewer fields are skipped.
        if (Fields >> Address >> Kind >> Name) Names.insert(Name);
    }
    return Names;
}

TEST(Exports, ExactlyTheFortyEightFunctions) {
    std::set<std::string> Expected;
    for (const auto &[Name, Address] : Declared) {
        // The host's call lands in the library itself.
        std::error_code Error;
        // Compares the files themselves, not their spelling, so a symbolic link to the library
        // still matches. With the error code a missing path gives false rather than an exception.
        EXPECT_TRUE(std::filesystem::equivalent(LoadedFileOf(Address), QUELLAN_LIBRARY, Error))
            << Name << " lies in " << LoadedFileOf(Address);
        Expected.insert(Name);
    }
    // A function listed twice in the table collapses in the set and shows up here as a count below
    // 48. Adding a function to the header means changing the table and this number together.
    ASSERT_EQ(Expected.size(), 48u);
    // Equality works both ways: a declared function that is not exported fails, and so does a
    // helper symbol that leaks out.
    EXPECT_EQ(DefinedDynamicSymbols(QUELLAN_LIBRARY), Expected);
}

} // namespace
