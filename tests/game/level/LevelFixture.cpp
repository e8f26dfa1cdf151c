/*
 * Builds the level in code and gives tests handles to its parts. The constructor registers the
 * types and any stored move mode, then adds the scene builder and loads the scene, so the settings
 * are in place before the controller exists. The builder runs again at each load of "CountrySide"
 * and reads the options at that moment. Rebind then copies the controller's references into the
 * fixture, which is why a test that reloads the scene must call it again.
 */
#include "LevelFixture.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Types.h"
#include "game/level/KeyItems.h"

namespace level_test {

namespace {

// Only the "Start" message is left active in the panel. The rig itself ends inactive, so it is up
// to the controller to switch on the one in use.
engine::GameObject& Rig(engine::World& w, const char* name) {
    engine::GameObject& rig = w.CreateObject(name);
    engine::GameObject& objectives = w.CreateObject("Objectives", &rig.transform());
    w.CreateObject("Start", &objectives.transform());
    for (const char* message : {"FindBase", "Test", "BaseEntranceInfo"})
        w.CreateObject(message, &objectives.transform()).SetActive(false);
    engine::GameObject& counter = w.CreateObject("BaseEntranceCounter", &objectives.transform());
    counter.AddComponent<engine::RectTransform>().sizeDelta = {300, 80};
    w.CreateObject("Text", &counter.transform()).AddComponent<engine::Text>();
    counter.SetActive(false);
    w.CreateObject("VRMovementCanvas", &rig.transform()).SetActive(false);
    // The body that zones and pick-ups meet, and what the rig carries for the mission.
    rig.SetTag("Player");
    rig.AddComponent<engine::BoxCollider>().size = {1, 2, 1};
    rig.AddComponent<engine::Rigidbody>().isKinematic = true;
    rig.AddComponent<game::KeyItems>();
    rig.SetActive(false);
    return rig;
}

}  // namespace

LevelFixture::LevelFixture(LevelOptions opts, int storedMoveMode) : options(opts) {
    // The stand-in takes the placement's name before the game's own types are registered.
    world.types().Add<FakeInterstitial>("AdMobInterstitial");
    game::RegisterTypes(world.types());
    // Zero means that nothing is stored: the setting stays absent instead of being written as 0.
    if (storedMoveMode != 0) world.settings().SetInt("MoveMode", storedMoveMode);
    world.AddScene("start", [](engine::World&) {});
    world.AddScene("CountrySide", [this](engine::World& w) {
        if (options.placement) w.CreateObject("AdMobInterstitial").AddComponent<FakeInterstitial>();
        auto& s = w.CreateObject("StageManager").AddComponent<game::StageManager>();
        s.Player = &Rig(w, "Player");
        s.FirstPersonPlayer = &Rig(w, "FirstPersonPlayer");
        s.BirdController1 = &w.CreateObject("BirdController1");
        s.BirdController2 = &w.CreateObject("BirdController2");
        for (auto [name, field] :
             {std::pair{"Zombies", &s.ZombieContainer}, std::pair{"KeyZones", &s.KeyZones},
              std::pair{"Infos", &s.Infos}}) {
            engine::GameObject& o = w.CreateObject(name);
            o.SetActive(false);
            *field = &o;
        }
        s.debug = options.debug;
        s.moveModeDebug = options.moveModeDebug;
    });
    world.LoadSceneNow("CountrySide");
    Rebind();
}

// Without a path this is the panel itself. A path may be nested, as in "BaseEntranceCounter/Text",
// and must name an existing child because the result is used unchecked.
engine::GameObject& LevelFixture::Panel(const char* path) const {
    engine::Transform* objectives = rig().transform().Find("Objectives");
    if (!path) return objectives->gameObject();
    return objectives->Find(path)->gameObject();
}

void LevelFixture::Rebind() {
    engine::GameObject* o = world.Find("StageManager");
    stage = o ? o->GetComponent<game::StageManager>() : nullptr;
    // In a scene without a controller, `stage` becomes null and the other references keep their
    // earlier values.
    if (!stage) return;
    gazeRig = stage->Player;
    joystickRig = stage->FirstPersonPlayer;
    birds1 = stage->BirdController1;
    birds2 = stage->BirdController2;
    zombies = stage->ZombieContainer;
    keyZones = stage->KeyZones;
    infos = stage->Infos;
}

}  // namespace level_test
