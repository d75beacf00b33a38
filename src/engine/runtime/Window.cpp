// The game window and its renderer.
#include "runtime/Window.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <unordered_set>

namespace kel {

namespace {

std::uint64_t lastRendererId = 0;
std::unordered_set<std::uint64_t>& liveRenderers() {
    static std::unordered_set<std::uint64_t> ids;
    return ids;
}

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

/// Whether the video driver SDL runs draws nowhere a user can see.
bool headlessDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

std::runtime_error sdlError(const char* what) {
    return std::runtime_error(std::string(what) + "（" + SDL_GetError() + "）");
}

}  // namespace

Window::~Window() {
    close();
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::rendererAlive(std::uint64_t id) { return id && liveRenderers().count(id) != 0; }

void Window::ensureVideo() {
    if (videoStarted_) return;
    // Without a display the game still runs, drawing offscreen.
    if (!isSet("SDL_VIDEODRIVER") && !isSet("DISPLAY") && !isSet("WAYLAND_DISPLAY"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    // The runner must stay stoppable by a signal even while the game does not poll events.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw sdlError("无法初始化图形系统");
    videoStarted_ = true;
}

void Window::open(const WindowSettings& settings) {
    ensureVideo();
    close();
    transform_.clearAll();
    const bool offscreen = headlessDriver();
    Uint32 flags = 0;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (settings.fullscreen && !offscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               settings.width, settings.height, flags);
    if (!window_) throw sdlError("无法创建游戏窗口");
    // Draw calls are queued and run together: a flush after each one costs as much as a small drawing.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (offscreen) {
        // SDL's software renderer on the window's own frame, which stays in memory: a renderer
        // made for a plain surface would run every call on its own.
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) surface_ = SDL_GetWindowSurface(window_);
        if (!surface_) {
            const auto error = sdlError("无法创建绘图器");
            close();
            throw error;
        }
    } else {
        const Uint32 vsync = settings.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, vsync);
    }
    if (!renderer_) {
        const auto error = sdlError("无法创建绘图器");
        close();
        throw error;
    }
    width_ = settings.width;
    height_ = settings.height;
    windowId_ = SDL_GetWindowID(window_);
    rendererId_ = ++lastRendererId;
    liveRenderers().insert(rendererId_);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (settings.fullscreen && !offscreen) {
        // Full screen keeps the game's own coordinates, scaled to the screen.
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
        logicalSize_ = true;
    }
    SDL_ShowCursor(settings.hideMouse ? SDL_DISABLE : SDL_ENABLE);
    SDL_StartTextInput();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
}

void Window::close() {
    target_ = nullptr;  // dies with the renderer
    if (renderer_) {
        liveRenderers().erase(rendererId_);
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
    }
    surface_ = nullptr;  // the window's own
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_ShowCursor(SDL_ENABLE);
    }
    windowId_ = 0;
    logicalSize_ = false;
}

void Window::setTitle(const char* title) {
    if (window_) SDL_SetWindowTitle(window_, title);
}

void Window::size(int& width, int& height) const {
    width = height = 0;
    if (!renderer_) return;
    if (logicalSize_ || surface_) {
        width = width_;
        height = height_;
        return;
    }
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) {
        width = width_;
        height = height_;
    }
}

void Window::drawInto(SDL_Texture* texture, int width, int height) {
    if (!renderer_ || texture == target_) return;
    if (SDL_SetRenderTarget(renderer_, texture) != 0) throw sdlError("无法切换绘图目标");
    target_ = texture;
    targetWidth_ = width;
    targetHeight_ = height;
}

void Window::drawingSize(int& width, int& height) const {
    if (!target_) return size(width, height);
    width = targetWidth_;
    height = targetHeight_;
}

void Window::setFullscreen(bool on) {
    if (!window_ || surface_) return;
    if (on && !logicalSize_) {
        SDL_GetRendererOutputSize(renderer_, &width_, &height_);
        SDL_RenderSetLogicalSize(renderer_, width_, height_);
        logicalSize_ = true;
    }
    SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on && logicalSize_) {
        SDL_RenderSetLogicalSize(renderer_, 0, 0);
        SDL_SetWindowSize(window_, width_, height_);
        logicalSize_ = false;
    }
}

void Window::showMouse(bool on) { SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE); }

}  // namespace kel
