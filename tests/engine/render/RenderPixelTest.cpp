// Headless pictures of tiny scenes, checked pixel by pixel.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "RenderFixture.h"
#include "engine/input/Input.h"
#include "engine/render/HumanoidBody.h"
#include "engine/render/Light.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/xr/XR.h"

namespace engine::testing {
namespace {

const Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kWhite{255, 255, 255, 255};

class RenderPixels : public RenderFixture {
  protected:
    // Switches the headset on the way the game does: load the device, a frame, stereo on.
    XR& Headset() {
        XR& xr = world->Service<XR>();
        xr.LoadDeviceByName("cardboard");
        Frame();
        xr.SetEnabled(true);
        return xr;
    }

    // The mean column of the red pixels in [x0, x1) on row y; -1 when none.
    float RedCentre(int x0, int x1, int y) {
        float sum = 0;
        int n = 0;
        for (int x = x0; x < x1; ++x)
            if (At(x, y).r > 128 && At(x, y).g < 64) sum += float(x - x0), ++n;
        return n ? sum / float(n) : -1.f;
    }

    // The lowest row of the red area in column x, scanning up from row y0; -1 when none.
    int RedFromBelow(int x, int y0) {
        for (int y = y0; y < kHeight; ++y)
            if (At(x, y).r > 128 && At(x, y).g < 64) return y;
        return -1;
    }

    // A screen canvas over the whole view, and an element on it at a pixel rectangle.
    GameObject& Element(const char* name, glm::vec2 pos, glm::vec2 size) {
        if (!canvas) {
            canvas = &world->CreateObject("Canvas");
            canvas->AddComponent<Canvas>();
        }
        GameObject& o = world->CreateObject(name, &canvas->transform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchorMin = rt.anchorMax = {0, 0};
        rt.pivot = {0, 0};
        rt.anchoredPosition = pos;
        rt.sizeDelta = size;
        return o;
    }
    GameObject* canvas = nullptr;
};

TEST_F(RenderPixels, TheContextIsTheApiTheRunAskedFor) {
    // Desktop OpenGL 3.3 by default; OpenGL ES 3.0, the phones' API, when the run asks for it.
    EXPECT_EQ(target->IsOpenGlEs(), OpenGlEsAsked());
    renderer->showReticle = false;
    Box({0, 0, 3}, {1, 0, 0, 1});
    Frame();
    EXPECT_EQ(At(kWidth / 2, kHeight / 2), kRed);
}

TEST_F(RenderPixels, ABoxWhereTheCameraLooksShowsItsColour) {
    Box({0, 0, 3}, {1, 0, 0, 1});
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2 + 12, kHeight / 2), kRed)) << At(kWidth / 2 + 12, kHeight / 2);
    EXPECT_TRUE(Near(At(2, 2), kBlack)) << At(2, 2);
    // Turned away, the camera no longer sees it.
    camera->transform().SetEulerAngles({0, 180, 0});
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2 + 12, kHeight / 2), kBlack));
}

TEST_F(RenderPixels, LeftAndRightOfTheGameFrameStayLeftAndRightOnScreen) {
    // +X is right in the game; the one conversion to GL's frame must not mirror it.
    Box({1.2f, 0, 4}, {1, 0, 0, 1});
    Box({-1.2f, 0, 4}, {0, 0, 1, 1});
    Box({0, 1.2f, 4}, {0, 1, 0, 1});
    Frame();
    EXPECT_GT(At(kWidth / 2 + 46, kHeight / 2).r, 200);
    EXPECT_GT(At(kWidth / 2 - 46, kHeight / 2).b, 200);
    EXPECT_GT(At(kWidth / 2, kHeight / 2 + 26).g, 200);
}

TEST_F(RenderPixels, AHumanoidBodyIsDrawnInThePoseOfItsBones) {
    // Facing the camera at shoulder height: raising both arms sideways widens the body's
    // outline on the shoulders' row.
    camera->transform().SetPosition({0, 1.52f, 0});
    GameObject& zombie = world->CreateObject("Zombie");
    zombie.transform().SetPosition({0, 0, 3});
    zombie.transform().SetEulerAngles({0, 180, 0});
    auto& body = zombie.AddComponent<HumanoidBody>();
    body.skin = body.clothing = std::make_shared<Material>(ShaderKind::Unlit, Color{1, 0, 0, 1});
    renderer->showReticle = false;
    auto widthOnRow = [&](int y) {
        int n = 0;
        for (int x = 0; x < kWidth; ++x) n += At(x, y).r > 128;
        return n;
    };
    Frame();
    int hanging = widthOnRow(kHeight / 2);
    EXPECT_GT(hanging, 15);
    body.Bone("LeftArm")->SetLocalRotation(AngleAxis(-90, {0, 0, 1}));
    body.Bone("RightArm")->SetLocalRotation(AngleAxis(90, {0, 0, 1}));
    Frame();
    EXPECT_GT(widthOnRow(kHeight / 2), hanging * 2);
    zombie.SetActive(false);
    Frame();
    EXPECT_EQ(widthOnRow(kHeight / 2), 0);
}

TEST_F(RenderPixels, AlikeBodiesShareTheirCallsAndEachKeepsItsOwnPose) {
    // Three bodies of one build side by side, only the middle one with its arms raised: one
    // call draws them all as it draws one, and each is drawn where it stands, in its pose.
    camera->transform().SetPosition({0, 1.52f, 0});
    renderer->showReticle = false;
    auto look = std::make_shared<Material>(ShaderKind::Unlit, Color{1, 0, 0, 1});
    std::vector<HumanoidBody*> bodies;
    for (float x : {-2.4f, 0.f, 2.4f}) {
        GameObject& zombie = world->CreateObject("Zombie");
        zombie.transform().SetPosition({x, 0, 6});
        zombie.transform().SetEulerAngles({0, 180, 0});
        auto& body = zombie.AddComponent<HumanoidBody>();
        body.skin = body.clothing = look;
        bodies.push_back(&body);
    }
    bodies[1]->Bone("LeftArm")->SetLocalRotation(AngleAxis(-90, {0, 0, 1}));
    bodies[1]->Bone("RightArm")->SetLocalRotation(AngleAxis(90, {0, 0, 1}));
    Frame();
    const int calls = renderer->stats().drawCalls[0];
    // The red runs on the shoulders' row, left to right: a body's outline each, the middle
    // one's arms reaching out on either side.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < kWidth; ++x) {
        if (At(x, kHeight / 2).r <= 128) continue;
        if (runs.empty() || runs.back().second != x - 1)
            runs.push_back({x, x});
        else
            runs.back().second = x;
    }
    std::string seen;
    for (auto [a, b] : runs) seen += " " + std::to_string(a) + ".." + std::to_string(b);
    SCOPED_TRACE("runs:" + seen);
    ASSERT_GE(runs.size(), 3u);
    const int left = runs.front().second - runs.front().first + 1;
    const int right = runs.back().second - runs.back().first + 1;
    // The middle body's span, from its left hand to its right (the arms and the trunk may
    // show as runs of their own).
    const int middle = runs[runs.size() - 2].second - runs[1].first + 1;
    EXPECT_GT(left, 3);
    EXPECT_NEAR(left, right, 3);
    EXPECT_GT(middle, left * 2) << "the middle body's raised arms";

    for (size_t i = 1; i < bodies.size(); ++i) bodies[i]->gameObject().SetActive(false);
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls[0], calls);
}

TEST_F(RenderPixels, ParticlesAreDrawnAsQuadsFacingTheCamera) {
    GameObject& fx = world->CreateObject("Fx");
    fx.transform().SetPosition({0, 0, 4});
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.playOnAwake = false;
    ps.startSpeed = 0;
    ps.startSize = 1;
    ps.startColor = {0, 1, 0, 1};
    renderer->showReticle = false;
    ps.Emit(1);
    Frame();
    EXPECT_GT(At(kWidth / 2, kHeight / 2).g, 200) << "the middle of the soft disc";
    EXPECT_LT(At(kWidth / 2 + 30, kHeight / 2).g, 10) << "beyond its edge";
    camera->transform().SetPosition({4, 0, 4});  // from the side it still faces the camera
    camera->transform().SetEulerAngles({0, -90, 0});
    Frame();
    EXPECT_GT(At(kWidth / 2, kHeight / 2).g, 200);
}

TEST_F(RenderPixels, TheReticleSitsAtTheCentreOfTheView) {
    Box({0, 0, 3}, {1, 0, 0, 1}, glm::vec3(4));
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), kWhite)) << At(kWidth / 2, kHeight / 2);
    EXPECT_TRUE(Near(At(kWidth / 2 + 10, kHeight / 2), kRed));
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2 - 10), kRed));
    renderer->showReticle = false;
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2), kRed));
}

TEST_F(RenderPixels, TheTwoEyesSeeTheSceneAnEyeDistanceApart) {
    // A near post: each eye sees it shifted towards the other eye's side. With no eye
    // distance both halves are the same picture.
    Box({0, 0, 2}, {1, 0, 0, 1}, {0.2f, 3, 0.2f});
    Headset();
    renderer->showReticle = false;
    struct Case {
        float separation;
        float minShift, maxShift;
    };
    for (Case c : {Case{0.f, -0.6f, 0.6f}, Case{0.3f, 6.f, 60.f}}) {
        renderer->eyeSeparation = c.separation;
        Frame();
        ASSERT_EQ(renderer->stats().eyes, 2);
        int y = kHeight / 2;
        float left = RedCentre(0, kWidth / 2, y), right = RedCentre(kWidth / 2, kWidth, y);
        ASSERT_GE(left, 0);
        ASSERT_GE(right, 0);
        EXPECT_GE(left - right, c.minShift) << "separation " << c.separation;
        EXPECT_LE(left - right, c.maxShift) << "separation " << c.separation;
    }
}

TEST_F(RenderPixels, LensDistortionKeepsTheCentreAndBendsTheEdges) {
    // A wide red band below the view's centre: its upper edge is a straight row without
    // distortion; through the lens pass it bows towards the centre near the sides, the
    // corners fall outside the eye image, and the centre keeps its colour.
    camera->backgroundColor = {0, 1, 0, 1};
    Box({0, -1.9f, 4}, {1, 0, 0, 1}, {20, 1, 0.1f});
    Box({0, 0, 4}, {0, 0, 1, 1}, {0.3f, 0.3f, 0.1f});
    XR& xr = Headset();
    renderer->showReticle = false;
    ViewerProfile flat = DefaultCardboardViewer();
    flat.k1 = flat.k2 = 0;
    struct Case {
        ViewerProfile viewer;
        bool bent;
    };
    int half = kWidth / 2, cx = half / 2, side = half / 10;
    for (const Case& c : {Case{flat, false}, Case{DefaultCardboardViewer(), true}}) {
        xr.SetViewer(c.viewer);
        Frame();
        EXPECT_GT(At(cx, kHeight / 2).b, 200) << "the centre shows the centre of the view";
        EXPECT_GT(At(half + cx, kHeight / 2).b, 200);
        int topCentre = -1, topSide = -1;
        for (int y = kHeight / 2; y > 0; --y) {
            if (topCentre < 0 && At(cx, y).r > 128 && At(cx, y).g < 64) topCentre = y;
            if (topSide < 0 && At(side, y).r > 128 && At(side, y).g < 64) topSide = y;
        }
        ASSERT_GT(topCentre, 0);
        ASSERT_GT(topSide, 0);
        if (c.bent) {
            EXPECT_GE(topSide - topCentre, 3) << "the edge bows in near the sides";
            EXPECT_TRUE(Near(At(1, kHeight - 2), kBlack)) << "the corner lies outside the lens";
        } else {
            EXPECT_LE(std::abs(topSide - topCentre), 1) << "straight without distortion";
            EXPECT_FALSE(Near(At(1, kHeight - 2), kBlack));
        }
    }
}

TEST_F(RenderPixels, AFilledImageShowsItsFill) {
    GameObject& bar = Element("Bar", {40, 80}, {240, 20});
    auto& img = bar.AddComponent<Image>();
    img.imageType = ImageType::Filled;
    img.fillMethod = FillMethod::Horizontal;
    renderer->showReticle = false;
    for (float fill : {0.f, 0.25f, 0.5f, 1.f}) {
        img.SetFillAmount(fill);
        Frame();
        for (float at : {0.1f, 0.2f, 0.3f, 0.45f, 0.55f, 0.9f}) {
            Rgba p = At(40 + int(at * 240), 90);
            EXPECT_EQ(Near(p, kWhite), at < fill) << "fill " << fill << " at " << at << ": " << p;
        }
    }
}

TEST_F(RenderPixels, ARadialFillSweepsFromItsOrigin) {
    GameObject& ring = Element("Ring", {110, 40}, {100, 100});
    auto& img = ring.AddComponent<Image>();
    img.imageType = ImageType::Filled;
    img.fillMethod = FillMethod::Radial360;
    img.fillOrigin = 2;  // from the top, clockwise: a quarter covers the upper right
    img.SetFillAmount(0.25f);
    renderer->showReticle = false;
    Frame();
    EXPECT_TRUE(Near(At(180, 120), kWhite));  // upper right
    EXPECT_TRUE(Near(At(140, 120), kBlack));  // upper left
    EXPECT_TRUE(Near(At(180, 60), kBlack));   // lower right
}

TEST_F(RenderPixels, TextIsDrawnFromTheBundledFont) {
    GameObject& label = Element("Label", {60, 60}, {200, 60});
    auto& text = label.AddComponent<Text>();
    text.fontSize = 40;
    text.alignment = TextAnchor::MiddleCenter;
    text.text = "";
    renderer->showReticle = false;
    Frame();
    auto lit = [&] {
        int n = 0;
        for (int y = 60; y < 120; y += 2)
            for (int x = 60; x < 260; x += 2) n += At(x, y).r > 128;
        return n;
    };
    EXPECT_EQ(lit(), 0);
    text.text = "HELLO";
    Frame();
    EXPECT_GT(lit(), 40);
    EXPECT_FALSE(world->log().Contains("text:"));
}

TEST_F(RenderPixels, QualityLevelsChangeWhatAFrameCosts) {
    auto& sun = world->CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 0, 0});
    auto& light = sun.AddComponent<Light>();
    light.type = LightType::Directional;
    light.shadows = LightShadows::Hard;
    Box({0, 0, 3}, {1, 0, 0, 1}, glm::vec3(1), ShaderKind::Lit);
    Box({0, 70, 300}, {0, 0, 1, 1}, glm::vec3(50));  // beyond the lowest draw distance
    QualitySettings& q = world->Service<QualitySettings>();
    q.SetQualityLevel(int(q.levels().size()) - 1);
    Frame();
    FrameStats ultra = renderer->stats();
    EXPECT_EQ(ultra.sceneWidth, kWidth);
    EXPECT_GT(ultra.msaaSamples, 1);
    EXPECT_TRUE(ultra.shadows);
    EXPECT_GT(ultra.shadowDrawCalls, 0);
    EXPECT_GT(At(kWidth / 2, kHeight / 2 + 40).b, 200) << "the far wall is drawn";

    q.SetQualityLevel(0);
    Frame();
    FrameStats low = renderer->stats();
    EXPECT_EQ(low.sceneWidth, kWidth / 2);
    EXPECT_EQ(low.msaaSamples, 0);
    EXPECT_FALSE(low.shadows);
    EXPECT_EQ(low.shadowDrawCalls, 0);
    EXPECT_LT(low.drawCalls[0], ultra.drawCalls[0]);
    EXPECT_TRUE(Near(At(kWidth / 2, kHeight / 2 + 40), kBlack))
        << "the far wall is beyond the draw distance";
}

TEST_F(RenderPixels, AWorldCanvasIsAPanelInTheSceneBehindWhatIsNearer) {
    // A 2 x 1 unit panel 4 units ahead, with a box between it and the camera on the left.
    GameObject& panel = world->CreateObject("Panel");
    panel.transform().SetPosition({0, 0, 4});
    panel.transform().SetLocalScale(glm::vec3(0.01f));
    panel.AddComponent<Canvas>().renderMode = RenderMode::WorldSpace;
    panel.AddComponent<RectTransform>().sizeDelta = {200, 100};
    auto& img = panel.AddComponent<Image>();
    img.color = {0, 0, 1, 1};
    Box({-0.5f, 0, 2}, {1, 0, 0, 1}, {0.5f, 0.5f, 0.5f});
    renderer->showReticle = false;
    const int boxX = kWidth / 2 - 39, clearX = kWidth / 2 + 20, y = kHeight / 2;
    struct Case {
        int depthTest;  // the image material's comparison; -1: no material
        Rgba atBox;
    };
    for (Case c : {Case{-1, kRed}, Case{4, kRed}, Case{8, Rgba{0, 0, 255, 255}}}) {
        img.material = nullptr;
        if (c.depthTest >= 0) {
            img.material = std::make_shared<Material>(ShaderKind::Unlit);
            img.material->SetInt(kUiDepthTestProperty, c.depthTest);
        }
        Frame();
        EXPECT_TRUE(Near(At(clearX, y), Rgba{0, 0, 255, 255})) << At(clearX, y);
        EXPECT_TRUE(Near(At(boxX, y), c.atBox))
            << "depth test " << c.depthTest << ": " << At(boxX, y);
    }
}

TEST_F(RenderPixels, LitMaterialsTakeTheSunShadowsEmissionAndFog) {
    // Looking straight down at a white floor with a black block above it; the sun, 30 degrees
    // off the vertical, throws the block's shadow towards +Z (up the picture).
    camera->transform().SetPosition({0, 6, 0});
    camera->transform().SetEulerAngles({90, 0, 0});
    auto& sun = world->CreateObject("Sun");
    sun.transform().SetEulerAngles({60, 0, 0});
    auto& light = sun.AddComponent<Light>();
    light.type = LightType::Directional;
    light.shadows = LightShadows::Hard;
    Box({0, 0, 0}, {1, 1, 1, 1}, {20, 0.1f, 20}, ShaderKind::Lit);
    GameObject& block = Box({0, 2, 0}, {0, 0, 0, 1}, glm::vec3(1), ShaderKind::Lit);
    renderer->showReticle = false;
    QualitySettings& q = world->Service<QualitySettings>();
    auto floorBeside = [&] { return int(At(kWidth / 2 - 60, kHeight / 2 + 37).r); };
    auto floorUnder = [&] { return int(At(kWidth / 2, kHeight / 2 + 37).r); };

    q.SetQualityLevel(5);
    Frame();
    EXPECT_GT(floorBeside(), 150);
    EXPECT_LT(floorUnder(), floorBeside() / 2) << "the block's shadow on the floor";
    q.SetQualityLevel(0);  // no shadows at the lowest level
    Frame();
    EXPECT_GT(floorUnder(), 150);

    // The black block glows with its emission keyword on.
    Material& m = block.GetComponent<MeshRenderer>()->material();
    auto blockTop = [&] { return At(kWidth / 2, kHeight / 2); };
    EXPECT_LT(blockTop().g, 20);
    m.EnableKeyword("_EMISSION");
    m.SetColor("_EmissionColor", {0, 1, 0, 1});
    Frame();
    EXPECT_GT(blockTop().g, 200);

    // Thick fog turns the floor the fog's colour.
    RenderSettings& rs = world->Service<RenderSettings>();
    rs.fog = true;
    rs.fogColor = {0, 0, 1, 1};
    rs.fogDensity = 2;
    Frame();
    EXPECT_TRUE(Near(At(kWidth / 2 - 60, kHeight / 2 + 37), Rgba{0, 0, 255, 255}));
}

TEST_F(RenderPixels, AlikeShadowCastersShareACallAndEachCastsItsShadow) {
    // The floor and two blocks are one mesh: the shadow pass draws them in one call, and each
    // block still throws its own shadow, up the picture from where it stands.
    camera->transform().SetPosition({0, 6, 0});
    camera->transform().SetEulerAngles({90, 0, 0});
    auto& sun = world->CreateObject("Sun");
    sun.transform().SetEulerAngles({60, 0, 0});
    auto& light = sun.AddComponent<Light>();
    light.type = LightType::Directional;
    light.shadows = LightShadows::Hard;
    Box({0, 0, 0}, {1, 1, 1, 1}, {20, 0.1f, 20}, ShaderKind::Lit);
    Box({-2, 2, 0}, {0, 0, 0, 1}, glm::vec3(1), ShaderKind::Lit);
    Box({2, 2, 0}, {0, 0, 0, 1}, glm::vec3(1), ShaderKind::Lit);
    renderer->showReticle = false;
    world->Service<QualitySettings>().SetQualityLevel(5);
    Frame();
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 1);
    const int y = kHeight / 2 + 37, dx = 52;  // 2 units to the side, seen from 6 up
    const int between = At(kWidth / 2, y).r;
    EXPECT_GT(between, 150) << "no block between them";
    EXPECT_LT(int(At(kWidth / 2 - dx, y).r), between / 2) << "the first block's shadow";
    EXPECT_LT(int(At(kWidth / 2 + dx, y).r), between / 2) << "the second block's shadow";
}

TEST_F(RenderPixels, ATextureOffsetScrollsTheMainTexture) {
    // Make a texture: a frame whose left half is red and right half green, as a PNG.
    Box({-1, 0, 1}, {1, 0, 0, 1}, {2, 4, 0.1f});
    Box({1, 0, 1}, {0, 1, 0, 1}, {2, 4, 0.1f});
    renderer->showReticle = false;
    Frame();
    auto png = std::filesystem::temp_directory_path() /
               ("deadgaze-render-texture-" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(target->Screenshot(png.string()));
    world = std::make_unique<World>(7);
    SetUpWorld();

    // A quad facing the camera shows it; half a texture's offset swaps the halves.
    GameObject& quad = world->CreateObject("Quad");
    quad.transform().SetPosition({0, 0, 1});
    quad.transform().SetLocalScale({1.2f, 0.7f, 1});
    quad.AddComponent<MeshFilter>().mesh = MeshKind::Quad;
    auto mat = std::make_shared<Material>(ShaderKind::Unlit);
    mat->mainTexture = png.string();
    quad.AddComponent<MeshRenderer>().materials = {mat};
    renderer->showReticle = false;
    struct Case {
        float offset;
        bool redOnLeft;
    };
    for (Case c : {Case{0, true}, Case{0.5f, false}, Case{1, true}}) {
        mat->SetTextureOffset("_MainTex", {c.offset, 0});
        Frame();
        Rgba left = At(kWidth / 2 - 30, kHeight / 2), right = At(kWidth / 2 + 30, kHeight / 2);
        EXPECT_EQ(left.r > 128, c.redOnLeft) << "offset " << c.offset << ": " << left;
        EXPECT_EQ(right.g > 128, c.redOnLeft) << "offset " << c.offset << ": " << right;
    }
    std::filesystem::remove(png);
}

TEST_F(RenderPixels, CountersAreKeptPerEye) {
    Box({0, 0, 3}, {1, 0, 0, 1});
    Frame();
    FrameStats mono = renderer->stats();
    EXPECT_EQ(mono.eyes, 1);
    EXPECT_GE(mono.triangles[0], 12);
    EXPECT_EQ(mono.drawCalls[1], 0);
    Headset();
    Frame();
    FrameStats stereo = renderer->stats();
    EXPECT_EQ(stereo.eyes, 2);
    EXPECT_EQ(stereo.drawCalls[0], mono.drawCalls[0]);
    EXPECT_EQ(stereo.drawCalls[1], stereo.drawCalls[0]);
    EXPECT_EQ(stereo.triangles[1], stereo.triangles[0]);
    world->Service<XR>().SetEnabled(false);  // the view follows the headset's flag back
    Frame();
    EXPECT_EQ(renderer->stats().eyes, 1);
    EXPECT_FALSE(renderer->stats().distortion);
}

TEST_F(RenderPixels, AScreenshotIsAPngOfTheFrameTopRowFirst) {
    Box({0, 1, 3}, {1, 0, 0, 1});  // above the centre: the top half of the picture
    renderer->showReticle = false;
    Frame();
    auto path = std::filesystem::temp_directory_path() /
                ("deadgaze-render-shot-" + std::to_string(::getpid()) + ".png");
    std::string error;
    ASSERT_TRUE(target->Screenshot(path.string(), &error)) << error;
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    auto be32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
    };
    EXPECT_EQ(be32(16), uint32_t(kWidth));
    EXPECT_EQ(be32(20), uint32_t(kHeight));
    std::filesystem::remove(path);
    EXPECT_FALSE(target->Screenshot("/nonexistent-dir/x.png", &error));
    EXPECT_FALSE(error.empty());
}

// A link at a screenshot's path (to a precious file) or a FIFO (with no reader) is replaced by
// the picture: never written through, never waited on.
TEST_F(RenderPixels, AScreenshotReplacesALinkOrAFifoAtItsPath) {
    Frame();
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("deadgaze-render-hostile-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "precious") << "keep me";
    fs::create_symlink(dir / "precious", dir / "link.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    for (const char* name : {"link.png", "fifo.png"}) {
        SCOPED_TRACE(name);
        std::string error;
        ASSERT_TRUE(target->Screenshot((dir / name).string(), &error)) << error;
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir / name)));
        std::ifstream in(dir / name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.substr(1, 3), "PNG");
    }
    std::ifstream in(dir / "precious");
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "keep me");
    fs::remove_all(dir);
}

}  // namespace
}  // namespace engine::testing

namespace engine::testing {
namespace {

// A window of 160 x 90. Under SDL's offscreen driver it is an EGL surface: the same path as a
// desktop's.
class RenderWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string error;
        window = Window::Open({160, 90, "render test", false, false}, &error);
        if (!window && OpenGlEsAsked()) FAIL() << "no OpenGL ES 3.0 window: " << error;
        if (!window) GTEST_SKIP() << "no window can be opened here: " << error;
        PinGlDriver();
    }
    std::unique_ptr<Window> window;
};

TEST_F(RenderWindow, AWindowShowsTheFrameAndPumpsItsEvents) {
    World world;
    world.assets().SetRoot(DEADGAZE_ASSETS_DIR);
    auto& renderer = world.Service<Renderer>();
    renderer.Attach(window.get());
    renderer.showReticle = false;
    GameObject& head = world.CreateObject("Main Camera");
    head.SetTag("MainCamera");
    auto& cam = head.AddComponent<Camera>();
    cam.clearFlags = CameraClearFlags::SolidColor;
    cam.backgroundColor = {0, 0, 1, 1};
    EXPECT_FALSE(window->PumpEvents(world.Service<Input>()).closed);
    world.Tick(0.02f);
    EXPECT_GT(window->Pixel(80, 45).b, 200);
    EXPECT_LT(window->Pixel(80, 45).r, 20);
    window->Present();
    EXPECT_EQ(window->TakeGlErrors(), "");
    renderer.Detach();
}

// The window turns the platform's events into the input's own: keys by the input's names, the
// phone's back button as escape, SDL's top-down pixels and 0..1 touches as bottom-up pixels.
// A quit or a change of size comes back as a plain value.
TEST_F(RenderWindow, PumpsThePlatformsEventsIntoTheInput) {
    World world;
    Input& in = world.Service<Input>();
    window->PumpEvents(in);  // whatever the opening queued
    world.Tick(0.02f);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_LSHIFT;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    e.key.keysym.sym = SDLK_AC_BACK;
    SDL_PushEvent(&e);
    e.key.keysym.sym = SDLK_r;
    e.key.repeat = 1;  // a held key's repeats are no new presses
    SDL_PushEvent(&e);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 20;  // near the top of the window
    m.motion.xrel = 4;
    m.motion.yrel = -10;  // moved up
    SDL_PushEvent(&m);
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.x = 0.25f;
    f.tfinger.y = 0.75f;
    SDL_PushEvent(&f);
    WindowEvents events = window->PumpEvents(in);
    EXPECT_FALSE(events.closed);
    EXPECT_FALSE(events.resized);
    world.Tick(0.02f);
    EXPECT_TRUE(in.GetKeyDown("left shift"));
    EXPECT_TRUE(in.GetKeyDown("escape"));
    EXPECT_FALSE(in.GetKey("r"));
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), 1.f);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 0.4f);
    EXPECT_TRUE(in.GetMouseButtonDown(0));
    EXPECT_EQ(in.mousePosition(), glm::vec2(40, 22.5f));  // the touch, a quarter across

    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    SDL_PushEvent(&resize);
    events = window->PumpEvents(in);
    EXPECT_TRUE(events.resized);
    EXPECT_FALSE(events.closed);
    EXPECT_GE(window->width(), 1);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_TRUE(window->PumpEvents(in).closed);
}

}  // namespace
}  // namespace engine::testing
