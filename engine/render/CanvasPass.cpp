/*
 * Draws a world's UI canvases as blended, textured quads, handling either the world-space canvases
 * or the screen ones in one call. The draw gathers the active root canvases, sorts them, sets the
 * blending state, then walks each canvas's object tree parent first, so later graphics land on top
 * of earlier ones. Each visible graphic fills a shared vertex list that goes out as its own draw
 * call. The member lists are cleared and refilled rather than made anew, so their storage carries
 * over between calls.
 */
#include "engine/render/internal/CanvasPass.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <span>

#include "engine/core/Assert.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"
#include "engine/render/internal/Quads.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/ImageFill.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Screen.h"
#include "engine/ui/Text.h"

namespace engine::render_detail {

namespace {

// A canvas graphic's depth test, as a material's "_ZTest" number names it: 0 and 8 draw over
// everything, 1 to 7 compare against the depth already drawn.
enum class DepthTest { Off, Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual };

// The cast relies on the enumerators' order: 4 becomes LessEqual, while 0, 8 or any other number
// outside 1 to 7 becomes Off.
DepthTest DepthTestOf(int number) {
    if (number < 1 || number > 7) return DepthTest::Off;
    return DepthTest(number);
}

// Off has no comparison, so a caller must handle it first, as the draw does by disabling the depth
// test.
GLenum DepthFunc(DepthTest test) {
    switch (test) {
        case DepthTest::Never:
            return GL_NEVER;
        case DepthTest::Less:
            return GL_LESS;
        case DepthTest::Equal:
            return GL_EQUAL;
        case DepthTest::LessEqual:
            return GL_LEQUAL;
        case DepthTest::Greater:
            return GL_GREATER;
        case DepthTest::NotEqual:
            return GL_NOTEQUAL;
        case DepthTest::GreaterEqual:
            return GL_GEQUAL;
        case DepthTest::Off:
        default:
            DEADGAZE_ASSERT(false, "a depth comparison for a graphic drawn without one");
            return GL_ALWAYS;
    }
}

void UiQuadTo(std::vector<BatchVertex>& v, const UiQuad& q, Color col) {
    for (const UiVertex& c : q)
        v.push_back({c.position.x, c.position.y, 0, c.uv.x, c.uv.y, col.r, col.g, col.b, col.a});
}

}  // namespace

// The caller keeps `lastError` between calls, so that a texture failing again with the same reason
// is not logged at every draw.
PassCount CanvasPass::Draw(World& world, const CanvasView& f, bool worldSpace,
                           std::string& lastError) {
    PassCount count;
    auto* events = world.FindService<EventSystem>();
    if (!events) return count;
    std::vector<Canvas*>& roots = roots_;
    roots.clear();
    events->Canvases(canvases_);
    // Nested canvases are left out here because the walk from their root reaches them as children;
    // listing them too would draw them twice.
    for (Canvas* c : canvases_)
        if (c->isRootCanvas() && c->isActiveAndEnabled() &&
            (c->renderMode == RenderMode::WorldSpace) == worldSpace)
            roots.push_back(c);
    if (roots.empty()) return count;
    // By sorting order, ties in enabling order (an insertion sort: a few canvases, no buffer).
    for (size_t i = 1; i < roots.size(); ++i)
        for (size_t k = i; k > 0 && roots[k]->sortingOrder < roots[k - 1]->sortingOrder; --k)
            std::swap(roots[k], roots[k - 1]);

    GpuResources& g = *f.g;
    Program& p = g.batch;
    glUseProgram(p.id);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Graphics may test depth but never write it, so overlapping ones in the same plane are
    // settled by drawing order alone.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);

    // Screen canvases: pixels straight onto the view in mono; in stereo a head-locked plane
    // canvasDepth ahead, as wide as most of the eye's view.
    glm::mat4 screenMvp = glm::ortho(0.f, f.screen.x, 0.f, f.screen.y, -1.f, 1.f);
    if (!worldSpace && f.stereo) {
        // The view is 2 * depth * tanHalfV * aspect wide at that distance, and the plane takes
        // nine tenths of it. With depth 2, tanHalfV 0.5 and aspect 1 it is 1.8 wide, so a screen
        // 1800 pixels across gives k = 0.001 units a pixel.
        float planeW = 2.f * f.canvasDepth * f.tanHalfV * f.aspect * 0.9f;
        float k = planeW / f.screen.x;
        // Applied from right to left: centre the pixel rectangle on the origin, scale it to units,
        // push it ahead, then carry it with the head.
        glm::mat4 place = f.head * glm::translate(glm::mat4(1.f), {0, 0, f.canvasDepth}) *
                          glm::scale(glm::mat4(1.f), {k, k, 1}) *
                          glm::translate(glm::mat4(1.f), {-f.screen.x / 2, -f.screen.y / 2, 0});
        screenMvp = f.viewProj * place;
    }

    std::string why;
    // The lambda receives itself as `self` in order to recurse. An inactive object returns at
    // once, which hides its whole subtree.
    auto drawElement = [&](GameObject& o, auto& self) -> void {
        if (!o.activeInHierarchy()) return;
        // A world-space rectangle is local to its object and needs that object's matrix; screen
        // rectangles share one matrix.
        glm::mat4 mvp = worldSpace ? f.viewProj * o.transform().localToWorld() : screenMvp;
        Rect rect = worldSpace ? LocalRectOf(o) : ScreenRectOf(o);
        for (auto& comp : o.components()) {
            auto* gr = dynamic_cast<Graphic*>(comp.get());
            if (!gr || !gr->enabled()) continue;
            Color col = gr->drawColor();
            if (col.a <= 0) continue;
            // Without a material's say, world-space graphics are hidden by nearer geometry (4,
            // LessEqual) and screen ones ignore depth (8, Off).
            int depthNumber = worldSpace ? 4 : 8;
            if (gr->material) depthNumber = gr->material->GetInt(kUiDepthTestProperty, depthNumber);
            const DepthTest depthTest = DepthTestOf(depthNumber);
            if (depthTest == DepthTest::Off) {
                glDisable(GL_DEPTH_TEST);
            } else {
                glEnable(GL_DEPTH_TEST);
                glDepthFunc(DepthFunc(depthTest));
            }
            glUniformMatrix4fv(p.U("uMvp"), 1, GL_FALSE, glm::value_ptr(mvp));
            std::vector<BatchVertex>& v = vertices_;
            v.clear();
            if (auto* img = dynamic_cast<Image*>(gr)) {
                glUniform1i(p.U("uMode"), 0);
                glBindTexture(GL_TEXTURE_2D, g.Texture(img->sprite.path, &why));
                for (const UiQuad& q : LayOutImage(*img, rect)) UiQuadTo(v, q, col);
            } else if (auto* raw = dynamic_cast<RawImage*>(gr)) {
                glUniform1i(p.U("uMode"), 0);
                glBindTexture(GL_TEXTURE_2D, g.Texture(raw->texture.path, &why));
                // The last two numbers are a size, not a corner: {0.25, 0, 0.5, 1} spans u from
                // 0.25 to 0.75.
                glm::vec4 u = raw->uvRect;
                RectQuad(v, rect, {u.x, u.y}, {u.x + u.z, u.y + u.w}, col);
            } else if (auto* text = dynamic_cast<Text*>(gr)) {
                std::string full, fontWhy;
                if (!g.font.tried) {
                    if (!world.assets().Resolve(UiFont::kPath, &full, &fontWhy) ||
                        !g.LoadFont(full, &fontWhy))
                        world.log().Write("text: " + fontWhy + "; labels are not drawn");
                }
                // Skips this graphic only; the object's other components and its children are
                // still drawn.
                if (!g.font.ok || text->text.empty()) continue;
                glUniform1i(p.U("uMode"), 1);
                glBindTexture(GL_TEXTURE_2D, g.font.texture);
                DecodeUtf8(text->text, codes_);
                LayOutText(g.font.atlas, render_detail::Font::kPixelHeight, codes_, text->fontSize,
                           text->alignment, rect, [&](const PlacedGlyph& q) {
                               Quad(v, {q.min.x, q.min.y, 0}, {q.max.x, q.min.y, 0},
                                    {q.max.x, q.max.y, 0}, {q.min.x, q.max.y, 0}, q.uv0, q.uv1,
                                    col);
                           });
            }
            if (v.empty()) continue;
            g.DrawQuads(v);
            count.calls += 1;
            // Four vertices make a quad of two triangles, so 12 vertices count as 6 triangles.
            count.triangles += int64_t(v.size() / 2);
        }
        for (Transform* child : o.transform().children()) self(child->gameObject(), self);
    };
    for (Canvas* c : roots) drawElement(c->gameObject(), drawElement);
    if (!why.empty() && why != lastError) world.log().Write(lastError = why);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    // The mask also blocks depth clears, so it has to be on again before the next one.
    glDepthMask(GL_TRUE);
    return count;
}

}  // namespace engine::render_detail
