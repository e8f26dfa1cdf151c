// The type registry: what the scene files may name. Each component type describes its
// fields (bound to JSON keys of the same name), the methods that buttons and animation
// events may call (no argument, or one int, float, bool or string), the sequences that are
// started by name, and the object names and tags it looks up, so `deadgaze check` can tell a
// scene that lacks them.
//
//   void StageManager::Describe(Type<StageManager>& t) {
//       t.field("Player", &StageManager::Player);
//       t.method("DisableInfo", &StageManager::DisableInfo);
//       t.sequence("FireTheRest", &StageManager::FireTheRest);
//       t.looksUp("AdMobInterstitial");
//   }
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <mutex>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Sequence.h"

namespace engine {

struct FieldInfo {
    std::string name;
    std::string kind;
    std::function<void(Component&, const nlohmann::json&, FieldReader&)> read;
    // The member itself and its type, for a behaviour that reaches another behaviour's public
    // field by the names the scene uses (see FieldOf).
    std::type_index valueType = typeid(void);
    std::function<void*(Component&)> address;
};

struct MethodInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, const Arg&)> call;
};

// A method that takes a scene object, such as a pick-up handed the rig that touched it.
// Buttons cannot bind it; a behaviour that knows the type only by its registered name calls
// it through TypeInfo::ObjectMethod.
struct ObjectMethodInfo {
    std::string name;
    std::function<void(Component&, GameObject&)> call;
};

struct SequenceInfo {
    std::string name;
    std::function<Sequence(Component&)> make;
};

enum PhaseBits : uint32_t {
    kFixedUpdatePhase = 1,
    kUpdatePhase = 2,
    kLateUpdatePhase = 4,
    kTriggerCalls = 8,     // overrides OnTriggerEnter, OnTriggerStay or OnTriggerExit
    kCollisionCalls = 16,  // overrides OnCollisionEnter
};

struct TypeInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> create;
    std::function<bool(const Component&)> isInstance;
    uint32_t phases = 0;  // which per-frame and contact calls the class overrides
    bool isBehaviour = false;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    std::vector<SequenceInfo> sequences;
    std::vector<ObjectMethodInfo> objectMethods;
    std::vector<std::string> looksUpNames;
    std::vector<std::string> looksUpTags;

    const FieldInfo* Field(std::string_view n) const;
    const MethodInfo* Method(std::string_view n) const;
    const SequenceInfo* FindSequence(std::string_view n) const;
    const ObjectMethodInfo* ObjectMethod(std::string_view n) const {
        for (const ObjectMethodInfo& m : objectMethods)
            if (m.name == n) return &m;
        return nullptr;
    }
};

std::string UnqualifiedTypeName(const std::type_info& t);

// The described field `name` of a component when it holds an F; null when the component's
// type has no such field or the field holds another type. Lets a behaviour write the public
// field of a behaviour it knows only by its registered name.
template <class F>
F* FieldOf(Component& c, std::string_view name) {
    const FieldInfo* f = c.type().Field(name);
    if (!f || !f->address || f->valueType != std::type_index(typeid(F))) return nullptr;
    return static_cast<F*>(f->address(c));
}

// The range a number field (or each number of a vector field) must lie in: scene data that
// sets a size or a count outside it is refused by `check` and by the load.
struct Limit {
    double lo, hi;
};

// Hands a field reader's calls on and notes whether it reported a fault.
class FaultNoter : public FieldReader {
  public:
    explicit FaultNoter(FieldReader& r) : r_(r) {}
    bool faulted = false;
    void Fault(std::string_view what) override {
        faulted = true;
        r_.Fault(what);
    }
    bool checkOnly() const override { return r_.checkOnly(); }
    bool FindObject(std::string_view id, ObjectRef* out) override { return r_.FindObject(id, out); }
    bool FindComponent(std::string_view id, std::string_view typeName,
                       const std::function<bool(const Component&)>& is, Component** out) override {
        return r_.FindComponent(id, typeName, is, out);
    }
    bool FindTemplate(std::string_view name, TemplateRef* out) override {
        return r_.FindTemplate(name, out);
    }
    bool FindAsset(std::string_view path, std::string* fullPath) override {
        return r_.FindAsset(path, fullPath);
    }
    World* world() override { return r_.world(); }
    TypeRegistry& types() override { return r_.types(); }
    std::string CheckAsset(const std::string& fullPath,
                           const std::function<std::string()>& check) override {
        return r_.CheckAsset(fullPath, check);
    }

  private:
    FieldReader& r_;
};

template <class F>
bool WithinLimit(const F& v, Limit l) {
    if constexpr (std::is_arithmetic_v<F>) {
        return double(v) >= l.lo && double(v) <= l.hi;
    } else {
        for (int i = 0; i < F::length(); ++i)
            if (!(double(v[i]) >= l.lo && double(v[i]) <= l.hi)) return false;
        return true;
    }
}

std::string LimitFault(Limit l);

template <class T>
class Type {
  public:
    explicit Type(TypeInfo& info) : info_(info) {}
    TypeInfo& info() { return info_; }

    template <class F, class C>
    Type& field(std::string name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        // A scene file's component already uses these keys for itself.
        if (name == "type" || name == "enabled")
            throw std::logic_error("a field may not be named \"" + name + "\"");
        FieldInfo f;
        f.name = std::move(name);
        f.kind = FieldTraits<F>::Kind();
        f.read = [member](Component& c, const nlohmann::json& j, FieldReader& r) {
            FieldTraits<F>::Read(j, static_cast<T&>(c).*member, r);
        };
        f.valueType = typeid(F);
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A number or vector field whose every number must lie within `limit`; a value outside
    // it is a fault and the field keeps what it held.
    template <class F, class C>
    Type& field(std::string name, F C::*member, Limit limit) {
        field(std::move(name), member);
        info_.fields.back().read = [member, limit](Component& c, const nlohmann::json& j,
                                                   FieldReader& r) {
            F value = static_cast<T&>(c).*member;
            FaultNoter noter(r);
            FieldTraits<F>::Read(j, value, noter);
            if (noter.faulted) return;
            if (!WithinLimit(value, limit)) {
                r.Fault(LimitFault(limit));
                return;
            }
            static_cast<T&>(c).*member = value;
        };
        return *this;
    }

    template <class R, class C>
    Type& method(std::string name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.methods.push_back({std::move(name), ArgKind::None,
                                 [fn](Component& c, const Arg&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    template <class R, class C, class A>
    Type& method(std::string name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>);
        using V = std::remove_cvref_t<A>;
        constexpr ArgKind kind = ArgKindOf<V>();
        info_.methods.push_back({std::move(name), kind, [fn](Component& c, const Arg& a) {
                                     (static_cast<T&>(c).*fn)(ArgAs<V>(a));
                                 }});
        return *this;
    }

    template <class R, class C>
    Type& objectMethod(std::string name, R (C::*fn)(GameObject&)) {
        static_assert(std::is_base_of_v<C, T>);
        info_.objectMethods.push_back(
            {std::move(name), [fn](Component& c, GameObject& o) { (static_cast<T&>(c).*fn)(o); }});
        return *this;
    }

    template <class C>
    Type& sequence(std::string name, Sequence (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.sequences.push_back(
            {std::move(name), [fn](Component& c) { return (static_cast<T&>(c).*fn)(); }});
        return *this;
    }

    Type& looksUp(std::string objectName) {
        info_.looksUpNames.push_back(std::move(objectName));
        return *this;
    }
    Type& looksUpTag(std::string tag) {
        info_.looksUpTags.push_back(std::move(tag));
        return *this;
    }

    // Takes in the fields, methods and look-ups that a base class describes.
    template <class Base>
    Type& inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        Type<Base> base(info_);
        Base::Describe(base);
        return *this;
    }

  private:
    template <class V>
    static constexpr ArgKind ArgKindOf() {
        if constexpr (std::is_same_v<V, int>)
            return ArgKind::Int;
        else if constexpr (std::is_same_v<V, float>)
            return ArgKind::Float;
        else if constexpr (std::is_same_v<V, bool>)
            return ArgKind::Bool;
        else if constexpr (std::is_same_v<V, std::string> || std::is_same_v<V, std::string_view>)
            return ArgKind::String;
        else
            static_assert(sizeof(V) == 0, "bindable methods take int, float, bool or string");
    }
    template <class V>
    static V ArgAs(const Arg& a) {
        if constexpr (std::is_same_v<V, std::string_view>)
            return std::get<std::string>(a);
        else
            return std::get<V>(a);
    }
    TypeInfo& info_;
};

class TypeRegistry {
  public:
    // Registers T under `name` (its class name when empty); adding a name twice keeps the first.
    template <class T>
    const TypeInfo& Add(std::string name = {});
    // The type of T, registered under its class name on first use.
    template <class T>
    const TypeInfo& Of();
    const TypeInfo* Find(std::string_view name) const;
    std::vector<const TypeInfo*> all() const;

  private:
    template <class T>
    std::unique_ptr<TypeInfo> Make(std::string name);
    // A loading screen's worker checks scene files while the main thread may meet a type for
    // the first time: the tables are locked (entries, once made, never move or change).
    mutable std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<TypeInfo>> types_;
    std::unordered_map<std::string, const TypeInfo*> byName_;
    std::unordered_map<std::type_index, const TypeInfo*> byType_;
};

template <class T>
std::unique_ptr<TypeInfo> TypeRegistry::Make(std::string name) {
    static_assert(std::is_base_of_v<Component, T>);
    auto info = std::make_unique<TypeInfo>();
    info->name = std::move(name);
    info->type = typeid(T);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        info->create = [] { return std::unique_ptr<Component>(new T()); };
    info->isInstance = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        info->isBehaviour = true;
        if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>)
            info->phases |= kFixedUpdatePhase;
        if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>)
            info->phases |= kUpdatePhase;
        if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>)
            info->phases |= kLateUpdatePhase;
        using ContactCall = void (Behaviour::*)(Collider&);
        if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), ContactCall> ||
                      !std::is_same_v<decltype(&T::OnTriggerStay), ContactCall> ||
                      !std::is_same_v<decltype(&T::OnTriggerExit), ContactCall>)
            info->phases |= kTriggerCalls;
        if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter),
                                      void (Behaviour::*)(const Collision&)>)
            info->phases |= kCollisionCalls;
    }
    if constexpr (requires(Type<T> & t) { T::Describe(t); }) {
        Type<T> t(*info);
        T::Describe(t);
    }
    return info;
}

template <class T>
const TypeInfo& TypeRegistry::Add(std::string name) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (name.empty()) name = UnqualifiedTypeName(typeid(T));
    if (auto it = byName_.find(name); it != byName_.end()) return *it->second;
    auto info = Make<T>(name);
    const TypeInfo* p = info.get();
    types_.push_back(std::move(info));
    byName_.emplace(p->name, p);
    byType_.emplace(p->type, p);  // keeps the first name of a type with twins
    return *p;
}

template <class T>
const TypeInfo& TypeRegistry::Of() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (auto it = byType_.find(typeid(T)); it != byType_.end()) return *it->second;
    return Add<T>();
}

template <class T>
void FieldTraits<ComponentRef<T>>::Read(const nlohmann::json& j, ComponentRef<T>& f,
                                        FieldReader& r) {
    std::string id;
    if (!ReadRefId(j, &id, r)) return;
    if (id.empty()) {
        f = nullptr;
        return;
    }
    Component* c = nullptr;
    if (r.FindComponent(
            id, UnqualifiedTypeName(typeid(T)),
            [](const Component& x) { return dynamic_cast<const T*>(&x) != nullptr; }, &c))
        f = ComponentRef<T>(static_cast<T*>(c));
}

}  // namespace engine
