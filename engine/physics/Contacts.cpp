/*
 * Turns the contact points Bullet holds after a step into calls on behaviours: enter, stay and
 * exit for trigger pairs, and one collision call when two solids start to touch. Collect compares
 * the touching pairs with the list kept from the step before and queues events, which DeliverAll
 * then plays in order. EndContacts can arrive in the middle of delivery: it shortens the contact
 * list at once and leaves trigger exits for the next Collect. The list stays sorted by pair key,
 * and the hash index into it is rebuilt whenever positions shift.
 */
#include "engine/physics/internal/Contacts.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"

namespace engine {

namespace {
constexpr float kTouching = 0.01f;  // solid contacts closer than this count as touching
}  // namespace

Contacts::Contacts(Simulation& sim, const PairFilter& filter) : sim_(sim), filter_(filter) {
    for (auto* list : {&contacts_, &fresh_, &merged_}) list->reserve(256);
    points_.reserve(256);
    contactIndex_.assign(512, -1);
    events_.reserve(256);
    scratch_.reserve(4);
    scratch_.push_back(std::make_unique<Scratch>());
    scratch_[0]->listeners.reserve(16);
}

// Probes linearly from the key's home place until it meets the key or a free place (-1). The loop
// ends because Reindex leaves at least half the table free.
int Contacts::FindContact(uint64_t key) const {
    if (contactIndex_.empty()) return -1;
    size_t mask = contactIndex_.size() - 1;
    for (size_t h = HashKey(key) & mask;; h = (h + 1) & mask) {
        int i = contactIndex_[h];
        if (i < 0) return -1;
        if (contacts_[size_t(i)].key == key) return i;
    }
}
// The table uses only the low bits of the result, so the shifts fold the key's high bits into
// them; otherwise keys that differ only high up would share a place.
size_t Contacts::HashKey(uint64_t key) {
    key ^= key >> 29;
    key *= 0xbf58476d1ce4e5b9ull;
    return size_t(key ^ (key >> 32));
}
void Contacts::IndexContact(int i) {
    size_t mask = contactIndex_.size() - 1;
    size_t h = HashKey(contacts_[size_t(i)].key) & mask;
    while (contactIndex_[h] >= 0) h = (h + 1) & mask;
    contactIndex_[h] = i;
}
// The size stays a power of two, which the masks need, and at least twice the number of contacts:
// 256 contacts fit in 512 places, 300 need 1024.
void Contacts::Reindex() {
    size_t want = 512;
    while (want < contacts_.size() * 2) want *= 2;
    if (contactIndex_.size() < want) contactIndex_.resize(want);
    std::fill(contactIndex_.begin(), contactIndex_.end(), -1);
    for (size_t i = 0; i < contacts_.size(); ++i) IndexContact(int(i));
}

// Events are reused so that their contact vectors keep their memory; eventCount_, not
// events_.size(), tells how many are live. The returned reference holds only until the next call,
// which may grow the vector.
Contacts::Event& Contacts::AddEvent(Kind kind, uint64_t key, const ComponentRef<Collider>& a,
                                    const ComponentRef<Collider>& b) {
    if (eventCount_ == events_.size()) events_.emplace_back();
    Event& e = events_[eventCount_++];
    e.kind = kind;
    e.key = key;
    e.a = a;
    e.b = b;
    e.contacts.clear();
    e.va = e.vb = glm::vec3(0);
    return e;
}

glm::vec3 Contacts::VelocityOf(const ColliderSlot& s) const {
    return s.body && s.body->entry ? s.body->stepVelocity : glm::vec3(0);
}

void Contacts::Collect() {
    eventCount_ = 0;
    ++stepCount_;
    // Exits left by EndContacts go first, so a pair that ended and touches again gets its exit
    // before the new enter.
    for (Pending& p : pendingExits_) AddEvent(Kind::Exit, p.key, p.a, p.b);
    pendingExits_.clear();
    fresh_.clear();
    points_.clear();
    btDispatcher& d = *sim_.dynamics.getDispatcher();
    for (int m = 0; m < d.getNumManifolds(); ++m) {
        btPersistentManifold* manifold = d.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0) continue;
        Entry* e0 = EntryOf(manifold->getBody0());
        Entry* e1 = EntryOf(manifold->getBody1());
        if (!e0 || !e1) continue;
        for (int k = 0; k < manifold->getNumContacts(); ++k) {
            const btManifoldPoint& pt = manifold->getContactPoint(k);
            ColliderSlot* c0 = e0->Child(pt.m_index0);
            ColliderSlot* c1 = e1->Child(pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            bool trigger = c0->collider->isTrigger() || c1->collider->isTrigger();
            // At a gap of 0.005 a solid pair counts as touching but a trigger pair does not; it
            // needs a distance of zero or less.
            if (pt.getDistance() > (trigger ? 0.0f : kTouching)) continue;
            uint64_t key = PairKey(c0->id, c1->id);
            // An ignored pair is not marked as seen, so a contact it already had ends in the walk
            // below.
            if (!filter_.ignored.empty() && filter_.ignored.count(key)) continue;
            int i = FindContact(key);
            if (i >= 0 && contacts_[size_t(i)].trigger == trigger) {
                contacts_[size_t(i)].step = stepCount_;  // touching still
                continue;
            }
            // New this step (or the same pair, now of the other kind: the old record is
            // left unmarked and ends).
            auto same = [key](const Contact& c) { return c.key == key; };
            auto it = std::find_if(fresh_.begin(), fresh_.end(), same);
            if (it == fresh_.end()) {
                bool zeroFirst = c0->id < c1->id;
                ColliderSlot* a = zeroFirst ? c0 : c1;
                ColliderSlot* b = zeroFirst ? c1 : c0;
                fresh_.push_back({key, a, b, a->collider, b->collider, trigger, stepCount_});
                it = fresh_.end() - 1;
            }
            if (trigger) continue;
            // Bullet's normal points_ from body 1 towards body 0.
            glm::vec3 n = Glm(pt.m_normalWorldOnB);
            // Stored normals point towards a, the collider with the lower id. With id 7 for c0 and
            // 3 for c1, a is c1, so Bullet's normal is turned round.
            if (it->a != c0) n = -n;
            glm::vec3 p = 0.5f * (Glm(pt.getPositionWorldOnA()) + Glm(pt.getPositionWorldOnB()));
            points_.push_back({key, {p, n, float(pt.getDistance())}});
        }
    }
    std::sort(fresh_.begin(), fresh_.end(),
              [](const Contact& x, const Contact& y) { return x.key < y.key; });
    // One walk over both, in key order.
    merged_.clear();
    bool changed = !fresh_.empty();
    size_t i = 0, j = 0;
    while (i < contacts_.size() || j < fresh_.size()) {
        // On equal keys the old record goes first, so a trigger pair that turned solid gets its
        // exit before the collision.
        if (j == fresh_.size() || (i < contacts_.size() && contacts_[i].key <= fresh_[j].key)) {
            Contact& c = contacts_[i++];
            if (c.step != stepCount_) {
                if (c.trigger) AddEvent(Kind::Exit, c.key, c.ca, c.cb);
                changed = true;
                continue;
            }
            if (c.trigger) AddEvent(Kind::Stay, c.key, c.ca, c.cb);
            merged_.push_back(std::move(c));
            continue;
        }
        Contact& c = fresh_[j++];
        if (c.trigger) {
            AddEvent(Kind::Enter, c.key, c.ca, c.cb);
        } else {
            Event& e = AddEvent(Kind::Collide, c.key, c.ca, c.cb);
            e.va = VelocityOf(*c.a);
            e.vb = VelocityOf(*c.b);
            for (const KeyedPoint& p : points_)
                if (p.key == c.key) e.contacts.push_back(p.point);
        }
        merged_.push_back(std::move(c));
    }
    std::swap(contacts_, merged_);
    // When no pair began or ended, the merged list has the same records in the same places and the
    // index still fits.
    if (changed) Reindex();
}

// Lists behaviours on the collider's own object, then those on its body's object if that is
// another one. It takes listeners of either kind of call, whatever the event, and holds refs
// because a call may destroy a component.
void Contacts::Listeners(Collider& c, std::vector<ComponentRef<Behaviour>>& out) {
    out.clear();
    auto add = [&](GameObject& o) {
        for (auto& comp : o.components())
            if (comp->type().phases & (kTriggerCalls | kCollisionCalls))
                out.emplace_back(static_cast<Behaviour*>(comp.get()));
    };
    add(c.gameObject());
    // The scene knows the body of a collider it holds; others are looked up.
    Rigidbody* rb =
        c.slot_ ? (c.slot_->body ? c.slot_->body->body : nullptr) : c.attachedRigidbody();
    if (rb)
        if (&rb->gameObject() != &c.gameObject()) add(rb->gameObject());
}

void Contacts::Deliver(const Event& e) {
    // Each nesting level has its own scratch, so a delivery started inside a listener's call
    // cannot overwrite the list being walked outside it. The unique_ptr keeps the outer scratch in
    // place when the vector grows.
    if (scratch_.size() <= deliveryDepth_) scratch_.push_back(std::make_unique<Scratch>());
    Scratch& mine = *scratch_[deliveryDepth_];
    ++deliveryDepth_;
    DeliverTo(e, mine);
    --deliveryDepth_;
}

void Contacts::DeliverTo(const Event& e, Scratch& mine) {
    std::vector<ComponentRef<Behaviour>>& listeners = mine.listeners;
    for (int side = 0; side < 2; ++side) {
        const ComponentRef<Collider>& self = side ? e.b : e.a;
        const ComponentRef<Collider>& other = side ? e.a : e.b;
        if (!self || !other) continue;
        Collision& collision = mine.collision;
        if (e.kind == Kind::Collide) {
            Collider& o = *other;
            collision.collider = &o;
            collision.rigidbody = o.attachedRigidbody();
            collision.gameObject = &o.ownerObject();
            collision.contacts.assign(e.contacts.begin(), e.contacts.end());
            if (side)
                for (ContactPoint& p : collision.contacts) p.normal = -p.normal;
            // The other side's velocity minus this side's: if a moves at 5 along x and b stands
            // still, a's listeners get -5 and b's get 5.
            collision.relativeVelocity = side ? e.va - e.vb : e.vb - e.va;
        }
        Listeners(*self, listeners);
        for (const ComponentRef<Behaviour>& ref : listeners) {
            Behaviour* b = ref.get();
            // Checked before each call, since an earlier listener may have switched off or
            // destroyed this one or the other collider.
            if (!b || !b->isActiveAndEnabled() || !other) continue;
            Collider& o = *other;
            switch (e.kind) {
                case Kind::Enter:
                    sim_.world.Guard(*b, "OnTriggerEnter", [&] { b->OnTriggerEnter(o); });
                    break;
                case Kind::Stay:
                    sim_.world.Guard(*b, "OnTriggerStay", [&] { b->OnTriggerStay(o); });
                    break;
                case Kind::Exit:
                    sim_.world.Guard(*b, "OnTriggerExit", [&] { b->OnTriggerExit(o); });
                    break;
                case Kind::Collide:
                    sim_.world.Guard(*b, "OnCollisionEnter",
                                     [&] { b->OnCollisionEnter(collision); });
                    break;
            }
            if (!self) break;
        }
    }
}

// A pair that an earlier call of the same step ended (one
// of its colliders switched off, destroyed or turned trigger or solid: the pick-up that
// switches itself off on the first touch of a rig with two colliders) hears nothing
// more from this step: no enter, stay or collision. An exit follows only an enter that
// was heard, so the pair's exit waiting for the next step goes too when its enter does.
void Contacts::DeliverAll() {
    for (size_t i = 0; i < eventCount_; ++i) {
        const Event& e = events_[i];
        // EndContacts takes an ended pair out of contacts_ at once, so a failed lookup marks it.
        // If the pick-up's first enter switches it off, both pairs queue exits; the second enter
        // is skipped here and its exit removed, so the next step delivers one exit.
        if (e.kind != Kind::Exit && FindContact(e.key) < 0) {
            if (e.kind == Kind::Enter)
                std::erase_if(pendingExits_, [&](const Pending& p) { return p.key == e.key; });
            continue;
        }
        Deliver(e);
    }
}

// Must run while the collider's record still holds its id, since contacts point at records.
// Pending exits keep component refs instead, because the record may be cleared and reused before
// the next Collect. Erasing preserves the key order that Collect's merge relies on.
void Contacts::EndContacts(uint32_t id) {
    size_t before = contacts_.size();
    std::erase_if(contacts_, [&](const Contact& c) {
        if (c.a->id != id && c.b->id != id) return false;
        if (c.trigger) pendingExits_.push_back({c.key, c.ca, c.cb});
        return true;
    });
    if (contacts_.size() != before) Reindex();
}

}  // namespace engine
