/*
 * Decides which pairs Bullet may test for contact, by group, layer, shared owner, ignored pairs
 * and whether anyone hears a trigger. Look copies these facts into each collider's record and
 * Summarize unites them per Bullet object, so that Meet can judge two objects from their
 * summaries; ChildrenMeet then judges single colliders inside compounds. Bullet asks only when it
 * adds a pair, so after a change LookAgain refreshes the records, offers pairs that may now be
 * allowed and requests a Refilter to drop those that no longer are.
 */
#include "engine/physics/internal/PairFilter.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <iterator>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

// The groups that a group may meet. Both sides must accept each other, so the table is symmetric:
// kFixedSolid lists kMovingTrigger and kMovingTrigger lists kFixedSolid. A value without a case, 0
// included, accepts every group.
int MaskOf(int group) {
    switch (group) {
        case kGround:
            return kDynamicSolid;
        case kFixedSolid:
            return kMovingTrigger | kDynamicSolid;
        case kFixedTrigger:
            return kMovingSolid | kMovingTrigger | kDynamicSolid;
        case kMovingSolid:
            return kFixedTrigger | kMovingTrigger | kDynamicSolid;
        case kMovingTrigger:
            return kFixedSolid | kFixedTrigger | kMovingSolid | kMovingTrigger | kDynamicSolid;
        default:
            return -1;
    }
}

namespace {

// Pairs of a body's solids: the layer matrix decides between colliders of compounds.
// The same rules as between Bullet objects, for colliders inside them. It reads only the
// records the shapes point to, never a scene, so every scene shares it.
bool ChildrenMeet(const btCollisionShape* x, const btCollisionShape* y) {
    auto* a = x ? static_cast<const ColliderSlot*>(x->getUserPointer()) : nullptr;
    auto* b = y ? static_cast<const ColliderSlot*>(y->getUserPointer()) : nullptr;
    if (!a || !b) return true;
    // Testing one direction is enough because IgnoreLayerCollision changes both rows of the matrix
    // together.
    if (!(a->meets >> b->layer & 1u)) return false;
    if (a->group && b->group && (!(a->group & MaskOf(b->group)) || !(b->group & MaskOf(a->group))))
        return false;
    return !(a->collider->isTrigger() || b->collider->isTrigger()) || a->hears || b->hears;
}

// Bullet asks a process-wide hook about the children of compounds; it is set once, to the
// one stateless rule above, before the first scene steps.
void SetChildrenRuleOnce() {
    // The initialiser of a local static runs once even if scenes are built on several threads, so
    // the global hooks are written a single time.
    static const bool set = [] {
        gCompoundChildShapePairCallback = &ChildrenMeet;
        gCompoundCompoundChildShapePairCallback = &ChildrenMeet;
        return true;
    }();
    (void)set;
}

}  // namespace

PairFilter::PairFilter(Simulation& s) : sim(s) {
    // Bullet keeps the address of callback_, and callback_ points back here, so the filter must
    // not move while the pair cache is in use.
    callback_.filter = this;
    sim.dynamics.getPairCache()->setOverlapFilterCallback(&callback_);
    std::fill(std::begin(matrix), std::end(matrix), ~0u);
    SetChildrenRuleOnce();
}

bool PairFilter::Callback::needBroadphaseCollision(btBroadphaseProxy* p0,
                                                   btBroadphaseProxy* p1) const {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    Entry* a = EntryOf(static_cast<btCollisionObject*>(p0->m_clientObject));
    Entry* b = EntryOf(static_cast<btCollisionObject*>(p1->m_clientObject));
    if (!a || !b) return true;
    return filter->Meet(*a, *b);
}

bool PairFilter::Meet(const Entry& a, const Entry& b) const {
    // Entries of the same owner never meet; when a has no owner, the game objects are compared
    // instead.
    if (a.owner ? a.owner == b.owner : (a.gameObject && a.gameObject == b.gameObject)) return false;
    if (!(a.layers & b.meets)) return false;
    // Some collider of one must meet some collider of the other by their groups; and
    // triggers only report, so a trigger pair that no behaviour hears need not exist.
    auto groups = [](int g1, int m1, int g2, int m2) { return (g1 & m2) && (g2 & m1); };
    bool solids = groups(a.solidGroup, a.solidMask, b.solidGroup, b.solidMask);
    bool triggers = (a.hears || b.hears) &&
                    (groups(a.triggerGroup, a.triggerMask, b.solidGroup, b.solidMask) ||
                     groups(a.triggerGroup, a.triggerMask, b.triggerGroup, b.triggerMask) ||
                     groups(a.solidGroup, a.solidMask, b.triggerGroup, b.triggerMask));
    if (!solids && !triggers) return false;
    // If only some of the collider pairs are ignored, the objects still meet, and
    // Contacts::Collect leaves out the ignored ones.
    return ignored.empty() || !AllIgnored(a, b);
}

// Objects with 2 and 3 colliders need all 6 pairs in the set. An object without colliders gives
// false, although the loops find no pair that speaks against it.
bool PairFilter::AllIgnored(const Entry& a, const Entry& b) const {
    for (ColliderSlot* x : a.colliders)
        for (ColliderSlot* y : b.colliders)
            if (!ignored.count(PairKey(x->id, y->id))) return false;
    return !a.colliders.empty() && !b.colliders.empty();
}

bool PairFilter::ListensAt(const GameObject& o) {
    for (auto& c : o.components())
        if (c->type().phases & kTriggerCalls) return true;
    return false;
}

void PairFilter::Look(ColliderSlot& s) {
    const GameObject& o = s.collider->gameObject();
    // The layer serves as an array index and a shift count, so it is forced into 0 to 31.
    s.layer = std::clamp(o.layer(), 0, 31);
    s.meets = matrix[s.layer];
    const GameObject* bodyObject = s.body ? &s.body->body->gameObject() : nullptr;
    s.listens = ListensAt(o) || (bodyObject && bodyObject != &o && ListensAt(*bodyObject));
    s.hears = s.listens || (reportLayers >> s.layer & 1u);
}

// Solid and trigger groups are kept apart so that an object holding both is judged for each kind.
// The unions can let through objects of which no two colliders may meet; for compounds,
// ChildrenMeet sorts that out.
void PairFilter::Summarize(Entry& e) {
    e.layers = e.meets = 0;
    e.trigger = e.hears = false;
    e.solidGroup = e.solidMask = e.triggerGroup = e.triggerMask = 0;
    for (ColliderSlot* s : e.colliders) {
        e.layers |= 1u << s->layer;
        e.meets |= s->meets;
        e.trigger = e.trigger || s->collider->isTrigger();
        (s->collider->isTrigger() ? e.triggerGroup : e.solidGroup) |= s->group;
        (s->collider->isTrigger() ? e.triggerMask : e.solidMask) |= MaskOf(s->group);
        e.hears = e.hears || s->listens || (reportLayers >> s->layer & 1u);
    }
}

void PairFilter::LookAgain() {
    for (auto& s : sim.colliders) {
        bool listened = s->listens;
        Look(*s);
        // A kinematic body's colliders share an object only while nobody listens.
        if (s->listens != listened && s->body && s->body->kinematic) s->dirty = true;
    }
    // Comes after the Look loop, whose results Summarize reads. Entries that belong to a body are
    // left to the next loop.
    for (auto& s : sim.colliders)
        if (s->entry && s->entry == s->single.get()) Resummarize(*s->entry);
    for (auto& b : sim.bodies) {
        if (b->entry) Resummarize(*b->entry);
        if (b->together) Resummarize(*b->together);
    }
    refilter = true;
}

void PairFilter::Resummarize(Entry& e) {
    uint32_t layers = e.layers, meets = e.meets;
    bool hears = e.hears;
    Summarize(e);
    if (e.layers != layers || e.meets != meets || e.hears != hears) Reoffer(*e.object);
}

// The pair cache does not keep a refused pair, so one that is now allowed has to be offered again.
// Every object whose box overlaps this one's is handed to the cache, which asks the filter before
// adding and holds each pair once. Without a proxy the object is not in the broadphase and there
// is nothing to offer.
void PairFilter::Reoffer(btCollisionObject& o) {
    auto* proxy = static_cast<btDbvtProxy*>(o.getBroadphaseHandle());
    if (!proxy) return;
    struct Offer : btDbvt::ICollide {
        btDbvtBroadphase* broadphase;
        btDbvtProxy* proxy;
        void Process(const btDbvtNode* leaf) override {
            auto* other = static_cast<btDbvtProxy*>(leaf->data);
            if (other != proxy) broadphase->m_paircache->addOverlappingPair(proxy, other);
        }
    } offer;
    offer.broadphase = &sim.broadphase;
    offer.proxy = proxy;
    btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    for (btDbvt& set : sim.broadphase.m_sets) set.collideTV(set.m_root, box, offer);
}

// Returning true from processOverlap makes Bullet remove the pair and free its contact data
// through the dispatcher; Contacts::Collect then no longer sees the pair and ends its contacts.
// Pairs with an object that has no entry stay, as in needBroadphaseCollision.
void PairFilter::Refilter() {
    refilter = false;
    struct Drop : btOverlapCallback {
        const PairFilter* filter;
        bool processOverlap(btBroadphasePair& pair) override {
            Entry* a = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
            Entry* b = EntryOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
            return a && b && !filter->Meet(*a, *b);
        }
    } drop;
    drop.filter = this;
    sim.dynamics.getPairCache()->processAllOverlappingPairs(&drop, &sim.dispatcher);
}

}  // namespace engine
