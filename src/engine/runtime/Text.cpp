// Text on the game window.
#include "runtime/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/Binding.h"
#include "runtime/FileStream.h"
#include "runtime/SdlColour.h"
#include "runtime/Window.h"
#include "shared/PictureLimits.h"

namespace kel {

namespace {

// Strings kept as textures; past twice this many, those not drawn lately go.
constexpr std::size_t kKeptTextures = 512;

/// The file and face index of the font fontconfig picks for simplified Chinese.
bool findChineseFont(std::string& path, long& index) {
    // Asks fontconfig for the best match to the language zh-cn after the configured and default
    // substitutions. It returns the match's file and its face index, which falls back to 0 when
    // the match carries none. Both patterns are destroyed on every path out.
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
        // The string belongs to `match`, so it is copied into `path` before `match` is destroyed
        // below.
        path = reinterpret_cast<const char*>(file);
        index = FcPatternGetInteger(match, FC_INDEX, 0, &face) == FcResultMatch ? face : 0;
    }
    FcPatternDestroy(match);
    return found;
}

}  // namespace

Text::Text(Window& window) : window_(window) {}

// Textures go first, then fonts, then SDL_ttf itself. The library is quit only when this object
// started it.
Text::~Text() {
    dropTextures();
    closeFonts();
    if (started_) TTF_Quit();
}

int Text::clampSize(double size) {
    // The negated test also sends NaN to 1. Examples: 0.4 gives 1, 12.5 rounds to 13, and 5000
    // gives 1000.
    if (!(size >= 1)) return 1;
    return size > 1000 ? 1000 : static_cast<int>(std::lround(size));
}

TTF_Font* Text::open(const std::string& path, long index, int size) {
    std::string reason;
    SDL_RWops* source = openFileStream(path.c_str(), reason);
    // A failure to open the stream reports the stream's own reason; a failure to read the font
    // reports SDL_ttf's error.
    TTF_Font* font = source ? TTF_OpenFontIndexRW(source, 1, size, index) : nullptr;
    if (!font) throw std::runtime_error("字体无法加载: " + path + "（" + (source ? TTF_GetError() : reason) + "）");
    return font;
}

// Fonts are opened once per size and kept in `fonts_` until closeFonts. A chosen font (`path_`)
// wins over the one fontconfig finds.
TTF_Font* Text::font(int size) {
    if (const auto found = fonts_.find(size); found != fonts_.end()) return found->second;
    if (!started_) {
        if (TTF_Init() != 0) throw std::runtime_error(std::string("无法初始化文字系统（") + TTF_GetError() + "）");
        started_ = true;
    }
    // `searched_` takes the search's result, so a failed search is tried again the next time a
    // size not yet opened is asked for.
    if (!searched_) searched_ = findChineseFont(defaultPath_, defaultIndex_);
    if (path_.empty() && defaultPath_.empty())
        throw std::runtime_error("找不到可用的中文字体（可用 置字体 指定字体文件）");
    TTF_Font* font = path_.empty() ? open(defaultPath_, defaultIndex_, size) : open(path_, index_, size);
    fonts_.emplace(size, font);
    return font;
}

// Does not start SDL_ttf itself, so font() must run first.
TTF_Font* Text::spare(int size) {
    if (path_.empty()) return nullptr;
    if (const auto found = spares_.find(size); found != spares_.end()) return found->second;
    if (!searched_) searched_ = findChineseFont(defaultPath_, defaultIndex_);
    TTF_Font* spare = nullptr;
    try {
        if (!defaultPath_.empty()) spare = open(defaultPath_, defaultIndex_, size);
    } catch (const std::runtime_error&) {
        // Without the CJK font the chosen font draws alone.
    }
    // A null result is kept as well, so a CJK font that cannot be opened is tried once per size,
    // not on every call.
    spares_.emplace(size, spare);
    return spare;
}

bool Text::needsPieces(std::string_view text, TTF_Font* face, TTF_Font* spare) {
    if (text.find('\t') != std::string_view::npos) return true;
    if (!spare) return false;
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = qmr::nextCharacter(text, pos);
        // Characters below 0x20 never switch fonts. A character switches only when `face` lacks it
        // and `spare` has it; one neither font has stays with `face`.
        if (c >= 0x20 && !TTF_GlyphIsProvided32(face, c) && TTF_GlyphIsProvided32(spare, c)) return true;
    }
    return false;
}

template <class Piece>
int Text::walkLine(std::string_view line, TTF_Font* face, TTF_Font* spare, Piece&& piece) {
    // `x` is the running left edge, and each run of one font is measured and handed to `piece` at
    // it.
    int x = 0, space = 0, height = 0;
    TTF_SizeUTF8(face, " ", &space, &height);
    // A tab stop is four spaces wide, at least 1 pixel. With a 5-pixel space the stop is 20, so
    // from x = 27 a tab goes to 40, and from x = 40 it goes to 60: a tab already on a stop still
    // moves a whole stop.
    const int tabStop = std::max(4 * space, 1);
    std::string run;
    TTF_Font* runFont = face;
    std::size_t runStart = 0;
    auto finish = [&](std::size_t end) {
        if (end <= runStart) return;
        run.assign(line.substr(runStart, end - runStart));
        int w = 0, h = 0;
        // A run SDL_ttf cannot measure is skipped and adds nothing to the width.
        if (TTF_SizeUTF8(runFont, run.c_str(), &w, &h) != 0) return;
        piece(run, runFont, x);
        x += w;
    };
    for (std::size_t pos = 0; pos < line.size();) {
        const std::size_t at = pos;
        const char32_t c = qmr::nextCharacter(line, pos);
        if (c == '\t') {
            finish(at);
            x = (x / tabStop + 1) * tabStop;
            // The tab character itself belongs to no run; the next run starts just after it, in
            // the same font as before.
            runStart = pos;
            continue;
        }
        TTF_Font* wanted = spare && c >= 0x20 && !TTF_GlyphIsProvided32(face, c) && TTF_GlyphIsProvided32(spare, c)
                               ? spare
                               : face;
        if (wanted != runFont) {
            finish(at);
            runStart = at;
            runFont = wanted;
        }
    }
    finish(line.size());
    return x;
}

int Text::lineWidth(std::string_view line, TTF_Font* face, TTF_Font* spare) {
    if (line.empty()) return 0;
    // The no-op `piece` makes walkLine only measure.
    if (needsPieces(line, face, spare)) return walkLine(line, face, spare, [](const std::string&, TTF_Font*, int) {});
    const std::string text(line);
    int w = 0, h = 0;
    return TTF_SizeUTF8(face, text.c_str(), &w, &h) == 0 ? w : 0;
}

SDL_Surface* Text::render(const std::string& text, TTF_Font* face, TTF_Font* spare, int& top) {
    const SDL_Color white{255, 255, 255, 255};
    top = 0;
    // Plain text is one SDL_ttf call. Text with "\n" uses the wrapped call with width 0.
    if (!needsPieces(text, face, spare))
        return text.find('\n') == std::string::npos ? TTF_RenderUTF8_Blended(face, text.c_str(), white)
                                                    : TTF_RenderUTF8_Blended_Wrapped(face, text.c_str(), white, 0);
    // Pieces in other fonts or after tabs are put together on one picture, white throughout
    // so that blending them in keeps their edges white. The other font's letters stand on the
    // same baseline; where they reach above or below the lines, the picture grows to hold them.
    const int skip = std::max(TTF_FontLineSkip(face), 1);
    // Aligns the baselines. With face ascent 20 and spare ascent 24, spareTop is -4, so `above` is
    // 4. With face ascent 20, spare ascent 16, spare height 28 and line skip 26, spareTop is 4 and
    // `below` is 4 + 28 - 26 = 6.
    const int spareTop = spare ? TTF_FontAscent(face) - TTF_FontAscent(spare) : 0;
    const int above = std::max(0, -spareTop);
    const int below = spare ? std::max(0, spareTop + TTF_FontHeight(spare) - skip) : 0;
    // The count is kept in 64 bits. Both callers check fits() before rendering, so lines * skip
    // stays within the picture limits.
    std::int64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    const int widest = width(text, face, spare);
    if (widest <= 0) return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, widest, static_cast<int>(above + lines * skip + below),
                                                          32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return nullptr;
    // Transparent white: the blended pieces' soft edges mix with white rather than darkening.
    SDL_FillRect(surface, nullptr, 0x00FFFFFFu);
    std::string_view rest(text);
    // Each "\n" moves down one line skip, starting below the room kept for taller CJK letters.
    for (int lineTop = above;; lineTop += skip) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        walkLine(rest.substr(0, end), face, spare, [&](const std::string& piece, TTF_Font* pieceFont, int x) {
            SDL_Surface* part = TTF_RenderUTF8_Blended(pieceFont, piece.c_str(), white);
            if (!part) return;
            SDL_Rect at{x, lineTop + (pieceFont == face ? 0 : spareTop), part->w, part->h};
            SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_BLEND);
            SDL_BlitSurface(part, nullptr, surface, &at);
            SDL_FreeSurface(part);
        });
        // A trailing "\n" still yields an empty last line, matching the line count above.
        if (end == rest.size()) break;
        rest.remove_prefix(end + 1);
    }
    // The picture starts `above` pixels higher than the text's top.
    top = -above;
    return surface;
}

void Text::dropTextures() {
    // Textures are destroyed only while their renderer still lives; otherwise the entries are just
    // forgotten.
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
    for (auto& [size, font] : spares_)
        if (font) TTF_CloseFont(font);
    spares_.clear();
    // Layouts were measured with the closed fonts, so they go too.
    layouts_.clear();
}

// Drops entries not drawn within the last kKeptTextures draws. With uses_ 2000, an entry last used
// at 1400 goes (1400 + 512 < 2000), while one used at 1500 stays.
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

bool Text::fits(std::string_view text, TTF_Font* face, TTF_Font* spare) {
    std::int64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    // The height is checked first, so a text that is too tall is never measured for width. The
    // area is formed in 64 bits.
    const std::int64_t height = lines * std::max(TTF_FontLineSkip(face), 1);
    if (height > qmr::kMaxPictureSide) return false;
    const std::int64_t widest = width(text, face, spare);
    return widest <= qmr::kMaxPictureSide && widest * height <= qmr::kMaxPicturePixels;
}

void Text::useRenderer() {
    if (!window_.renderer()) throw std::runtime_error(kNoWindow);
    // Textures belong to the renderer that made them. When the window's renderer changes, the old
    // ones are dropped before any are reused.
    if (rendererId_ != window_.rendererId()) {
        dropTextures();
        rendererId_ = window_.rendererId();
    }
}

// Callers call this only for keys not yet in `cache`. The surface is freed before the throw, so
// nothing leaks when the texture fails.
Text::Cached& Text::keep(Cache& cache, std::string key, SDL_Surface* surface, int top, bool byLines) {
    Cached entry;
    entry.byLines = byLines;
    if (surface) {
        entry.top = top;
        entry.texture = SDL_CreateTextureFromSurface(window_.renderer(), surface);
        entry.width = surface->w;
        entry.height = surface->h;
        SDL_FreeSurface(surface);
        if (!entry.texture) throw std::runtime_error(std::string("文字无法显示（") + SDL_GetError() + "）");
        SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    }
    ++cached_;
    return cache.emplace(std::move(key), entry).first->second;
}

void Text::draw(std::string_view text, double x, double y, std::uint32_t colour, int size) {
    // Comes before the empty-text check, so a missing window throws even for empty text.
    useRenderer();
    if (text.empty() || !withinReach(x, y)) return;
    // Strings are cached per size and looked up by the view itself through the transparent hash.
    // The colour is not in the key; drawEntry tints the texture when drawing.
    Cache& cache = textures_[size];
    auto found = cache.find(text);
    if (found == cache.end()) {
        TTF_Font* face = font(size);
        TTF_Font* spareFace = spare(size);
        std::string key(text);
        // SDL_ttf makes one picture of the whole text: one too large is kept as drawing nothing,
        // so that it is measured once rather than every frame.
        if (!fits(text, face, spareFace)) {
            keep(cache, std::move(key), nullptr, 0);
            return;
        }
        int top = 0;
        SDL_Surface* surface = render(key, face, spareFace, top);
        // Not kept, so it is tried again on the next draw.
        if (!surface) return;  // nothing to show, e.g. only characters the font lacks
        drawEntry(keep(cache, std::move(key), surface, top), x, y, colour);
        return;
    }
    drawEntry(found->second, x, y, colour);
}

void Text::drawEntry(Cached& entry, double x, double y, std::uint32_t colour) {
    SDL_Renderer* renderer = window_.renderer();
    // Even an entry that draws nothing is marked used, so a too-large text stays measured once.
    entry.lastUse = ++uses_;
    if (!entry.texture) return;
    // Re-tints only when the colour changes from the last draw of this entry.
    if (entry.colour != colour) {
        setTextureTint(entry.texture, colour);
        entry.colour = colour;
    }
    int frameWidth = 0, frameHeight = 0;
    window_.drawingSize(frameWidth, frameHeight);
    // `top` is in the text's own space, so it is added before the transform.
    y += entry.top;
    double drawnWidth = entry.width, drawnHeight = entry.height;
    const Transform& transform = window_.transform();
    if (!transform.identity()) {
        const Affine& m = transform.matrix();
        // Turns, shears and mirroring need a quad. Unturned scaling maps the corner and scales the
        // size by m.a and m.d.
        if (!transform.axisAligned() || m.a < 0 || m.d < 0) {
            // Turned or mirrored: a textured quad, the colour going with its corners.
            if (entry.colour != 0xFFFFFFFFu) {
                // The quad carries the colour at its corners, so the texture's own tint is reset
                // to white and recorded as such.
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
    // Skips a picture lying wholly outside the drawing area.
    if (x > frameWidth || y > frameHeight || x + drawnWidth < 0 || y + drawnHeight < 0) return;
    const SDL_FRect target{static_cast<float>(x), static_cast<float>(y), static_cast<float>(drawnWidth),
                           static_cast<float>(drawnHeight)};
    SDL_RenderCopyF(renderer, entry.texture, nullptr, &target);
    if (cached_ > 2 * kKeptTextures) forgetOldTextures();
}

int Text::width(std::string_view text, int size) {
    TTF_Font* face = font(size);  // first: it starts the text system that spare() needs
    return width(text, face, spare(size));
}

// The widest of the lines split at "\n". For "ab\n" only "ab" is measured: the remainder after the
// last "\n" is empty, which ends the loop.
int Text::width(std::string_view text, TTF_Font* face, TTF_Font* spare) {
    int widest = 0;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        widest = std::max(widest, lineWidth(text.substr(0, end), face, spare));
        text.remove_prefix(end == text.size() ? end : end + 1);
    }
    return widest;
}

int Text::drawWrapped(std::string_view text, double x, double y, double boxWidth, Align align, std::uint32_t colour,
                      int size) {
    if (!window_.renderer()) throw std::runtime_error(kNoWindow);
    TTF_Font* face = font(size);
    TTF_Font* spareFace = spare(size);
    // The width is floored and clamped to [-1, 1e9] before the cast to int. The layout key uses
    // this value, so boxes that round to the same width share a layout.
    const int wrapWidth = static_cast<int>(std::clamp(std::floor(boxWidth), -1.0, 1e9));
    std::string key = std::to_string(size) + ' ' + std::to_string(wrapWidth) + ' ';
    key.append(text);
    auto found = layouts_.find(key);
    if (found == layouts_.end()) {
        // Laid out once and kept: a text box is usually drawn every frame.
        if (layouts_.size() >= kKeptTextures) layouts_.clear();
        found = layouts_
                    .emplace(std::move(key), qmr::wrapText(text, wrapWidth,
                                                           [&](std::string_view line) {
                                                               return lineWidth(line, face, spareFace);
                                                           }))
                    .first;
    }
    const std::vector<qmr::TextLine>& lines = found->second;
    const int skip = TTF_FontLineSkip(face);
    // Computed before the early return, so text that is off screen or empty still reports its
    // height.
    const int height = static_cast<int>(lines.size()) * skip;
    if (lines.empty() || !withinReach(x, y)) return height;
    // Each line's left edge from the box's. With the box's width rounded down (as the layout
    // was made) the lines lie whole pixels apart, so the box can be one picture.
    auto offset = [&](const qmr::TextLine& line) {
        // `room` is negative when a line is wider than the box. Centre floors half of it.
        const double room = boxWidth - line.width;
        return align == Centre ? std::floor(room / 2) : align == Right ? room : 0.0;
    };
    double first = HUGE_VAL;
    for (const qmr::TextLine& line : lines) first = std::min(first, offset(line));
    // One picture for the whole box, drawn at once: many lines cost one draw, not one each.
    Cache& cache = textures_[-size];
    // The key is the alignment plus the layout key (size, width, text), since the picture depends
    // on all of them.
    std::string boxKey = std::to_string(static_cast<int>(align)) + ' ' + found->first;
    auto kept = cache.find(boxKey);
    if (kept == cache.end()) {
        int top = 0;
        SDL_Surface* surface = renderLines(text, lines, face, spareFace, skip, [&](const qmr::TextLine& line) {
            return static_cast<int>(std::llround(offset(line) - first));
        }, top);
        // A null picture marks the box as drawn by lines, so its size is worked out once.
        keep(cache, boxKey, surface, top, surface == nullptr);
        kept = cache.find(boxKey);
    }
    Cached& box = kept->second;
    if (box.byLines) {
        // Too large for one picture: line by line, as 写字 draws them.
        box.lastUse = ++uses_;
        double top = y;
        for (const qmr::TextLine& line : lines) {
            draw(text.substr(line.begin, line.end - line.begin), x + offset(line), top, colour, size);
            top += skip;
        }
        return height;
    }
    drawEntry(box, x + first, y, colour);
    return height;
}

template <class Offset>
SDL_Surface* Text::renderLines(std::string_view text, const std::vector<qmr::TextLine>& lines, TTF_Font* face,
                               TTF_Font* spare, int skip, Offset&& offset, int& top) {
    struct Placed {
        SDL_Surface* surface;
        int x, y;
    };
    std::vector<Placed> placed;
    auto freeAll = [&] {
        for (const Placed& p : placed) SDL_FreeSurface(p.surface);
    };
    std::int64_t right = 0, upper = 0, lower = 0;
    // Lines that are empty, too large or show nothing are skipped. Each line sits at its offset,
    // `skip` times its index down, plus its own `top`.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line(text.substr(lines[i].begin, lines[i].end - lines[i].begin));
        if (line.empty() || !fits(line, face, spare)) continue;
        int lineTop = 0;
        SDL_Surface* surface = render(line, face, spare, lineTop);
        if (!surface) continue;
        const Placed p{surface, offset(lines[i]), static_cast<int>(i) * skip + lineTop};
        placed.push_back(p);
        right = std::max<std::int64_t>(right, std::int64_t{p.x} + surface->w);
        // `upper` starts at the first placed line. It is the highest top, which is negative when
        // CJK letters reach above the first line.
        upper = placed.size() == 1 ? p.y : std::min<std::int64_t>(upper, p.y);
        lower = std::max<std::int64_t>(lower, std::int64_t{p.y} + surface->h);
    }
    // Offsets are never negative (drawWrapped subtracts the smallest), so the width is simply the
    // rightmost edge.
    const std::int64_t width = right, height = lower - upper;
    if (placed.empty() || width > qmr::kMaxPictureSide || height > qmr::kMaxPictureSide ||
        width * height > qmr::kMaxPicturePixels) {
        freeAll();
        return nullptr;
    }
    SDL_Surface* box = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
    if (box) {
        // White throughout, as render() makes its pictures, so blended edges stay white.
        SDL_FillRect(box, nullptr, 0x00FFFFFFu);
        // Laid over each other by their coverage alone, exactly (SDL's blitters round it):
        // where lines do not touch, the box holds each line's own pixels.
        for (const Placed& p : placed) {
            SDL_Surface* line = p.surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? p.surface
                                    : SDL_ConvertSurfaceFormat(p.surface, SDL_PIXELFORMAT_ARGB8888, 0);
            if (!line) continue;
            // Locked because its pixels are read directly below.
            SDL_LockSurface(line);
            const int offsetY = static_cast<int>(p.y - upper);
            for (int row = 0; row < line->h; ++row) {
                const auto* from = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(line->pixels) +
                                                                   static_cast<std::size_t>(row) * line->pitch);
                auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(box->pixels) +
                                                     static_cast<std::size_t>(row + offsetY) * box->pitch) + p.x;
                for (int column = 0; column < line->w; ++column) {
                    // Alpha-over on coverage alone, rounded: out = a + d(255 - a)/255. With a = d
                    // = 128: 128 + (16256 + 127) / 255 = 128 + 64 = 192. The colour stays white.
                    const Uint32 a = from[column] >> 24;
                    if (a == 0) continue;
                    const Uint32 d = to[column] >> 24;
                    to[column] = d == 0 ? from[column] : ((a + (d * (255 - a) + 127) / 255) << 24) | 0x00FFFFFFu;
                }
            }
            SDL_UnlockSurface(line);
            if (line != p.surface) SDL_FreeSurface(line);
        }
    }
    freeAll();
    // The picture is drawn this far from the first line's top.
    top = static_cast<int>(upper);
    return box;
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
    // Probes the file at size 16 before anything is dropped, so on failure the current font and
    // caches stay in use.
    TTF_Font* probe = source ? TTF_OpenFontRW(source, 1, 16) : nullptr;
    if (!probe) {
        error = std::string("字体无法加载: ") + path + "（" + (source ? TTF_GetError() : reason) + "）";
        return false;
    }
    TTF_CloseFont(probe);
    // Textures, fonts and layouts all belong to the old font; the new one is opened per size on
    // demand.
    dropTextures();
    closeFonts();
    path_ = path;
    index_ = 0;
    return true;
}

void Text::useDefaultFont() {
    // Already on the default font: the caches are kept.
    if (path_.empty()) return;
    dropTextures();
    closeFonts();
    path_.clear();
    index_ = 0;
}

}  // namespace kel
