// `quillmoor convert`: files and trees between plain Lua and the dialect.
#include <gtest/gtest.h>

#include "shared/Files.h"
#include "support/CommandLineRun.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

using test::CliResult;

/// `quillmoor convert ARGS...`.
CliResult run(std::vector<std::string> args) {
    // Prepends the subcommand, so each case lists only convert's own arguments, in whatever order
    // it tests.
    args.insert(args.begin(), "convert");
    return test::runCli(args);
}

// An empty part is always contained, which the renamed check below relies on.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each file is converted twice: once printed to stdout, and once written with -o with the options
// in another order. Both outputs must match the expected text, which keeps the input's line
// endings, byte order mark and encoding, and the source must stay untouched.
TEST(ConvertCommand, ConvertsAFileInTheEncodingItWasReadIn) {
    struct Case {
        const char* name;
        std::string input;
        const char* direction;
        std::string output;
        const char* renamed;  ///< a part of stderr, "" for none
    };
    const Case cases[] = {
        {"utf8.lua", "-- 注释\r\nlocal x = 1\r\nif x then print(\"end\") end\r\n", "--to-dialect",
         "-- 注释\r\n局部 x = 1\r\n如果 x 则 print(\"end\") 结束\r\n", ""},
        // GBK bytes: 局部 名字 = 如果 ... 结束
        {"gbk.lua", "\xBE\xD6\xB2\xBF \xC3\xFB\xD7\xD6 = 1\n\xC8\xE7\xB9\xFB x \xD4\xF2 \xBD\xE1\xCA\xF8\n", "--to-lua",
         "local \xC3\xFB\xD7\xD6 = 1\nif x then end\n", ""},
        {"gbkname.lua", "local \xC8\xE7\xB9\xFB = 1\nreturn \xC8\xE7\xB9\xFB\n", "--to-dialect",
         "\xBE\xD6\xB2\xBF \xC8\xE7\xB9\xFB_ = 1\n\xB7\xB5\xBB\xD8 \xC8\xE7\xB9\xFB_\n", "如果 在转换后是关键字，已改名为 如果_"},
        {"bom.lua", "\xEF\xBB\xBFreturn nil", "--to-dialect", "\xEF\xBB\xBF返回 空", ""},
        {"ascii.lua", "return {a = true}", "--to-lua", "return {a = true}", ""},
    };
    for (const Case& c : cases) {
        test::TempProgramFolder dir;
        dir.write(c.name, c.input);
        const CliResult printed = run({c.direction, dir.file(c.name)});
        EXPECT_EQ(printed.code, 0) << c.name << printed.err;
        EXPECT_EQ(printed.out, c.output) << c.name;
        // When there is no rename, renamed is "" and this check always passes; the next check then
        // demands a completely empty stderr.
        EXPECT_EQ(contains(printed.err, c.renamed), true) << c.name << printed.err;
        if (!*c.renamed) {
            EXPECT_EQ(printed.err, "") << c.name;
        }

        // Putting -o first and the direction last shows that option order does not matter.
        const CliResult written = run({"-o", dir.file("out.lua"), dir.file(c.name), c.direction});
        EXPECT_EQ(written.code, 0) << c.name << written.err;
        // When the result goes to a file, nothing is printed on stdout.
        EXPECT_EQ(written.out, "");
        EXPECT_EQ(dir.read("out.lua"), c.output) << c.name;
        EXPECT_EQ(dir.read(c.name), c.input) << c.name;
    }
}

// Usage errors exit 2 and unreadable or unparsable input exits 1, always with an empty stdout.
TEST(ConvertCommand, RefusesBadUsageAndFilesItCannotConvert) {
    test::TempProgramFolder dir;
    dir.write("tree/a.lua", "x = 1");
    dir.write("bad.lua", "x = 1\ny = [[\n");
    dir.write("out.lua", "kept");
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string mention;
    };
    const Case cases[] = {
        {{dir.file("tree/a.lua")}, 2, "usage: quillmoor convert --to-dialect|--to-lua FILE|FOLDER [-o OUT]"},
        {{"--to-lua", "--to-dialect", dir.file("tree/a.lua")}, 2, "usage:"},
        {{"--to-lua", dir.file("tree/a.lua"), "-o"}, 2, "usage:"},
        {{"--to-lua", dir.file("tree/a.lua"), dir.file("x.lua")}, 2, "usage:"},
        {{"--to-lua", "--verbose", dir.file("tree/a.lua")}, 2, "usage:"},
        {{"--to-lua", dir.file("tree")}, 2, "a folder needs -o OUT"},
        {{"--to-lua", dir.file("missing.lua")}, 1, "cannot read " + dir.file("missing.lua")},
        {{"--to-lua", dir.file("bad.lua"), "-o", dir.file("out.lua")}, 1,
         dir.file("bad.lua") + ":2: 长文本没有结束，缺少 ']]'"},
        {{"--to-dialect", dir.file("tree/a.lua"), "-o", dir.file("tree/a.lua")}, 1, "就是源文件"},
        {{"--to-dialect", dir.file("tree"), "-o", dir.file("tree/")}, 1, "就是源文件夹"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.mention;
        EXPECT_TRUE(contains(r.err, c.mention)) << r.err;
        EXPECT_EQ(r.out, "") << c.mention;
    }
    // A failed run must not overwrite an existing output file, even when -o names the source
    // itself.
    EXPECT_EQ(dir.read("out.lua"), "kept");
    EXPECT_EQ(dir.read("tree/a.lua"), "x = 1");
}

// A folder becomes a parallel tree. Files ending in .lua in any letter case are converted, other
// files are not copied, and a failing file is reported with its line while the rest still convert,
// giving exit 1 and a count summary.
TEST(ConvertCommand, AFolderKeepsItsTreeAndSkipsABadFile) {
    test::TempProgramFolder dir;
    dir.write("src/main.lua", "function main() end");
    dir.write("src/lib/util.LUA", "return nil");
    dir.write("src/lib/deep/more.lua", "local s = \"if\"");
    dir.write("src/lib/broken.lua", "x = 1\r\n\r\ns = 'unfinished\r\n");
    dir.write("src/notes.txt", "if then end");
    const CliResult r = run({"--to-dialect", dir.file("src"), "-o", dir.file("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "转换了 3 个文件，1 个文件没有转换\n");
    EXPECT_TRUE(contains(r.err, "broken.lua:3: 文本没有结束，缺少后引号")) << r.err;
    // Files of plain ASCII are read as GBK, so the dialect words are written in GBK.
    EXPECT_EQ(dir.read("out/main.lua"), "\xBA\xAF\xCA\xFD main() \xBD\xE1\xCA\xF8");  // 函数 main() 结束
    EXPECT_EQ(dir.read("out/lib/util.LUA"), "\xB7\xB5\xBB\xD8 \xBF\xD5");           // 返回 空
    EXPECT_EQ(dir.read("out/lib/deep/more.lua"), "\xBE\xD6\xB2\xBF s = \"if\"");     // 局部 s = "if"
    // A file that fails leaves no partial output behind.
    EXPECT_FALSE(pathExists(dir.file("out/lib/broken.lua")));
    EXPECT_FALSE(pathExists(dir.file("out/notes.txt")));

    // And back: the tree is the source again.
    const CliResult back = run({"--to-lua", dir.file("out"), "-o", dir.file("back")});
    // Converting the output back must give the original bytes of every converted file.
    EXPECT_EQ(back.code, 0) << back.err;
    EXPECT_EQ(back.out, "转换了 3 个文件\n");
    for (const char* name : {"main.lua", "lib/util.LUA", "lib/deep/more.lua"})
        EXPECT_EQ(dir.read(std::string("back/") + name), dir.read(std::string("src/") + name)) << name;
}

}  // namespace
}  // namespace qmr
