/*
 * Builds one scene that uses many rendering features together, draws it for one eye and then in
 * stereo, and saves an image of each. The world, camera, target and renderer come from the
 * fixture, and the scene is built in full before any time runs. The second image needs the XR
 * device loaded and enabled first, with frames run in between. Nothing is asserted: the results
 * are the two images plus the printed counters and log.
 */
#include <gtest/gtest.h>
#include "RenderFixture.h"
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
TEST_F(RenderFixture, Scratch) {
    target->Resize(640, 360);
    camera->clearFlags = CameraClearFlags::Skybox;
    // The pitch of 10 degrees looks down: at the body, 7 units ahead, the centre of view has
    // dropped about 1.2 from 1.6.
    camera->transform().SetPosition({0, 1.6f, -4});
    camera->transform().SetEulerAngles({10, 0, 0});
    GameObject& sun = world->CreateObject("Sun");
    sun.transform().SetEulerAngles({50, 30, 0});
    auto& l = sun.AddComponent<Light>();
    l.type = LightType::Directional;
    l.shadows = LightShadows::Soft;
    GameObject& ground = world->CreateObject("Ground");
    ground.transform().SetLocalScale({3, 1, 3});
    ground.AddComponent<MeshFilter>().mesh = MeshKind::Plane;
    ground.AddComponent<MeshRenderer>().materials = {
        std::make_shared<Material>(ShaderKind::Lit, Color{0.4f, 0.5f, 0.3f, 1})};
    Box({-2, 0.5f, 2}, {0.8f, 0.2f, 0.2f, 1}, glm::vec3(1), ShaderKind::Lit);
    auto& s = world->CreateObject("S");
    s.transform().SetPosition({2, 1, 2});
    s.AddComponent<MeshFilter>().mesh = MeshKind::Sphere;
    auto m = std::make_shared<Material>(ShaderKind::Lit, Color{0.7f, 0.7f, 0.9f, 1});
    m->SetFloat("_Metallic", 0.8f);
    m->SetFloat("_Glossiness", 0.9f);
    s.AddComponent<MeshRenderer>().materials = {m};
    auto& c = world->CreateObject("C");
    c.transform().SetPosition({3.5f, 1, 4});
    c.AddComponent<MeshFilter>().mesh = MeshKind::Capsule;
    c.AddComponent<MeshRenderer>().materials = {
        std::make_shared<Material>(ShaderKind::Lit, Color{0.9f, 0.8f, 0.2f, 1})};
    auto& z = world->CreateObject("Zombie");
    z.transform().SetPosition({0, 0, 3});
    // The body faces +z by default, so half a turn points it at the camera.
    z.transform().SetEulerAngles({0, 180, 0});
    z.AddComponent<HumanoidBody>();
    // Negative x angles swing a hanging limb forward; -70 stops the arm short of level, which
    // would be -90.
    z.GetComponent<HumanoidBody>()->Bone("LeftArm")->SetLocalEulerAngles({-70, 0, 0});
    z.GetComponent<HumanoidBody>()->Bone("RightLeg")->SetLocalEulerAngles({-30, 0, 0});
    auto& pl = world->CreateObject("Lamp");
    pl.transform().SetPosition({-1, 1, 1});
    auto& pll = pl.AddComponent<Light>();
    pll.type = LightType::Point;
    pll.color = {1, 0.5f, 0.1f, 1};
    pll.intensity = 2;
    // The box and the body stand within 4 units of the lamp; the capsule's centre, about 5.4 away,
    // is out of its reach.
    pll.range = 4;
    auto& ps = world->CreateObject("Fx");
    ps.transform().SetPosition({1, 0.5f, 1});
    // This turns the object's forward axis straight up.
    ps.transform().SetEulerAngles({-90, 0, 0});
    auto& p = ps.AddComponent<ParticleSystem>();
    p.startSpeed = 1;
    p.startSize = 0.2f;
    // Particles live 2 s, so none emitted during the one-second run below has died by the first
    // image.
    p.startLifetime = 2;
    p.rateOverTime = 30;
    p.startColor = {1, 0.3f, 0.1f, 0.8f};
    auto& canvas = world->CreateObject("Canvas");
    canvas.AddComponent<Canvas>();
    auto& rt0 = canvas.AddComponent<RectTransform>();
    // Anchors at opposite corners with no size delta make this rectangle fill its parent.
    rt0.anchorMin = {0, 0};
    rt0.anchorMax = {1, 1};
    rt0.sizeDelta = {0, 0};
    auto& bar = world->CreateObject("Bar", &canvas.transform());
    auto& rt = bar.AddComponent<RectTransform>();
    // Anchors and pivot share the top left corner, so the offset of 20, -20 moves the bar inwards.
    rt.anchorMin = rt.anchorMax = {0, 1};
    rt.pivot = {0, 1};
    rt.anchoredPosition = {20, -20};
    rt.sizeDelta = {200, 20};
    auto& img = bar.AddComponent<Image>();
    img.imageType = ImageType::Filled;
    img.SetFillAmount(0.6f);
    img.color = {0.9f, 0.1f, 0.1f, 1};
    auto& label = world->CreateObject("Label", &canvas.transform());
    auto& rt2 = label.AddComponent<RectTransform>();
    rt2.anchorMin = rt2.anchorMax = {0.5f, 0};
    rt2.pivot = {0.5f, 0};
    rt2.anchoredPosition = {0, 20};
    rt2.sizeDelta = {400, 40};
    auto& t = label.AddComponent<Text>();
    // The dash and accented letter take the text beyond ASCII.
    t.text = "Zombies: 12 — ünïcode";
    t.fontSize = 28;
    t.alignment = TextAnchor::MiddleCenter;
    world->Run(1.0);
    target->Screenshot("/tmp/render_mono.png");
    auto& xr = world->Service<XR>();
    xr.LoadDeviceByName("cardboard");
    world->Tick(0.02f);
    xr.SetEnabled(true);
    // Enabling comes after a frame with the device loaded, and this further frame is run with XR
    // on before the picture is saved.
    world->Tick(0.02f);
    target->Screenshot("/tmp/render_stereo.png");
    auto st = renderer->stats();
    printf("eyes %d dc %d %d tris %ld %ld shadow %d\n", st.eyes, st.drawCalls[0], st.drawCalls[1],
           (long)st.triangles[0], (long)st.triangles[1], st.shadowDrawCalls);
    for (auto& line : world->log().lines()) printf("log: %s\n", line.c_str());
}
}  // namespace engine::testing
