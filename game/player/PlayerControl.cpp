/*
 * Drives the arms and the body once per frame in a fixed order: requests, then movement, then
 * gait. TakeRequests turns flags into immediate effects or into sequences that run on over later
 * frames. Those sequences feed back through the same fields: Reloaded clears DontMove, and two of
 * the scripted actions set changeMusic for TakeRequests to pick up.
 */
#include "game/player/PlayerControl.h"

#include <string>

#include "engine/anim/Animation.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneFault.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/player/Shooting.h"

namespace game {

using engine::Seconds;
using engine::Sequence;

namespace {

// Entry `i` of a scene-filled list; a list too short for the rule is a fault of the scene.
template <class T>
const T& Entry(const std::vector<T>& list, int i, const char* field) {
    if (i < 0 || size_t(i) >= list.size())
        throw engine::SceneFault(std::string(field) + " has no entry " + std::to_string(i));
    return list[size_t(i)];
}

// Both ends are inclusive and last is cut to the list, so callers may pass size() to mean up to
// the end. A list that ends before first activates nothing.
void ActivateFrom(const std::vector<engine::ObjectRef>& list, size_t first, size_t last) {
    for (size_t i = first; i <= last && i < list.size(); ++i) list[i]->SetActive(true);
}

}  // namespace

void ArmsControl::Describe(engine::Type<ArmsControl>& t) {
    t.field("speed", &ArmsControl::speed);
    t.field("Player", &ArmsControl::Player);
    t.field("FlashLight", &ArmsControl::FlashLight);
    t.field("Footsteps", &ArmsControl::Footsteps);
    t.field("audioTime", &ArmsControl::audioTime);
    t.field("FloorZoneType", &ArmsControl::FloorZoneType);
    t.field("AnimatedObject", &ArmsControl::AnimatedObject);
    t.field("run", &ArmsControl::run);
    t.field("fl", &ArmsControl::fl);
    t.field("changeMusic", &ArmsControl::changeMusic);
    t.field("reload", &ArmsControl::reload);
    t.field("DontMove", &ArmsControl::DontMove);
    t.field("PlayerKick", &ArmsControl::PlayerKick);
    t.field("nextAction", &ArmsControl::nextAction);
    t.field("MusicBackgrounds", &ArmsControl::MusicBackgrounds);
    t.field("PlayerKickSound", &ArmsControl::PlayerKickSound);
    t.field("MainBackgroundAudio", &ArmsControl::MainBackgroundAudio);
    t.field("HitEffectObject", &ArmsControl::HitEffectObject);
    t.field("DoorHolder", &ArmsControl::DoorHolder);
    t.field("CapBoardHolder", &ArmsControl::CapBoardHolder);
    t.field("Copter", &ArmsControl::Copter);
    t.field("idx_mus", &ArmsControl::idx_mus);
    t.field("ActionNum", &ArmsControl::ActionNum);
    t.field("stateAnim", &ArmsControl::stateAnim);
    t.field("ZombieGroupSelection", &ArmsControl::ZombieGroupSelection);
    t.field("ActionBottles", &ArmsControl::ActionBottles);
}

void ArmsControl::Update() {
    // Comes before the DontMove test so that kicks, music and the flashlight still work during a
    // reload, and so that a reload request stops the body in the same frame.
    TakeRequests();
    if (DontMove) return;
    auto& input = world().Service<engine::Input>();
    float horizontal = input.GetAxis("Horizontal");
    float vertical = input.GetAxis("Vertical");
    float dt = world().time().deltaTime;
    Move(horizontal, vertical, dt);
    Gait(horizontal, vertical, dt);
}

void ArmsControl::TakeRequests() {
    if (reload) {
        DontMove = true;
        auto& arms = AnimatedObject->RequireComponent<engine::Animation>();
        arms.Stop();
        arms.CrossFade("ReloadingM4");
        StartSequence(Reloaded());
        reload = false;
    }
    if (nextAction) {
        // The number is passed by value, so ActionNum may change while the sequence runs without
        // redirecting it.
        StartSequence(PlayAction(ActionNum));
        nextAction = false;
    }
    if (PlayerKick) {
        MainBackgroundAudio->RequireComponent<engine::AudioSource>().PlayOneShot(PlayerKickSound,
                                                                                 0.5f);
        HitEffectObject->RequireComponent<engine::Animation>().Play();
        PlayerKick = false;
    }
    if (changeMusic) {
        auto& music = MainBackgroundAudio->RequireComponent<engine::AudioSource>();
        music.Stop();
        // idx_mus is read only now, so it must be in place before changeMusic is raised; an index
        // outside the list throws.
        music.clip = Entry(MusicBackgrounds, idx_mus, "MusicBackgrounds");
        music.Play();
        changeMusic = false;
    }
    if (world().Service<engine::Input>().GetKeyDown("f")) {
        fl = !fl;
        FlashLight->SetActive(fl);
    }
}

// The arms' own axes, vertical part included; `speed` is what the previous frame's gait left.
void ArmsControl::Move(float horizontal, float vertical, float dt) {
    const engine::Transform& arms = AnimatedObject->transform();
    engine::Transform& body = Player->transform();
    body.SetPosition(body.position() + arms.right() * horizontal * speed * dt);
    // Starts from the position just written, so the two axes add up: at speed 5 and a 0.02 s
    // frame, full pushes on both move the body 0.1 along each.
    body.SetPosition(body.position() + arms.forward() * vertical * speed * dt);
}

void ArmsControl::Gait(float horizontal, float vertical, float dt) {
    auto& arms = AnimatedObject->RequireComponent<engine::Animation>();
    // Standing still returns before the keys, the speed and the step timer are touched, so run,
    // speed and audioTime carry over to the next movement.
    if (horizontal == 0 && vertical == 0) {
        stateAnim = 0;
        arms.CrossFade("Idle");
        return;
    }
    auto& input = world().Service<engine::Input>();
    if (input.GetKey("left shift"))
        run = true;
    else if (input.GetKeyUp("left shift"))
        run = false;  // released while moving: walk from this frame

    stateAnim = run ? 2 : 1;
    speed = run ? kRunSpeed : kWalkSpeed;
    const char* clip = run ? "Run" : "Walk";
    // The vertical axis comes last, so its direction wins when both are pushed.
    for (float axis : {horizontal, vertical}) {
        if (axis == 0) continue;
        // Only the sign of the axis counts: even a slight backward push sets the clip's speed to
        // -1, which plays it in reverse.
        arms.RequireState(clip).speed = axis > 0 ? 1.f : -1.f;
        arms.CrossFade(clip);
    }
    audioTime += dt;
    // With 0.02 s frames a walking step sounds on the 33rd frame and a running one on the 15th.
    // Breaking into a run with 0.4 s already counted sounds a step at once, since 0.4 is past
    // 0.29.
    if (audioTime >= (run ? kRunStepInterval : kWalkStepInterval)) Footstep();
}

void ArmsControl::Footstep() {
    // Reset before the floor test, so an unknown floor also waits a full interval before the next
    // try.
    audioTime = 0;
    if (FloorZoneType < 0 || FloorZoneType > 3) return;  // an unknown floor is silent
    RequireComponent<engine::AudioSource>().PlayOneShot(
        Entry(Footsteps, FloorZoneType, "Footsteps"), 0.7f);
}

Sequence ArmsControl::Reloaded() {
    co_await Seconds(kReloadSeconds);
    // Comes before DontMove is cleared, so the body is released only once the gun is filled; if
    // the gun is missing this throws and DontMove stays set.
    RefillGun();
    DontMove = false;
}

void ArmsControl::RefillGun() {
    Shooting* gun = Player->GetComponent<Shooting>();
    if (!gun) throw engine::SceneFault("no Shooting gun on \"" + Player->path() + "\"");
    // Added to what is left in the gun rather than set: 20 remaining bullets become 120.
    gun->BulletsCount += kReloadBullets;
    gun->capacity -= gun->BulletsCount;
}

Sequence ArmsControl::PlayAction(int n) {
    // This wait comes before n is looked at, so a number other than 1, 2 or 3 waits and then ends
    // without effect.
    co_await Seconds(5);
    if (n == 1)
        co_await DoorAction();
    else if (n == 2)
        co_await BottlesAction();
    else if (n == 3)
        co_await CopterAction();
}

// Counted from the start of PlayAction, the zombie group and the door start at 5 + 2 = 7 s.
Sequence ArmsControl::DoorAction() {
    co_await Seconds(2);
    Entry(ZombieGroupSelection, 0, "ZombieGroupSelection")->SetActive(true);
    DoorHolder->RequireComponent<engine::Animation>().Play();
}

// Counted from the start of PlayAction, the bottle entries from 1 on act at 5 s, entry 0 and the
// music at 9 s, CapBoardHolder at 12 s, zombie group 1 at 15 s and groups 2 to 6 at 20 s.
// ActionBottles needs at least two entries.
Sequence ArmsControl::BottlesAction() {
    Entry(ActionBottles, 1, "ActionBottles")->RequireComponent<engine::Animator>().SetEnabled(true);
    ActivateFrom(ActionBottles, 2, ActionBottles.size());
    co_await Seconds(4);
    engine::GameObject& bottle = *Entry(ActionBottles, 0, "ActionBottles");
    bottle.SetActive(true);
    world().Destroy(bottle, 9);
    // TakeRequests reads this index when it sees changeMusic, so the two are set together with no
    // wait between them.
    idx_mus = 1;
    changeMusic = true;
    co_await Seconds(3);
    CapBoardHolder->RequireComponent<engine::Animation>().Play();
    co_await Seconds(3);
    Entry(ZombieGroupSelection, 1, "ZombieGroupSelection")->SetActive(true);
    co_await Seconds(5);
    // Called only for its bounds check: ActivateFrom would quietly stop at the end of a short
    // list.
    Entry(ZombieGroupSelection, 6, "ZombieGroupSelection");  // the groups 2 to 6 must exist
    ActivateFrom(ZombieGroupSelection, 2, 6);
}

// Counted from the start of PlayAction, zombie group 7 appears at 7 s, the music changes at 12 s,
// the groups from 8 on follow at 19 s and Copter at 26 s.
Sequence ArmsControl::CopterAction() {
    co_await Seconds(2);
    Entry(ZombieGroupSelection, 7, "ZombieGroupSelection")->SetActive(true);
    co_await Seconds(5);
    idx_mus = 1;
    changeMusic = true;
    co_await Seconds(7);
    // Unlike group 7, the groups from 8 on are optional: a list of eight entries activates none
    // here.
    ActivateFrom(ZombieGroupSelection, 8, ZombieGroupSelection.size());
    co_await Seconds(7);
    Copter->SetActive(true);
}

}  // namespace game
