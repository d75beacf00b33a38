// Filling polygons of any shape (concave, self-touching, crossing, several contours) row by
// row, and wide outlines as polygons to fill.
#pragma once

#include <vector>

#include "runtime/Clip.h"

namespace kel {

/// The pixels left .. right - 1 of row y.
struct Span {
    int y, left, right;
};

/// Which points a set of contours encloses: an odd number of crossings to the left, or a
/// winding number other than zero (the union of contours that all turn the same way).
enum class FillRule { evenOdd, nonZero };

/// Appends to `spans` the pixels of `frame` (whole pixels from its top left) whose centres lie
/// inside `contours` by `rule`; each contour closes back to its first point, and one of fewer
/// than 3 points encloses nothing. Row by row, top to bottom, spans of a row left to right.
void fillSpans(const std::vector<std::vector<Point>>& contours, FillRule rule, const Box& frame,
               std::vector<Span>& spans);

/// Appends to `contours` the outline `width` wide along `points` (back to the first point when
/// `closed`): a quad for each segment of non-zero length and a round joint of `jointSegments`
/// sides at each point where two segments meet; every contour turns the same way, so their
/// non-zero fill is the outline drawn once. Open ends are cut square at the end points.
void strokeContours(const std::vector<Point>& points, bool closed, double width, int jointSegments,
                    std::vector<std::vector<Point>>& contours);

}  // namespace kel
