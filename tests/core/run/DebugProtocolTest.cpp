// The debug channel's messages: every request and event through a line and back, awkward text kept.
#include "run/DebugProtocol.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

/// Text that a line-and-tab protocol could lose: tabs, line breaks, backslashes (also before
/// the letters of an escape), Chinese, a carriage return, an empty field.
const std::string kAwkward[] = {
    "", "a\tb", "一\n二", "\\", "\\t is not a tab", "末尾\\", "\\\\n", "图片 (32×48)", "x\r\ny", "\t\n\\\t",
};

// Each awkward text must escape to a field with no tab and no line break, since those separate
// fields and messages, and must unescape to itself; "a\tb", for one, has to come back with its tab
// although its field holds none.
TEST(DebugProtocol, FieldsEscapeAndComeBack) {
    for (const std::string& text : kAwkward) {
        const std::string field = escapeField(text);
        EXPECT_EQ(field.find('\t'), std::string::npos) << text;
        EXPECT_EQ(field.find('\n'), std::string::npos) << text;
        EXPECT_EQ(unescapeField(field), text) << text;
    }
    // Joining and then splitting keeps an empty middle field and a trailing backslash, so a field
    // ending in "\\" must not swallow the tab that follows it.
    EXPECT_EQ(splitFields(joinFields({"a\tb", "", "c\\"})), (std::vector<std::string>{"a\tb", "", "c\\"}));
    // An escape the protocol does not write is kept as it stands.
    EXPECT_EQ(unescapeField("\\x\\"), "\\x\\");
}

// Each request is encoded to one line whose only '\n' is its last character, and decoding that
// line without the '\n' must give an equal request.
TEST(DebugProtocol, RequestsRoundTrip) {
    using K = DebugRequest::Kind;
    std::vector<DebugRequest> requests;
    // These kinds carry nothing but their id, here 7.
    for (K kind : {K::Go, K::Continue, K::StepOver, K::StepInto, K::StepOut, K::Pause, K::Stack})
        requests.push_back({kind, 7});
    for (const std::string& text : kAwkward) {
        DebugRequest b{K::Break, 1};
        // The brace initialiser fills the breakpoint by position: path, line, a flag (false here),
        // a number (3) and a condition. Awkward text goes into both the path and the condition.
        b.breakpoint = {"子目录/工具" + text + ".lua", 12, false, 3, "分数 > 5 且 名字 == \"" + text + "\""};
        requests.push_back(b);
        DebugRequest u{K::Unbreak, 2};
        // Unbreak sets only path and line. The other breakpoint fields keep their defaults, and
        // those defaults must come back unchanged too.
        u.breakpoint.path = "Game" + text + ".lua";
        u.breakpoint.line = 9;
        requests.push_back(u);
        DebugRequest e{K::Evaluate, 3};
        // Frame -1 is the frame the channel tests use to evaluate between frames, so a negative
        // frame has to survive the trip.
        e.frame = -1;
        e.code = "打印(\"" + text + "\")";
        requests.push_back(e);
        DebugRequest r{K::Reload, 4};
        r.path = "脚本" + text + ".lua";
        requests.push_back(r);
    }
    // Every scope is sent with the same frame, ref and offset. The equality check below then
    // covers each scope with all three set.
    for (VariableScope scope : {VariableScope::Locals, VariableScope::Upvalues, VariableScope::Globals,
                                VariableScope::Table}) {
        DebugRequest v{K::Variables, 5};
        v.scope = scope;
        v.frame = 2;
        v.ref = 17;
        v.offset = 200;
        requests.push_back(v);
    }
    for (const DebugRequest& request : requests) {
        const std::string line = encodeRequest(request);
        // Together with the next check, this means the first '\n' is also the last character, so
        // one request is exactly one line.
        ASSERT_EQ(line.back(), '\n');
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        // decodeRequest takes the line without its terminating '\n'.
        const auto back = decodeRequest(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(*back, request) << line;
    }
}

// Events take the same round trip. Here only the position of the first '\n' is checked, not that
// the line ends in one.
TEST(DebugProtocol, EventsRoundTrip) {
    using K = DebugEvent::Kind;
    // Running is left with its default id, and Done is given id 9.
    std::vector<DebugEvent> events{{K::Running}, {K::Done, 9}};
    for (const std::string& text : kAwkward) {
        // Each stop reason is paired with an awkward path and text.
        for (StopReason reason : {StopReason::Breakpoint, StopReason::Step, StopReason::Pause, StopReason::Error}) {
            DebugEvent s{K::Stopped};
            s.reason = reason;
            s.path = "子目录/工具" + text + ".lua";
            s.line = 3;
            s.text = "Game.lua:3: 错误" + text;
            events.push_back(s);
        }
        DebugEvent f{K::Frame, 4};
        f.index = 1;
        f.path = "Game" + text + ".lua";
        f.line = 20;
        f.name = "玩家.移动" + text;
        events.push_back(f);
        DebugEvent v{K::Variable, 5};
        v.name = "名字" + text;
        v.text = "\"" + text + "\"";
        v.ref = 3;
        events.push_back(v);
        // A "更多…" entry carries only where the rest of a table starts (200), as the channel's lazy
        // table listing sends it.
        DebugEvent more{K::Variable, 5};
        more.name = "更多…";
        more.more = 200;
        events.push_back(more);
        // A Result is sent for both outcomes, and its text may be the empty string.
        for (bool ok : {true, false}) {
            DebugEvent r{K::Result, 6};
            r.ok = ok;
            r.text = text;
            events.push_back(r);
        }
    }
    for (const DebugEvent& event : events) {
        const std::string line = encodeEvent(event);
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        const auto back = decodeEvent(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(back) << line;
        EXPECT_EQ(*back, event) << line;
    }
}

// Each of these requests must fail to decode: a missing id or field, an extra field, an unknown
// kind, a non-numeric id or line, a flag of 2, a negative count, an unknown scope, or an empty
// frame field.
TEST(DebugProtocol, LinesThatAreNoMessageAreRefused) {
    for (const char* line : {"", "go", "go\tx", "go\t1\textra", "launch\t1", "break\t1\tGame.lua\t12\t1\t0",
                             "break\t1\tGame.lua\tzwölf\t1\t0\t", "break\t1\tGame.lua\t12\t2\t0\t",
                             "break\t1\tGame.lua\t12\t1\t-1\t", "vars\t1\teverything\t0\t0\t0", "eval\t1\t\t1+1"})
        EXPECT_FALSE(decodeRequest(line)) << line;
    // These events must fail as well: stopped without its text field, an unknown reason, a result
    // whose flag reads "yes", a non-numeric frame index, and done without an id.
    for (const char* line : {"", "stopped\t0\tbreakpoint\tGame.lua\t3", "stopped\t0\twhy\tGame.lua\t3\t",
                             "result\t1\tyes\t2", "frame\t1\tzero\tGame.lua\t1\tf", "done"})
        EXPECT_FALSE(decodeEvent(line)) << line;
}

TEST(DebugProtocol, BreakpointPlacesAsTheCommandLineWritesThem) {
    struct Case {
        const char* text;
        std::optional<DebugBreakpoint> expected;
    };
    const Case cases[] = {
        {"Game.lua:12", DebugBreakpoint{"Game.lua", 12}},
        {"子目录/工具.lua:3", DebugBreakpoint{"子目录/工具.lua", 3}},
        {"Game.lua:12#3", DebugBreakpoint{"Game.lua", 12, true, 3}},
        {"Game.lua:7 计数 > 5", DebugBreakpoint{"Game.lua", 7, true, 0, "计数 > 5"}},
        {"Game.lua:7#2 a == \"x y\"", DebugBreakpoint{"Game.lua", 7, true, 2, "a == \"x y\""}},
        {"Game.lua", std::nullopt},
        {":12", std::nullopt},
        {"Game.lua:0", std::nullopt},
        {"Game.lua:12x", std::nullopt},
        {"Game.lua:12#0", std::nullopt},
        {"Game.lua:12# ", std::nullopt},
        {"Game.lua:12  ", std::nullopt},
    };
    // An expected nullopt means the text must be refused.
    for (const Case& c : cases) EXPECT_EQ(parseBreakpointPlace(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace qmr
