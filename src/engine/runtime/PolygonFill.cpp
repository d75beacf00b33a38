// Filling polygons row by row, and wide outlines as polygons.
#include "runtime/PolygonFill.h"

#include <algorithm>
#include <cmath>

namespace kel {

namespace {

constexpr double kPi = 3.14159265358979323846;

// One non-level edge, always stored top to bottom; `winding` keeps the direction it had in its
// contour.
struct Edge {
    double top, bottom;  // top < bottom
    double x, slope;     // x at `top`, and its change per unit of y
    int winding;         // +1 going down, -1 going up
};

struct Crossing {
    double x;
    int winding;
};

/// Twice the signed area of `points` (positive when it turns clockwise on screen).
double signedArea(const std::vector<Point>& points) {
    // Shoelace sum over every edge, closing from the last point back to the first; with y pointing
    // down, a clockwise contour gives a positive sum.
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const Point& q = points[(i + 1) % points.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return sum;
}

/// Adds `contour` turned clockwise.
void addClockwise(std::vector<Point> contour, std::vector<std::vector<Point>>& contours) {
    // Reversing flips the sign, so every added contour has the same orientation; a zero-area
    // contour is kept as given.
    if (signedArea(contour) < 0) std::reverse(contour.begin(), contour.end());
    contours.push_back(std::move(contour));
}

}  // namespace

void fillSpans(const std::vector<std::vector<Point>>& contours, FillRule rule, const Box& frame,
               std::vector<Span>& spans) {
    std::vector<Edge> edges;
    // Starts inverted so that the first edge sets both; afterwards they bound every edge.
    double top = frame.bottom, bottom = frame.top;
    for (const std::vector<Point>& contour : contours) {
        if (contour.size() < 3) continue;
        for (std::size_t i = 0; i < contour.size(); ++i) {
            const Point& p = contour[i];
            const Point& q = contour[(i + 1) % contour.size()];
            // A level edge crosses no row's centre line.
            if (p.y == q.y) continue;
            const bool down = q.y > p.y;
            const Point& upper = down ? p : q;
            const Point& lower = down ? q : p;
            // slope is dx/dy; p.y differs from q.y here, so there is no division by zero.
            edges.push_back({upper.y, lower.y, upper.x, (lower.x - upper.x) / (lower.y - upper.y), down ? 1 : -1});
            top = std::min(top, upper.y);
            bottom = std::max(bottom, lower.y);
        }
    }
    // No edges (all contours too short or level) means no spans.
    if (edges.empty()) return;
    // Row y is inside where its centre line y + 0.5 is.
    const double firstRow = std::max(std::ceil(top - 0.5), frame.top);
    const double endRow = std::min(std::ceil(bottom - 0.5), frame.bottom);
    if (!(firstRow < endRow)) return;
    // Sorted by top so `next` only moves forward as rows go down. `edges` is not changed
    // afterwards, so the pointers in `active` stay valid.
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    std::vector<const Edge*> active;
    std::vector<Crossing> crossings;
    std::size_t next = 0;
    for (int y = static_cast<int>(firstRow); y < static_cast<int>(endRow); ++y) {
        const double centre = y + 0.5;
        while (next < edges.size() && edges[next].top <= centre) active.push_back(&edges[next++]);
        // An edge covers centres in [top, bottom): it is added when top <= centre and dropped when
        // bottom <= centre, so a vertex shared by two edges is crossed once.
        active.erase(std::remove_if(active.begin(), active.end(), [&](const Edge* e) { return e->bottom <= centre; }),
                     active.end());
        crossings.clear();
        for (const Edge* e : active) crossings.push_back({e->x + (centre - e->top) * e->slope, e->winding});
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        double from = 0;
        for (std::size_t i = 0; i < crossings.size(); ++i) {
            // Even-odd: before crossing i the line has passed i crossings, so it is inside when i
            // is odd. Non-zero: it is inside while the summed winding is not 0.
            const bool wasInside = rule == FillRule::evenOdd ? (i % 2) == 1 : winding != 0;
            winding += crossings[i].winding;
            const bool inside = rule == FillRule::evenOdd ? (i % 2) == 0 : winding != 0;
            if (!wasInside && inside) from = crossings[i].x;
            if (wasInside && !inside) {
                // Pixel x is inside where its centre x + 0.5 is.
                const double left = std::max(std::ceil(from - 0.5), frame.left);
                const double right = std::min(std::ceil(crossings[i].x - 0.5), frame.right);
                if (left < right) spans.push_back({y, static_cast<int>(left), static_cast<int>(right)});
            }
        }
    }
}

void strokeContours(const std::vector<Point>& points, bool closed, double width, int jointSegments,
                    std::vector<std::vector<Point>>& contours) {
    // The sign of width is ignored.
    const double half = std::fabs(width) / 2;
    // A point repeated is no corner: it gets no joint.
    std::vector<Point> path;
    for (const Point& p : points)
        if (path.empty() || p.x != path.back().x || p.y != path.back().y) path.push_back(p);
    // A closed path given with its first point repeated at the end would otherwise get a
    // zero-length closing segment.
    if (closed && path.size() > 1 && path.back().x == path.front().x && path.back().y == path.front().y)
        path.pop_back();
    const std::size_t count = path.size();
    // A single distinct point or a zero width gives no contours.
    if (count < 2 || half == 0) return;
    // A closed path of only two points gets one segment, not the same one twice.
    const std::size_t segments = closed && count > 2 ? count : count - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const Point& p = path[i];
        const Point& q = path[(i + 1) % count];
        const double dx = q.x - p.x, dy = q.y - p.y;
        const double length = std::hypot(dx, dy);
        // (nx, ny) is the segment's direction turned a quarter and scaled to half the width;
        // length is not 0, since repeated points were removed.
        const double nx = -dy / length * half, ny = dx / length * half;
        addClockwise({{p.x + nx, p.y + ny}, {q.x + nx, q.y + ny}, {q.x - nx, q.y - ny}, {p.x - nx, p.y - ny}}, contours);
    }
    // The joint gets at least 6 sides, whatever is asked.
    jointSegments = std::max(jointSegments, 6);
    const bool ring = closed && count > 2;
    // A ring gets a joint at every point; an open path gets one only at points 1 to count - 2, so
    // 3 points get one joint at the middle and 2 points get none.
    for (std::size_t i = ring ? 0 : 1; i < (ring ? count : count - 1); ++i) {
        std::vector<Point> joint;
        for (int k = 0; k < jointSegments; ++k) {
            const double angle = 2 * kPi * k / jointSegments;
            // The vertices lie on the circle of radius `half` around the point, so the joint is
            // the polygon inscribed in that circle.
            joint.push_back({path[i].x + half * std::cos(angle), path[i].y + half * std::sin(angle)});
        }
        addClockwise(std::move(joint), contours);
    }
}

}  // namespace kel
