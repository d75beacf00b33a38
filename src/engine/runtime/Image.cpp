// Pictures loaded from files and drawn on the game window.
#include "runtime/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "runtime/Window.h"

namespace kel {

Image::Image(const char* path) {
    surface_ = IMG_Load(path);
    if (!surface_) throw std::runtime_error(std::string("图片无法加载: ") + path + "（" + IMG_GetError() + "）");
    width_ = surface_->w;
    height_ = surface_->h;
}

Image::~Image() { free(); }

void Image::free() {
    // A texture dies with its renderer; only a live one may be destroyed here.
    if (texture_ && Window::rendererAlive(rendererId_)) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    rendererId_ = 0;
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    width_ = height_ = 0;
}

SDL_Texture* Image::textureFor(const Window& window) {
    if (texture_ && rendererId_ == window.rendererId()) return texture_;
    if (texture_ && Window::rendererAlive(rendererId_)) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTextureFromSurface(window.renderer(), surface_);
    if (!texture_) throw std::runtime_error(std::string("图片无法显示（") + SDL_GetError() + "）");
    rendererId_ = window.rendererId();
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
    tint_ = 0xFFFFFFFFu;
    return texture_;
}

void Image::draw(const Window& window, const ImageDraw& how) {
    if (!surface_) return;
    SDL_Texture* texture = textureFor(window);
    SDL_Renderer* renderer = window.renderer();
    if (how.tint != tint_) {
        SDL_SetTextureColorMod(texture, static_cast<Uint8>(how.tint >> 16), static_cast<Uint8>(how.tint >> 8),
                               static_cast<Uint8>(how.tint));
        SDL_SetTextureAlphaMod(texture, static_cast<Uint8>(how.tint >> 24));
        tint_ = how.tint;
    }
    const float sourceWidth = how.sourceWidth < 0 ? static_cast<float>(width_) - how.sourceX : how.sourceWidth;
    const float sourceHeight = how.sourceHeight < 0 ? static_cast<float>(height_) - how.sourceY : how.sourceHeight;
    const SDL_Rect source{static_cast<int>(how.sourceX), static_cast<int>(how.sourceY),
                          static_cast<int>(sourceWidth), static_cast<int>(sourceHeight)};
    if (how.plain) {
        const SDL_FRect target{how.x, how.y, static_cast<float>(source.w), static_cast<float>(source.h)};
        SDL_RenderCopyF(renderer, texture, &source, &target);
        return;
    }
    // A negative scale mirrors the picture, as a flip does.
    int flip = how.flip & 3;
    if (how.scaleX < 0) flip ^= SDL_FLIP_HORIZONTAL;
    if (how.scaleY < 0) flip ^= SDL_FLIP_VERTICAL;
    const SDL_FRect target{how.x, how.y, static_cast<float>(source.w) * std::fabs(how.scaleX),
                           static_cast<float>(source.h) * std::fabs(how.scaleY)};
    if (flip == 0 && how.angle == 0) {
        SDL_RenderCopyF(renderer, texture, &source, &target);
        return;
    }
    // The origin is a point of the drawn rectangle, as SDL's centre of rotation is.
    const SDL_FPoint centre{how.originX, how.originY};
    SDL_RenderCopyExF(renderer, texture, &source, &target, how.angle, &centre,
                      static_cast<SDL_RendererFlip>(flip));
}

}  // namespace kel
