// Subcommand dispatch of the command line.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include "project/ProjectArgument.h"
#include "publish/IconResource.h"
#include "publish/PublishData.h"
#include "publish/ResourceBlock.h"
#include "publish/VersionResource.h"
#include "support/CommandLineRun.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using test::CliResult;

// Sends each test's argument list through the shared runner, which returns the exit code together
// with the captured stdout and stderr.
CliResult run(const std::vector<std::string>& args) { return test::runCli(args); }

// Both options must exit 0 and print on stdout. The help text is searched for one line from each
// subcommand family, including the run debugging flags and a Chinese key hint, so dropping any of
// them from the help fails here.
TEST(CommandLine, HelpAndVersion) {
    CliResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("quillmoor lib pack SOURCE.lua -o FILE.qlb"), std::string::npos);
    EXPECT_NE(help.out.find("quillmoor run PROJECT [--frames N]"), std::string::npos);
    EXPECT_NE(help.out.find("[--debug] [--break FILE:LINE ...]"), std::string::npos);
    EXPECT_NE(help.out.find("q 结束游戏"), std::string::npos);
    EXPECT_NE(help.out.find("quillmoor convert --to-dialect|--to-lua FILE|FOLDER [-o OUT]"), std::string::npos);
    CliResult version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("Quillmoor beta 2"), std::string::npos);
}

// Every malformed invocation must exit 2, name the problem on stderr and leave stdout empty.
TEST(CommandLine, BadUsageExitsTwoWithAUsageLine) {
    // Each case pairs an argument list with a piece of text that stderr must contain. The match is
    // by substring, so the rest of the message may change freely.
    struct Case { std::vector<std::string> args; const char* mention; };
    const Case cases[] = {
        {{"frobnicate"}, "unknown subcommand"},
        {{"lib"}, "quillmoor lib info FILE.qlb"},
        {{"lib", "explode", "x"}, "quillmoor lib unpack FILE.qlb"},
        {{"check"}, "usage: quillmoor check PROJECT"},
        {{"check", "a", "b"}, "usage: quillmoor check PROJECT"},
        {{"new", "game"}, "usage: quillmoor new game|library PARENT NAME"},
        {{"new", "web", "/tmp", "x"}, "usage: quillmoor new game|library PARENT NAME"},
        // The run options are checked before any project is looked at.
        {{"run", "p", "--frames", "abc"}, "--frames 应为 1 到 1000000000 之间的整数（帧数），实际是 \"abc\""},
        {{"run", "p", "--frames", "0"}, "--frames 应为 1 到 1000000000 之间的整数（帧数），实际是 \"0\""},
        {{"run", "p", "--frames", "1e99"}, "实际是 \"1e99\""},
        {{"run", "p", "--timeout", "-1"}, "--timeout 应为 1 到 86400 之间的整数（秒数），实际是 \"-1\""},
        {{"run", "p", "--timeout", ""}, "实际是 \"\""},
        {{"run", "p", "--frames"}, "--frames 后面缺少帧数"},
        {{"run", "p", "--timeout"}, "--timeout 后面缺少秒数"},
        {{"run", "p", "q"}, "usage: quillmoor run PROJECT [--frames N] [--timeout SECONDS]"},
    };
    // Every case list has at least one word, so c.args[0] always exists and identifies the failing
    // case.
    for (const auto& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        // An empty stdout shows that usage errors go only to stderr.
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace qmr

namespace qmr {
namespace {

// A folder, the same folder with a trailing slash, or its Project.qmp file all resolve to the
// folder path without the slash. A plain file, an option, a second word or no words at all give an
// empty string.
TEST(CommandLine, AProjectGivenFromOutsideOpensTheWindows) {
    test::TempProgramFolder dir;
    dir.write("game/Project.qmp", "[x]\n");
    dir.write("plain.txt", "x");
    // Builds argv the way main receives it, with a program name at index 0. The name is static so
    // the buffer that data() points into outlives the lambda, and args lives until projectArgument
    // returns.
    auto project = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        static std::string name = "quillmoor";
        argv.push_back(name.data());
        for (auto& a : args) argv.push_back(a.data());
        return projectArgument(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(project({dir.file("game")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("game/")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("game/Project.qmp")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("plain.txt")}), "");
    EXPECT_EQ(project({"--help"}), "");
    // Only a lone argument counts as a project; any second word rules it out.
    EXPECT_EQ(project({dir.file("game"), "extra"}), "");
    EXPECT_EQ(project({}), "");
}

// A lone argument that is not a project folder exits 1 and echoes what was given. A bare word or
// an option is taken as a mistyped subcommand and exits 2 instead.
TEST(CommandLine, AProjectFolderThatIsNotThereIsSaidSo) {
    test::TempProgramFolder dir;
    dir.write("plain.txt", "x");
    struct Case { std::string arg; int code; const char* mention; };
    const Case cases[] = {
        {dir.file("missing"), 1, "该工程不存在,请检查.."},
        {"./游戏", 1, "该工程不存在,请检查.."},
        {"~/games/x", 1, "该工程不存在,请检查.."},
        {"missing/Project.qmp", 1, "该工程不存在,请检查.."},
        {dir.file("plain.txt"), 1, "该工程不存在,请检查.."},  // a file, not a project folder
        {"frobnicate", 2, "unknown subcommand"},                 // a word: a mistyped subcommand
        {"--frobnicate", 2, "unknown subcommand"},
    };
    for (const auto& c : cases) {
        CliResult r = run({c.arg});
        EXPECT_EQ(r.code, c.code) << c.arg;
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        // Only the not-found message must repeat the argument, so the user sees which path was
        // tried.
        if (c.code == 1) {
            EXPECT_NE(r.err.find(c.arg), std::string::npos) << r.err;
        }
    }
    // With more words it is a subcommand that is wrong.
    EXPECT_EQ(run({dir.file("missing"), "x"}).code, 2);
}

}  // namespace
}  // namespace qmr

namespace qmr {
namespace {

// Writes a version resource and an icon into a small file named Run, then appends bytes after
// them. The res list command must still find both resources and print the version strings.
TEST(CommandLine, ResListShowsEachResourceAndTheVersionStrings) {
    test::TempProgramFolder dir;
    dir.write("Run", "runner");
    dir.write("plain", "no resources");
    // One 16 x 16 image of 256 opaque black pixels (0xFF000000) becomes the icon file.
    std::vector<IconImage> images = {iconImageFromPixels(16, std::vector<std::uint32_t>(256, 0xFF000000))};
    dir.write("program.ico", iconFileBytes(images));
    ASSERT_TRUE(WriteVersionResource(dir.file("Run")));
    ASSERT_TRUE(WriteIcon(dir.file("Run"), dir.file("program.ico")));
    // The bytes appended after the resource data must not stop the listing from finding the
    // resources.
    dir.write("Run", dir.read("Run") + "appended scripts");

    CliResult r = run({"res", "list", dir.file("Run")});
    EXPECT_EQ(r.code, 0) << r.err;
    // The group icon entry is expected to be 6 + 14 + 2 = 22 bytes for this single image, and the
    // icon entry's size must equal that image's byte count.
    const std::string groupSize = std::to_string(6 + 14 + 2);
    const std::string imageSize = std::to_string(images[0].bytes.size());
    for (const std::string& line : {
             std::string("type 14 (group icon)  name DEFAULT_ICON  language 0  size ") + groupSize + "\n",
             "type 3 (icon)  name 8  language 0  size " + imageSize + "\n",
             std::string("  CompanyName = 岚舟网\n"), std::string("  FileVersion = 1.0.0.0\n"),
             std::string("  OriginalFilename = Run\n"), std::string("  ProductName = 我的游戏.\n")})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in:\n" << r.out;
    // The version resource (type 16, language 2052) must come first in the listing; the other
    // lines may appear in any order.
    EXPECT_TRUE(r.out.starts_with("type 16 (version)  name 1  language 2052  size ")) << r.out;

    // A missing file and a file without a resource block both exit 1 and name the file on stderr.
    struct Case { std::string file; const char* mention; };
    const Case cases[] = {{dir.file("missing"), "无法读取"}, {dir.file("plain"), "没有资源块"}};
    for (const Case& c : cases) {
        CliResult failed = run({"res", "list", c.file});
        EXPECT_EQ(failed.code, 1);
        EXPECT_NE(failed.err.find(c.mention), std::string::npos) << failed.err;
        EXPECT_NE(failed.err.find(c.file), std::string::npos) << failed.err;
    }
}

// A resource name and a script name are stored with control bytes, a zero byte and invalid UTF-8.
// The listing must print each of them as \xHH in uppercase hex and double the backslash, while the
// Chinese characters pass through and no raw control byte reaches stdout.
TEST(CommandLine, ResListShowsNamesFromTheFileWithoutControlBytes) {
    test::TempProgramFolder dir;
    dir.write("Run", "runner");
    // Names and script names as a damaged or hostile file may hold them: an escape sequence,
    // a zero byte, a C1 control, a byte that is not UTF-8, a backslash; Chinese stays.
    Resource named;
    named.type = kResourceData;
    // The explicit length of 13 bytes (3 for the Chinese character, 10 single bytes) keeps the
    // embedded zero and everything after it, which a plain const char* would cut off.
    named.nameText = std::string("名\x1b[2J\0x\xc2\x9b\xff\\", 13);
    named.bytes = "data";
    ASSERT_TRUE(updateResources(dir.file("Run"), {named}));
    // Script number 2 gets a name holding an escape sequence ended by a BEL byte.
    ASSERT_TRUE(writeScriptNames(dir.file("Run"), {{2, {"工具\x1b]0;标题\x07"}}}));
    CliResult r = run({"res", "list", dir.file("Run")});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("name 名\\x1B[2J\\x00x\\xC2\\x9B\\xFF\\\\  language 0"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("  2\t工具\\x1B]0;标题\\x07\n"), std::string::npos) << r.out;
    // Searches the whole stdout, not just the two lines, for ESC, NUL and BEL.
    for (const char control : {'\x1b', '\0', '\x07'}) EXPECT_EQ(r.out.find(control), std::string::npos);
}

}  // namespace
}  // namespace qmr
