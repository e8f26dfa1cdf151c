// The rendering-side state that runs headless: materials, quality levels, particles.
#include <gtest/gtest.h>

namespace engine::testing {
namespace {}
}  // namespace engine::testing
