// The human-like bot's parts, each on its own: its head turns as a person's does (capped in
// speed and acceleration, a slight overshoot, a wandering aim, the same path for the same
// seed); it counts as seen only what lies inside the eye's view, which is half as wide in the
// headset, and what no wall hides; it turns to what it sees after a moment of reaction; it
// would stop walking for a zombie within a few seconds' walk and walk on only once it has been
// calm a while; and it goes out of its way for the pick-up it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/bot/Bot.h"
#include "app/bot/Human.h"
#include "app/bot/Perception.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Screen.h"
#include "engine/xr/XR.h"
#include "game/level/KeyItemAdd.h"
#include "game/level/KeyItems.h"
#include "game/level/PowerUp.h"
#include "game/player/MyShooting.h"
#include "game/player/PlayerHealth.h"
#include "game/zombies/ZombieLogic.h"

namespace {

using app::bot::HumanHead;

constexpr float kFrame = 1.f / 60.f;

// Where the head went on the way to a turn, frame by frame.
struct Path {
    std::vector<float> yaw, pitch, rate;
};

Path TurnFor(uint64_t seed, float wantYaw, float wantPitch, float seconds, float dt = kFrame) {
    HumanHead head(seed);
    Path p;
    float yaw = 0, pitch = 0;
    for (float t = 0; t < seconds; t += dt) {
        head.Step(&yaw, &pitch, wantYaw, wantPitch, dt);
        p.yaw.push_back(yaw);
        p.pitch.push_back(pitch);
        p.rate.push_back(head.rate());
    }
    return p;
}

struct Turn {
    float yaw, pitch;
};

class HeadTurns : public testing::TestWithParam<Turn> {};

// A turn of any size never goes faster than 180 degrees a second, starts and stops smoothly,
// passes its aim a little on the way (by half a degree or more, never by ten) and
// then rests within a few degrees of it, never quite still.
TEST_P(HeadTurns, AtMostHalfATurnASecondWithASlightOvershootAndAWanderingRest) {
    const Turn turn = GetParam();
    const Path p = TurnFor(7, turn.yaw, turn.pitch, 4);
    const float size = std::hypot(turn.yaw, turn.pitch);
    float overshoot = 0, peak = 0, jerkiest = 0;
    for (size_t i = 0; i < p.yaw.size(); ++i) {
        peak = std::max(peak, p.rate[i]);
        if (i > 0) jerkiest = std::max(jerkiest, std::fabs(p.rate[i] - p.rate[i - 1]) / kFrame);
        // How far past the aim along the turn's own direction.
        const float along = (p.yaw[i] * turn.yaw + p.pitch[i] * turn.pitch) / size;
        overshoot = std::max(overshoot, along - size);
    }
    EXPECT_LE(peak, HumanHead::kMaxRate + 1e-3f);
    EXPECT_LE(jerkiest, HumanHead::kMaxAcceleration * 1.01f);
    // The first frame moves little: the head speeds up, it does not jump.
    EXPECT_LT(std::hypot(p.yaw[0], p.pitch[0]), 0.5f);
    if (size >= 60) {
        EXPECT_GT(peak, 170.f) << "a long turn reaches full speed";
    }
    if (size >= 20) {
        EXPECT_GT(overshoot, 0.5f);
    }
    EXPECT_LT(overshoot, 10.f);

    // The last two seconds: near the aim, but wandering about it.
    float far = 0, lo = 1e9f, hi = -1e9f;
    for (size_t i = p.yaw.size() - 120; i < p.yaw.size(); ++i) {
        far = std::max(far, std::hypot(p.yaw[i] - turn.yaw, p.pitch[i] - turn.pitch));
        lo = std::min(lo, p.yaw[i]);
        hi = std::max(hi, p.yaw[i]);
    }
    EXPECT_LT(far, 4.f);
    EXPECT_GT(hi - lo, 0.3f) << "the aim never wanders";
}

INSTANTIATE_TEST_SUITE_P(Sizes, HeadTurns,
                         testing::Values(Turn{5, 0}, Turn{-30, 0}, Turn{90, 0}, Turn{170, 0},
                                         Turn{0, -30}, Turn{60, 20}));

// Turning the short way round: from 170 to -170 degrees is 20 degrees, not 340.
TEST(HumanHeadTurn, TakesTheShortWayRound) {
    HumanHead head(3);
    float yaw = 170, pitch = 0;
    float furthest = 0;
    for (int i = 0; i < 120; ++i) {
        head.Step(&yaw, &pitch, -170, 0, kFrame);
        furthest = std::max(furthest, std::fabs(app::bot::Wrap(yaw - 180.f)));
    }
    EXPECT_LT(furthest, 15.f);  // never further than ten degrees (and the drift) from 180
    EXPECT_NEAR(app::bot::Wrap(yaw + 170.f), 0.f, 4.f);
}

// The same seed moves the head the same way to the last bit; another seed wanders otherwise.
// A long frame moves it as the frames it stands for would, never further.
TEST(HumanHeadTurn, TheSeedDecidesTheWanderAndALongFrameSwingsNoFurther) {
    const Path a = TurnFor(11, 45, -10, 2), b = TurnFor(11, 45, -10, 2),
               c = TurnFor(12, 45, -10, 2);
    EXPECT_EQ(a.yaw, b.yaw);
    EXPECT_EQ(a.pitch, b.pitch);
    EXPECT_NE(a.yaw, c.yaw);

    const Path slow = TurnFor(11, 90, 0, 2, 1.f / 3.f);
    for (float yaw : slow.yaw) EXPECT_LT(yaw, 100.f);
    EXPECT_NEAR(slow.yaw.back(), 90.f, 4.f);
}

// A camera at the origin looking along +Z, with its field of view, on a screen of 1280 x 720.
struct View : testing::Test {
    engine::World world;
    engine::GameObject& camera = world.CreateObject("Main Camera");
    engine::GameObject& zombie = world.CreateObject("Zombie");
    app::bot::Perception senses;

    void SetUp() override {
        camera.AddComponent<engine::Camera>().fieldOfView = 70;
        world.Service<engine::Screen>().SetSize(1280, 720);
    }
    // Whether a zombie whose body's middle (a unit over its feet) lies at this angle to the
    // right and this angle up, 10 units away, is in view.
    bool Seen(float right, float up) {
        const float y = glm::radians(right), x = glm::radians(up);
        const glm::vec3 dir{std::sin(y) * std::cos(x), std::sin(x), std::cos(y) * std::cos(x)};
        zombie.transform().SetPosition(dir * 10.f - glm::vec3(0, 1, 0));
        return senses.InView(world, camera, zombie);
    }
};

struct Angle {
    float right, up;
    bool flat, headset;  // in view on the flat screen, and in each eye of the headset
};

TEST_F(View, OnlyWhatLiesInsideTheEyesViewCounts) {
    // 70 degrees high; 16:9 on the flat screen (about 51 degrees each side), half that width
    // for each eye in the headset (about 32 degrees each side).
    const Angle cases[] = {
        {0, 0, true, true},     {25, 0, true, true},   {-25, 0, true, true},
        {40, 0, true, false},   {-40, 0, true, false}, {55, 0, false, false},
        {0, 30, true, true},    {0, -30, true, true},  {0, 40, false, false},
        {180, 0, false, false}, {90, 0, false, false}, {-120, 10, false, false},
    };
    for (const Angle& c : cases) EXPECT_EQ(Seen(c.right, c.up), c.flat) << c.right << "," << c.up;
    auto& xr = world.Service<engine::XR>();
    xr.LoadDeviceByName("cardboard");
    world.Tick(kFrame);
    xr.SetEnabled(true);
    ASSERT_TRUE(xr.enabled());
    for (const Angle& c : cases)
        EXPECT_EQ(Seen(c.right, c.up), c.headset) << c.right << "," << c.up << " in the headset";
    // The view turns with the head.
    camera.transform().SetEulerAngles({0, 180, 0});
    EXPECT_TRUE(Seen(180, 0));
    EXPECT_FALSE(Seen(0, 0));
}

// A rig with its head camera at eye height looking along +Z, and a zombie standing where it is
// put: a body tagged "Enemy" with the zombie's logic, switched off.
struct Sight : testing::Test {
    engine::World world;
    engine::GameObject& rig = world.CreateObject("Player");
    engine::GameObject& camera = world.CreateObject("Main Camera", &rig.transform());
    engine::GameObject& zombie = world.CreateObject("Zombie");
    app::bot::Perception senses;
    app::bot::Steering steering{world};

    void SetUp() override {
        camera.AddComponent<engine::Camera>().fieldOfView = 70;
        camera.transform().SetLocalPosition({0, app::bot::kEyeHeight, 0});
        world.Service<engine::Screen>().SetSize(1280, 720);
        zombie.SetTag("Enemy");
        auto& body = zombie.AddComponent<engine::BoxCollider>();
        body.size = {0.6f, 2, 0.6f};
        body.center = {0, 1, 0};
        zombie.AddComponent<game::ZombieLogic>().SetEnabled(false);
    }
    // Seconds from the zombie first standing there until the policy turns to it; -1 when it
    // does not within `seconds`.
    double TurnsAfter(app::bot::HumanPolicy& policy, glm::vec3 at, double seconds = 2) {
        zombie.transform().SetPosition(at);
        world.Tick(kFrame);  // the body is where it stands for the ray
        policy.Enter(world);
        const double start = world.time().time;
        while (world.time().time - start < seconds) {
            if (policy.Attend(world, rig, camera, senses, steering).zombie == &zombie)
                return world.time().time - start;
            world.Tick(kFrame);
        }
        return -1;
    }
};

// Seen ahead, the zombie draws the head after a person's moment of reaction, about 0.3 s and
// never the same twice; behind the head, or behind a wall, it is not seen at all.
TEST_F(Sight, ItTurnsToWhatItSeesAfterAMomentAndNotToWhatItCannotSee) {
    std::vector<double> reactions;
    for (uint64_t seed = 1; seed <= 24; ++seed) {
        app::bot::HumanPolicy policy(seed);
        const double t = TurnsAfter(policy, {0, 0, 15});
        EXPECT_GE(t, 0.22 - kFrame) << "seed " << seed;
        EXPECT_LE(t, 0.38 + kFrame) << "seed " << seed;
        reactions.push_back(t);
    }
    const auto [lo, hi] = std::minmax_element(reactions.begin(), reactions.end());
    EXPECT_GT(*hi - *lo, 0.06) << "every reaction alike";
    double mean = 0;
    for (double t : reactions) mean += t / double(reactions.size());
    EXPECT_NEAR(mean, 0.3, 0.04);

    app::bot::HumanPolicy policy(5);
    EXPECT_EQ(TurnsAfter(policy, {0, 0, -15}), -1) << "seen behind the head";
    EXPECT_EQ(TurnsAfter(policy, {20, 0, 8}), -1) << "seen off to the side";
    engine::GameObject& wall = world.CreateObject("Wall");
    wall.transform().SetPosition({0, 2, 7});
    wall.AddComponent<engine::BoxCollider>().size = {6, 6, 0.5f};
    EXPECT_EQ(TurnsAfter(policy, {0, 0, 15}), -1) << "seen through a wall";
    // The perfect bot sees it behind the head at once.
    app::bot::PerfectPolicy perfect;
    wall.SetActive(false);
    zombie.transform().SetPosition({0, 0, -15});
    world.Tick(kFrame);
    EXPECT_EQ(perfect.Attend(world, rig, camera, senses, steering).zombie, &zombie);
}

// The pace it would have the gaze rig keep after watching a zombie stand this far ahead for a
// second: a near one stops the walk, a far one does not.
TEST_F(Sight, AZombieWithinAFewSecondsWalkStopsTheWalkAndAFarOneDoesNot) {
    struct Case {
        float distance;
        app::bot::Pace pace;
    };
    const Case cases[] = {
        {8, app::bot::Pace::Stand}, {20, app::bot::Pace::Stand}, {26, app::bot::Pace::Stand},
        {31, app::bot::Pace::Walk}, {45, app::bot::Pace::Walk},
    };
    for (const Case& c : cases) {
        app::bot::HumanPolicy policy(11);
        zombie.transform().SetPosition({0, 0, c.distance});
        world.Tick(kFrame);
        policy.Enter(world);
        app::bot::Attention a;
        for (int i = 0; i < 60; ++i) {
            a = policy.Attend(world, rig, camera, senses, steering);
            world.Tick(kFrame);
        }
        EXPECT_EQ(a.zombie, &zombie) << c.distance << " m";
        EXPECT_EQ(a.pace, c.pace) << c.distance << " m";
    }
}

// Once stopped for a zombie it stays stopped while that one is about, even when it draws back
// past the range that stopped it, and walks on only after a calm spell with nothing in sight:
// one change each way, no dithering.
TEST_F(Sight, ItWalksOnOnlyAfterACalmSpellAndDoesNotDither) {
    app::bot::HumanPolicy policy(4);
    zombie.transform().SetPosition({0, 0, 20});
    world.Tick(kFrame);
    policy.Enter(world);
    std::vector<std::pair<double, app::bot::Pace>> changes;
    app::bot::Pace last = app::bot::Pace::Keep;
    auto run = [&](double seconds) {
        const double until = world.time().time + seconds;
        while (world.time().time < until) {
            const app::bot::Pace p = policy.Attend(world, rig, camera, senses, steering).pace;
            if (p != last) changes.emplace_back(world.time().time, p);
            last = p;
            world.Tick(kFrame);
        }
    };
    run(1);
    ASSERT_EQ(last, app::bot::Pace::Stand);
    zombie.transform().SetPosition({0, 0, 35});  // backs off, still in sight
    run(4);
    EXPECT_EQ(last, app::bot::Pace::Stand) << "walked on with a zombie in sight";
    // Out of sight behind a wall: the calm starts once it is forgotten.
    engine::GameObject& wall = world.CreateObject("Wall");
    wall.transform().SetPosition({0, 2, 10});
    wall.AddComponent<engine::BoxCollider>().size = {20, 8, 0.5f};
    const double hidden = world.time().time;
    run(10);
    EXPECT_EQ(last, app::bot::Pace::Walk);
    ASSERT_EQ(changes.size(), 3u);  // Walk at the start, Stand, Walk
    EXPECT_GE(changes[2].first - hidden, app::bot::HumanPolicy::kCalm);
}

// A rig with health, the gaze gun and the mission's bag at the origin, the explosives 100
// units ahead (the errand), and pick-ups where each case puts them.
struct Pickups : testing::Test {
    engine::World world;
    engine::GameObject& rig = world.CreateObject("Player");
    app::bot::Perception senses;
    game::PlayerHealth& health = rig.AddComponent<game::PlayerHealth>();
    game::MyShooting& gun = rig.AddComponent<game::MyShooting>();

    void SetUp() override {
        rig.AddComponent<game::KeyItems>();
        engine::GameObject& explosives = world.CreateObject("Explosives");
        explosives.SetTag("KeyItem");
        explosives.AddComponent<game::KeyItemAdd>().explosives = true;
        explosives.transform().SetPosition({0, 0, 100});
    }
    void Put(const char* name, bool ammo, glm::vec3 at) {
        engine::GameObject& o = world.CreateObject(name);
        o.SetTag("PowerUp");
        o.AddComponent<game::PowerUp>().ammo = ammo;
        o.transform().SetPosition(at);
    }
    // The name of what it heads for.
    std::string Heads(bool keen) {
        bool read = true;
        glm::vec3 where;
        if (!senses.Goal(world, rig, app::AutoplayResult{}, &read, &where, keen)) return "-";
        std::vector<engine::GameObject*> found;
        for (const char* tag : {"PowerUp", "KeyItem"}) {
            world.FindAllWithTag(tag, found);
            for (engine::GameObject* o : found)
                if (glm::distance(o->transform().position(), where) < 0.01f) return o->name();
        }
        return "?";
    }
};

TEST_F(Pickups, WhatItNeedsIsWorthADetourTheKeenBotFetchesAmmunitionFromFurther) {
    // Far: 70 units to the side (a detour of about 92). Side: nearly on the way (a detour of
    // about 11, 82 units off). Health: on the way.
    Put("Far", true, {70, 0, 0});
    Put("Side", true, {-20, 0, 80});
    Put("Health", false, {0, 0, 30});
    struct Case {
        const char* what;
        int health, magazines, bullets;
        const char* plain;  // where the perfect bot's measure heads
        const char* keen;   // and the human bot's
    };
    const Case cases[] = {
        {"nothing wanted", 100, 4, 100, "Explosives", "Explosives"},
        {"hurt, full of ammunition", 40, 4, 100, "Health", "Health"},
        {"a spare short", 100, 3, 100, "Side", "Side"},
        {"low: the nearest for the keen", 100, 1, 40, "Side", "Far"},
        {"low on bullets, hurt: ammunition first", 40, 1, 40, "Health", "Far"},
        {"badly hurt: health first", 10, 1, 40, "Health", "Health"},
    };
    for (const Case& c : cases) {
        health.healthCount = c.health;
        gun.magazinesCount = c.magazines;
        gun.BulletsCount = c.bullets;
        EXPECT_EQ(Heads(false), c.plain) << c.what;
        EXPECT_EQ(Heads(true), c.keen) << c.what << ", keen";
    }
}

TEST(BotPolicies, KnowsItsPoliciesByName) {
    EXPECT_TRUE(app::IsBotPolicy("perfect"));
    EXPECT_TRUE(app::IsBotPolicy("human"));
    for (const char* name : {"", "Human", "robot", "perfect "})
        EXPECT_FALSE(app::IsBotPolicy(name));
    engine::World world;
    EXPECT_STREQ(app::bot::MakePolicy("human", world)->name(), "human");
    EXPECT_EQ(app::bot::MakePolicy("human", world)->speed(), 2);  // the menu's middle speed
    EXPECT_EQ(app::bot::MakePolicy("perfect", world)->speed(), 3);
    EXPECT_EQ(app::bot::MakePolicy("robot", world), nullptr);
}

}  // namespace
