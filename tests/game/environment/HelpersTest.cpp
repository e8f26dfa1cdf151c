// The small helpers: timed removals, the self-stopping music object, the frame-rate label,
// the spine-aiming rig and the gaze-walking test routine.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "engine/terrain/Terrain.h"
#include "engine/ui/Text.h"
#include "game/environment/ActionMusic.h"
#include "game/environment/ComboTest.h"
#include "game/environment/Destroy.h"
#include "game/environment/DestroyObject.h"
#include "game/environment/FPSDisplay.h"
#include "game/environment/FootStepControls.h"
#include "game/environment/TimedDestroy.h"
#include "game/environment/testscript.h"
#include "game/player/PlayerControl.h"

namespace {

using namespace engine;

// Runs the world in frames of 0.02 s until `seconds` of game time have passed.
void RunTo(World& w, double seconds) {
    while (w.time().time + 1e-9 < seconds) w.Tick(0.02f);
}

// One row of the removal table. `attach` adds and sets up the component under test, so a single
// loop can drive three unrelated component types.
struct RemovalCase {
    const char* name;
    std::function<void(GameObject&)> attach;
    double removedAt;  // seconds after the first frame
};

// Each case gets a fresh world, so no timer or object named Doomed carries over from the case
// before.
TEST(Removal, TheThreeTimersRemoveTheirObjectOnTime) {
    const RemovalCase cases[] = {
        {"TimedDestroy, default 1 s", [](GameObject& o) { o.AddComponent<game::TimedDestroy>(); },
         1},
        {"TimedDestroy, 0.3 s",
         [](GameObject& o) { o.AddComponent<game::TimedDestroy>().destroyTime = 0.3f; }, 0.3},
        {"Destroy, 0.5 s",
         [](GameObject& o) { o.AddComponent<game::Destroy>().TimeDestroy = 0.5f; }, 0.5},
        {"DestroyObject without particles ignores MaxTimeParticle",
         [](GameObject& o) {
             auto& d = o.AddComponent<game::DestroyObject>();
             // With particles the two times add up. If MaxTimeParticle counted here too, removal
             // would come at 0.1 + 0.5 = 0.6 s and the object would still be found at the last
             // check, 0.54 s after the start.
             d.TimeDestroy = 0.5f;
             d.MaxTimeParticle = 0.1f;
         },
         0.5},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        GameObject& o = w.CreateObject("Doomed");
        c.attach(o);
        // The first frame runs before the clock is read because the delays are measured from that
        // frame, not from the creation of the object.
        w.Tick(0.02f);
        const double start = w.time().time;
        // The two checks stand two frames either side of the due time. For 0.3 s the object must
        // be there 0.26 s after the start and gone by 0.34 s, which leaves room for a frame of
        // rounding.
        RunTo(w, start + c.removedAt - 0.04);
        EXPECT_NE(w.Find("Doomed"), nullptr);
        RunTo(w, start + c.removedAt + 0.04);
        EXPECT_EQ(w.Find("Doomed"), nullptr);
    }
}

// With particles, the effect runs MaxTimeParticle seconds, stops emitting, and goes
// TimeDestroy seconds after that.
TEST(Removal, AParticleEffectStopsFirstThenGoes) {
    World w;
    GameObject& effect = w.CreateObject("Effect");
    GameObject& sparks = w.CreateObject("Sparks", &effect.transform());
    ParticleSystem& particles = sparks.AddComponent<ParticleSystem>();
    auto& d = effect.AddComponent<game::DestroyObject>();
    d.isParticle = true;
    d.MaxTimeParticle = 1;
    d.TimeDestroy = 0.5f;
    d.Particle = &sparks;
    RunTo(w, 0.96);
    EXPECT_TRUE(particles.isEmitting());
    RunTo(w, 1.04);
    EXPECT_FALSE(particles.isEmitting());
    // Removal is due at 1 + 0.5 = 1.5 s. Finding the effect at 1.46 s shows that TimeDestroy runs
    // from the end of emission, since counted from the start it would be over at 0.5 s.
    RunTo(w, 1.46);
    EXPECT_NE(w.Find("Effect"), nullptr);
    RunTo(w, 1.56);
    EXPECT_EQ(w.Find("Effect"), nullptr);
}

TEST(ActionMusic, SwitchesOffOnceItsSoundHasEnded) {
    World w;
    w.Service<AudioSystem>().UseDevice(std::make_unique<SilentDevice>());
    GameObject& music = w.CreateObject("Music");
    auto clip = std::make_shared<AudioClip>();
    clip->name = "ambush";
    clip->sampleRate = 1000;
    clip->channels = 1;
    // 500 samples of one channel at 1000 a second last 0.5 s, so the checks at 0.4 s and 0.6 s
    // fall on either side of the end.
    clip->samples.assign(500, 0);  // half a second
    AudioSource& source = music.AddComponent<AudioSource>();
    source.clip = AudioClipRef(clip);
    // The sound has to be running before the first frame. ActionMusic switches its object off as
    // soon as it finds the source silent, as the last part of this test shows.
    source.Play();
    music.AddComponent<game::ActionMusic>();
    RunTo(w, 0.4);
    EXPECT_TRUE(music.activeSelf());
    RunTo(w, 0.6);
    EXPECT_FALSE(music.activeSelf());

    // Without this, activating the object could start the clip again and keep it on. With it the
    // source stays silent, and one frame is enough to switch the object off.
    source.playOnAwake = false;  // switched on again without its sound
    music.SetActive(true);
    w.Tick(0.02f);
    EXPECT_FALSE(music.activeSelf());
}

// Two floor zones, kinds 2 and 1, ten units apart, and a body that walks between them.
TEST(FootStepControls, TheLastZoneThePlayerWasInSetsTheFloorKind) {
    World w;
    GameObject& camera = w.CreateObject("Main Camera");
    auto& arms = camera.AddComponent<game::PlayerControl>();
    arms.SetEnabled(false);  // only its floor kind is looked at
    for (int kind : {2, 1}) {
        GameObject& zone = w.CreateObject("Zone" + std::to_string(kind));
        // The boxes are 4 wide, so kind 2 covers x from -2 to 2 and kind 1 covers x from 8 to 12.
        zone.transform().SetPosition({kind == 2 ? 0.f : 10.f, 0, 0});
        zone.AddComponent<BoxCollider>().size = glm::vec3(4);
        zone.RequireComponent<BoxCollider>().SetTrigger(true);
        zone.AddComponent<game::FootStepControls>().FloorZoneType = kind;
    }
    auto body = [&](const char* name, const char* tag) -> GameObject& {
        GameObject& o = w.CreateObject(name);
        o.SetTag(tag);
        // Both bodies wait 50 units above the zones, so nothing is inside a zone until the test
        // moves it there.
        o.transform().SetPosition({0, 50, 0});
        o.AddComponent<BoxCollider>();
        auto& rb = o.AddComponent<Rigidbody>();
        // Kinematic and without gravity, a body stays exactly where the test puts it.
        rb.isKinematic = true;
        rb.useGravity = false;
        return o;
    };
    GameObject& player = body("Body", "Player");
    GameObject& stranger = body("Stranger", "Untagged");
    w.RunFrames(2);

    // This is inside the zone of kind 1, so a zone that ignored the tag would set the kind to 1.
    stranger.transform().SetPosition({10, 0, 0});
    w.RunFrames(3);
    EXPECT_EQ(arms.FloorZoneType, 0);  // only the player's body counts

    player.transform().SetPosition({0, 0, 0});
    w.RunFrames(3);
    EXPECT_EQ(arms.FloorZoneType, 2);
    // The kind is cleared by hand while the player stands still. Only a zone that keeps writing
    // during the stay can bring back the 2; one that wrote on entry alone would leave 0.
    arms.FloorZoneType = 0;
    w.RunFrames(2);  // told again in every step while inside
    EXPECT_EQ(arms.FloorZoneType, 2);

    // Leaving a zone does not reset the kind: outside both boxes the last value, 2, stays until
    // another zone overwrites it.
    player.transform().SetPosition({5, 0, 0});  // between the zones
    w.RunFrames(3);
    EXPECT_EQ(arms.FloorZoneType, 2);
    player.transform().SetPosition({10, 0, 0});
    w.RunFrames(3);
    EXPECT_EQ(arms.FloorZoneType, 1);
}

TEST(FPSDisplay, ShowsTheWholeFramesPerSecondOfTheUnscaledFrame) {
    struct Case {
        float frame;
        int rate;
    };
    // The rate is the whole part of 1 / frame: 1 / 0.03 = 33.3 gives 33 and 1 / 0.07 = 14.3 gives
    // 14. The last row gives 2 only if the full 0.5 s is used, as a clamped, shorter frame would
    // give a higher rate.
    const Case cases[] = {{0.03f, 33}, {0.07f, 14}, {0.02f, 50}, {0.5f, 2}};  // 0.5 s is clamped
    World w;
    GameObject& hud = w.CreateObject("Hud");
    Text& label = hud.AddComponent<Text>();
    auto& fps = hud.AddComponent<game::FPSDisplay>();
    fps.display_Text = &label;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        w.Tick(c.frame);
        EXPECT_EQ(fps.avgFrameRate, c.rate);
        EXPECT_EQ(label.text, std::to_string(c.rate) + " FPS");
    }
    // This relies on the 0.5 s case being last in the table, which leaves 2 as the rate to keep.
    // Dividing by this frame's length would have no usable result.
    w.Tick(0);  // a frame of no time keeps the last rate
    EXPECT_EQ(fps.avgFrameRate, 2);
}

// The rig turns its body toward the target of the arms' gait, upright, and gives the lower
// spine that target's angles.
TEST(ComboTest, AimsAtTheTargetOfTheCurrentGait) {
    struct Case {
        int gait;
        float yaw;
    };
    // The gait is the index into `target`, and the yaw is the direction of that target from the
    // body at the origin: +z is 0, +x is 90 and -x is 270 degrees.
    const Case cases[] = {{0, 0}, {1, 90}, {2, 270}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gait);
        World w;
        GameObject& camera = w.CreateObject("Main Camera");
        auto& arms = camera.AddComponent<game::PlayerControl>();
        arms.SetEnabled(false);  // its gait is set by hand here
        arms.stateAnim = c.gait;
        GameObject& body = w.CreateObject("Body");
        GameObject& spine = w.CreateObject("LowerSpine", &body.transform());
        auto& rig = w.CreateObject("Rig").AddComponent<game::ComboTest>();
        rig.Parent = &body;
        rig.MainCamera = &camera;
        rig.lowerSpine = &spine;
        // The third target is 3 units up, so a body that aimed straight at it would tilt. The zero
        // pitch expected below shows that height is left out of the turn.
        const glm::vec3 spots[] = {{0, 0, 5}, {5, 0, 0}, {-5, 3, 0}};
        for (int i = 0; i < 3; ++i) {
            GameObject& t = w.CreateObject("Target" + std::to_string(i));
            t.transform().SetPosition(spots[i]);
            // The pitches 10, 20 and 30 differ per target, so the spine's pitch tells which target
            // was used.
            t.transform().SetEulerAngles({10.f * float(i + 1), 20, 0});
            rig.target.push_back(&t);
        }
        // One frame is enough because the turn fraction, 0.02 x 100 = 2, is beyond a full turn to
        // the target.
        w.Tick(0.02f);  // 0.02 x 100 turns the whole way
        EXPECT_EQ(rig.state, c.gait);
        glm::vec3 e = body.transform().eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3);
        EXPECT_NEAR(std::fmod(e.y - c.yaw + 360.f, 360.f), 0, 1e-2);
        glm::vec3 spineAngles = spine.transform().eulerAngles();
        EXPECT_NEAR(spineAngles.x, 10.f * float(c.gait + 1), 1e-2);
        EXPECT_NEAR(spineAngles.y, 20, 1e-2);
    }
}

TEST(testscript, StepsAlongTheViewAt1Point7AboveTheGround) {
    World w;
    GameObject& ground = w.CreateObject("Ground");
    // The terrain extends from its corner, so this offset puts the origin, where the player
    // stands, in the middle of the 100 by 100 ground.
    ground.transform().SetPosition({-50, 0, -50});
    Terrain& terrain = ground.AddComponent<Terrain>();
    terrain.SetSize({100, 10, 100});
    // Heights are fractions of the terrain's height: 0.5 x 10 puts flat ground at y = 5, and 1.7
    // above it is the 6.7 expected below.
    terrain.SetHeights(2, {0.5f, 0.5f, 0.5f, 0.5f});
    GameObject& body = w.CreateObject("Player");
    GameObject& camera = w.CreateObject("Main Camera");
    camera.transform().SetEulerAngles({60, 0, 0});  // looking down: half the ground speed
    w.CreateObject("CameraPointer").transform().SetPosition({0, 0, 10});
    auto& walk = w.CreateObject("Walker").AddComponent<game::testscript>();
    // A frame has to pass before the click, as the step is scaled by the frame length of 0.02 s.
    w.Tick(0.02f);
    walk.OnClick();
    glm::vec3 p = body.transform().position();
    EXPECT_NEAR(p.y, 6.7f, 1e-4);
    // The step is speed 4 x 0.02 s x cos 60 = 0.04 units along z. The downward part of the view is
    // dropped and the ground sets the height.
    EXPECT_NEAR(p.z, 4 * 0.02f * 0.5f, 1e-5);
    EXPECT_NEAR(p.x, 0, 1e-6);
}

}  // namespace
