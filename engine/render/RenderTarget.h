// Where frames end up: a desktop window, or an offscreen image for headless runs, tests,
// screenshots and the demo. Each target owns its GL context (OpenGL 3.3 core on desktops,
// OpenGL ES 3 on phones) and the GPU resources made in it. The app opens one, attaches it to
// the world's Renderer, ticks the world (the renderer draws in the frame's last phase), takes
// screenshots, then presents:
//
//   auto window = engine::Window::Open({1280, 720, "deadgaze"}, &error);
//   world.Service<engine::Renderer>().Attach(window.get());
//   engine::FrameClock clock;
//   while (!window->PumpEvents(world.Service<engine::Input>()).closed) {
//       world.Tick(float(clock.Lap()));
//       if (wantShot) window->Screenshot("shots/0001.png");
//       window->Present();
//   }
//
// The platform stays behind these types: no header of the engine names a type of SDL, and the
// window turns SDL's events into the input module's events itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

namespace render_detail {
struct GpuResources;
struct GlContext;
}  // namespace render_detail

class Input;
class Renderer;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

class RenderTarget {
  public:
    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    void MakeCurrent();
    // The context is OpenGL ES (phones, or DEADGAZE_GL=es), not desktop OpenGL.
    bool IsOpenGlEs() const;
    // The GL errors raised in this context since the last call, by name; empty when none.
    std::string TakeGlErrors();
    // The GL framebuffer that finished frames are drawn into.
    virtual unsigned framebuffer() const = 0;
    virtual void Present() {}

    // The last frame's pixels, RGBA, rows from the bottom up; one pixel (origin bottom-left).
    std::vector<uint8_t> ReadPixels();
    Rgba Pixel(int x, int y);
    // Writes the last frame as a PNG (top row first) into a fresh file renamed over `path`, so
    // a link or FIFO at the path is replaced, never followed or waited on; false with the
    // reason.
    bool Screenshot(const std::string& path, std::string* error = nullptr);

    // --- used by the renderer --------------------------------------------------------
    render_detail::GpuResources& gpu() { return *gpu_; }
    void AttachRenderer(Renderer* r);
    void DetachRenderer(Renderer* r);

  protected:
    RenderTarget();
    // Makes the context (SDL must be initialised); false with the reason.
    bool CreateContext(bool visible, int w, int h, const std::string& title, bool fullscreen,
                       std::string* error);
    void DestroyContext();
    std::unique_ptr<render_detail::GlContext> gl_;
    std::unique_ptr<render_detail::GpuResources> gpu_;
    std::vector<Renderer*> renderers_;
    int width_ = 0, height_ = 0;
};

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "deadgaze";
    bool fullscreen = false;
    bool vsync = true;
};

// What one PumpEvents found besides input.
struct WindowEvents {
    bool closed = false;   // the player closed the window, or the system asked the program to quit
    bool resized = false;  // the drawable changed size: width() and height() give the new one
};

class Window : public RenderTarget {
  public:
    // Null with the reason when there is no display or no GL 3.3.
    static std::unique_ptr<Window> Open(const WindowOptions& options, std::string* error);
    ~Window() override;

    // Takes every pending event: keys, mouse, touches and the pad's stick go to `input` (for
    // its next frame, in the input's bottom-left pixels), and what else happened comes back.
    WindowEvents PumpEvents(Input& input);
    // Captured, the mouse is hidden and reports relative motion (mouse look).
    void SetMouseCaptured(bool captured);
    unsigned framebuffer() const override { return 0; }
    void Present() override;

  private:
    Window() = default;
};

// Makes the targets opened from now on draw without a display (SDL's offscreen video driver,
// EGL) even where there is one, unless the SDL_VIDEODRIVER variable names a driver. Call it
// before the first target opens; the headless runs do.
void SelectHeadlessVideo();

class OffscreenTarget : public RenderTarget {
  public:
    // Null with the reason when no GL context can be made (no EGL, no driver). Without a
    // display it uses SDL's offscreen video driver unless SDL_VIDEODRIVER says otherwise.
    static std::unique_ptr<OffscreenTarget> Create(int width, int height, std::string* error);
    ~OffscreenTarget() override;
    void Resize(int width, int height);
    unsigned framebuffer() const override { return fbo_; }

  private:
    OffscreenTarget() = default;
    void MakeImage();
    void FreeImage();
    unsigned fbo_ = 0, color_ = 0;
};

}  // namespace engine
