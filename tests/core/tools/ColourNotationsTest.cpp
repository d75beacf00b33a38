// The colour picker's notations, bar fills and bar positions.
#include "tools/ColourNotations.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

TEST(ColourNotations, EveryNotationOfSampleColours) {
    const struct {
        PickedColour colour;
        ColourNotations texts;
    } cases[] = {
        {pickedColour(255, 0, 0), {"255,0,0", "255", "0x0000FF", "#FF0000", "$000000FF", "255,255,0,0", "-65536"}},
        {pickedColour(255, 255, 255),
         {"255,255,255", "16777215", "0xFFFFFF", "#FFFFFF", "$00FFFFFF", "255,255,255,255", "-1"}},
        {pickedColour(0, 0, 0), {"0,0,0", "0", "0x000000", "#000000", "$00000000", "255,0,0,0", "-16777216"}},
        // Single digits get their leading "0"; blue is the high byte of the value.
        {pickedColour(1, 10, 171),
         {"1,10,171", "11209217", "0xAB0A01", "#010AAB", "$00AB0A01", "255,1,10,171", "-16708949"}},
        // The top byte of a value plays no part.
        {0x7F0000FFu, {"255,0,0", "255", "0x0000FF", "#FF0000", "$000000FF", "255,255,0,0", "-65536"}},
    };
    for (const auto& c : cases) {
        const ColourNotations n = colourNotations(c.colour);
        SCOPED_TRACE(c.texts.rgb);
        EXPECT_EQ(n.rgb, c.texts.rgb);
        EXPECT_EQ(n.decimal, c.texts.decimal);
        EXPECT_EQ(n.hex, c.texts.hex);
        EXPECT_EQ(n.web, c.texts.web);
        EXPECT_EQ(n.delphi, c.texts.delphi);
        EXPECT_EQ(n.argb, c.texts.argb);
        EXPECT_EQ(n.argbValue, c.texts.argbValue);
    }
}

TEST(ColourNotations, ComponentsAreLowBytes) {
    EXPECT_EQ(pickedColour(258, -1, 256), pickedColour(2, 255, 0));
    const ColourComponents c = componentsOf(pickedColour(12, 34, 56));
    EXPECT_EQ(c.red, 12);
    EXPECT_EQ(c.green, 34);
    EXPECT_EQ(c.blue, 56);
}

TEST(ColourNotations, BarFillsAndPositions) {
    for (auto [component, width] : {std::pair{255, 85}, {0, 0}, {7, 2}, {2, 0}, {3, 1}, {254, 84}})
        EXPECT_EQ(barFillWidth(component), width) << component;
    // Across the bar 1 to 86 gives 0 to 255; beyond its ends the cursor is held at them.
    for (auto [x, component] : {std::pair{1, 0}, {86, 255}, {2, 3}, {43, 126}, {0, 0}, {-20, 0}, {87, 255}, {400, 255}})
        EXPECT_EQ(barComponent(x), component) << x;
}

TEST(ColourNotations, InvertingTwiceGivesTheColourBack) {
    EXPECT_EQ(invertedColour(pickedColour(255, 255, 255)), pickedColour(0, 0, 0));
    for (PickedColour colour : {pickedColour(255, 255, 255), pickedColour(1, 128, 200), pickedColour(0, 0, 0)})
        EXPECT_EQ(invertedColour(invertedColour(colour)), colour);
    EXPECT_EQ(invertedColour(pickedColour(1, 128, 200)), pickedColour(254, 127, 55));
}

}  // namespace
}  // namespace qmr
