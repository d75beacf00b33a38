// Text on the game window: a CJK font found through fontconfig (or one the game names, with the
// CJK font for the characters it lacks), fonts kept per size, tabs, wrapped and aligned text, and
// the textures of recently drawn strings kept so a string redrawn every frame is rendered once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/TextLayout.h"

struct SDL_Surface;
struct SDL_Texture;
typedef struct _TTF_Font TTF_Font;

namespace kel {

class Window;

class Text {
public:
    explicit Text(Window& window);
    ~Text();
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    /// How `drawWrapped` places each line in its width.
    enum Align { Left = 0, Centre = 1, Right = 2 };

    /// Draws UTF-8 `text` with its top left corner at (x, y); "\n" starts a new line, a tab
    /// advances to the next multiple of four spaces' width.
    /// Throws std::runtime_error without a window or a usable font. Text placed beyond
    /// `kDrawingReach`, or larger than a picture may be, draws nothing.
    void draw(std::string_view text, double x, double y, std::uint32_t colour, int size);
    /// Draws `text` wrapped at `boxWidth` pixels (see qmr::wrapText), its lines one line height
    /// apart from y down, each placed in [x, x + boxWidth) as `align` says. Returns the height
    /// used: the number of lines times the line height (0 for an empty text). Throws as `draw`.
    int drawWrapped(std::string_view text, double x, double y, double boxWidth, Align align, std::uint32_t colour,
                    int size);
    /// The width in pixels of the widest line of `text`. Throws without a usable font.
    int width(std::string_view text, int size);
    /// The height of one line in pixels. Throws without a usable font.
    int height(int size);
    /// Uses the font file at `path` from now on, characters it lacks drawn with the CJK font;
    /// false with `error` set when it cannot be read.
    bool setFont(const char* path, std::string& error);
    /// Goes back to the CJK font fontconfig finds.
    void useDefaultFont();

    /// A size in pixels as the engine uses it: rounded, at least 1, at most 1000.
    static int clampSize(double size);

private:
    struct Cached {
        SDL_Texture* texture = nullptr;  // null: a text too large to draw
        int width = 0, height = 0;
        int top = 0;  // drawn this many pixels below the text's top
        std::uint64_t lastUse = 0;
        std::uint32_t colour = 0xFFFFFFFFu;
        bool byLines = false;  // a laid-out box too large for one picture: drawn line by line
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Cache = std::unordered_map<std::string, Cached, Hash, std::equal_to<>>;

    TTF_Font* font(int size);
    /// The CJK font at `size` while another font is chosen: null when none is chosen, or the
    /// CJK font cannot be found or opened.
    TTF_Font* spare(int size);
    /// Opens the font at `path`, face `index`; throws when it cannot.
    TTF_Font* open(const std::string& path, long index, int size);
    /// Whether `text` must be drawn piece by piece: it has a tab, or a character `face` lacks
    /// that `spare` has.
    bool needsPieces(std::string_view text, TTF_Font* face, TTF_Font* spare);
    /// Walks one line (no "\n") piece by piece: runs of characters of one font between tabs.
    /// `piece` (when given) gets each piece, its font and its left edge. Returns the line's width.
    template <class Piece>
    int walkLine(std::string_view line, TTF_Font* face, TTF_Font* spare, Piece&& piece);
    int lineWidth(std::string_view line, TTF_Font* face, TTF_Font* spare);
    /// The picture of `text`, white on transparent; null when nothing can be shown. `top` gets
    /// where its top is drawn from the text's top (above it when the CJK font reaches higher).
    SDL_Surface* render(const std::string& text, TTF_Font* face, TTF_Font* spare, int& top);
    /// Whether `text` in `face` makes a picture within the picture limits.
    bool fits(std::string_view text, TTF_Font* face, TTF_Font* spare);
    int width(std::string_view text, TTF_Font* face, TTF_Font* spare);
    void dropTextures();
    void closeFonts();
    void forgetOldTextures();
    /// Drops the textures of another renderer; throws without a window.
    void useRenderer();
    /// Keeps `surface` (freed here; null keeps an entry that draws nothing) as a texture under
    /// `key` and returns its entry. Throws when the texture cannot be made.
    Cached& keep(Cache& cache, std::string key, SDL_Surface* surface, int top, bool byLines = false);
    /// Draws a kept text with its top left at (`x`, `y`), following the transform.
    void drawEntry(Cached& entry, double x, double y, std::uint32_t colour);
    /// The laid-out `lines` of `text` as one picture, white on transparent, each line
    /// `offset(line)` pixels right of the left edge and `skip` below the one before; null when
    /// nothing shows or it exceeds the picture limits. `top` gets where the picture's top is
    /// drawn from the first line's top.
    template <class Offset>
    SDL_Surface* renderLines(std::string_view text, const std::vector<qmr::TextLine>& lines, TTF_Font* face,
                             TTF_Font* spare, int skip, Offset&& offset, int& top);

    Window& window_;
    bool started_ = false;
    std::string path_;  // the chosen font; empty: the CJK font
    long index_ = 0;
    bool searched_ = false;  // whether fontconfig was asked for the CJK font
    std::string defaultPath_;
    long defaultIndex_ = 0;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::unordered_map<int, TTF_Font*> spares_;  // null: the CJK font could not be opened
    // Wrapped texts as laid out lately, by size, width and text.
    std::unordered_map<std::string, std::vector<qmr::TextLine>> layouts_;
    std::unordered_map<int, Cache> textures_;
    std::size_t cached_ = 0;
    std::uint64_t uses_ = 0;
    std::uint64_t rendererId_ = 0;
};

}  // namespace kel
