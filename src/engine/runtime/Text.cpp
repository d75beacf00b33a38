// Text on the game window.
#include "runtime/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/PictureLimits.h"
#include "runtime/Binding.h"
#include "runtime/FileStream.h"
#include "runtime/Window.h"

namespace kel {

namespace {

// Strings kept as textures; past twice this many, those not drawn lately go.
constexpr std::size_t kKeptTextures = 512;

/// The file and face index of the font fontconfig picks for simplified Chinese.
bool findChineseFont(std::string& path, long& index) {
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(":lang=zh-cn"));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* file = nullptr;
    int face = 0;
    const bool found = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (found) {
        path = reinterpret_cast<const char*>(file);
        index = FcPatternGetInteger(match, FC_INDEX, 0, &face) == FcResultMatch ? face : 0;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

Text::Text(Window& window) : window_(window) {}

Text::~Text() {
    dropTextures();
    closeFonts();
    if (started_) TTF_Quit();
}

int Text::clampSize(double size) {
    if (!(size >= 1)) return 1;
    return size > 1000 ? 1000 : static_cast<int>(std::lround(size));
}

TTF_Font* Text::font(int size) {
    if (const auto found = fonts_.find(size); found != fonts_.end()) return found->second;
    if (!started_) {
        if (TTF_Init() != 0) throw std::runtime_error(std::string("无法初始化文字系统（") + TTF_GetError() + "）");
        started_ = true;
    }
    if (path_.empty() && !findChineseFont(path_, index_))
        throw std::runtime_error("找不到可用的中文字体（可用 置字体 指定字体文件）");
    std::string reason;
    SDL_RWops* source = openFileStream(path_.c_str(), reason);
    TTF_Font* font = source ? TTF_OpenFontIndexRW(source, 1, size, index_) : nullptr;
    if (!font) throw std::runtime_error("字体无法加载: " + path_ + "（" + (source ? TTF_GetError() : reason) + "）");
    fonts_.emplace(size, font);
    return font;
}

void Text::dropTextures() {
    if (Window::rendererAlive(rendererId_))
        for (auto& [size, cache] : textures_)
            for (auto& [text, entry] : cache)
                if (entry.texture) SDL_DestroyTexture(entry.texture);
    textures_.clear();
    cached_ = 0;
}

void Text::closeFonts() {
    for (auto& [size, font] : fonts_) TTF_CloseFont(font);
    fonts_.clear();
}

void Text::forgetOldTextures() {
    const bool alive = Window::rendererAlive(rendererId_);
    for (auto& [size, cache] : textures_) {
        for (auto entry = cache.begin(); entry != cache.end();) {
            if (entry->second.lastUse + kKeptTextures < uses_) {
                if (alive && entry->second.texture) SDL_DestroyTexture(entry->second.texture);
                entry = cache.erase(entry);
                --cached_;
            } else {
                ++entry;
            }
        }
    }
}

bool Text::fits(std::string_view text, TTF_Font* face) {
    std::int64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    const std::int64_t height = lines * std::max(TTF_FontLineSkip(face), 1);
    if (height > qmr::kMaxPictureSide) return false;
    const std::int64_t widest = width(text, face);
    return widest <= qmr::kMaxPictureSide && widest * height <= qmr::kMaxPicturePixels;
}

void Text::draw(std::string_view text, double x, double y, std::uint32_t colour, int size) {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) throw std::runtime_error(kNoWindow);
    if (text.empty() || !withinReach(x, y)) return;
    if (rendererId_ != window_.rendererId()) {
        dropTextures();
        rendererId_ = window_.rendererId();
    }
    Cache& cache = textures_[size];
    auto found = cache.find(text);
    if (found == cache.end()) {
        TTF_Font* face = font(size);
        const std::string key(text);
        // SDL_ttf makes one picture of the whole text: one too large is kept as drawing nothing,
        // so that it is measured once rather than every frame.
        if (!fits(text, face)) {
            cache.emplace(key, Cached{});
            ++cached_;
            return;
        }
        const SDL_Color white{255, 255, 255, 255};
        SDL_Surface* surface = key.find('\n') == std::string::npos
                                   ? TTF_RenderUTF8_Blended(face, key.c_str(), white)
                                   : TTF_RenderUTF8_Blended_Wrapped(face, key.c_str(), white, 0);
        if (!surface) return;  // nothing to show, e.g. only characters the font lacks
        Cached entry;
        entry.texture = SDL_CreateTextureFromSurface(renderer, surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
        if (!entry.texture) throw std::runtime_error(std::string("文字无法显示（") + SDL_GetError() + "）");
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
        found = cache.emplace(key, entry).first;
        ++cached_;
    }
    Cached& entry = found->second;
    entry.lastUse = ++uses_;
    if (!entry.texture) return;
    if (entry.colour != colour) {
        SDL_SetTextureColorMod(entry.texture, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                               static_cast<Uint8>(colour));
        SDL_SetTextureAlphaMod(entry.texture, static_cast<Uint8>(colour >> 24));
        entry.colour = colour;
    }
    int frameWidth = 0, frameHeight = 0;
    window_.size(frameWidth, frameHeight);
    double drawnWidth = entry.width, drawnHeight = entry.height;
    const Transform& transform = window_.transform();
    if (!transform.identity()) {
        const Affine& m = transform.matrix();
        if (!transform.axisAligned() || m.a < 0 || m.d < 0) {
            // Turned or mirrored: a textured quad, the colour going with its corners.
            if (entry.colour != 0xFFFFFFFFu) {
                SDL_SetTextureColorMod(entry.texture, 255, 255, 255);
                SDL_SetTextureAlphaMod(entry.texture, 255);
                entry.colour = 0xFFFFFFFFu;
            }
            drawTexturedQuad(renderer, entry.texture, entry.width, entry.height, 0, 0, drawnWidth, drawnHeight,
                             m.after(Affine{1, 0, 0, 1, x, y}), colour,
                             Box{-2, -2, frameWidth + 2.0, frameHeight + 2.0});
            if (cached_ > 2 * kKeptTextures) forgetOldTextures();
            return;
        }
        const Point at = m.map(x, y);
        x = at.x, y = at.y, drawnWidth *= m.a, drawnHeight *= m.d;
        if (!withinReach(x, y, drawnWidth, drawnHeight)) return;
    }
    if (x > frameWidth || y > frameHeight || x + drawnWidth < 0 || y + drawnHeight < 0) return;
    const SDL_FRect target{static_cast<float>(x), static_cast<float>(y), static_cast<float>(drawnWidth),
                           static_cast<float>(drawnHeight)};
    SDL_RenderCopyF(renderer, entry.texture, nullptr, &target);
    if (cached_ > 2 * kKeptTextures) forgetOldTextures();
}

int Text::width(std::string_view text, int size) { return width(text, font(size)); }

int Text::width(std::string_view text, TTF_Font* face) {
    int widest = 0;
    std::string line;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        line.assign(text.substr(0, end));
        int w = 0, h = 0;
        if (!line.empty() && TTF_SizeUTF8(face, line.c_str(), &w, &h) == 0) widest = std::max(widest, w);
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return widest;
}

int Text::height(int size) { return TTF_FontLineSkip(font(size)); }

bool Text::setFont(const char* path, std::string& error) {
    if (!started_) {
        if (TTF_Init() != 0) {
            error = TTF_GetError();
            return false;
        }
        started_ = true;
    }
    std::string reason;
    SDL_RWops* source = openFileStream(path, reason);
    TTF_Font* probe = source ? TTF_OpenFontRW(source, 1, 16) : nullptr;
    if (!probe) {
        error = std::string("字体无法加载: ") + path + "（" + (source ? TTF_GetError() : reason) + "）";
        return false;
    }
    TTF_CloseFont(probe);
    dropTextures();
    closeFonts();
    path_ = path;
    index_ = 0;
    return true;
}

}  // namespace kel
