// Kel_reload: a running game's script reloaded, its functions new and its data kept.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cstdlib>
#include <string>

#include "CapturedState.h"
#include "GameState.h"
#include "kel.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr::test {
namespace {

/// A game of a project folder: its scripts on disk, loaded as the runner loads them.
struct ReloadGame : CapturedState {
    // Each ReloadGame has its own temporary folder; runfile, reload and require all read the
    // scripts written into it.
    TempProgramFolder folder;

    ReloadGame() {
        Kel_setgame(L, "重载测试", folder.path().c_str());
        // Kel_setpath points require at the folder, so the module cases find 工具 and 子目录.工具 on
        // disk.
        Kel_setpath(L, folder.path().c_str());
    }
    /// Writes `text` as the project's script `name`.
    void write(const std::string& name, const std::string& text) { folder.write(name, text); }
    // Takes a name relative to the folder and returns Kel_reload's status: 0 on success, nonzero
    // when the new script fails.
    int reload(const std::string& name) { return Kel_reload(L, folder.file(name).c_str()); }
    /// The values `expressions` give in the game, joined by " ", or "error: " + message.
    std::string values(const std::string& expressions) {
        const std::string source = "local r = { " + expressions + " } for i = 1, #r do r[i] = tostring(r[i]) end "
                                   "return table.concat(r, ' ')";
        // Restoring the saved top pops either the joined result or the error message, so repeated
        // calls do not grow the stack.
        const int top = lua_gettop(L);
        std::string result;
        if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0)
            result = std::string("error: ") + lua_tostring(L, -1);
        else
            result = lua_tostring(L, -1);
        lua_settop(L, top);
        return result;
    }
    std::string lastLine() const { return lines.empty() ? "" : lines.back(); }
};

TEST(Reload, ReplacesFunctionsAndKeepsTheGamesData) {
    struct Case {
        const char* what;
        const char* module;    // 工具.lua, required by the game as "工具" ("" for none)
        const char* game;      // Game.lua as the game first loaded it
        const char* play;      // what the game did before the reload
        const char* reloaded;  // the script reloaded
        const char* text;      // its new text
        const char* check;     // expressions read after the reload
        const char* expected;
        // The count in the line covers named global and table functions of the new text: the
        // local-helper case expects 1 though its text also defines the local 步.
        const char* line;  // the output line of the reload
        // Only the folder case gives a tenth value; the others write their module as 工具.lua.
        const char* modulePath = "工具.lua";
    };
    // Traced: 加() three times leaves 计数 at 3, and the reload keeps 3 because 计数 = 0 at the top
    // level is not rerun; the new body adds 10, giving 13 13. In the table case 玩家.x is 5, and the
    // new 移动 multiplies by the newly added 速度 3, so 移动(1) makes x 8 and returns nothing.
    const Case cases[] = {
        {"a global function, seen by its caller", "",
         "函数 分值() 返回 1 结束\n函数 调用者() 返回 分值() 结束\n", "",
         "Game.lua", "函数 分值() 返回 2 结束\n函数 调用者() 返回 分值() 结束\n",
         "调用者()", "2", "0|已更新 Game.lua（2 个函数）"},
        {"a counting global keeps counting", "",
         "计数 = 0\n函数 加() 计数 = 计数 + 1 返回 计数 结束\n", "加() 加() 加()",
         "Game.lua", "计数 = 0\n函数 加() 计数 = 计数 + 10 返回 计数 结束\n",
         "加(), 计数", "13 13", "0|已更新 Game.lua（1 个函数）"},
        {"a table's methods replaced, the table and its data kept", "",
         "玩家 = { x = 0, 名 = '甲' }\n函数 玩家.移动(d) 玩家.x = 玩家.x + d 结束\n"
         "函数 玩家:名字() 返回 self.名 结束\n",
         "玩家.移动(5) 玩家.名 = '乙' 旧玩家 = 玩家",
         "Game.lua",
         "玩家 = { x = 0, 名 = '甲', 速度 = 3 }\n函数 玩家.移动(d) 玩家.x = 玩家.x + d * 玩家.速度 结束\n"
         "函数 玩家:名字() 返回 '<' .. self.名 .. '>' 结束\n",
         "玩家.移动(1), 玩家.x, 玩家:名字(), 旧玩家 == 玩家", "nil 8 <乙> true",
         "0|已更新 Game.lua（2 个函数）"},
        {"a class's method reaches its existing objects", "",
         "类 = {}\n类.__index = 类\n函数 类.新(v) 返回 setmetatable({ v = v }, 类) 结束\n"
         "函数 类:值() 返回 self.v 结束\n",
         "实例 = 类.新(4)", "Game.lua",
         "类 = {}\n类.__index = 类\n函数 类.新(v) 返回 setmetatable({ v = v }, 类) 结束\n"
         "函数 类:值() 返回 self.v * 10 结束\n",
         "实例:值(), 类.新(1):值(), getmetatable(实例) == 类", "40 10 true", "0|已更新 Game.lua（2 个函数）"},
        {"a module's returned table updates the one require keeps",
         "局部 M = {}\nM.次数 = 0\n函数 M.加倍(x) M.次数 = M.次数 + 1 返回 x * 2 结束\n返回 M\n",
         "工具 = require('工具')\n", "工具.加倍(1)", "工具.lua",
         "局部 M = {}\nM.次数 = 0\n函数 M.加倍(x) M.次数 = M.次数 + 1 返回 x * 3 结束\n返回 M\n",
         "工具.加倍(2), 工具.次数, package.loaded['工具'] == 工具", "6 2 true", "0|已更新 工具.lua（1 个函数）"},
        {"a module in a folder, required by its dotted name",
         "局部 M = { 名 = '旧' }\n函数 M.名字() 返回 M.名 结束\n返回 M\n",
         "工具 = require('子目录.工具')\n", "工具.名 = '改'", "子目录/工具.lua",
         "局部 M = { 名 = '旧' }\n函数 M.名字() 返回 '[' .. M.名 .. ']' 结束\n返回 M\n",
         "工具.名字(), package.loaded['子目录.工具'] == 工具", "[改] true", "0|已更新 子目录/工具.lua（1 个函数）",
         "子目录/工具.lua"},
        {"a local counter shared by upvalue keeps its value", "",
         "局部 次数 = 0\n函数 下一个() 次数 = 次数 + 1 返回 次数 结束\n", "下一个() 下一个()",
         "Game.lua", "局部 次数 = 0\n函数 下一个() 次数 = 次数 + 1 返回 次数 * 100 结束\n",
         "下一个()", "300", "0|已更新 Game.lua（1 个函数）"},
        {"a local helper takes its new body and the running state", "",
         "局部 状态 = { n = 0 }\n局部 函数 步() 状态.n = 状态.n + 1 结束\n函数 更新游戏() 步() 返回 状态.n 结束\n",
         "更新游戏()", "Game.lua",
         "局部 状态 = { n = 0 }\n局部 函数 步() 状态.n = 状态.n + 2 结束\n函数 更新游戏() 步() 返回 状态.n 结束\n",
         "更新游戏()", "3", "0|已更新 Game.lua（1 个函数）"},
        {"data globals keep their values; new globals are added", "",
         "分数 = 0\n敌人 = {}\n函数 f() 返回 1 结束\n", "分数 = 7 table.insert(敌人, '甲')", "Game.lua",
         "分数 = 0\n敌人 = { '乙', '丙' }\n等级 = 2\n函数 f() 返回 2 结束\n函数 新的() 返回 '新' 结束\n"
         "新表 = { 名 = 'x' }\n函数 新表.取() 返回 新表.名 结束\n",
         "分数, #敌人, 敌人[1], 等级, f(), 新的(), 新表.取()", "7 1 甲 2 2 新 x", "0|已更新 Game.lua（3 个函数）"},
        {"calls at the top level are not repeated", "",
         "调用数 = 0\n函数 记录() 调用数 = 调用数 + 1 结束\n函数 入口() 记录() 结束\n函数 f() 返回 1 结束\n", "",
         "Game.lua",
         "调用数 = 0\n函数 记录() 调用数 = 调用数 + 1 结束\n函数 入口() 记录() 结束\n函数 f() 返回 2 结束\n"
         "print('再次')\n记录()\n入口()\n结果 = string.rep('a', 3)\n",
         "调用数, f(), 结果", "0 2 aaa", "0|已更新 Game.lua（3 个函数）"},
        {"values a new function holds from the top level are the game's own", "",
         "函数 f() 返回 1 结束\n", "", "Game.lua",
         "局部 串, 包, 载入, 打印 = string, package, require, print\n局部 图形 = require('kel').graphics\n"
         "函数 f() 返回 串 == string 且 包 == package 且 载入 == require 且 打印 == print 且 "
         "图形 == require('kel').graphics 结束\n",
         "f()", "true", "0|已更新 Game.lua（1 个函数）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadGame game;
        // The module file is written only when the case has one, before Game.lua first runs and
        // requires it.
        if (*c.module) game.write(c.modulePath, c.module);
        game.write("Game.lua", c.game);
        ASSERT_EQ(Kel_runfile(game.L, game.folder.file("Game.lua").c_str()), 0) << game.all();
        // The play text runs in the game as it stands, building the data the reload must keep.
        ASSERT_EQ(game.run(c.play), 0) << game.all();
        game.write(c.reloaded, c.text);
        EXPECT_EQ(game.reload(c.reloaded), 0) << game.all();
        // The reload's own output line must be the last one written.
        EXPECT_EQ(game.lastLine(), c.line) << game.all();
        EXPECT_EQ(game.values(c.check), c.expected);
        // Only the top-level case prints 再次, from its new text; finding it anywhere would mean
        // top-level calls ran again on reload.
        EXPECT_EQ(game.all().find("再次"), std::string::npos);
    }
}

TEST(Reload, AScriptThatFailsChangesNothing) {
    struct Case {
        const char* what;
        const char* file;     // what is reloaded
        const char* text;     // written there first; nullptr writes nothing
        const char* message;  // part of the one output line
    };
    // In the second case f and 数量 = 99 come before the failing line, yet f and 数量 must still read
    // 1 afterwards: nothing of a failed script is applied.
    const Case cases[] = {
        {"syntax error", "Game.lua", "函数 f() 返回 2\n", "Game.lua:2:"},
        {"error at the top level, after a function was defined", "Game.lua",
         "函数 f() 返回 2 结束\n数量 = 99\n局部 x = 空 + 1\n", "Game.lua:3:"},
        {"error raised by the script", "Game.lua", "函数 f() 返回 2 结束\nerror('坏了')\n", "坏了"},
        {"missing file", "不存在.lua", nullptr, "不存在.lua"},
        {"precompiled chunk", "Game.lua", "\x1bLJ\x02", "不能加载预编译的代码块"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReloadGame game;
        game.write("Game.lua", "数量 = 1\n函数 f() 返回 1 结束\n");
        ASSERT_EQ(Kel_runfile(game.L, game.folder.file("Game.lua").c_str()), 0) << game.all();
        // With nullptr nothing is written, so 不存在.lua is absent from the folder when it is
        // reloaded.
        if (c.text) game.write(c.file, c.text);
        const std::size_t before = game.lines.size();
        EXPECT_NE(game.reload(c.file), 0);
        // A failed reload outputs exactly one line, with the same 0| start as a successful one.
        ASSERT_EQ(game.lines.size(), before + 1) << game.all();
        EXPECT_TRUE(game.lastLine().starts_with("0|")) << game.lastLine();
        EXPECT_NE(game.lastLine().find(c.message), std::string::npos) << game.lastLine();
        EXPECT_EQ(game.values("f(), 数量"), "1 1");
    }
}

TEST(Reload, ASyntaxErrorIsReportedAsTheCheckReportsIt) {
    ReloadGame game;
    game.write("Game.lua", "函数 f() 返回 1 结束\n");
    ASSERT_EQ(Kel_runfile(game.L, game.folder.file("Game.lua").c_str()), 0);
    // The new text never closes f, so loading it must fail.
    game.write("Game.lua", "函数 f()\n  返回 2\n");
    EXPECT_NE(game.reload("Game.lua"), 0);
    // The check reads the file with the engine's loader: its message is the one it shows.
    ASSERT_NE(Kel_loadfile(game.L, game.folder.file("Game.lua").c_str()), 0);
    const std::string checked = Kel_tolstring(game.L, -1, nullptr);
    Kel_settop(game.L, 0);
    EXPECT_EQ(game.lastLine(), "0|" + checked);
    EXPECT_EQ(game.values("f()"), "1");
}

TEST(Reload, ReloadsAgainAndAgain) {
    ReloadGame game;
    const auto version = [](int step) {
        return "局部 次数 = 0\n玩家 = { 分 = 0 }\n函数 玩家.得分() 次数 = 次数 + 1 玩家.分 = 玩家.分 + " +
               std::to_string(step) + " 返回 次数 结束\n";
    };
    game.write("Game.lua", version(1));
    ASSERT_EQ(Kel_runfile(game.L, game.folder.file("Game.lua").c_str()), 0) << game.all();
    EXPECT_EQ(game.values("玩家.得分()"), "1");
    for (int step = 10; step <= 1000; step *= 10) {
        game.write("Game.lua", version(step));
        EXPECT_EQ(game.reload("Game.lua"), 0) << game.all();
        game.values("玩家.得分()");
    }
    // Traced: version 1's call gives 次数 1 and 分 1; each of the three reloads at 10, 100 and 1000
    // is followed by one call, and the last call here makes 次数 5 and 分 1 + 10 + 100 + 1000 + 1000
    // = 2111. The local and the table's field survive every reload.
    EXPECT_EQ(game.values("玩家.得分(), 玩家.分"), "5 2111");
}

TEST(Reload, ReadsAGbkScriptAsTheLoaderDoes) {
    ReloadGame game;
    game.write("Game.lua", "函数 问候() 返回 '你好' 结束\n");
    ASSERT_EQ(Kel_runfile(game.L, game.folder.file("Game.lua").c_str()), 0) << game.all();
    // The new text is GBK-encoded while the first was not, and 问候 must still return text equal to
    // the 再见 literal here.
    game.write("Game.lua", utf8ToGbk("函数 问候() 返回 '再见' 结束\n"));
    EXPECT_EQ(game.reload("Game.lua"), 0) << game.all();
    EXPECT_EQ(game.values("问候()"), "再见");
}

/// Reloads the script its upvalue names, as the game's thread does on a request.
int reloadNamed(lua_State* L) {
    // Upvalue 1 is the script path pushed before the closure; the status goes back to Lua as an
    // integer, 0 when the reload succeeded.
    lua_pushinteger(L, Kel_reload(L, lua_tostring(L, lua_upvalueindex(1))));
    return 1;
}

TEST(Reload, AGameLoopRunsTheNewCodeFromTheNextFrame) {
    // The run is expected to last six frames, as the totals below show; unsetenv at the end keeps
    // the setting from reaching later tests in the process.
    setenv("QMR_FRAMES", "6", 1);
    GameState game;
    const std::string script = game.file("Game.lua");
    Kel_setgame(game.L, nullptr, game.folder.path().c_str());
    lua_pushstring(game.L, script.c_str());
    lua_pushcclosure(game.L, reloadNamed, 1);
    lua_setglobal(game.L, "重载");
    game.folder.write("Game.lua", "帧 = 0\n画 = 0\n函数 更新游戏() 帧 = 帧 + 1 结束\n函数 显示游戏() 画 = 画 + 1 结束\n");
    // Loads the first version, defining 帧, 画 and both frame functions.
    EXPECT_EQ(game.run("assert(loadfile('" + script + "'))()"), "");
    // Traced: the old 更新游戏 adds 1 in frames 1 to 3 and the reload is asked in frame 3; frames 4 to
    // 6 add 100, so 帧 is 303. 画 gets 1 in frames 1 and 2 and 10 in frames 3 to 6, so 42: the frame
    // that reloads already draws with the new 显示游戏. 同一 checks that the new function's upvalue 图形
    // is the game's kel.graphics.
    game.folder.write("Game.lua", "帧 = 0\n画 = 0\n局部 图形 = kel.graphics\n函数 更新游戏() 帧 = 帧 + 100 结束\n"
                       "函数 显示游戏() 画 = 画 + 10 同一 = 图形 == kel.graphics 结束\n");
    // The frame that asks finishes with the body it started with.
    EXPECT_EQ(game.run("local 旧 = 更新游戏\n"
                       "更新游戏 = function() 旧() if 帧 == 3 then 结果 = 重载() end end\n"
                       "kel.window.open('reload', 32, 32) kel.run(0) return 结果, 帧, 画, 同一"),
              "0 303 42 true");
    unsetenv("QMR_FRAMES");
}

}  // namespace
}  // namespace qmr::test
