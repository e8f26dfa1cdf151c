/*
 * Turns queued input events into per-frame state that game code can poll by name. Events from
 * callers gather in a queue; BeginFrame adds the script entries that have come due, hands the
 * batch to the tap, applies it in order, then smooths the key axes. The getters read the latched
 * state, so their answers stay the same until the next BeginFrame. Keys live in a flat array
 * indexed by a fixed list of names, while mouse button 0 and touches share one button state. The
 * script parser stands apart: it validates JSON into the timed entries that Play accepts.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// A name's position in this list is its index into keys_, so the list must not change once an
// Input exists. Letters take 0 to 25, digits 26 to 35, the named keys 36 to 50 and f1 to f12 51 to
// 62.
const std::vector<std::string>& KeyNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (char c = 'a'; c <= 'z'; ++c) n.emplace_back(1, c);
        for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
        for (const char* s :
             {"escape", "space", "return", "tab", "backspace", "left shift", "right shift",
              "left ctrl", "right ctrl", "left alt", "right alt", "up", "down", "left", "right"})
            n.emplace_back(s);
        for (int i = 1; i <= 12; ++i) n.push_back("f" + std::to_string(i));
        return n;
    }();
    return names;
}

constexpr float kAxisSpeed = 3.f;    // gravity and sensitivity of the key axes, per second
constexpr float kMouseScale = 0.1f;  // axis units per pixel of mouse movement

float MoveTowards(float from, float to, float step) {
    if (std::abs(to - from) <= step) return to;
    return from + (to > from ? step : -step);
}

}  // namespace

// Both axes start at rest. The key names given here must be spelled as in KeyNames, because
// RawKeys indexes keys_ with the search result unchecked.
Input::Input(World& world) : Subsystem(world), keys_(KeyNames().size()) {
    axes_.push_back({"Horizontal", {"a", "left"}, {"d", "right"}});
    axes_.push_back({"Vertical", {"s", "down"}, {"w", "up"}});
}

// Static, so a script can be validated without an Input. The match is exact, including case.
bool Input::IsKeyName(std::string_view name) {
    const auto& names = KeyNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Returns -1 for an unknown name. With report set, the miss is logged the first time only, since
// insert yields true just once per name; this keeps a getter polled each frame from flooding the
// log.
int Input::KeyIndex(std::string_view name, bool report) {
    const auto& names = KeyNames();
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return int(it - names.begin());
    if (report && reported_.insert(std::string(name)).second)
        world().log().Write("input: no key named \"" + std::string(name) + "\"");
    return -1;
}

// The pointer refers into axes_, which only the constructor fills, so it stays valid. Misses share
// reported_ with KeyIndex, so one name is logged once across both.
Input::Axis* Input::FindAxis(std::string_view name, bool report) {
    for (Axis& a : axes_)
        if (name == a.name) return &a;
    if (report && reported_.insert(std::string(name)).second)
        world().log().Write("input: no axis named \"" + std::string(name) + "\"");
    return nullptr;
}

// ---- the frame ---------------------------------------------------------------------------

void Input::BeginFrame() {
    // Edges last a single frame: they are cleared before the new batch can set them, while held
    // carries over.
    for (KeyState& k : keys_) k.down = k.up = false;
    for (KeyState& b : buttons_) b.down = b.up = false;
    const double now = world().time().time;
    // Script entries join behind events already queued. The small tolerance keeps rounding in the
    // clock from delaying an entry by a frame; an entry at 0.5 in a script played at 10 fires in
    // the first frame whose time reaches 10.5, and one long frame may release several.
    while (next_ < script_.size() && scriptStart_ + script_[next_].at <= now + 1e-6)
        queue_.push_back(script_[next_++].event);
    std::vector<InputEvent> events;
    // Swapping empties the queue first, so anything the tap pushes waits for the next frame
    // instead of altering the batch being walked.
    events.swap(queue_);
    if (tap_) tap_(events);
    for (const InputEvent& e : events) Apply(e);
    // Movement is summed over the whole batch, then moved out and zeroed, so each pixel counts in
    // one frame only.
    frameMouse_ = mouseDelta_;
    mouseDelta_ = glm::vec2(0.f);
    const float dt = world().time().deltaTime;
    for (Axis& a : axes_) Smooth(a, dt);
}

// Edges are set only when held really changes, so repeated KeyDown events while a key is held give
// no second down. A press and release in one batch leave down and up both true with held false, so
// a quick tap is still seen by GetKeyDown.
void Input::Apply(const InputEvent& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case T::KeyDown:
        case T::KeyUp: {
            // Unknown names are dropped silently here; PressKey and ReleaseKey have already
            // reported theirs.
            int i = KeyIndex(e.key, false);
            if (i < 0) return;
            KeyState& k = keys_[size_t(i)];
            bool press = e.type == T::KeyDown;
            if (press && !k.held) k.down = true;
            if (!press && k.held) k.up = true;
            k.held = press;
            return;
        }
        case T::Axis:
            if (Axis* a = FindAxis(e.key, false))
                a->stick = std::isnan(e.value) ? 0.f : std::clamp(e.value, -1.f, 1.f);
            return;
        case T::MouseMove:
            mouseDelta_ += e.delta;
            mousePosition_ += e.delta;
            return;
        case T::MouseTo:
            // An absolute move leaves mouseDelta_ alone, so it does not show up in "Mouse X" or
            // "Mouse Y".
            mousePosition_ = e.position;
            return;
        case T::MouseDown:
        case T::MouseUp: {
            if (e.button < 0 || e.button >= int(buttons_.size())) return;
            bool press = e.type == T::MouseDown;
            if (e.button == 0) {
                // The physical button is tracked apart from buttons_[0], which touches hold too.
                // The pointer goes up only when the mouse button is released and no finger
                // remains.
                mouseHeld0_ = press;
                if (press)
                    PointerDown();
                else if (touches_.empty())
                    PointerUp();
                return;
            }
            KeyState& b = buttons_[size_t(e.button)];
            if (press && !b.held) b.down = true;
            if (!press && b.held) b.up = true;
            b.held = press;
            return;
        }
        case T::TouchDown:
            mousePosition_ = e.position;
            touches_.insert(e.finger);
            PointerDown();
            return;
        case T::TouchMove:
            mousePosition_ = e.position;
            return;
        case T::TouchUp:
            // A finger that was never recorded erases nothing and so cannot release the pointer.
            // With two fingers down, lifting the first leaves the button held; lifting the second
            // sets up.
            if (touches_.erase(e.finger) && touches_.empty() && !mouseHeld0_) PointerUp();
            return;
    }
}

// A second finger, or the mouse joining a touch, finds the pointer already held and causes no new
// down edge.
void Input::PointerDown() {
    if (!buttons_[0].held) buttons_[0].down = true;
    buttons_[0].held = true;
}

void Input::PointerUp() {
    if (buttons_[0].held) buttons_[0].up = true;
    buttons_[0].held = false;
}

// Gives -1, 0 or 1. Either key of a side is enough, and opposite sides held together cancel: "a"
// with "right" is 1 - 1 = 0.
float Input::RawKeys(const Axis& a) const {
    auto held = [&](const std::array<const char*, 2>& names) {
        for (const char* n : names) {
            const auto& all = KeyNames();
            size_t i = size_t(std::find(all.begin(), all.end(), n) - all.begin());
            if (keys_[i].held) return true;
        }
        return false;
    };
    return float(held(a.positive)) - float(held(a.negative));
}

void Input::Smooth(Axis& a, float dt) {
    float target = RawKeys(a);
    // With smoothed at 0.6, target -1 and a step of 0.3, the result is -0.3 rather than 0.3. A
    // target of 0 skips this, so releasing the keys eases back instead of snapping.
    if (target != 0.f && a.smoothed != 0.f && (target > 0.f) != (a.smoothed > 0.f))
        a.smoothed = 0.f;  // reversing snaps through zero
    a.smoothed = MoveTowards(a.smoothed, target, kAxisSpeed * dt);
}

// ---- reading -----------------------------------------------------------------------------

float Input::GetAxis(std::string_view name) {
    if (name == "Mouse X") return frameMouse_.x * kMouseScale;
    if (name == "Mouse Y") return frameMouse_.y * kMouseScale;
    Axis* a = FindAxis(name, true);
    if (!a) return 0.f;
    // Magnitudes are compared and the sign is kept: stick 0.5 against keys at -0.8 gives -0.8. A
    // tie goes to the keys.
    return std::abs(a->stick) > std::abs(a->smoothed) ? a->stick : a->smoothed;
}

// Skips the smoothing, so a key counts fully in the frame it is latched. Mouse axes are never
// smoothed and share GetAxis.
float Input::GetAxisRaw(std::string_view name) {
    if (name == "Mouse X" || name == "Mouse Y") return GetAxis(name);
    Axis* a = FindAxis(name, true);
    if (!a) return 0.f;
    float keys = RawKeys(*a);
    return std::abs(a->stick) > std::abs(keys) ? a->stick : keys;
}

bool Input::GetKey(std::string_view name) {
    int i = KeyIndex(name, true);
    return i >= 0 && keys_[size_t(i)].held;
}

bool Input::GetKeyDown(std::string_view name) {
    int i = KeyIndex(name, true);
    return i >= 0 && keys_[size_t(i)].down;
}

bool Input::GetKeyUp(std::string_view name) {
    int i = KeyIndex(name, true);
    return i >= 0 && keys_[size_t(i)].up;
}

// Looks at keyboard keys only; mouse buttons and touches do not count.
bool Input::anyKey() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.held; });
}

bool Input::anyKeyDown() const {
    return std::any_of(keys_.begin(), keys_.end(), [](const KeyState& k) { return k.down; });
}

// A button outside 0 to 2 reads as false.
bool Input::GetMouseButton(int button) const {
    return button >= 0 && button < int(buttons_.size()) && buttons_[size_t(button)].held;
}
bool Input::GetMouseButtonDown(int button) const {
    return button >= 0 && button < int(buttons_.size()) && buttons_[size_t(button)].down;
}
bool Input::GetMouseButtonUp(int button) const {
    return button >= 0 && button < int(buttons_.size()) && buttons_[size_t(button)].up;
}

// ---- feeding -----------------------------------------------------------------------------

void Input::Push(const InputEvent& event) {
    queue_.push_back(event);
}

// The name is checked at the call so that a wrong one gets logged; Apply would drop it without a
// word.
void Input::PressKey(std::string_view name) {
    if (KeyIndex(name, true) < 0) return;
    Push(InputEvent::Key(true, std::string(name)));
}

void Input::ReleaseKey(std::string_view name) {
    if (KeyIndex(name, true) < 0) return;
    Push(InputEvent::Key(false, std::string(name)));
}

void Input::SetAxisRaw(std::string_view axis, float value) {
    if (!FindAxis(axis, true)) return;
    Push(InputEvent::AxisValue(std::string(axis), value));
}

void Input::MoveMouse(float dx, float dy) {
    Push(InputEvent::MouseMove({dx, dy}));
}

void Input::SetMousePosition(glm::vec2 position) {
    Push(InputEvent::MouseTo(position));
}

void Input::PressMouse(int button) {
    Push(InputEvent::MouseButton(true, button));
}

void Input::ReleaseMouse(int button) {
    Push(InputEvent::MouseButton(false, button));
}

void Input::Touch(bool down, glm::vec2 position) {
    using T = InputEvent::Type;
    // TouchUp does not carry its position into mousePosition_, so a move goes first to put the
    // pointer where the touch ends.
    if (!down) Push(InputEvent::Touch(T::TouchMove, position));
    Push(InputEvent::Touch(down ? T::TouchDown : T::TouchUp, position));
}

void Input::Play(std::vector<TimedInput> script) {
    // BeginFrame stops at the first entry not yet due, so the script must be in time order. The
    // stable sort keeps entries with equal times as listed, so a press and release both at 1 stay
    // in that order.
    std::stable_sort(script.begin(), script.end(),
                     [](const TimedInput& a, const TimedInput& b) { return a.at < b.at; });
    script_ = std::move(script);
    next_ = 0;
    scriptStart_ = world().time().time;
}

// ---- scripts -----------------------------------------------------------------------------

bool ParseInputScript(const nlohmann::json& script, std::vector<TimedInput>* out,
                      std::string* error) {
    using T = InputEvent::Type;
    auto fail = [&](size_t i, const std::string& what) {
        if (error) *error = "input script entry " + std::to_string(i) + ": " + what;
        return false;
    };
    auto readVec2 = [](const nlohmann::json& j, glm::vec2* v) {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) return false;
        *v = {j[0].get<float>(), j[1].get<float>()};
        return true;
    };
    if (!script.is_array()) return fail(0, "a script is an array of entries");
    std::vector<TimedInput> result;
    for (size_t i = 0; i < script.size(); ++i) {
        const nlohmann::json& e = script[i];
        if (!e.is_object()) return fail(i, "expected an object");
        // Written as a negated >= so that NaN is refused along with negative times.
        if (!e.contains("at") || !e["at"].is_number() || !(e["at"].get<double>() >= 0))
            return fail(i, "needs \"at\", a time in seconds from 0");
        TimedInput t;
        t.at = e["at"].get<double>();
        size_t kinds = 0;
        for (auto& [key, value] : e.items()) {
            // These keys only qualify an entry and do not count as its kind. "at" is already
            // checked, "value" is read by the axis branch and "position" after the loop.
            if (key == "at" || key == "value" || key == "position") continue;
            ++kinds;
            if (key == "press" || key == "release") {
                if (!value.is_string() || !Input::IsKeyName(value.get<std::string>()))
                    return fail(i, "\"" + key + "\" needs a key name, found " + value.dump());
                t.event.type = key == "press" ? T::KeyDown : T::KeyUp;
                t.event.key = value.get<std::string>();
            } else if (key == "axis") {
                if (!value.is_string() || (value != "Horizontal" && value != "Vertical"))
                    return fail(i, "\"axis\" is \"Horizontal\" or \"Vertical\"");
                if (!e.contains("value") || !e["value"].is_number())
                    return fail(i, "an axis entry needs a number \"value\"");
                t.event.type = T::Axis;
                t.event.key = value.get<std::string>();
                t.event.value = e["value"].get<float>();
            } else if (key == "mouse") {
                if (!readVec2(value, &t.event.delta)) return fail(i, "\"mouse\" needs [dx, dy]");
                t.event.type = T::MouseMove;
            } else if (key == "touch") {
                if (value != "down" && value != "up")
                    return fail(i, "\"touch\" is \"down\" or \"up\"");
                t.event.type = value == "down" ? T::TouchDown : T::TouchUp;
            } else {
                return fail(i, "unknown key \"" + key + "\"");
            }
        }
        // Catches both an entry with only "at" and one that mixes kinds, such as "press" with
        // "mouse". Past this point the event type was set by exactly one key, which the position
        // check relies on.
        if (kinds != 1) return fail(i, "needs exactly one of press, release, axis, mouse, touch");
        if (e.contains("position")) {
            if (t.event.type != T::TouchDown)
                return fail(i, "only a touch going down takes a \"position\"");
            if (!readVec2(e["position"], &t.event.position))
                return fail(i, "\"position\" needs [x, y]");
        }
        result.push_back(std::move(t));
    }
    *out = std::move(result);
    return true;
}

}  // namespace engine
