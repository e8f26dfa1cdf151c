/*
 * Backs weak references with slots that carry a generation number. Removing a target raises its
 * slot's generation, so handles given out earlier no longer match even after the slot is reused.
 */
#include "engine/core/Ref.h"

#include <string>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace engine {

HandleTable::Handle HandleTable::Add(void* target) {
    uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = uint32_t(slots_.size());
        slots_.emplace_back();
    }
    slots_[index].target = target;
    return {index, slots_[index].generation};
}

void HandleTable::Remove(Handle h) {
    // The world removes each live handle once, when its target goes.
    DEADGAZE_ASSERT(h.index < slots_.size() && slots_[h.index].generation == h.generation,
                    "a handle removed twice or never added");
    // A stale handle must not reach the free list, or one slot could be given to two targets.
    if (h.index >= slots_.size() || slots_[h.index].generation != h.generation) return;
    Slot& s = slots_[h.index];
    s.target = nullptr;
    // After handle {3, 1} is removed, slot 3 is at generation 2 and its next handle is {3, 2}.
    // Wrapping skips 0.
    if (++s.generation == 0) s.generation = 1;
    free_.push_back(h.index);
}

void ThrowMissingReference(const char* what) {
    throw SceneFault(std::string("a reference to a missing or destroyed ") + what);
}

ObjectRef::ObjectRef(const GameObject* object) {
    if (!object) return;
    table_ = &object->world().handles();
    handle_ = object->handle_;
}

AnyComponentRef::AnyComponentRef(const Component* c) {
    // A component without a world has no handle table, so its reference stays as default-built.
    if (!c || !c->world_) return;
    table_ = &c->world_->handles();
    handle_ = c->handle_;
}

}  // namespace engine
