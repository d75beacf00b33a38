// Program settings: the integer rule, loading, the mode choice and start-up state.
#include "settings/ProgramSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppState.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

TEST(ProgramSettings, IntegerRule) {
    struct Case { const char* text; std::int32_t value; };
    // Leading blanks are skipped, one sign is read, and digits are read up to the first non-digit.
    // No digits right after the sign gives 0. Values out of range are clamped to the int32 limits.
    const Case cases[] = {
        {"2", 2},   {"0", 0},     {"-3", -3},  {"abc", 0},        {" 7x", 7},
        {"", 0},    {"+4", 4},    {"\t 12", 12}, {"- 5", 0},      {"5 6", 5},
        {"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(parseSettingInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ProgramSettings, ModeChoice) {
    struct Case { const char* value; bool toolbox; };
    // Only the exact string "1" selects the toolbox, with no trimming and no numeric reading.
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"2", false}, {"11", false},
                          {"1 ", false}, {" 1", false}, {"yes", false}};
    for (const auto& c : cases) EXPECT_EQ(isToolboxMode(c.value), c.toolbox) << '"' << c.value << '"';
}

TEST(ProgramSettings, LoadSettingsReadsTheFiveKeys) {
    test::TempProgramFolder folder;
    // The file is GBK with a 配置 section. The flags are kept as the strings read, and only the
    // interval is parsed as an integer.
    folder.write("Config.ini",
                 utf8ToGbk("[配置]\r\n打开目录=1\r\n自动运行=0\r\n备份文件=1\r\n备份间隔=2\r\n英文错误信息=1\r\n"
                           "保存时更新运行中的游戏=0\r\n"));
    ProgramSettings s;
    LoadSettings(s, folder.file("Config.ini"));
    EXPECT_EQ(s.openOutputFolder, "1");
    EXPECT_EQ(s.runAfterCompile, "0");
    EXPECT_EQ(s.backupOnSave, "1");
    EXPECT_EQ(s.autosaveMinutes, 2);
    EXPECT_EQ(s.englishErrors, "1");
    EXPECT_EQ(s.reloadOnSave, "0");

    // A missing file gives every flag off and no autosave.
    ProgramSettings missing;
    // Starting at 9 shows that a missing file resets the interval instead of leaving the old
    // value.
    missing.autosaveMinutes = 9;
    LoadSettings(missing, folder.file("none.ini"));
    EXPECT_EQ(missing.openOutputFolder, "");
    EXPECT_EQ(missing.autosaveMinutes, 0);
    EXPECT_FALSE(isOn(missing.englishErrors));  // messages in Chinese
    EXPECT_TRUE(isOn(missing.reloadOnSave));    // live reload is on until turned off
}

TEST(ProgramSettings, StartUpInToolboxModeTouchesNothingElse) {
    test::TempProgramFolder folder;
    AppState state(folder.path());
    // In toolbox mode, start-up leaves the title and documents folder empty and compiles no
    // patterns.
    ASSERT_TRUE(state.writeConfig(config::ToolMode, "1"));
    EXPECT_EQ(prepareStartUp(state, state.patterns), StartMode::Toolbox);
    EXPECT_EQ(state.settings.toolMode, "1");
    EXPECT_EQ(state.MessageTitle, "");
    EXPECT_EQ(state.DocumentsFolder, "");
    EXPECT_FALSE(state.patterns.compiled());
}

TEST(ProgramSettings, StartUpInWorkstationMode) {
    // "\"1 \"" reads as "1 " (quotes keep the blank), which is not exactly "1".
    for (const char* value : {"0", "", "2", "11", "\"1 \"", "1x"}) {
        test::TempProgramFolder folder;
        AppState state(folder.path());
        // An empty value means the key is not written at all.
        if (*value) state.writeConfig(config::ToolMode, value);
        EXPECT_EQ(prepareStartUp(state, state.patterns), StartMode::Workstation) << value;
        EXPECT_EQ(state.MessageTitle, "Qmr 程序提示！");
        EXPECT_FALSE(state.DocumentsFolder.empty());
        EXPECT_TRUE(state.patterns.compiled());
    }
}

TEST(AppState, ProgramFolderEndsWithSlash) {
    // A trailing slash is added when missing, and configPath does not double it.
    EXPECT_EQ(AppState("/opt/qmr").ProgramFolder, "/opt/qmr/");
    EXPECT_EQ(AppState("/opt/qmr/").configPath(), "/opt/qmr/Config.ini");
    const std::string exe = executableFolder();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.back(), '/');
}

TEST(AppState, DocumentsFolderFollowsUserDirs) {
    test::TempProgramFolder home;
    const std::string h = home.path().substr(0, home.path().size() - 1);
    // Without a user-dirs file the usual folder is named, and not created.
    EXPECT_EQ(documentsFolderFor(h, ""), h + "/Documents");
    EXPECT_FALSE(std::filesystem::exists(h + "/Documents"));

    home.write(".config/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    EXPECT_EQ(documentsFolderFor(h, ""), h + "/文档");
    home.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"/data/docs/\"\n");
    // $HOME is expanded, a trailing slash is dropped, and a relative path is ignored in favour of
    // home's Documents.
    EXPECT_EQ(documentsFolderFor(h, h + "/cfg"), "/data/docs");
    home.write("bad/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"relative\"\n");
    EXPECT_EQ(documentsFolderFor(h, h + "/bad"), h + "/Documents");
}

}  // namespace
}  // namespace qmr
