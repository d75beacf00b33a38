// The pieces of publishing a game: which project files go along, the desktop entry and
// the packer's run.
#include "build/GamePublish.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

namespace fs = std::filesystem;

// The expected list shows the rules: the top-level Project.qmp and the top-level 编译 folder are
// left out, but the same names one folder down are kept. ".lua" and ".bak" are dropped in any
// letter case, and entries starting with "." are dropped. Paths come back relative to the project
// folder, joined with "/".
TEST(GamePublish, AssetFilesLeaveOutScriptsBackupsAndTheOutputFolder) {
    test::TempProgramFolder dir;
    for (const char* file : {"Project.qmp", "main.lua", "Game.LUA", "main.lua.bak", "音乐.wav", "图/球.png",
                             "图/深/字体.ttf", "数据/关卡.txt", "数据/旧.BAK", "编译/Run", "编译/libkel.so",
                             ".git/config", "图/.缓存", "子/Project.qmp", "子/编译/x.png"})
        dir.write(std::string("p/") + file, "x");
    // The empty folder must add no entry. The link points back at "p", and no path under 回环 is
    // expected, so the walk must not go through it.
    fs::create_directories(dir.file("p/空"));
    fs::create_symlink(dir.file("p"), dir.file("p/回环"));
    const std::vector<std::string> expected{"图/深/字体.ttf", "图/球.png", "子/Project.qmp", "子/编译/x.png",
                                            "数据/关卡.txt", "音乐.wav"};
    // No order is promised, so both lists are sorted before they are compared.
    std::vector<std::string> files = projectAssetFiles(dir.file("p"));
    std::sort(files.begin(), files.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted);
    // A folder that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(projectAssetFiles(dir.file("gone")).empty());
}

/// The value of `key` in a desktop entry, its escapes undone.
std::string desktopValueOf(const std::string& entry, const std::string& key) {
    // Matching "\n" before the key ties it to the start of a line. That keeps "Name" from matching
    // inside another key; the first line is "[Desktop Entry]", so no key is lost there.
    const std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    // The 2 skips the newline and the "=". For "\nName=x" found at 10, the value starts at 10 + 4
    // + 2 = 16.
    const std::size_t from = at + key.size() + 2;
    // On the last line find gives npos, and substr then stops at the end of the text.
    const std::string raw = entry.substr(from, entry.find('\n', from) - from);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end has nothing to escape, so it is kept as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const char c = raw[++i];
        // \s, \n, \t and \r become their characters; any other escaped character stands for
        // itself, so "\\\\" gives one backslash.
        value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return value;
}

/// The arguments of an Exec value as a launcher splits them, "%k" given as `entryPath`
/// (left out when empty, as launchers that do not know the entry's file do).
std::vector<std::string> execArguments(const std::string& exec, const std::string& entryPath) {
    std::vector<std::string> arguments;
    std::string current;
    // `any` lets an empty pair of quotes count as an argument, while runs of spaces make none.
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // A backslash escapes the next character only inside quotes; outside them it is kept
        // literally.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == ' ' && !quoted) {
            if (any) arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any) arguments.push_back(current);
    std::vector<std::string> expanded;
    for (const std::string& a : arguments)
        if (a != "%k") expanded.push_back(a);
        else if (!entryPath.empty()) expanded.push_back(entryPath);
    return expanded;
}

TEST(GamePublish, DesktopEntryStartsTheRunnerBesideIt) {
    test::TempProgramFolder dir;
    // Published into a folder whose name needs every kind of quoting, then copied elsewhere.
    const std::string published = dir.file("a 'b' \"c\" $d `e` \\f");
    // The backslash in the name checks that Name is escaped and read back unchanged.
    const std::string entry = desktopEntryText("弹球\\二", published + "/Run.png", published);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_EQ(desktopValueOf(entry, "Name"), "弹球\\二");
    EXPECT_EQ(desktopValueOf(entry, "Icon"), published + "/Run.png");
    // A raw newline in the name must not reach the entry, where it would split the line.
    EXPECT_EQ(desktopEntryText("a\nb", "i", "/x").find("a\nb"), std::string::npos);

    for (const std::string& folder : {published, dir.file("moved")}) {
        // Each folder gets a Run that writes "ran" beside itself, so the test can tell which copy
        // started. The substr turns the absolute folder into a path relative to `dir`.
        dir.write(folder.substr(dir.path().size()) + "/Run", "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/ran\"\n");
        ::chmod((folder + "/Run").c_str(), 0755);
    }
    struct Case {
        std::string entryPath;  ///< what the launcher gives for %k
        std::string ran;        ///< the folder whose "Run" starts
    };
    // With %k the Run beside the moved entry starts. Without it, the entry falls back to the
    // folder it was published into.
    const Case cases[] = {{dir.file("moved") + "/弹球.desktop", dir.file("moved")}, {"", published}};
    for (const Case& c : cases) {
        std::vector<std::string> arguments = execArguments(desktopValueOf(entry, "Exec"), c.entryPath);
        ASSERT_GE(arguments.size(), 3u);
        std::string command;
        // Each argument is put in single quotes for /bin/sh, and an inner quote becomes '\''. For
        // example, a'b becomes 'a'\''b'.
        for (const std::string& a : arguments) {
            command += " '";
            for (char ch : a) command += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
            command += "'";
        }
        // The old marker is removed so that its presence proves this run.
        std::filesystem::remove(c.ran + "/ran");
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        EXPECT_TRUE(fs::exists(c.ran + "/ran")) << c.entryPath;
    }
}

TEST(GamePublish, PackerRunsWithTheFileAsOneArgument) {
    test::TempProgramFolder dir;
    // The packer shows where it ran and what it got; the file's name holds a space.
    dir.write("tools/pack", "#!/bin/sh\npwd > \"$1\"\necho \"$#\" >> \"$1\"\n");
    ::chmod(dir.file("tools/pack").c_str(), 0755);
    // The space in the name checks that it reaches the packer as one argument. Split, the script
    // would write elsewhere and print 2 for $#.
    dir.write("out/my game", "");
    int pumped = 0;
    std::string error;
    // The callback counts how often it is called while the packer runs.
    ASSERT_TRUE(runPacker(dir.file("tools/pack"), dir.file("out/my game"), [&] { ++pumped; }, &error)) << error;
    EXPECT_GT(pumped, 0);
    std::string folder = dir.file("tools");
    // The first line shows the packer ran in its own folder; the "1" shows it got one argument.
    EXPECT_EQ(dir.read("out/my game"), fs::canonical(folder).string() + "\n1\n");

    struct Case {
        const char* script;
        const char* error;
    };
    // Standard error becomes the error text, without its newline or the output printed on standard
    // output. A bare failing exit gives a fixed message, and a signal gives a message naming its
    // number.
    const Case cases[] = {
        {"#!/bin/sh\necho working\necho 'no room left' >&2\nexit 1\n", "no room left"},
        {"#!/bin/sh\nexit 2\n", "压缩程序失败"},
        {"#!/bin/sh\nkill -9 $$\n", "压缩程序被信号 9 终止"},
    };
    for (const Case& c : cases) {
        dir.write("tools/pack", c.script);
        // `{}` passes no callback.
        EXPECT_FALSE(runPacker(dir.file("tools/pack"), dir.file("out/my game"), {}, &error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    // A missing packer gives the system's message for a missing file.
    EXPECT_FALSE(runPacker(dir.file("tools/none"), dir.file("out/my game"), {}, &error));
    EXPECT_EQ(error, "没有那个文件或目录");
}

}  // namespace
}  // namespace qmr
