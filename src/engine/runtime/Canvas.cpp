// Canvases drawn into through SDL's render targets.
#include "runtime/Canvas.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "runtime/Graphics.h"
#include "runtime/SdlColour.h"
#include "runtime/Window.h"
#include "shared/PictureLimits.h"

namespace kel {

namespace {

// The constructor adds a canvas here only once makeTexture has succeeded, and free removes it. A
// canvas whose construction threw is therefore never listed.
std::vector<Canvas*>& liveCanvases() {
    static std::vector<Canvas*> canvases;
    return canvases;
}

std::runtime_error sdlError(const char* what) {
    return std::runtime_error(std::string(what) + "（" + SDL_GetError() + "）");
}

/// Runs SDL calls on `texture` as the render target with the renderer's draw colour left as
/// it was (Graphics remembers the colour it set), then sends drawing back where it went.
template <class Body>
void onTarget(const Window& window, SDL_Texture* texture, Body&& body) {
    SDL_Renderer* renderer = window.renderer();
    Uint8 r = 0, g = 0, b = 0, a = 0;
    SDL_GetRenderDrawColor(renderer, &r, &g, &b, &a);
    // The target is set back to the window's drawing target even when switching failed. The error
    // is thrown only after that, so the renderer is left drawing where it was.
    const bool switched = SDL_SetRenderTarget(renderer, texture) == 0;
    if (switched) body(renderer);
    SDL_SetRenderDrawColor(renderer, r, g, b, a);
    SDL_SetRenderTarget(renderer, window.drawingTarget());
    if (!switched) throw sdlError("无法在画布上绘图");
}

}  // namespace

const std::vector<Canvas*>& Canvas::all() { return liveCanvases(); }

// Starts at the picture limit and narrows each side to the renderer's maximum. With no renderer,
// or when SDL cannot report one, both sides stay at the picture limit.
void Canvas::largestSides(const Window& window, int& width, int& height) {
    width = height = static_cast<int>(qmr::kMaxPictureSide);
    SDL_RendererInfo info{};
    if (!window.renderer() || SDL_GetRendererInfo(window.renderer(), &info) != 0) return;
    // 0: the renderer sets no limit of its own.
    if (info.max_texture_width > 0) width = std::min(width, info.max_texture_width);
    if (info.max_texture_height > 0) height = std::min(height, info.max_texture_height);
}

Canvas::Canvas(const Window& window, int width, int height) : Image(width, height) {
    makeTexture(window);
    liveCanvases().push_back(this);
}

Canvas::~Canvas() { free(); }

// released_ makes this run once: the destructor after an explicit free does nothing more.
void Canvas::free() {
    if (released_) return;
    released_ = true;
    dropKept();
    Image::free();
    auto& canvases = liveCanvases();
    canvases.erase(std::remove(canvases.begin(), canvases.end(), this), canvases.end());
}

void Canvas::drawnWhenFreed() const { throw std::runtime_error(kCanvasReleased); }

void Canvas::dropKept() {
    SDL_FreeSurface(kept_);
    kept_ = nullptr;
    keptFrames_ = 0;
}

void Canvas::makeTexture(const Window& window) {
    // The old texture is destroyed only while its renderer lives, since a destroyed renderer took
    // its textures with it.
    if (texture_ && Window::rendererAlive(rendererId_)) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(window.renderer(), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!texture_) {
        // texture_ is null here, so the next textureFor tries to make it again.
        rendererId_ = 0;
        throw sdlError("无法创建画布");
    }
    rendererId_ = window.rendererId();
    tint_ = 0xFFFFFFFFu;
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    // The kept copy is uploaded into the new texture and then dropped, so the pixels survive the
    // switch.
    if (kept_) {
        SDL_UpdateTexture(texture_, nullptr, kept_->pixels, kept_->pitch);
        dropKept();
        return;
    }
    // A new texture's pixels are whatever the memory held.
    onTarget(window, texture_, [](SDL_Renderer* renderer) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
    });
}

SDL_Texture* Canvas::textureFor(const Window& window) {
    if (released_) throw std::runtime_error(kCanvasReleased);
    // A canvas last drawn on another renderer (a new window) gets a new texture on this one.
    if (!texture_ || rendererId_ != window.rendererId()) makeTexture(window);
    return texture_;
}

void Canvas::clear(const Window& window, std::uint32_t colour) {
    SDL_Texture* texture = textureFor(window);
    onTarget(window, texture, [&](SDL_Renderer* renderer) {
        setDrawColour(renderer, colour);
        SDL_RenderClear(renderer);
    });
}

SDL_Surface* Canvas::readPixels(const Window& window) {
    SDL_Texture* texture = textureFor(window);
    SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormat(0, width_, height_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!pixels) throw sdlError("画布无法读出");
    bool read = false;
    onTarget(window, texture, [&](SDL_Renderer* renderer) {
        read = SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, pixels->pixels, pixels->pitch) == 0;
    });
    if (!read) {
        // The error is built before the surface is freed, so it carries SDL's message from the
        // failed read.
        const auto error = sdlError("画布无法读出");
        SDL_FreeSurface(pixels);
        throw error;
    }
    return pixels;
}

bool Canvas::save(const Window& window, const char* path, std::string& error) {
    SDL_Surface* pixels = nullptr;
    try {
        pixels = readPixels(window);
    } catch (const std::exception& failure) {
        error = failure.what();
    }
    // A failure in readPixels is caught above, so save reports through `error` instead of
    // throwing.
    const bool saved = pixels && savePng(pixels, path, error);
    SDL_FreeSurface(pixels);
    if (!saved) error = std::string("画布无法保存: ") + path + "（" + error + "）";
    return saved;
}

void Canvas::keep(const Window& window) {
    if (released_ || !texture_ || rendererId_ != window.rendererId()) return;
    SDL_Surface* pixels = readPixels(window);
    dropKept();
    kept_ = pixels;
    // Example: frameBegins lowers 2 to 1 on the next frame and to 0 on the one after, which drops
    // the copy.
    keptFrames_ = 2;
}

void Canvas::restore(const Window& window, bool deviceLost) {
    if (released_ || rendererId_ != window.rendererId()) return;
    if (deviceLost) {
        // Every texture of the renderer is gone: a new one is made from the copy.
        texture_ = nullptr;
        makeTexture(window);
        return;
    }
    if (kept_) {
        SDL_UpdateTexture(texture_, nullptr, kept_->pixels, kept_->pitch);
        dropKept();
        return;
    }
    // Colour 0 clears to fully transparent.
    clear(window, 0);
}

void Canvas::frameBegins(const Window& window) {
    if (kept_ && texture_ && rendererId_ == window.rendererId() && --keptFrames_ <= 0) dropKept();
}

}  // namespace kel
