/*
 * Translates one SDL event per call into the engine's own names, button numbers and bottom-left
 * pixels, and pushes up to two input events. FeedSdlEvent picks the helper by event type and keeps
 * nothing between calls, so the order of its pushes matters: the place goes in before the button
 * change or finger lift that happens there. A true result means the event belonged to input, even
 * when nothing was pushed.
 */
#include "engine/input/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "engine/input/Input.h"

namespace engine {

namespace {

// SDL's key names lower-cased are the input's ("Left Shift" is "left shift"); the phone's
// back button is the escape key, as players expect.
std::string KeyName(SDL_Keycode key) {
    if (key == SDLK_AC_BACK) return "escape";
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

// SDL numbers the middle button before the right one; here left, right and middle are 0, 1 and 2.
// Other buttons give -1, which the caller drops.
int Button(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// A stick's value with a dead zone around its rest position.
float Stick(Sint16 raw) {
    constexpr float kDeadZone = 0.19f;
    // Sint16 reaches one further below zero: -32768 / 32767 is just under -1, so the clamp is
    // needed at that end.
    float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
    // Values past the zone are not rescaled: raw 6000 gives 0.183 and becomes 0, raw 6500 gives
    // 0.198 and passes unchanged.
    return std::abs(v) < kDeadZone ? 0.f : v;
}

}  // namespace

bool FeedSdlEvent(Input& input, const SDL_Event& e, int width, int height) {
    using T = InputEvent::Type;
    const float h = float(height);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // A held key repeats its key-down; only the first counts as a press.
            if (e.key.repeat) return true;
            std::string name = KeyName(e.key.keysym.sym);
            if (!Input::IsKeyName(name)) return true;
            input.Push(InputEvent::Key(e.type == SDL_KEYDOWN, name));
            return true;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return true;  // the touch events count
            input.Push(InputEvent::MouseMove({float(e.motion.xrel), -float(e.motion.yrel)}));
            // The movement also moved the position: set it where SDL says it is.
            input.Push(InputEvent::MouseTo({float(e.motion.x), h - float(e.motion.y)}));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return true;
            int b = Button(e.button.button);
            if (b < 0) return true;
            input.Push(InputEvent::MouseTo({float(e.button.x), h - float(e.button.y)}));
            input.Push(InputEvent::MouseButton(e.type == SDL_MOUSEBUTTONDOWN, b));
            return true;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Touch y is a fraction from the top: 0.25 in a window 600 high gives 0.75 * 600 = 450
            // from the bottom.
            glm::vec2 at{e.tfinger.x * float(width), (1.f - e.tfinger.y) * h};
            T type = e.type == SDL_FINGERDOWN ? T::TouchDown
                     : e.type == SDL_FINGERUP ? T::TouchUp
                                              : T::TouchMove;
            // The finger may lift at a place no motion event reported, so a move there goes first.
            if (type == T::TouchUp)
                input.Push(InputEvent::Touch(T::TouchMove, at, e.tfinger.fingerId));
            input.Push(InputEvent::Touch(type, at, e.tfinger.fingerId));
            return true;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                input.Push(InputEvent::AxisValue("Horizontal", Stick(e.caxis.value)));
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)  // SDL's y grows downward
                input.Push(InputEvent::AxisValue("Vertical", -Stick(e.caxis.value)));
            return true;
        default:
            return false;
    }
}

}  // namespace engine
