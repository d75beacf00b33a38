// The warning about fonts that cannot show the windows' texts.
#include "app/FontCheck.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

TEST(FontCheck, WarnsOnlyWhenTextsWouldBeBoxes) {
    struct Case {
        FontFacts facts;
        const char* says;  // a part of the warning; nullptr: no warning
    };
    const Case cases[] = {
        {{false, 0}, "没有找到任何字体"},  // an empty fontconfig: every glyph a box
        {{false, 2}, "没有找到任何字体"},
        {{true, 0}, "没有能显示中文的字体"},  // Latin fonts only: the Chinese texts are boxes
        {{true, 1}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string warning = fontWarning(c.facts);
        if (!c.says) {
            EXPECT_EQ(warning, "") << c.facts.drawsLetters << " " << c.facts.chineseFamilies;
        } else {
            EXPECT_NE(warning.find(c.says), std::string::npos) << warning;
            EXPECT_NE(warning.find("fonts-noto-cjk"), std::string::npos) << "names what to install";
        }
    }
}

}  // namespace
}  // namespace qmr
