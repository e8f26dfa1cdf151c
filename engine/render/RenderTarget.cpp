#include "engine/render/RenderTarget.h"

#if !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#include <link.h>
#endif

#include <cstring>

#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/core/Files.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/render/internal/Gpu.h"

namespace engine {

namespace render_detail {
struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool sdlVideo = false;  // this target holds a reference on SDL's video subsystem
};
}  // namespace render_detail

using render_detail::GlContext;
using render_detail::GpuResources;

namespace {

bool StartSdlVideo(std::string* error) {
#if !defined(__EMSCRIPTEN__)  // a page always has its canvas
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !std::getenv("SDL_VIDEODRIVER") &&
        !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");  // headless: EGL without a display
#endif
    // SIGINT and SIGTERM are the program's: SDL's own handlers would turn them into quit
    // events, which a headless loop never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = std::string("cannot start SDL video: ") + SDL_GetError();
        return false;
    }
    return true;
}

// OpenGL ES 3.0, as phones have it: always on Android, and on a desktop when DEADGAZE_GL=es
// asks for it (Mesa makes such contexts through EGL, so the renderer's tests can prove every
// shader and call on the phones' API).
bool WantOpenGlEs() {
#if defined(__ANDROID__) || defined(__EMSCRIPTEN__)
    return true;
#else
    const char* api = std::getenv("DEADGAZE_GL");
    return api && std::strcmp(api, "es") == 0;
#endif
}

}  // namespace

RenderTarget::RenderTarget()
    : gl_(std::make_unique<GlContext>()), gpu_(std::make_unique<GpuResources>()) {}

RenderTarget::~RenderTarget() {
    for (Renderer* r : renderers_) r->Detach();
    DestroyContext();
}

void RenderTarget::AttachRenderer(Renderer* r) {
    if (std::find(renderers_.begin(), renderers_.end(), r) == renderers_.end())
        renderers_.push_back(r);
}

void RenderTarget::DetachRenderer(Renderer* r) {
    renderers_.erase(std::remove(renderers_.begin(), renderers_.end(), r), renderers_.end());
}

namespace {

// The GL driver stays loaded for the life of the process, as SDL's video does. Without this,
// Mesa unloads it at exit and the few bytes it keeps per context show up as leaks that no tool
// can name; pinned, the leak checker's suppressions ("_dri.so") name them.
void KeepGlDriverLoaded() {
#if !defined(__EMSCRIPTEN__)  // a browser has no driver library to keep
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "_dri.so"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
#endif
}

}  // namespace

bool RenderTarget::CreateContext(bool visible, int w, int h, const std::string& title,
                                 bool fullscreen, std::string* error) {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !StartSdlVideo(error)) return false;
    gl_->sdlVideo = true;
    const bool es = WantOpenGlEs();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, visible ? 24 : 0);
    Uint32 flags = SDL_WINDOW_OPENGL | (visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    if (visible) flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    gl_->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   visible ? w : 16, visible ? h : 16, flags);
    if (!gl_->window) {
        *error = std::string("cannot open a GL window: ") + SDL_GetError();
        return false;
    }
    gl_->context = SDL_GL_CreateContext(gl_->window);
    if (!gl_->context) {
        *error = std::string(es ? "cannot make an OpenGL ES 3.0 context: "
                                : "cannot make an OpenGL 3.3 context: ") +
                 SDL_GetError();
        return false;
    }
    SDL_GL_MakeCurrent(gl_->window, gl_->context);
    KeepGlDriverLoaded();
    if (!gpu_->Init()) {
        *error = "renderer start-up failed: " + gpu_->error;
        return false;
    }
    width_ = w;
    height_ = h;
    return true;
}

void RenderTarget::DestroyContext() {
    if (gl_->context) {
        SDL_GL_MakeCurrent(gl_->window, gl_->context);
        if (gpu_->ready || gpu_->lit.id) gpu_->Release();
        SDL_GL_DeleteContext(gl_->context);
        gl_->context = nullptr;
    }
    if (gl_->window) SDL_DestroyWindow(gl_->window);
    gl_->window = nullptr;
    // SDL's video stays up for the life of the process once started: shutting it down
    // unloads the GL driver, and re-opening a target later would load it again.
    gl_->sdlVideo = false;
}

std::string RenderTarget::TakeGlErrors() {
    if (!gl_->context) return "";
    MakeCurrent();
    std::string errors;
    for (int i = 0; i < 16; ++i) {  // a lost context can report errors for ever
        GLenum e = glGetError();
        if (e == GL_NO_ERROR) break;
        const char* name = e == GL_INVALID_ENUM        ? "GL_INVALID_ENUM"
                           : e == GL_INVALID_VALUE     ? "GL_INVALID_VALUE"
                           : e == GL_INVALID_OPERATION ? "GL_INVALID_OPERATION"
                           : e == GL_INVALID_FRAMEBUFFER_OPERATION
                               ? "GL_INVALID_FRAMEBUFFER_OPERATION"
                           : e == GL_OUT_OF_MEMORY ? "GL_OUT_OF_MEMORY"
                                                   : "GL error";
        if (!errors.empty()) errors += " ";
        errors += name;
    }
    return errors;
}

bool RenderTarget::IsOpenGlEs() const {
    return gl_->context && !gpu_->desktop;
}

void RenderTarget::MakeCurrent() {
    if (gl_->context) SDL_GL_MakeCurrent(gl_->window, gl_->context);
}

std::vector<uint8_t> RenderTarget::ReadPixels() {
    MakeCurrent();
    std::vector<uint8_t> px(size_t(width_) * size_t(height_) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
    if (framebuffer() == 0) glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

Rgba RenderTarget::Pixel(int x, int y) {
    MakeCurrent();
    uint8_t p[4] = {};
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

bool RenderTarget::Screenshot(const std::string& path, std::string* error) {
    std::vector<uint8_t> px = ReadPixels();
    // GL rows run bottom-up, PNG rows top-down.
    size_t row = size_t(width_) * 4;
    std::vector<uint8_t> flipped(px.size());
    for (int y = 0; y < height_; ++y)
        std::memcpy(&flipped[size_t(y) * row], &px[size_t(height_ - 1 - y) * row], row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;  // frames are opaque
    // Encoded in memory, then written as a fresh file renamed into place: a link at the path
    // is replaced, never written through, and a FIFO there cannot hold the frame.
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    std::string why = "cannot encode the picture";
    if (!stbi_write_png_to_func(append, &png, width_, height_, 4, flipped.data(), int(row)) ||
        !WriteFileReplacing(path, png, &why)) {
        if (error) *error = "cannot write " + path + ": " + why;
        return false;
    }
    return true;
}

// ---- Window ---------------------------------------------------------------------------

namespace {

// SDL's key names lower-cased are the input's ("Left Shift" is "left shift"); the phone's
// back button is the escape key, as players expect.
std::string KeyName(SDL_Keycode key) {
    if (key == SDLK_AC_BACK) return "escape";
    std::string name = SDL_GetKeyName(key);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return name;
}

int MouseButton(Uint8 sdlButton) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            return 0;
        case SDL_BUTTON_RIGHT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        default:
            return -1;
    }
}

// A stick's value with a dead zone around its rest position.
float Stick(Sint16 raw) {
    constexpr float kDeadZone = 0.19f;
    float v = std::clamp(float(raw) / 32767.f, -1.f, 1.f);
    return std::abs(v) < kDeadZone ? 0.f : v;
}

// Hands one SDL event to the input, if it is input (keys, mouse, touch, game pad). The window
// size turns SDL's top-left pixel coordinates (and the touch's 0..1 coordinates) into the
// input's bottom-left pixels.
void FeedInput(Input& input, const SDL_Event& e, int width, int height) {
    using T = InputEvent::Type;
    const float h = float(height);
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;
            std::string name = KeyName(e.key.keysym.sym);
            if (!Input::IsKeyName(name)) return;
            input.Push(InputEvent::Key(e.type == SDL_KEYDOWN, name));
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return;  // the touch events count
            input.Push(InputEvent::MouseMove({float(e.motion.xrel), -float(e.motion.yrel)}));
            // The movement also moved the position: set it where SDL says it is.
            input.Push(InputEvent::MouseTo({float(e.motion.x), h - float(e.motion.y)}));
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return;
            int b = MouseButton(e.button.button);
            if (b < 0) return;
            input.Push(InputEvent::MouseTo({float(e.button.x), h - float(e.button.y)}));
            input.Push(InputEvent::MouseButton(e.type == SDL_MOUSEBUTTONDOWN, b));
            return;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            glm::vec2 at{e.tfinger.x * float(width), (1.f - e.tfinger.y) * h};
            T type = e.type == SDL_FINGERDOWN ? T::TouchDown
                     : e.type == SDL_FINGERUP ? T::TouchUp
                                              : T::TouchMove;
            if (type == T::TouchUp)
                input.Push(InputEvent::Touch(T::TouchMove, at, e.tfinger.fingerId));
            input.Push(InputEvent::Touch(type, at, e.tfinger.fingerId));
            return;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
                input.Push(InputEvent::AxisValue("Horizontal", Stick(e.caxis.value)));
            else if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)  // SDL's y grows downward
                input.Push(InputEvent::AxisValue("Vertical", -Stick(e.caxis.value)));
            return;
        default:
            return;
    }
}

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& o, std::string* error) {
    std::unique_ptr<Window> w(new Window());
    if (!w->CreateContext(true, o.width, o.height, o.title, o.fullscreen, error)) return nullptr;
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(w->gl_->window, &dw, &dh);
    w->width_ = std::max(dw, 1);
    w->height_ = std::max(dh, 1);
    return w;
}

Window::~Window() = default;

WindowEvents Window::PumpEvents(Input& input) {
    WindowEvents events;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) events.closed = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            int dw = 0, dh = 0;
            SDL_GL_GetDrawableSize(gl_->window, &dw, &dh);
            width_ = std::max(dw, 1);
            height_ = std::max(dh, 1);
            events.resized = true;
        }
        FeedInput(input, e, width_, height_);
    }
    return events;
}

void Window::SetMouseCaptured(bool captured) {
    SDL_SetRelativeMouseMode(captured ? SDL_TRUE : SDL_FALSE);
}

void Window::Present() {
    SDL_GL_SwapWindow(gl_->window);
}

// ---- OffscreenTarget ------------------------------------------------------------------

void SelectHeadlessVideo() {
#if defined(__EMSCRIPTEN__)
    return;  // the page's canvas holds the context, drawn to or not
#endif
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

std::unique_ptr<OffscreenTarget> OffscreenTarget::Create(int width, int height,
                                                         std::string* error) {
    std::unique_ptr<OffscreenTarget> t(new OffscreenTarget());
    if (!t->CreateContext(false, std::max(width, 1), std::max(height, 1), "deadgaze", false, error))
        return nullptr;
    t->MakeImage();
    return t;
}

OffscreenTarget::~OffscreenTarget() {
    MakeCurrent();
    FreeImage();
}

void OffscreenTarget::MakeImage() {
    glGenRenderbuffers(1, &color_);
    glBindRenderbuffer(GL_RENDERBUFFER, color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void OffscreenTarget::FreeImage() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteRenderbuffers(1, &color_);
    fbo_ = color_ = 0;
}

void OffscreenTarget::Resize(int width, int height) {
    MakeCurrent();
    FreeImage();
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    MakeImage();
}

}  // namespace engine
