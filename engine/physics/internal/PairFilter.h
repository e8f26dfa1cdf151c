// Inside the physics scene only: which pairs of colliders are ever tested. The broadphase
// groups, the layer matrix, who listens to triggers, and the pairs excluded by hand.
#pragma once

#include <cstdint>
#include <unordered_set>

#include "engine/physics/internal/Records.h"

namespace engine {

class GameObject;

// Broadphase groups. Only pairs that can respond or report are tested:
// - the ground (terrain colliders) meets dynamic bodies only;
// - fixed geometry (no rigid body, never moved) never meets fixed geometry, so a large zone
//   laid over many walls costs nothing;
// - solids that move without a dynamic body (kinematic bodies, colliders moved by script)
//   meet triggers and dynamic bodies, not fixed solids or each other: neither side would
//   respond and there is nothing to report;
// - moving triggers meet everything but the ground.
enum Group : int {
    kGround = 1,
    kFixedSolid = 2,
    kFixedTrigger = 4,
    kMovingSolid = 8,
    kMovingTrigger = 16,
    kDynamicSolid = 32,
};
int MaskOf(int group);

struct PairFilter {
    explicit PairFilter(Simulation& sim);
    PairFilter(const PairFilter&) = delete;
    PairFilter& operator=(const PairFilter&) = delete;

    // Whether two Bullet objects may form a pair: same-owner colliders, the layer matrix,
    // trigger pairs that nobody would hear, and excluded pairs.
    bool Meet(const Entry& a, const Entry& b) const;
    // Every collider pair of the two is excluded by hand.
    bool AllIgnored(const Entry& a, const Entry& b) const;

    // A collider's layer and listeners, read from its object.
    void Look(ColliderSlot& s);
    // What the filter asks of a Bullet object, summed over its colliders.
    void Summarize(Entry& e);
    // Looks again at every collider's layer and listeners; pairs that the layer matrix and
    // listeners no longer let meet are dropped (the next step ends their contacts), new ones are
    // found then.
    void LookAgain();
    // A changed summary may let pairs form that the broadphase offered before and will not
    // offer again until a box moves: they are offered now.
    void Resummarize(Entry& e);
    // Drops the pairs that the layer matrix and the ignored pairs no longer let meet.
    void Refilter();

    Simulation& sim;
    uint32_t matrix[32];         // bit j of row i: layers i and j meet
    uint32_t reportLayers = 0;   // layers whose triggers report without a listener
    uint32_t listenersSeen = 0;  // the world's count of contact listeners, when last looked
    bool refilter = false;       // the layer matrix or listeners changed: look at the pairs again
    std::unordered_set<uint64_t> ignored;  // pairs of collider ids

  private:
    struct Callback : btOverlapFilterCallback {
        const PairFilter* filter = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };
    static bool ListensAt(const GameObject& o);
    void Reoffer(btCollisionObject& o);
    Callback callback_;
};

}  // namespace engine
