#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <limits>

#include "NavTestGround.h"
#include "engine/core/World.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavigationSystem.h"

using namespace engine;

namespace {

struct NavWorld {
    World world;
    NavigationSystem& nav = world.Service<NavigationSystem>();

    explicit NavWorld(bool wall = true) {
        nav.SetCacheDir("");
        EXPECT_TRUE(nav.UseGeometry(navtest::FlatGround(20.f, wall)));
    }
    NavAgent& Agent(glm::vec3 at, const char* name = "Zombie") {
        GameObject& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        return o.AddComponent<NavAgent>();
    }
};

float Flat(glm::vec3 v) {
    return std::sqrt(v.x * v.x + v.z * v.z);
}

TEST(NavAgent, WalksRoundTheWallToItsDestination) {
    NavWorld w;
    NavAgent& a = w.Agent({-6, 0, 0});
    a.speed = 4;
    ASSERT_TRUE(a.SetDestination({6, 0, 0}));
    float widest = 0;
    for (int f = 0; f < 500; ++f) {
        w.world.Tick(0.02f);
        glm::vec3 p = a.transform().position();
        widest = std::max(widest, std::fabs(p.z));
        glm::vec3 v = a.velocity();
        if (f > 50 && Flat(v) > 3.f) {  // once up to speed it faces where it walks
            EXPECT_GT(glm::dot(a.transform().forward(), v / Flat(v)), 0.9f) << "frame " << f;
        }
        // Never inside the wall, and never closer to it than the agent's radius allows.
        if (std::fabs(p.z) < 8.f) {
            EXPECT_GT(std::fabs(p.x), 0.5f + 0.3f) << "frame " << f;
        }
    }
    glm::vec3 p = a.transform().position();
    EXPECT_LT(Flat(p - glm::vec3(6, 0, 0)), 0.1f);
    EXPECT_GT(widest, 8.f);
    EXPECT_TRUE(a.hasPath());
    EXPECT_LT(a.remainingDistance(), 0.1f);
    EXPECT_LT(Flat(a.velocity()), 0.05f);
}

TEST(NavAgent, DisabledAgentStaysAndResumesWithoutReplanning) {
    NavWorld w;
    NavAgent& a = w.Agent({-10, 0, 10});
    a.SetDestination({10, 0, 10});
    w.world.RunFrames(10, 0.02f);
    a.SetEnabled(false);
    glm::vec3 held = a.transform().position();
    EXPECT_GT(held.x, -10.f);
    for (int f = 0; f < 50; ++f) {
        a.SetDestination({10, 0, 10});  // a chasing zombie keeps asking; nothing may move
        w.world.Tick(0.02f);
    }
    EXPECT_EQ(a.transform().position(), held);
    EXPECT_EQ(a.velocity(), glm::vec3(0.f));

    a.SetEnabled(true);
    w.world.Tick(0.02f);
    EXPECT_EQ(w.nav.pendingPlans(), 0);
    EXPECT_GT(a.transform().position().x, held.x);
}

// Speeds up at its acceleration, never beyond its speed, and brakes to rest at the end.
TEST(NavAgent, RespectsSpeedAndAcceleration) {
    struct Case {
        float speed, acceleration;
    } cases[] = {{1.5f, 8.f}, {6.f, 10.f}, {5.f, 2.f}, {0.5f, 8.f}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " acc " << c.acceleration);
        NavWorld w(false);
        NavAgent& a = w.Agent({-18, 0, 0});
        a.SetDestination({18, 0, 0});
        const float dt = 0.02f;
        float top = 0, last = 0;
        const int frames = int((36.f / c.speed + 3.f) / dt);
        for (int f = 1; f <= frames; ++f) {
            a.speed = c.speed;  // set every frame, as the zombies' gaits do
            a.acceleration = c.acceleration;
            w.world.Tick(dt);
            float v = Flat(a.velocity());
            EXPECT_LE(v, c.speed + 1e-3f);
            EXPECT_LE(std::fabs(v - last), c.acceleration * dt + 1e-3f);
            if (f * dt < c.speed / c.acceleration - 0.05f) {
                EXPECT_NEAR(v, c.acceleration * dt * f, 0.05f) << "frame " << f;
            }
            top = std::max(top, v);
            last = v;
        }
        EXPECT_NEAR(top, c.speed, 1e-3f);
        EXPECT_LT(Flat(a.transform().position() - glm::vec3(18, 0, 0)), 0.1f);
        EXPECT_LT(last, 0.01f);
    }
}

TEST(NavAgent, StopsAtItsStoppingDistanceAndWhenStopped) {
    NavWorld w(false);
    NavAgent& a = w.Agent({-10, 0, -10});
    a.stoppingDistance = 3;
    a.SetDestination({10, 0, -10});
    w.world.Run(10);
    EXPECT_NEAR(a.transform().position().x, 7.f, 0.1f);

    NavAgent& b = w.Agent({-10, 0, 10}, "Still");
    b.isStopped = true;
    b.SetDestination({10, 0, 10});
    w.world.Run(2);
    EXPECT_LT(Flat(b.transform().position() - glm::vec3(-10, 0, 10)), 1e-3f);
    EXPECT_TRUE(b.hasPath());
}

// A destination off the mesh (past the ground's edge, inside the wall, high above) leads to
// the nearest point of the mesh.
TEST(NavAgent, DestinationOffTheMeshGoesToTheNearestPoint) {
    struct Case {
        glm::vec3 asked, reached;
        float tolerance;
    } cases[] = {
        {{30, 0, 0}, {19.6f, 0, 0}, 0.35f},  // past the edge; the mesh stops a radius short
        {{0, 0, 2}, {0.9f, 0, 2}, 0.35f},    // inside the wall, nearer its right face
        {{10, 12, -5}, {10, 0, -5}, 0.05f},  // above the ground
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "asked " << c.asked.x << "," << c.asked.y << "," << c.asked.z);
        NavWorld w;
        NavAgent& a = w.Agent({10, 0, 10});
        a.speed = 6;
        a.SetDestination(c.asked);
        w.world.Run(12);
        glm::vec3 p = a.transform().position();
        EXPECT_LT(Flat(p - c.reached), c.tolerance) << p.x << "," << p.z;
        EXPECT_LT(Flat(a.destination() - c.reached), c.tolerance);
    }
}

TEST(NavAgent, FollowsADestinationThatMovesEveryFrame) {
    NavWorld w;
    NavAgent& a = w.Agent({-10, 0, 0});
    a.speed = 5;
    // The target walks along z on the far side of the wall; the agent is asked every frame.
    for (int f = 0; f < 600; ++f) {
        float z = -10.f + f * 0.03f;
        a.SetDestination({10, 1, z});
        w.world.Tick(0.02f);
    }
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(10, 0, -10 + 599 * 0.03f)), 0.5f);
}

// With a tiny search budget a path takes many frames to find; meanwhile the agent walks the
// path it has, and a search begun before it moved on still serves it.
TEST(NavAgent, SearchesSpreadOverFramesStillLeadThere) {
    NavWorld w;
    w.nav.planStepsPerFrame = 9;  // one search step a frame, after finding the end polygon
    NavAgent& a = w.Agent({-6, 0, -12});
    NavAgent& b = w.Agent({-6, 0, 12}, "Second");
    a.SetDestination({-6, 0, 12});
    b.SetDestination({6, 0, 12});
    w.world.Tick(0.02f);
    EXPECT_TRUE(a.pathPending());
    EXPECT_EQ(w.nav.pendingPlans(), 2);
    w.world.Run(3);
    ASSERT_TRUE(a.hasPath());
    glm::vec3 before = a.transform().position();
    a.SetDestination({6, 0, -12});  // far behind the wall: a new search, while it walks on
    w.world.Tick(0.02f);
    EXPECT_TRUE(a.pathPending());
    w.world.Tick(0.02f);
    EXPECT_NE(a.transform().position(), before);
    w.world.Run(20);
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(6, 0, -12)), 0.1f);
    EXPECT_LT(Flat(b.transform().position() - glm::vec3(6, 0, 12)), 0.1f);
    EXPECT_EQ(w.nav.pendingPlans(), 0);
}

TEST(NavAgent, RefusesNonFiniteInputWithOneLineNamingTheObject) {
    NavWorld w;
    NavAgent& a = w.Agent({-10, 0, 0}, "Walker");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(a.SetDestination({nan, 0, 0}));
    EXPECT_FALSE(a.Warp({0, inf, 0}));
    EXPECT_EQ(w.world.log().Count("Walker"), 2u);
    w.world.RunFrames(5);
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(-10, 0, 0)), 1e-4f);

    a.transform().SetPosition({nan, 0, 0});
    w.world.RunFrames(5);
    EXPECT_EQ(w.world.log().Count("Walker"), 3u);
    a.Warp({-5, 0, 5});
    a.SetDestination({-5, 0, 10});
    w.world.Run(3);
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(-5, 0, 10)), 0.1f);

    // A broken speed or acceleration stands it still; nothing broken reaches the mesh.
    a.SetDestination({-5, 0, -5});
    a.speed = nan;
    w.world.RunFrames(10);
    a.speed = 3;
    a.acceleration = -1;
    w.world.RunFrames(10);
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(-5, 0, 10)), 0.1f);
    a.acceleration = 8;
    w.world.Run(6);
    EXPECT_LT(Flat(a.transform().position() - glm::vec3(-5, 0, -5)), 0.1f);
}

TEST(NavAgent, CrowdKeepsApartAndRunsTheSameForTheSameInput) {
    auto run = [](std::vector<glm::vec3>* out) {
        NavWorld w;
        std::vector<NavAgent*> agents;
        for (int i = 0; i < 12; ++i) {
            NavAgent& a = w.Agent({-15.f + (i % 4), 0, -6.f + 3.f * (i / 4)});
            a.speed = 2.f + 0.25f * i;
            a.radius = 0.4f;
            agents.push_back(&a);
        }
        for (int f = 0; f < 1500; ++f) {
            for (NavAgent* a : agents) a->SetDestination({12, 0, 0});
            w.world.Tick(1.f / 60);
        }
        for (NavAgent* a : agents) out->push_back(a->transform().position());
    };
    std::vector<glm::vec3> first, second;
    run(&first);
    run(&second);
    EXPECT_EQ(first, second);
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_LT(Flat(first[i] - glm::vec3(12, 0, 0)), 3.f);
        for (size_t j = i + 1; j < first.size(); ++j)
            EXPECT_GT(Flat(first[i] - first[j]), 0.6f) << i << " and " << j;
    }
}

}  // namespace
