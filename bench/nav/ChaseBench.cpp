// The chase workload on the navigation alone: N agents on the 1000 x 1000 hills. The player
// trigger (radius 3) against each agent's sphere (radius 1.5) is counted by distance in each
// physics step, to show that the agents reach the player. The crowd's counts (touching pairs,
// agents turned) hold for the chase with physics too, whose agents move the same.
#include "ChaseScene.h"

using namespace engine;

namespace {

struct DistanceTrigger : Behaviour {
    chase::ChaseDriver* driver = nullptr;
    std::vector<char> inside;
    long enters = 0, exits = 0;
    float reach = 4.5f;  // 3 + 1.5

    void FixedUpdate() override {
        inside.resize(driver->agents.size());
        glm::vec3 player = driver->player->position();
        for (size_t i = 0; i < driver->agents.size(); ++i) {
            glm::vec3 d =
                driver->agents[i]->transform().position() + glm::vec3(0, 0.9f, 0) - player;
            bool in = d.x * d.x + d.y * d.y + d.z * d.z < reach * reach;
            if (in && !inside[i]) ++enters;
            if (!in && inside[i]) ++exits;
            inside[i] = in;
        }
    }
};

void BM_ChaseNavigation(benchmark::State& state) {
    static const chase::Workload work = chase::Load("hills");
    for (auto _ : state) {
        World world;
        chase::ChaseDriver* driver = chase::SpawnOrSkip(world, work, int(state.range(0)), state);
        if (!driver) return;
        auto& trigger = world.CreateObject("Trigger").AddComponent<DistanceTrigger>();
        trigger.driver = driver;
        trigger.inside.reserve(driver->agents.size());
        chase::Measure(world, state);
        state.counters["enters"] = double(trigger.enters);
        state.counters["exits"] = double(trigger.exits);
    }
    chase::CountCrowd(work, int(state.range(0)), state);
}
BENCHMARK(BM_ChaseNavigation)->Apply(chase::ChaseRuns);

}  // namespace
