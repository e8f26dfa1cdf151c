// A scene that arrives is drawn once all through at once, its hidden objects included, so that
// nothing uploads or compiles on the frame where a hidden part first shows; the picture and
// the frame's figures stay as they were.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "RenderFixture.h"
#include "engine/render/internal/Gpu.h"

namespace engine::testing {
namespace {

class RenderWarmUp : public RenderFixture {};

TEST_F(RenderWarmUp, HiddenMeshesAndPicturesAreUploadedWhenTheSceneArrives) {
    struct Case {
        const char* name;
        bool attachedWhenLoaded;  // else the renderer gets its target only afterwards
        const char* picture;      // one each: the target's uploads outlive a world
    };
    for (const Case& c : {Case{"drawn as it arrives", true, "dirt.png"},
                          Case{"drawn on the next frame", false, "grass.png"}}) {
        SCOPED_TRACE(c.name);
        const std::string picture = std::string(DEADGAZE_ASSETS_DIR) + "/textures/" + c.picture;
        world = std::make_unique<World>(7);
        SetUpWorld();
        renderer->showReticle = false;
        Box({0, 0, 3}, {1, 0, 0, 1});
        // A horde that waits inactive: its own mesh, a picture, a colour not seen elsewhere.
        GameObject& horde = world->CreateObject("Horde");
        horde.transform().SetPosition({0, 0, 2});
        auto mesh = std::make_shared<Mesh>();
        mesh->vertices = {{{-1, -1, 0}, {0, 0, -1}, {0, 0}},
                          {{1, -1, 0}, {0, 0, -1}, {1, 0}},
                          {{0, 1, 0}, {0, 0, -1}, {0.5f, 1}}};
        mesh->indices = {0, 1, 2};
        mesh->ComputeBounds();
        horde.AddComponent<MeshFilter>().customMesh = mesh;
        auto look = std::make_shared<Material>(ShaderKind::Unlit, Color{0, 1, 0, 1});
        look->mainTexture = picture;
        horde.AddComponent<MeshRenderer>().materials = {look};
        horde.SetActive(false);
        Frame();
        render_detail::GpuResources& gpu = target->gpu();
        ASSERT_FALSE(gpu.meshes.count(mesh->id));
        ASSERT_FALSE(gpu.textures.count(picture));
        const FrameStats before = renderer->stats();

        if (!c.attachedWhenLoaded) renderer->Detach();
        renderer->SceneLoaded();
        if (!c.attachedWhenLoaded) {
            EXPECT_FALSE(gpu.meshes.count(mesh->id));  // nothing to draw into yet
            renderer->Attach(target);
            Frame();
        } else {
            EXPECT_EQ(renderer->stats().drawCalls[0], before.drawCalls[0]);
            EXPECT_EQ(renderer->stats().triangles[0], before.triangles[0]);
        }
        EXPECT_TRUE(gpu.meshes.count(mesh->id));
        EXPECT_TRUE(gpu.textures.count(picture));

        Frame();
        EXPECT_EQ(renderer->stats().drawCalls[0], before.drawCalls[0]);
        EXPECT_EQ(At(kWidth / 2, kHeight / 2), (Rgba{255, 0, 0, 255}));
        for (int y = 0; y < kHeight; y += 4)
            for (int x = 0; x < kWidth; x += 4)
                ASSERT_LT(At(x, y).g, 40) << "the hidden horde shows at " << x << ", " << y;
        EXPECT_EQ(At(0, 0), (Rgba{0, 0, 0, 255}));
        EXPECT_EQ(At(kWidth - 1, kHeight - 1), (Rgba{0, 0, 0, 255}));
    }
}

}  // namespace
}  // namespace engine::testing
