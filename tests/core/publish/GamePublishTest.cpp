// The pieces of publishing a game: which project files go along, the desktop entry and
// the packer's run.
#include "publish/GamePublish.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "shared/Files.h"
#include "shared/OutputLine.h"
#include "support/ChildProcess.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

namespace fs = std::filesystem;

TEST(GamePublish, AssetFilesLeaveOutScriptsBackupsAndTheOutputFolder) {
    test::TempProgramFolder dir;
    // The list pairs names that must be left out with look-alikes that must stay: scripts ending
    // in .lua and backups ending in .bak in either case, hidden entries, and the top-level
    // Project.qmp and 编译 folder. The same two names one level down, under 子, are kept, so only the
    // project's own top level is treated as special.
    for (const char* file : {"Project.qmp", "main.lua", "Game.LUA", "main.lua.bak", "音乐.wav", "图/球.png",
                             "图/深/字体.ttf", "数据/关卡.txt", "数据/旧.BAK", "编译/Run", "编译/libkel.so",
                             ".git/config", "图/.缓存", "子/Project.qmp", "子/编译/x.png"})
        dir.write(std::string("p/") + file, "x");
    // An empty folder adds nothing to the list, and 回环 links back to p itself. The expected list
    // holds no entry under it, so the walk does not follow that loop.
    fs::create_directories(dir.file("p/空"));
    fs::create_symlink(dir.file("p"), dir.file("p/回环"));
    const std::vector<std::string> expected{"图/深/字体.ttf", "图/球.png", "子/Project.qmp", "子/编译/x.png",
                                            "数据/关卡.txt", "音乐.wav"};
    // projectAssetFiles promises no order, so both its result and the expected list are sorted
    // before comparing.
    std::vector<std::string> files = projectAssetFiles(dir.file("p"));
    std::sort(files.begin(), files.end());
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(files, sorted);
    // A project folder that does not exist yields an empty list, not a failure.
    EXPECT_TRUE(projectAssetFiles(dir.file("gone")).empty());
}

/// The permission bits of `path` itself.
unsigned modeOf(const std::string& path) {
    struct stat st {};
    // lstat rather than stat, so a link's own bits are read and not its target's. The mask keeps
    // the permission, setuid, setgid and sticky bits. A failed call gives 0, which equals none of
    // the modes checked below.
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(GamePublish, AssetsKeepTheirModesAndLinksLeadingOutOfTheProjectStayBehind) {
    test::TempProgramFolder dir;
    dir.write("p/main.lua", "函数 入口() 结束");
    dir.write("outside/secret", "not the game's");
    struct ModeCase { const char* file; mode_t mode; };
    // Four distinct modes: owner-only, group-readable, executable and read-only, so a copy that
    // reset them to one default would fail at least three cases.
    const ModeCase modes[] = {{"私密.dat", 0600}, {"图/球.png", 0640}, {"工具.sh", 0755}, {"只读.txt", 0444}};
    for (const ModeCase& c : modes) {
        // Each file holds its own name, so a later read shows both that the bytes arrived and
        // which source file they came from.
        dir.write(std::string("p/") + c.file, c.file);
        ::chmod(dir.file(std::string("p/") + c.file).c_str(), c.mode);
    }
    // Five links. shadow is an absolute link outside p. 图/相对 climbs from p/图 up to dir and on to
    // outside/secret. 同一个球.png and 绝对.png lead to an asset, one relative and one absolute. 源码.txt
    // leads to main.lua, a script that projectAssetFiles leaves out.
    fs::create_symlink(dir.file("outside/secret"), dir.file("p/shadow"));
    fs::create_symlink("../../outside/secret", dir.file("p/图/相对"));
    fs::create_symlink("图/球.png", dir.file("p/同一个球.png"));
    fs::create_symlink(dir.file("p/图/球.png"), dir.file("p/绝对.png"));
    fs::create_symlink("main.lua", dir.file("p/源码.txt"));
    fs::create_directories(dir.file("out"));

    const std::vector<std::string> assets = projectAssetFiles(dir.file("p"));
    std::vector<std::pair<std::string, int>> lines;
    PublishFailure failure;
    // Each reported line is collected with its kind. On false, failure names the step and its
    // cause, and both are streamed to explain the stop.
    ASSERT_TRUE(copyProjectAssets(dir.file("p"), assets, dir.file("out"),
                                  [&](const std::string& text, int kind) { lines.emplace_back(text, kind); }, failure))
        << failure.what << failure.reason;
    for (const ModeCase& c : modes) {
        EXPECT_EQ(dir.read(std::string("out/") + c.file), c.file);
        EXPECT_EQ(modeOf(dir.file(std::string("out/") + c.file)), c.mode) << c.file;
    }
    // A link to a file the game carries is copied as that file.
    for (const char* copied : {"同一个球.png", "绝对.png"}) {
        EXPECT_FALSE(fs::is_symlink(dir.file(std::string("out/") + copied))) << copied;
        // The contents are "图/球.png" because that asset was written holding its own name, so the
        // link was copied as the target's bytes.
        EXPECT_EQ(dir.read(std::string("out/") + copied), "图/球.png") << copied;
    }
    // The skip messages name the resolved target, so the expected text is built from the canonical
    // path and not the spelling used to make the link.
    const std::string secret = fs::canonical(dir.file("outside/secret")).string();
    // The three links are reported with kind kOutputCompile: two because they resolve outside p,
    // one because main.lua is not shipped.
    const std::vector<std::pair<std::string, int>> skipped = {
        {"跳过 shadow：它链接到工程之外的 " + secret, kOutputCompile},
        {"跳过 图/相对：它链接到工程之外的 " + secret, kOutputCompile},
        {"跳过 源码.txt：它链接到不随游戏发布的 main.lua", kOutputCompile},
    };
    // The order of reporting is not fixed, so both lists are sorted before the comparison.
    std::sort(lines.begin(), lines.end());
    std::vector<std::pair<std::string, int>> expected = skipped;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
    // A skipped link leaves no entry at all in the output.
    for (const char* absent : {"shadow", "图/相对", "源码.txt"}) EXPECT_FALSE(pathExists(dir.file(std::string("out/") + absent)));

    // A file that cannot be put in place is named.
    dir.write("blocked", "a file where the folder should be");
    // The destination is a plain file, so nothing can be placed under it. No callback is given,
    // and the failure reused from the earlier call is overwritten with a message that starts with
    // 无法 and names the blocked path.
    EXPECT_FALSE(copyProjectAssets(dir.file("p"), assets, dir.file("blocked"), {}, failure));
    EXPECT_TRUE(failure.what.starts_with("无法")) << failure.what;
    EXPECT_NE(failure.what.find(dir.file("blocked")), std::string::npos) << failure.what;
}

TEST(GamePublish, AssetsNamedAsWhatPublishingWritesClash) {
    // The names that publishing itself writes. The runner, its picture, the engine library inside
    // lib and the desktop entry.
    const std::vector<std::string> written = {"Run", "Run.png", "lib/libkel.so", "弹球.desktop"};
    struct Case { std::vector<std::string> assets; const char* clash; };
    // Case by case: an asset with a written name, an asset inside a folder named like the runner
    // file, and a file where lib must be a folder all clash. Where two assets clash, lib/libkel.so
    // is the one named. Matching is case-sensitive and whole-path, so Run.PNG, Runner, 图/Run, a
    // top-level libkel.so and other files inside lib pass.
    const Case cases[] = {
        {{"图/球.png", "Run"}, "Run"},
        {{"Run/说明.txt"}, "Run/说明.txt"},
        {{"lib/libkel.so", "弹球.desktop"}, "lib/libkel.so"},
        {{"图/a.png", "lib"}, "lib"},  // a file where the libraries' folder goes
        {{"Run.png"}, "Run.png"},
        {{"Runner", "图/Run", "libkel.so", "lib/说明.txt", "lib/libkel.so.1", "Run.PNG"}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(clashingAsset(c.assets, written), c.clash) << c.clash;
}

TEST(GamePublish, TheOutputFolderMustBeARealFolderOfTheUser) {
    test::TempProgramFolder dir;
    fs::create_directories(dir.file("p/编译"));
    fs::create_directories(dir.file("elsewhere"));
    fs::create_symlink(dir.file("elsewhere"), dir.file("q"));
    dir.write("f", "a file");
    // A real folder of the user passes, and so does one that does not exist yet, which publishing
    // can still create.
    EXPECT_FALSE(outputFolderRefusal(dir.file("p/编译")));
    EXPECT_FALSE(outputFolderRefusal(dir.file("none")));
    struct Case { std::string folder; const char* mention; };
    // q is a link to a real folder and is refused for being a link. f is refused for being a file.
    std::vector<Case> cases = {{dir.file("q"), "符号链接"}, {dir.file("f"), "不是目录"}};
    // Someone else's folder: one made over to another user, or, without the right to do
    // that, the root folder.
    fs::create_directories(dir.file("others"));
    // Only root can hand a folder to user 65534. Otherwise the root folder, which belongs to root,
    // stands in as a folder of another user.
    if (::geteuid() == 0 && ::chown(dir.file("others").c_str(), 65534, 65534) == 0)
        cases.push_back({dir.file("others"), "不属于当前用户"});
    else
        cases.push_back({"/", "不属于当前用户"});
    // Every refusal must carry both the reason phrase and the refused path in its text.
    for (const Case& c : cases) {
        const auto refusal = outputFolderRefusal(c.folder);
        ASSERT_TRUE(refusal) << c.folder;
        EXPECT_NE(refusal->what.find(c.mention), std::string::npos) << refusal->what;
        EXPECT_NE(refusal->what.find(c.folder), std::string::npos) << refusal->what;
    }
}

TEST(GamePublish, OnePublishAtATimeHoldsAProject) {
    test::TempProgramFolder dir;
    fs::create_directories(dir.file("p"));
    fs::create_directories(dir.file("other"));
    {
        // A second lock on the same project is refused even within one process. The refusal
        // carries kPublishBusyText with no reason, and a lock on another project is unaffected.
        const PublishLock first(dir.file("p"));
        ASSERT_TRUE(first.held());
        const PublishLock second(dir.file("p"));
        EXPECT_FALSE(second.held());
        EXPECT_EQ(second.refusal().what, kPublishBusyText);
        EXPECT_EQ(second.refusal().reason, "");
        EXPECT_TRUE(PublishLock(dir.file("other")).held());
    }
    // Leaving the scope above destroys both locks, and the project can be locked again.
    EXPECT_TRUE(PublishLock(dir.file("p")).held());
    // A folder that does not exist cannot be locked, and the refusal names it.
    const PublishLock missing(dir.file("gone"));
    EXPECT_FALSE(missing.held());
    EXPECT_NE(missing.refusal().what.find(dir.file("gone")), std::string::npos) << missing.refusal().what;
}

TEST(GamePublish, PlacingTheBuiltFolderKeepsTheUsersFilesAndReplacesLinks) {
    test::TempProgramFolder dir;
    const std::string folder = dir.file("p/编译"), built = dir.file("p/.编译-new");
    dir.write("outside/target", "outside");
    dir.write("p/编译/说明.txt", "the user's");
    dir.write("p/编译/Run", "old runner");
    dir.write("p/编译/图/旧.png", "an old picture");
    dir.write("p/编译/图/球.png", "old ball");
    dir.write("p/编译/存档/1.sav", "a save");
    // In the old output, the desktop entry links to a file outside and libkel.so to a folder
    // outside. The built files must replace these links rather than write through them.
    fs::create_symlink(dir.file("outside/target"), dir.file("p/编译/弹球.desktop"));
    fs::create_symlink(dir.file("outside"), dir.file("p/编译/libkel.so"));
    dir.write("p/.编译-new/Run", "new runner");
    dir.write("p/.编译-new/图/球.png", "new ball");
    dir.write("p/.编译-new/弹球.desktop", "[Desktop Entry]");
    dir.write("p/.编译-new/libkel.so", "engine");

    PublishFailure failure;
    // The merge keeps the user's files (说明.txt, 图/旧.png, 存档) and overwrites only names the built
    // folder carries.
    ASSERT_TRUE(placePublishedFolder(built, folder, failure)) << failure.what << failure.reason;
    EXPECT_FALSE(pathExists(built));
    const std::pair<const char*, const char*> expected[] = {
        {"Run", "new runner"},       {"图/球.png", "new ball"}, {"弹球.desktop", "[Desktop Entry]"},
        {"libkel.so", "engine"},     {"说明.txt", "the user's"}, {"图/旧.png", "an old picture"},
        {"存档/1.sav", "a save"},
    };
    for (const auto& [file, bytes] : expected) {
        EXPECT_FALSE(fs::is_symlink(folder + "/" + file)) << file;
        EXPECT_EQ(dir.read(std::string("p/编译/") + file), bytes) << file;
    }
    // outside still holds its one untouched file, so nothing was written through either link.
    EXPECT_EQ(dir.read("outside/target"), "outside");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("outside")), fs::directory_iterator()), 1);
    // p ends with the single entry 编译: the built folder and any temporary entries are gone.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("p")), fs::directory_iterator()), 1);

    // Without an output folder the built one becomes it.
    dir.write("q/.编译-new/Run", "first");
    // q has no 编译 yet, so the built folder itself takes that name.
    ASSERT_TRUE(placePublishedFolder(dir.file("q/.编译-new"), dir.file("q/编译"), failure));
    EXPECT_EQ(dir.read("q/编译/Run"), "first");
    EXPECT_FALSE(pathExists(dir.file("q/.编译-new")));
}

TEST(GamePublish, PlacingFailsWholeWhereFoldersAndFilesMeet) {
    test::TempProgramFolder dir;
    struct Case {
        const char* oldEntry;    ///< made a folder (with a file) in the old output folder
        const char* builtEntry;  ///< made a folder (with a file) in the built one
        const char* what;
    };
    // First case: the old output has a folder Run where a file Run is built, so writing fails.
    // Second: the old 图 is a file where the built 图 needs a folder, so creating the folder fails.
    const Case cases[] = {
        {"Run/x", "Run", "无法写出 "},
        {"图", "图/球.png", "无法创建目录 "},
    };
    for (const Case& c : cases) {
        const std::string folder = dir.file("p/编译"), built = dir.file("p/.编译-new");
        // Each case starts from a fresh p, so the last case's leftovers cannot mask a failure.
        fs::remove_all(dir.file("p"));
        dir.write("p/编译/说明.txt", "the user's");
        dir.write("p/编译/存档/1.sav", "a save");
        dir.write(std::string("p/编译/") + c.oldEntry, "old");
        dir.write("p/.编译-new/Run.png", "icon");
        dir.write(std::string("p/.编译-new/") + c.builtEntry, "new");
        PublishFailure failure;
        EXPECT_FALSE(placePublishedFolder(built, folder, failure)) << c.oldEntry;
        // The failure names the top-level entry that met the clash. For "Run", find gives npos and
        // substr keeps the whole name. For "图/球.png" it keeps "图".
        const std::string shown = folder + "/" + std::string(c.builtEntry).substr(0, std::string(c.builtEntry).find('/'));
        EXPECT_EQ(failure.what, c.what + shown) << c.oldEntry;
        // Both folders are as they were: the user's files were moved back.
        EXPECT_EQ(dir.read("p/编译/说明.txt"), "the user's");
        EXPECT_EQ(dir.read("p/编译/存档/1.sav"), "a save");
        EXPECT_EQ(dir.read(std::string("p/编译/") + c.oldEntry), "old");
        // The built folder ends as it began: none of the user's files stay in it, and its own
        // entry is still there.
        EXPECT_FALSE(pathExists(built + "/说明.txt"));
        EXPECT_FALSE(pathExists(built + "/存档"));
        EXPECT_EQ(dir.read(std::string("p/.编译-new/") + c.builtEntry), "new");
    }
    // An output folder that is a link is not replaced, nor is what it leads to touched.
    fs::remove_all(dir.file("p/编译"));
    fs::create_directories(dir.file("elsewhere"));
    fs::create_symlink(dir.file("elsewhere"), dir.file("p/编译"));
    PublishFailure failure;
    // The built folder is still there from the last case, so only the link at 编译 makes this fail.
    EXPECT_FALSE(placePublishedFolder(dir.file("p/.编译-new"), dir.file("p/编译"), failure));
    EXPECT_TRUE(fs::is_symlink(dir.file("p/编译")));
    EXPECT_TRUE(fs::is_empty(dir.file("elsewhere")));
}

/// The value of `key` in a desktop entry, its escapes undone.
std::string desktopValueOf(const std::string& entry, const std::string& key) {
    // The key is searched after a newline, so a key on the first line is never found. This is no
    // loss, since that line is the group header.
    const std::size_t at = entry.find("\n" + key + "=");
    if (at == std::string::npos) return {};
    // The value starts past the newline, the key and the '='. For "Name" found at index 10 it
    // starts at 16.
    const std::size_t from = at + key.size() + 2;
    // When the value ends the text, find gives npos and substr takes the rest.
    const std::string raw = entry.substr(from, entry.find('\n', from) - from);
    std::string value;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash at the very end is kept as it is.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            value += raw[i];
            continue;
        }
        const char c = raw[++i];
        // \s, \n, \t and \r become their characters, and any other escaped character stands for
        // itself, so "\\" gives one backslash.
        value += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return value;
}

/// The arguments of an Exec value as a launcher splits them, "%k" given as `entryPath`
/// (left out when empty, as launchers that do not know the entry's file do).
std::vector<std::string> execArguments(const std::string& exec, const std::string& entryPath) {
    std::vector<std::string> arguments;
    std::string current;
    bool quoted = false, any = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        // Inside quotes a backslash takes the next character literally. Outside quotes it is an
        // ordinary character.
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            current += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            // Setting any on a quote makes "" a real, empty argument. For example, a "b c" ""
            // splits into a, "b c" and an empty string.
            any = true;
        } else if (c == ' ' && !quoted) {
            // Runs of spaces outside quotes produce no empty arguments, because any is false
            // between them.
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

/// Runs the desktop entry's Exec as a launcher would: %k given as `entryPath` (left out when
/// empty), `environment` ("NAME=value ...", "$$" the launched process) set for it. Its status.
int launch(const std::string& entry, const std::string& entryPath, const std::string& environment = "") {
    // The environment text is spliced in unquoted, so the shell expands $$ to its own pid. exec
    // then keeps that pid for env and for the program it starts, the launched process.
    std::string command = "exec env " + environment;
    for (const std::string& a : execArguments(desktopValueOf(entry, "Exec"), entryPath)) {
        command += " '";
        // Each argument is single-quoted, with a quote inside written as '\'' so the shell sees
        // the argument as one word.
        for (char ch : a) command += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
        command += "'";
    }
    // The system status is 0 only when the command ran and exited 0. Error output is discarded.
    return std::system((command + " 2>/dev/null").c_str());
}

TEST(GamePublish, DesktopEntryStartsTheRunnerBesideItAndNoOther) {
    test::TempProgramFolder dir;
    // Published into a folder whose name needs every kind of quoting, then copied elsewhere.
    const std::string published = dir.file("a 'b' \"c\" $d `e` \\f");
    // The C++ literal is 弹球\二, and it must come back unchanged from desktopValueOf, so the
    // backslash is escaped in the entry.
    const std::string entry = desktopEntryText("弹球\\二", published);
    EXPECT_TRUE(entry.starts_with("[Desktop Entry]\nType=Application\n"));
    EXPECT_EQ(desktopValueOf(entry, "Name"), "弹球\\二");
    EXPECT_EQ(desktopValueOf(entry, "Icon"), published + "/Run.png");
    // A newline in the name must not appear raw, or it would start a new line in the entry.
    EXPECT_EQ(desktopEntryText("a\nb", "/x").find("a\nb"), std::string::npos);

    const std::string moved = dir.file("moved"), empty = dir.file("empty");
    for (const std::string& folder : {published, moved}) {
        // Each Run writes its own path into a file "ran" beside it, so the folder holding "ran"
        // shows which runner started. substr makes the path relative for dir.write.
        dir.write(folder.substr(dir.path().size()) + "/Run", "#!/bin/sh\necho \"$0\" > \"$(dirname \"$0\")/ran\"\n");
        ::chmod((folder + "/Run").c_str(), 0755);
    }
    fs::create_directories(empty);
    struct Case {
        const char* what;
        std::string entryPath;    ///< what the launcher gives for %k
        std::string environment;  ///< what the launcher sets
        std::string ran;          ///< the folder whose "Run" starts; empty: none
    };
    // In GLib's note, PID=$$ matches the launched process and so is believed. PID=1 is another
    // process's note, and the entry falls back to the folder it names. When %k points at a folder
    // without Run, nothing starts.
    const Case cases[] = {
        {"%k given", moved + "/弹球.desktop", "", moved},
        {"GLib's note of the entry it launched", "",
         "GIO_LAUNCHED_DESKTOP_FILE='" + moved + "/弹球.desktop' GIO_LAUNCHED_DESKTOP_FILE_PID=$$", moved},
        {"a note inherited from another launch is not this entry's", "",
         "GIO_LAUNCHED_DESKTOP_FILE='" + moved + "/弹球.desktop' GIO_LAUNCHED_DESKTOP_FILE_PID=1", published},
        {"nothing says where: the folder the entry names", "", "", published},
        {"no Run beside the entry: no other copy starts", empty + "/弹球.desktop", "", ""},
    };
    for (const Case& c : cases) {
        // The markers are cleared so each case's result stands alone.
        for (const std::string& folder : {published, moved}) fs::remove(folder + "/ran");
        const int status = launch(entry, c.entryPath, c.environment);
        // Success is expected exactly when some runner should start.
        EXPECT_EQ(status == 0, !c.ran.empty()) << c.what;
        for (const std::string& folder : {published, moved})
            EXPECT_EQ(fs::exists(folder + "/ran"), folder == c.ran) << c.what << ": " << folder;
    }
}

TEST(GamePublish, RunMakesTheEntriesInItsFolderNameIt) {
    test::TempProgramFolder dir;
    const std::string published = dir.file("p/编译"), copy = dir.file("副本 的 游戏");
    dir.write("p/编译/弹球.desktop", desktopEntryText("弹球", published));
    ::chmod(dir.file("p/编译/弹球.desktop").c_str(), 0755);
    fs::copy(published, copy);
    // An entry of another type, and a link to an entry outside the folder, must both be left
    // alone.
    dir.write("副本 的 游戏/其他.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org\nIcon=x\n");
    dir.write("outside.desktop", desktopEntryText("外", dir.file("elsewhere")));
    fs::create_symlink(dir.file("outside.desktop"), copy + "/链接.desktop");
    const std::string outside = dir.read("outside.desktop");

    // Only 弹球.desktop names the wrong folder, so one entry is rewritten.
    EXPECT_EQ(refreshDesktopEntries(copy), 1);
    const std::string refreshed = dir.read("副本 的 游戏/弹球.desktop");
    EXPECT_EQ(refreshed, desktopEntryText("弹球", copy));
    EXPECT_EQ(refreshed.find(published), std::string::npos);  // no other folder named
    // The rewritten entry keeps its execute bit.
    EXPECT_EQ(fs::status(copy + "/弹球.desktop").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    EXPECT_EQ(dir.read("副本 的 游戏/其他.desktop"), "[Desktop Entry]\nType=Link\nURL=https://example.org\nIcon=x\n");
    EXPECT_EQ(dir.read("outside.desktop"), outside);  // a link is not followed
    // Rewriting the copy does not touch the entry in the published folder.
    EXPECT_EQ(dir.read("p/编译/弹球.desktop"), desktopEntryText("弹球", published));
    // Started again from the same place: nothing to write.
    EXPECT_EQ(refreshDesktopEntries(copy), 0);
    EXPECT_EQ(refreshDesktopEntries(published), 0);
    // Lines the entry gained elsewhere stay.
    const auto kept = entryForFolder("[Desktop Entry]\nName=弹球\nComment=好玩\nExec=sh -c x sh %k\nIcon=/old/Run.png\n", copy);
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("\nComment=好玩\n"), std::string::npos);
    EXPECT_EQ(desktopValueOf(*kept, "Exec"), desktopValueOf(refreshed, "Exec"));
    EXPECT_EQ(desktopValueOf(*kept, "Icon"), copy + "/Run.png");
    EXPECT_FALSE(entryForFolder("not an entry", copy));

    // A folder the player may not write keeps its entry; the game starts all the same.
    dir.write("只读/弹球.desktop", desktopEntryText("弹球", published));
    ::chmod(dir.file("只读").c_str(), 0555);
    // The check runs in an unprivileged child, where the read-only folder really cannot be
    // written. Its failures come back as text.
    const test::ChildResult result = test::runUnprivileged(dir.path(), [&](test::ChildChecks& c) {
        c.expect(refreshDesktopEntries(dir.file("只读")) == 0, "an entry in a read-only folder was rewritten");
        c.expect(dir.read("只读/弹球.desktop") == desktopEntryText("弹球", published), "the entry changed");
    });
    ::chmod(dir.file("只读").c_str(), 0755);
    EXPECT_EQ(result.failures, "");
    // A nonempty skipped means the child could not run as it should, so the test is skipped
    // instead of passed.
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
}

TEST(GamePublish, PackerRunsWithTheFileAsOneArgument) {
    test::TempProgramFolder dir;
    // The packer shows where it ran and what it got; the file's name holds a space.
    dir.write("tools/pack", "#!/bin/sh\npwd > \"$1\"\necho \"$#\" >> \"$1\"\n");
    ::chmod(dir.file("tools/pack").c_str(), 0755);
    dir.write("out/my game", "");
    int pumped = 0;
    std::string error;
    // The pump callback runs at least once while the packer is waited on.
    ASSERT_TRUE(runPacker(dir.file("tools/pack"), dir.file("out/my game"), [&] { ++pumped; }, &error)) << error;
    EXPECT_GT(pumped, 0);
    std::string folder = dir.file("tools");
    // The packer ran in the tool's own folder, resolved through any links, and received one
    // argument despite the space in the name.
    EXPECT_EQ(dir.read("out/my game"), fs::canonical(folder).string() + "\n1\n");

    struct Case {
        const char* script;
        const char* error;
    };
    // The packer's standard error becomes the error, without its standard output. With no error
    // output, a nonzero exit gives a generic text, and a kill gives a text naming signal 9.
    const Case cases[] = {
        {"#!/bin/sh\necho working\necho 'no room left' >&2\nexit 1\n", "no room left"},
        {"#!/bin/sh\nexit 2\n", "压缩程序失败"},
        {"#!/bin/sh\nkill -9 $$\n", "压缩程序被信号 9 终止"},
    };
    for (const Case& c : cases) {
        dir.write("tools/pack", c.script);
        EXPECT_FALSE(runPacker(dir.file("tools/pack"), dir.file("out/my game"), {}, &error)) << c.script;
        EXPECT_EQ(error, c.error);
    }
    // A tool that does not exist fails, and error holds that text.
    EXPECT_FALSE(runPacker(dir.file("tools/none"), dir.file("out/my game"), {}, &error));
    EXPECT_EQ(error, "没有那个文件或目录");
}

}  // namespace
}  // namespace qmr
