#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <iterator>

#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace engine {

namespace {

glm::vec2 ScreenSize(const World& world) {
    const Screen* screen = world.FindService<Screen>();
    return screen ? screen->size() : glm::vec2(1280, 720);
}

// Where the ray meets the element's rectangle, if it does from the front.
bool HitWorldRect(const GameObject& o, const PointerRay& ray, float* distance, glm::vec3* point) {
    const Transform& t = o.transform();
    glm::mat4 m = t.localToWorld();
    glm::vec3 p0(m[3]);
    glm::vec3 ex(m[0]), ey(m[1]);
    glm::vec3 n = glm::cross(ex, ey);
    float denom = glm::dot(ray.direction, n);
    if (std::abs(denom) < 1e-12f) return false;
    // Seen from behind: the panel faces away along its forward axis, like the camera.
    if (glm::dot(ray.direction, t.forward()) <= 0.f) return false;
    float along = glm::dot(p0 - ray.origin, n) / denom;
    if (!(along >= 0.f)) return false;
    glm::vec3 hit = ray.origin + ray.direction * along;
    glm::vec3 local = t.InverseTransformPoint(hit);
    if (!LocalRectOf(o).Contains({local.x, local.y})) return false;
    *distance = along;
    *point = hit;
    return true;
}

// The components of `o` that implement H and are enabled on an active object.
template <class H>
std::vector<AnyComponentRef> HandlersOn(const GameObject& o) {
    std::vector<AnyComponentRef> out;
    for (auto& c : o.components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) out.emplace_back(c.get());
    return out;
}

template <class H>
GameObject* NearestHandler(GameObject& element) {
    for (Transform* t = &element.transform(); t; t = t->parent())
        if (!HandlersOn<H>(t->gameObject()).empty()) return &t->gameObject();
    return nullptr;
}

// Calls `call` on each handler of `o`; a scene fault in one is logged and the next still runs.
template <class H, class F>
void Dispatch(World& world, GameObject& o, const char* callback, F call) {
    for (const AnyComponentRef& ref : HandlersOn<H>(o)) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        H* h = dynamic_cast<H*>(c);
        world.Guard(*c, callback, [&] { call(*h); });
    }
}

}  // namespace

// ---- ray casts ---------------------------------------------------------------------------

void EventSystem::Collect(Canvas& root, bool worldSpace, glm::vec2 screenPoint,
                          const PointerRay& ray, std::vector<RaycastResult>* out, int* depth) {
    std::function<void(Transform&, int)> visit = [&](Transform& t, int sortingOrder) {
        GameObject& o = t.gameObject();
        if (!o.activeInHierarchy()) return;
        for (Canvas* c : o.GetComponents<Canvas>()) {
            if (c == &root) continue;
            if (!c->enabled()) return;  // a switched-off inner canvas hides its elements
            sortingOrder = c->sortingOrder;
        }
        for (Graphic* g : o.GetComponents<Graphic>()) {
            if (!g->enabled() || !g->raycastTarget) continue;
            int d = (*depth)++;
            RaycastResult r;
            r.gameObject = &o;
            r.graphic = g;
            r.canvas = &root;
            r.sortingOrder = sortingOrder;
            r.depth = d;
            if (worldSpace) {
                if (!HitWorldRect(o, ray, &r.distance, &r.worldPosition)) continue;
            } else {
                if (!ScreenRectOf(o).Contains(screenPoint)) continue;
            }
            out->push_back(r);
        }
        for (Transform* child : t.children()) visit(*child, sortingOrder);
    };
    visit(root.transform(), root.sortingOrder);
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint) {
    std::vector<RaycastResult> out = RaycastScreen(screenPoint);
    if (std::optional<PointerRay> ray = ScreenPointToRay(screenPoint)) {
        std::vector<RaycastResult> world = RaycastWorld(*ray);
        out.insert(out.end(), world.begin(), world.end());
    }
    return out;
}

std::vector<RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint,
                                                   const PointerRay& cameraRay) {
    std::vector<RaycastResult> out = RaycastScreen(screenPoint);
    std::vector<RaycastResult> world = RaycastWorld(cameraRay);
    out.insert(out.end(), world.begin(), world.end());
    return out;
}

std::vector<RaycastResult> EventSystem::RaycastScreen(glm::vec2 screenPoint) {
    std::vector<RaycastResult> out;
    int depth = 0;
    for (Canvas* c : canvases()) {
        if (!c->isRootCanvas() || c->renderMode != RenderMode::ScreenSpaceOverlay) continue;
        Collect(*c, false, screenPoint, PointerRay{}, &out, &depth);
    }
    std::sort(out.begin(), out.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return out;
}

std::vector<RaycastResult> EventSystem::RaycastWorld(const PointerRay& input) {
    PointerRay ray = input;
    float len = glm::length(ray.direction);
    if (!(len > 0.f)) return {};
    ray.direction /= len;
    std::vector<RaycastResult> out;
    std::unordered_map<const Canvas*, float> nearest;  // a canvas counts at its nearest hit
    std::unordered_map<const Canvas*, int> order;      // and ties go by enabling order
    int depth = 0;
    for (Canvas* c : canvases()) {
        if (!c->isRootCanvas() || c->renderMode != RenderMode::WorldSpace) continue;
        size_t first = out.size();
        Collect(*c, true, {}, ray, &out, &depth);
        order[c] = int(order.size());
        for (size_t i = first; i < out.size(); ++i) {
            auto [it, fresh] = nearest.emplace(c, out[i].distance);
            if (!fresh) it->second = std::min(it->second, out[i].distance);
        }
    }
    std::sort(out.begin(), out.end(), [&](const RaycastResult& a, const RaycastResult& b) {
        if (a.canvas != b.canvas) {
            float da = nearest[a.canvas], db = nearest[b.canvas];
            if (da != db) return da < db;
            return order[a.canvas] < order[b.canvas];
        }
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return out;
}

std::optional<PointerRay> EventSystem::ScreenPointToRay(glm::vec2 screenPoint) const {
    GameObject* camera = world().FindWithTag("MainCamera");
    if (!camera) return std::nullopt;
    glm::vec2 view = eventCamera.viewport;
    if (!(view.x > 0.f && view.y > 0.f)) view = ScreenSize(world());
    glm::vec2 ndc = screenPoint / view * 2.f - 1.f;
    float tanHalf = std::tan(glm::radians(eventCamera.verticalFov) * 0.5f);
    glm::vec3 local(ndc.x * tanHalf * (view.x / view.y), ndc.y * tanHalf, 1.f);
    const Transform& t = camera->transform();
    return PointerRay{t.position(), glm::normalize(t.rotation() * local)};
}

// ---- events ------------------------------------------------------------------------------

GameObject* EventSystem::FindSubmitHandler(GameObject& element) {
    return NearestHandler<SubmitHandler>(element);
}

GameObject* EventSystem::FindClickHandler(GameObject& element) {
    return NearestHandler<PointerClickHandler>(element);
}

GameObject* EventSystem::ExecuteSubmit(GameObject& element) {
    GameObject* target = FindSubmitHandler(element);
    if (target)
        Dispatch<SubmitHandler>(world(), *target, "OnSubmit",
                                [](SubmitHandler& h) { h.OnSubmit(); });
    return target;
}

GameObject* EventSystem::ExecuteClick(GameObject& element) {
    GameObject* target = FindClickHandler(element);
    if (target)
        Dispatch<PointerClickHandler>(world(), *target, "OnPointerClick",
                                      [](PointerClickHandler& h) { h.OnPointerClick(); });
    return target;
}

void EventSystem::SetPointerTarget(int pointer, GameObject* target) {
    Pointer& p = pointers_[pointer];
    std::vector<GameObject*> chain;
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent())
        chain.push_back(&t->gameObject());
    std::vector<GameObject*> left, entered;
    for (const ObjectRef& ref : p.hovered)
        if (GameObject* o = ref.get(); o && std::find(chain.begin(), chain.end(), o) == chain.end())
            left.push_back(o);
    for (GameObject* o : chain)
        if (std::find(p.hovered.begin(), p.hovered.end(), ObjectRef(o)) == p.hovered.end())
            entered.push_back(o);
    p.target = target;
    p.hovered.assign(chain.begin(), chain.end());
    // Handlers may destroy objects: hold them by reference while calling.
    std::vector<ObjectRef> leftRefs(left.begin(), left.end());
    std::vector<ObjectRef> enteredRefs(entered.begin(), entered.end());
    for (const ObjectRef& ref : leftRefs)
        if (GameObject* o = ref.get())
            Dispatch<PointerExitHandler>(world(), *o, "OnPointerExit",
                                         [](PointerExitHandler& h) { h.OnPointerExit(); });
    for (const ObjectRef& ref : enteredRefs)
        if (GameObject* o = ref.get())
            Dispatch<PointerEnterHandler>(world(), *o, "OnPointerEnter",
                                          [](PointerEnterHandler& h) { h.OnPointerEnter(); });
}

void EventSystem::ObjectLeaving(GameObject& object) {
    const ObjectRef leaving(&object);
    int ids[8];
    size_t count = 0;
    for (auto& [id, p] : pointers_) {
        if (GameObject* pressed = p.pressed.get();
            pressed && pressed->transform().IsChildOf(object.transform()))
            p.pressed = nullptr;
        if (count < std::size(ids) &&
            std::find(p.hovered.begin(), p.hovered.end(), leaving) != p.hovered.end())
            ids[count++] = id;
    }
    // Each pointer now rests on the nearest ancestor that stays: exits go to the object and
    // whatever under it was hovered; the ancestors were hovered already. (Handlers may add
    // pointers, so the ones to move are picked first.)
    Transform* parent = object.transform().parent();
    for (size_t i = 0; i < count; ++i)
        SetPointerTarget(ids[i], parent ? &parent->gameObject() : nullptr);
}

GameObject* EventSystem::pointerTarget(int pointer) const {
    auto it = pointers_.find(pointer);
    return it == pointers_.end() ? nullptr : it->second.target.get();
}

// ---- canvases ----------------------------------------------------------------------------

std::vector<Canvas*> EventSystem::canvases() const {
    std::vector<Canvas*> out;
    for (const auto& ref : canvases_)
        if (Canvas* c = ref.get(); c && c->isActiveAndEnabled()) out.push_back(c);
    return out;
}

void EventSystem::AddCanvas(Canvas& canvas) {
    std::erase_if(canvases_,
                  [&](const ComponentRef<Canvas>& r) { return !r || r.get() == &canvas; });
    canvases_.emplace_back(&canvas);
}

void EventSystem::RemoveCanvas(Canvas& canvas) {
    std::erase_if(canvases_,
                  [&](const ComponentRef<Canvas>& r) { return !r || r.get() == &canvas; });
}

// ---- the touch ---------------------------------------------------------------------------

void EventSystem::BeginFrame() {
    ProcessTouch();
}

void EventSystem::ProcessTouch() {
    Input* input = world().FindService<Input>();
    if (!input || !processTouch) return;
    glm::vec2 at = input->mousePosition();
    std::vector<RaycastResult> hits = eventCamera.stereo ? RaycastScreen(at) : RaycastAll(at);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    SetPointerTarget(kTouchPointer, top);
    Pointer& p = pointers_[kTouchPointer];
    if (input->GetMouseButtonDown(0)) p.pressed = top ? FindClickHandler(*top) : nullptr;
    if (input->GetMouseButtonUp(0)) {
        GameObject* pressed = p.pressed.get();
        p.pressed = nullptr;
        if (pressed && top && FindClickHandler(*top) == pressed) ExecuteClick(*pressed);
    }
}

}  // namespace engine
