// The renderer's phone budget on a representative level view: the ground, a dozen skinned
// zombies in view (the shipped model), props (the shipped crate, barrel and fence models), the
// sun with shadows, two lamps, rain, world and screen canvases and the
// reticle, at the highest quality. Reports draw calls per eye and triangles per frame as
// counters (targets: at most 100 draw calls per eye, 100,000 triangles per frame), and the
// cost of a stereo frame against a mono frame of the same size, measured side by side in one
// run (target: at most 2.2 times). On a CPU rasteriser read the times as ratios only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/xr/XR.h"

using namespace engine;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Rolling ground as one mesh: 64 x 64 cells over 400 x 400 units.
std::shared_ptr<Mesh> Ground() {
    auto m = std::make_shared<Mesh>();
    const int n = 64;
    const float size = 400, cell = size / n;
    auto h = [](float x, float z) { return 2.f * std::sin(x / 25.f) * std::sin(z / 25.f); };
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            float x = -size / 2 + float(i) * cell, z = -size / 2 + float(j) * cell;
            m->vertices.push_back({{x, h(x, z), z}, {0, 1, 0}, {x * 0.1f, z * 0.1f}});
        }
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            uint32_t a = uint32_t(j * (n + 1) + i), row = uint32_t(n + 1);
            m->indices.insert(m->indices.end(), {a, a + row, a + row + 1, a, a + row + 1, a + 1});
        }
    m->ComputeBounds();
    return m;
}

struct LevelView {
    std::unique_ptr<OffscreenTarget> target;
    std::unique_ptr<World> world;
    Renderer* renderer = nullptr;
    std::string error;

    LevelView() {
        target = OffscreenTarget::Create(kWidth, kHeight, &error);
        if (!target) return;
        world = std::make_unique<World>(11);
        world->assets().SetRoot(DEADGAZE_ASSETS_DIR);
        World& w = *world;
        renderer = &w.Service<Renderer>();
        renderer->Attach(target.get());
        w.Service<RenderSettings>().fog = true;

        GameObject& head = w.CreateObject("Main Camera");
        head.SetTag("MainCamera");
        head.transform().SetPosition({0, 2.4f, 0});
        head.transform().SetEulerAngles({8, 0, 0});
        head.AddComponent<Camera>();

        GameObject& sun = w.CreateObject("Sun");
        sun.transform().SetEulerAngles({45, 30, 0});
        auto& l = sun.AddComponent<Light>();
        l.type = LightType::Directional;
        l.shadows = LightShadows::Soft;
        for (int i = 0; i < 2; ++i) {
            GameObject& lamp = w.CreateObject("Lamp");
            lamp.transform().SetPosition({i ? 6.f : -6.f, 3, 12});
            auto& p = lamp.AddComponent<Light>();
            p.type = LightType::Point;
            p.range = 12;
            p.color = {1, 0.8f, 0.5f, 1};
        }

        GameObject& ground = w.CreateObject("Ground");
        ground.AddComponent<MeshFilter>().customMesh = Ground();
        auto& groundRenderer = ground.AddComponent<MeshRenderer>();
        groundRenderer.materials = {
            std::make_shared<Material>(ShaderKind::Lit, Color{0.35f, 0.42f, 0.25f, 1})};
        groundRenderer.castShadows = false;  // the ground takes shadows, it casts none

        auto model = [&](const char* path) {
            std::string full, why;
            ModelRef m;
            if (w.assets().Resolve(path, &full, &why))
                m = w.Service<ModelLibrary>().LoadResolved(full, path, &why);
            if (!m) error = path + std::string(": ") + why;
            return m;
        };
        const ModelRef props[] = {model("models/crate.glb"), model("models/barrel.glb"),
                                  model("models/fence.glb")};
        const ModelRef body = model("models/zombie.glb");
        auto place = [&](const ModelRef& m, glm::vec3 at, float heading) {
            GameObject& o = w.CreateObject("Prop");
            o.transform().SetPosition(at);
            o.transform().SetEulerAngles({0, heading, 0});
            auto& r = o.AddComponent<ModelRenderer>();
            r.model = m;
            r.Build();
        };
        for (int i = 0; i < 36; ++i) {  // crates, barrels and fences around the view
            float a = float(i) * 0.6f, r = 8.f + float(i % 6) * 6.f;
            place(props[i % 3], {std::sin(a) * r, 0, 6 + std::cos(a) * r}, float(i) * 40.f);
        }
        for (int i = 0; i < 12; ++i)  // the zombies coming at the player
            place(body, {float(i % 4) * 2.5f - 4, 0, 6 + float(i / 4) * 4}, 180);
        GameObject& rain = w.CreateObject("Rain", &head.transform());
        rain.transform().SetLocalPosition({0, 8, 4});
        rain.transform().SetLocalEulerAngles({90, 0, 0});
        auto& ps = rain.AddComponent<ParticleSystem>();
        ps.rateOverTime = 300;
        ps.startLifetime = 1;
        ps.startSpeed = 10;
        ps.startSize = 0.05f;
        ps.shapeRadius = 6;
        ps.shapeAngle = 5;
        ps.startColor = {0.7f, 0.75f, 0.8f, 0.5f};

        GameObject& hud = w.CreateObject("HUD");
        hud.AddComponent<Canvas>();
        for (int i = 0; i < 3; ++i) {
            GameObject& bar = w.CreateObject("Bar", &hud.transform());
            auto& rt = bar.AddComponent<RectTransform>();
            rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
            rt.anchoredPosition = {20, -20 - 30.f * float(i)};
            rt.sizeDelta = {200, 20};
            auto& img = bar.AddComponent<Image>();
            img.imageType = ImageType::Filled;
            img.SetFillAmount(0.3f + 0.2f * float(i));
        }
        GameObject& label = w.CreateObject("Ammo", &hud.transform());
        label.AddComponent<RectTransform>().sizeDelta = {300, 40};
        label.AddComponent<Text>().text = "100 / 3";

        GameObject& panel = w.CreateObject("Objectives");
        panel.transform().SetPosition({0, 2.5f, 5});
        panel.transform().SetLocalScale(glm::vec3(0.01f));
        panel.AddComponent<Canvas>().renderMode = RenderMode::WorldSpace;
        panel.AddComponent<RectTransform>().sizeDelta = {300, 150};
        panel.AddComponent<Image>().color = {0, 0, 0, 0.6f};

        w.Service<QualitySettings>().SetQualityLevel(
            int(w.Service<QualitySettings>().levels().size()) - 1);
        w.RunFrames(30, 1.f / 30);  // the rain fills up
    }

    void Stereo(bool on) {
        XR& xr = world->Service<XR>();
        if (on && !xr.isDeviceActive()) {
            xr.LoadDeviceByName("cardboard");
            world->Tick(1.f / 60);
        }
        xr.SetEnabled(on);
    }

    // One drawn frame, finished: reading a pixel waits for the GPU.
    double FrameMs() {
        auto t0 = std::chrono::steady_clock::now();
        renderer->Render();
        target->Pixel(0, 0);
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
            .count();
    }
};

LevelView& View() {
    static LevelView view;
    return view;
}

void Report(benchmark::State& state, const FrameStats& s) {
    state.counters["eyes"] = s.eyes;
    state.counters["draws_eye0"] = s.drawCalls[0];
    state.counters["draws_eye1"] = s.drawCalls[1];
    state.counters["shadow_draws"] = s.shadowDrawCalls;
    state.counters["tris_frame"] = double(s.totalTriangles());
    state.counters["tris_eye0"] = double(s.triangles[0]);
    state.counters["msaa"] = s.msaaSamples;
}

void BM_LevelFrame(benchmark::State& state) {
    LevelView& v = View();
    if (!v.target || !v.error.empty()) {
        state.SkipWithError(("cannot set the view up: " + v.error).c_str());
        return;
    }
    v.Stereo(state.range(0) == 1);
    for (auto _ : state) state.SetIterationTime(v.FrameMs() / 1000.0);
    Report(state, v.renderer->stats());
    state.SetLabel(state.range(0) ? "stereo, Ultra" : "mono, Ultra");
}
BENCHMARK(BM_LevelFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Mono and stereo frames in turn, so both see the same machine load.
void BM_StereoAgainstMono(benchmark::State& state) {
    LevelView& v = View();
    if (!v.target || !v.error.empty()) {
        state.SkipWithError(("cannot set the view up: " + v.error).c_str());
        return;
    }
    double mono = 0, stereo = 0;
    for (auto _ : state) {
        v.Stereo(false);
        double m = v.FrameMs();
        v.Stereo(true);
        double st = v.FrameMs();
        mono += m;
        stereo += st;
        state.SetIterationTime((m + st) / 1000.0);  // one mono and one stereo frame
    }
    double n = double(state.iterations());
    state.counters["mono_ms"] = mono / n;
    state.counters["stereo_ms"] = stereo / n;
    state.counters["stereo_over_mono"] = stereo / mono;
}
BENCHMARK(BM_StereoAgainstMono)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
