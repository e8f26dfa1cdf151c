#include "engine/ads/Ads.h"

#include "engine/ads/DeviceId.h"
#include "engine/ads/HouseAds.h"
#include "engine/store/SettingsStore.h"

namespace engine {

Ads::Ads(World& world) : Subsystem(world), sdk_(std::make_unique<HouseAds>(world)) {}

Ads::~Ads() = default;

void Ads::Use(std::unique_ptr<AdsSdk> sdk) {
    if (sdk) sdk_ = std::move(sdk);
}

void Ads::SetDataDir(std::string dir) {
    dataDir_ = std::move(dir);
    deviceId_.clear();
}

const std::string& Ads::deviceUniqueIdentifier() {
    if (deviceId_.empty())
        deviceId_ = LoadOrMakeDeviceId(dataDir_ ? *dataDir_ : DefaultDataDir(), world().log());
    return deviceId_;
}

// The frame's own time, not the clamped one: an ad's timers run on the wall clock.
void Ads::AdvanceFrame(float /*dt*/) {
    sdk_->Pump(world().time().unscaledDeltaTime);
    const bool covered = sdk_->CoversScreen();
    if (covered != pausing_) {
        pausing_ = covered;
        world().SetPaused(covered);
    }
}

}  // namespace engine
