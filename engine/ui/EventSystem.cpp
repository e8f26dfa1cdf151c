/*
 * Finds the UI elements under a screen point or along a ray, and turns the results into enter,
 * exit, click and submit calls. A cast refills the shared hits_ list by walking each root canvas's
 * tree, then sorts it front to back; the returned span views that list, so the next cast
 * overwrites it. Hover and press state is kept per pointer id in pointers_, and SetPointerTarget
 * compares old and new ancestor chains to decide who is told. BeginFrame runs the touch through
 * these same steps. Handlers may destroy objects or call back in, so state is settled before they
 * run.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>
#include <iterator>
#include <limits>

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
    // Zero here means the ray runs along the panel's plane or the panel is scaled flat, and the
    // division below would have no usable result.
    if (std::abs(denom) < 1e-12f) return false;
    // Seen from behind: the panel faces away along its forward axis, like the camera.
    if (glm::dot(ray.direction, t.forward()) <= 0.f) return false;
    // n is not unit length, but it stands above and below the line, so its length cancels. With a
    // unit direction this is the distance in world units: a panel 5 units straight ahead gives 5.
    float along = glm::dot(p0 - ray.origin, n) / denom;
    // Rejects a panel behind the ray's origin; written as a negation so that NaN fails too.
    if (!(along >= 0.f)) return false;
    glm::vec3 hit = ray.origin + ray.direction * along;
    // The rectangle is in the element's own units, so the hit is taken there: at scale 0.01, a hit
    // 1 world unit to the side is 100 local units away.
    glm::vec3 local = t.InverseTransformPoint(hit);
    if (!LocalRectOf(o).Contains({local.x, local.y})) return false;
    *distance = along;
    *point = hit;
    return true;
}

// The components of `o` that implement H and are enabled on an active object, held by
// reference (a handler may add or remove components): the first few in place, so that calling
// an object's handlers takes no memory, the rest (seldom any) in a list.
template <class H>
struct HandlersOn {
    static constexpr size_t kInPlace = 8;
    AnyComponentRef first[kInPlace];
    size_t count = 0;
    std::vector<AnyComponentRef> more;

    explicit HandlersOn(const GameObject& o) {
        for (auto& c : o.components()) {
            // Filtered once here and again in Dispatch, since an earlier handler may switch a
            // later one off.
            if (!dynamic_cast<H*>(c.get()) || !c->isActiveAndEnabled()) continue;
            if (count < kInPlace)
                first[count++] = c.get();
            else
                more.emplace_back(c.get());
        }
    }
    template <class F>
    void ForEach(F f) const {
        for (size_t i = 0; i < count; ++i) f(first[i]);
        for (const AnyComponentRef& ref : more) f(ref);
    }
};

// A disabled handler does not count, so the search in NearestHandler goes on past it to the
// parents.
template <class H>
bool HasHandler(const GameObject& o) {
    for (auto& c : o.components())
        if (dynamic_cast<H*>(c.get()) && c->isActiveAndEnabled()) return true;
    return false;
}

// Starts at the element itself and climbs, so a click on a label inside a button finds the button.
template <class H>
GameObject* NearestHandler(GameObject& element) {
    for (Transform* t = &element.transform(); t; t = t->parent())
        if (HasHandler<H>(t->gameObject())) return &t->gameObject();
    return nullptr;
}

// Calls `call` on each handler of `o`; a scene fault in one is logged and the next still runs.
template <class H, class F>
void Dispatch(World& world, GameObject& o, const char* callback, F call) {
    // The list is complete before the first call, so a component added by a handler is not called
    // in this round.
    const HandlersOn<H> handlers(o);
    handlers.ForEach([&](const AnyComponentRef& ref) {
        Component* c = ref.get();
        if (!c || !c->isActiveAndEnabled()) return;
        H* h = dynamic_cast<H*>(c);
        world.Guard(*c, callback, [&] { call(*h); });
    });
}

}  // namespace

// ---- ray casts ---------------------------------------------------------------------------

// What one canvas's walk needs: the root it walks, where the pointer is, and the count of
// graphics met so far (their drawing order).
struct EventSystem::Cast {
    Canvas* root;
    bool worldSpace;
    glm::vec2 screenPoint;
    PointerRay ray;
    // Runs on across the canvases of one cast. If two overlay canvases share a sortingOrder and
    // hold 3 graphics each, the second one's get depths 3 to 5 and sort ahead of the first one's 0
    // to 2.
    int depth = 0;
};

// Appends the hits of t's subtree to hits_, unsorted. sortingOrder is passed by value, so an inner
// canvas changes it for its own subtree and not for its siblings.
void EventSystem::Collect(Transform& t, int sortingOrder, Cast& cast) {
    GameObject& o = t.gameObject();
    if (!o.activeInHierarchy()) return;
    // Canvases are looked at before graphics, so an inner canvas sets the order of a graphic on
    // the same object wherever the two stand in the component list.
    for (auto& comp : o.components())
        if (auto* c = dynamic_cast<Canvas*>(comp.get()); c && c != cast.root) {
            if (!c->enabled()) return;  // a switched-off inner canvas hides its elements
            sortingOrder = c->sortingOrder;
        }
    for (auto& comp : o.components()) {
        auto* g = dynamic_cast<Graphic*>(comp.get());
        if (!g || !g->enabled() || !g->raycastTarget) continue;
        RaycastResult r;
        r.gameObject = &o;
        r.graphic = g;
        r.canvas = cast.root;
        r.sortingOrder = sortingOrder;
        // Counted before the hit test, so misses leave gaps; only the relative order matters.
        r.depth = cast.depth++;
        if (cast.worldSpace) {
            if (!HitWorldRect(o, cast.ray, &r.distance, &r.worldPosition)) continue;
        } else {
            if (!ScreenRectOf(o).Contains(cast.screenPoint)) continue;
        }
        hits_.push_back(r);
    }
    // Children come after their parent and so get greater depths, which puts them in front. They
    // are tested even when the parent was missed, as a child may reach outside its parent's
    // rectangle.
    for (Transform* child : t.children()) Collect(*child, sortingOrder, cast);
}

// Screen-space hits come before world-space ones whatever their sorting orders, because each cast
// sorts only what it added. Without a main camera the screen-space hits are the whole result.
std::span<const RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint) {
    hits_.clear();
    CastScreen(screenPoint);
    if (std::optional<PointerRay> ray = ScreenPointToRay(screenPoint)) CastWorld(*ray);
    return hits_;
}

std::span<const RaycastResult> EventSystem::RaycastAll(glm::vec2 screenPoint,
                                                       const PointerRay& cameraRay) {
    hits_.clear();
    CastScreen(screenPoint);
    CastWorld(cameraRay);
    return hits_;
}

std::span<const RaycastResult> EventSystem::RaycastScreen(glm::vec2 screenPoint) {
    hits_.clear();
    CastScreen(screenPoint);
    return hits_;
}

std::span<const RaycastResult> EventSystem::RaycastWorld(const PointerRay& ray) {
    hits_.clear();
    CastWorld(ray);
    return hits_;
}

void EventSystem::CastScreen(glm::vec2 screenPoint) {
    const size_t first = hits_.size();
    Cast cast{nullptr, false, screenPoint, PointerRay{}};
    for (const auto& ref : canvases_) {
        Canvas* c = ref.get();
        // Inner canvases are passed over here because Collect reaches them through their root;
        // taking them again would list their graphics twice.
        if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas() ||
            c->renderMode != RenderMode::ScreenSpaceOverlay)
            continue;
        cast.root = c;
        Collect(c->transform(), c->sortingOrder, cast);
    }
    std::sort(hits_.begin() + std::ptrdiff_t(first), hits_.end(),
              [](const RaycastResult& a, const RaycastResult& b) {
                  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
                  return a.depth > b.depth;
              });
}

void EventSystem::CastWorld(const PointerRay& input) {
    PointerRay ray = input;
    float len = glm::length(ray.direction);
    if (!(len > 0.f)) return;
    // HitWorldRect's distances are in world units only for a unit direction, so callers may pass
    // one of another length.
    ray.direction /= len;
    // Screen hits may already be in the list; the sort starts after them.
    const size_t first = hits_.size();
    canvasHits_.clear();
    Cast cast{nullptr, true, {}, ray};
    for (const auto& ref : canvases_) {
        Canvas* c = ref.get();
        if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas() ||
            c->renderMode != RenderMode::WorldSpace)
            continue;
        const size_t from = hits_.size();
        cast.root = c;
        Collect(c->transform(), c->sortingOrder, cast);
        // A canvas that was not hit keeps infinity.
        CanvasHit h{c, std::numeric_limits<float>::infinity()};
        for (size_t i = from; i < hits_.size(); ++i)
            h.nearest = std::min(h.nearest, hits_[i].distance);
        canvasHits_.push_back(h);
    }
    // Canvases nearest first, ties in enabling order (their place in canvasHits_); a few
    // canvases at most, so a scan finds each one's place.
    auto rank = [&](const Canvas* c) {
        return size_t(std::find_if(canvasHits_.begin(), canvasHits_.end(),
                                   [c](const CanvasHit& h) { return h.canvas == c; }) -
                      canvasHits_.begin());
    };
    std::sort(hits_.begin() + std::ptrdiff_t(first), hits_.end(),
              [&](const RaycastResult& a, const RaycastResult& b) {
                  // A canvas's hits stay together, placed by its nearest one. If canvas A is hit
                  // at 2 and 6 and canvas B at 4, both of A's come before B's.
                  if (a.canvas != b.canvas) {
                      const size_t ra = rank(a.canvas), rb = rank(b.canvas);
                      const float da = canvasHits_[ra].nearest, db = canvasHits_[rb].nearest;
                      if (da != db) return da < db;
                      return ra < rb;
                  }
                  // Within one canvas distance plays no part: elements go by drawing order, even
                  // where one is tilted or set nearer.
                  if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
                  return a.depth > b.depth;
              });
}

std::optional<PointerRay> EventSystem::ScreenPointToRay(glm::vec2 screenPoint) const {
    GameObject* camera = world().FindWithTag("MainCamera");
    if (!camera) return std::nullopt;
    glm::vec2 view = eventCamera.viewport;
    // An unset or NaN viewport would spoil the division below, so the screen's size stands in.
    if (!(view.x > 0.f && view.y > 0.f)) view = ScreenSize(world());
    // Maps the view to -1..1 with the centre at 0: on 1280 x 720, the point (960, 360) becomes
    // (0.5, 0).
    glm::vec2 ndc = screenPoint / view * 2.f - 1.f;
    float tanHalf = std::tan(glm::radians(eventCamera.verticalFov) * 0.5f);
    // A point on the plane one unit ahead of the camera, along its +z. The field of view is
    // vertical, so x is widened by the aspect ratio: at 90 degrees on 1280 x 720, ndc.x of 0.5
    // gives about 0.89.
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

// One object takes the submit: its handlers run and its ancestors' do not. Null means that nothing
// from the element upward handles it.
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

// Moves a pointer to a new target, or off everything when null. Going from a label in a button in
// a panel to an icon in the same panel, the label and then the button get exits, the icon gets an
// enter, and the panel, being in both chains, hears nothing.
void EventSystem::SetPointerTarget(int pointer, GameObject* target) {
    Pointer& p = pointers_[pointer];
    // Shared scratch, last read before the first handler runs, so a nested move may overwrite it.
    std::vector<GameObject*>& chain = chain_;
    chain.clear();
    for (Transform* t = target ? &target->transform() : nullptr; t; t = t->parent())
        chain.push_back(&t->gameObject());
    // Handlers may destroy objects (and move pointers again): the ones to call are held by
    // reference in lists of this move's own, which a pointer resting where it was leaves empty.
    if (movesUnderWay_ == moves_.size()) moves_.emplace_back();
    // Each nested move takes the next entry. This reference is held while a nested call may append
    // to moves_, so that container must not relocate its elements as it grows.
    Move& move = moves_[movesUnderWay_++];
    // Gives the entry back on every way out, clearing its lists for the next move.
    struct Done {
        Move& move;
        size_t& underWay;
        ~Done() {
            move.left.clear();
            move.entered.clear();
            --underWay;
        }
    } done{move, movesUnderWay_};
    std::vector<ObjectRef>& leftRefs = move.left;
    std::vector<ObjectRef>& enteredRefs = move.entered;
    for (const ObjectRef& ref : p.hovered)
        if (GameObject* o = ref.get(); o && std::find(chain.begin(), chain.end(), o) == chain.end())
            leftRefs.emplace_back(o);
    for (GameObject* o : chain)
        if (std::find(p.hovered.begin(), p.hovered.end(), ObjectRef(o)) == p.hovered.end())
            enteredRefs.emplace_back(o);
    // The new state is stored before any handler runs, so a handler that asks for the target or
    // moves the pointer again works from where it is now.
    p.target = target;
    p.hovered.assign(chain.begin(), chain.end());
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
        // Forgets a press held inside the leaving object, so a later release does not click it.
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
    // Uses find, as indexing would add an entry for a pointer never seen.
    auto it = pointers_.find(pointer);
    return it == pointers_.end() ? nullptr : it->second.target.get();
}

// ---- canvases ----------------------------------------------------------------------------

void EventSystem::Canvases(std::vector<Canvas*>& out) const {
    out.clear();
    for (const auto& ref : canvases_)
        if (Canvas* c = ref.get(); c && c->isActiveAndEnabled()) out.push_back(c);
}

void EventSystem::AddCanvas(Canvas& canvas) {
    // Removing before appending keeps one entry per canvas and puts a re-enabled one last, which
    // is the order that settles ties between canvases. Dead references are swept out as well.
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
    // In stereo the touch reaches screen-space canvases only.
    std::span<const RaycastResult> hits = eventCamera.stereo ? RaycastScreen(at) : RaycastAll(at);
    GameObject* top = hits.empty() ? nullptr : hits.front().gameObject;
    SetPointerTarget(kTouchPointer, top);
    Pointer& p = pointers_[kTouchPointer];
    // Remembers the object that would take the click, not the element hit, so pressing a button's
    // label and releasing on its icon still counts.
    if (input->GetMouseButtonDown(0)) p.pressed = top ? FindClickHandler(*top) : nullptr;
    if (input->GetMouseButtonUp(0)) {
        GameObject* pressed = p.pressed.get();
        // Cleared before the click's handlers run, and also when the release lands elsewhere, so
        // one press gives at most one click.
        p.pressed = nullptr;
        if (pressed && top && FindClickHandler(*top) == pressed) ExecuteClick(*pressed);
    }
}

}  // namespace engine
