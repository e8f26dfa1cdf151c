// Turns the window's SDL events into input events. The window code calls this for each event
// it polls; nothing else of the engine sees SDL. The window size converts SDL's top-left
// pixel coordinates (and the touch's 0..1 coordinates) into the input's bottom-left pixels.
#pragma once

union SDL_Event;

namespace engine {

class Input;

// Returns true when the event was input (keys, mouse, touch, game pad).
bool FeedSdlEvent(Input& input, const SDL_Event& event, int windowWidth, int windowHeight);

}  // namespace engine
