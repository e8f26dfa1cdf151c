/*
 * Sets up one play of the level and handles the ways out of it. Start settles the movement mode,
 * keeps one rig, and only then looks up that rig's panels and switches the headset on. The first
 * closing of the objectives panel starts the delayed release of the level's contents. The exits to
 * another scene each ask for an ad before loading, and a failed ad lookup does not stop them.
 */
#include "game/level/StageManager.h"

#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/foundation/SettingsKeys.h"
#include "game/level/Headset.h"

namespace game {

StageManager& FindStageManager(engine::World& world) {
    // The name is searched for on each call; PowerUp, which needs the controller after every
    // frame, keeps the result instead.
    engine::GameObject* o = world.Find("StageManager");
    if (!o) throw engine::SceneFault("no active object named \"StageManager\"");
    return o->RequireComponent<StageManager>();
}

engine::GameObject& ActivePlayerOf(engine::World& world) {
    return FindStageManager(world).ActivePlayer.Require();
}

void StageManager::Describe(engine::Type<StageManager>& t) {
    t.field("Player", &StageManager::Player);
    t.field("FirstPersonPlayer", &StageManager::FirstPersonPlayer);
    t.field("Objectives", &StageManager::Objectives);
    t.field("VRMovementCanvas", &StageManager::VRMovementCanvas);
    t.field("BirdController1", &StageManager::BirdController1);
    t.field("BirdController2", &StageManager::BirdController2);
    t.field("ActivePlayer", &StageManager::ActivePlayer);
    t.field("ZombieContainer", &StageManager::ZombieContainer);
    t.field("Thunder", &StageManager::Thunder);
    t.field("KeyZones", &StageManager::KeyZones);
    t.field("AdManager", &StageManager::AdManager);
    t.field("Infos", &StageManager::Infos);
    t.field("debug", &StageManager::debug);
    t.field("moveModeDebug", &StageManager::moveModeDebug);
    t.method("CloseObjective", &StageManager::CloseObjective);
    t.method("DisableInfo", &StageManager::DisableInfo);
    t.method("RestartLevel", &StageManager::RestartLevel);
    t.method("MainLevel", &StageManager::MainLevel);
    t.method("ExtraLifeForAd", &StageManager::ExtraLifeForAd);
    t.method("backToMainMenu", &StageManager::backToMainMenu);
    t.method("EnableVR", &StageManager::EnableVR);
    t.method("DisableVR", &StageManager::DisableVR);
    // CloseObjective() starts this sequence by its string. LoadDevice() needs no entry here,
    // because its sequence is passed to StartSequence() directly.
    t.sequence("FireTheRest", &StageManager::FireTheRest);
    t.looksUp("AdMobInterstitial");
}

void StageManager::Start() {
    int mode = moveModeDebug;
    // Zero means no override: the stored mode is read, which is 1 until something is written.
    if (mode == 0) {
        Log("GAME MOVE MODE !!!!!!!!!!!!!");
        mode = Read(world().settings(), keys::MoveMode);
    }
    // Only 1 keeps the gaze rig; a stored 0 or 3 would lead to the joystick rig just as 2 does.
    if (mode == 1)
        KeepRig(Player, FirstPersonPlayer, BirdController2);
    else
        KeepRig(FirstPersonPlayer, Player, BirdController1);
    // Both lookups go through ActivePlayer, so they must follow KeepRig(), and each rig needs
    // children with these names.
    VRMovementCanvas = &ActivePlayer->transform().Require("VRMovementCanvas").gameObject();
    Objectives = &ActivePlayer->transform().Require("Objectives").gameObject();
    EnableVR();
}

// The dropped rig is switched off before it goes at the end of the frame, so behaviours
// starting in this same frame never find its camera or body by name.
void StageManager::KeepRig(engine::ObjectRef& keep, engine::ObjectRef& drop,
                           engine::ObjectRef& dropBirds) {
    // A rig or bird controller that is unset or already gone is skipped, whereas the rig to keep
    // must exist.
    for (engine::ObjectRef* gone : {&drop, &dropBirds}) {
        if (engine::GameObject* o = gone->get()) {
            o->SetActive(false);
            world().Destroy(*o);
        }
    }
    keep->SetActive(true);
    ActivePlayer = keep;
}

void StageManager::Update() {
    if (world().Service<engine::Input>().GetKeyDown("escape")) backToMainMenu();
}

// The child "Start" goes off along with the panel, so an info point that reopens the panel later
// does not show it again.
void StageManager::CloseObjective() {
    Log("closing objective");
    Objectives->transform().Require("Start").gameObject().SetActive(false);
    Objectives->SetActive(false);
    // Later closings, such as after an info point, end here, so the release is started only once.
    if (!gameStarting_) return;
    gameStarting_ = false;
    VRMovementCanvas->SetActive(true);
    StartSequence("FireTheRest");
}

void StageManager::DisableInfo(std::string what) {
    // A name that finds no object is ignored, so a button may ask for a message that is already
    // hidden.
    if (engine::GameObject* info = world().Find(what)) info->SetActive(false);
}

void StageManager::RestartLevel() {
    Log("Restarting level !!!!!!!!!!!!");
    // Asked for before the load, because the placement is looked up by name in the current world.
    AskForInterstitial();
    world().LoadScene("CountrySide");
}

void StageManager::MainLevel() {
    AskForInterstitial();
    world().LoadScene("start");
}

void StageManager::backToMainMenu() {
    // The device is asked for within this call, ahead of the scene load; MainLevel() opens the
    // same scene without touching the headset.
    DisableVR();
    AskForInterstitial();
    world().LoadScene("start");
}

void StageManager::EnableVR() {
    StartSequence(LoadDevice("cardboard", true));
}

void StageManager::DisableVR() {
    StartSequence(LoadDevice("", false));
}

// Not a coroutine itself: it hands on the sequence made by SwitchHeadset(), which the caller must
// start.
engine::Sequence StageManager::LoadDevice(std::string newDevice, bool enable) {
    return SwitchHeadset(world(), std::move(newDevice), enable);
}

engine::Sequence StageManager::FireTheRest() {
    co_await engine::Seconds(1);
    // In debug mode the zombies, key zones and info points stay as the scene has them.
    if (debug) {
        Log("debug mode");
        co_return;
    }
    ZombieContainer->SetActive(true);
    KeyZones->SetActive(true);
    Infos->SetActive(true);
}

// The placement is known only by its registered name, so the level builds without the ads.
// A scene without it is reported, and the player still leaves: an exit that silently does
// nothing would trap them in the level.
void StageManager::AskForInterstitial() {
    engine::GameObject* placement = world().Find("AdMobInterstitial");
    // Each lookup runs only if the one before succeeded, so a missing object, component or method
    // all leave `fire` null and end in the same report.
    engine::Component* ad = placement ? placement->GetComponent("AdMobInterstitial") : nullptr;
    const engine::MethodInfo* fire = ad ? ad->type().Method("fireInterstitial") : nullptr;
    if (!fire) {
        world().ReportFault(this, "interstitial",
                            "no AdMobInterstitial.fireInterstitial on an active object named "
                            "\"AdMobInterstitial\"");
        return;
    }
    world().Guard(*ad, "fireInterstitial", [&] { fire->call(*ad, engine::Arg{}); });
}

}  // namespace game
