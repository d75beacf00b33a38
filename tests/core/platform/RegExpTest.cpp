// The VBScript rules of the regular-expression wrapper.
#include "platform/RegExp.h"

#include <gtest/gtest.h>

#include "script/SharedPatterns.h"

namespace qmr {
namespace {

/// The texts of all matches of `pattern` in `text`.
std::vector<std::string> all(std::string_view pattern, std::string_view text, RegexOptions o = {}) {
    // Compiles with the given options; a pattern that fails to compile shows up as a test failure,
    // and its search then gives an empty list.
    RegExp re(pattern, o);
    EXPECT_TRUE(re.ok()) << pattern << ": " << re.error();
    std::vector<std::string> out;
    // Only each match's whole text is kept, so the cases compare by text alone and ignore
    // submatches and positions.
    const MatchSet set = re.execute(text);
    for (const auto& m : set.matches()) out.push_back(m.value);
    return out;
}

using V = std::vector<std::string>;

TEST(RegExp, MatchingRules) {
    struct Case {
        const char* what;
        const char* pattern;
        const char* text;
        RegexOptions options;
        V expected;
    };
    // Designated initializers leave every other option at its default; first turns global off,
    // which the cases show is on by default.
    const RegexOptions plain{}, ic{.ignoreCase = true}, ml{.multiline = true},
        first{.global = false};
    // A carriage return is an ordinary character for the dot, so "--.*" keeps the \r of a CRLF
    // line. Under the ASCII rules a Chinese character, a full-width digit or a full-width blank
    // never counts as \w, \d or \s, and \b treats 结 before end as a non-word character. "x*" on
    // "a函" gives three empty matches: at the start, after a, and after 函. So the search steps over
    // 函's three UTF-8 bytes as one character.
    const Case cases[] = {
        {"dot stops at line feed", "a.c", "abc a\nc a\rc", plain, {"abc", "a\rc"}},
        {"dot-star ends at line feed", "--.*", "x --one\r\n--two", plain, {"--one\r", "--two"}},
        {"dot takes a whole character", "^.$", "函", plain, {"函"}},
        {"\\b is an ASCII boundary", "\\bend\\b", "end bend end_ end.x 结束end", plain,
         {"end", "end", "end"}},
        {"\\w is ASCII", "\\w+", "ab函c_1", plain, {"ab", "c_1"}},
        {"\\s covers the ASCII blanks", "a\\sb", "a b a\tb a\nb a　b", plain, {"a b", "a\tb", "a\nb"}},
        {"\\d is ASCII", "\\d+", "12３4", plain, {"12", "4"}},
        {"lazy quantifier", "<.*?>", "<a><b>", plain, {"<a>", "<b>"}},
        {"greedy quantifier", "<.*>", "<a><b>", plain, {"<a><b>"}},
        {"case matters by default", "abc", "ABC abc", plain, {"abc"}},
        {"ignore case", "abc", "ABC abc", ic, {"ABC", "abc"}},
        {"anchors without multiline", "^x$", "x\nx", plain, {}},
        {"anchors with multiline", "^x$", "x\nx\r\nx", ml, {"x", "x"}},
        {"dollar before the final line feed", "x$", "ax\n", plain, {"x"}},
        {"not global gives the first match", "\\d", "1 2 3", first, {"1"}},
        {"empty matches advance one character", "x*", "a函", plain, {"", "", ""}},
        {"block comment across lines", "--\\[\\[[\\s\\S]*?\\--]\\]", "a--[[1\n2--]]b--[[3]]",
         plain, {"--[[1\n2--]]"}},
    };
    // The case name is printed on a mismatch, so a failure points at one rule.
    for (const auto& c : cases) EXPECT_EQ(all(c.pattern, c.text, c.options), c.expected) << c.what;
}

TEST(RegExp, SubMatchesCountFromOneAndMissingGroupsAreEmpty) {
    // Two matches: "a" fills only group 1 and "b" fills only group 2. The unfilled group reads as
    // empty, and both matches report two groups.
    RegExp re("(a)|(b)", {});
    MatchSet set = re.execute("ab");
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(set.value(1), "a");
    EXPECT_EQ(set.subMatch(1, 1), "a");
    EXPECT_EQ(set.subMatch(1, 2), "");
    EXPECT_EQ(set.subMatch(2, 1), "");
    EXPECT_EQ(set.subMatch(2, 2), "b");
    EXPECT_EQ(set.subMatchCount(2), 2u);
    // Out of range reads are empty, never a crash.
    EXPECT_EQ(set.value(0), "");
    // Match numbers and group numbers count from 1, so 0 is out of range just like 3.
    EXPECT_EQ(set.value(3), "");
    EXPECT_EQ(set.subMatch(1, 3), "");
    EXPECT_EQ(set.subMatch(0, 1), "");
    // Unlike value(), index is a byte offset from 0: the second match, "b", starts at 1.
    EXPECT_EQ(set.matches()[1].index, 1u);
}

TEST(RegExp, ReplacementSyntax) {
    struct Case {
        const char* pattern;
        const char* text;
        const char* replacement;
        RegexOptions options;
        const char* expected;
    };
    // $& is the whole match, $` the text before it and $' the text after it. A $ that starts no
    // known form stays literal. With one group, $10 is read as $1 followed by "0", so "b" then "0"
    // gives "ab0c". With ten groups, $10 is group 10, "j".
    const Case cases[] = {
        {"(\\w+) (\\w+)", "hello world", "$2 $1", {}, "world hello"},
        {"o", "foo", "[$&]", {}, "f[o][o]"},
        {"b", "abc", "<$`|$'>", {}, "a<a|c>c"},
        {"b", "abc", "$$", {}, "a$c"},
        {"b", "abc", "$", {}, "a$c"},
        {"b", "abc", "$x", {}, "a$xc"},
        {"(b)", "abc", "$2", {}, "a$2c"},            // no group 2: stays as written
        {"(b)", "abc", "$10", {}, "ab0c"},           // no group 10: group 1 then "0"
        {"(a)|(z)", "a", "[$2]", {}, "[]"},          // a group that took no part
        {"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)", "abcdefghij", "$10$1", {}, "ja"},
        {"o", "foo", "0", {.global = false}, "f0o"},
        {"x*", "ab", "-", {}, "-a-b-"},
        {"函", "函数函", "fn", {}, "fn数fn"},
    };
    // With global off, only the first o is replaced. An empty-matching pattern such as x* inserts
    // at every character gap, giving "-a-b-".
    for (const auto& c : cases) {
        RegExp re(c.pattern, c.options);
        ASSERT_TRUE(re.ok()) << c.pattern;
        EXPECT_EQ(re.replace(c.text, c.replacement), c.expected) << c.pattern << " / " << c.replacement;
    }
}

TEST(RegExp, BadPatternIsAnErrorValue) {
    // Each string fails to compile for its own reason. A failed RegExp still answers every call,
    // finding nothing and returning the text unchanged.
    for (const char* bad : {"(", "[a", "a{2,1}", "*", "(?<", "\\"}) {
        RegExp re(bad, {});
        EXPECT_FALSE(re.ok()) << bad;
        EXPECT_FALSE(re.error().empty()) << bad;
        EXPECT_EQ(re.execute("anything").count(), 0u);
        EXPECT_FALSE(re.test("anything"));
        EXPECT_EQ(re.replace("anything", "x"), "anything");
    }
    // A default-constructed RegExp counts as not ok, like a failed pattern.
    EXPECT_FALSE(RegExp().ok());
}

TEST(RegExp, InvalidUtf8TextIsSearchedWithoutHarm) {
    RegExp re("b.", {});
    // The literal is split in three because a \x escape swallows every hex digit after it, so
    // "\xFFbc" would be read as one escape. Only "bc" is expected; the b before the final stray
    // byte gives no match.
    MatchSet set = re.execute("a\xFF" "bc\xFE" "b\xC3");
    ASSERT_EQ(set.count(), 1u);
    EXPECT_EQ(set.value(1), "bc");
}

TEST(RegExp, NegatedClassesTakeNonAsciiCharactersInAnyText) {
    // Texts with and without invalid bytes run on different compiled code; both
    // must see Chinese characters as non-blanks and non-word characters.
    for (std::string text : {std::string("x\n玩家.移动 = 1"), std::string("\xFFx\n玩家.移动 = 1")}) {
        // \S+ must take 玩家.移动 as one run, in both the valid text and the one that starts with
        // \xFF.
        EXPECT_EQ(all("\\S+", text), (V{"x", "玩家.移动", "=", "1"}));
        // The appended "ab玩c" makes 玩 the last non-word run, so back() picks it out.
        EXPECT_EQ(all("\\W+", text + "ab玩c").back(), "玩");
    }
}

TEST(RegExp, SharedPatterns) {
    // The shared patterns are compiled before use, and compiled() is checked before any of them is
    // read.
    SharedPatterns p;
    p.compile();
    ASSERT_TRUE(p.compiled());
    for (const RegExp* re : {&p.FunctionPattern, &p.DocCommentPattern, &p.RequirePattern,
                             &p.CommentPattern})
        EXPECT_TRUE(re->ok()) << re->pattern() << ": " << re->error();

    // Functions: "name = 函数 ..." gives group 1, "函数 name(" gives group 2.
    const std::string script =
        "局部 x = 1\n"
        "函数 主程序(a, b)\n  返回 a\n结束\n"
        "玩家.移动 = 函数 (dx)\n  x = x + dx\n结束\n";
    // Two functions: the named definition fills only group 2, and the assignment form fills only
    // group 1, whose capture keeps the blank before the equals sign.
    MatchSet fn = p.FunctionPattern.execute(script);
    ASSERT_EQ(fn.count(), 2u);
    EXPECT_EQ(fn.subMatch(1, 2), "主程序");
    EXPECT_EQ(fn.subMatch(1, 1), "");
    EXPECT_EQ(fn.subMatch(2, 1), "玩家.移动 ");
    // Case matters for this one: "函数" is not an ASCII word anyway, but the flags are kept.
    EXPECT_FALSE(p.FunctionPattern.options().ignoreCase);
    EXPECT_TRUE(p.FunctionPattern.options().multiline);

    // Requires, case-insensitive.
    MatchSet req = p.RequirePattern.execute("REQUIRE \"角色\"\r\nrequire(\"ui\\\\按钮\")\n-- x");
    // REQUIRE in capitals matches under ignore case. The captured path keeps its doubled backslash
    // exactly as it appears in the script, with no unescaping.
    ASSERT_EQ(req.count(), 2u);
    EXPECT_EQ(req.subMatch(1, 1), "角色");
    EXPECT_EQ(req.subMatch(2, 1), "ui\\\\按钮");

    // Comments: block first, then line comments up to the line feed.
    MatchSet com = p.CommentPattern.execute("a --[[ x\ny --]] b -- tail\r\nc");
    // The block comment is matched whole across its line feed. The line comment stops before the
    // line feed, so the \r of CRLF stays in it.
    ASSERT_EQ(com.count(), 2u);
    EXPECT_EQ(com.value(1), "--[[ x\ny --]]");
    EXPECT_EQ(com.value(2), "-- tail\r");

    // Library header comments start with "--&".
    MatchSet doc = p.DocCommentPattern.execute("--&标准支持库&1.0&说明\n--&[[多\n行--&]]\n-- plain");
    // The plain "--" comment is not taken, while the "--&[[ ... --&]]" block spans two lines.
    ASSERT_EQ(doc.count(), 2u);
    EXPECT_EQ(doc.value(1), "--&标准支持库&1.0&说明");
    EXPECT_EQ(doc.value(2), "--&[[多\n行--&]]");
}

TEST(RegExp, CompletionPattern) {
    // Completion lists are lines of "abbreviation★word"; the prefix picks the lines.
    const std::string list = "cj★创建\nhs★函数\ncjdx★创建对象\nxcj★新创建\n";
    // The prefix is glued into the pattern text. \b stops "xcj" from matching because x is a word
    // character. .* cannot pass a line feed, so each match stays on one line, and the trailing \s
    // eats that line's line feed.
    RegExp re(std::string("\\b") + "cj" + ".*★(.*)\\s", {.ignoreCase = true, .multiline = true});
    ASSERT_TRUE(re.ok());
    MatchSet set = re.execute(list);
    // So only the cj and cjdx lines match, and group 1 is the word after ★.
    ASSERT_EQ(set.count(), 2u);
    EXPECT_EQ(set.subMatch(1, 1), "创建");
    EXPECT_EQ(set.subMatch(2, 1), "创建对象");
}

}  // namespace
}  // namespace qmr
