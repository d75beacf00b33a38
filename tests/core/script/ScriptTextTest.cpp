// The clean-up of full-width punctuation on the way to the file, and small text helpers.
#include "script/ScriptText.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

// Full-width operators and quotes become ASCII, but full-width digits are left as they are.
// fileNameOf returns what follows the last '/', so a path ending in '/' gives an empty name.
TEST(ScriptText, PunctuationBecomesAscii) {
    EXPECT_EQ(cleanPunctuation("甲＝（１＋２）－“字”"), "甲=(１+２)-\"字\"");  // full-width digits stay
    EXPECT_EQ(cleanPunctuation("plain"), "plain");
    EXPECT_EQ(cleanPunctuation(""), "");
    EXPECT_EQ(fileNameOf("/p/main.lua"), "main.lua");
    EXPECT_EQ(fileNameOf("main.lua"), "main.lua");
    EXPECT_EQ(fileNameOf("/p/"), "");
    EXPECT_EQ(fileNameOf(""), "");
}

// Text inside strings, comments and long brackets is kept, and so is a first line that starts with
// "#". Full-width quotes are converted and open a string. That string ends at the next quote of
// either kind, or at the end of its line unless the break is escaped.
TEST(ScriptText, PunctuationInsideStringsStays) {
    struct Case { const char* what; const char* text; const char* saved; };
    const Case cases[] = {
        {"a string", "print(\"他说“你好”（笑）\")", "print(\"他说“你好”（笑）\")"},
        {"code", "x ＝ 1", "x = 1"},
        {"full-width quotes make a string", "x＝“文本”", "x=\"文本\""},
        {"single quotes, comments", "s = '（）' -- 注释（一）\nx ＝ [[“”]] --[[ ＝ ]] y ＝ 2",
         "s = '（）' -- 注释（一）\nx = [[“”]] --[[ ＝ ]] y = 2"},
        {"a string over an escaped line break", "s = \"a\\\n＝\" ＝ 1", "s = \"a\\\n＝\" = 1"},
        {"an unfinished string ends at its line", "s = \"（\nx ＝ 1", "s = \"（\nx = 1"},
        {"an unclosed long comment runs to the end", "x＝1 --[[ ＝\n＝", "x=1 --[[ ＝\n＝"},
        {"the first line's header", "#！（）\n（）", "#！（）\n()"},
        {"full-width quotes enclose a string of their own", "print(“----”) x＝“Tom's （笑）”＋1",
         "print(\"----\") x=\"Tom's （笑）\"+1"},
        {"up to an ASCII quote", "x ＝ “文本\" ＋ 1", "x = \"文本\" + 1"},
        {"an unclosed full-width quote opens a string to the line's end", "x ＝ “文本（\n（", "x = \"文本（\n("},
        {"or over an escaped line break", "x ＝ “（\\\n（\" （", "x = \"（\\\n（\" ("},
        {"with what would open a long string", "“[[\n＝", "\"[[\n="},
    };
    for (const auto& c : cases) EXPECT_EQ(cleanPunctuation(c.text), c.saved) << c.what;
}

}  // namespace
}  // namespace qmr
