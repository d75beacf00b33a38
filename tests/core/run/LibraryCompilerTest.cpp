// The library compiler after its check: what it writes, where, and what it refuses.
#include "run/LibraryCompiler.h"

#include <gtest/gtest.h>

#include "library/LibraryFormat.h"
#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// This records what one compile reported: whether a file was written, each output line as
// outputLine formats it, and how often the path was asked for.
struct Compiled {
    bool written;
    std::vector<std::string> lines;
    int asked = 0;
};

// The first callback supplies the output path and counts how often it is asked for. The second
// collects each output line together with its kind.
Compiled compile(std::string_view text, const std::string& path) {
    Compiled c{false, {}};
    c.written = compileLibraryText(
        text,
        [&] {
            ++c.asked;
            return path;
        },
        [&](const std::string& line, int kind) { c.lines.push_back(outputLine(line, kind)); });
    return c;
}

TEST(LibraryCompiler, WritesTheTextAndReportsWhere) {
    test::TempProgramFolder dir;
    const std::string path = dir.file("a.qlb");
    // The text begins with a "--&库&1.0&" header line.
    const Compiled c = compile("--&库&1.0&\n函数 f() 结束\n", path);
    EXPECT_TRUE(c.written);
    ASSERT_EQ(c.lines.size(), 3u);
    EXPECT_EQ(c.lines[0], "[编译信息] -> 编译器打开...开始处理编码...");
    EXPECT_EQ(c.lines[1], "[编译信息] -> 编译成功..输出地址:" + path);
    // The elapsed time varies, so only the start and end of that line are checked.
    EXPECT_TRUE(c.lines[2].starts_with("[编译信息] -> 共耗时:") && c.lines[2].ends_with(" 秒"));
    // ReadLibraryText must give back exactly the text that was compiled.
    EXPECT_EQ(ReadLibraryText(path), "--&库&1.0&\n函数 f() 结束\n");
}

TEST(LibraryCompiler, RefusalsLeaveTheOldFileWhole) {
    test::TempProgramFolder dir;
    dir.write("old.qlb", "old bytes");
    dir.write("plain", "x");
    struct Case { std::string text, path, line; int asked; };
    // An empty path counts as the user giving up. Text that GBK cannot hold, or text over
    // kMaxLibraryTextBytes, is refused without asking for a path. A path under the plain file
    // "plain" is asked for, but it cannot be written.
    const Case cases[] = {
        {"函数 f() 结束\n", "", "[编译信息] -> 编译失败..用户放弃...", 1},
        // A character GBK cannot hold would vanish from the library.
        {"打印(\"\xF0\x9F\x98\x80\")\n", dir.file("old.qlb"), "[编译信息] -> 编译失败..代码中有GBK编码无法保存的字符", 0},
        {std::string(kMaxLibraryTextBytes + 1, 'a'), dir.file("old.qlb"), "[编译信息] -> 编译失败..", 0},
        {"函数 f() 结束\n", dir.file("plain/x.qlb"), "[编译信息] -> 编译失败..无法写出 " + dir.file("plain/x.qlb") + " : ", 1},
    };
    for (const Case& c : cases) {
        const Compiled r = compile(c.text, c.path);
        EXPECT_FALSE(r.written) << c.line;
        ASSERT_EQ(r.lines.size(), 2u) << c.line;
        EXPECT_TRUE(r.lines[1].starts_with(c.line)) << r.lines[1];
        // An ask count of 0 shows that these checks come before the path is asked for.
        EXPECT_EQ(r.asked, c.asked) << c.line;
        EXPECT_EQ(readFileBytes(dir.file("old.qlb")).value_or(""), "old bytes");
    }
}

}  // namespace
}  // namespace qmr
