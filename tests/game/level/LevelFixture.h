// A small level built in code: the controller; both rigs with their objectives panel (its
// messages, the base-entrance hint and counter), movement canvas, a kinematic body tagged
// "Player" and their key items; the bird controllers, the containers that the release
// activates, and a stand-in for the interstitial placement that the leave operations call.
#pragma once

#include <string>

#include "engine/core/World.h"
#include "game/level/StageManager.h"

namespace level_test {

// Registered as "AdMobInterstitial" with its bindable "fireInterstitial", as the ads code
// is; it only logs each request.
class FakeInterstitial : public engine::Behaviour {
  public:
    static void Describe(engine::Type<FakeInterstitial>& t) {
        t.method("fireInterstitial", &FakeInterstitial::fireInterstitial);
    }
    void fireInterstitial() { Log("interstitial asked"); }
};

struct LevelOptions {
    int moveModeDebug = 0;
    bool debug = false;
    bool placement = true;  // the scene holds "AdMobInterstitial"
};

class LevelFixture {
  public:
    explicit LevelFixture(LevelOptions options = {}, int storedMoveMode = 0);

    engine::World world;
    LevelOptions options;
    engine::ObjectRef gazeRig, joystickRig, birds1, birds2, zombies, keyZones, infos;
    game::StageManager* stage = nullptr;

    // Looks the controller and the scene's objects up again (after a scene load).
    void Rebind();
    const engine::Log& log() { return world.log(); }
    // The rig in use (after the first frame) and a child of its objectives panel.
    engine::GameObject& rig() const { return stage->ActivePlayer.Require(); }
    engine::GameObject& Panel(const char* path = nullptr) const;
};

}  // namespace level_test
