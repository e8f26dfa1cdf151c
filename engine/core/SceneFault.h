// A fault of the scene data found while the game runs: a missing object, a destroyed
// reference, an absent component. The engine catches it at the callback boundary, logs one
// line naming the object, the behaviour and the callback, and carries on.
#pragma once

#include <stdexcept>
#include <string>

namespace engine {

class SceneFault : public std::runtime_error {
  public:
    explicit SceneFault(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace engine
