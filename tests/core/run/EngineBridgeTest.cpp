// Loading the engine from the program folder, the start-up check and syntax checks.
#include "run/EngineBridge.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// This puts an engine library into the folder under the name CheckEngine looks for. copy_file
// throws if that file already exists, so each folder gets one install.
void installEngine(const test::TempProgramFolder& folder, const std::string& from) {
    std::filesystem::copy_file(from, folder.file(kEngineFileName));
}

// This is the engine found in the program folder the tests are built against.
const std::string kRealEngine = std::string(QMR_PROGRAM_DIR) + "/" + kEngineFileName;

// With no engine file, the check fails with the title and the bare missing-file text, and gives no
// engine.
TEST(EngineCheck, MissingEngine) {
    test::TempProgramFolder folder;
    EngineCheck check = CheckEngine(folder.path());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.title, "KEL游戏引擎启动不完整！");
    EXPECT_EQ(check.text, "引擎核心文件丢失！\r\nlibkel.so");
    EXPECT_EQ(check.engine, nullptr);
}

// A file that exists but cannot be loaded is reported like a missing one, with a further line
// after the fixed text that gives the load failure.
TEST(EngineCheck, DamagedOrForeignFileIsReportedAsMissingWithTheReason) {
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"garbage", std::string("\x7f" "ELF garbage that is not a library", 33)},
        {"empty", ""},
        {"a text file", "hello"},
    };
    // Each case gets its own fresh folder.
    for (const auto& c : cases) {
        test::TempProgramFolder folder;
        folder.write(kEngineFileName, c.bytes);
        EngineCheck check = CheckEngine(folder.path());
        EXPECT_FALSE(check.ok) << c.what;
        EXPECT_EQ(check.title, "KEL游戏引擎启动不完整！") << c.what;
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(check.text.rfind("引擎核心文件丢失！\r\nlibkel.so\r\n", 0), 0u) << check.text;
        // Something must follow the fixed prefix, namely the reason.
        EXPECT_GT(check.text.size(), std::string("引擎核心文件丢失！\r\nlibkel.so\r\n").size());
    }
    // A folder where the file should be.
    test::TempProgramFolder folder;
    // A directory at the engine's path gives only the bare text, with no reason line.
    std::filesystem::create_directory(folder.file(kEngineFileName));
    EXPECT_EQ(CheckEngine(folder.path()).text, "引擎核心文件丢失！\r\nlibkel.so");
}

// QMR_OLD_ENGINE loads but reports another version. The text names the needed version and the
// found one.
TEST(EngineCheck, WrongVersion) {
    test::TempProgramFolder folder;
    installEngine(folder, QMR_OLD_ENGINE);
    EngineCheck check = CheckEngine(folder.path());
    EXPECT_FALSE(check.ok);
    EXPECT_EQ(check.title, "配对错误提示！");
    EXPECT_EQ(check.text,
              "所需模块版本：2.2.0.0\r\n当前模块版本：2.1.0.0\r\n请注意模块与核心库的配对！否则无法运行！");
}

TEST(EngineCheck, RealEngine) {
    test::TempProgramFolder folder;
    installEngine(folder, kRealEngine);
    EngineCheck check = CheckEngine(folder.path());
    ASSERT_TRUE(check.ok) << check.text;
    ASSERT_TRUE(check.engine);
    EXPECT_EQ(check.engine->version(), "2.2.0.0");
    // colour packs alpha, red, green and blue into one int, so (255,240,240,240) gives 0xFFF0F0F0.
    // Cast to int, that value is negative.
    EXPECT_EQ(check.engine->colour(255, 240, 240, 240), static_cast<int>(0xFFF0F0F0u));
    // 5000 identical bytes must compress to fewer bytes than the text.
    const std::string text(5000, 'k');
    auto packed = check.engine->compress(text);
    ASSERT_TRUE(packed);
    EXPECT_LT(packed->size(), text.size());
    EXPECT_EQ(check.engine->uncompress(*packed, text.size()), text);
    // uncompress must be told the full size: asking for 10 bytes of the 5000-byte text fails
    // rather than truncating, and input that is not zlib fails too.
    EXPECT_FALSE(check.engine->uncompress(*packed, 10).has_value());
    EXPECT_FALSE(check.engine->uncompress("not zlib", 100).has_value());
}

// CheckFile answers "" when the text compiles, and otherwise the path followed by ":line:
// message". A script that only fails when run passes, and so does a missing file.
TEST(EngineBridge, CheckFileReportsSyntaxErrorsOnly) {
    test::TempProgramFolder folder;
    installEngine(folder, kRealEngine);
    EngineCheck check = CheckEngine(folder.path());
    ASSERT_TRUE(check.ok) << check.text;

    EngineBridge bridge;
    const std::string unchecked = ": 无法检查语法：引擎的脚本状态未能创建";
    // Before Open there is no script state, so any check answers the path plus the unchecked
    // message.
    EXPECT_EQ(bridge.CheckFile(folder.file("x.lua")), folder.file("x.lua") + unchecked);  // no state yet
    // Open needs an engine to be set first.
    EXPECT_FALSE(bridge.Open());                                                        // no engine yet
    bridge.setEngine(check.engine.get());
    ASSERT_TRUE(bridge.Open());
    EXPECT_TRUE(bridge.isOpen());

    // The scripts are stored in GBK with CRLF line ends.
    folder.write("good.lua", utf8ToGbk("函数 入口()\r\n  打印(\"开始\")\r\n结束\r\n"));
    folder.write("bad.lua", utf8ToGbk("函数 入口()\r\n  如果 真 则\r\n结束\r\n"));
    folder.write("runtime.lua", "error('only when run')\n");
    EXPECT_EQ(bridge.CheckFile(folder.file("good.lua")), "");
    EXPECT_EQ(bridge.CheckFile(folder.file("runtime.lua")), "");
    EXPECT_EQ(bridge.CheckFile(folder.file("missing.lua")), "");
    EXPECT_EQ(bridge.CheckFile(folder.file("bad.lua")),
              folder.file("bad.lua") + ":4: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）");
    // The English setting holds for the open state and for the next one.
    bridge.setEnglishErrors(true);
    const std::string english = folder.file("bad.lua") + ":4: '结束' expected (to close '函数' at line 1) near '<eof>'";
    EXPECT_EQ(bridge.CheckFile(folder.file("bad.lua")), english);
    // This opens again without a Close in between.
    ASSERT_TRUE(bridge.Open());
    EXPECT_EQ(bridge.CheckFile(folder.file("bad.lua")), english);
    bridge.setEnglishErrors(false);
    // Each check leaves the stack as it was: thousands of them don't overflow it.
    for (int i = 0; i < 20000; ++i) bridge.CheckFile(folder.file(i % 2 ? "bad.lua" : "good.lua"));
    EXPECT_EQ(bridge.CheckFile(folder.file("good.lua")), "");

    // After Close, checks go back to the unchecked message, and Open still works afterwards.
    bridge.Close();
    EXPECT_FALSE(bridge.isOpen());
    EXPECT_EQ(bridge.CheckFile(folder.file("good.lua")), folder.file("good.lua") + unchecked);
    ASSERT_TRUE(bridge.Open());  // reopens after a close
    bridge.Close();
}

// QMR_STATELESS_ENGINE passes the engine check but cannot create a state, so Open fails and each
// check answers the unchecked message.
TEST(EngineBridge, AStateTheEngineCannotCreateFailsEveryCheck) {
    test::TempProgramFolder folder;
    installEngine(folder, QMR_STATELESS_ENGINE);
    EngineCheck check = CheckEngine(folder.path());
    ASSERT_TRUE(check.ok) << check.text;
    EngineBridge bridge;
    bridge.setEngine(check.engine.get());
    EXPECT_FALSE(bridge.Open());
    EXPECT_FALSE(bridge.isOpen());
    folder.write("good.lua", "x = 1\n");
    EXPECT_EQ(bridge.CheckFile(folder.file("good.lua")),
              folder.file("good.lua") + ": 无法检查语法：引擎的脚本状态未能创建");
}

}  // namespace
}  // namespace qmr
