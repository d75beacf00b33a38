// Saves and files: the save text's writer and parser, the names they accept, and the
// library's 存档 and 文件 commands on a game with its own save folder.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "GameState.h"
#include "runtime/SaveStore.h"
#include "shared/Files.h"

namespace qmr::test {
namespace {

using kel::SaveEntry;
using kel::SaveValue;

// Moves the given entries into a Table-kind value and keeps them in the order written, so a case
// can list a table's contents inline.
SaveValue table(std::vector<SaveEntry> entries) {
    SaveValue value;
    value.kind = SaveValue::Kind::Table;
    value.entries = std::move(entries);
    return value;
}

/// Whether two values are the same, numbers bit for bit (NaN equals NaN, -0 is not 0); tables
/// entry by entry in any order.
bool same(const SaveValue& a, const SaveValue& b) {
    // Values of different kinds are unequal at once; after this, only the field that belongs to
    // the shared kind is compared.
    if (a.kind != b.kind) return false;
    switch (a.kind) {
    case SaveValue::Kind::Number:
        // NaN never equals itself under ==, so two NaNs are matched by isnan alone. Otherwise ==
        // must hold and the signs must agree, because 0.0 == -0.0 is true: for 0 and -0.0 the
        // signbit test gives false against true, and the values count as different.
        return std::isnan(a.number) ? std::isnan(b.number)
                                    : a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
    case SaveValue::Kind::Text: return a.text == b.text;
    case SaveValue::Kind::Flag: return a.flag == b.flag;
    // Tables leave the switch and are compared entry by entry below.
    case SaveValue::Kind::Table: break;
    }
    // After the sizes agree, each entry of a must find some entry of b with the same key and
    // value. The scan over b ignores order, which is why entries the writer sorts still match the
    // values built here.
    if (a.entries.size() != b.entries.size()) return false;
    for (const SaveEntry& entry : a.entries) {
        bool found = false;
        for (const SaveEntry& other : b.entries)
            if (same(entry.key, other.key) && same(entry.value, other.value)) found = true;
        if (!found) return false;
    }
    return true;
}

/// Tables nested `depth` deep, the innermost holding 1.
SaveValue nested(int depth) {
    // Depth 0 is the bare number 1. Each pass wraps the previous value in a one-entry table keyed
    // "下", so depth 2 gives {下 = {下 = 1}}.
    SaveValue value = SaveValue::ofNumber(1);
    for (int i = 0; i < depth; ++i) value = table({{SaveValue::ofText("下"), value}});
    return value;
}

// Each value is written, parsed back, compared with same(), then written again, covering numbers
// at the edges of double, text with every byte, flags and tables with mixed keys.
TEST(SaveText, ValuesReadBackAsTheyWereWritten) {
    const double inf = std::numeric_limits<double>::infinity();
    std::string everyByte;
    // Appends the 256 byte values one at a time, including NUL, so the string really holds 256
    // bytes.
    for (int c = 0; c < 256; ++c) everyByte += static_cast<char>(c);
    const struct {
        const char* what;
        SaveValue value;
    } cases[] = {
        {"zero", SaveValue::ofNumber(0)},
        {"minus zero", SaveValue::ofNumber(-0.0)},
        {"a large integer", SaveValue::ofNumber(9007199254740993.0)},
        {"a third", SaveValue::ofNumber(1.0 / 3)},
        {"a tenth", SaveValue::ofNumber(0.1)},
        {"the smallest fraction", SaveValue::ofNumber(std::numeric_limits<double>::denorm_min())},
        {"the largest number", SaveValue::ofNumber(std::numeric_limits<double>::max())},
        {"negative", SaveValue::ofNumber(-123.456e-7)},
        {"infinity", SaveValue::ofNumber(inf)},
        {"minus infinity", SaveValue::ofNumber(-inf)},
        {"not a number", SaveValue::ofNumber(std::nan(""))},
        {"empty text", SaveValue::ofText("")},
        {"quotes, backslashes, line breaks", SaveValue::ofText("他说：\"你好\\世界\"\r\n第二行\t完\n")},
        {"every byte", SaveValue::ofText(everyByte)},
        {"text that looks like the trailer", SaveValue::ofText("完\n墨羽存档 1\n}")},
        {"true", SaveValue::ofFlag(true)},
        {"false", SaveValue::ofFlag(false)},
        {"empty table", table({})},
        {"the high score", table({{SaveValue::ofText("分数"), SaveValue::ofNumber(150)},
                                  {SaveValue::ofText("名字"), SaveValue::ofText("小明")}})},
        {"keys of every kind",
         table({{SaveValue::ofNumber(1), SaveValue::ofText("一")},
                {SaveValue::ofNumber(-2.5), SaveValue::ofFlag(false)},
                {SaveValue::ofNumber(inf), SaveValue::ofNumber(3)},
                {SaveValue::ofFlag(true), table({{SaveValue::ofText("a b"), table({})}})},
                {SaveValue::ofText(""), SaveValue::ofText("空键")}})},
        {"nested as deep as allowed", nested(kel::kSaveMaxDepth)},
    };
    // Every case runs under its own trace name, so a failure reports which value broke.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = kel::saveText(c.value);
        std::string error;
        const auto back = kel::parseSave(text, &error);
        // On a failed parse the ASSERT returns from the whole test body, so *back below is never
        // read when empty, and the remaining cases are skipped.
        ASSERT_TRUE(back) << error << "\n" << text;
        EXPECT_TRUE(same(*back, c.value)) << text;
        // Writing the parsed value must give the first text byte for byte, so the writer's layout
        // depends only on the value and not on how its table was built.
        EXPECT_EQ(kel::saveText(*back), text) << "written twice differently";
    }
}

TEST(SaveText, IsReadableTextWithChineseKeptAsItIs) {
    const std::string text = kel::saveText(table({{SaveValue::ofText("名字"), SaveValue::ofText("小明\x01")},
                                                  {SaveValue::ofNumber(2), SaveValue::ofNumber(0.5)},
                                                  {SaveValue::ofNumber(1), SaveValue::ofFlag(true)}}));
    // The entries go in as 名字, 2, 1 but come out as 1, 2 and then "名字". The header line, braces
    // and two-space indent frame them, and the 完 line ends the text. The Chinese bytes stay raw,
    // while byte 0x01 is written as the escape \x01.
    EXPECT_EQ(text, "墨羽存档 1\n{\n  1 = true\n  2 = 0.5\n  \"名字\" = \"小明\\x01\"\n}\n完\n");
}

// Each damaged text must be refused, and the error must contain the given reason; several reasons
// carry the "第 N 行" prefix that names the line.
TEST(SaveText, DamagedTextIsRefusedWithItsLine) {
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"empty", "", "不是墨羽的存档文件"},
        {"another file", "hello\n1\n完\n", "第 1 行：第一行不是"},
        {"no trailer", "墨羽存档 1\n{\n  \"分数\" = 150\n}\n", "缺少结尾的“完”行"},
        {"cut inside a table", "墨羽存档 1\n{\n  \"分数\" = 150\n", "文件不完整"},
        {"cut inside a text", "墨羽存档 1\n\"小", "文件不完整"},
        {"text running into the next line", "墨羽存档 1\n\"小\n明\"\n完\n", "第 2 行：文本没有结束的引号"},
        {"unknown escape", "墨羽存档 1\n\"\\q\"\n完\n", "不认识的转义"},
        {"short hex escape", "墨羽存档 1\n\"\\x4\"\n完\n", "两位十六进制数"},
        {"unknown word", "墨羽存档 1\n{\n  a = 1\n}\n完\n", "第 3 行：认不出“a”"},
        {"code", "墨羽存档 1\nos.exit(1)\n完\n", "认不出"},
        {"a plus sign", "墨羽存档 1\n+1\n完\n", "认不出"},
        {"no equals sign", "墨羽存档 1\n{ 1 2 }\n完\n", "应是“=”"},
        {"a table as a key", "墨羽存档 1\n{ {} = 1 }\n完\n", "键不能是表"},
        {"nan as a key", "墨羽存档 1\n{ nan = 1 }\n完\n", "键不能是非数"},
        {"two values", "墨羽存档 1\n1 2\n完\n", "多出了内容"},
        {"more after the trailer", "墨羽存档 1\n1\n完\n1\n", "之后多出了内容"},
        {"too deep", kel::saveText(nested(kel::kSaveMaxDepth + 1)), "嵌套超过 100 层"},
        {"a stray byte", "墨羽存档 1\n\xff\n完\n", "认不出的字节"},
    };
    // Each refusal runs under its case name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(kel::parseSave(c.text, &error));
        // Only a substring is required, so the message can carry more words around the reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(SaveText, EveryCutOrChangedByteIsSafe) {
    // The sample holds a line break inside a text and a nested table, so cuts and changes land
    // inside text, keys and braces alike.
    const std::string text = kel::saveText(
        table({{SaveValue::ofText("名字"), SaveValue::ofText("小明\n")},
               {SaveValue::ofText("关卡"), table({{SaveValue::ofNumber(1), SaveValue::ofNumber(0.25)},
                                                  {SaveValue::ofNumber(2), SaveValue::ofFlag(true)}})}}));
    // A file cut anywhere before its last line break is refused.
    for (std::size_t size = 0; size + 1 < text.size(); ++size) {
        std::string error;
        // Sizes run up to text.size() - 2. The one-byte-short cut, which loses only the final
        // '\n', is left out of this loop.
        EXPECT_FALSE(kel::parseSave(text.substr(0, size), &error)) << "cut to " << size;
        // A refusal must always come with a message.
        EXPECT_FALSE(error.empty());
    }
    // Any byte changed to anything: an answer, never a crash.
    for (std::size_t at = 0; at < text.size(); ++at)
        for (const char c : {'\0', '{', '}', '"', '\\', '=', 'x', '\n', '\xe5'}) {
            // Every position is overwritten in turn by each of nine bytes: NUL, the structural
            // characters, a letter, a line break and the UTF-8 lead byte 0xE5. That makes nine
            // damaged texts per byte of the original.
            std::string damaged = text;
            damaged[at] = c;
            std::string error;
            // A damaged text may still parse. Only a refusal is checked, and it must say why.
            if (!kel::parseSave(damaged, &error)) {
                EXPECT_FALSE(error.empty());
            }
        }
}

// saveNameProblem returns an empty string for an acceptable name; the cases pair names with
// whether they are accepted.
TEST(SaveNames, UnsafeNamesAreRefused) {
    const struct {
        const char* name;
        bool fine;
    } names[] = {
        {"最高分", true},     {"设置.txt", true}, {"a b", true},   {"", false},      {"a/b", false},
        {"..", false},        {".", false},       {"a\\b", false}, {"a..b", false},  {"../x", false},
        {"行\n两行", false},  {"/etc", false},
    };
    for (const auto& n : names) EXPECT_EQ(kel::saveNameProblem(n.name).empty(), n.fine) << n.name;
    // A name of 201 bytes is refused even though each byte is a plain letter.
    EXPECT_FALSE(kel::saveNameProblem(std::string(201, 'a')).empty());

    const struct {
        const char* path;
        bool fine;
    } paths[] = {
        {"关卡/第一关.txt", true}, {"a", true},         {"a/.hidden", true}, {"", false},
        {"/etc/passwd", false},    {"../x", false},     {"a/../../x", false}, {"a\\..\\x", false},
        {"..", false},             {"\\x", false},
    };
    // resourcePathProblem accepts forward-slash subfolders and a dot-prefixed part such as
    // ".hidden". It refuses empty, absolute and backslash paths, and any path with a ".." part.
    for (const auto& p : paths) EXPECT_EQ(kel::resourcePathProblem(p.path).empty(), p.fine) << p.path;
}

TEST(SaveNames, GameNamesBecomeOneSafeFolder) {
    // Whatever the input, including "", "/" and names with "..", the result must be usable as one
    // folder: not empty, with no separator or newline, no "..", and no leading dot.
    for (const char* name : {"打砖块", "a/b", "..", ".", "", "a\\b", "x/../y", ".隐藏", "a\nb", "/"}) {
        const std::string folder = kel::safeFolderName(name);
        EXPECT_FALSE(folder.empty()) << name;
        EXPECT_EQ(folder.find_first_of("/\\\n"), std::string::npos) << name;
        EXPECT_EQ(folder.find(".."), std::string::npos) << name;
        EXPECT_NE(folder.front(), '.') << name;
    }
    // A plain name comes through unchanged, an empty one gets a fixed name, and a separator turns
    // into '_'.
    EXPECT_EQ(kel::safeFolderName("打砖块"), "打砖块");
    EXPECT_EQ(kel::safeFolderName(""), "未命名游戏");
    EXPECT_EQ(kel::safeFolderName("a/b"), "a_b");
    // A long name is cut at a character's start.
    std::string longName;
    // 100 copies of "长", 3 bytes each in UTF-8, make 300 bytes.
    for (int i = 0; i < 100; ++i) longName += "长";
    const std::string cut = kel::safeFolderName(longName);
    EXPECT_LE(cut.size(), 200u);
    // The result stays within 200 bytes and is a multiple of 3, so it ends on a whole character; a
    // cut at exactly 200 would leave two bytes of one.
    EXPECT_EQ(cut.size() % 3, 0u);

    // An absolute data home is joined with quillmoor/<name>, without doubling its trailing slash.
    // A null or relative value falls back to <home>/.local/share.
    EXPECT_EQ(kel::saveFolderOf("游戏", "/data/", "/home/u"), "/data/quillmoor/游戏");
    EXPECT_EQ(kel::saveFolderOf("游戏", nullptr, "/home/u"), "/home/u/.local/share/quillmoor/游戏");
    EXPECT_EQ(kel::saveFolderOf("游戏", "relative", "/home/u"), "/home/u/.local/share/quillmoor/游戏");
}

/// The standard library on a game named `name` whose own folder is the test folder's "game",
/// its saves under the test folder's "data"; the output's lines are kept.
class SaveGame : public GameState {
public:
    // XDG_DATA_HOME is pointed at the test folder's "data", or at the given dataHome, before the
    // game is set up. A resource file is written under game/. The game then gets its name and
    // folder and the output callback, and core.lua is marked as library code, loaded and run. On
    // failure, each EXPECT prints the Lua error from the top of the stack.
    explicit SaveGame(const std::string& name = "存档测试", const std::string& dataHome = "") {
        setenv("XDG_DATA_HOME", (dataHome.empty() ? file("data") : dataHome).c_str(), 1);
        folder.write("game/关卡/第一关.txt", "第一关\n");
        Kel_setgame(L, name.c_str(), file("game").c_str());
        Kel_setoutput(L, &SaveGame::keep, this);
        Kel_marklibrary(L, "@" QMR_SOURCE_DIR "/resources/lib/core.lua");
        EXPECT_EQ(Kel_loadfile(L, QMR_SOURCE_DIR "/resources/lib/core.lua"), 0) << lua_tostring(L, -1);
        EXPECT_EQ(Kel_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    }
    // Clears the variable so later tests do not inherit this game's data folder.
    ~SaveGame() { unsetenv("XDG_DATA_HOME"); }

    // The parent of every game's save folder; callers append the game name.
    std::string saves() const { return file("data/quillmoor/"); }

    // One string per output call, in the order the calls were made.
    std::vector<std::string> lines;

private:
    // self is the SaveGame registered in the constructor. The text is copied with its length, so
    // embedded NULs survive, and the int argument is ignored.
    static void keep(void* self, const char* text, size_t length, int) {
        static_cast<SaveGame*>(self)->lines.emplace_back(text, length);
    }
};

// The first SaveGame is destroyed before the second is built, with the same name and data home, so
// the read sees only what reached the disk.
TEST(SaveCommands, ASavedTableReadsBackInAnotherRun) {
    const std::string write = R"(
        return 存档.写("最高分", { 分数 = 150, 名字 = "小明", 关卡 = { 1, 2.5, 真, "三\n四" }, [0.1] = 1 / 0 }))";
    const std::string read = R"(
        局部 记录 = 存档.读("最高分")
        返回 记录.分数, 记录.名字, 记录.关卡[2], 记录.关卡[3], 记录.关卡[4], 记录[0.1], #记录.关卡)";
    TempProgramFolder data;
    {
        SaveGame game("打砖块", data.file("share"));
        EXPECT_EQ(game.run(write), "true");
    }
    SaveGame game("打砖块", data.file("share"));
    // The key 0.1 reads back infinity, printed as inf, and #记录.关卡 counts the list's four items.
    EXPECT_EQ(game.run(read), "150 小明 2.5 true 三\n四 inf 4");
    // The save is stored as <name>.sav in the game's folder under quillmoor.
    EXPECT_TRUE(isRegularFile(data.file("share/quillmoor/打砖块/最高分.sav")));
    EXPECT_EQ(game.run("return 存档.目录()"), data.file("share/quillmoor/打砖块"));
}

TEST(SaveCommands, MissingOrDamagedSavesGiveTheDefault) {
    SaveGame game;
    // A missing save yields the given default, or nil when none is given.
    EXPECT_EQ(game.run("return 存档.读('没有', 7), 存档.读('没有')"), "7 nil");
    EXPECT_EQ(game.run("return 存档.写('最高分', { 分数 = 150, 名字 = '小明' })"), "true");
    const std::string path = game.saves() + "存档测试/最高分.sav";
    const std::string whole = game.folder.read("data/quillmoor/存档测试/最高分.sav");
    // Keeps only the first half of the file's bytes, so the trailer is lost and parsing fails.
    game.folder.write("data/quillmoor/存档测试/最高分.sav", whole.substr(0, whole.size() / 2));
    EXPECT_EQ(game.run("return 存档.读('最高分', '默认')"), "默认");
    // Exactly one line is printed: the warning, naming the damaged file by its full path.
    ASSERT_EQ(game.lines.size(), 1u);
    EXPECT_NE(game.lines[0].find("警告：存档 " + path + " 已损坏"), std::string::npos) << game.lines[0];
    EXPECT_NE(game.lines[0].find("改用默认值"), std::string::npos) << game.lines[0];
    // Code in place of a save is never run.
    game.folder.write("data/quillmoor/存档测试/最高分.sav", "墨羽存档 1\nos.exit(3)\n完\n");
    EXPECT_EQ(game.run("return 存档.读('最高分', 0)"), "0");
}

TEST(SaveCommands, WhatASaveCannotHoldIsRefusedNamingWhere) {
    SaveGame game;
    const struct {
        const char* call;
        const char* message;
    } cases[] = {
        {"存档.写('甲', { 怪物 = { 1, 2, { 动作 = print } } })", "存档.写: 值.怪物[3].动作 是函数，不能存档"},
        {"局部 t = { 子 = {} } t.子.回 = t 存档.写('甲', t)", "存档.写: 值.子.回 就是 值 本身（循环引用）"},
        {"局部 t = {} t[{}] = 1 存档.写('甲', t)", "有一个键是表"},
        {"存档.写('甲', { ['a b'] = coroutine.create(print) })", "值[\"a b\"] 是协程"},
        {"存档.写('甲')", "存档.写: 参数 2（值）应为数值、文本、真假或表，实际是 nil"},
        {"存档.写('../甲', 1)", "存档.写: 参数 1（名称）不能含路径分隔符"},
        {"存档.读('..')", "存档.读: 参数 1（名称）不能含“..”"},
        {"存档.删除('')", "存档.删除: 参数 1（名称）不能为空"},
        {"文件.写文本('a/b', '')", "文件.写文本: 参数 1（名称）不能含路径分隔符"},
        {"文件.读资源('../Project.qmp')", "文件.读资源: 参数 1（相对路径）不能含“..”"},
        {"文件.读资源('/etc/passwd')", "不能是绝对路径"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        const std::string result = game.run(c.call, "@Game.lua");
        EXPECT_NE(result.find(c.message), std::string::npos) << result;
        EXPECT_NE(result.find("Game.lua:1:"), std::string::npos) << "the game's line: " << result;
    }
    // A table seen twice but not inside itself is fine.
    EXPECT_EQ(game.run("局部 共 = { 1 } return 存档.写('甲', { 共, 共 })"), "true");
    EXPECT_EQ(game.run("return 存档.读('甲')[2][1]"), "1");
}

TEST(SaveCommands, ListRemoveAndTextFiles) {
    SaveGame game;
    // With nothing saved, the list is empty.
    EXPECT_EQ(game.run("return #存档.列出()"), "0");
    // The names come back in the order 乙, 甲, the order in which they were written here.
    EXPECT_EQ(game.run("存档.写('乙', 1) 存档.写('甲', 2) 局部 名 = 存档.列出() return #名, 名[1], 名[2]"), "2 乙 甲");
    // Deleting reports true while the save exists and false once it is gone; a read afterwards
    // gives the default.
    EXPECT_EQ(game.run("return 存档.删除('甲'), 存档.删除('甲'), 存档.读('甲', '无')"), "true false 无");

    // The parentheses keep only the first result of 读文本.
    EXPECT_EQ(game.run("return 文件.存在('日记.txt'), (文件.读文本('日记.txt'))"), "false nil");
    // In the Lua source, "\\0" becomes \0, so the text written holds a NUL byte.
    EXPECT_EQ(game.run("return 文件.写文本('日记.txt', '第一天\\0\\n第二天'), 文件.存在('日记.txt')"), "true true");
    // 第一天 (9 bytes) + NUL + '\n' + 第二天 (9 bytes) = 20. The explicit length is needed because the
    // literal holds a NUL.
    EXPECT_EQ(game.folder.read("data/quillmoor/存档测试/日记.txt"), std::string("第一天\0\n第二天", 20));
    EXPECT_EQ(game.run("return 文件.读文本('日记.txt') == '第一天\\0\\n第二天'"), "true");
    // Resources are read from the game's own folder, where the constructor wrote 关卡/第一关.txt.
    EXPECT_EQ(game.run("return 文件.读资源('关卡/第一关.txt')"), "第一关\n");
    const std::string missing = game.run("return 文件.读资源('没有.txt')");
    // rfind(..., 0) == 0 is a prefix test: the result must start with nil and a message naming the
    // full missing path.
    EXPECT_EQ(missing.rfind("nil 无法读取 " + game.file("game") + "/没有.txt", 0), 0u) << missing;
}

TEST(SaveCommands, TwoGamesKeepTheirOwnSaves) {
    TempProgramFolder data;
    {
        // Both games share one data home. The second sees neither the first game's save nor any
        // listing, and the name "../游戏一" is folded into its own folder instead of reaching 游戏一's.
        SaveGame one("游戏一", data.path());
        EXPECT_EQ(one.run("return 存档.写('最高分', 1)"), "true");
    }
    SaveGame two("游戏二", data.path());
    EXPECT_EQ(two.run("return 存档.读('最高分', '没有'), #存档.列出()"), "没有 0");
    SaveGame unsafe("../游戏一", data.path());
    EXPECT_EQ(unsafe.run("return 存档.读('最高分', '没有')"), "没有");
}

TEST(SaveCommands, AFailedWriteKeepsTheOldSave) {
    SaveGame game;
    EXPECT_EQ(game.run("return 存档.写('甲', 1)"), "true");
    // A folder where the save's file would be: the write fails and says why.
    ::mkdir((game.saves() + "存档测试/乙.sav").c_str(), 0755);
    const std::string result = game.run("return 存档.写('乙', 2)");
    EXPECT_EQ(result.rfind("false 无法写入存档 ", 0), 0u) << result;
    EXPECT_EQ(game.run("return 存档.读('甲')"), "1");
    // Something that is not a folder where the save folder would be.
    SaveGame blocked("挡住");
    blocked.folder.write("data/quillmoor/挡住", "");
    const std::string blockedResult = blocked.run("return 存档.写('甲', 1)");
    EXPECT_EQ(blockedResult.rfind("false 无法创建存档目录 ", 0), 0u) << blockedResult;
}

}  // namespace
}  // namespace qmr::test
