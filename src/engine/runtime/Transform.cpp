// The frame's transform and clipping.
#include "runtime/Transform.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "runtime/SdlColour.h"

namespace kel {

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

Affine Affine::after(const Affine& first) const {
    return {a * first.a + c * first.b,     b * first.a + d * first.b,     a * first.c + c * first.d,
            b * first.c + d * first.d,     a * first.e + c * first.f + e, b * first.e + d * first.f + f};
}

bool Affine::inverse(Affine& out) const {
    const double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return false;
    out.a = d / det;
    out.b = -b / det;
    out.c = -c / det;
    out.d = a / det;
    out.e = -(out.a * e + out.c * f);
    out.f = -(out.b * e + out.d * f);
    return true;
}

void Transform::changed() {
    identity_ = matrix_.a == 1 && matrix_.b == 0 && matrix_.c == 0 && matrix_.d == 1 && matrix_.e == 0 &&
                matrix_.f == 0;
}

void Transform::translate(double dx, double dy) {
    matrix_ = matrix_.after(Affine{1, 0, 0, 1, dx, dy});
    changed();
}

void Transform::scale(double sx, double sy) {
    matrix_ = matrix_.after(Affine{sx, 0, 0, sy, 0, 0});
    changed();
}

void Transform::rotate(double degrees) {
    const double turn = std::fmod(degrees, 360.0) * kPi / 180;
    double cosine = std::cos(turn), sine = std::sin(turn);
    // Quarter turns exactly, so that a picture turned by 90 degrees lands on whole pixels.
    if (std::fabs(cosine) < 1e-15) cosine = 0;
    if (std::fabs(sine) < 1e-15) sine = 0;
    matrix_ = matrix_.after(Affine{cosine, sine, -sine, cosine, 0, 0});
    changed();
}

void Transform::reset() {
    matrix_ = Affine{};
    identity_ = true;
}

bool Transform::save() {
    if (saved_.size() >= kMaxDepth) return false;
    saved_.push_back(matrix_);
    return true;
}

bool Transform::restore() {
    if (saved_.empty()) return false;
    matrix_ = saved_.back();
    saved_.pop_back();
    changed();
    return true;
}

void Transform::clearAll() {
    reset();
    saved_.clear();
    clipped_ = false;
}

Point Transform::toWorld(double x, double y) const {
    Affine back;
    if (!matrix_.inverse(back)) return {x, y};
    return back.map(x, y);
}

void Transform::setClip(SDL_Renderer* renderer, double x, double y, double width, double height) {
    double left = HUGE_VAL, top = HUGE_VAL, right = -HUGE_VAL, bottom = -HUGE_VAL;
    for (const Point corner : {matrix_.map(x, y), matrix_.map(x + width, y), matrix_.map(x, y + height),
                               matrix_.map(x + width, y + height)}) {
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        top = std::min(top, corner.y);
        bottom = std::max(bottom, corner.y);
    }
    // Edges on whole pixels, within what an int holds: a pixel is inside when its centre is.
    auto edge = [](double value) {
        return std::isnan(value) ? 0 : static_cast<int>(std::clamp(std::round(value), -1e9, 1e9));
    };
    SDL_Rect rect{edge(left), edge(top), 0, 0};
    rect.w = std::max(edge(right) - rect.x, 0);
    rect.h = std::max(edge(bottom) - rect.y, 0);
    if (rect.w == 0 || rect.h == 0) rect = {-2, -2, 1, 1};  // nothing shows; SDL takes an empty one as none
    SDL_RenderSetClipRect(renderer, &rect);
    clipped_ = true;
}

void Transform::clearClip(SDL_Renderer* renderer) {
    if (renderer) SDL_RenderSetClipRect(renderer, nullptr);
    clipped_ = false;
}

void drawTexturedQuad(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height, double u0, double v0,
                      double u1, double v1, const Affine& texelToFrame, std::uint32_t tint, const Box& frame) {
    Affine frameToTexel;
    if (!texelToFrame.inverse(frameToTexel)) return;
    std::vector<Point> polygon{texelToFrame.map(u0, v0), texelToFrame.map(u1, v0), texelToFrame.map(u1, v1),
                               texelToFrame.map(u0, v1)};
    for (const Point& p : polygon) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
        if (!frame.contains(p.x, p.y)) {
            // SDL fills triangles with 32-bit sums that overflow for far corners.
            clipConvex(polygon, frame);
            break;
        }
    }
    if (polygon.size() < 3) return;
    const SDL_Color colour = sdlColour(tint);
    std::vector<SDL_Vertex> vertices;
    vertices.reserve(polygon.size());
    for (const Point& corner : polygon) {
        // Each corner's texel found by undoing the map, so cut corners keep their place in the picture.
        // Rounding may put it a hair outside the source part, which SDL refuses: held inside.
        const Point texel = frameToTexel.map(corner.x, corner.y);
        const double u = std::clamp(texel.x, u0, u1) / width, v = std::clamp(texel.y, v0, v1) / height;
        vertices.push_back({{static_cast<float>(corner.x), static_cast<float>(corner.y)},
                            colour,
                            {std::clamp(static_cast<float>(u), 0.0f, 1.0f), std::clamp(static_cast<float>(v), 0.0f, 1.0f)}});
    }
    // One triangle a call: SDL's software renderer takes two triangles making a frame-aligned
    // rectangle for a plain copy, losing a quarter turn or a mirror of the texels.
    for (std::size_t i = 2; i < vertices.size(); ++i) {
        const int triangle[3] = {0, static_cast<int>(i) - 1, static_cast<int>(i)};
        if (SDL_RenderGeometry(renderer, texture, vertices.data(), static_cast<int>(vertices.size()), triangle, 3) != 0)
            throw std::runtime_error(std::string("图片无法显示（") + SDL_GetError() + "）");
    }
}

}  // namespace kel
