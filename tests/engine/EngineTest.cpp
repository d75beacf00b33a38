// libkel through its C interface: the dialect in a real state, loaders, errors, compressor.
#include "kel.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstring>
#include <random>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace {

/// A fresh engine state, closed at the end of the scope.
struct State {
    // The state is made as the member is initialised and given the engine's libraries in the
    // constructor; each State is independent, so cases never share globals.
    lua_State* L = Kel_newstate();
    State() { Kel_openlibs(L); }
    ~State() { Kel_close(L); }

    /// Loads and runs `source`; its first result as text, or "error: " + message.
    std::string run(std::string_view source, const char* chunkname = "@game.lua") {
        // The stack top is saved and restored at the end, so the message or result left by this
        // run never piles up across runs.
        const int top = lua_gettop(L);
        std::string result;
        // A load error and a runtime error both leave one value on top; an error value that is not
        // a string shows as "?".
        if (Kel_loadbuffer(L, source.data(), source.size(), chunkname) != 0 ||
            Kel_pcall(L, 0, 1, 0) != 0) {
            result = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
        } else {
            // A nil result reads "nil", and a number comes back as its text through
            // luaL_checkstring, which is how numeric cases compare.
            result = lua_isnil(L, -1) ? "nil" : luaL_checkstring(L, -1);
        }
        lua_settop(L, top);
        return result;
    }
};

TEST(Engine, VersionAndColour) {
    EXPECT_STREQ(KelFileVersion(), "2.2.0.0");
    // Kel_110 puts its first argument in the top byte and the fourth in the lowest: (0, 1, 2, 3)
    // gives 0x010203, and (255, 255, 255, 255) gives 0xFFFFFFFF, which as int is -1.
    EXPECT_EQ(Kel_110(255, 255, 255, 255), -1);
    EXPECT_EQ(Kel_110(255, 240, 240, 240), static_cast<int>(0xFFF0F0F0u));
    EXPECT_EQ(Kel_110(0, 0, 0, 0), 0);
    EXPECT_EQ(Kel_110(0, 1, 2, 3), 0x010203);
    EXPECT_EQ(Kel_110(128, 0, 0, 0), static_cast<int>(0x80000000u));
    EXPECT_EQ(Kel_110(256 + 1, 0, 0, 0), 0x01000000);  // each part is taken modulo 256
}

TEST(Engine, DialectProgramsBehaveLikeTheirLuaTwins) {
    struct Case { const char* what; const char* dialect; const char* lua; const char* expected; };
    // Each dialect program has a hand-written Lua twin; both run in fresh states of the same
    // engine and must give the same text, so plain Lua keeps working beside the dialect and
    // identifiers such as 计数器 stay ordinary names.
    const Case cases[] = {
        {"numeric for and while",
         "局部 s = 0 循环首 i = 1, 10 执行 s = s + i 结束 局部 j = 0 判断首 j < 3 执行 j = j + 1 结束 返回 s .. ',' .. j",
         "local s = 0 for i = 1, 10 do s = s + i end local j = 0 while j < 3 do j = j + 1 end return s .. ',' .. j",
         "55,3"},
        {"generic for, repeat and break",
         "局部 t = {} 循环首 _, v in ipairs({3, 1, 2}) 执行 t[#t + 1] = v 如果 v == 1 则 停止 结束 结束 局部 n = 0 重复 n = n + 1 直到 n >= 4 返回 table.concat(t, '-') .. '/' .. n",
         "local t = {} for _, v in ipairs({3, 1, 2}) do t[#t + 1] = v if v == 1 then break end end local n = 0 repeat n = n + 1 until n >= 4 return table.concat(t, '-') .. '/' .. n",
         "3-1/4"},
        {"closures",
         "局部 函数 计数器() 局部 n = 0 返回 函数() n = n + 1 返回 n 结束 结束 局部 c = 计数器() c() c() 返回 tostring(c())",
         "local function counter() local n = 0 return function() n = n + 1 return n end end local c = counter() c() c() return tostring(c())",
         "3"},
        {"varargs",
         "局部 函数 和(...) 局部 s = 0 循环首 _, v in ipairs({...}) 执行 s = s + v 结束 返回 select('#', ...), s 结束 局部 a, b = 和(1, 2, 3) 返回 a .. ':' .. b",
         "local function sum(...) local s = 0 for _, v in ipairs({...}) do s = s + v end return select('#', ...), s end local a, b = sum(1, 2, 3) return a .. ':' .. b",
         "3:6"},
        {"metatables",
         "局部 向量 = {} 向量.__index = 向量 向量.__add = 函数(a, b) 返回 setmetatable({x = a.x + b.x}, 向量) 结束 函数 向量:长度() 返回 self.x 结束 局部 v = setmetatable({x = 2}, 向量) + setmetatable({x = 5}, 向量) 返回 tostring(v:长度())",
         "local V = {} V.__index = V V.__add = function(a, b) return setmetatable({x = a.x + b.x}, V) end function V:len() return self.x end local v = setmetatable({x = 2}, V) + setmetatable({x = 5}, V) return tostring(v:len())",
         "7"},
        {"string methods",
         "局部 s = '玩家:100' 局部 名, 分 = s:match('(.-):(%d+)') 返回 名 .. (分 + 1) .. ('ab'):upper() .. ('x'):rep(3)",
         "local s = '玩家:100' local name, score = s:match('(.-):(%d+)') return name .. (score + 1) .. ('ab'):upper() .. ('x'):rep(3)",
         "玩家101ABxxx"},
        {"pcall",
         "局部 ok, e = pcall(函数() error({代码 = 7}) 结束) 返回 tostring(ok) .. e.代码",
         "local ok, e = pcall(function() error({code = 7}) end) return tostring(ok) .. e.code",
         "false7"},
        {"coroutines",
         "局部 co = coroutine.wrap(函数(a) 局部 b = coroutine.yield(a + 1) 返回 b * 2 结束) 返回 co(1) .. ',' .. co(10)",
         "local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end) return co(1) .. ',' .. co(10)",
         "2,20"},
        {"multiple assignment and swap",
         "局部 a, b, c = 1, 2 a, b = b, a 返回 a .. b .. tostring(c)",
         "local a, b, c = 1, 2 a, b = b, a return a .. b .. tostring(c)",
         "21nil"},
        {"booleans and nil",
         "局部 x = 空 返回 tostring(真 且 假 或 x == 空)",
         "local x = nil return tostring(true and false or x == nil)",
         "true"},
    };
    for (const auto& c : cases) {
        State dialect, lua;
        EXPECT_EQ(dialect.run(c.dialect), c.expected) << c.what;
        EXPECT_EQ(lua.run(c.lua), c.expected) << c.what << " (plain Lua)";
    }
}

TEST(Engine, StringsEndWhereLuaJitEndsThem) {
    // What the translator leaves alone is what LuaJIT reads as a string or skips.
    struct Case { const char* what; std::string source; const char* expected; };
    // LuaJIT's own results confirm the translator's reading: the long string drops its first line
    // break, leaving "]] 结束 ", and 0x1e+1 is 30 + 1 = 31.
    const Case cases[] = {
        {"an escaped line break", "局部 s = \"a\\\n结束\" 返回 s", "a\n结束"},
        {"LF CR after a backslash", "局部 s = \"a\\\n\r结束\" 返回 s", "a\n结束"},
        {"\\z over blank lines", "局部 s = 'a\\z\n\n   结束' 返回 s", "a结束"},
        {"a long string", "局部 t = [==[\n]] 结束 ]==] 返回 t", "]] 结束 "},
        {"a first line starting with #", "#!/bin/墨羽 [[\n返回 '首行'", "首行"},
        {"a sign after a hexadecimal e", "返回 0x1e+1", "31"},
    };
    State state;
    for (const auto& c : cases) EXPECT_EQ(state.run(c.source), c.expected) << c.what;
}

TEST(Engine, ErrorsShowTheUsersLineAndDialectWords) {
    struct Case { const char* source; const char* chinese; const char* english; };
    const Case cases[] = {
        {"函数 f()\n  返回 1\n", "error: game.lua:3: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）",
         "error: game.lua:3: '结束' expected (to close '函数' at line 1) near '<eof>'"},
        {"局部 x = 1\n局部 y = 2 则\n", "error: game.lua:2: 这里不该出现 '则'",
         "error: game.lua:2: unexpected symbol near '则'"},
        {"\n\nprint(\"abc)\n", "error: game.lua:3: 文本没有结束，缺少后引号（在 '\"abc)' 附近）",
         "error: game.lua:3: unfinished string near '\"abc)'"},
        {"如果 真 则\r\n  局部 a = 1\r\n否则 a = \r\n结束\r\n", "error: game.lua:4: 这里不该出现 '结束'",
         "error: game.lua:4: unexpected symbol near '结束'"},
        {"t.结束 = 1", "error: game.lua:1: 缺少名字（在 '结束' 附近）", "error: game.lua:1: '<name>' expected near '结束'"},
        {"局部 t = 空\nt.x = 1", "error: game.lua:2: 局部变量 't' 是空值，不能取它的成员",
         "error: game.lua:2: attempt to index local 't' (a nil value)"},
        {"error('失败 了')", "error: game.lua:1: 失败 了", "error: game.lua:1: 失败 了"},
    };
    for (const auto& c : cases) {
        State s;
        EXPECT_EQ(s.run(c.source), c.chinese) << c.source;
        Kel_seterrors(s.L, KEL_ERRORS_ENGLISH);
        EXPECT_EQ(s.run(c.source), c.english) << c.source;
    }
}

TEST(Engine, ScriptFilesInGbkAndUtf8) {
    qmr::test::TempProgramFolder dir;
    const std::string source = "局部 名字 = \"墨羽\"\n函数 问候(人)\n  返回 \"你好，\" .. 人\n结束\n返回 问候(名字)\n";
    // The same source goes in as GBK, as UTF-8 and as UTF-8 after a byte-order mark; each file
    // must load and give the same greeting.
    dir.write("gbk.lua", qmr::utf8ToGbk(source));
    dir.write("utf8.lua", source);
    dir.write("bom.lua", "\xEF\xBB\xBF" + source);
    dir.write("shebang.lua", "#!/usr/bin/env quillmoor\n" + qmr::utf8ToGbk(source) + "x =");
    for (const char* name : {"gbk.lua", "utf8.lua", "bom.lua"}) {
        State s;
        ASSERT_EQ(Kel_loadfile(s.L, dir.file(name).c_str()), 0) << name << ": " << lua_tostring(s.L, -1);
        ASSERT_EQ(Kel_pcall(s.L, 0, 1, 0), 0);
        EXPECT_STREQ(lua_tostring(s.L, -1), "你好，墨羽") << name;
    }
    // The "#" line is skipped but still counted.
    State s;
    ASSERT_NE(Kel_loadfile(s.L, dir.file("shebang.lua").c_str()), 0);
    EXPECT_EQ(std::string(lua_tostring(s.L, -1)), dir.file("shebang.lua") + ":7: 'x' 是多余的（这里应该已经是文件末尾）");
    // A file that is not there.
    lua_settop(s.L, 0);
    EXPECT_NE(Kel_loadfile(s.L, dir.file("none.lua").c_str()), 0);
    EXPECT_EQ(std::string(lua_tostring(s.L, -1)), "无法打开 " + dir.file("none.lua") + "：没有那个文件或目录");
}

TEST(Engine, TheStatesOwnLoadersReadTheDialect) {
    qmr::test::TempProgramFolder dir;
    dir.write("模块.lua", qmr::utf8ToGbk("局部 M = {}\n函数 M.加(a, b) 返回 a + b 结束\n返回 M\n"));
    dir.write("子/工具.lua", "返回 { 名 = '工具' }\n");
    dir.write("坏.lua", "函数 f()\n");
    dir.write("运行.lua", "返回 (...) 或 '无参数'\n");
    State s;
    // "?" in package.path stands for the module name, with dots becoming folders, as 子.工具 shows.
    const std::string path = dir.path() + "?.lua";
    const std::string setPath = "package.path = '" + path + "' 返回 '1'";
    ASSERT_EQ(s.run(setPath), "1");
    struct Case { std::string source; std::string expected; };
    // Messages from these in-game loaders keep LuaJIT's English wording with dialect words, unlike
    // the Chinese ones Kel_loadbuffer gives the host; the first case fails to compile, so
    // loadstring's first result is nil, and 片段 names the chunk in [string "片段"].
    const Case cases[] = {
        {"返回 loadstring('返回 1 + 1 结束x')", "nil"},
        {"返回 tostring(loadstring('如果 真 则 返回 7 结束')())", "7"},
        {"局部 f, e = loadstring('如果 真 则', '片段') 返回 e", "[string \"片段\"]:1: '结束' expected near '<eof>'"},
        {"局部 parts = {'返回 ', '\"读', '取\" '} 局部 i = 0 返回 load(函数() i = i + 1 返回 parts[i] 结束)()", "读取"},
        {"返回 load('返回 真 且 \"字符串载入\"')()", "字符串载入"},
        {"返回 tostring(require('模块').加(2, 3))", "5"},
        {"返回 require('子.工具').名", "工具"},
        {"返回 tostring(require('模块') == require('模块'))", "true"},
        {"局部 ok, e = pcall(require, '坏') 返回 tostring(e):match(\"'结束' expected\") 或 e", "'结束' expected"},
        {"局部 ok, e = pcall(require, '无此模块') 返回 tostring(e):match('no file') 或 e", "no file"},
        {"返回 dofile('" + dir.file("运行.lua") + "')", "无参数"},
        {"返回 loadfile('" + dir.file("运行.lua") + "')('参数')", "参数"},
        {"局部 f, e = loadfile('" + dir.file("坏.lua") + "') 返回 e", dir.file("坏.lua") + ":2: '结束' expected (to close '函数' at line 1) near '<eof>'"},
    };
    // All cases share one state and run in order, so require hands back the table it already
    // loaded and the equality case holds.
    for (const auto& c : cases) EXPECT_EQ(s.run(c.source), c.expected) << c.source;
}

TEST(Engine, TracebackHandler) {
    State s;
    const char* source = "函数 内层() error('出错') 结束\n函数 外层() 内层() 结束\n外层()\n";
    // The handler is pushed first, at index 1 below the chunk, which is why Kel_pcall gets 1 as
    // its error function.
    Kel_pushtraceback(s.L);
    ASSERT_EQ(Kel_loadbuffer(s.L, source, std::strlen(source), "@main.lua"), 0);
    ASSERT_NE(Kel_pcall(s.L, 0, 0, 1), 0);
    const std::string message = lua_tostring(s.L, -1);
    EXPECT_EQ(message.rfind("main.lua:1: 出错\n调用经过：\n  [C]: 在函数 'error' 中\n  main.lua:1: 在函数 '内层' 中", 0), 0u)
        << message;
    EXPECT_NE(message.find("main.lua:2"), std::string::npos) << message;
}

TEST(Engine, CompressorRoundTrips) {
    // A fixed seed makes the noise the same on every run; the noise and the 100000 repeated bytes
    // cover both ends of compressibility, and the empty input is a case too.
    std::mt19937 random(42);
    std::string noise(100000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    const std::string inputs[] = {"", "a", std::string(100000, 'x'), noise, "函数 主程序() 结束\n"};
    for (const auto& input : inputs) {
        // Room for packing is the size plus a thousandth plus 64, e.g. 100000 + 100 + 64 = 100164;
        // Kel_306 writes the packed length back into it.
        unsigned long room = input.size() + input.size() / 1000 + 64;
        std::string packed(room, '\0');
        ASSERT_EQ(Kel_306(reinterpret_cast<unsigned char*>(packed.data()), &room,
                          reinterpret_cast<const unsigned char*>(input.data()), input.size()), 0);
        packed.resize(room);
        unsigned long length = input.size();
        // Kel_277 gets the exact original length as its room, with one spare byte in the string,
        // and writes the unpacked length back.
        std::string unpacked(length + 1, '\0');
        ASSERT_EQ(Kel_277(reinterpret_cast<unsigned char*>(unpacked.data()), &length,
                          reinterpret_cast<const unsigned char*>(packed.data()), packed.size()), 0);
        unpacked.resize(length);
        EXPECT_EQ(unpacked, input);
    }
}

TEST(Engine, CompressorNeverWritesPastTheDestination) {
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    // Incompressible input into a buffer of its own length + 1, guarded on both sides.
    std::string buffer(noise.size() + 1 + 32, '\xAB');
    unsigned long room = noise.size() + 1;
    // 4096 random bytes cannot be packed into 4097, so Kel_306 must fail rather than write on.
    EXPECT_NE(Kel_306(reinterpret_cast<unsigned char*>(buffer.data() + 16), &room,
                      reinterpret_cast<const unsigned char*>(noise.data()), noise.size()), 0);
    EXPECT_EQ(buffer.substr(buffer.size() - 15), std::string(15, '\xAB'));

    // Uncompressing into too little room, and a damaged stream, are errors.
    std::string text(1000, 'q');
    unsigned long packedLength = 2000;
    std::string packed(packedLength, '\0');
    ASSERT_EQ(Kel_306(reinterpret_cast<unsigned char*>(packed.data()), &packedLength,
                      reinterpret_cast<const unsigned char*>(text.data()), text.size()), 0);
    std::string small(100 + 16, '\xCD');
    unsigned long smallRoom = 100;
    // 1000 packed bytes of 'q' cannot unpack into 100, which gives -5 and leaves the 16 guard
    // bytes after the room as they were.
    EXPECT_EQ(Kel_277(reinterpret_cast<unsigned char*>(small.data()), &smallRoom,
                      reinterpret_cast<const unsigned char*>(packed.data()), packedLength), -5);
    EXPECT_EQ(small.substr(100), std::string(16, '\xCD'));
    // Flipping bits in the middle of the stream must be caught as damage.
    packed[packedLength / 2] ^= 0x55;
    unsigned long room2 = 1000;
    std::string out(1000, '\0');
    EXPECT_NE(Kel_277(reinterpret_cast<unsigned char*>(out.data()), &room2,
                      reinterpret_cast<const unsigned char*>(packed.data()), packedLength), 0);
    unsigned long zero = 0;
    // Null buffers with zero lengths must give errors, not crashes.
    EXPECT_NE(Kel_277(nullptr, &zero, nullptr, 0), 0);
    EXPECT_NE(Kel_306(nullptr, nullptr, nullptr, 0), 0);
}

TEST(Engine, BadInputNeverCrashes) {
    qmr::test::TempProgramFolder dir;
    std::mt19937 random(1);
    std::string binary(65536, '\0');
    for (char& c : binary) c = static_cast<char>(random());
    binary[0] = 'x';  // not a bytecode header
    dir.write("binary.lua", binary);
    dir.write("nul.lua", std::string("x = 1\0y = 2\n", 12));
    // 10000 nested brackets, an embedded NUL and random bytes must each fail to load with a
    // message string, never a crash.
    std::string nested = "x = " + std::string(10000, '(') + "1" + std::string(10000, ')');
    dir.write("nested.lua", nested);
    std::string big;
    // Roughly 50 MiB, 50u << 20 = 52428800 bytes, of lines whose keywords sit only in strings and
    // comments, must load in one piece.
    big.reserve(50u << 20);
    while (big.size() < (50u << 20)) big += "变量 = \"一行文字\" -- 注释 结束 如果\n";
    big += "返回 '完'\n";
    dir.write("big.lua", big);
    for (const char* name : {"binary.lua", "nul.lua", "nested.lua"}) {
        State s;
        EXPECT_NE(Kel_loadfile(s.L, dir.file(name).c_str()), 0) << name;
        EXPECT_TRUE(lua_isstring(s.L, -1)) << name;
    }
    State s;
    ASSERT_EQ(Kel_loadfile(s.L, dir.file("big.lua").c_str()), 0) << lua_tostring(s.L, -1);
}

TEST(Engine, PrecompiledChunksAreRefusedEverywhere) {
    // Bytecode has no verifier: a damaged chunk crashes whoever loads it.
    qmr::test::TempProgramFolder dir;
    std::string chunk;
    {
        State s;
        // The chunk is made with luaL_loadstring and string.dump, outside the engine's own
        // loaders.
        ASSERT_EQ(luaL_loadstring(s.L, "return 'ran'"), 0);
        lua_getglobal(s.L, "string");
        lua_getfield(s.L, -1, "dump");
        // Copies the loaded function, at -3 below the string table and dump, as dump's one
        // argument.
        lua_pushvalue(s.L, -3);
        ASSERT_EQ(lua_pcall(s.L, 1, 1, 0), 0);
        size_t n = 0;
        const char* bytes = lua_tolstring(s.L, -1, &n);
        chunk.assign(bytes, n);
    }
    ASSERT_EQ(chunk[0], '\x1b');
    std::string mutated = chunk;
    // Every third byte from offset 5 is flipped, keeping the leading byte so the damaged chunk
    // still starts like bytecode.
    for (std::size_t i = 5; i < mutated.size(); i += 3) mutated[i] = static_cast<char>(mutated[i] ^ 0x5A);
    dir.write("chunk.lua", chunk);
    dir.write("mutated.lua", mutated);
    dir.write("bom-and-chunk.lua", "\xEF\xBB\xBF" + chunk);
    const std::string refused = "不能加载预编译的代码块，只能加载脚本文本";

    for (const char* name : {"chunk.lua", "mutated.lua", "bom-and-chunk.lua"}) {
        State s;
        EXPECT_NE(Kel_loadfile(s.L, dir.file(name).c_str()), 0) << name;
        const std::string message = lua_tostring(s.L, -1) ? lua_tostring(s.L, -1) : "";
        if (std::string(name) != "bom-and-chunk.lua") {  // after a BOM it is no chunk, just bad text
            EXPECT_NE(message.find(dir.file(name) + ": " + refused), std::string::npos) << message;
        }
    }
    State s;
    // Kel_loadbuffer refuses the damaged chunk too, whatever chunk name it is given.
    EXPECT_NE(Kel_loadbuffer(s.L, mutated.data(), mutated.size(), "@lib.qlb"), 0);
    lua_pop(s.L, 1);
    // From inside a game: loadstring, load, loadfile, dofile and require.
    lua_pushlstring(s.L, chunk.data(), chunk.size());
    lua_setglobal(s.L, "chunk");
    lua_getglobal(s.L, "package");
    lua_pushstring(s.L, (dir.path() + "?.lua").c_str());
    lua_setfield(s.L, -2, "path");
    lua_pop(s.L, 1);
    const std::string path = dir.file("chunk.lua");
    // The third case feeds the chunk through a reader function that returns it once and then nil.
    const std::string cases[] = {
        "局部 f, e = loadstring(chunk) 返回 e",
        "局部 f, e = load(chunk) 返回 e",
        "局部 给 = chunk 局部 f, e = load(函数() 局部 c = 给 给 = 空 返回 c 结束) 返回 e",
        "局部 f, e = loadfile('" + path + "') 返回 e",
        "局部 ok, e = pcall(dofile, '" + path + "') 返回 e",
        "局部 ok, e = pcall(require, 'chunk') 返回 e",
    };
    for (const std::string& source : cases) EXPECT_NE(s.run(source).find(refused), std::string::npos) << source;
}

}  // namespace

#include "library/LibraryFormat.h"

namespace {

TEST(Engine, LibraryContainerUsesTheEnginesCompressor) {
    // Library files are packed without the engine loaded; the bytes must be
    // exactly what the engine's compressor makes, so either side reads the other's.
    std::mt19937 random(3);
    std::string noise(3000, '\0');
    for (char& c : noise) c = static_cast<char>(random());
    for (const std::string& data : {std::string("函数 f() 结束\r\n"), std::string(70000, 'z'), noise}) {
        // PackEntry's output carries 8 bytes before the packed data, and the rest must equal
        // Kel_306's output byte for byte; Kel_277 then reads it back from offset 8.
        const std::string packed = qmr::PackEntry(data);
        unsigned long room = data.size() + data.size() / 1000 + 64;
        std::string engine(room, '\0');
        ASSERT_EQ(Kel_306(reinterpret_cast<unsigned char*>(engine.data()), &room,
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()), 0);
        engine.resize(room);
        EXPECT_EQ(packed.substr(8), engine);
        unsigned long length = data.size();
        std::string back(length, '\0');
        ASSERT_EQ(Kel_277(reinterpret_cast<unsigned char*>(back.data()), &length,
                          reinterpret_cast<const unsigned char*>(packed.data() + 8), packed.size() - 8), 0);
        EXPECT_EQ(back, data);
    }
}

}  // namespace
