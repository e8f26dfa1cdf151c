// A pointer that goes back and forth between objects takes no memory from the heap once it has
// been over each (the gaze moving from zombie to zombie in a steady frame), and a handler that
// moves another pointer in the middle of a move leaves the outer move's calls whole. The
// program's allocator is replaced to count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AllocationCount.h"
#include "engine/core/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/PointerHandler.h"

namespace {

using namespace engine;

// Counts its enters and exits without taking memory; on its first exit it may move the touch
// pointer somewhere, as a handler that opens a panel under the finger would.
struct Counter : Behaviour, PointerEnterHandler, PointerExitHandler {
    int enters = 0, exits = 0;
    GameObject* moveTouchOnExit = nullptr;
    void OnPointerEnter() override { ++enters; }
    void OnPointerExit() override {
        ++exits;
        if (GameObject* to = moveTouchOnExit) {
            moveTouchOnExit = nullptr;
            world().Service<EventSystem>().SetPointerTarget(EventSystem::kTouchPointer, to);
        }
    }
    static void Describe(Type<Counter>&) {}
};

// A branch `depth` objects deep under `root`, each with a counter; returns its leaf.
GameObject& Branch(World& w, Transform& root, const std::string& name, int depth,
                   std::vector<Counter*>* counters) {
    Transform* at = &root;
    GameObject* leaf = nullptr;
    for (int i = 0; i < depth; ++i) {
        leaf = &w.CreateObject(name + std::to_string(i), at);
        counters->push_back(&leaf->AddComponent<Counter>());
        at = &leaf->transform();
    }
    return *leaf;
}

TEST(PointerMoveMemory, BackAndForthBetweenDeepBranchesTakesNoneAfterTheFirstRound) {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& level = w.CreateObject("Level");
    std::vector<Counter*> a, b, c;
    // Two zombies of different depths, and a third under another parent.
    GameObject& first = Branch(w, level.transform(), "A", 7, &a);
    GameObject& second = Branch(w, level.transform(), "B", 4, &b);
    GameObject& other = w.CreateObject("Other");
    GameObject& third = Branch(w, other.transform(), "C", 9, &c);
    GameObject* const stops[] = {&first, &second, &third, &second, nullptr, &first};

    for (GameObject* to : stops) events.SetPointerTarget(EventSystem::kGazePointer, to);
    const long before = AllocationCount();
    constexpr int kRounds = 20;
    for (int r = 0; r < kRounds; ++r)
        for (GameObject* to : stops) events.SetPointerTarget(EventSystem::kGazePointer, to);
    EXPECT_EQ(AllocationCount() - before, 0);

    // And the moves were made: a round enters B twice and A and C once (the pointer ends a
    // round on A, so only the first round's first stop entered A).
    const int rounds = kRounds + 1;
    EXPECT_EQ(a.back()->enters, rounds + 1);
    EXPECT_EQ(a.front()->exits, rounds);
    EXPECT_EQ(b.back()->enters, 2 * rounds);
    EXPECT_EQ(c.back()->enters, rounds);
    EXPECT_EQ(c.front()->exits, rounds);
    EXPECT_EQ(events.pointerTarget(EventSystem::kGazePointer), &first);
}

TEST(PointerMoveMemory, AMoveInsideAHandlerLeavesTheOuterMoveWhole) {
    World w;
    EventSystem& events = w.Service<EventSystem>();
    GameObject& root = w.CreateObject("Root");
    std::vector<Counter*> a, b, panel;
    GameObject& from = Branch(w, root.transform(), "A", 3, &a);
    GameObject& to = Branch(w, root.transform(), "B", 3, &b);
    GameObject& shown = Branch(w, root.transform(), "Panel", 2, &panel);

    events.SetPointerTarget(EventSystem::kGazePointer, &from);
    // Leaving the leaf of A moves the touch onto the panel before the rest of A is left and
    // B is entered.
    a.back()->moveTouchOnExit = &shown;
    events.SetPointerTarget(EventSystem::kGazePointer, &to);

    for (Counter* k : a) EXPECT_EQ(k->exits, 1) << k->gameObject().name();
    for (Counter* k : b) EXPECT_EQ(k->enters, 1) << k->gameObject().name();
    for (Counter* k : panel) EXPECT_EQ(k->enters, 1) << k->gameObject().name();
    EXPECT_EQ(events.pointerTarget(EventSystem::kGazePointer), &to);
    EXPECT_EQ(events.pointerTarget(EventSystem::kTouchPointer), &shown);
}

}  // namespace
