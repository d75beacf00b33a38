// Canvases: pictures the game draws into, backed by a render-target texture of the window's renderer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Image.h"

namespace kel {

/// A picture that drawing can go into (see Graphics::setCanvas), drawn like any picture.
/// Its pixels live in the texture; a copy is read back into memory only when the renderer
/// may lose them (a switch to full screen, a new window), and put back from it.
class Canvas : public Image {
public:
    /// A transparent canvas of `width` x `height` pixels on `window`'s renderer, which must
    /// be open; the size must be allowed (`sizeRefusal`). Throws std::runtime_error when SDL
    /// cannot make it.
    Canvas(const Window& window, int width, int height);
    ~Canvas() override;

    /// The largest canvas sides `window`'s renderer takes, within the picture limits.
    static void largestSides(const Window& window, int& width, int& height);

    /// Releases the texture and any kept copy; using the canvas afterwards is an error.
    void free() override;
    /// Its texture on `window`'s renderer, made (from the kept copy, else transparent) when it
    /// has none there. Throws std::runtime_error when the canvas was released or SDL fails.
    SDL_Texture* textureFor(const Window& window) override;
    /// Fills the whole canvas with `colour`, alpha included, wherever drawing goes now.
    void clear(const Window& window, std::uint32_t colour);
    /// Saves the canvas as a PNG with its alpha; false with `error` set when it cannot (the
    /// file at `path` is then left as it was).
    bool save(const Window& window, const char* path, std::string& error);

    /// Reads the pixels back into memory, so that a renderer losing them can have them back.
    void keep(const Window& window);
    /// Puts the kept pixels back after SDL reported render targets (or with `deviceLost`
    /// every texture) lost on `window`'s renderer; without a kept copy the canvas is cleared.
    void restore(const Window& window, bool deviceLost);
    /// Counts a frame; the kept copy is dropped two frames after it was taken, when the
    /// renderer had time to report a loss.
    void frameBegins(const Window& window);

    /// Every canvas not yet released, of any renderer.
    static const std::vector<Canvas*>& all();

protected:
    void drawnWhenFreed() const override;

private:
    /// The pixels as a new ARGB surface; throws std::runtime_error when SDL cannot read them.
    SDL_Surface* readPixels(const Window& window);
    /// Makes the texture on `window`'s renderer, with the kept pixels or transparent.
    void makeTexture(const Window& window);
    void dropKept();

    SDL_Surface* kept_ = nullptr;
    int keptFrames_ = 0;
    bool released_ = false;
};

/// The error of every use of a released canvas.
inline constexpr const char* kCanvasReleased = "这个画布已经释放，不能再使用";

}  // namespace kel
