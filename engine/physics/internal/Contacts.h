// Inside the physics scene only: the records of touching collider pairs, kept from step to
// step, and their delivery to the behaviours as enters, stays, exits and collisions.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/physics/Collider.h"
#include "engine/physics/internal/PairFilter.h"
#include "engine/physics/internal/Records.h"

namespace engine {

class Behaviour;

// Every collider pair that touched at the last step, kept from step to step in the order
// of their keys: each step reads the manifolds Bullet holds, finds each touching pair's
// record by its key, and tells enters (new records), stays and exits (records no manifold
// touched this time). Only the new records are sorted and, once the tables have grown,
// nothing is allocated.
struct Contacts {
    Contacts(Simulation& sim, const PairFilter& filter);
    Contacts(const Contacts&) = delete;
    Contacts& operator=(const Contacts&) = delete;

    // This step's events, in the order of the pairs' keys after the exits of colliders that
    // left: the manifolds mark the records they touch and give new pairs new records (sorted
    // among themselves, then merged in); records no manifold touched end.
    void Collect();
    // This step's events, in order, to the behaviours on each side's collider object and
    // its rigid body's object.
    void DeliverAll();
    // A collider leaving the scene or changing kind ends its trigger contacts: the exits
    // go out with the next step's contacts.
    void EndContacts(uint32_t id);
    // How many pairs touched after the last step.
    size_t touching() const { return contacts_.size(); }

  private:
    struct Contact {
        uint64_t key;
        ColliderSlot* a;  // the lower id
        ColliderSlot* b;
        ComponentRef<Collider> ca, cb;
        bool trigger;
        uint64_t step;  // the last step that saw it touch
    };
    struct KeyedPoint {
        uint64_t key;
        ContactPoint point;  // as seen by the pair's first collider
    };
    enum class Kind { Enter, Stay, Exit, Collide };
    struct Event {
        Kind kind;
        uint64_t key;  // the pair's
        ComponentRef<Collider> a, b;
        std::vector<ContactPoint> contacts;  // as seen by a: normals point from b to a
        glm::vec3 va{0}, vb{0};
    };
    struct Pending {
        uint64_t key;
        ComponentRef<Collider> a, b;
    };
    // Lists kept per nesting depth (a contact callback may itself cause deliveries), so a
    // steady stream of contacts allocates nothing.
    struct Scratch {
        std::vector<ComponentRef<Behaviour>> listeners;
        Collision collision;
    };

    // The record of `key`, or -1. The index is open addressing over `contacts_`.
    int FindContact(uint64_t key) const;
    static size_t HashKey(uint64_t key);
    void IndexContact(int i);
    void Reindex();
    Event& AddEvent(Kind kind, uint64_t key, const ComponentRef<Collider>& a,
                    const ComponentRef<Collider>& b);
    glm::vec3 VelocityOf(const ColliderSlot& s) const;
    // The behaviours that hear a collider's contacts, on its object and on its rigid body's
    // object, into `out` (reused: a crowd's triggers report every step, and a fresh list
    // each time would allocate in the steady state).
    static void Listeners(Collider& c, std::vector<ComponentRef<Behaviour>>& out);
    void Deliver(const Event& e);
    void DeliverTo(const Event& e, Scratch& mine);

    Simulation& sim_;
    const PairFilter& filter_;
    std::vector<Contact> contacts_;        // the pairs touching after the last step
    std::vector<int> contactIndex_;        // open addressing over contacts_, -1 for empty
    std::vector<Contact> fresh_, merged_;  // this step's new records; the next list
    std::vector<KeyedPoint> points_;       // this step's points of new solid pairs
    uint64_t stepCount_ = 0;
    std::vector<Event> events_;  // this step's, the first eventCount_ of them; kept for reuse
    size_t eventCount_ = 0;
    std::vector<Pending> pendingExits_;
    std::vector<std::unique_ptr<Scratch>> scratch_;
    size_t deliveryDepth_ = 0;
};

}  // namespace engine
