// Text on the game window: a CJK font found through fontconfig (or one the game names), fonts kept
// per size, and the textures of recently drawn strings kept so a string redrawn every frame is
// rendered once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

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

    /// Draws UTF-8 `text` with its top left corner at (x, y); "\n" starts a new line.
    /// Throws std::runtime_error without a window or a usable font. Text placed beyond
    /// `kDrawingReach`, or larger than a picture may be, draws nothing.
    void draw(std::string_view text, double x, double y, std::uint32_t colour, int size);
    /// The width in pixels of the widest line of `text`. Throws without a usable font.
    int width(std::string_view text, int size);
    /// The height of one line in pixels. Throws without a usable font.
    int height(int size);
    /// Uses the font file at `path` from now on; false with `error` set when it cannot be read.
    bool setFont(const char* path, std::string& error);

    /// A size in pixels as the engine uses it: rounded, at least 1, at most 1000.
    static int clampSize(double size);

private:
    struct Cached {
        SDL_Texture* texture = nullptr;  // null: a text too large to draw
        int width = 0, height = 0;
        std::uint64_t lastUse = 0;
        std::uint32_t colour = 0xFFFFFFFFu;
    };
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Cache = std::unordered_map<std::string, Cached, Hash, std::equal_to<>>;

    TTF_Font* font(int size);
    /// Whether `text` in `face` makes a picture within the picture limits.
    bool fits(std::string_view text, TTF_Font* face);
    int width(std::string_view text, TTF_Font* face);
    void dropTextures();
    void closeFonts();
    void forgetOldTextures();

    Window& window_;
    bool started_ = false;
    std::string path_;
    long index_ = 0;
    std::unordered_map<int, TTF_Font*> fonts_;
    std::unordered_map<int, Cache> textures_;
    std::size_t cached_ = 0;
    std::uint64_t uses_ = 0;
    std::uint64_t rendererId_ = 0;
};

}  // namespace kel
