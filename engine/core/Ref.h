// Weak references to scene objects and components. A reference reads as missing once its
// target is destroyed, the same as a reference never set; reaching through a missing
// reference throws SceneFault, which the engine reports at the callback boundary.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/Assert.h"
#include "engine/core/SceneFault.h"

namespace engine {

class GameObject;
class Component;

// Generation-checked slots: a slot's generation moves on when its target goes away, so a
// stale handle never reaches a new occupant.
class HandleTable {
  public:
    struct Handle {
        uint32_t index = 0;
        uint32_t generation = 0;  // 0 is never a live generation
    };
    Handle Add(void* target);
    void Remove(Handle h);
    void* Get(Handle h) const {
        if (h.index >= slots_.size()) {
            // Slots are never taken back: a set handle past the end was made by another table.
            DEADGAZE_ASSERT(h.generation == 0, "a handle looked up in a table that never made it");
            return nullptr;
        }
        const Slot& s = slots_[h.index];
        return s.generation == h.generation ? s.target : nullptr;
    }

  private:
    struct Slot {
        void* target = nullptr;
        uint32_t generation = 1;
    };
    std::vector<Slot> slots_;
    std::vector<uint32_t> free_;
};

[[noreturn]] void ThrowMissingReference(const char* what);

class ObjectRef {
  public:
    ObjectRef() = default;
    ObjectRef(const GameObject* object);  // NOLINT: a raw object converts to its reference
    ObjectRef(std::nullptr_t) {}

    GameObject* get() const {
        return table_ ? static_cast<GameObject*>(table_->Get(handle_)) : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }
    GameObject& operator*() const { return Require(); }
    GameObject* operator->() const { return &Require(); }
    GameObject& Require() const {
        GameObject* o = get();
        if (!o) ThrowMissingReference("object");
        return *o;
    }
    bool operator==(const ObjectRef& o) const { return get() == o.get(); }
    bool operator==(const GameObject* o) const { return get() == o; }

  private:
    const HandleTable* table_ = nullptr;
    HandleTable::Handle handle_;
};

// The untyped core of a component reference.
class AnyComponentRef {
  public:
    AnyComponentRef() = default;
    AnyComponentRef(const Component* c);  // NOLINT
    Component* get() const {
        return table_ ? static_cast<Component*>(table_->Get(handle_)) : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }

  private:
    const HandleTable* table_ = nullptr;
    HandleTable::Handle handle_;
};

template <class T>
class ComponentRef {
  public:
    ComponentRef() = default;
    ComponentRef(std::nullptr_t) {}
    ComponentRef(const T* c) : ref_(c) {}  // NOLINT
    T* get() const { return static_cast<T*>(ref_.get()); }
    explicit operator bool() const { return get() != nullptr; }
    T& operator*() const { return Require(); }
    T* operator->() const { return &Require(); }
    T& Require() const {
        T* c = get();
        if (!c) ThrowMissingReference("component");
        return *c;
    }
    bool operator==(const ComponentRef& o) const { return get() == o.get(); }

  private:
    AnyComponentRef ref_;
};

}  // namespace engine
