// Drawing on the game window.
#include "runtime/Graphics.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/Binding.h"
#include "runtime/Window.h"

namespace kel {

namespace {

constexpr float kPi = 3.14159265358979f;

/// Segments enough for a smooth circle of `radius` pixels.
int circleSegments(float radius) { return std::clamp(static_cast<int>(radius * 0.75f) + 8, 12, 256); }

/// The part of the renderer's output, in its own pixels, that shows the game's frame.
SDL_Rect frameArea(SDL_Renderer* renderer) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    if (logicalWidth <= 0 || logicalHeight <= 0) return {0, 0, width, height};
    SDL_Rect viewport{};
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    return {static_cast<int>(static_cast<float>(viewport.x) * scaleX), static_cast<int>(static_cast<float>(viewport.y) * scaleY),
            static_cast<int>(static_cast<float>(logicalWidth) * scaleX), static_cast<int>(static_cast<float>(logicalHeight) * scaleY)};
}

SDL_Color sdlColour(std::uint32_t colour) {
    return {static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
            static_cast<Uint8>(colour >> 24)};
}

}  // namespace

Graphics::Graphics(Window& window) : window_(window) {}
Graphics::~Graphics() = default;

SDL_Renderer* Graphics::target() {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) throw std::runtime_error(kNoWindow);
    return renderer;
}

void Graphics::setColour(SDL_Renderer* renderer, std::uint32_t colour) {
    // Only this class sets the draw colour; a new window's renderer starts afresh.
    if (colour == colour_ && colourRenderer_ == window_.rendererId()) return;
    colour_ = colour;
    colourRenderer_ = window_.rendererId();
    SDL_SetRenderDrawColor(renderer, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                           static_cast<Uint8>(colour), static_cast<Uint8>(colour >> 24));
}

void Graphics::beginFrame() {
    target();
    presented_ = false;
}

void Graphics::present() {
    SDL_Renderer* renderer = target();
    SDL_RenderPresent(renderer);
    presented_ = true;
}

void Graphics::clear(std::uint32_t colour) {
    SDL_Renderer* renderer = target();
    // The frame itself is opaque; a clear colour's alpha would only show in screenshots.
    setColour(renderer, colour | 0xFF000000u);
    SDL_RenderClear(renderer);
}

void Graphics::point(float x, float y, std::uint32_t colour) {
    SDL_Renderer* renderer = target();
    setColour(renderer, colour);
    SDL_RenderDrawPointF(renderer, x, y);
}

void Graphics::line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width) {
    SDL_Renderer* renderer = target();
    if (width <= 1.0f) {
        setColour(renderer, colour);
        SDL_RenderDrawLineF(renderer, x1, y1, x2, y2);
        return;
    }
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) {
        rectangle(x1 - width / 2, y1 - width / 2, width, width, colour, true);
        return;
    }
    // A thick line is a quad: the segment pushed out by half the width on each side.
    const float nx = -dy / length * width / 2, ny = dx / length * width / 2;
    const SDL_Color c = sdlColour(colour);
    const SDL_Vertex quad[4] = {{{x1 + nx, y1 + ny}, c, {0, 0}},
                                {{x2 + nx, y2 + ny}, c, {0, 0}},
                                {{x2 - nx, y2 - ny}, c, {0, 0}},
                                {{x1 - nx, y1 - ny}, c, {0, 0}}};
    static const int order[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer, nullptr, quad, 4, order, 6);
}

void Graphics::rectangle(float x, float y, float width, float height, std::uint32_t colour, bool filled) {
    SDL_Renderer* renderer = target();
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    setColour(renderer, colour);
    const SDL_FRect rect{x, y, width, height};
    if (filled)
        SDL_RenderFillRectF(renderer, &rect);
    else
        SDL_RenderDrawRectF(renderer, &rect);
}

void Graphics::circle(float x, float y, float radius, std::uint32_t colour, bool filled) {
    SDL_Renderer* renderer = target();
    radius = std::fabs(radius);
    const int segments = circleSegments(radius);
    const SDL_Color c = sdlColour(colour);
    vertices_.clear();
    if (filled) {
        vertices_.push_back({{x, y}, c, {0, 0}});
        indices_.clear();
    }
    for (int i = 0; i <= segments; ++i) {
        const float angle = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        vertices_.push_back({{x + radius * std::cos(angle), y + radius * std::sin(angle)}, c, {0, 0}});
        if (filled && i > 0) {
            indices_.push_back(0);
            indices_.push_back(i);
            indices_.push_back(i + 1);
        }
    }
    if (filled) {
        SDL_RenderGeometry(renderer, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        return;
    }
    setColour(renderer, colour);
    points_.clear();
    for (const SDL_Vertex& vertex : vertices_) points_.push_back(vertex.position);
    SDL_RenderDrawLinesF(renderer, points_.data(), static_cast<int>(points_.size()));
}

std::uint32_t Graphics::pixel(int x, int y) {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) return 0;
    if (SDL_Surface* surface = window_.surface()) {
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
        SDL_RenderFlush(renderer);
        const auto* row = static_cast<const Uint8*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] | 0xFF000000u;
    }
    int width = 0, height = 0;
    window_.size(width, height);
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Reading goes by the screen's pixels; full screen scales the game's own.
    const SDL_Rect area = frameArea(renderer);
    const float scaleX = static_cast<float>(area.w) / static_cast<float>(width);
    const float scaleY = static_cast<float>(area.h) / static_cast<float>(height);
    Uint32 value = 0;
    const SDL_Rect one{area.x + static_cast<int>((static_cast<float>(x) + 0.5f) * scaleX),
                       area.y + static_cast<int>((static_cast<float>(y) + 0.5f) * scaleY), 1, 1};
    if (SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) return 0;
    return value | 0xFF000000u;
}

bool Graphics::screenshot(const char* path, std::string& error) {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) {
        error = kNoWindow;
        return false;
    }
    SDL_RenderFlush(renderer);
    SDL_Surface* frame = window_.surface();
    SDL_Surface* screen = nullptr;
    SDL_Surface* scaled = nullptr;
    if (!frame) {
        const SDL_Rect area = frameArea(renderer);
        screen = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGB888);
        if (!screen || SDL_RenderReadPixels(renderer, &area, screen->format->format, screen->pixels, screen->pitch) != 0) {
            error = SDL_GetError();
            SDL_FreeSurface(screen);
            return false;
        }
        frame = screen;
        // Full screen: the picture has the game's own size, not the screen's.
        int width = 0, height = 0;
        window_.size(width, height);
        if (width != area.w || height != area.h) {
            scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            if (scaled && SDL_BlitScaled(screen, nullptr, scaled, nullptr) == 0) frame = scaled;
        }
    }
    const bool saved = IMG_SavePNG(frame, path) == 0;
    if (!saved) error = IMG_GetError();
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(screen);
    return saved;
}

}  // namespace kel
