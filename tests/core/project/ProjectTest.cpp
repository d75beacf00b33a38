// The project file, the history rules, the folder listing and the wizard's logic.
#include "project/NewProject.h"
#include "project/Project.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "project/History.h"
#include "platform/Ini.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "support/ChildProcess.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using V = std::vector<std::string>;

TEST(ProjectFile, ReadsTheKeys) {
    test::TempProgramFolder dir;
    // The project file is GBK with CRLF line ends. The name comes back as UTF-8, and the entry
    // file is joined onto the folder.
    dir.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=我的游戏\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n"));
    ProjectInfo info;
    readProjectFile(dir.file("p"), info);
    EXPECT_EQ(info.folder, dir.file("p"));
    EXPECT_EQ(info.name, "我的游戏");
    EXPECT_EQ(info.type, ProjectType::Game);
    EXPECT_EQ(info.entryPath, dir.file("p/Game.lua"));
    // Missing file: empty texts, type 0, an entry path that is the folder itself.
    ProjectInfo none;
    // Folder q has no project file at all.
    readProjectFile(dir.file("q"), none);
    EXPECT_EQ(none.type, ProjectType::None);
    EXPECT_EQ(none.entryPath, dir.file("q/"));
    // Only 1 and 2, with leading zeros allowed, map to a type. Anything else, including 0,
    // negative, overflowing, empty or non-numeric text, gives None.
    const std::pair<const char*, ProjectType> types[] = {
        {"x", ProjectType::None}, {"-1", ProjectType::None}, {"99999999999", ProjectType::None}, {"", ProjectType::None},
        {"3", ProjectType::None}, {"0", ProjectType::None},  {"02", ProjectType::Library},        {"1", ProjectType::Game}};
    for (const auto& [type, expected] : types) {
        dir.write("t/Project.qmp", utf8ToGbk("[配置]\r\n工程类型=") + type + "\r\n");
        ProjectInfo t;
        readProjectFile(dir.file("t"), t);
        EXPECT_EQ(t.type, expected) << type;
    }
}

TEST(ProjectFile, AFolderWithoutAReadableProjectFileIsNoProject) {
    test::TempProgramFolder dir;
    // Every refusal starts with this lead and ends with the folder. An empty expected reason means
    // the folder counts as a project.
    const std::string lead = "该目录不是工程目录（";
    struct Case { const char* name; std::string content; std::string reason; };  // "" reason: a project
    // Accepted: a GBK game file, a file with only a type, and a UTF-8 file with blanks around
    // section and key. Refused: an empty file, binary bytes, keys found only in another section, a
    // file with none of the project keys, and keys whose values are empty.
    const Case cases[] = {
        {"game", utf8ToGbk("[配置]\r\n工程名称=g\r\n工程类型=1\r\n入口文件=Game.lua\r\n"), ""},
        {"type only", utf8ToGbk("[配置]\r\n工程类型=2\r\n"), ""},
        {"utf-8, blanks, other case", "[ 配置 ]\n 入口文件 = main.lua\n", ""},
        {"empty", "", "Project.qmp 不是工程文件）："},
        {"picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "Project.qmp 不是工程文件）："},
        {"keys in another section", utf8ToGbk("[其他]\r\n入口文件=Game.lua\r\n"), "Project.qmp 不是工程文件）："},
        {"settings file", utf8ToGbk("[配置]\r\n历史=/a$\r\n"), "Project.qmp 不是工程文件）："},
        {"keys without values", utf8ToGbk("[配置]\r\n工程名称=\r\n入口文件=\r\n"), "Project.qmp 不是工程文件）："},
    };
    for (const auto& c : cases) {
        dir.write(std::string(c.name) + "/Project.qmp", c.content);
        const std::string folder = dir.file(c.name);
        EXPECT_EQ(notAProjectFolder(folder), c.reason.empty() ? "" : lead + c.reason + folder) << c.name;
    }
    dir.write("none/readme.txt", "x");
    // A folder without the file gets its own reason.
    EXPECT_EQ(notAProjectFolder(dir.file("none")), lead + "没有 Project.qmp）：" + dir.file("none"));
    // Unreadable: named with the reason, and a FIFO is not waited on.
    std::filesystem::create_directories(dir.file("folder/Project.qmp"));
    EXPECT_TRUE(notAProjectFolder(dir.file("folder")).starts_with(lead + "无法读取 " + dir.file("folder/Project.qmp") + "："));
    std::filesystem::create_directories(dir.file("fifo"));
    // Opening a FIFO for reading blocks until a writer appears, so the test finishes only if the
    // check reports the pipe without waiting.
    ASSERT_EQ(::mkfifo(dir.file("fifo/Project.qmp").c_str(), 0600), 0);
    EXPECT_NE(notAProjectFolder(dir.file("fifo")).find("Project.qmp：是一个命名管道"), std::string::npos);
}

TEST(ProjectFile, AnEntryFileThatIsNoReadableFileSaysWhatItIs) {
    test::TempProgramFolder dir;
    dir.write("main.lua", "");
    std::filesystem::create_directory(dir.file("folder.lua"));
    ASSERT_EQ(::mkfifo(dir.file("fifo.lua").c_str(), 0600), 0);
    dir.write("huge.lua", "");
    // Growing the file past kMaxReadBytes makes it exceed the read limit without writing that much
    // data. The message states the limit as 256 MiB.
    std::filesystem::resize_file(dir.file("huge.lua"), kMaxReadBytes + 1);  // sparse: takes no room
    // An empty regular file is a valid entry file, and each other kind of path gets its own
    // wording.
    EXPECT_EQ(entryFileProblem(dir.file("main.lua")), "");
    EXPECT_EQ(entryFileProblem(dir.file("none.lua")), "入口文件 " + dir.file("none.lua") + " 不存在，请检查！");
    EXPECT_EQ(entryFileProblem(dir.file("folder.lua")),
              "入口文件 " + dir.file("folder.lua") + " 无法读取（是一个目录），请检查！");
    EXPECT_EQ(entryFileProblem(dir.file("fifo.lua")),
              "入口文件 " + dir.file("fifo.lua") + " 无法读取（是一个命名管道，不是普通文件），请检查！");
    EXPECT_EQ(entryFileProblem(dir.file("huge.lua")),
              "入口文件 " + dir.file("huge.lua") + " 无法读取（文件过大（超过 256 MiB）），请检查！");
}

TEST(FileNames, ShownDecodedAndScriptsThatCannotBeShown) {
    struct Name { std::string bytes; std::string shown; };
    // Each path part is decoded on its own, as UTF-8 or as GBK, so mixed parts work. Bytes that
    // fit neither become U+FFFD, one for each bad byte in these cases.
    const Name names[] = {
        {"a.lua", "a.lua"},
        {"游戏.lua", "游戏.lua"},                                        // UTF-8
        {utf8ToGbk("游戏.lua"), "游戏.lua"},                              // GBK
        {"/项目/" + utf8ToGbk("脚本") + "/x.lua", "/项目/脚本/x.lua"},    // each part on its own
        {"\xc0\xff.lua", "\uFFFD\uFFFD.lua"},                           // neither
        {"x游\xff", "x游\uFFFD"},                                        // the valid part kept
    };
    for (const auto& n : names) EXPECT_EQ(displayName(n.bytes), n.shown) << n.bytes;

    struct Script { std::string bytes; bool shown; };
    // Shown: an empty text, a plain script, an escape byte inside a string, and stray invalid
    // bytes. Given a reason: a NUL anywhere, and the two texts that start with an escape byte. The
    // length 11 keeps the embedded NUL in the string.
    const Script scripts[] = {
        {"", true}, {"局部 a = 1\n", true}, {"x = '\x1b'\n", true}, {"\xff\xfe", true},
        {std::string("a = 1\0b = 2", 11), false}, {"\x1bLJ\x02\x0a", false}, {"\x1bLua", false},
    };
    for (const auto& s : scripts) EXPECT_EQ(unshowableScriptReason(s.bytes).empty(), s.shown) << s.bytes;
}

TEST(History, OpeningMovesTheFolderToTheFrontAndKeepsThree) {
    std::string h;
    // Each folder goes to the front with a $ after it, and only three are kept, so /A drops out.
    for (const char* folder : {"/A", "/B", "/C", "/D"}) h = AddToHistory(h, folder).value;
    EXPECT_EQ(h, "/D$/C$/B$");
    // A folder already in the list moves to the front instead of appearing twice, and entries
    // gives the same order.
    HistoryUpdate again = AddToHistory(h, "/B");
    EXPECT_EQ(again.value, "/B$/D$/C$");
    EXPECT_EQ(again.entries, (V{"/B", "/D", "/C"}));
    // Letter case keeps two spellings apart.
    EXPECT_EQ(AddToHistory("/a$/B$", "/A").value, "/A$/a$/B$");
    // Every copy of the folder is removed, and a spelling that differs only in case removes
    // nothing.
    EXPECT_EQ(removeFromHistory("/x$/y$/x$", "/x"), "/y$");
    EXPECT_EQ(removeFromHistory("/x$/y$", "/X"), "/x$/y$");
}

TEST(History, FoldersThatWouldBreakTheLineAreNotRemembered) {
    struct Case { const char* folder; bool fits; };
    // Control characters, DEL and $ are refused.
    const Case cases[] = {{"/游戏/我的 游戏", true}, {"/a\nb", false}, {"/a\rb", false}, {"/a\tb", false},
                          {"/a\x7f", false}, {"/a\x01", false}, {"/a$b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(fitsHistory(c.folder), c.fits) << c.folder;
        if (c.fits) continue;
        // A refused folder leaves both value and entries unchanged.
        HistoryUpdate update = AddToHistory("/x$/a$", c.folder);
        EXPECT_EQ(update.value, "/x$/a$") << c.folder;
        EXPECT_EQ(update.entries, (V{"/x", "/a"})) << c.folder;
        // "/a$b" removed as text would have cut the entry "/a".
        EXPECT_EQ(removeFromHistory("/x$/a$b$", c.folder), "/x$/a$b$") << c.folder;
    }
}

TEST(ProjectFolder, ListingAndWhichFilesOpen) {
    test::TempProgramFolder dir;
    // Files of several kinds, two levels of subfolders, and the program's own marker file and
    // breakpoint folder.
    for (const char* f : {"p/b.txt", "p/a.lua", "p/c.lua.bak", "p/d.txt.bak", "p/img/x.png", "p/img/deep/y.lua",
                          "p/编译/Run", "p/编译/lib/libkel.so", "p/.qmr-sample", "p/.quillmoor/断点"})
        dir.write(f, "x");
    ProjectListing l = listProjectFolder(dir.file("p"));
    ASSERT_TRUE(l.readable);
    // A sample copy's marker and the folder of breakpoints are the program's own, not the user's.
    EXPECT_EQ(l.files, (V{"a.lua", "b.txt", "c.lua.bak", "d.txt.bak"}));
    ASSERT_EQ(l.folders.size(), 2u);
    EXPECT_EQ(l.folders[0].name, "img");
    EXPECT_EQ(l.folders[0].files, V{"x.png"});  // sub-subfolders are not shown
    // Ordinary folders start expanded.
    EXPECT_TRUE(l.folders[0].expanded);
    // The published game's folder starts closed.
    EXPECT_EQ(l.folders[1].name, "编译");
    EXPECT_EQ(l.folders[1].files, V{"Run"});
    EXPECT_FALSE(l.folders[1].expanded);
    // A missing folder is reported as unreadable, not as empty.
    EXPECT_FALSE(listProjectFolder(dir.file("none")).readable);
    // Names come as the folder gives them: a GBK name is the file's own bytes.
    const std::string gbkName = utf8ToGbk("甲乙.lua");
    dir.write("g/" + gbkName, "x");
    EXPECT_EQ(listProjectFolder(dir.file("g")).files, V{gbkName});

    struct Case { const char* path; bool opens; };
    // Only .lua, .txt and .lua.bak files open as pages, with the extension's case matching
    // exactly. .txt.bak files, other file types and folders do not open.
    const Case cases[] = {{"/p/a.lua", true}, {"/p/b.txt", true}, {"/p/c.lua.bak", true},
                          {"/p/d.txt.bak", false}, {"/p/img/x.png", false}, {"/p/img", false},
                          {"/p/A.LUA", false}, {"/p.lua/x.png", true}};
    for (const auto& c : cases) EXPECT_EQ(opensAsPage(c.path), c.opens) << c.path;
}

TEST(Autosave, IntervalNeverWrapsAndIsHeldToATimersRange) {
    struct Case { std::int64_t minutes; int ms; };
    // Minutes are multiplied by 60000; zero or negative gives 0, and the result is capped at 2^31
    // - 1. For example, 35791 gives 2147460000, while 35792 would give 2147520000 and is capped.
    const Case cases[] = {
        {0, 0}, {-5, 0}, {1, 60000}, {2, 120000},
        {35791, 2147460000},                 // the last whole minute a timer takes
        {35792, 2147483647},                 // one more would pass 2^31 - 1 ms
        {71583, 2147483647},                 // wrapped to a negative period in 32 bits
        {2147483647, 2147483647},            // the largest "备份间隔" that reads as a number
        {INT64_MAX, 2147483647},
    };
    for (const auto& c : cases) EXPECT_EQ(autosaveIntervalMs(c.minutes), c.ms) << c.minutes;
}

TEST(NewScript, ExtensionAddedOnlyWhenTheNameHasNone) {
    struct Case { const char* typed; const char* saved; };
    // A dot in a folder name, or a leading dot, does not count as an extension. A name ending in a
    // dot gets lua added after it.
    const Case cases[] = {
        {"/p/敌人", "/p/敌人.lua"},     {"/p/a.lua", "/p/a.lua"},       {"/p/notes.txt", "/p/notes.txt"},
        {"/p.d/readme", "/p.d/readme.lua"}, {"/p/.hidden", "/p/.hidden.lua"}, {"/p/a.", "/p/a.lua"},
    };
    for (const auto& c : cases) EXPECT_EQ(withScriptExtension(c.typed), c.saved) << c.typed;
}

TEST(NewProject, PlanChecksTypeNameAndPath) {
    struct Case { int item; const char* name; const char* path; NewProjectPlan::Outcome outcome; const char* result; };
    // Item 0 is a game, 1 a library, 2 is refused, and -1 means nothing was chosen. A missing type
    // is reported even when name and path are also empty. Name and path are trimmed. For ".", ".."
    // and names with slashes, only a non-empty message is required.
    const Case cases[] = {
        {0, "  我的游戏  ", "/游戏", NewProjectPlan::Ready, "/游戏/我的游戏"},
        {1, "库", " /x/ ", NewProjectPlan::Ready, "/x/库"},
        {2, "界面", "/x", NewProjectPlan::Message, "暂不能创建“界面布局”工程，请选择“游戏项目”或“支持库”"},
        {-1, "a", "/x", NewProjectPlan::Message, "请先选择工程类型"},
        {-1, "", "", NewProjectPlan::Message, "请先选择工程类型"},
        {0, "a", "   ", NewProjectPlan::Message, "未指定工程路径!"},
        {0, "  ", "/x", NewProjectPlan::Message, "工程名称不能为空!"},
        {0, "..", "/x", NewProjectPlan::Message, ""},
        {0, ".", "/x", NewProjectPlan::Message, ""},
        {0, "a/b", "/x", NewProjectPlan::Message, ""},
        {0, "a\\b", "/x", NewProjectPlan::Message, ""},
        {0, "a\nb", "/x", NewProjectPlan::Message, "工程名称不能包含换行符、制表符等控制字符!"},
        {0, "a\rb", "/x", NewProjectPlan::Message, "工程名称不能包含换行符、制表符等控制字符!"},
        {0, "a\tb", "/x", NewProjectPlan::Message, "工程名称不能包含换行符、制表符等控制字符!"},
        {1, "\x01游戏", "/x", NewProjectPlan::Message, "工程名称不能包含换行符、制表符等控制字符!"},
        {0, "a\x7f", "/x", NewProjectPlan::Message, "工程名称不能包含换行符、制表符等控制字符!"},
    };
    for (const auto& c : cases) {
        NewProjectPlan p = planNewProject(c.item, c.name, c.path);
        EXPECT_EQ(p.outcome, c.outcome) << c.name;
        if (c.outcome == NewProjectPlan::Ready) {
            EXPECT_EQ(p.folder, c.result);
        }
        // An empty expected text only requires some message, which the next check covers.
        if (c.outcome == NewProjectPlan::Message && *c.result) {
            EXPECT_EQ(p.message, c.result);
        }
        if (c.outcome == NewProjectPlan::Message) {
            EXPECT_FALSE(p.message.empty());
        }
    }
    // The plan carries the trimmed name, the type, and the parent without its blanks or trailing
    // slash.
    EXPECT_EQ(planNewProject(0, "  我的游戏  ", "/游戏").name, "我的游戏");
    EXPECT_EQ(planNewProject(1, "x", "/y").type, ProjectType::Library);
    EXPECT_EQ(planNewProject(1, "x", " /y/ ").parent, "/y");
}

TEST(NewProject, OnlyTheDocumentsFolderIsMadeWhenMissing) {
    test::TempProgramFolder dir;
    const std::string documents = dir.file("home/文档");
    // The path equals the documents folder apart from the trailing slash, so that folder is
    // created.
    EXPECT_EQ(prepareProjectParent(documents, documents + "/"), "");
    EXPECT_TRUE(isDirectory(documents));
    EXPECT_EQ(prepareProjectParent(documents, documents), "");  // there now
    // Any other missing path is refused and is not created.
    EXPECT_EQ(prepareProjectParent(dir.file("typo"), documents), "工程路径不存在：" + dir.file("typo") + "，请检查！");
    EXPECT_FALSE(pathExists(dir.file("typo")));
    dir.write("f", "x");
    EXPECT_EQ(prepareProjectParent(dir.file("f"), documents), "工程路径不是目录：" + dir.file("f"));
    // No documents folder known: nothing is made.
    EXPECT_NE(prepareProjectParent(dir.file("other"), ""), "");
    EXPECT_FALSE(pathExists(dir.file("other")));
    // A documents folder below a file cannot be made.
    EXPECT_NE(prepareProjectParent(dir.file("f/文档"), dir.file("f/文档")).find("无法创建文档目录"), std::string::npos);
}

// std::tm counts years from 1900 and months from 0, so 121 and 2 mean 2021 and March, which the
// header prints as 2021年3月5日14时7分9秒.
std::tm at20210305() {
    std::tm t{};
    t.tm_year = 121;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 14;
    t.tm_min = 7;
    t.tm_sec = 9;
    return t;
}

TEST(NewProject, WritesProjectFileAndTemplateInGbk) {
    test::TempProgramFolder dir;
    NewProjectPlan game = planNewProject(0, "我的游戏", dir.path());
    // The last argument is the author name written into the template header.
    ASSERT_TRUE(writeNewProject(game, at20210305(), "ann"));
    const std::string qmp = dir.read("我的游戏/Project.qmp");
    EXPECT_EQ(qmp, utf8ToGbk("[配置]\r\n工程名称=我的游戏\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n"));
    const std::string text = gbkToUtf8(dir.read("我的游戏/Game.lua"));
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "--创建作者：ann    创建时间：2021年3月5日14时7分9秒");
    // 22 line feeds: the CRLF template has 23 lines, with no line ending after the last.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);  // 23 lines, none after the last
    EXPECT_TRUE(text.ends_with("\r\n结束"));
    // Creating never writes into a folder that already exists.
    EXPECT_FALSE(writeNewProject(game, at20210305(), "ann"));  // the folder exists now

    NewProjectPlan lib = planNewProject(1, "库", dir.path());
    ASSERT_TRUE(writeNewProject(lib, at20210305(), ""));
    // A library has no dependency key and uses Qlb.lua as its entry file.
    EXPECT_EQ(readIni(dir.file("库/Project.qmp"), "配置", "依赖库"), "");
    EXPECT_EQ(readIni(dir.file("库/Project.qmp"), "配置", "入口文件"), "Qlb.lua");
    const std::string libText = gbkToUtf8(dir.read("库/Qlb.lua"));
    EXPECT_EQ(std::count(libText.begin(), libText.end(), '\n'), 38);
    EXPECT_TRUE(libText.starts_with("--[[\r\n创建作者：    创建时间：2021年3月5日14时7分9秒\r\n"));
    EXPECT_TRUE(libText.ends_with("\r\n--]]"));
    // The library template keeps its tab indentation.
    EXPECT_NE(libText.find("\r\n\t\t返回 a\r\n"), std::string::npos);

    // A parent folder that does not exist: nothing is written, and the message says why.
    std::string message;
    // The optional last argument gets the reason, including the system's own error text.
    EXPECT_FALSE(writeNewProject(planNewProject(0, "x", dir.file("no/such")), at20210305(), "", &message));
    EXPECT_EQ(message, "无法创建工程目录 " + dir.file("no/such/x") + "：没有那个文件或目录");
}

// A name starting with .qmr-replaced is something a replacement must not leave behind.
bool hasLeftovers(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().starts_with(".qmr-replaced")) return true;
    return false;
}

TEST(NewProject, ReplacesOnlyAProjectOrAnEmptyFolder) {
    test::TempProgramFolder dir;
    namespace fs = std::filesystem;
    // Targets: a project with extra content, an empty folder, a folder of other files, a plain
    // file, a symlink to a project, a project that is the program folder, and a project holding a
    // symlink to another folder.
    dir.write("项目/Project.qmp", "[配置]\r\n");
    dir.write("项目/extra.txt", "old");
    dir.write("项目/sub/b.txt", "old");
    fs::create_directory(dir.file("空"));
    dir.write("杂物/photo.jpg", "mine");
    dir.write("文件", "a file");
    dir.write("别处/Project.qmp", "[配置]\r\n");
    dir.write("别处/keep.txt", "keep");
    fs::create_directory_symlink(dir.file("别处"), dir.file("链接"));
    dir.write("prog/Project.qmp", "[配置]\r\n");  // a project, yet the program folder
    dir.write("proj/sub/a.lua", "");
    dir.write("proj/Project.qmp", "[配置]\r\n");
    fs::create_directory_symlink(dir.file("别处"), dir.file("proj/sub/to-elsewhere"));

    struct Case { const char* name; bool replaced; const char* message; };
    // Replacement goes ahead only for a project, an empty folder or a path with nothing there.
    // Every refusal message ends with the folder.
    const Case cases[] = {
        {"项目", true, ""},
        {"空", true, ""},
        {"杂物", false, "该目录不是工程目录（没有 Project.qmp），也不是空目录，不能覆盖："},
        {"文件", false, "该位置不是目录，不能覆盖："},
        {"链接", false, "该位置是一个符号链接，不能覆盖："},
        {"prog", false, "该目录不能被覆盖："},
        {"proj", true, ""},  // a link inside goes, not what it names
        {"新", true, ""},    // nothing there yet
    };
    for (const auto& c : cases) {
        const NewProjectPlan plan = planNewProject(0, c.name, dir.path());
        std::string message = "unset";
        // The fifth argument is the program's own folder, prog/, which is refused even though it
        // holds a project file.
        EXPECT_EQ(replaceWithNewProject(plan, at20210305(), "ann", dir.file("prog/"), &message), c.replaced)
            << c.name << ": " << message;
        if (c.replaced) {
            EXPECT_EQ(message, "") << c.name;
            EXPECT_EQ(readIni(plan.folder + "/Project.qmp", "配置", "入口文件"), "Game.lua") << c.name;
            EXPECT_TRUE(fs::exists(plan.folder + "/Game.lua")) << c.name;
        } else {
            EXPECT_EQ(message, c.message + plan.folder) << c.name;
        }
    }
    // The replaced project lost its old content. Every refused target, and the linked folder's
    // files, stay as they were.
    EXPECT_FALSE(fs::exists(dir.file("项目/extra.txt")));
    EXPECT_FALSE(fs::exists(dir.file("项目/sub")));
    EXPECT_EQ(dir.read("杂物/photo.jpg"), "mine");
    EXPECT_EQ(dir.read("文件"), "a file");
    EXPECT_EQ(dir.read("别处/keep.txt"), "keep");
    EXPECT_TRUE(fs::is_symlink(dir.file("链接")));
    EXPECT_FALSE(fs::exists(dir.file("prog/Game.lua")));
    EXPECT_FALSE(hasLeftovers(dir.path()));

    // The root folder and the home folder are refused even when no program folder is given.
    EXPECT_NE(replaceRefusal("/", ""), "");
    if (const char* home = std::getenv("HOME"); home && *home && fs::is_directory(home)) {
        EXPECT_NE(replaceRefusal(home, ""), "");
    }
}

TEST(NewProject, ReplacingRemovesAllOrNothing) {
    test::TempProgramFolder dir;
    dir.write("游戏/Project.qmp", "[配置]\r\n");
    dir.write("游戏/a.lua", "1");
    dir.write("游戏/锁/b.txt", "2");
    // Deletion by root ignores permissions, so as root, ownership goes to the unprivileged user
    // while 锁 stays root's. Otherwise 锁 is made read-only.
    const bool root = ::geteuid() == 0;
    // The user owns the project but not the folder "锁" inside it, so "b.txt" cannot go.
    if (root) {
        for (const char* p : {"游戏", "游戏/Project.qmp", "游戏/a.lua"})
            ASSERT_EQ(::chown(dir.file(p).c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    } else {
        ::chmod(dir.file("游戏/锁").c_str(), 0555);
    }
    const NewProjectPlan plan = planNewProject(0, "游戏", dir.path());
    // The replacement runs in a child as the unprivileged user. It must fail and name the first
    // item it cannot delete, with the reason.
    test::ChildResult result = test::runUnprivileged(dir.path(), [&](test::ChildChecks& c) {
        std::string message;
        c.expect(!replaceWithNewProject(plan, at20210305(), "", "", &message), "replaced");
        c.expect(message == "该目录中有不能删除的内容，不能覆盖：" + dir.file("游戏/锁/b.txt") + "（权限不够）",
                 "message: " + message);
    });
    ::chmod(dir.file("游戏/锁").c_str(), 0755);
    // Permissions are restored just above, before this possible skip, so the temporary folder can
    // still be removed.
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
    EXPECT_EQ(result.failures, "");
    // Both files remain, so the failed replacement deleted nothing.
    EXPECT_EQ(dir.read("游戏/a.lua"), "1");
    EXPECT_EQ(dir.read("游戏/锁/b.txt"), "2");
    EXPECT_FALSE(hasLeftovers(dir.path()));
}

TEST(NewProject, AFailedReplacementPutsTheOldFolderBack) {
    test::TempProgramFolder dir;
    dir.write("游戏/Project.qmp", "[配置]\r\n");
    dir.write("游戏/a.lua", "1");
    const NewProjectPlan plan = planNewProject(0, "游戏", dir.path());
    // A file-size limit lets the project file be written but not the template, as a
    // disk that fills up halfway would.
    test::ChildResult result = test::runInChild([&](test::ChildChecks& c) {
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored, so passing the limit makes the write fail instead of ending the
        // child. A 200-byte limit lets the project file be written but not the template.
        rlimit limit{200, 200};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string message;
        c.expect(!replaceWithNewProject(plan, at20210305(), "", "", &message), "replaced");
        // The message names the template file and gives the system's text for a file that is too
        // large.
        c.expect(message == "无法写入 " + plan.folder + "/Game.lua：文件过大", "message: " + message);
    });
    EXPECT_EQ(result.failures, "");
    // The old project is back byte for byte, no new template is left, and no temporary name
    // remains.
    EXPECT_EQ(dir.read("游戏/Project.qmp"), "[配置]\r\n");
    EXPECT_EQ(dir.read("游戏/a.lua"), "1");
    EXPECT_FALSE(std::filesystem::exists(dir.file("游戏/Game.lua")));
    EXPECT_FALSE(hasLeftovers(dir.path()));
}

}  // namespace
}  // namespace qmr
