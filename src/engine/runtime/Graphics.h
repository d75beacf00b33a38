// Drawing on the game window: shapes, clearing, presenting, reading pixels back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Vertex;
struct SDL_FPoint;

namespace kel {

class Window;

class Graphics {
public:
    explicit Graphics(Window& window);
    ~Graphics();

    /// Every drawing call needs an open window; these throw std::runtime_error otherwise.
    void beginFrame();
    void present();
    /// Whether present() ran since the last beginFrame().
    bool presented() const { return presented_; }
    void clear(std::uint32_t colour);
    void point(float x, float y, std::uint32_t colour);
    void line(float x1, float y1, float x2, float y2, std::uint32_t colour, float width);
    void rectangle(float x, float y, float width, float height, std::uint32_t colour, bool filled);
    void circle(float x, float y, float radius, std::uint32_t colour, bool filled);
    /// The frame's colour at (x, y), opaque; 0 outside the frame or without a window.
    std::uint32_t pixel(int x, int y);
    /// Saves the current frame as PNG; false with `error` set when it cannot.
    bool screenshot(const char* path, std::string& error);

    /// The window's renderer, ready to draw on; throws when no window is open.
    SDL_Renderer* target();
private:
    /// Sets the renderer's draw colour, skipping SDL when it already has this one.
    void setColour(SDL_Renderer* renderer, std::uint32_t colour);

    Window& window_;
    bool presented_ = false;
    // The draw colour last given to the renderer numbered colourRenderer_ (0: none yet).
    std::uint32_t colour_ = 0;
    std::uint64_t colourRenderer_ = 0;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SDL_FPoint> points_;
};

}  // namespace kel
