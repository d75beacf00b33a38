// Subcommand dispatch of the command line.
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "settings/AppState.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

struct CliResult {
    int code;
    std::string out, err;
};

CliResult run(std::vector<std::string> args) {
    test::TempProgramFolder folder;
    AppState state(folder.path());
    std::ostringstream out, err;
    int code = cli::runCommandLine(state, args, out, err);
    return {code, out.str(), err.str()};
}

TEST(CommandLine, HelpAndVersion) {
    CliResult help = run({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_NE(help.out.find("quillmoor lib pack SOURCE.lua -o FILE.qlb"), std::string::npos);
    EXPECT_NE(help.out.find("quillmoor run PROJECT [--frames N]"), std::string::npos);
    CliResult version = run({"--version"});
    EXPECT_EQ(version.code, 0);
    EXPECT_NE(version.out.find("Quillmoor beta 2"), std::string::npos);
}

TEST(CommandLine, BadUsageExitsTwoWithAUsageLine) {
    struct Case { std::vector<std::string> args; const char* mention; };
    const Case cases[] = {
        {{"frobnicate"}, "unknown subcommand"},
        {{"lib"}, "quillmoor lib info FILE.qlb"},
        {{"lib", "explode", "x"}, "quillmoor lib unpack FILE.qlb"},
        {{"check"}, "usage: quillmoor check PROJECT"},
        {{"check", "a", "b"}, "usage: quillmoor check PROJECT"},
        {{"new", "game"}, "usage: quillmoor new game|library PARENT NAME"},
        {{"new", "web", "/tmp", "x"}, "usage: quillmoor new game|library PARENT NAME"},
    };
    for (const auto& c : cases) {
        CliResult r = run(c.args);
        EXPECT_EQ(r.code, 2) << c.args[0];
        EXPECT_NE(r.err.find(c.mention), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

}  // namespace
}  // namespace qmr

namespace qmr {
namespace {

TEST(CommandLine, AProjectGivenFromOutsideOpensTheWindows) {
    test::TempProgramFolder dir;
    dir.write("game/Project.qmp", "[x]\n");
    dir.write("plain.txt", "x");
    auto project = [](std::vector<std::string> args) {
        std::vector<char*> argv;
        static std::string name = "quillmoor";
        argv.push_back(name.data());
        for (auto& a : args) argv.push_back(a.data());
        return cli::projectArgument(static_cast<int>(argv.size()), argv.data());
    };
    EXPECT_EQ(project({dir.file("game")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("game/")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("game/Project.qmp")}), dir.file("game"));
    EXPECT_EQ(project({dir.file("plain.txt")}), "");
    EXPECT_EQ(project({"--help"}), "");
    EXPECT_EQ(project({dir.file("game"), "extra"}), "");
    EXPECT_EQ(project({}), "");
}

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
        if (c.code == 1) {
            EXPECT_NE(r.err.find(c.arg), std::string::npos) << r.err;
        }
    }
    // With more words it is a subcommand that is wrong.
    EXPECT_EQ(run({dir.file("missing"), "x"}).code, 2);
}

}  // namespace
}  // namespace qmr
