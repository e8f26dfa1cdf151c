// A scene object: name, tag, layer, active flag, transform and components. Objects belong to
// their World; create, clone and destroy them through it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace engine {

class World;
struct TypeInfo;

class GameObject {
  public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    const std::string& name() const { return name_; }
    void SetName(std::string name);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    // activeSelf is the object's own flag; activeInHierarchy also needs every ancestor active.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    // Names from the root down, separated by '/': "Player/Main Camera".
    std::string path() const;
    ObjectRef ref() const { return ObjectRef(this); }
    // Destroy() was asked for; the object goes at the end of the frame or its delay.
    bool destroying() const { return destroying_; }
    uint64_t id() const { return id_; }  // creation order, unique in the world

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T* GetComponent() const;
    template <class T>
    T& RequireComponent() const;  // throws SceneFault when absent
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(std::string_view typeName) const;  // registered name, or a base's

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    Component& AddComponent(const TypeInfo& type);

    // Called by Transform when the parent changes.
    void HierarchyChanged();

  private:
    friend class World;
    friend class ObjectRef;
    GameObject(World& world, std::string name);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroying_ = false;
    bool dontDestroyOnLoad_ = false;
    uint64_t id_ = 0;
    size_t index_ = 0;  // place in the world's object list
    HandleTable::Handle handle_;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

}  // namespace engine
