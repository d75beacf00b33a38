// The colour picker's code: a colour as a named constant or a 取颜色 call.
#include "tools/ColourCode.h"

#include <gtest/gtest.h>

#include "library/LibraryFile.h"
#include "shared/Files.h"
#include "script/SharedPatterns.h"
#include "shared/Colour.h"

namespace qmr {
namespace {

LibraryFile parse(std::string_view text) {
    static SharedPatterns patterns = [] {
        SharedPatterns p;
        p.compile();
        return p;
    }();
    return ParseLibrary("core.lua", text, patterns);
}

TEST(ColourCodeTest, ConstantsComeFromTheLibrarysDeclarations) {
    const LibraryFile library = parse(
        "--*2*颜色_红色*-65536\n颜色_红色 = -65536\n"
        "--*2*键_空格*32\n"         // not a colour
        "--*2*颜色_坏*红\n"         // not a number
        "--*2*颜色_无符号*4294967295\n"  // the unsigned spelling of white
        "--*2*颜色_*5\n"            // no name after the prefix
        "--*2*颜色_透明*0\n");
    const std::vector<NamedColour> names = colourConstantsOf(library);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].name, "颜色_红色");
    EXPECT_EQ(names[0].value, -65536);
    EXPECT_EQ(names[1].name, "颜色_无符号");
    EXPECT_EQ(names[1].value, -1);
    EXPECT_EQ(names[2].name, "颜色_透明");
    EXPECT_EQ(names[2].value, 0);
}

TEST(ColourCodeTest, NamedWhenAConstantHasTheColourElseTakenApart) {
    const std::vector<NamedColour> names = {
        {"颜色_暗岩蓝", argb(255, 72, 61, 139)}, {"颜色_透明", 0}, {"颜色_甲", -1}, {"颜色_乙", -1}};
    const struct {
        int colour;
        const char* code;
    } cases[] = {
        {argb(255, 72, 61, 139), "颜色_暗岩蓝"},
        {argb(255, 72, 61, 140), "取颜色(255, 72, 61, 140)"},
        // The alpha is part of the match: the same red, green and blue half transparent.
        {argb(128, 72, 61, 139), "取颜色(128, 72, 61, 139)"},
        {0, "颜色_透明"},
        {argb(0, 0, 0, 1), "取颜色(0, 0, 0, 1)"},
        // Two names for one colour: the first declared.
        {-1, "颜色_甲"},
    };
    for (const auto& c : cases) EXPECT_EQ(colourCode(c.colour, names), c.code) << c.colour;
    EXPECT_EQ(colourCode(argb(255, 0, 0, 0), {}), "取颜色(255, 0, 0, 0)");
}

TEST(ColourCodeTest, TheStandardLibraryNamesDarkSlateBlue) {
    const std::optional<std::string> text = readFileBytes(QMR_SOURCE_DIR "/resources/lib/core.lua");
    ASSERT_TRUE(text);
    const std::vector<NamedColour> names = colourConstantsOf(parse(*text));
    EXPECT_EQ(colourCode(argb(255, 72, 61, 139), names), "颜色_暗岩蓝");
    EXPECT_EQ(colourCode(argb(255, 255, 0, 0), names), "颜色_红色");
    EXPECT_EQ(colourCode(0, names), "颜色_透明");
}

}  // namespace
}  // namespace qmr
