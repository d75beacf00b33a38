// The check before a publish or a library, and what a failed check leaves.
#include "publish/ProjectBuild.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "script/SharedPatterns.h"
#include "shared/OutputLine.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using V = std::vector<std::string>;

/// A check that passes or not, noting the modes it was asked for, and the lines written.
struct Build {
    bool passes = true;
    std::vector<CheckMode> modes;
    V lines;
    ProjectChecker check = [this](CheckMode mode) {
        modes.push_back(mode);
        return passes;
    };
    OutputSink out = [this](const std::string& text, int kind) { lines.push_back(outputLine(text, kind)); };
};

TEST(ProjectBuild, AFailedCheckPublishesNothing) {
    test::TempProgramFolder dir;
    Build b;
    b.passes = false;
    SharedPatterns patterns;
    patterns.compile();
    const PublishRequest request{dir.path(), dir.path() + "game", "游戏", dir.path() + "game/main.lua", nullptr};
    EXPECT_EQ(checkAndPublish(b.check, request, patterns, b.out), PublishResult::Failed);
    EXPECT_EQ(b.modes, std::vector<CheckMode>{CheckMode::Quiet});
    EXPECT_EQ(b.lines, V{outputLine("编译失败，错误请见输出信息...", kOutputCompile)});
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "game"));
}

TEST(ProjectBuild, TheLibraryFollowsAPassedCheck) {
    test::TempProgramFolder dir;
    const std::string file = dir.file("库.qlb");
    struct Case {
        const char* what;
        bool passes;
        std::optional<std::string> text;
        bool written;
    };
    const Case cases[] = {
        {"a failed check", false, "x = 1\n", false},
        {"no text to compile", true, std::nullopt, false},
        {"a passed check", true, "x = 1\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(file);
        Build b;
        b.passes = c.passes;
        bool asked = false;
        const bool written = checkAndCompileLibrary(
            b.check,
            [&] {
                asked = true;
                return c.text;
            },
            [&] { return file; }, b.out);
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(b.modes, std::vector<CheckMode>{CheckMode::Report});
        EXPECT_EQ(asked, c.passes);  // the text is taken only after the check (the page is saved by then)
        EXPECT_EQ(std::filesystem::exists(file), c.written);
        if (!c.passes) {
            EXPECT_EQ(b.lines, V{outputLine("编译失败..请查看[调试信息]", kOutputCompile)});
        } else if (!c.text) {
            EXPECT_TRUE(b.lines.empty());
        }
    }
}

}  // namespace
}  // namespace qmr
