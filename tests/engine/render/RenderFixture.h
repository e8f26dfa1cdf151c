// A tiny headless scene for pixel tests: an offscreen target shared by the suite (making a
// GL context is the slow part), a fresh world per test whose renderer draws into it, and a
// head camera at the origin looking along +Z over a black background.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"

namespace engine::testing {

void PinGlDriver();  // keeps the GL driver loaded to the end, for the leak checker

// The renderer's tests run a second time with DEADGAZE_GL=es, on OpenGL ES 3.0.
inline bool OpenGlEsAsked() {
    const char* api = std::getenv("DEADGAZE_GL");
    return api && std::string(api) == "es";
}

class RenderFixture : public ::testing::Test {
  protected:
    static constexpr int kWidth = 320, kHeight = 180;

    static void SetUpTestSuite() {
        error_ = new std::string;
        target_ = OffscreenTarget::Create(kWidth, kHeight, error_).release();
        if (target_) PinGlDriver();
    }
    static void TearDownTestSuite() {
        delete target_;
        target_ = nullptr;
        delete error_;
        error_ = nullptr;
    }

    void SetUp() override {
        // A run on OpenGL ES that cannot make its context has proven nothing: a failure.
        if (!target_ && OpenGlEsAsked()) FAIL() << "no OpenGL ES 3.0 context: " << *error_;
        if (!target_) GTEST_SKIP() << "no GL context can be made here: " << *error_;
        target_->TakeGlErrors();  // a test before may have left some; each test answers for its own
        target = target_;
        target->Resize(kWidth, kHeight);
        world = std::make_unique<World>(7);
        SetUpWorld();
    }

    // The renderer and the head camera of a fresh `world`.
    void SetUpWorld() {
        world->assets().SetRoot(DEADGAZE_ASSETS_DIR);
        renderer = &world->Service<Renderer>();
        renderer->Attach(target);
        GameObject& head = world->CreateObject("Main Camera");
        head.SetTag("MainCamera");
        camera = &head.AddComponent<Camera>();
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = {0, 0, 0, 1};
    }

    void TearDown() override {
        // Every call the renderer made is one the context accepts.
        if (target) {
            EXPECT_EQ(target->TakeGlErrors(), "");
        }
        world.reset();
    }

    GameObject& Box(glm::vec3 at, Color color, glm::vec3 size = glm::vec3(1.f),
                    ShaderKind shader = ShaderKind::Unlit) {
        GameObject& o = world->CreateObject("Box");
        o.transform().SetPosition(at);
        o.transform().SetLocalScale(size);
        o.AddComponent<MeshFilter>().mesh = MeshKind::Box;
        o.AddComponent<MeshRenderer>().materials = {std::make_shared<Material>(shader, color)};
        return o;
    }

    void Frame() { world->Tick(0.02f); }
    Rgba At(int x, int y) { return target->Pixel(x, y); }

    OffscreenTarget* target = nullptr;
    std::unique_ptr<World> world;
    Renderer* renderer = nullptr;
    Camera* camera = nullptr;

  private:
    static inline OffscreenTarget* target_ = nullptr;
    static inline std::string* error_ = nullptr;
};

inline bool Near(Rgba a, Rgba b, int tolerance = 8) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

}  // namespace engine::testing

namespace engine {
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
    return os << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
}  // namespace engine
