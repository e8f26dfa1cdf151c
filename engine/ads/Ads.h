// The world's ads SDK: the one the placements call, and the device's identifier that names
// the phone as a test device. It starts with the local house-ads service; a phone build or a
// test swaps in another SDK with Use(). Once a frame, after the behaviours' update, the SDK
// gets its main-thread turn and due events reach their placements.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/ads/AdsSdk.h"
#include "engine/core/World.h"

namespace engine {

class Ads : public Subsystem {
  public:
    explicit Ads(World& world);
    ~Ads() override;

    AdsSdk& sdk() { return *sdk_; }
    void Use(std::unique_ptr<AdsSdk> sdk);

    // The device's unique identifier: on a desktop, made once and kept in the data folder
    // (DefaultDataDir() unless SetDataDir named another).
    const std::string& deviceUniqueIdentifier();
    void SetDataDir(std::string dir);

    int order() const override { return 50; }
    // The ads go on over a paused game: a full-screen ad counts down and closes on its touch.
    bool RunsWhilePaused() const override { return true; }
    // Pumps the SDK, then pauses the world while a full-screen ad covers it (and lets it go on
    // once the ad has closed).
    void AdvanceFrame(float dt) override;

  private:
    std::unique_ptr<AdsSdk> sdk_;
    std::optional<std::string> dataDir_;
    std::string deviceId_;
    bool pausing_ = false;  // the world is paused because of an ad
};

}  // namespace engine
