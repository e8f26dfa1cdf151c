// ZombieLogic: start-up, the order of the per-frame steps, and the steps every kind shares
// (targets, waking, the groan loop, the pose draw, the chase and the gaits). The strikes
// live in ZombieStrikes.cpp, the death in ZombieDeath.cpp.
#include "game/zombies/ZombieLogic.h"

#include <glm/geometric.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsScene.h"
#include "game/level/StageManager.h"
#include "game/player/CameraShake.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLife.h"

namespace game {

using engine::ObjectRef;

void ZombieLogic::Describe(engine::Type<ZombieLogic>& t) {
    t.field("agent", &ZombieLogic::agent);
    t.field("target", &ZombieLogic::target);
    t.field("ActivePlayer", &ZombieLogic::ActivePlayer);
    t.field("FakeTarget", &ZombieLogic::FakeTarget);
    t.field("anim", &ZombieLogic::anim);
    t.field("HandItem", &ZombieLogic::HandItem);
    t.field("HandItems", &ZombieLogic::HandItems);
    t.field("itemID", &ZombieLogic::itemID);
    t.field("IDPose", &ZombieLogic::IDPose);
    t.field("IDAttack", &ZombieLogic::IDAttack);
    t.field("Cap", &ZombieLogic::Cap);
    t.field("life", &ZombieLogic::life);
    t.field("free", &ZombieLogic::free);
    t.field("firstAction", &ZombieLogic::firstAction);
    t.field("walkingVoice", &ZombieLogic::walkingVoice);
    t.field("Waiting", &ZombieLogic::Waiting);
    t.field("DeathCap", &ZombieLogic::DeathCap);
    t.field("SledgeHammer", &ZombieLogic::SledgeHammer);
    t.field("Epileptic", &ZombieLogic::Epileptic);
    t.field("Bottle", &ZombieLogic::Bottle);
    t.field("ActivateActionAfterFirst", &ZombieLogic::ActivateActionAfterFirst);
    t.field("Impact", &ZombieLogic::Impact);
    t.field("RandomMoves", &ZombieLogic::RandomMoves);
    t.field("BottleStanding", &ZombieLogic::BottleStanding);
    t.field("Stopped", &ZombieLogic::Stopped);
    t.field("changeStand", &ZombieLogic::changeStand);
    t.field("BigZombie", &ZombieLogic::BigZombie);
    t.field("resetShake", &ZombieLogic::resetShake);
    t.field("Dead", &ZombieLogic::Dead);
    t.field("BottleMesh", &ZombieLogic::BottleMesh);
    t.field("LookHolder", &ZombieLogic::LookHolder);
    t.field("HeadHolder", &ZombieLogic::HeadHolder);
    t.field("SFX", &ZombieLogic::SFX);
    t.field("ChannelSFX_1", &ZombieLogic::ChannelSFX_1);
    t.field("ChannelSFX_2", &ZombieLogic::ChannelSFX_2);
    t.field("MainCam", &ZombieLogic::MainCam);
    t.field("ThunderSource", &ZombieLogic::ThunderSource);
    t.field("EpicAxeSource", &ZombieLogic::EpicAxeSource);
    t.field("ZombieVoices", &ZombieLogic::ZombieVoices);
    t.field("ZombieHurts", &ZombieLogic::ZombieHurts);
    t.field("KickColliders", &ZombieLogic::KickColliders);
    t.field("HitSwooshes", &ZombieLogic::HitSwooshes);
    t.field("ZombieFoot", &ZombieLogic::ZombieFoot);
    t.field("ZombieDead", &ZombieLogic::ZombieDead);
    t.field("SledgeImpact", &ZombieLogic::SledgeImpact);
    t.field("ThrowBottleTime", &ZombieLogic::ThrowBottleTime);
    t.field("ZombieColliders", &ZombieLogic::ZombieColliders);
    t.field("upperBody", &ZombieLogic::upperBody);
    t.field("freeze", &ZombieLogic::freeze);
    t.field("StageManager", &ZombieLogic::StageManager);
    t.sequence("ResetHitColliders", &ZombieLogic::ResetHitColliders);
    t.sequence("SwooshSounds", &ZombieLogic::SwooshSounds);
    t.sequence("HideBottleMesh", &ZombieLogic::HideBottleMesh);
    // The name is registered twice, as a sequence above and as a plain method here, so it can be
    // reached either way.
    t.method("HideBottleMesh", &ZombieLogic::StartHideBottleMesh);
    t.looksUp("SFX");
    t.looksUp("Main Camera");
    t.looksUp("FakeTarget");
    t.looksUp("StageManager");
    t.looksUpTag("Player");
}

namespace {

// Gives an empty list when nothing carries the tag; RefreshTargets then searches again in the next
// frame.
std::vector<ObjectRef> AllTagged(engine::World& world, std::string_view tag) {
    std::vector<engine::GameObject*> found;
    world.FindAllWithTag(tag, found);
    return {found.begin(), found.end()};
}

}  // namespace

void ZombieLogic::Start() {
    engine::World& w = world();
    SFX = w.Find("SFX");
    MainCam = w.Find("Main Camera");
    FakeTarget = w.Find("FakeTarget");
    // Update enters DeathStep only while this is set.
    Cap = true;
    Waiting = true;
    randomTimeVoice_ = float(w.random().Int(2, 4));
    // Throwers and the boss keep the targets the scene gives them.
    if (!BottleStanding && !BigZombie) target = AllTagged(w, "Player");
    agent = GetComponent<engine::NavAgent>();
    anim = GetComponent<engine::Animation>();
    if (BottleStanding && !Stopped) {
        engine::AnimationState& throwing = anim->RequireState("AttackBottle");
        // The throw gets its own layer and is limited to the upper body, so the legs can go on
        // with the running clip. A thrower that starts out `Stopped` needs no such mix.
        throwing.layer = 5;
        throwing.AddMixingTransform(upperBody->transform());
    }
    StageManager = w.Find("StageManager");
    // Room for this zombie's strike cycle (its two sequences and its two strike volumes), so
    // that a strike in a running level allocates nothing.
    w.sequences().Reserve(2);
    if (auto* physics = w.FindService<engine::PhysicsScene>())
        physics->ReserveColliders(KickColliders.size());
}

// The order matters. The target check comes first because Chase reads `target[0]` without a test,
// and the rig is looked up before the steps that read its health.
void ZombieLogic::Update() {
    const float dt = world().time().deltaTime;
    if (RefreshTargets()) return;
    LookUpPlayer();
    if (firstAction) Wake();
    // DeathStep returns true once it has destroyed this object, so nothing may touch a member
    // after that. Until then it returns false; its first call clears `free` and disables
    // ZombieLife, which would otherwise set it again, so the block below stays shut.
    if (life <= 0 && Cap && DeathStep()) return;
    if (free) {
        if (walkingVoice) VoiceLoop(dt);
        if (!Stopped) Chase(dt);
        if (BottleStanding && Stopped && !BigZombie) StandingThrowerStep(dt);
    }
    // Stands outside the `free` block, so it also runs on the frames in which the boss is dying;
    // BossStep tests `Dead` itself before it slams.
    if (BigZombie) BossStep(dt);
}

// True means the frame is used up. Only the first entry is tested, since it is the one Chase
// follows. A thrower or boss whose scene targets are empty, or whose first one is gone, gets the
// tagged ones here as well.
bool ZombieLogic::RefreshTargets() {
    if (!target.empty() && target[0]) return false;
    // The chased rig is gone (the controller destroys the rig not in use): look again, and
    // spend this frame on nothing else.
    target = AllTagged(world(), "Player");
    MainCam = world().Find("Main Camera");
    OwnShake().Cam = MainCam;
    return true;
}

void ZombieLogic::LookUpPlayer() {
    // The rig is kept until the reference goes empty, so the search by name runs only on frames
    // without one.
    if (ActivePlayer) return;
    engine::GameObject* stage = world().Find("StageManager");
    if (!stage) throw engine::SceneFault("no active object named \"StageManager\"");
    // The `game::` is needed because inside this class StageManager names the member field, not
    // the type.
    ActivePlayer = stage->RequireComponent<game::StageManager>().ActivePlayer;
}

// Runs once for each time `firstAction` is raised, which ZombieLife does on a dormant zombie's
// first hit.
void ZombieLogic::Wake() {
    agent->SetEnabled(true);
    firstAction = false;
    engine::AudioSource& voice = OwnVoice();
    voice.clip = Entry(ZombieVoices, 0, "ZombieVoices");
    voice.Stop();
    voice.volume = 0.75f;
    voice.maxDistance = 50;
    voice.loop = false;
    voice.Play();
    SourceOf(ThunderSource).Play();
    // Passes on the cleared flag: while ZombieLife's own `FirstAction` is set, it never frees the
    // zombie.
    RequireComponent<ZombieLife>().FirstAction = firstAction;
    ActivateActionAfterFirst = true;
}

void ZombieLogic::VoiceLoop(float dt) {
    changeTimeVoices_ += dt;
    if (changeTimeVoices_ < randomTimeVoice_) return;
    engine::World& w = world();
    const int last = int(ZombieVoices.size()) - 1;
    engine::AudioSource& voice = OwnVoice();
    // Entry 0 is the waking cry, so the draw starts at 1: with four voices it gives 1, 2 or 3.
    voice.clip = Entry(ZombieVoices, size_t(w.random().Int(1, last)), "ZombieVoices");
    voice.loop = true;
    voice.volume = 0.45f;
    voice.Play();
    // The clip loops, so a groan goes on until the next draw, 2, 3 or 4 s later, puts another in
    // its place.
    randomTimeVoice_ = float(w.random().Int(2, 4));
    changeTimeVoices_ = 0;
}

// Leaves `distance_` behind for the choice between strike and gait below, and for BossApproach,
// which runs later in the same frame.
void ZombieLogic::Chase(float dt) {
    const glm::vec3 self = transform().position();
    const glm::vec3 chased = target[0]->transform().position();
    agent->SetDestination(chased);
    distance_ = glm::distance(chased, self);
    if (ActivePlayer) {
        if (ActivePlayer->RequireComponent<PlayerHealth>().healthCount <= 0) {
            playerDead_ = true;
            const glm::vec3 decoy = FakeTarget->transform().position();
            // Replaces the destination set above. The distance is measured to the decoy as well,
            // so strikes and gaits go by the decoy once the player is dead.
            agent->SetDestination(decoy);
            distance_ = glm::distance(decoy, self);
        }
    } else {
        // A rise in health does not clear the flag here; an empty rig reference does.
        playerDead_ = false;
    }
    // With `HandItem` set the zombie still heads for its target, but it draws no pose, does not
    // strike and gets no gait.
    if (HandItem) return;
    if (RandomMoves && !BottleStanding) {
        if (Epileptic) Twitch();
        DrawPose(dt);
        // A strike takes the place of the gait, so within reach no footstep is counted and the
        // gait leaves the agent's speed alone.
        if (distance_ <= kStrikeReach)
            Strike();
        else
            Locomotion(dt);
    }
    // Serves the thrower while it is still moving; once `Stopped` is set, Update calls
    // StandingThrowerStep instead.
    if (BottleStanding && !Stopped && !BigZombie) RunningThrowerStep(dt);
}

void ZombieLogic::Twitch() {
    if (!twitchMixed_) {
        // The layer and the upper-body mask stay with the state: set them once, not per frame.
        engine::AnimationState& hit = anim->RequireState("Hit");
        hit.layer = 5;
        hit.AddMixingTransform(upperBody->transform());
        twitchMixed_ = true;
    }
    anim->Blend("Hit");
}

void ZombieLogic::DrawPose(float dt) {
    engine::Random& random = world().random();
    ChangePoseTime_ += dt;
    // The limit is drawn anew each frame, so the wait is not fixed. Below 2 s no draw lets it
    // pass, from 2 s only a draw of 2 does, from 3 s a 2 or a 3, and from 4 s every draw.
    const int draw = random.Int(2, 4);
    if (ChangePoseTime_ >= float(draw)) {
        // In GaitFor 0 is the walk and 1 the run; the same pose may come up twice in a row.
        IDPose = random.Int(0, 1);
        ChangePoseTime_ = 0;
    }
}

ZombieLogic::Kind ZombieLogic::StrikeKind() const {
    // Must be tested first, because a zombie with both flags would also match either of the single
    // tests below.
    if (SledgeHammer && Bottle) return Kind::Both;
    if (SledgeHammer) return Kind::SledgeHammer;
    if (Bottle) return Kind::Bottle;
    return Kind::Plain;
}

namespace {

// One row of the gait table: the footstep interval (0: no step), the agent's speed and
// acceleration (speed < 0: left as they are), the clip ("" for none) and whether the gait
// starts the groan loop.
struct Gait {
    float footstep;
    float speed;
    float acceleration;
    const char* clip;
    bool voice;
};

Gait GaitFor(int pose, bool sledgeHammer, bool bottle) {
    const bool both = sledgeHammer && bottle;
    if (pose == 0) {
        const char* clip = both ? "" : sledgeHammer ? "WalkAxe" : bottle ? "WalkBottle" : "Walk";
        // Only the walk asks for the groan loop. With a sledgehammer alone this row gives
        // "WalkAxe" at speed 1.5 and a step every 0.7 s.
        return {0.7f, 1.5f, 8, clip, true};
    }
    // These values make Locomotion skip each of its parts, so the agent keeps the speed and the
    // clip it had.
    if (both) return {0, -1, -1, "", false};
    if (sledgeHammer) return {0.7f, 5, 10, "WalkAxe", false};  // its run is a faster walk
    return {0.3f, 6, 10, bottle ? "RunBottle" : "Run", false};
}

}  // namespace

void ZombieLogic::Locomotion(float dt) {
    // `IDPose` is also a registered field, so it can hold another value until DrawPose first
    // draws; no gait applies then.
    if (IDPose != 0 && IDPose != 1) return;
    const Gait gait = GaitFor(IDPose, SledgeHammer, Bottle);
    if (gait.footstep > 0) Footstep(dt, gait.footstep);
    if (gait.speed >= 0) {
        agent->speed = gait.speed;
        agent->acceleration = gait.acceleration;
    }
    if (gait.clip[0]) anim->CrossFade(gait.clip);
    // Raised here and never lowered by a gait, so the groans that a walk starts go on through
    // later runs.
    if (gait.voice) walkingVoice = true;
}

void ZombieLogic::Footstep(float dt, float interval) {
    footStepTime_ += dt;
    // All gaits share the timer: after 0.5 s of walking, a change to the run, with its 0.3 s
    // interval, brings a step at once.
    if (footStepTime_ < interval) return;
    OwnVoice().PlayOneShot(ZombieFoot, 1);
    footStepTime_ = 0;
}

// Raises only the flag; density and decay stay as they were last set on the component, for
// instance by BossSlam.
void ZombieLogic::Shake() {
    OwnShake().Shaking = true;
}

// The shake component sits on the zombie itself, not on the camera; RefreshTargets points its
// `Cam` at the camera it finds.
CameraShake& ZombieLogic::OwnShake() {
    return RequireComponent<CameraShake>();
}

// The waking cry, groans, footsteps and death cry all go through this one source, so setting its
// clip, volume or loop affects what the other steps find there.
engine::AudioSource& ZombieLogic::OwnVoice() const {
    return RequireComponent<engine::AudioSource>();
}

engine::AudioSource& ZombieLogic::SourceOf(const ObjectRef& object) const {
    return object->RequireComponent<engine::AudioSource>();
}

}  // namespace game
