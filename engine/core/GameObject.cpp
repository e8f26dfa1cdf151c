/*
 * Carries out the calls on components and scene objects that need the world. Setters change their
 * own field first and then tell the world, which acts on the new state; setting an equal value
 * tells it nothing. Sequences, look-ups by type name and attaching components also go through the
 * world.
 */
#include "engine/core/GameObject.h"

#include "engine/core/World.h"

namespace engine {

// ---- Component ----------------------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const {
    return owner_->transform();
}

const std::string& Component::typeName() const {
    static const std::string unregistered = "Component";
    return type_ ? type_->name : unregistered;
}

void Component::SetEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // A component not yet attached has no world and just keeps the flag.
    if (world_) world_->EnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const {
    return enabled_ && owner_ && owner_->activeInHierarchy();
}

void Component::Log(std::string_view line) const {
    if (world_) world_->log().Write(LogLevel::Game, line);
}

void Behaviour::StartSequence(Sequence sequence) {
    world().CheckThread();
    world().sequences().Start(*this, std::move(sequence));
}

void Behaviour::StartSequence(std::string_view name) {
    world().CheckThread();
    const SequenceInfo* info = type().FindSequence(name);
    if (!info) throw SceneFault(typeName() + " has no sequence \"" + std::string(name) + "\"");
    // Passes the registered name, since the caller's view need not end in a null character.
    world().sequences().Start(*this, info->make(*this), info->name.c_str());
}

void Behaviour::StopAllSequences() {
    world().sequences().StopAll(*this);
}

// ---- GameObject ---------------------------------------------------------------------------

GameObject::GameObject(World& world, std::string name)
    : world_(&world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetName(std::string name) {
    if (name == name_) return;
    // The old name goes along because the object already holds the new one.
    std::string old = std::exchange(name_, std::move(name));
    world_->NameChanged(*this, old);
}

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    std::string old = std::exchange(tag_, std::move(tag));
    world_->TagChanged(*this, old);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    world_->ActiveChanged(*this);
}

void GameObject::HierarchyChanged() {
    // A new parent can change whether the object is active in the hierarchy, so this takes the
    // same route as SetActive.
    world_->ActiveChanged(*this);
}

std::string GameObject::path() const {
    std::string p = name_;
    // Each ancestor is put in front: "gun", then "hand/gun", then "player/hand/gun".
    for (const Transform* t = transform_.parent(); t; t = t->parent())
        p = t->gameObject().name() + "/" + p;
    return p;
}

Component* GameObject::GetComponent(std::string_view typeName) const {
    const TypeInfo* type = world_->types().Find(typeName);
    // An unregistered name gives null, just like an absent component.
    if (!type) return nullptr;
    for (auto& c : components_)
        if (type->isInstance(*c)) return c.get();
    return nullptr;
}

Component& GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create) throw SceneFault(type.name + " cannot be created");
    auto c = type.create();
    // Taken before the move, which leaves `c` empty.
    Component& ref = *c;
    world_->Attach(*this, std::move(c), type);
    return ref;
}

}  // namespace engine
