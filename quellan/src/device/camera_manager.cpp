/*
 * Takes the engine through the states Closed, Opened and Running and hands its frames to the
 * cameras. InitDevice builds the camera list from the devices the engine reports, installs the two
 * callbacks and starts the engine; UnInitDevice stops the engine before it closes it and frees the
 * cameras. Frames come in through DeviceFrame, and a waiting FrameReadyCamera drives that delivery
 * itself from the host's call. CallbackDepth_ is above zero while a callback runs and makes
 * UnInitDevice refuse, so no camera is freed beneath its own frame.
 */
#include "camera_manager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

#include "host_calls.h"
#include "model_parser.h"

namespace quellan {
namespace {

// The text of an identity buffer up to its first NUL, without the blanks and
// control characters around it.
std::string IdentityText(const std::array<char, 16> &Buffer) {
    // The length is bounded by the buffer size, so 16 characters without a NUL are still read
    // within the array.
    std::string_view Text(Buffer.data(), ::strnlen(Buffer.data(), Buffer.size()));
    // Compared as unsigned, so that bytes above 127 are kept where char is signed instead of
    // counting as below a blank.
    const auto Outside = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!Text.empty() && Outside(Text.front())) Text.remove_prefix(1);
    while (!Text.empty() && Outside(Text.back())) Text.remove_suffix(1);
    return std::string(Text);
}

constexpr auto WaitRoundTime = std::chrono::milliseconds(2);

} // namespace

std::int64_t FrameWaitRounds(std::int32_t Exposure, std::int32_t AverageFrameNum) {
    // An Exposure of 500000 with 2 averaged frames gives 500 x 2 x 6 = 6000 rounds, about 12 s of
    // 2 ms naps; 20000 with 1 frame is raised to 100 and gives 600.
    return std::max<std::int64_t>(Exposure / 1000, 100) * AverageFrameNum * 6;
}

TCameraManager::TCameraManager(Framegate &Link, TCameraFrameHooker FrameCallback,
                               TCameraUSBDeviceHooker DeviceCallback)
    : Link_(Link), FrameCallback_(FrameCallback), DeviceCallback_(DeviceCallback) {}

TCameraManager::~TCameraManager() {
    try {
        UnInitDevice();
    } catch (...) {}
}

TCamera *TCameraManager::Camera(std::int32_t Dev) {
    if (Dev < 1 || Dev > Count()) return nullptr;
    return Cameras_[static_cast<std::size_t>(Dev - 1)].get();
}

bool TCameraManager::OpenAppData() {
    std::error_code Error;
    const std::filesystem::path Base = std::filesystem::current_path(Error);
    if (Error) return false;
    AppDataDir_ = Base / "AppData";
    std::filesystem::create_directories(AppDataDir_, Error);
    // An existing folder makes create_directories return false without an error, so the error code
    // and the folder test decide, not its result.
    return !Error && std::filesystem::is_directory(AppDataDir_, Error);
}

void TCameraManager::AddCameras(std::int32_t Found) {
    // The engine refuses device numbers above eight.
    for (std::int32_t DeviceNo = 1; DeviceNo <= std::min(Found, MaxCameras); ++DeviceNo) {
        std::array<char, 16> ModuleBuffer{};
        std::array<char, 16> SerialBuffer{};
        if (EngineResult(Link_.GetModuleNoSerialNo(DeviceNo, ModuleBuffer.data(),
                                                   SerialBuffer.data())) != Success)
            continue;
        std::string ModuleNo = IdentityText(ModuleBuffer);
        if (!IsSupportedModel(ModuleNo)) continue;
        TDeviceInfo Info{ModuleNo, ModuleNameOf(ModuleNo), IdentityText(SerialBuffer), DeviceNo};
        // Skipped devices leave no gap in the host's indexes: when device 1 is unsupported, device
        // 2 becomes camera 1 but keeps DeviceNo 2 for engine calls.
        Cameras_.push_back(
            std::make_unique<TCamera>(Count() + 1, AppDataDir_, std::move(Info), Link_));
    }
}

std::int32_t TCameraManager::InitDevice(std::int32_t ParentHandle) {
    ParentHandle_ = ParentHandle;
    if (State_ != TManagerState::Closed) return Failure;
    Cameras_.clear();
    // Made when first needed rather than at load, so that a folder that
    // cannot be made is a result the host sees.
    if (!OpenAppData()) return Failure;

    const std::int32_t Found = Link_.InitDevice();
    InUseElsewhere_ = Found == 0 && Link_.EngineInUse() == 1;
    State_ = TManagerState::Opened;
    try {
        AddCameras(Found);
    } catch (...) {
        // The engine is already open here, so it is closed again and the state set back; otherwise
        // the next InitDevice would be refused.
        Cameras_.clear();
        Link_.UnInitDevice();
        State_ = TManagerState::Closed;
        return Failure;
    }
    // Without a usable camera the state stays Opened, so UnInitDevice has to run before another
    // InitDevice can succeed.
    if (Cameras_.empty()) return 0;

    for (const auto &Cam : Cameras_) Cam->AddToWorkingSet();
    Link_.InstallFrameHooker(FrameType_, FrameCallback_);
    Link_.InstallUSBDeviceHooker(DeviceCallback_);
    StartEngine();
    SetActiveStatus(AllDevices, true);
    if (Running()) {
        for (const auto &Cam : Cameras_) {
            Cam->ApplySettings();
            Link_.SetBitMode(Cam->DeviceNo(), BitMode_);
        }
    }
    // With several devices the host activates the ones it uses.
    if (Count() > 1) SetActiveStatus(AllDevices, false);
    return Count();
}

TResult TCameraManager::UnInitDevice() {
    if (CallbackDepth_ > 0) return Failure;
    // StopEngine leaves the state at Opened, so a running manager also passes through the block
    // below.
    if (Running()) StopEngine();
    if (State_ == TManagerState::Opened) {
        Link_.UnInitDevice();
        State_ = TManagerState::Closed;
        SharedFrames_.fill(nullptr);
        Cameras_.clear();
    }
    return Success;
}

TResult TCameraManager::StartEngine() {
    const TResult Result = EngineResult(Link_.StartCameraEngine(ParentHandle_));
    if (Result == Success) {
        State_ = TManagerState::Running;
        for (const auto &Cam : Cameras_) Cam->SetEngineRunning(true);
    }
    return Result;
}

TResult TCameraManager::StopEngine() {
    if (!Running()) return Success;
    const TResult Result = EngineResult(Link_.StopCameraEngine());
    // The state drops to Opened even when the engine reports a failed stop; only the result tells
    // the caller.
    State_ = TManagerState::Opened;
    for (const auto &Cam : Cameras_) Cam->SetEngineRunning(false);
    return Result;
}

TResult TCameraManager::SetActiveStatus(std::int32_t Dev, bool On) {
    if (Dev != AllDevices) {
        TCamera *Cam = Camera(Dev);
        return Cam && Running() ? Cam->SetActive(On) : Failure;
    }
    if (!Running()) return Failure;
    TResult Result = Success;
    for (const auto &Cam : Cameras_) {
        const TResult Switched = Cam->SetActive(On);
        // Keeps the first failure but still switches the remaining cameras: Success, Failure,
        // Success returns Failure with the third one switched.
        if (Result == Success) Result = Switched;
    }
    return Result;
}

TResult TCameraManager::StartFrameGrab(std::int32_t Mode, bool Fresh) {
    if (Mode == ContinuousGrab) SingleShot_ = false;
    if (Mode == 1) SingleShot_ = true;
    for (const auto &Cam : Cameras_) Cam->ResetForGrab();
    return EngineResult(Fresh ? Link_.StartFreshFrameGrab(ContinuousGrab)
                              : Link_.StartFrameGrab(ContinuousGrab));
}

TCamera *TCameraManager::FrameReadyCamera(std::int32_t Dev, bool Wait) {
    TCamera *Cam = Camera(Dev);
    if (!Cam) return nullptr;
    if (Wait) {
        std::int64_t Rounds = FrameWaitRounds(Cam->Exposure(), Cam->AverageFrameNum());
        // Frames delivered here run the callbacks, which cannot free the camera.
        for (; !Cam->FrameReady() && !Cam->Lost() && Rounds > 0; --Rounds) {
            Link_.Nap(WaitRoundTime);
            // Delivery runs DeviceFrame or USBDevice on this thread before it returns, which is
            // how FrameReady and Lost can change between two rounds.
            Link_.ManualEnableCallBack();
        }
    }
    return Cam->FrameReady() ? Cam : nullptr;
}

bool TCameraManager::EveryActiveCameraReady() const {
    // Also true when no camera is active, so a single grab then stops at the first frame that
    // arrives.
    return std::all_of(Cameras_.begin(), Cameras_.end(),
                       [](const auto &Cam) { return !Cam->Active() || Cam->FrameReady(); });
}

void TCameraManager::DeviceFrame(std::int32_t Column, const TProcessedDataProperty *Attributes,
                                 const std::uint16_t *Data) {
    if (!Attributes) return;
    const TCallbackScope Scope(CallbackDepth_);
    // A single grab ends with the first frame after every active camera has
    // delivered; an inactive camera never delivers, so it does not count.
    if (SingleShot_ && EveryActiveCameraReady()) {
        // The check comes before the frame is handed on, so the frame that completes the last
        // average is still taken and the one that triggers the stop is dropped.
        Link_.StopFrameGrab();
        return;
    }
    // Matches the engine's device number, not the host's index, since the two differ once a device
    // was skipped; a frame from an unlisted device is ignored.
    const auto Owner = std::find_if(Cameras_.begin(), Cameras_.end(), [&](const auto &Cam) {
        return Cam->DeviceNo() == Attributes->CameraID;
    });
    if (Owner != Cameras_.end())
        (*Owner)->TakeFrame(Column, *Attributes, Data, MsgHooker_, SharedFrames_);
}

void TCameraManager::USBDevice(std::int32_t Code) {
    const TCallbackScope Scope(CallbackDepth_);
    for (const auto &Cam : Cameras_) Cam->MarkLost();
    CallHost(USBDeviceHooker_, Code);
}

} // namespace quellan
