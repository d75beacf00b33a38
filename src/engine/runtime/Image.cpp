// Pictures loaded from files and drawn on the game window.
#include "runtime/Image.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "runtime/Binding.h"
#include "runtime/Clip.h"
#include "runtime/FileStream.h"
#include "runtime/SdlColour.h"
#include "runtime/Window.h"
#include "shared/PictureHeader.h"
#include "shared/PictureLimits.h"

namespace kel {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// The decoder of `format`: each picture goes to the one its header was read for.
SDL_Surface* decode(qmr::PictureFormat format, SDL_RWops* source, const qmr::PictureHeader& header) {
    using qmr::PictureFormat;
    switch (format) {
        case PictureFormat::Png: return IMG_LoadPNG_RW(source);
        case PictureFormat::Jpeg: return IMG_LoadJPG_RW(source);
        case PictureFormat::Gif: return IMG_LoadGIF_RW(source);
        case PictureFormat::Bmp: return IMG_LoadBMP_RW(source);
        case PictureFormat::Tga: return IMG_LoadTGA_RW(source);
        case PictureFormat::Ico: return IMG_LoadICO_RW(source);
        case PictureFormat::Cur: return IMG_LoadCUR_RW(source);
        case PictureFormat::Pcx: return IMG_LoadPCX_RW(source);
        case PictureFormat::Pnm: return IMG_LoadPNM_RW(source);
        case PictureFormat::Qoi: return IMG_LoadQOI_RW(source);
        case PictureFormat::Webp: return IMG_LoadWEBP_RW(source);
        case PictureFormat::Tiff: return IMG_LoadTIF_RW(source);
        case PictureFormat::Lbm: return IMG_LoadLBM_RW(source);
        case PictureFormat::Xcf: return IMG_LoadXCF_RW(source);
        case PictureFormat::Xpm: return IMG_LoadXPM_RW(source);
        case PictureFormat::Xv: return IMG_LoadXV_RW(source);
        // Drawn at the size its header gives, whatever the drawing inside declares.
        case PictureFormat::Svg:
            return IMG_LoadSizedSVG_RW(source, static_cast<int>(header.width), static_cast<int>(header.height));
        case PictureFormat::Unknown: break;
    }
    IMG_SetError("不是可以识别的图片格式");
    return nullptr;
}

/// The bytes of a picture read through an SDL stream.
class StreamBytes : public qmr::PictureBytes {
public:
    explicit StreamBytes(SDL_RWops* stream) : stream_(stream) {}
    std::size_t read(std::uint64_t offset, char* buffer, std::size_t length) override {
        if (offset > static_cast<std::uint64_t>(INT64_MAX) ||
            SDL_RWseek(stream_, static_cast<Sint64>(offset), RW_SEEK_SET) < 0)
            return 0;
        return SDL_RWread(stream_, buffer, 1, length);
    }

private:
    SDL_RWops* stream_;
};

/// Reads the picture at `path`: its header first, within the picture limits, then its pixels
/// by the decoder of its format. Null with `reason` set when it cannot.
SDL_Surface* loadPicture(const char* path, std::string& reason) {
    SDL_RWops* source = openFileStream(path, reason);
    if (!source) return nullptr;
    StreamBytes bytes(source);
    const qmr::PictureHeader header = qmr::readPictureHeader(bytes);
    if (!header.refusal.empty() || SDL_RWseek(source, 0, RW_SEEK_SET) != 0) {
        reason = header.refusal.empty() ? SDL_GetError() : header.refusal;
        SDL_RWclose(source);
        return nullptr;
    }
    // The same open file, so the picture decoded is the one whose header was read.
    SDL_Surface* surface = decode(header.format, source, header);
    SDL_RWclose(source);
    if (!surface) {
        reason = IMG_GetError();
        return nullptr;
    }
    if (!qmr::pictureSizeAllowed(surface->w, surface->h)) {
        reason = qmr::pictureTooLargeMessage(surface->w, surface->h);
        SDL_FreeSurface(surface);
        return nullptr;
    }
    return surface;
}

}  // namespace

Image::Image(const char* path) {
    std::string reason;
    surface_ = loadPicture(path, reason);
    if (!surface_) throw std::runtime_error(loadFailureText("图片无法加载", path, reason));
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
    if (freed()) return drawnWhenFreed();
    const Transform& transform = window.transform();
    if (transform.identity()) {
        drawOnFrame(window, how);
        return;
    }
    const Affine& m = transform.matrix();
    if (transform.axisAligned() && m.a > 0 && m.d > 0 && (how.angle == 0 || m.a == m.d)) {
        // Moved and scaled without a mirror: the same drawing, placed and scaled on the frame.
        ImageDraw placed = how;
        const Point at = m.map(how.x, how.y);
        placed.x = at.x;
        placed.y = at.y;
        placed.scaleX *= m.a;
        placed.scaleY *= m.d;
        placed.originX *= m.a;
        placed.originY *= m.d;
        placed.plain = how.plain && m.a == 1 && m.d == 1;
        if (!withinReach(placed.scaleX, placed.scaleY, placed.originX, placed.originY)) return;
        drawOnFrame(window, placed);
        return;
    }
    drawMapped(window, how, m);
}

bool Image::sourcePart(const ImageDraw& how, SourcePart& part) const {
    if (!withinReach(how.x, how.y, how.sourceX, how.sourceY, how.sourceWidth, how.sourceHeight, how.originX,
                     how.originY))
        return false;
    part.askedX = std::trunc(how.sourceX);
    part.askedY = std::trunc(how.sourceY);
    part.askedW = std::trunc(how.sourceWidth < 0 ? width_ - how.sourceX : how.sourceWidth);
    part.askedH = std::trunc(how.sourceHeight < 0 ? height_ - how.sourceY : how.sourceHeight);
    part.u0 = std::max(part.askedX, 0.0);
    part.u1 = std::min(part.askedX + part.askedW, static_cast<double>(width_));
    part.v0 = std::max(part.askedY, 0.0);
    part.v1 = std::min(part.askedY + part.askedH, static_cast<double>(height_));
    return part.u0 < part.u1 && part.v0 < part.v1;
}

void Image::drawMapped(const Window& window, const ImageDraw& how, const Affine& transform) {
    SourcePart part;
    if (!sourcePart(how, part)) return;
    const auto [askedX, askedY, askedW, askedH, u0, u1, v0, v1] = part;
    const double scaleX = std::fabs(how.scaleX), scaleY = std::fabs(how.scaleY);
    if (scaleX == 0 || scaleY == 0 || !withinReach(askedW * scaleX, askedH * scaleY)) return;
    int flip = how.flip & 3;
    if (how.scaleX < 0) flip ^= SDL_FLIP_HORIZONTAL;
    if (how.scaleY < 0) flip ^= SDL_FLIP_VERTICAL;
    const bool flipX = (flip & SDL_FLIP_HORIZONTAL) != 0, flipY = (flip & SDL_FLIP_VERTICAL) != 0;
    // Texel -> the drawn picture's own frame (scaled, mirrored) -> turned about the pivot -> the frame.
    const Affine own{flipX ? -scaleX : scaleX, 0, 0, flipY ? -scaleY : scaleY,
                     flipX ? (askedX + askedW) * scaleX : -askedX * scaleX,
                     flipY ? (askedY + askedH) * scaleY : -askedY * scaleY};
    const double turn = std::fmod(how.angle, 360.0) * kPi / 180, cosine = std::cos(turn), sine = std::sin(turn);
    const double pivotX = how.x + how.originX, pivotY = how.y + how.originY;
    const Affine turned{cosine, sine, -sine, cosine, pivotX - (cosine * how.originX - sine * how.originY),
                        pivotY - (sine * how.originX + cosine * how.originY)};
    int frameWidth = 0, frameHeight = 0;
    window.drawingSize(frameWidth, frameHeight);
    // The tint goes with the corners: the texture itself stays untinted.
    SDL_Texture* texture = prepare(window, 0xFFFFFFFFu);
    drawTexturedQuad(window.renderer(), texture, width_, height_, u0, v0, u1, v1,
                     transform.after(turned.after(own)), how.tint, Box{-2, -2, frameWidth + 2.0, frameHeight + 2.0});
}

void Image::drawOnFrame(const Window& window, const ImageDraw& how) {
    SourcePart part;
    if (!sourcePart(how, part)) return;
    const double askedX = part.askedX, askedY = part.askedY, askedW = part.askedW, askedH = part.askedH;
    double u0 = part.u0, u1 = part.u1, v0 = part.v0, v1 = part.v1;
    int frameWidth = 0, frameHeight = 0;
    window.drawingSize(frameWidth, frameHeight);
    const Box box{-2, -2, frameWidth + 2.0, frameHeight + 2.0};
    auto sourceRect = [&] {
        return SDL_Rect{static_cast<int>(u0), static_cast<int>(v0), static_cast<int>(u1 - u0), static_cast<int>(v1 - v0)};
    };
    if (how.plain) {
        const double left = how.x + (u0 - askedX), top = how.y + (v0 - askedY);
        if (left > box.right || top > box.bottom || left + (u1 - u0) < box.left || top + (v1 - v0) < box.top) return;
        SDL_Texture* texture = prepare(window, how.tint);
        const SDL_Rect source = sourceRect();
        const SDL_FRect target{static_cast<float>(left), static_cast<float>(top), static_cast<float>(source.w),
                               static_cast<float>(source.h)};
        SDL_RenderCopyF(window.renderer(), texture, &source, &target);
        return;
    }
    const double scaleX = std::fabs(how.scaleX), scaleY = std::fabs(how.scaleY);
    if (scaleX == 0 || scaleY == 0 || !withinReach(askedW * scaleX, askedH * scaleY)) return;
    // A negative scale mirrors the picture, as a flip does.
    int flip = how.flip & 3;
    if (how.scaleX < 0) flip ^= SDL_FLIP_HORIZONTAL;
    if (how.scaleY < 0) flip ^= SDL_FLIP_VERTICAL;
    const bool flipX = (flip & SDL_FLIP_HORIZONTAL) != 0, flipY = (flip & SDL_FLIP_VERTICAL) != 0;
    const double angle = std::fmod(how.angle, 360.0);
    const double turn = angle * kPi / 180, cosine = std::cos(turn), sine = std::sin(turn);
    // The picture turns about this point of the frame.
    const double pivotX = how.x + how.originX, pivotY = how.y + how.originY;
    const double boxArea = (box.right - box.left) * (box.bottom - box.top);
    if ((u1 - u0) * scaleX * (v1 - v0) * scaleY > 4 * boxArea) {
        // Drawn much larger than the frame (SDL's software renderer would make a picture of
        // the whole drawn size): only the texels whose image can meet the frame are drawn,
        // found by turning the frame's corners back into the drawn picture's own frame.
        double left = HUGE_VAL, right = -HUGE_VAL, top = HUGE_VAL, bottom = -HUGE_VAL;
        for (const Point corner : {Point{box.left, box.top}, Point{box.right, box.top}, Point{box.left, box.bottom},
                                   Point{box.right, box.bottom}}) {
            const double dx = corner.x - pivotX, dy = corner.y - pivotY;
            const double localX = how.originX + cosine * dx + sine * dy;
            const double localY = how.originY - sine * dx + cosine * dy;
            left = std::min(left, localX);
            right = std::max(right, localX);
            top = std::min(top, localY);
            bottom = std::max(bottom, localY);
        }
        if (flipX) {
            u0 = std::max(u0, askedX + askedW - std::ceil(right / scaleX));
            u1 = std::min(u1, askedX + askedW - std::floor(left / scaleX));
        } else {
            u0 = std::max(u0, askedX + std::floor(left / scaleX));
            u1 = std::min(u1, askedX + std::ceil(right / scaleX));
        }
        if (flipY) {
            v0 = std::max(v0, askedY + askedH - std::ceil(bottom / scaleY));
            v1 = std::min(v1, askedY + askedH - std::floor(top / scaleY));
        } else {
            v0 = std::max(v0, askedY + std::floor(top / scaleY));
            v1 = std::min(v1, askedY + std::ceil(bottom / scaleY));
        }
        if (!(u0 < u1 && v0 < v1)) return;
    }
    // Where the texels drawn lie in the drawn picture's own frame.
    const double offsetX = (flipX ? askedX + askedW - u1 : u0 - askedX) * scaleX;
    const double offsetY = (flipY ? askedY + askedH - v1 : v0 - askedY) * scaleY;
    const double drawnWidth = (u1 - u0) * scaleX, drawnHeight = (v1 - v0) * scaleY;
    // SDL's software renderer scales and turns through pictures of the drawn size.
    if (drawnWidth > qmr::kMaxPictureSide || drawnHeight > qmr::kMaxPictureSide ||
        drawnWidth * drawnHeight > static_cast<double>(qmr::kMaxPicturePixels))
        return;
    // However it turns, the drawn picture stays within this distance of the pivot.
    const double nearX = how.originX - offsetX, nearY = how.originY - offsetY;
    const double reach = std::hypot(std::max(std::fabs(nearX), std::fabs(drawnWidth - nearX)),
                                    std::max(std::fabs(nearY), std::fabs(drawnHeight - nearY)));
    if (pivotX - reach > box.right || pivotX + reach < box.left || pivotY - reach > box.bottom ||
        pivotY + reach < box.top)
        return;
    SDL_Texture* texture = prepare(window, how.tint);
    const SDL_Rect source = sourceRect();
    const SDL_FRect target{static_cast<float>(how.x + offsetX), static_cast<float>(how.y + offsetY),
                           static_cast<float>(drawnWidth), static_cast<float>(drawnHeight)};
    if (flip == 0 && angle == 0) {
        SDL_RenderCopyF(window.renderer(), texture, &source, &target);
        return;
    }
    // The origin is a point of the drawn rectangle, as SDL's centre of rotation is.
    const SDL_FPoint centre{static_cast<float>(nearX), static_cast<float>(nearY)};
    SDL_RenderCopyExF(window.renderer(), texture, &source, &target, angle, &centre,
                      static_cast<SDL_RendererFlip>(flip));
}

SDL_Texture* Image::prepare(const Window& window, std::uint32_t tint) {
    SDL_Texture* texture = textureFor(window);
    if (texture == window.drawingTarget()) throw std::runtime_error("画布不能画在它自己上面");
    if (tint != tint_) {
        setTextureTint(texture, tint);
        tint_ = tint;
    }
    return texture;
}

}  // namespace kel
