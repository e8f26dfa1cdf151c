// The helicopter: when its salvos come and from which launch point, how often a draw begins
// one, and its projectiles' flight, bursts and end.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsScene.h"
#include "engine/physics/Rigidbody.h"
#include "game/Types.h"
#include "game/level/CopterBulletsExplosions.h"
#include "game/level/CopterLogic.h"

namespace {

// Runs CopterLogic and CopterBulletsExplosions in small worlds built in code, and checks them by
// their public fields, the objects they leave in the world and the fault log. CopterWorld holds a
// helicopter with two launch points; its shots are recognised by the name that Named gives their
// template. ShotWorld holds one projectile already in flight, with no helicopter. Every helicopter
// world takes an explicit seed, so its random draws repeat from run to run.
engine::TemplateRef Named(const char* name) {
    auto t = std::make_shared<engine::Template>();
    t->name = name;
    t->root = {{"name", name}};
    return engine::TemplateRef(t);
}

struct CopterWorld {
    // Must stay the first member: the launch points and the helicopter below are created in it,
    // and members initialise in order of declaration.
    engine::World w;
    engine::GameObject& left = w.CreateObject("LaunchLeft");
    engine::GameObject& right = w.CreateObject("LaunchRight");
    game::CopterLogic& copter;

    explicit CopterWorld(uint64_t seed, int templates = 1)
        : w(seed), copter(w.CreateObject("Copter").AddComponent<game::CopterLogic>()) {
        left.transform().SetPosition({-2, 50, 0});
        right.transform().SetPosition({2, 50, 0});
        // The order counts: index 1 is the right-hand point at x = 2, where a salvo starts.
        copter.Spawners = {&left, &right};
        for (int i = 0; i < templates; ++i) copter.Bullets.push_back(Named("Rocket"));
    }
    std::vector<engine::GameObject*> Shots() {
        std::vector<engine::GameObject*> out;
        for (engine::GameObject* o : w.objects())
            if (o->name() == "Rocket") out.push_back(o);
        return out;
    }
};

TEST(CopterLogic, FirstSalvoComesNoEarlierThan5Point2SecondsFromLaunchPoint1) {
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        CopterWorld c(seed);
        // The first frame makes the opening draw, so MaxTime and MaxBullets are read only after
        // it.
        c.w.Tick(0.02f);
        const float first = c.copter.MaxTime;
        EXPECT_GE(first, 5);
        EXPECT_LE(first, 9);
        EXPECT_GE(c.copter.MaxBullets, 1);
        EXPECT_LE(c.copter.MaxBullets, 3);
        const int salvo = c.copter.MaxBullets;
        double firstShot = -1;
        // The latest first shot is due at 9 + 0.2 = 9.2 s, so 12 s is ample; firstShot stays -1 if
        // none comes.
        while (c.w.time().time < 12 && firstShot < 0) {
            c.w.Tick(0.02f);
            if (!c.Shots().empty()) firstShot = c.w.time().time;
        }
        ASSERT_GE(firstShot, 0);
        EXPECT_GE(firstShot, 5.2 - 1e-6);
        EXPECT_NEAR(firstShot, first + 0.2, 0.05);
        EXPECT_EQ(c.Shots().front()->transform().position(), c.right.transform().position());
        // A salvo of three needs only 0.4 s more, and the next draw is at least 2 s away, so no
        // shot of a second salvo can be counted.
        c.w.Run(0.7);  // the rest of the salvo, 0.2 s apart, in turn
        const auto shots = c.Shots();
        ASSERT_EQ(int(shots.size()), salvo);
        for (size_t i = 0; i < shots.size(); ++i)
            EXPECT_EQ(shots[i]->transform().position().x, i % 2 ? -2.f : 2.f);
        // By now the opening wait of 5 to 9 s has given way to the shorter one used between later
        // draws.
        EXPECT_LE(c.copter.MaxTime, 4);
    }
}

// How many draws begin a salvo, counted over a long flight.
double SalvoShare(int templates) {
    CopterWorld c(7, templates);
    int draws = 0, salvos = 0;
    c.w.Tick(0.02f);
    while (draws < 300) {
        const bool wasFiring = c.copter.SpawnRockets;
        const float before = c.copter.RandomSpawnerTime;
        c.w.Tick(0.02f);
        // The timer climbs from frame to frame and drops back at a draw, so a fall marks one.
        if (c.copter.RandomSpawnerTime < before) {
            ++draws;
            EXPECT_GE(c.copter.MaxTime, 2);
            EXPECT_LE(c.copter.MaxTime, 4);
            // Counts only a draw that turns firing on; one made while a salvo is still running
            // would not count as a beginning.
            salvos += !wasFiring && c.copter.SpawnRockets;
        }
    }
    return double(salvos) / draws;
}

TEST(CopterLogic, OnlyADrawOfTheFirstTemplateBeginsASalvo) {
    EXPECT_EQ(SalvoShare(1), 1.0);
    const double half = SalvoShare(2);
    // With two templates about half of the 300 draws should begin a salvo. The standard deviation
    // is about 0.029, so the bounds lie some four deviations either side of 0.5.
    EXPECT_GT(half, 0.38);
    EXPECT_LT(half, 0.62);
}

struct ShotWorld {
    engine::World w;
    engine::GameObject& shot = w.CreateObject("Projectile");
    ShotWorld() {
        game::RegisterTypes(w.types());
        w.Service<engine::PhysicsScene>().SetGravity({0, 0, 0});
        shot.transform().SetPosition({0, 1, 0});
        shot.transform().SetEulerAngles({0, 90, 0});  // flies along +x
        auto& box = shot.AddComponent<engine::BoxCollider>();
        box.size = {0.4f, 0.4f, 6};  // as long as a step's flight
        // The box trails the projectile, from 6 behind its origin up to the origin. At 300 units a
        // second a 0.02 s step covers 6 units, so the boxes of successive steps meet and a thin
        // target is not skipped.
        box.center = {0, 0, -3};
        shot.AddComponent<engine::Rigidbody>().useGravity = false;
        shot.AddComponent<game::CopterBulletsExplosions>().ExploPref = Named("Burst");
    }
};

// A helicopter with no projectile template, or with one launch point, fails in every frame
// once it draws or shoots: a handful of lines that still count every failure.
TEST(CopterLogic, AMisbuiltHelicopterIsLoggedOnceAndThenCounted) {
    struct Case {
        const char* name;
        int templates, launchPoints;
        const char* fault;
    };
    for (const Case& c : {Case{"no template", 0, 2, "Bullets holds no projectile template"},
                          Case{"one launch point", 1, 1, "Spawners needs two launch points"}}) {
        SCOPED_TRACE(c.name);
        // Declared outside the inner block because the listener still writes here while the world
        // is being destroyed.
        std::vector<std::string> lines;
        int faults = 0;
        const std::string line = std::string("scene fault: Copter: CopterLogic.Update: ") + c.fault;
        {
            CopterWorld cw(7, c.templates);
            // One launch point leaves only index 0, so the first shot, which wants index 1, fails.
            cw.copter.Spawners.resize(size_t(c.launchPoints));
            cw.w.log().SetListener([&](std::string_view l) { lines.emplace_back(l); });
            cw.w.Run(30);
            faults = cw.w.faultCount();
            // Failing starts by about 9.2 s, which leaves some 1040 of the 1500 frames, well over
            // the 750 asked for.
            EXPECT_GT(faults, 30 * 50 / 2);
        }
        // The world's end wrote what was still counted.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], line);
        uint64_t told = 0;
        for (const std::string& l : lines) {
            ASSERT_EQ(l.rfind(line, 0), 0u) << l;
            // The 11 characters skipped are " (repeated "; stoull then reads the count and stops
            // at the space after it.
            told += l == line ? 1 : std::stoull(l.substr(line.size() + 11));
        }
        EXPECT_EQ(told, uint64_t(faults));
        EXPECT_LE(lines.size(), 8u);  // the first, one every five seconds, the last count
    }
}

TEST(CopterBulletsExplosions, FliesStraightAndIsGoneAfterFourSeconds1200UnitsOut) {
    ShotWorld s;
    // The reference member would dangle once the projectile is destroyed, so its end is watched
    // through an ObjectRef.
    engine::ObjectRef shot(&s.shot);
    s.w.Run(3.98);
    ASSERT_TRUE(shot);
    const glm::vec3 at = shot->transform().position();
    // 3.98 s at 300 units a second is 1194; the tolerance is just over one step's flight.
    EXPECT_NEAR(at.x, 1194, 7);
    EXPECT_NEAR(at.z, 0, 1e-2f);
    s.w.Run(0.04);
    EXPECT_FALSE(shot);
    // Running out of time ends the projectile without a burst.
    EXPECT_EQ(s.w.Find("Burst"), nullptr);
}

TEST(CopterBulletsExplosions, BurstsOnAZombieOrAnExplosTargetAndFliesOn) {
    ShotWorld s;
    const char* tags[] = {"Untagged", "Enemy", "Explos"};
    for (int i = 0; i < 3; ++i) {
        engine::GameObject& target = s.w.CreateObject(std::string("Target") + tags[i]);
        target.SetTag(tags[i]);
        // Targets stand at x = 30, 70 and 110, all within the first second's flight; the untagged
        // one comes first and must leave no burst.
        target.transform().SetPosition({30.f + 40 * i, 1, 0});
        target.AddComponent<engine::BoxCollider>().size = {1, 2, 1};
    }
    engine::ObjectRef shot(&s.shot);
    s.w.Run(1);
    ASSERT_TRUE(shot);
    EXPECT_GT(shot->transform().position().x, 250);  // not stopped by the hits
    std::vector<float> bursts;
    for (engine::GameObject* o : s.w.objects())
        if (o->name() == "Burst") bursts.push_back(o->transform().position().x);
    // Exactly two also means that a target touched in more than one step bursts once.
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_NEAR(bursts[0], 70, 1.5f);
    EXPECT_NEAR(bursts[1], 110, 1.5f);
}

}  // namespace
