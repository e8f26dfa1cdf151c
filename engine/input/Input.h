// The player's input for one frame: named axes, keys by name, the primary pointer.
//
// Events arrive between frames, from the platform (the window pumps them in, see
// engine/render/RenderTarget.h) or from a script (tests and the autoplay bot), and are latched
// when the frame's input phase begins: GetKeyDown is true in exactly the frame after the key
// went down, GetKey while it is held, GetKeyUp in the frame after it went up. Events pushed
// during a frame count from the next.
//
// Axes: "Horizontal" (a/d, left/right arrows, the pad's stick x) and "Vertical" (s/w,
// down/up arrows, stick y) run from -1 to 1. The keys are smoothed: the value moves toward
// the pressed direction at 3 per second, back to 0 at 3 per second when released, and snaps
// to 0 first when the direction reverses; the stick is taken as it is, and the larger of the
// two counts. "Mouse X" and "Mouse Y" are this frame's mouse movement, 0.1 per pixel.
//
// Keys are named in lower case: "a".."z", "0".."9", "escape", "space", "return", "tab",
// "backspace", "left shift", "right shift", "left ctrl", "right ctrl", "left alt",
// "right alt", "up", "down", "left", "right", "f1".."f12". The primary pointer is mouse
// button 0; a screen touch is that button too, at the touch's position (pixels, origin at
// the bottom-left).
#pragma once

#include <array>
#include <functional>
#include <glm/vec2.hpp>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/World.h"

namespace engine {

struct InputEvent {
    enum class Type {
        KeyDown,    // key
        KeyUp,      // key
        Axis,       // key holds the axis name; value the stick's value, -1..1
        MouseMove,  // delta, in pixels; also moves the position
        MouseTo,    // position, in pixels
        MouseDown,  // button
        MouseUp,    // button
        TouchDown,  // finger, position
        TouchMove,  // finger, position
        TouchUp,    // finger; it ends where it last was
    };
    Type type = Type::KeyDown;
    std::string key;
    float value = 0.f;
    glm::vec2 delta{0.f};
    glm::vec2 position{0.f};
    int button = 0;
    int64_t finger = 0;

    static InputEvent Key(bool down, std::string name) {
        InputEvent e;
        e.type = down ? Type::KeyDown : Type::KeyUp;
        e.key = std::move(name);
        return e;
    }
    static InputEvent AxisValue(std::string axis, float value) {
        InputEvent e;
        e.type = Type::Axis;
        e.key = std::move(axis);
        e.value = value;
        return e;
    }
    static InputEvent MouseMove(glm::vec2 delta) {
        InputEvent e;
        e.type = Type::MouseMove;
        e.delta = delta;
        return e;
    }
    static InputEvent MouseTo(glm::vec2 position) {
        InputEvent e;
        e.type = Type::MouseTo;
        e.position = position;
        return e;
    }
    static InputEvent MouseButton(bool down, int button) {
        InputEvent e;
        e.type = down ? Type::MouseDown : Type::MouseUp;
        e.button = button;
        return e;
    }
    static InputEvent Touch(Type type, glm::vec2 position, int64_t finger = 0) {
        InputEvent e;
        e.type = type;
        e.position = position;
        e.finger = finger;
        return e;
    }
};

// An event of a script, `at` seconds after the script is played.
struct TimedInput {
    double at = 0;
    InputEvent event;
};

// Reads a script: [{"at": 0.5, "press": "escape"}, {"at": 0.6, "release": "escape"},
// {"at": 1, "axis": "Horizontal", "value": 1}, {"at": 1, "mouse": [dx, dy]},
// {"at": 2, "touch": "down", "position": [640, 360]}, {"at": 2.1, "touch": "up"}]
// (a touch ends where it went down).
// False with the entry and what is wrong in *error.
bool ParseInputScript(const nlohmann::json& script, std::vector<TimedInput>* out,
                      std::string* error);

class Input : public Subsystem {
  public:
    explicit Input(World& world);
    int order() const override { return -100; }  // latched before everything that reads it
    // Latched over a paused game too: the ad that covers it closes on a touch.
    bool RunsWhilePaused() const override { return true; }
    void BeginFrame() override;

    // --- reading ---------------------------------------------------------------------
    float GetAxis(std::string_view name);
    float GetAxisRaw(std::string_view name);
    bool GetKey(std::string_view name);
    bool GetKeyDown(std::string_view name);
    bool GetKeyUp(std::string_view name);
    bool anyKey() const;
    bool anyKeyDown() const;
    bool GetMouseButton(int button) const;
    bool GetMouseButtonDown(int button) const;
    bool GetMouseButtonUp(int button) const;
    glm::vec2 mousePosition() const { return mousePosition_; }
    int touchCount() const { return int(touches_.size()); }

    // --- feeding ---------------------------------------------------------------------
    // Every way in ends here; an event for a key name that does not exist is dropped.
    void Push(const InputEvent& event);
    void PressKey(std::string_view name);
    void ReleaseKey(std::string_view name);
    // The stick's value for "Horizontal" or "Vertical" (0 lets the keys count again).
    void SetAxisRaw(std::string_view axis, float value);
    void MoveMouse(float dx, float dy);
    void SetMousePosition(glm::vec2 position);
    void PressMouse(int button = 0);
    void ReleaseMouse(int button = 0);
    // A one-finger touch: down at a point, or up where it is.
    void Touch(bool down, glm::vec2 position);
    void Touch(bool down) { Touch(down, mousePosition_); }
    // Plays a script from now; its events are pushed as their times come. A new script
    // replaces what is left of the old one.
    void Play(std::vector<TimedInput> script);
    bool scriptDone() const { return next_ >= script_.size(); }
    // Drops what came in since the last latch (a replay shuts the window's own input out).
    void DropPending() { queue_.clear(); }

    // --- watching --------------------------------------------------------------------
    // Called once a frame as the input is latched, with every event the frame takes in, in
    // order (from the platform, a script or the bot alike): what a recording keeps.
    using Tap = std::function<void(const std::vector<InputEvent>& events)>;
    void SetTap(Tap tap) { tap_ = std::move(tap); }

    static bool IsKeyName(std::string_view name);

  private:
    struct KeyState {
        bool held = false, down = false, up = false;
    };
    struct Axis {
        const char* name;
        std::array<const char*, 2> negative, positive;
        float smoothed = 0.f;
        float stick = 0.f;
    };
    int KeyIndex(std::string_view name, bool report);
    Axis* FindAxis(std::string_view name, bool report);
    float RawKeys(const Axis& a) const;
    void Apply(const InputEvent& e);
    void Smooth(Axis& a, float dt);
    void PointerDown();
    void PointerUp();

    std::vector<KeyState> keys_;
    std::vector<Axis> axes_;
    std::vector<InputEvent> queue_;
    std::vector<TimedInput> script_;
    size_t next_ = 0;
    double scriptStart_ = 0;
    std::array<KeyState, 3> buttons_;
    bool mouseHeld0_ = false;
    std::set<int64_t> touches_;
    glm::vec2 mousePosition_{0.f};
    glm::vec2 mouseDelta_{0.f};  // accumulated since the last latch
    glm::vec2 frameMouse_{0.f};  // this frame's movement
    std::set<std::string, std::less<>> reported_;
    Tap tap_;
};

}  // namespace engine
