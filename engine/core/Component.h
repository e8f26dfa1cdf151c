// Components hang off scene objects; behaviours are the components with per-frame calls.
// A behaviour overrides only the calls it needs: the world keeps a list per call and puts a
// behaviour on a list only when its class overrides that call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Ref.h"

namespace engine {

class GameObject;
class Transform;
class World;
struct TypeInfo;
class Sequence;
class Collider;    // the physics module's colliders
struct Collision;  // the physics module's collision report

class Component {
  public:
    Component() = default;
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *owner_; }
    Transform& transform() const;
    World& world() const { return *world_; }
    bool attached() const { return owner_ != nullptr; }
    const TypeInfo& type() const { return *type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T& RequireComponent() const;

    void Log(std::string_view line) const;

    // Called by the engine. Awake runs once, when the object is first active in the
    // hierarchy (or at once, for a component added to an active object).
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

  private:
    friend class World;
    friend class GameObject;
    GameObject* owner_ = nullptr;
    World* world_ = nullptr;
    const TypeInfo* type_ = nullptr;
    HandleTable::Handle handle_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool live_ = false;  // enabled and active in hierarchy, as last told by OnEnable/OnDisable
    bool destroyed_ = false;
    friend class AnyComponentRef;
};

class Behaviour : public Component {
  public:
    virtual void Start() {}
    virtual void FixedUpdate() {}  // every physics step
    virtual void Update() {}       // every frame
    virtual void LateUpdate() {}   // after the frame update
    virtual void OnTriggerEnter(Collider& /*other*/) {}
    virtual void OnTriggerStay(Collider& /*other*/) {}
    virtual void OnTriggerExit(Collider& /*other*/) {}
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}

    // Timed sequences run on the world's clock and end with this behaviour's object.
    void StartSequence(Sequence sequence);
    // Starts a sequence registered under its name (Type<T>::sequence).
    void StartSequence(std::string_view name);
    void StopAllSequences();

    bool started() const { return started_; }

  private:
    friend class World;
    friend class SequenceRunner;
    bool started_ = false;
    uint32_t sequenceEpoch_ = 0;  // moves on with StopAllSequences
};

}  // namespace engine
