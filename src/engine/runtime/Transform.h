// The frame's current transform (a camera: translate, scale, rotate, a stack of saved ones) and
// its clipping rectangle, which every drawing command follows.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Clip.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace kel {

/// An affine map: (x, y) -> (a x + c y + e, b x + d y + f).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    /// This map after `first`: maps p to this(first(p)).
    Affine after(const Affine& first) const;
    /// The map undoing this one; false when it has none (a scale of 0).
    bool inverse(Affine& out) const;
};

class Transform {
public:
    /// How deep `save` may nest.
    static constexpr std::size_t kMaxDepth = 256;

    /// Whether drawing goes straight to the frame: the check every drawing command makes first.
    bool identity() const { return identity_; }
    /// Whether the map only moves and scales (no rotation): rectangles stay rectangles.
    bool axisAligned() const { return matrix_.b == 0 && matrix_.c == 0; }
    const Affine& matrix() const { return matrix_; }
    /// How much the transform enlarges areas, as a length: the square root of its determinant.
    double stretch() const { return std::sqrt(std::fabs(matrix_.a * matrix_.d - matrix_.b * matrix_.c)); }

    /// Each applies after the transforms before it, in the coordinates they made, as a camera's
    /// calls are written: translate(-camera) then drawing at world positions.
    void translate(double dx, double dy);
    void scale(double sx, double sy);
    /// Turns clockwise by `degrees` about the current origin.
    void rotate(double degrees);
    /// Back to identity; the saved stack is kept.
    void reset();
    /// Pushes the current transform; false when `kMaxDepth` are saved already.
    bool save();
    /// Pops the last saved transform; false when none is saved.
    bool restore();
    /// Identity, nothing saved, no clipping: how every frame begins.
    void clearAll();

    /// A point of the game's coordinates on the frame, and back; `toWorld` gives the point
    /// unchanged when the transform cannot be undone (a scale of 0).
    Point toScreen(double x, double y) const { return matrix_.map(x, y); }
    Point toWorld(double x, double y) const;

    /// Clips drawing to the rectangle (x, y, width, height) of the current coordinates; with a
    /// rotation, to the frame-aligned box around the turned rectangle. Applied on `renderer`.
    void setClip(SDL_Renderer* renderer, double x, double y, double width, double height);
    /// Ends clipping on `renderer` (may be null).
    void clearClip(SDL_Renderer* renderer);
    bool clipped() const { return clipped_; }

private:
    void changed();

    Affine matrix_;
    bool identity_ = true;
    std::vector<Affine> saved_;
    bool clipped_ = false;
};

/// Draws the texels [u0, u1) x [v0, v1) of `texture` (`width` x `height` texels), each texel
/// (u, v) landing at `texelToFrame`(u, v), tinted with `tint`. Only the part within `frame`
/// reaches SDL. Throws std::runtime_error when SDL refuses.
void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height, double u0, double v0,
                      double u1, double v1, const Affine& texelToFrame, std::uint32_t tint, const Box& frame);

}  // namespace kel
