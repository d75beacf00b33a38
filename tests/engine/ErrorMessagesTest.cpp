// Error messages in Chinese: the table of LuaJIT's message kinds on LuaJIT's real messages,
// the traceback as a call list, the English switch, and messages that are left alone.
#include "dialect/ErrorMessages.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialect/Dialect.h"
#include "kel.h"
#include "CapturedState.h"

namespace {

using kel::ErrorLanguage;
using kel::errorMessageText;

/// The message plain LuaJIT gives for `source` run as the chunk "@Game.lua".
std::string luajitMessage(const std::string& source) {
    // A bare LuaJIT state with only the standard libraries, and none of the engine's setup, so the
    // message is exactly what LuaJIT itself produces.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The '@' prefix makes Lua show the chunk name as a file name, so locations read "Game.lua:N:"
    // as in the expected texts.
    int status = luaL_loadbuffer(L, source.data(), source.size(), "@Game.lua");
    // No message handler is passed to lua_pcall, so the message has no traceback and only the
    // error text is compared.
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    // A snippet that runs without error yields "(no error)", so a case that stops failing shows up
    // as a plain mismatch. The text is copied into a std::string here because the pointer from
    // lua_tostring is only valid while the state lives.
    std::string message = status == 0 ? "(no error)" : lua_tostring(L, -1);
    lua_close(L);
    return message;
}

// Both helpers go through the same errorMessageText entry point and differ only in the language
// passed.
std::string chinese(std::string_view message) { return errorMessageText(message, ErrorLanguage::Chinese); }
std::string english(std::string_view message) { return errorMessageText(message, ErrorLanguage::English); }

/// `count` locals declared in one statement, named a1, a2, ...
std::string manyLocals(int count) {
    std::string source = "local a1";
    for (int i = 2; i <= count; ++i) source += ", a" + std::to_string(i);
    return source + " = 1\n";
}

/// A function defined on line 2 that uses `count` locals of the main chunk.
std::string manyUpvalues(int count) {
    std::string source = manyLocals(count) + "local function f() return a1";
    for (int i = 2; i <= count; ++i) source += " + a" + std::to_string(i);
    return source + " end\n";
}

// One snippet and the exact Chinese text it must produce. The source is a std::string so that
// generated sources such as manyLocals(201) can sit beside literals.
struct Case {
    std::string source;
    const char* expected;
};

// Parser errors come from luaL_loadbuffer failing, so none of these snippets runs. The expected
// texts show LuaJIT keywords such as 'end' and 'function' rendered as dialect keywords, and "near
// '<eof>'" rendered as reaching the end of the file.
TEST(ErrorMessages, TheParsersMessagesReadInChinese) {
    const Case cases[] = {
        {"function f()\n  return 1\n", "Game.lua:3: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）"},
        {"if x then", "Game.lua:1: 缺少 '结束'（到了文件末尾）"},
        {"x = = 1", "Game.lua:1: 这里不该出现 '='"},
        {"local x = 1 then", "Game.lua:1: 这里不该出现 '则'"},
        {"x = 1 +", "Game.lua:1: 语句没有写完就到了文件末尾"},
        {"while true do end end", "Game.lua:1: '结束' 是多余的（这里应该已经是文件末尾）"},
        {"local function 1", "Game.lua:1: 缺少名字（在 '1' 附近）"},
        {"local t = {} t[1 = 2", "Game.lua:1: 缺少 ']'（在 '=' 附近）"},
        {"for i do end", "Game.lua:1: 缺少 '=' 或 'in'（在 '执行' 附近）"},
        {"x = 3x", "Game.lua:1: 数字写得不对（在 '3x' 附近）"},
        {"x = \"abc\ny = 1", "Game.lua:1: 文本没有结束，缺少后引号（在 '\"abc' 附近）"},
        {"x = [[abc", "Game.lua:1: 长文本没有结束，缺少 ']]'（到了文件末尾）"},
        {"--[[ abc", "Game.lua:1: 长注释没有结束，缺少 ']]'（到了文件末尾）"},
        {"x = \"\\q\"", "Game.lua:1: 文本中的转义序列无效（在 '\"' 附近）"},
        {"x = [==x", "Game.lua:1: 长文本的分隔符无效（在 '[==' 附近）"},
        {"break", "Game.lua:1: '停止' 不在循环中"},
        {"goto nowhere", "Game.lua:1: 标签 'nowhere' 没有定义"},
        {"::a:: ::a::", "Game.lua:1: 标签 'a' 重复定义"},
        {"do goto l; local x; ::l:: print(x) end", "Game.lua:1: <goto l> 跳进了局部变量 'x' 的作用域"},
        {"function f() return ... end", "Game.lua:1: '...' 只能用在参数表有 '...' 的函数中（在 '...' 附近）"},
        {"f\n(g)", "Game.lua:2: 语法有歧义：是调用函数还是新的语句？（把 '(' 写在上一行的末尾）（在 '(' 附近）"},
        {"a.b:c = 1", "Game.lua:1: 缺少函数的参数（在 '=' 附近）"},
        {"x, y() = 1", "Game.lua:1: 语法错误（在 '=' 附近）"},
        {"function f(1) end", "Game.lua:1: 这里应该是参数名或 '...'（在 '1' 附近）"},
        {"x = " + std::string(300, '(') + "1", "Game.lua:1: 脚本的嵌套层次太多"},
        {manyLocals(201), "Game.lua:1: 脚本主体的局部变量超过了 200 个"},
        {manyUpvalues(61), "Game.lua:2: 第 2 行的函数的外层局部变量超过了 60 个"},
    };
    for (const Case& c : cases) {
        // The raw LuaJIT message is streamed on failure, so a mismatch shows the input that was
        // translated as well as the wrong output.
        const std::string message = luajitMessage(c.source);
        EXPECT_EQ(chinese(message), c.expected) << message;
        // The English keeps LuaJIT's wording, its keywords in the dialect as always.
        EXPECT_EQ(english(message), kel::dialectMessage(message)) << message;
    }
}

// Runtime errors raised while the chunk runs. They show how the variable kind (global, local,
// field, upvalue, method) and the value type are carried into the Chinese wording. Where the
// expected text has no "Game.lua:1:" prefix, the LuaJIT message itself carried none, because the
// translation keeps whatever location it is given.
TEST(ErrorMessages, TheRuntimesMessagesReadInChinese) {
    const Case cases[] = {
        {"KEL引擎.创建()", "Game.lua:1: 全局变量 'KEL引擎' 是空值，不能取它的成员"},
        {"local t = nil; t.x = 1", "Game.lua:1: 局部变量 't' 是空值，不能取它的成员"},
        {"local t = {}; t.a.b = 1", "Game.lua:1: 字段 'a' 是空值，不能取它的成员"},
        {"local u; function f() return u.x end; f()", "Game.lua:1: 外层局部变量 'u' 是空值，不能取它的成员"},
        {"local t = {} t[1][2] = 3", "Game.lua:1: 要取成员的值是空值，不是表"},
        {"foo()", "Game.lua:1: 全局变量 'foo' 是空值，不能当作函数调用（名字写错了，还是没有定义？）"},
        {"local t = {} t:m()", "Game.lua:1: 方法 'm' 是空值，不能当作函数调用"},
        {"local t = {} t.f()", "Game.lua:1: 字段 'f' 是空值，不能当作函数调用"},
        {"local n = 1; n()", "Game.lua:1: 局部变量 'n' 是数值，不能当作函数调用"},
        {"(nil)()", "Game.lua:1: 要调用的值是空值，不是函数"},
        {"local s = 'a'; return s + 1", "Game.lua:1: 局部变量 's' 是文本，不能做算术运算"},
        {"return -{}", "Game.lua:1: 不能对表做算术运算"},
        {"return {} .. 'x'", "Game.lua:1: 不能把表连接成文本"},
        {"local t = {}; return 'x' .. t.y", "Game.lua:1: 字段 'y' 是空值，不能连接成文本"},
        {"local b = true; return #b", "Game.lua:1: 局部变量 'b' 是逻辑值，不能取长度"},
        {"return #print", "Game.lua:1: 全局变量 'print' 是函数，不能取长度"},
        {"return #(1)", "Game.lua:1: 不能取数值的长度"},
        {"return 1 < 'x'", "Game.lua:1: 不能比较数值和文本的大小"},
        {"return {} < {}", "Game.lua:1: 不能比较两个表的大小"},
        {"local t = {} t[nil] = 1", "Game.lua:1: 表的下标不能是空值"},
        {"local t = {} t[0/0] = 1", "Game.lua:1: 表的下标不能是 NaN（非数）"},
        {"next({}, 'x')", "传给 'next' 的键无效（遍历时给表加了新键？）"},
        {"local function f() return f() + 1 end f()", "Game.lua:1: 栈溢出（函数递归调用太深？）"},
        {"local t = setmetatable({}, {}); getmetatable(t).__index = t; return t.x",
         "Game.lua:1: 取成员时元表的 __index 绕成了圈"},
        {"local t = setmetatable({}, {}); getmetatable(t).__newindex = t; t.x = 1",
         "Game.lua:1: 给成员赋值时元表的 __newindex 绕成了圈"},
        {"local s = 'a' for i = s, 2 do end", "Game.lua:1: '循环首' 的初始值必须是数值"},
        {"local s = {} for i = 1, s do end", "Game.lua:1: '循环首' 的终止值必须是数值"},
        {"local s = {} for i = 1, 2, s do end", "Game.lua:1: '循环首' 的步长必须是数值"},
        {"coroutine.yield()", "Game.lua:1: 协程不能在 C 函数的调用中挂起"},
    };
    for (const Case& c : cases) {
        // Each snippet is run again in a fresh state, so no case can leave globals or metatables
        // behind for the next one.
        const std::string message = luajitMessage(c.source);
        EXPECT_EQ(chinese(message), c.expected) << message;
        EXPECT_EQ(english(message), kel::dialectMessage(message)) << message;
    }
}

// Messages from the standard libraries, the ffi module and string.buffer. Argument errors keep the
// function name and argument number and translate the reason. Where the table does not know the
// reason, such as an operating-system text, it is passed through inside the Chinese frame.
TEST(ErrorMessages, TheLibrariesMessagesReadInChinese) {
    const Case cases[] = {
        {"string.rep()", "Game.lua:1: 调用 'rep' 时第 1 个参数不对（应为文本，却没有给出）"},
        {"math.floor('x')", "Game.lua:1: 调用 'floor' 时第 1 个参数不对（应为数值，却得到文本）"},
        {"setmetatable(1, {})", "Game.lua:1: 调用 'setmetatable' 时第 1 个参数不对（应为表，却得到数值）"},
        {"local t = {rep = string.rep}; t:rep(2)", "Game.lua:1: 调用方法 'rep' 的对象不对（应为文本，却得到表）"},
        {"tostring()", "Game.lua:1: 调用 'tostring' 时第 1 个参数不对（缺少值）"},
        {"select(0, 1)", "Game.lua:1: 调用 'select' 时第 1 个参数不对（下标超出范围）"},
        {"tonumber('1', 99)", "Game.lua:1: 调用 'tonumber' 时第 2 个参数不对（进制超出范围）"},
        {"getfenv(50)", "Game.lua:1: 调用 'getfenv' 时第 1 个参数不对（调用层级无效）"},
        {"string.char(256)", "Game.lua:1: 调用 'char' 时第 1 个参数不对（值无效）"},
        {"collectgarbage('bogus')", "Game.lua:1: 调用 'collectgarbage' 时第 1 个参数不对（选项 'bogus' 无效）"},
        {"string.gsub('a', 'a', true)", "Game.lua:1: 调用 'gsub' 时第 3 个参数不对（应为文本、函数或表）"},
        // A reason the table does not know is kept as it is.
        {"io.lines('/nonexistent')",
         "Game.lua:1: 调用 'lines' 时第 1 个参数不对（/nonexistent: No such file or directory）"},
        {"table.concat({1, {}, 3})", "Game.lua:1: 'concat' 的表中下标 2 的值是表，不能连接"},
        {"table.insert({}, 1, 2, 3)", "Game.lua:1: 调用 'insert' 的参数个数不对"},
        {"table.sort({3, 2, 1, 5, 4, 7, 8, 1, 2, 4, 5}, function(a, b) return true end)",
         "Game.lua:1: 排序用的比较函数无效"},
        {"unpack({}, 1, 1e8)", "Game.lua:1: 要展开的结果太多"},
        {"string.format('%y', 1)", "Game.lua:1: 'format' 不认识格式 '%y'"},
        {"string.find('a', '[a')", "Game.lua:1: 匹配模式写得不对（缺少 ']'）"},
        {"string.find('a', '%')", "Game.lua:1: 匹配模式写得不对（以 '%' 结尾）"},
        {"string.find('a', '(')", "Game.lua:1: 捕获没有结束"},
        {"string.gsub('a', 'a', '%2')", "Game.lua:1: 捕获的序号无效"},
        {"string.find('a', '%b')", "Game.lua:1: 匹配模式中的括号不成对"},
        {"string.find('a', '%f')", "Game.lua:1: 匹配模式中 '%f' 的后面缺少 '['"},
        {"string.gsub('a', '(a)', {a = true})", "Game.lua:1: 替换值无效（是逻辑值）"},
        {"string.dump(print)", "Game.lua:1: 无法导出这个函数"},
        {"assert(false)", "Game.lua:1: 断言失败！"},
        // assert puts a second location before the one load gave.
        {"assert(load(function() return {} end))", "Game.lua:1: Game.lua:1: 读取函数必须返回文本"},
        {"setmetatable(setmetatable({}, {__metatable = 1}), {})", "Game.lua:1: 不能修改受保护的元表"},
        {"setfenv(print, {})", "Game.lua:1: 'setfenv' 不能修改这个对象的环境"},
        {"local f = coroutine.wrap(function() end); f(); f()", "Game.lua:1: 不能恢复已经结束的协程"},
        {"local f = io.tmpfile(); f:close(); f:read()", "Game.lua:1: 文件已经关闭，不能再使用"},
        {"os.time({})", "Game.lua:1: 日期表中缺少字段 'day'"},
        {"jit.opt.start('bogus')", "Game.lua:1: 优化选项 'bogus' 不认识或写得不对"},
        {"dofile('/nonexistent')", "无法打开 /nonexistent：No such file or directory"},
        {"package.path = 'x/?.lua'; package.cpath = ''; require('无此模块')",
         "Game.lua:1: 找不到模块 '无此模块'：\n  package.preload 中没有 '无此模块'\n  没有文件 'x/无此模块.lua'"},
        {"local ffi = require('ffi'); ffi.new('bogus')", "Game.lua:1: 缺少声明说明符（在 'bogus' 附近）"},
        {"local ffi = require('ffi'); ffi.cast('int', {})", "Game.lua:1: 不能把 'table' 转换为 'int'"},
        {"local ffi = require('ffi'); return ffi.new('int')[1]", "Game.lua:1: 'int' 不能用 'number' 取成员"},
        {"local ffi = require('ffi'); return ffi.new('int') .. 'x'", "Game.lua:1: 不能连接 'int' 和 'string'"},
        {"local ffi = require('ffi'); return #ffi.new('int')", "Game.lua:1: 不能取 'int' 的长度"},
        {"local ffi = require('ffi'); return ffi.new('int') + {}", "Game.lua:1: 不能对 'int' 和 'table' 做算术运算"},
        {"local ffi = require('ffi'); return ffi.new('int') < {}", "Game.lua:1: 不能比较 'int' 和 'table'"},
        {"local ffi = require('ffi'); return ffi.new('int')()", "'int' 不能调用"},
        {"local ffi = require('ffi'); return ffi.C.nosuchsym", "Game.lua:1: 缺少符号 'nosuchsym' 的声明"},
        {"local ffi = require('ffi'); ffi.cdef('struct a {int x;}; struct a {int y;};')",
         "Game.lua:1: 不能重复定义 'a'"},
        {"local ffi = require('ffi'); ffi.new('int[1]', 1, 2)", "Game.lua:1: 'int [1]' 的初始值太多"},
        {"local b = require('string.buffer').new(); b:put(b)",
         "Game.lua:1: 调用 'put' 时第 1 个参数不对（不能把缓冲区放进它自己）"},
        {"return require('string.buffer').encode(print)", "不能序列化 'function'"},
        {"return require('string.buffer').decode('\\255')", "缓冲区意外结束"},
    };
    for (const Case& c : cases) {
        const std::string message = luajitMessage(c.source);
        EXPECT_EQ(chinese(message), c.expected) << message;
        // Unlike the parser and runtime tables, English here must equal the raw message exactly,
        // with nothing rewritten.
        EXPECT_EQ(english(message), message);
    }
}

// Messages that no short snippet can trigger cheaply are given as literal text. Their locations
// come from any chunk name, such as "x.lua:9:", to show the prefix is copied rather than assumed
// to be Game.lua.
TEST(ErrorMessages, MessagesNoSnippetProvokesCheaplyReadInChinese) {
    struct Literal { const char* message; const char* expected; };
    const Literal cases[] = {
        {"not enough memory", "内存不足"},
        {"Game.lua:3: C stack overflow", "Game.lua:3: C 栈溢出（函数嵌套调用太深？）"},
        {"Game.lua:1: chunk has too many lines", "Game.lua:1: 脚本的行数太多"},
        {"x.lua:9: function at line 2 has more than 65536 constants", "x.lua:9: 第 2 行的函数的常量超过了 65536 个"},
        {"Game.lua:1: attempt to load chunk with wrong mode", "Game.lua:1: 不能加载这种代码块"},
        {"Game.lua:1: cannot load malformed bytecode", "Game.lua:1: 不能加载损坏的字节码"},
        {"(error object is a table value)", "（错误对象是表，不是文本）"},
        // Loading a required script that does not compile: the inner message is rendered too.
        {"main.lua:1: error loading module '坏' from file './坏.lua':\n\t./坏.lua:2: 'end' expected near '<eof>'",
         "main.lua:1: 加载模块 '坏'（文件 './坏.lua'）时出错：\n  ./坏.lua:2: 缺少 '结束'（到了文件末尾）"},
        // A chunk name that holds a colon and a number keeps its whole location.
        {"[string \"a:1: b\"]:4: attempt to call a nil value", "[string \"a:1: b\"]:4: 要调用的值是空值，不是函数"},
    };
    // The module-loading case checks that the embedded compiler message is translated as well. The
    // tab before it becomes two spaces, as in tracebacks.
    for (const Literal& c : cases) EXPECT_EQ(chinese(c.message), c.expected) << c.message;
    // cases[7] is the module-loading literal, so inserting a case before it shifts this index. In
    // English only the inner keyword changes ('end' becomes '结束'); the outer wording and the tab
    // stay as LuaJIT wrote them.
    EXPECT_EQ(english(cases[7].message),
              "main.lua:1: error loading module '坏' from file './坏.lua':\n\t./坏.lua:2: '结束' expected near '<eof>'");
}

// These texts must come back unchanged in both languages. They include a script's own error()
// strings, some of which contain words that look like LuaJIT's ('end', 'break'), very long
// messages, text built to match many partial patterns, the empty string, a lone quote, a bare ":1:
// ", and a Chinese message that contains a colon.
TEST(ErrorMessages, AScriptsOwnMessagesAreLeftAlone) {
    const std::string messages[] = {
        luajitMessage("error('出错了')"),
        luajitMessage("error('x')"),
        luajitMessage("error('the end is near \\'end\\'')"),
        luajitMessage("error('no loop to break, really', 0)"),
        "Game.lua:3: " + std::string(20000, 'x'),
        "Game.lua:3: attempt to index global '" + std::string(9000, 'y') + "' (a nil value)",
        // Many places where a slot could end, within the length LuaJIT's messages may have.
        [] {
            // Builds "Game.lua:1: '" followed by 600 copies of a 21-character fragment full of
            // quotes, "near" and "(", then a closing quote: about 12,600 bytes. It gives a matcher
            // many candidate points where a slot could end, and no kind may accept the result.
            std::string m = "Game.lua:1: '";
            for (int i = 0; i < 600; ++i) m += "' has no ' near 'x' (";
            return m + "'";
        }(),
        "",
        "'",
        ":1: ",
        "画矩形: 参数 3（宽）应为数值，实际是 nil",
    };
    for (const std::string& m : messages) {
        // Both the Chinese and the English paths must act as the identity here, so an over-eager
        // match in either one would fail this test.
        EXPECT_EQ(chinese(m), m);
        EXPECT_EQ(english(m), m);
    }
}

// Each entry of the kind table is used as its own input. Its English template is filled in, then
// findErrorKind must return that entry's own index, so no earlier or more general kind may claim a
// message meant for a later one.
TEST(ErrorMessages, EveryKindOfTheTableIsReachedAndRead) {
    // Each slot filled with a value that no more specific kind takes.
    const std::pair<std::string_view, std::string_view> samples[] = {
        {"{type}", "table"},     {"{tname}", "number"}, {"{kind}", "field"}, {"{what}", "upvalues"},
        {"{n}", "12"},           {"{name}", "甲"},      {"{token}", "="},    {"{near}", "x"},
        {"{text}", "value expected"}, {"{lines}", "\n\tno file 'a.lua'"},
    };
    const auto kinds = kel::errorKinds();
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        std::string message(kinds[k].english);
        // Every occurrence of each slot is replaced. The next search starts after the inserted
        // value, so a value is never searched again for slot text. Example: "{n}" becomes "12",
        // and "{name}" becomes "甲".
        for (const auto& [slot, value] : samples)
            for (std::size_t at = message.find(slot); at != std::string::npos; at = message.find(slot, at + value.size()))
                message.replace(at, slot.size(), value);
        // The cast matches findErrorKind's int result against the size_t loop index. A mismatch
        // prints the filled message so the shadowing kind can be found.
        EXPECT_EQ(kel::findErrorKind(message), static_cast<int>(k)) << message;
        const std::string shown = chinese("Game.lua:7: " + message);
        // The location prefix must come through unchanged, and the line after it requires that the
        // text actually changed, so every kind has a Chinese rendering.
        EXPECT_TRUE(shown.starts_with("Game.lua:7: ")) << shown;
        EXPECT_NE(shown, "Game.lua:7: " + message);
        // Each shown text must contain no '%' followed by a digit from 1 to 9. Any such sequence
        // would be a positional marker in the Chinese template that was never filled.
        for (char digit = '1'; digit <= '9'; ++digit) EXPECT_EQ(shown.find({'%', digit}), std::string::npos) << shown;
        // The English path for each kind must agree with dialectMessage on the bare message once
        // the location is put back in front.
        EXPECT_EQ(english("Game.lua:7: " + message), "Game.lua:7: " + kel::dialectMessage(message));
    }
}

// A full traceback as the engine's handler would give it. It includes LuaJIT's "\t..." elision and
// two frames that point only at addresses, a "[C]: at" frame and a "[builtin#21]: at" frame.
TEST(ErrorMessages, TheTracebackBecomesAShortCallList) {
    const std::string message =
        "Game.lua:2: attempt to call global 'f' (a nil value)\n"
        "stack traceback:\n"
        "\t[C]: in function 'error'\n"
        "\tGame.lua:2: in function 'c'\n"
        "\tGame.lua:5: in function <Game.lua:4>\n"
        "\t...\n"
        "\tGame.lua:8: in main chunk\n"
        "\t[C]: at 0x55d0c0c2d8a0\n"
        "\t[builtin#21]: at 0x55d0c0c2d8b0";
    // The expected list shows the translation rules. Each tab becomes two spaces, "..." becomes
    // "……", and "in function <Game.lua:4>" becomes a phrase naming where the function was defined.
    // The two address-only frames are dropped completely.
    EXPECT_EQ(chinese(message),
              "Game.lua:2: 全局变量 'f' 是空值，不能当作函数调用（名字写错了，还是没有定义？）\n"
              "调用经过：\n"
              "  [C]: 在函数 'error' 中\n"
              "  Game.lua:2: 在函数 'c' 中\n"
              "  Game.lua:5: 在 Game.lua:4 定义的函数中\n"
              "  ……\n"
              "  Game.lua:8: 在脚本主体中");
    // English leaves the traceback, including the address frames, exactly as LuaJIT produced it.
    EXPECT_EQ(english(message), message);
    // A script's own message keeps its text; the traceback after it is still a call list.
    EXPECT_EQ(chinese("Game.lua:2: 出错\nstack traceback:\n\tGame.lua:2: in main chunk"),
              "Game.lua:2: 出错\n调用经过：\n  Game.lua:2: 在脚本主体中");
}

/// Runs `source` as "@Game.lua" in an engine state and returns its output lines.
std::vector<std::string> engineLines(const std::string& source, int language) {
    // A captured engine state named "@Game.lua", so its locations match the plain LuaJIT messages
    // above. Kel_seterrors sets the language before the source runs, because the language applies
    // to errors raised during run.
    qmr::test::CapturedState state("@Game.lua");
    Kel_seterrors(state.L, language);
    state.run(source);
    return state.lines;
}

// string.gsub calls its replacement function from C, so LuaJIT has no call-site name for that
// frame. These cases expect the engine to supply a name from the global variable or the global
// table field that holds the function, and to keep the "defined at" form where no such name
// exists.
TEST(ErrorMessages, TheCallListNamesAFunctionByTheGlobalHoldingIt) {
    // Called from C (as the frame loop calls 更新游戏), LuaJIT knows a function only by its place.
    struct Case {
        // what labels the case in failure output, and english is the matching frame line when the
        // state is set to English.
        const char* what;
        const char* source;
        const char* chinese;  ///< the frame of the failing function in the call list
        const char* english;
    };
    // In the fourth case 造 returns a new closure each time from the same place, and that closure
    // also recurses through gsub. Two functions share one place, so the expected frame falls back
    // to the place. In the last case, a direct Lua call, LuaJIT's own name '近' is kept even for a
    // local function.
    const Case cases[] = {
        {"a global", "函数 更新游戏() error('坏') 结束\nstring.gsub('a', 'a', 更新游戏)",
         "0|  Game.lua:1: 在函数 '更新游戏' 中", "0|\tGame.lua:1: in function '更新游戏'"},
        {"a field of a global table", "玩家 = {}\n函数 玩家.移动() error('坏') 结束\nstring.gsub('a', 'a', 玩家.移动)",
         "0|  Game.lua:2: 在函数 '玩家.移动' 中", "0|\tGame.lua:2: in function '玩家.移动'"},
        {"a local function keeps its place", "局部 函数 私有() error('坏') 结束\nstring.gsub('a', 'a', 私有)",
         "0|  Game.lua:1: 在 Game.lua:1 定义的函数中", "0|\tGame.lua:1: in function <Game.lua:1>"},
        {"one place, two functions: the place stays",
         "函数 造() 返回 函数(深) 如果 深 == 真 则 error('坏') 结束 string.gsub('a', 'a', 函数() 造()(真) 结束) 结束 结束\n"
         "甲 = 造()\nstring.gsub('a', 'a', 甲)",
         "0|  Game.lua:1: 在 Game.lua:1 定义的函数中", "0|\tGame.lua:1: in function <Game.lua:1>"},
        {"called by Lua, LuaJIT's own name", "局部 函数 近() error('坏') 结束\n近()",
         "0|  Game.lua:1: 在函数 '近' 中", "0|\tGame.lua:1: in function '近'"},
    };
    for (const Case& c : cases) {
        const auto chineseLines = engineLines(c.source, KEL_ERRORS_CHINESE);
        // std::find looks for the exact frame line anywhere in the output, so other frames and the
        // error line itself do not matter.
        EXPECT_NE(std::find(chineseLines.begin(), chineseLines.end(), c.chinese), chineseLines.end())
            << c.what << "\n" << ::testing::PrintToString(chineseLines);
        const auto englishLines = engineLines(c.source, KEL_ERRORS_ENGLISH);
        EXPECT_NE(std::find(englishLines.begin(), englishLines.end(), c.english), englishLines.end())
            << c.what << "\n" << ::testing::PrintToString(englishLines);
    }
}

TEST(ErrorMessages, TheEngineShowsItsErrorsInTheChosenLanguage) {
    const std::string threeLevels = "局部 函数 c() KEL引擎.创建() 结束\n"
                                    "局部 函数 b() c() 结束\n"
                                    "函数 a() b() 结束\n"
                                    "a()\n";
    // c and b are local functions, but Lua call sites name them, so each frame gets a name. The
    // error line and every call-list line are compared in full and in order.
    EXPECT_EQ(engineLines(threeLevels, KEL_ERRORS_CHINESE),
              (std::vector<std::string>{"4|Game.lua:1: 全局变量 'KEL引擎' 是空值，不能取它的成员", "0|调用经过：",
                                        "0|  Game.lua:1: 在函数 'c' 中", "0|  Game.lua:2: 在函数 'b' 中",
                                        "0|  Game.lua:3: 在函数 'a' 中", "0|  Game.lua:4: 在脚本主体中"}));
    const auto original = engineLines(threeLevels, KEL_ERRORS_ENGLISH);
    // ASSERT stops the test here if fewer than three lines came out, so the indexing below never
    // reads past the end of the vector.
    ASSERT_GE(original.size(), 3u);
    EXPECT_EQ(original[0], "4|Game.lua:1: attempt to index global 'KEL引擎' (a nil value)");
    EXPECT_EQ(original[1], "0|stack traceback:");
    EXPECT_EQ(original[2], "0|\tGame.lua:1: in function 'c'");
    // A syntax error, reported as the load finds it.
    EXPECT_EQ(engineLines("函数 f()\n", KEL_ERRORS_CHINESE),
              std::vector<std::string>{"4|Game.lua:2: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）"});
    // English keeps LuaJIT's wording but still shows the dialect keywords, matching what
    // dialectMessage gives for the raw message.
    EXPECT_EQ(engineLines("函数 f()\n", KEL_ERRORS_ENGLISH),
              std::vector<std::string>{"4|Game.lua:2: '结束' expected (to close '函数' at line 1) near '<eof>'"});
    // error() keeps the script's words.
    EXPECT_EQ(engineLines("error('坏了')", KEL_ERRORS_CHINESE).at(0), "4|Game.lua:1: 坏了");
}

TEST(ErrorMessages, TheEnvironmentChoosesTheDefault) {
    const std::string source = "局部 t\nt.x = 1\n";
    ::setenv("QMR_ERRORS", "en", 1);
    // With "en" set, the environment choice gives English, while the explicit Chinese choice on
    // the next line still wins.
    EXPECT_EQ(engineLines(source, KEL_ERRORS_ENVIRONMENT).at(0), "4|Game.lua:2: attempt to index local 't' (a nil value)");
    EXPECT_EQ(engineLines(source, KEL_ERRORS_CHINESE).at(0), "4|Game.lua:2: 局部变量 't' 是空值，不能取它的成员");
    ::setenv("QMR_ERRORS", "zh", 1);
    // "zh" and an unset variable both give Chinese, so Chinese is the default. The variable is
    // removed before the last checks so later tests in the process start with the default.
    EXPECT_EQ(engineLines(source, KEL_ERRORS_ENVIRONMENT).at(0), "4|Game.lua:2: 局部变量 't' 是空值，不能取它的成员");
    ::unsetenv("QMR_ERRORS");
    EXPECT_EQ(engineLines(source, KEL_ERRORS_ENVIRONMENT).at(0), "4|Game.lua:2: 局部变量 't' 是空值，不能取它的成员");
    // An explicit English choice still gives English after the variable is gone, so the
    // environment only affects KEL_ERRORS_ENVIRONMENT.
    EXPECT_EQ(engineLines(source, KEL_ERRORS_ENGLISH).at(0), "4|Game.lua:2: attempt to index local 't' (a nil value)");
}

}  // namespace
