// The device manager: finds the spectrometers through the engine, keeps up
// to eight cameras, starts and stops the engine and grabbing, and routes the
// engine's frames to the cameras. Everything runs on the host's thread; the
// engine calls back on that thread too, so nothing here is locked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "camera.h"
#include "ccdusb.h"
#include "framegate_link.h"
#include "kv_records.h"
#include "result.h"

namespace quellan {

enum class TManagerState : std::uint8_t { Closed, Opened, Running };

inline constexpr std::int32_t MaxCameras = 8;
// The device index that stands for every device.
inline constexpr std::int32_t AllDevices = 255;
inline constexpr std::int32_t ContinuousGrab = 0x8888;

// The delivery passes of a frame fetch that waits:
// max(Exposure div 1000, 100) x AverageFrameNum x 6, in 64 bits.
std::int64_t FrameWaitRounds(std::int32_t Exposure, std::int32_t AverageFrameNum);

class TCameraManager {
  public:
    // InitDevice installs FrameCallback and DeviceCallback in the engine:
    // they are to call DeviceFrame and USBDevice of this manager.
    TCameraManager(Framegate &Link, TCameraFrameHooker FrameCallback,
                   TCameraUSBDeviceHooker DeviceCallback);
    ~TCameraManager();
    TCameraManager(const TCameraManager &) = delete;
    TCameraManager &operator=(const TCameraManager &) = delete;

    // Finds the devices, makes AppData/ under the current directory and a
    // folder per camera, starts the engine and applies every camera's
    // settings. The camera count; Failure when not Closed or when a folder
    // cannot be made (everything is undone then, so a later call may succeed).
    std::int32_t InitDevice(std::int32_t ParentHandle);
    // Stops the engine and frees the cameras. Success; Failure from inside a
    // callback, which runs on a camera that this would free.
    TResult UnInitDevice();

    TManagerState State() const { return State_; }
    // Whether the last InitDevice found no device because another program
    // holds the engine.
    bool InUseElsewhere() const { return InUseElsewhere_; }
    bool Running() const { return State_ == TManagerState::Running; }
    std::int32_t Count() const { return static_cast<std::int32_t>(Cameras_.size()); }
    // Device index 1..Count; nullptr for any other.
    TCamera *Camera(std::int32_t Dev);
    const std::filesystem::path &AppDataDir() const { return AppDataDir_; }

    void InstallUSBDeviceHooker(TSpectrometerUSBDeviceHooker Hooker) { USBDeviceHooker_ = Hooker; }
    void InstallMsgHooker(TSpectrometerMsgHooker Hooker) { MsgHooker_ = Hooker; }

    // 1 single grab, ContinuousGrab continuous, anything else keeps the
    // mode; the engine always grabs continuously, and a single grab stops in
    // DeviceFrame. Fresh: only frames exposed from now on are averaged. The
    // engine's result.
    TResult StartFrameGrab(std::int32_t Mode, bool Fresh = false);
    TResult StopFrameGrab() { return EngineResult(Link_.StopFrameGrab()); }
    bool SingleShot() const { return SingleShot_; }

    // Dev or AllDevices; needs the running engine. For all devices: Success
    // when every one switched, else the first failing result.
    TResult SetActiveStatus(std::int32_t Dev, bool On);

    // Camera Dev when it has an averaged frame ready, else nullptr. With
    // Wait the engine delivers frames on this thread, every 2 ms, until one
    // completes, the engine loses a device or FrameWaitRounds passes have run.
    TCamera *FrameReadyCamera(std::int32_t Dev, bool Wait);

    // What the engine's frame and device-fault callbacks do. A device fault
    // ends the engine's service of every camera (MarkLost) before the host
    // hears of it.
    void DeviceFrame(std::int32_t Column, const TProcessedDataProperty *Attributes,
                     const std::uint16_t *Data);
    void USBDevice(std::int32_t Code);

  private:
    // Counts the callbacks in progress while it lives.
    class TCallbackScope {
      public:
        explicit TCallbackScope(int &Depth) : Depth_(++Depth) {}
        ~TCallbackScope() { --Depth_; }
        TCallbackScope(const TCallbackScope &) = delete;
        TCallbackScope &operator=(const TCallbackScope &) = delete;

      private:
        int &Depth_;
    };

    bool OpenAppData();
    void AddCameras(std::int32_t Found);
    TResult StartEngine();
    TResult StopEngine();
    bool EveryActiveCameraReady() const;

    Framegate &Link_;
    TCameraFrameHooker FrameCallback_;
    TCameraUSBDeviceHooker DeviceCallback_;

    std::int32_t ParentHandle_ = 0;
    std::filesystem::path AppDataDir_;
    TManagerState State_ = TManagerState::Closed;
    std::int32_t FrameType_ = 0;
    std::int32_t BitMode_ = 16;
    TSpectrometerUSBDeviceHooker USBDeviceHooker_ = nullptr;
    TSpectrometerMsgHooker MsgHooker_ = nullptr;
    bool SingleShot_ = true;
    bool InUseElsewhere_ = false;
    std::vector<std::unique_ptr<TCamera>> Cameras_;
    TFrameRecordSlots SharedFrames_{};
    int CallbackDepth_ = 0;
};

} // namespace quellan
