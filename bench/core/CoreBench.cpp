// The engine core's costs: per-frame calls, finding by name, timed sequences, and the heap
// allocations of a steady-state frame (counted by replacing the global allocator).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "AllocationCount.h"
#include "engine/core/World.h"

using namespace engine;

namespace {

struct Empty : Behaviour {
    void Update() override { benchmark::DoNotOptimize(this); }
};

struct Ticker : Behaviour {
    int frames = 0;
    void Update() override { ++frames; }
    Sequence Loop() {
        for (;;) co_await NextFrame();
    }
};

// 10,000 behaviours with an empty per-frame call: the cost of one frame, per behaviour.
void BM_EmptyUpdate(benchmark::State& state) {
    const int n = int(state.range(0));
    World w;
    for (int i = 0; i < n; ++i) w.CreateObject("b" + std::to_string(i)).AddComponent<Empty>();
    w.RunFrames(2, 1.f / 60.f);
    for (auto _ : state) w.Tick(1.f / 60.f);
    state.counters["ns_per_behaviour"] = benchmark::Counter(
        double(state.iterations()) * n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EmptyUpdate)->Arg(10000);

// Find by name among 10,000 objects.
void BM_FindByName(benchmark::State& state) {
    const int n = int(state.range(0));
    World w;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i)
        names.push_back(w.CreateObject("Zombie (" + std::to_string(i) + ")").name());
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w.Find(names[i]));
        i = (i * 7919 + 1) % names.size();
    }
}
BENCHMARK(BM_FindByName)->Arg(10000);

// Start 10,000 sequences, let each wait a frame and resume, then end them.
void BM_Sequences(benchmark::State& state) {
    const int n = int(state.range(0));
    World w;
    std::vector<Ticker*> owners;
    for (int i = 0; i < n; ++i) owners.push_back(&w.CreateObject("s").AddComponent<Ticker>());
    for (auto _ : state) {
        for (Ticker* t : owners) t->StartSequence(t->Loop());
        w.Tick(1.f / 60.f);  // every sequence resumes once
        for (Ticker* t : owners) t->StopAllSequences();
        w.Tick(1.f / 60.f);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Sequences)->Arg(10000)->Unit(benchmark::kMillisecond);

// Heap allocations in a steady-state frame of behaviours and sequences that allocate nothing.
void BM_SteadyFrameAllocations(benchmark::State& state) {
    World w;
    for (int i = 0; i < 10000; ++i) {
        auto& t = w.CreateObject("t").AddComponent<Ticker>();
        if (i % 10 == 0) t.StartSequence(t.Loop());
    }
    w.RunFrames(10, 1.f / 60.f);
    long frames = 0, before = AllocationCount();
    for (auto _ : state) {
        w.Tick(1.f / 60.f);
        ++frames;
    }
    state.counters["allocations_per_frame"] = double(AllocationCount() - before) / double(frames);
}
BENCHMARK(BM_SteadyFrameAllocations);

}  // namespace

BENCHMARK_MAIN();
