// The game window and its renderer: a real window with an accelerated renderer, or headless a
// software renderer drawing into an offscreen surface.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Transform.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace kel {

struct WindowSettings {
    std::string title = "墨羽游戏";
    int width = 800;
    int height = 600;
    bool fullscreen = false;
    bool hideMouse = false;
    bool vsync = false;
    bool resizable = false;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Opens the window (replacing an open one). Throws std::runtime_error when SDL cannot.
    void open(const WindowSettings& settings);
    /// Closes the window; nothing when none is open.
    void close();
    bool isOpen() const { return renderer_ != nullptr; }
    /// True when drawing goes to the offscreen surface (dummy video driver or no display).
    bool headless() const { return surface_ != nullptr; }

    void setTitle(const char* title);
    /// The drawing area's size in pixels (the requested size unless the window was resized).
    void size(int& width, int& height) const;
    /// Sends drawing into `texture`, a render target of this renderer of `width` x `height`
    /// pixels, or back to the window with null. Throws std::runtime_error when SDL refuses.
    void drawInto(SDL_Texture* texture, int width, int height);
    /// The texture drawing goes into, null for the window.
    SDL_Texture* drawingTarget() const { return target_; }
    /// The size of what drawing goes into: the target's, else the window's (`size`).
    void drawingSize(int& width, int& height) const;
    void setFullscreen(bool on);
    void showMouse(bool on);

    SDL_Renderer* renderer() const { return renderer_; }
    /// The offscreen frame when headless, else null.
    SDL_Surface* surface() const { return surface_; }
    /// A number naming the current renderer; a new one for every window opened.
    std::uint64_t rendererId() const { return rendererId_; }
    /// Whether textures made for renderer `id` are still alive.
    static bool rendererAlive(std::uint64_t id);
    std::uint32_t windowId() const { return windowId_; }
    /// The transform and clipping that drawing on this window follows; a new window starts
    /// without either.
    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    /// Starts SDL's video (offscreen when there is no display) once for this window.
    /// Throws std::runtime_error when SDL cannot start it.
    void ensureVideo();

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;
    std::uint64_t rendererId_ = 0;
    std::uint32_t windowId_ = 0;
    SDL_Texture* target_ = nullptr;
    int targetWidth_ = 0, targetHeight_ = 0;
    int width_ = 0, height_ = 0;
    bool logicalSize_ = false;
    bool videoStarted_ = false;
    Transform transform_;
};

}  // namespace kel
