// Drawing on the game window.
#include "runtime/Graphics.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/Binding.h"
#include "runtime/Canvas.h"
#include "runtime/SdlColour.h"
#include "runtime/Window.h"
#include "shared/Files.h"

namespace kel {

namespace {

constexpr double kPi = 3.14159265358979323846;

/// Segments enough for a smooth circle of `radius` pixels.
int circleSegments(float radius) { return std::clamp(static_cast<int>(radius * 0.75f) + 8, 12, 256); }

/// The part of the renderer's output, in its own pixels, that shows the game's frame.
SDL_Rect frameArea(SDL_Renderer* renderer) {
    int width = 0, height = 0;
    SDL_GetRendererOutputSize(renderer, &width, &height);
    int logicalWidth = 0, logicalHeight = 0;
    SDL_RenderGetLogicalSize(renderer, &logicalWidth, &logicalHeight);
    // Without a logical size the frame fills the whole output.
    if (logicalWidth <= 0 || logicalHeight <= 0) return {0, 0, width, height};
    SDL_Rect viewport{};
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetViewport(renderer, &viewport);
    SDL_RenderGetScale(renderer, &scaleX, &scaleY);
    // The viewport is in logical units and the scale turns them into output pixels: a logical size
    // of 640 by 360 at scale 3 gives an area of 1920 by 1080, offset by the viewport times 3.
    return {static_cast<int>(static_cast<float>(viewport.x) * scaleX), static_cast<int>(static_cast<float>(viewport.y) * scaleY),
            static_cast<int>(static_cast<float>(logicalWidth) * scaleX), static_cast<int>(static_cast<float>(logicalHeight) * scaleY)};
}

/// An SDL stream appending what is written to `bytes`; closing it frees only the stream.
SDL_RWops* memorySink(std::string& bytes) {
    // A hand-made stream over a std::string, so that IMG_SavePNG_RW encodes into memory.
    SDL_RWops* sink = SDL_AllocRW();
    if (!sink) return nullptr;
    sink->type = SDL_RWOPS_UNKNOWN;
    // The string's address travels in data1 and every callback casts it back, so `bytes` must
    // outlive the stream.
    sink->hidden.unknown.data1 = &bytes;
    sink->size = [](SDL_RWops* self) -> Sint64 {
        return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
    };
    sink->seek = [](SDL_RWops* self, Sint64, int whence) -> Sint64 {
        // Only asking where the end is: the encoder writes straight through.
        auto* out = static_cast<std::string*>(self->hidden.unknown.data1);
        // Writes only append, so the position is always the end: a seek from the current position
        // or from the end reports the size whatever the offset, and a seek from the start fails
        // with -1.
        return whence == RW_SEEK_CUR || whence == RW_SEEK_END ? static_cast<Sint64>(out->size()) : -1;
    };
    // The sink is write-only: reading always yields nothing.
    sink->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    sink->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
        static_cast<std::string*>(self->hidden.unknown.data1)->append(static_cast<const char*>(data), size * count);
        // Everything is appended, so all `count` items are reported as written.
        return count;
    };
    sink->close = [](SDL_RWops* self) -> int {
        // Frees only the stream; the string stays with the caller.
        SDL_FreeRW(self);
        return 0;
    };
    return sink;
}

/// Sends drawing to the window while it lives, then back into the canvas it went to.
class OnWindow {
public:
    // Remembers the canvas texture being drawn into and its drawing size, then draws on the
    // window; when target_ is null drawing is already on the window and nothing is switched,
    // either here or on the way back.
    explicit OnWindow(Window& window) : window_(window), target_(window.drawingTarget()) {
        window_.drawingSize(width_, height_);
        if (target_) window_.drawInto(nullptr, 0, 0);
    }
    ~OnWindow() {
        // A destructor must not throw, so a refusal to switch back is swallowed.
        try {
            if (target_) window_.drawInto(target_, width_, height_);
        } catch (const std::exception&) {
            // SDL refused the canvas again: drawing stays on the window.
        }
    }
    OnWindow(const OnWindow&) = delete;
    OnWindow& operator=(const OnWindow&) = delete;

private:
    Window& window_;
    SDL_Texture* target_;
    int width_ = 0, height_ = 0;
};

}  // namespace

bool savePng(SDL_Surface* picture, const char* path, std::string& error) {
    // Encoded in memory, then written the one safe way: a failure leaves an old file whole, and
    // a FIFO or a device standing at `path` is refused instead of waited for.
    std::string png;
    bool saved = false;
    if (SDL_RWops* sink = memorySink(png)) {
        // The 1 lets SDL_image close the sink when it is done, which frees only the stream and
        // leaves the encoded bytes in png.
        saved = IMG_SavePNG_RW(picture, sink, 1) == 0;
        if (!saved) error = IMG_GetError();
    } else {
        error = SDL_GetError();
    }
    // The file is written only after a successful encode; writeFileAtomic sets error when it
    // fails.
    return saved && qmr::writeFileAtomic(path, png, &error);
}

Graphics::Graphics(Window& window) : window_(window) {}
Graphics::~Graphics() = default;

SDL_Renderer* Graphics::target() {
    SDL_Renderer* renderer = window_.renderer();
    // Every drawing call comes through here, so drawing with no window open throws instead of
    // doing nothing.
    if (!renderer) throw std::runtime_error(kNoWindow);
    return renderer;
}

void Graphics::setColour(SDL_Renderer* renderer, std::uint32_t colour) {
    // Only this class sets the draw colour; a new window's renderer starts afresh.
    if (colour == colour_ && colourRenderer_ == window_.rendererId()) return;
    colour_ = colour;
    colourRenderer_ = window_.rendererId();
    setDrawColour(renderer, colour);
}

void Graphics::beginFrame() {
    SDL_Renderer* renderer = target();
    presented_ = false;
    // Each canvas hears that a frame begins before the clip and the transform are reset.
    for (Canvas* canvas : Canvas::all()) canvas->frameBegins(window_);
    Transform& transform = window_.transform();
    // Each frame starts without a clip; the renderer's clip is cleared only when one is set.
    if (transform.clipped()) transform.clearClip(renderer);
    transform.clearAll();
}

void Graphics::present() {
    SDL_Renderer* renderer = target();
    // What is shown is always the window's frame.
    setCanvas(nullptr);
    SDL_RenderPresent(renderer);
    presented_ = true;
}

void Graphics::clear(std::uint32_t colour) {
    SDL_Renderer* renderer = target();
    // The frame itself is opaque; a clear colour's alpha would only show in screenshots.
    setColour(renderer, colour | 0xFF000000u);
    SDL_RenderClear(renderer);
}

Box Graphics::frameBox(double margin) const {
    int width = 0, height = 0;
    window_.drawingSize(width, height);
    // The box ends at width and height rather than one less, so a coordinate on the far border
    // counts as inside; margin widens it by the same amount on every side.
    return {-margin, -margin, width + margin, height + margin};
}

void Graphics::point(double x, double y, std::uint32_t colour) {
    SDL_Renderer* renderer = target();
    const Transform& transform = window_.transform();
    if (!transform.identity()) {
        // A point stays one pixel of the frame, wherever the transform puts it.
        const Point p = transform.toScreen(x, y);
        x = p.x;
        y = p.y;
    }
    // A point out of reach or outside the frame box is not drawn.
    if (!withinReach(x, y) || !frameBox().contains(x, y)) return;
    setColour(renderer, colour);
    SDL_RenderDrawPointF(renderer, static_cast<float>(x), static_cast<float>(y));
}

void Graphics::thinLine(SDL_Renderer* renderer, double x1, double y1, double x2, double y2) {
    const Box box = frameBox();
    // SDL draws a line as one point per pixel of its whole length: only the visible part goes.
    if ((!box.contains(x1, y1) || !box.contains(x2, y2)) && !clipSegment(x1, y1, x2, y2, box)) return;
    SDL_RenderDrawLineF(renderer, static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2),
                        static_cast<float>(y2));
}

void Graphics::fillPolygon(SDL_Renderer* renderer, std::uint32_t colour) {
    const Box box = frameBox();
    // The polygon is clipped only when some corner lies outside the box; otherwise it is used as
    // it is.
    for (const Point& p : polygon_)
        if (!box.contains(p.x, p.y)) {
            // SDL fills triangles with 32-bit sums that overflow for far corners.
            clipConvex(polygon_, box);
            break;
        }
    // Fewer than 3 points after clipping means nothing of the shape is visible.
    if (polygon_.size() < 3) return;
    const SDL_Color c = sdlColour(colour);
    vertices_.clear();
    indices_.clear();
    // A fan from vertex 0 covers a convex polygon: n points give n - 2 triangles (0, i - 1, i), a
    // quad (0, 1, 2) and (0, 2, 3).
    for (std::size_t i = 0; i < polygon_.size(); ++i) {
        vertices_.push_back({{static_cast<float>(polygon_[i].x), static_cast<float>(polygon_[i].y)}, c, {0, 0}});
        if (i >= 2) {
            indices_.push_back(0);
            indices_.push_back(static_cast<int>(i) - 1);
            indices_.push_back(static_cast<int>(i));
        }
    }
    // No texture: each vertex carries its colour and the texture coordinates go unused.
    SDL_RenderGeometry(renderer, nullptr, vertices_.data(), static_cast<int>(vertices_.size()), indices_.data(),
                       static_cast<int>(indices_.size()));
}

// Maps polygon_ in place and stops at the first point out of reach, leaving it partly mapped;
// every caller then draws nothing.
bool Graphics::mapPolygon() {
    const Transform& transform = window_.transform();
    for (Point& p : polygon_) {
        p = transform.toScreen(p.x, p.y);
        if (!withinReach(p.x, p.y)) return false;
    }
    return true;
}

// An outline draws every edge, the one from the last point back to the first included, through the
// modulo below.
void Graphics::polygonShape(SDL_Renderer* renderer, std::uint32_t colour, bool filled) {
    if (filled) {
        fillPolygon(renderer, colour);
        return;
    }
    setColour(renderer, colour);
    for (std::size_t i = 0; i < polygon_.size(); ++i) {
        const Point& from = polygon_[i];
        const Point& to = polygon_[(i + 1) % polygon_.size()];
        thinLine(renderer, from.x, from.y, to.x, to.y);
    }
}

void Graphics::line(double x1, double y1, double x2, double y2, std::uint32_t colour, double width) {
    SDL_Renderer* renderer = target();
    // Checked in the game's coordinates first, and again after mapping for a thin line.
    if (!withinReach(x1, y1, x2, y2, width)) return;
    const Transform& transform = window_.transform();
    if (thinWidth(width)) {
        if (!transform.identity()) {
            const Point from = transform.toScreen(x1, y1), to = transform.toScreen(x2, y2);
            x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
            if (!withinReach(x1, y1, x2, y2)) return;
        }
        setColour(renderer, colour);
        thinLine(renderer, x1, y1, x2, y2);
        return;
    }
    const double dx = x2 - x1, dy = y2 - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // A thick line of no length is a square as wide as the line, centred on the point.
    if (length == 0) {
        rectangle(x1 - width / 2, y1 - width / 2, width, width, colour, true);
        return;
    }
    // A thick line is a quad: the segment pushed out by half the width on each side.
    const double nx = -dy / length * width / 2, ny = dx / length * width / 2;
    // Example: from (0, 0) to (10, 0) at width 4, dx is 10 and dy 0, so nx is 0 and ny is 2,
    // giving the quad (0, 2), (10, 2), (10, -2), (0, -2).
    polygon_ = {{x1 + nx, y1 + ny}, {x2 + nx, y2 + ny}, {x2 - nx, y2 - ny}, {x1 - nx, y1 - ny}};
    // The quad is built in the game's coordinates, so a transform widens it along with the line.
    if (!transform.identity() && !mapPolygon()) return;
    fillPolygon(renderer, colour);
}

void Graphics::rectangle(double x, double y, double width, double height, std::uint32_t colour, bool filled,
                         double lineWidth) {
    SDL_Renderer* renderer = target();
    if (!withinReach(x, y, width, height) || (!filled && !withinReach(lineWidth))) return;
    const Transform& transform = window_.transform();
    // An outline wider than a pixel after the transform is drawn as a filled frame.
    if (!filled && lineWidth > 1 && !thinWidth(lineWidth)) {
        // A frame: the rectangle grown by half the width, less the one shrunk by it.
        const double half = std::fabs(lineWidth) / 2;
        const double left = std::min(x, x + width), top = std::min(y, y + height);
        const double right = std::max(x, x + width), bottom = std::max(y, y + height);
        contours_ = {{{left - half, top - half}, {right + half, top - half}, {right + half, bottom + half},
                      {left - half, bottom + half}}};
        // The inner rectangle is cut out only when there is room; otherwise the frame is one solid
        // rectangle. Example: 10 by 10 at (0, 0) with width 4 gives an outer box from -2 to 12 and
        // a hole from 2 to 8, the even-odd rule leaving the hole empty.
        if (right - left > 2 * half && bottom - top > 2 * half)
            contours_.push_back({{left + half, top + half}, {right - half, top + half}, {right - half, bottom - half},
                                 {left + half, bottom - half}});
        for (std::vector<Point>& contour : contours_)
            for (Point& p : contour) {
                p = transform.toScreen(p.x, p.y);
                // A corner out of reach after mapping means nothing is drawn.
                if (!withinReach(p.x, p.y)) return;
            }
        fillContours(renderer, colour, FillRule::evenOdd);
        return;
    }
    if (!transform.identity()) {
        if (!transform.axisAligned()) {
            // Turned, a rectangle is a polygon.
            polygon_ = {{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
            if (mapPolygon()) polygonShape(renderer, colour, filled);
            return;
        }
        const Point corner = transform.toScreen(x, y), far = transform.toScreen(x + width, y + height);
        // Two opposite corners are mapped; a flipping transform leaves a negative width or height,
        // put right just below.
        x = corner.x, y = corner.y, width = far.x - corner.x, height = far.y - corner.y;
        // A scale of 0 draws nothing, as it does for a picture.
        if (!withinReach(x, y, width, height) || transform.matrix().a == 0 || transform.matrix().d == 0) return;
    }
    // Negative extents are turned around: x 10 with width -4 becomes x 6 with width 4.
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    const Box box = frameBox();
    // Wholly outside the frame box: nothing is drawn.
    if (x > box.right || y > box.bottom || x + width < box.left || y + height < box.top) return;
    setColour(renderer, colour);
    const bool inside = box.contains(x, y) && box.contains(x + width, y + height);
    if (filled) {
        if (!inside) {
            // A filled rectangle is cut to the frame box, so SDL receives no coordinates far
            // outside it.
            const double right = std::min(x + width, box.right), bottom = std::min(y + height, box.bottom);
            x = std::max(x, box.left);
            y = std::max(y, box.top);
            width = right - x;
            height = bottom - y;
        }
        const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height)};
        SDL_RenderFillRectF(renderer, &rect);
        return;
    }
    if (inside) {
        const SDL_FRect rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                             static_cast<float>(height)};
        SDL_RenderDrawRectF(renderer, &rect);
        return;
    }
    // The outline's edges as SDL lays them out, each cut to the frame.
    const double right = x + width - 1, bottom = y + height - 1;
    thinLine(renderer, x, y, right, y);
    thinLine(renderer, right, y, right, bottom);
    thinLine(renderer, right, bottom, x, bottom);
    thinLine(renderer, x, bottom, x, y);
}

void Graphics::circle(double x, double y, double radius, std::uint32_t colour, bool filled, double lineWidth) {
    SDL_Renderer* renderer = target();
    if (!filled && !withinReach(lineWidth)) return;
    // A wide circle outline takes the ellipse path, which strokes it.
    if (!filled && lineWidth > 1 && !thinWidth(lineWidth)) {
        ellipse(x, y, radius, radius, colour, false, lineWidth);
        return;
    }
    radius = std::fabs(radius);
    if (!withinReach(x, y, radius)) return;
    const Transform& transform = window_.transform();
    if (!transform.identity()) {
        const Affine& m = transform.matrix();
        // Scaled evenly and not turned, a circle stays a circle with its radius times the scale:
        // 10 at scale 2 becomes 20.
        if (transform.axisAligned() && std::fabs(m.a) == std::fabs(m.d)) {
            const Point centre = transform.toScreen(x, y);
            x = centre.x, y = centre.y, radius *= std::fabs(m.a);
            // A scale of 0 collapses the circle, so nothing is drawn.
            if (!withinReach(x, y, radius) || m.a == 0) return;
        } else {
            // Stretched or turned, a circle is an ellipse: its outline mapped point by point.
            const double stretch = std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
            if (!withinReach(radius * stretch)) return;
            const int segments = circleSegments(static_cast<float>(radius * stretch));
            polygon_.clear();
            // No repeated closing point here: polygonShape closes the outline itself.
            for (int i = 0; i < segments; ++i) {
                const double angle = 2 * kPi * i / segments;
                polygon_.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle)});
            }
            if (mapPolygon()) polygonShape(renderer, colour, filled);
            return;
        }
    }
    const Box box = frameBox();
    if (x - radius > box.right || y - radius > box.bottom || x + radius < box.left || y + radius < box.top) return;
    // Inside only when the whole square around the circle lies within the frame box.
    const bool inside = box.contains(x - radius, y - radius) && box.contains(x + radius, y + radius);
    const int segments = circleSegments(static_cast<float>(radius));
    const SDL_Color c = sdlColour(colour);
    polygon_.clear();
    // segments + 1 points, the last repeating the first, so a line strip through them closes.
    for (int i = 0; i <= segments; ++i) {
        const double angle = 2 * kPi * i / segments;
        polygon_.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle)});
    }
    // Partly outside, the circle takes the polygon path, which clips it to the frame box.
    if (!inside) {
        polygon_.pop_back();  // the closing point repeats the first
        polygonShape(renderer, colour, filled);
        return;
    }
    vertices_.clear();
    // The centre is vertex 0 and the rim points follow from 1; the triangles (0, i, i + 1) for i
    // from 1 to segments join each pair of neighbouring rim points to it.
    if (filled) {
        vertices_.push_back({{static_cast<float>(x), static_cast<float>(y)}, c, {0, 0}});
        indices_.clear();
    }
    for (int i = 0; i <= segments; ++i) {
        vertices_.push_back({{static_cast<float>(polygon_[i].x), static_cast<float>(polygon_[i].y)}, c, {0, 0}});
        if (filled && i > 0) {
            indices_.push_back(0);
            indices_.push_back(i);
            indices_.push_back(i + 1);
        }
    }
    if (filled) {
        SDL_RenderGeometry(renderer, nullptr, vertices_.data(), static_cast<int>(vertices_.size()),
                           indices_.data(), static_cast<int>(indices_.size()));
        return;
    }
    setColour(renderer, colour);
    points_.clear();
    // The outline is the rim drawn as one strip; its repeated last point closes it.
    for (const SDL_Vertex& vertex : vertices_) points_.push_back(vertex.position);
    SDL_RenderDrawLinesF(renderer, points_.data(), static_cast<int>(points_.size()));
}

bool Graphics::thinWidth(double width) const {
    // Scaled up, a line is as wide as the scale makes it; it is never thinner than a pixel.
    const Transform& transform = window_.transform();
    // Example: width 1 under a stretch of 2 gives 2, so it is drawn as a filled shape two pixels
    // wide; width 0.5 under the same stretch gives 1 and stays a thin line.
    return width <= 1.0 && (transform.identity() || width * transform.stretch() <= 1.0);
}

int Graphics::roundSegments(double radius) const {
    const Transform& transform = window_.transform();
    if (!transform.identity()) {
        const Affine& m = transform.matrix();
        // The radius grows by the longer of the matrix's two columns, the most the transform
        // stretches.
        radius *= std::max(std::hypot(m.a, m.b), std::hypot(m.c, m.d));
    }
    // A transform that overflowed gives no number here: the shape is not drawn anyway.
    radius = std::fabs(radius);
    // Capped at kDrawingReach before the cast to float; a NaN fails the comparison and takes the
    // cap too.
    return circleSegments(static_cast<float>(radius <= kDrawingReach ? radius : kDrawingReach));
}

void Graphics::fillContours(SDL_Renderer* renderer, std::uint32_t colour, FillRule rule) {
    spans_.clear();
    // fillSpans turns the contours into horizontal spans within the frame with no margin, each
    // drawn as a rectangle one pixel high, so any shape fills without SDL's triangles.
    fillSpans(contours_, rule, frameBox(0), spans_);
    if (spans_.empty()) return;
    rects_.clear();
    for (const Span& span : spans_) rects_.push_back({span.left, span.y, span.right - span.left, 1});
    setColour(renderer, colour);
    SDL_RenderFillRects(renderer, rects_.data(), static_cast<int>(rects_.size()));
}

void Graphics::drawShape(std::uint32_t colour, bool filled, bool convex, bool closed, double width, bool line) {
    SDL_Renderer* renderer = target();
    const Transform& transform = window_.transform();
    if (filled) {
        if (!mapPolygon()) return;
        // A convex shape fills as a triangle fan; any other goes by spans under the non-zero rule,
        // so a shape that crosses itself fills its crossings too.
        if (convex) {
            fillPolygon(renderer, colour);
            return;
        }
        contours_.assign(1, polygon_);
        fillContours(renderer, colour, FillRule::nonZero);
        return;
    }
    if (!withinReach(width)) return;
    // An outline of the default width stays a pixel wide under any scale, as a rectangle's
    // does; a polyline is as wide as the scale makes it, as a line is.
    if (thinWidth(width) || (!line && width <= 1.0)) {
        if (!mapPolygon()) return;
        setColour(renderer, colour);
        const std::size_t count = polygon_.size();
        // A closed shape of more than two points gets the edge back to the first point: four
        // points closed give 4 edges, open 3.
        for (std::size_t i = 0; i + 1 < count + (closed && count > 2 ? 1 : 0); ++i) {
            const Point& from = polygon_[i];
            const Point& to = polygon_[(i + 1) % count];
            thinLine(renderer, from.x, from.y, to.x, to.y);
        }
        return;
    }
    // Wide: the outline's pieces, made in the game's coordinates so that a stretch widens them
    // as it widens a line, filled as one shape so that a see-through colour covers once.
    contours_.clear();
    // The segment count is that of a circle of half the width under the current transform.
    strokeContours(polygon_, closed, width, roundSegments(width / 2), contours_);
    for (std::vector<Point>& contour : contours_)
        for (Point& p : contour) {
            p = transform.toScreen(p.x, p.y);
            if (!withinReach(p.x, p.y)) return;
        }
    fillContours(renderer, colour, FillRule::nonZero);
}

void Graphics::polygon(const std::vector<Point>& points, std::uint32_t colour, bool filled, double width) {
    target();
    // A polygon needs three points and a polyline two; fewer draw nothing, though a missing window
    // still throws first.
    if (points.size() < 3) return;
    polygon_ = points;
    drawShape(colour, filled, false, true, width);
}

void Graphics::polyline(const std::vector<Point>& points, std::uint32_t colour, double width) {
    target();
    if (points.size() < 2) return;
    polygon_ = points;
    drawShape(colour, false, false, false, width, true);
}

void Graphics::ellipse(double x, double y, double radiusX, double radiusY, std::uint32_t colour, bool filled,
                       double width) {
    target();
    radiusX = std::fabs(radiusX);
    radiusY = std::fabs(radiusY);
    if (!withinReach(x, y, radiusX, radiusY)) return;
    // The larger radius sets the number of segments.
    const int segments = roundSegments(std::max(radiusX, radiusY));
    polygon_.clear();
    for (int i = 0; i < segments; ++i) {
        const double angle = 2 * kPi * i / segments;
        polygon_.push_back({x + radiusX * std::cos(angle), y + radiusY * std::sin(angle)});
    }
    // An ellipse is convex, so when filled it takes the triangle fan.
    drawShape(colour, filled, true, true, width);
}

void Graphics::arc(double x, double y, double radius, double startDegrees, double endDegrees, std::uint32_t colour,
                   bool filled, double width) {
    target();
    radius = std::fabs(radius);
    // Any finite angle is a direction; a turn so large that it loses its fractions still is.
    if (!withinReach(x, y, radius)) return;
    // The sweep is clamped to one full turn either way: from 0 to 720 degrees it is 360, a whole
    // circle.
    const double sweep = std::clamp(endDegrees - startDegrees, -360.0, 360.0);
    const bool whole = std::fabs(sweep) == 360.0;
    // Steps are the circle's share for the sweep, at least 2: with 40 segments for the full
    // circle, a 90 degree arc gets 10.
    const int steps = std::max(2, static_cast<int>(std::ceil(roundSegments(radius) * std::fabs(sweep) / 360.0)));
    polygon_.clear();
    // A filled part of a circle starts at the centre, making a pie slice.
    if (filled && !whole) polygon_.push_back({x, y});
    // A whole circle leaves out the last point, which would repeat the first.
    for (int i = 0; i <= steps - (whole ? 1 : 0); ++i) {
        const double angle = (startDegrees + sweep * i / steps) * kPi / 180.0;
        polygon_.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle)});
    }
    // A slice of at most 180 degrees is convex, as is a whole circle; only a whole circle is a
    // closed outline, so an arc's outline stays open.
    drawShape(colour, filled, std::fabs(sweep) <= 180.0 || whole, whole, width);
}

void Graphics::roundedRectangle(double x, double y, double width, double height, double radius,
                                std::uint32_t colour, bool filled, double lineWidth) {
    target();
    if (!withinReach(x, y, width, height, radius)) return;
    if (width < 0) {
        x += width;
        width = -width;
    }
    if (height < 0) {
        y += height;
        height = -height;
    }
    // The radius is at most half the shorter side: 100 by 40 with radius 30 gets 20.
    radius = std::min(std::fabs(radius), std::min(width, height) / 2);
    // A quarter circle in each corner, clockwise from the top left one.
    const int steps = std::max(2, roundSegments(radius) / 4);
    const Point centres[] = {{x + radius, y + radius},
                             {x + width - radius, y + radius},
                             {x + width - radius, y + height - radius},
                             {x + radius, y + height - radius}};
    polygon_.clear();
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 runs from pi (left) to 3pi/2 (up, as y grows downward); each next corner starts
        // a quarter turn further.
        const double first = kPi * (corner + 2) / 2;
        // With a radius of 0 each corner adds one point, giving a plain rectangle.
        for (int i = 0; i <= (radius > 0 ? steps : 0); ++i) {
            const double angle = first + kPi / 2 * i / steps;
            polygon_.push_back({centres[corner].x + radius * std::cos(angle), centres[corner].y + radius * std::sin(angle)});
        }
    }
    drawShape(colour, filled, true, true, lineWidth);
}

void Graphics::setCanvas(Canvas* canvas) {
    if (!canvas) {
        window_.drawInto(nullptr, 0, 0);
        canvas_ = nullptr;
        return;
    }
    SDL_Texture* texture = canvas->textureFor(window_);
    window_.drawInto(texture, canvas->width(), canvas->height());
    canvas_ = canvas;
}

// canvas_ is reported only while the window draws into a texture, so a switch back to the window
// is seen even when it bypassed setCanvas.
Canvas* Graphics::canvas() const { return window_.drawingTarget() ? canvas_ : nullptr; }

void Graphics::keepCanvases() {
    if (!window_.isOpen()) return;
    for (Canvas* canvas : Canvas::all()) {
        try {
            canvas->keep(window_);
        } catch (const std::exception&) {
            // Not read back: the canvas keeps whatever the renderer leaves it.
        }
    }
}

void Graphics::restoreCanvases(bool deviceLost) {
    if (!window_.isOpen()) return;
    // The current canvas is remembered, drawing goes to the window while the canvases are
    // restored, and then it returns to that canvas.
    Canvas* current = canvas();
    window_.drawInto(nullptr, 0, 0);
    for (Canvas* canvas : Canvas::all()) canvas->restore(window_, deviceLost);
    setCanvas(current);
}

std::uint32_t Graphics::pixel(int x, int y) {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) return 0;
    // Reading goes from the window's frame even while a canvas is being drawn into; onWindow
    // switches back when this returns.
    const OnWindow onWindow(window_);
    // With a window surface the pixel is read straight from its memory after drawing still queued
    // is flushed; the alpha byte is forced opaque.
    if (SDL_Surface* surface = window_.surface()) {
        if (x < 0 || y < 0 || x >= surface->w || y >= surface->h) return 0;
        SDL_RenderFlush(renderer);
        const auto* row = static_cast<const Uint8*>(surface->pixels) + static_cast<std::size_t>(y) * surface->pitch;
        return reinterpret_cast<const Uint32*>(row)[x] | 0xFF000000u;
    }
    int width = 0, height = 0;
    window_.size(width, height);
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Reading goes by the screen's pixels; full screen scales the game's own.
    const SDL_Rect area = frameArea(renderer);
    // Example: a game 640 wide shown 1920 wide has scale 3, so x 10 reads output column area.x +
    // int(10.5 * 3) = 31, the middle of its three pixels.
    const float scaleX = static_cast<float>(area.w) / static_cast<float>(width);
    const float scaleY = static_cast<float>(area.h) / static_cast<float>(height);
    Uint32 value = 0;
    const SDL_Rect one{area.x + static_cast<int>((static_cast<float>(x) + 0.5f) * scaleX),
                       area.y + static_cast<int>((static_cast<float>(y) + 0.5f) * scaleY), 1, 1};
    // A failed read gives 0.
    if (SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_ARGB8888, &value, 4) != 0) return 0;
    return value | 0xFF000000u;
}

bool Graphics::screenshot(const char* path, std::string& error) {
    SDL_Renderer* renderer = window_.renderer();
    if (!renderer) {
        error = kNoWindow;
        return false;
    }
    const OnWindow onWindow(window_);
    // Drawing still queued is flushed first, so the picture shows the whole frame.
    SDL_RenderFlush(renderer);
    SDL_Surface* frame = window_.surface();
    SDL_Surface* screen = nullptr;
    SDL_Surface* scaled = nullptr;
    if (!frame) {
        const SDL_Rect area = frameArea(renderer);
        screen = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_RGB888);
        if (!screen || SDL_RenderReadPixels(renderer, &area, screen->format->format, screen->pixels, screen->pitch) != 0) {
            error = SDL_GetError();
            // SDL_FreeSurface does nothing with null, so this also covers a failed creation.
            SDL_FreeSurface(screen);
            return false;
        }
        frame = screen;
        // Full screen: the picture has the game's own size, not the screen's.
        int width = 0, height = 0;
        window_.size(width, height);
        if (width != area.w || height != area.h) {
            scaled = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
            // When scaling fails, the screen-sized picture is saved instead.
            if (scaled && SDL_BlitScaled(screen, nullptr, scaled, nullptr) == 0) frame = scaled;
        }
    }
    const bool saved = savePng(frame, path, error);
    // Only the surfaces made here are freed; the window's own surface stays.
    SDL_FreeSurface(scaled);
    SDL_FreeSurface(screen);
    return saved;
}

}  // namespace kel
