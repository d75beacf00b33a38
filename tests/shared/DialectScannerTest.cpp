// The dialect's token scanner: token boundaries as LuaJIT reads them, and resuming at line breaks.
#include "shared/DialectScanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/DialectLexer.h"

namespace qmr {
namespace {

char letterOf(TokenKind kind) {
    switch (kind) {
        case TokenKind::Name: return 'N';
        case TokenKind::Number: return '9';
        case TokenKind::Operator: return 'O';
        case TokenKind::String: return 'S';
        case TokenKind::LongString: return 'L';
        case TokenKind::LineComment: return 'C';
        case TokenKind::LongComment: return 'B';
    }
    return '?';
}

/// The tokens of `text` as "N[name] O[=] ...", a string cut off by a line break marked "!".
std::string tokens(std::string_view text, ScanState state = ScanState::textStart()) {
    DialectScanner scanner(text, state);
    Token token{};
    std::string out;
    while (scanner.next(token)) {
        if (!out.empty()) out += ' ';
        out += letterOf(token.kind);
        out += '[' + std::string(text.substr(token.begin, token.end - token.begin)) + ']';
        if (token.kind == TokenKind::String && scanner.stringCutOff()) out += '!';
    }
    return out;
}

/// One letter per byte: the kind of the token that holds it, "." for blanks.
std::string kinds(std::string_view text, ScanState start, ScanState* end) {
    std::string out(text.size(), '.');
    DialectScanner scanner(text, start);
    Token token{};
    while (scanner.next(token))
        for (std::size_t i = token.begin; i < token.end; ++i) out[i] = letterOf(token.kind);
    if (end) *end = scanner.state();
    return out;
}

TEST(DialectScanner, Tokens) {
    struct Case { const char* what; std::string text; std::string tokens; };
    const Case cases[] = {
        {"names and blanks", "局部 甲_1\t\v\f结束了", "N[局部] N[甲_1] N[结束了]"},
        {"operators as Lua groups them", "a==b~=c<=d>=e...f..g::h#-", 
         "N[a] O[==] N[b] O[~=] N[c] O[<=] N[d] O[>=] N[e] O[...] N[f] O[..] N[g] O[::] N[h] O[#] O[-]"},
        {"a sign follows only the exponent letter of the number's base",
         "1e-5 0x1p+3 0x1e+1 1p+2", "9[1e-5] 9[0x1p+3] 9[0x1e] O[+] 9[1] 9[1p] O[+] 9[2]"},
        {"numbers swallow name bytes and dots", "1则 3..4 .5e+1 a..5", "9[1则] 9[3..4] 9[.5e+1] N[a] O[..] 9[5]"},
        {"quoted strings", R"(s='a\'b' "c\\" "d'e")", R"(N[s] O[=] S['a\'b'] S["c\\"] S["d'e"])"},
        {"an unfinished string ends before the line break", "\"未完\n结束 'x'", "S[\"未完]! N[结束] S['x']"},
        {"an escaped line break stays in the string", "\"a\\\n结束\" 结束", "S[\"a\\\n结束\"] N[结束]"},
        {"LF CR after a backslash is one break", "\"a\\\n\r结束\" 结束", "S[\"a\\\n\r结束\"] N[结束]"},
        {"CR LF after a backslash is one break", "\"a\\\r\n结束\" 结束", "S[\"a\\\r\n结束\"] N[结束]"},
        {"but not LF LF", "\"a\\\n\n结束\" 结束", "S[\"a\\\n]! N[结束] S[\" 结束]"},
        {"\\z skips blanks and line breaks", "'a\\z \n\n  b' 结束", "S['a\\z \n\n  b'] N[结束]"},
        {"long strings", "[[x]] [==[ ]] ]=] ]==] [=", "L[[[x]]] L[[==[ ]] ]=] ]==]] O[[] O[=]"},
        {"a closing bracket inside a wrong one", "[=[ ]==]=]", "L[[=[ ]==]=]]"},
        {"comments", "a--[[ x ]]b -- 行\n--[==x\nc", "N[a] B[--[[ x ]]] N[b] C[-- 行] C[--[==x] N[c]"},
        {"unclosed long constructs run to the end", "--[=[ x ]] ", "B[--[=[ x ]] ]"},
        {"a first line starting with # is skipped", "#!/bin/墨羽 [[\n结束", "C[#!/bin/墨羽 [[] N[结束]"},
        {"after a byte-order mark too", "\xEF\xBB\xBF#x\n结束", "C[#x] N[结束]"},
        {"a byte-order mark alone is skipped", "\xEF\xBB\xBF结束", "N[结束]"},
        {"# elsewhere is an operator", "\n#x", "O[#] N[x]"},
        {"stray bytes are operators", std::string("a\0@$", 4), std::string("N[a] O[\0] O[@] O[$]", 19)},
        {"nothing but blanks", " \r\n\t", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(tokens(c.text), c.tokens) << c.what;
    EXPECT_EQ(tokens("#x", ScanState()), "O[#] N[x]");
}

TEST(DialectScanner, LinesResumeWhereTheWholeTextWould) {
    // Each text scanned whole and line by line (states carried over) gives every byte
    // the same kind, and the state after the last line is what the whole text leaves open.
    const std::string texts[] = {
        "s = \"a\\\n结束\" 结束\n",                       // a backslash continues the string
        "s = \"a\\\n\r结束\" 结束\n",                     // LF CR after a backslash: one break
        "s = \"a\\\r\n结束\" 结束\r\n",
        "s = \"a\\\r结束\" 结束\r",                        // CR alone ends a line
        "s = \"a\\\n\n结束\" 结束\n",                     // the second LF ends the string
        "s = 'a\\z\n\n   \r\n 结束' 结束\n",              // \z skips whole blank lines
        "s = 'a\\z  \n  x\n结束' 结束\n",
        "x = [==[\n]]\n]=]\n]==] 如果\n--[[\n结束\n]] 结束",
        "--[=[ a\r\n]] b\r]=] c \"d\\\n",                 // ends inside a string
        "#! [[\n结束 [[\n",                               // the header is the first line only
    };
    for (const std::string& text : texts) {
        ScanState wholeEnd;
        const std::string whole = kinds(text, ScanState::textStart(), &wholeEnd);
        std::string pieces;
        ScanState state = ScanState::textStart();
        for (std::size_t from = 0; from < text.size();) {
            const std::size_t to = lineEndAt(text, from);
            pieces += kinds(std::string_view(text).substr(from, to - from), state, &state);
            from = to;
        }
        EXPECT_EQ(pieces, whole) << text;
        EXPECT_EQ(state, wholeEnd) << text;
    }
}

TEST(DialectScanner, StatesSurviveTheirBits) {
    const ScanState states[] = {
        ScanState(), ScanState::textStart(), ScanState::longString(0), ScanState::longComment(7),
        ScanState::longString(ScanState::kMaxLevel), ScanState::quoted('"', ScanState::Escape::AfterLF),
        ScanState::quoted('\'', ScanState::Escape::SkipSpace),
    };
    for (const ScanState& s : states) EXPECT_EQ(ScanState::fromBits(s.bits()), s) << s.bits();
    EXPECT_EQ(ScanState::longComment(7).level(), 7u);
    EXPECT_EQ(ScanState::quoted('\'', ScanState::Escape::SkipSpace).quote(), '\'');
    // Line states that no scanner wrote (a damaged or foreign value) read as plain code.
    for (std::uint32_t bits : {14u, 15u, 0x13u, 0xFFFFFFF3u}) EXPECT_TRUE(ScanState::fromBits(bits).isCode()) << bits;
}

}  // namespace
}  // namespace qmr
