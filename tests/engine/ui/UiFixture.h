// Small user-interface worlds for the tests: canvases and elements built in code, and a
// behaviour that records what it is called with.
#pragma once

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"

namespace uitest {

using namespace engine;

// Records bound calls ("Say:hello", "Count:3") and pointer events ("enter", "exit", "click").
struct Recorder : Behaviour, PointerHandler {
    std::vector<std::string> calls;
    void Say(std::string s) { calls.push_back("Say:" + s); }
    void Count(int n) { calls.push_back("Count:" + std::to_string(n)); }
    void Scale(float f) { calls.push_back("Scale:" + std::to_string(f)); }
    void Toggle(bool b) { calls.push_back(std::string("Toggle:") + (b ? "true" : "false")); }
    void Ping() { calls.push_back("Ping"); }
    void OnPointerEnter() override { calls.push_back("enter"); }
    void OnPointerExit() override { calls.push_back("exit"); }
    void OnPointerClick() override { calls.push_back("click"); }
    static void Describe(Type<Recorder>& t) {
        t.method("Say", &Recorder::Say);
        t.method("Count", &Recorder::Count);
        t.method("Scale", &Recorder::Scale);
        t.method("Toggle", &Recorder::Toggle);
        t.method("Ping", &Recorder::Ping);
    }
};

inline Canvas& MakeCanvas(World& w, const std::string& name, RenderMode mode, int sorting = 0) {
    GameObject& o = w.CreateObject(name);
    o.AddComponent<RectTransform>();
    Canvas& c = o.AddComponent<Canvas>();
    c.renderMode = mode;
    c.sortingOrder = sorting;
    return c;
}

// An image element of `size`, its centre at `position` (screen canvases: pixels from the
// parent's centre; world canvases: the object's local position).
inline Image& MakeImage(World& w, const std::string& name, Transform& parent, glm::vec2 size,
                        glm::vec2 position = {0, 0}) {
    GameObject& o = w.CreateObject(name, &parent);
    auto& rt = o.AddComponent<RectTransform>();
    rt.sizeDelta = size;
    Canvas* canvas = parent.gameObject().GetComponentInParent<Canvas>();
    if (canvas && canvas->effectiveRenderMode() == RenderMode::WorldSpace)
        o.transform().SetLocalPosition({position, 0});
    else
        rt.anchoredPosition = position;
    return o.AddComponent<Image>();
}

inline BoundCall Call(GameObject& target, std::string method, Arg arg = {}) {
    BoundCall c;
    c.target = &target;
    c.component = "Recorder";
    c.method = std::move(method);
    c.arg = std::move(arg);
    return c;
}

}  // namespace uitest
