// Clipping of lines and convex shapes to the frame, before they reach SDL: SDL turns a long
// line into one point per pixel and fills triangles with 32-bit arithmetic, so what lies far
// outside the frame is cut away here, in doubles.
#pragma once

#include <vector>

namespace kel {

struct Point {
    double x, y;
};

/// A rectangle by its edges: left <= x <= right, top <= y <= bottom.
struct Box {
    double left, top, right, bottom;
    bool contains(double x, double y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

/// Cuts the segment from (x1, y1) to (x2, y2) to the part inside `box` (Liang-Barsky);
/// false when no part of it is inside.
bool clipSegment(double& x1, double& y1, double& x2, double& y2, const Box& box);

/// Cuts the convex polygon `points` to the part inside `box` (Sutherland-Hodgman), in
/// place; fewer than 3 points are left when nothing of it is inside.
void clipConvex(std::vector<Point>& points, const Box& box);

}  // namespace kel
