// Clipping to the frame.
#include "runtime/Clip.h"

#include <utility>

namespace kel {

bool clipSegment(double& x1, double& y1, double& x2, double& y2, const Box& box) {
    const double dx = x2 - x1, dy = y2 - y1;
    double enter = 0, leave = 1;
    // Each edge as p * t <= q: the segment's parameter t must stay on the inner side.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - box.left, box.right - x1, y1 - box.top, box.bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;  // parallel to this edge and outside it
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) {
            if (t > leave) return false;
            if (t > enter) enter = t;
        } else {
            if (t < enter) return false;
            if (t < leave) leave = t;
        }
    }
    const double startX = x1, startY = y1;
    x1 = startX + enter * dx;
    y1 = startY + enter * dy;
    x2 = startX + leave * dx;
    y2 = startY + leave * dy;
    return true;
}

namespace {

/// Keeps the part of `in` on the inner side of one edge: `inside` tells a point's side,
/// `cross` where a segment meets the edge.
template <class Inside, class Cross>
void clipEdge(const std::vector<Point>& in, std::vector<Point>& out, Inside inside, Cross cross) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        const Point& from = in[i];
        const Point& to = in[(i + 1) % in.size()];
        const bool fromIn = inside(from), toIn = inside(to);
        if (fromIn) out.push_back(from);
        if (fromIn != toIn) out.push_back(cross(from, to));
    }
}

}  // namespace

void clipConvex(std::vector<Point>& points, const Box& box) {
    std::vector<Point> other;
    auto atX = [](const Point& a, const Point& b, double x) {
        return Point{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)};
    };
    auto atY = [](const Point& a, const Point& b, double y) {
        return Point{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y};
    };
    clipEdge(points, other, [&](const Point& p) { return p.x >= box.left; },
             [&](const Point& a, const Point& b) { return atX(a, b, box.left); });
    clipEdge(other, points, [&](const Point& p) { return p.x <= box.right; },
             [&](const Point& a, const Point& b) { return atX(a, b, box.right); });
    clipEdge(points, other, [&](const Point& p) { return p.y >= box.top; },
             [&](const Point& a, const Point& b) { return atY(a, b, box.top); });
    clipEdge(other, points, [&](const Point& p) { return p.y <= box.bottom; },
             [&](const Point& a, const Point& b) { return atY(a, b, box.bottom); });
}

}  // namespace kel
