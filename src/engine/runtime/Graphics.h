// Drawing on the game window: shapes, clearing, presenting, reading pixels back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/Clip.h"
#include "runtime/PolygonFill.h"

struct SDL_Renderer;
struct SDL_Vertex;
struct SDL_FPoint;
struct SDL_Surface;
struct SDL_Rect;

namespace kel {

class Canvas;
class Window;

/// Writes `picture` to `path` as PNG, the old file left whole on failure; false with
/// `error` set when it cannot.
bool savePng(SDL_Surface* picture, const char* path, std::string& error);

class Graphics {
public:
    explicit Graphics(Window& window);
    ~Graphics();

    /// Every drawing call needs an open window; these throw std::runtime_error otherwise.
    /// Their numbers must be finite (the binding checks them); a shape with a number beyond
    /// `kDrawingReach` draws nothing, and what lies outside the frame is cut away before SDL.
    /// Shapes follow the window's transform (a point and an outline stay one pixel wide, a
    /// line's width scales);
    /// each frame begins with no transform and no clipping.
    void beginFrame();
    /// Shows the frame on the window; a canvas still set is unset first.
    void present();
    /// Whether present() ran since the last beginFrame().
    bool presented() const { return presented_; }
    void clear(std::uint32_t colour);
    void point(double x, double y, std::uint32_t colour);
    void line(double x1, double y1, double x2, double y2, std::uint32_t colour, double width);
    /// An outline `lineWidth` wide (see the shapes below) is centred on the rectangle's edges
    /// and has square corners; one pixel wide, it lies just inside them, as SDL draws it.
    void rectangle(double x, double y, double width, double height, std::uint32_t colour, bool filled,
                   double lineWidth = 1);
    void circle(double x, double y, double radius, std::uint32_t colour, bool filled, double lineWidth = 1);

    // Shapes of many points. An outline wider than a pixel scales with the transform, as a line
    // does, and has round joints; one of width 1 or less stays one pixel wide (a polyline's
    // scales, as a line's does). Any shape may be concave; where it crosses itself it is
    // filled all over.
    /// The polygon through `points` (3 or more; fewer draw nothing), closed back to the first.
    void polygon(const std::vector<Point>& points, std::uint32_t colour, bool filled, double width);
    /// The open line through `points` (2 or more), `width` wide.
    void polyline(const std::vector<Point>& points, std::uint32_t colour, double width);
    /// The ellipse about (x, y) with the half axes `radiusX` across and `radiusY` down.
    void ellipse(double x, double y, double radiusX, double radiusY, std::uint32_t colour, bool filled,
                 double width);
    /// The arc of the circle from `startDegrees` to `endDegrees` (clockwise on the frame as the
    /// angle grows; at most a full turn); filled, the pie slice between it and the centre.
    void arc(double x, double y, double radius, double startDegrees, double endDegrees, std::uint32_t colour,
             bool filled, double width);
    /// A rectangle whose corners are quarter circles of `radius` (at most half the shorter side).
    void roundedRectangle(double x, double y, double width, double height, double radius, std::uint32_t colour,
                          bool filled, double lineWidth);
    /// The window frame's colour at (x, y), opaque, also while a canvas is set; 0 outside the
    /// frame or without a window.
    std::uint32_t pixel(int x, int y);
    /// Saves the window's current frame as PNG; false with `error` set when it cannot.
    bool screenshot(const char* path, std::string& error);

    /// Sends every drawing command, clearing included, into `canvas` (which must not be
    /// released), or back to the window with null. Throws std::runtime_error when SDL cannot.
    void setCanvas(Canvas* canvas);
    /// The canvas drawing goes into, null for the window (also once the window is closed).
    Canvas* canvas() const;
    /// Before the renderer may lose its render targets (a switch to full screen, a new
    /// window): reads every canvas of this window back into memory.
    void keepCanvases();
    /// After SDL reported the render targets (or with `deviceLost` all textures) lost: puts
    /// the canvases' pixels back and drawing where it went.
    void restoreCanvases(bool deviceLost);

    /// The window's renderer, ready to draw on; throws when no window is open.
    SDL_Renderer* target();
    /// The frame with a margin of `margin` pixels on every side, in the game's coordinates:
    /// what is drawn outside it cannot be seen.
    Box frameBox(double margin = 2) const;

private:
    /// Sets the renderer's draw colour, skipping SDL when it already has this one.
    void setColour(SDL_Renderer* renderer, std::uint32_t colour);
    /// A one-pixel line, cut to the frame first when it reaches outside it.
    void thinLine(SDL_Renderer* renderer, double x1, double y1, double x2, double y2);
    /// Fills the convex polygon `polygon_` (as a fan from its first point), cut to the frame
    /// first when it reaches outside it.
    void fillPolygon(SDL_Renderer* renderer, std::uint32_t colour);
    /// Maps `polygon_` by the current transform onto the frame; false when a point lands
    /// beyond `kDrawingReach` (nothing is drawn then).
    bool mapPolygon();
    /// `polygon_` filled, or its closed outline of one-pixel lines.
    void polygonShape(SDL_Renderer* renderer, std::uint32_t colour, bool filled);
    /// Sides enough for a smooth round shape of `radius` in the game's coordinates, as the
    /// transform shows it.
    int roundSegments(double radius) const;
    /// Whether an outline `width` wide is drawn with one-pixel lines under the current transform.
    bool thinWidth(double width) const;
    /// `polygon_`, in the game's coordinates, filled (`convex`: it is known to be) or outlined
    /// `width` wide, closed back to its first point when `closed`; a `line`'s default width
    /// scales with the transform, an outline's stays a pixel.
    void drawShape(std::uint32_t colour, bool filled, bool convex, bool closed, double width, bool line = false);
    /// Fills `contours_`, already on the frame, by `rule` row by row.
    void fillContours(SDL_Renderer* renderer, std::uint32_t colour, FillRule rule);

    Window& window_;
    Canvas* canvas_ = nullptr;
    bool presented_ = false;
    // The draw colour last given to the renderer numbered colourRenderer_ (0: none yet).
    std::uint32_t colour_ = 0;
    std::uint64_t colourRenderer_ = 0;
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
    std::vector<SDL_FPoint> points_;
    std::vector<Point> polygon_;
    std::vector<std::vector<Point>> contours_;
    std::vector<Span> spans_;
    std::vector<SDL_Rect> rects_;
};

}  // namespace kel
