// Pictures loaded from files and drawn on the game window: source rectangles, scale, rotation, flip, tint.
#pragma once

#include <cstdint>

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace kel {

class Window;
struct Affine;

/// How one picture is drawn; the defaults draw it whole, unscaled and untinted at (x, y).
/// Every number must be finite (the binding checks them).
struct ImageDraw {
    double x = 0, y = 0;
    // A negative size: the rest of the picture. Fractions are cut off; the part of the
    // rectangle outside the picture draws nothing.
    double sourceX = 0, sourceY = 0, sourceWidth = -1, sourceHeight = -1;
    double scaleX = 1, scaleY = 1;
    double angle = 0;                 // degrees clockwise, about the origin
    double originX = 0, originY = 0;  // drawn pixels from the drawn picture's top left corner
    int flip = 0;  // 1 horizontal, 2 vertical, 3 both
    std::uint32_t tint = 0xFFFFFFFFu;
    bool plain = true;  // only x, y and the source rectangle differ from the defaults
};

/// One loaded picture. Its pixels stay in memory; the texture is made for the window's
/// renderer when first drawn, and again after the window was replaced.
class Image {
public:
    /// Loads a picture of any format `readPictureHeader` knows (PNG, JPEG, BMP, TGA, GIF, ...),
    /// its header read and checked against the picture limits before its pixels. Throws
    /// std::runtime_error "图片无法加载: <path>（<reason>）" when it cannot, the reason being the
    /// refusal of its header (such as "图片太大：W×H，最大 16384×16384") or the decoder's error.
    explicit Image(const char* path);
    virtual ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    /// Releases the pixels and the texture; a freed picture draws nothing and measures 0 x 0.
    virtual void free();
    bool freed() const { return width_ == 0; }

    /// Draws on `window`, which must be open. A number beyond `kDrawingReach`, a drawn size
    /// beyond the picture limits or a scale of 0 draws nothing; only the part that can be
    /// seen in the frame reaches SDL when the drawn picture is much larger than the frame.
    /// Throws std::runtime_error when this picture is the texture being drawn into.
    /// Follows the window's transform: moved and scaled as it says, and turned or mirrored
    /// by it as a textured quad.
    void draw(const Window& window, const ImageDraw& how);

protected:
    /// A picture of `width` x `height` pixels whose texture a subclass makes.
    Image(int width, int height) : width_(width), height_(height) {}
    /// The texture drawn on `window`, made when it has none for this renderer.
    virtual SDL_Texture* textureFor(const Window& window);
    /// What drawing a freed picture does: nothing here.
    virtual void drawnWhenFreed() const {}

private:
    /// Draws as `how` says straight on the frame.
    void drawOnFrame(const Window& window, const ImageDraw& how);
    /// The rectangle asked for, in whole pixels as SDL takes it, and the texels of it that the
    /// picture has: [u0, u1) x [v0, v1).
    struct SourcePart {
        double askedX, askedY, askedW, askedH, u0, u1, v0, v1;
    };
    /// False when `how` reaches too far or asks for none of the picture's texels.
    bool sourcePart(const ImageDraw& how, SourcePart& part) const;
    /// Draws as `how` says, then mapped by `transform` onto the frame.
    void drawMapped(const Window& window, const ImageDraw& how, const Affine& transform);
    /// The texture for `window`, tinted with `tint`.
    SDL_Texture* prepare(const Window& window, std::uint32_t tint);

protected:
    // The texture and the renderer it belongs to, shared with subclasses.
    SDL_Surface* surface_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint64_t rendererId_ = 0;
    std::uint32_t tint_ = 0xFFFFFFFFu;
    int width_ = 0, height_ = 0;
};

}  // namespace kel
