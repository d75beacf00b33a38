// Row-by-row filling of polygons of any shape, and wide outlines as contours, on small grids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/PolygonFill.h"

namespace kel {
namespace {

using Contours = std::vector<std::vector<Point>>;

/// The spans on a `width` x `height` grid as text rows: '#' filled, '.' not.
std::vector<std::string> grid(const Contours& contours, FillRule rule, int width, int height) {
    // Spans are cut to the frame rectangle, and each span covers columns left up to, but not
    // including, right on row y.
    std::vector<Span> spans;
    fillSpans(contours, rule, {0, 0, static_cast<double>(width), static_cast<double>(height)}, spans);
    std::vector<std::string> rows(static_cast<std::size_t>(height), std::string(static_cast<std::size_t>(width), '.'));
    // The '.' check fails the test if two spans cover one pixel. at() throws if a span falls
    // outside the grid.
    for (const Span& span : spans)
        for (int x = span.left; x < span.right; ++x) {
            char& cell = rows.at(static_cast<std::size_t>(span.y)).at(static_cast<std::size_t>(x));
            EXPECT_EQ(cell, '.') << "filled twice at " << x << ", " << span.y;
            cell = '#';
        }
    return rows;
}

// A pixel is filled when its centre (x + 0.5, y + 0.5) is inside. In the square, x from 1 to 5
// fills columns 1–4 and y from 1 to 4 fills rows 1–3. In the hourglass's row 0 (centre y 0.5), the
// edges cross at x 0.5 and 3.5. Centre 0.5 on the left edge counts, centre 3.5 on the right edge
// does not, giving "###.". Half-pixel corners: centres 0.5, 1.5 and 2.5 lie within 0.5–2.6, but
// row centre 2.5 lies past 2.4.
TEST(PolygonFill, FillsWhereThePixelCentresAreInside) {
    const Contours square = {{{1, 1}, {5, 1}, {5, 4}, {1, 4}}};
    const Contours notch = {{{0, 0}, {6, 0}, {6, 6}, {4, 6}, {4, 2}, {2, 2}, {2, 6}, {0, 6}}};
    const Contours hourglass = {{{0, 0}, {4, 0}, {2, 2}, {4, 4}, {0, 4}, {2, 2}}};
    // The two rectangles overlap in columns 2–3. With both turning the same way the winding there
    // is 2, so non-zero fills it and even-odd does not. Reversing the second rectangle in the
    // opposite case gives winding 0 there.
    const Contours overlapping = {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {{2, 0}, {6, 0}, {6, 2}, {2, 2}}};
    const Contours opposite = {{{0, 0}, {4, 0}, {4, 2}, {0, 2}}, {{2, 0}, {2, 2}, {6, 2}, {6, 0}}};
    const struct {
        const char* what;
        Contours contours;
        FillRule rule;
        int width, height;
        std::vector<std::string> rows;
    } cases[] = {
        {"a square", square, FillRule::evenOdd, 6, 5, {"......", ".####.", ".####.", ".####.", "......"}},
        {"concave: the notch stays empty", notch, FillRule::nonZero, 6, 6,
         {"######", "######", "##..##", "##..##", "##..##", "##..##"}},
        {"touching itself at one point", hourglass, FillRule::nonZero, 4, 4, {"###.", ".#..", ".#..", "###."}},
        {"overlap filled once by non-zero", overlapping, FillRule::nonZero, 6, 2, {"######", "######"}},
        {"overlap left out by even-odd", overlapping, FillRule::evenOdd, 6, 2, {"##..##", "##..##"}},
        {"contours turning opposite ways cancel by non-zero", opposite, FillRule::nonZero, 6, 2,
         {"##..##", "##..##"}},
        {"cut to the frame", {{{-10, -10}, {50, -10}, {50, 50}, {-10, 50}}}, FillRule::nonZero, 3, 2, {"###", "###"}},
        {"half-pixel corners", {{{0.5, 0.5}, {2.6, 0.5}, {2.6, 2.4}, {0.5, 2.4}}}, FillRule::nonZero, 4, 3,
         {"###.", "###.", "...."}},
        {"two points enclose nothing", {{{0, 0}, {4, 4}}}, FillRule::nonZero, 4, 4, {"....", "....", "....", "...."}},
        {"no area", {{{0, 0}, {2, 2}, {4, 4}}}, FillRule::nonZero, 4, 4, {"....", "....", "....", "...."}},
        {"wholly outside", {{{10, 10}, {20, 10}, {20, 20}}}, FillRule::nonZero, 4, 2, {"....", "...."}},
    };
    for (const auto& c : cases) EXPECT_EQ(grid(c.contours, c.rule, c.width, c.height), c.rows) << c.what;
}

// The width is split evenly around the line. Width 2 along y = 2 covers y 1–3, so it fills rows
// 1–2, and the ends stop at x 1 and 6 with no extension. At the corner (5, 1), the pixel centred
// at (5.5, 0.5) lies about 0.71 from the joint, inside the rounded joint. Because the contours are
// filled together by non-zero, grid's twice-check requires overlapping pieces to merge into single
// spans.
TEST(PolygonFill, WideOutlinesCoverEachPixelOnce) {
    const struct {
        const char* what;
        std::vector<Point> points;
        bool closed;
        double width;
        std::vector<std::string> rows;
    } cases[] = {
        {"a straight piece, ends cut square", {{1, 2}, {6, 2}}, false, 2, {".......", ".#####.", ".#####.", "......."}},
        {"a corner: joint rounded, nothing twice", {{1, 1}, {5, 1}, {5, 6}}, false, 2,
         {".#####", ".#####", "....##", "....##", "....##", "....##", "......"}},
        {"closed: the last side too, the middle empty", {{1, 1}, {6, 1}, {6, 6}, {1, 6}}, true, 2,
         {"#######", "#######", "##...##", "##...##", "##...##", "#######", "#######"}},
        {"a point repeated adds nothing", {{1, 2}, {1, 2}, {6, 2}, {6, 2}}, false, 2,
         {".......", ".#####.", ".#####.", "......."}},
    };
    for (const auto& c : cases) {
        Contours contours;
        strokeContours(c.points, c.closed, c.width, 16, contours);
        // The grid size is taken from the expected rows, so every case sets its own width and
        // height.
        EXPECT_EQ(grid(contours, FillRule::nonZero, static_cast<int>(c.rows[0].size()), static_cast<int>(c.rows.size())),
                  c.rows)
            << c.what;
    }
    // A single point and a zero width both add no contour. Both calls add to the same list, so it
    // stays empty only if neither adds one.
    Contours none;
    strokeContours({{1, 1}}, false, 3, 16, none);
    strokeContours({{1, 1}, {5, 5}}, false, 0, 16, none);
    EXPECT_TRUE(none.empty());
}

}  // namespace
}  // namespace kel
