// INI reads and writes as Windows' profile functions do them, in GBK.
#include "platform/Ini.h"

#include <gtest/gtest.h>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

class IniTest : public ::testing::Test {
protected:
    test::TempProgramFolder dir;
    std::string path = dir.file("Config.ini");
    void put(std::string_view utf8) { dir.write("Config.ini", utf8ToGbk(utf8)); }
    std::string bytes() const { return dir.read("Config.ini"); }
};

TEST_F(IniTest, LookupRules) {
    put("; comment\r\n"
        "[other]\r\n工具模式=9\r\n"
        "  [ 配置 ]  \r\n"
        "  工具模式  =  1  \r\n"
        "工具模式=2\r\n"
        "Key=\"quoted value\"\r\n"
        "single='x'\r\n"
        "half=\"open\r\n"
        "empty=\r\n"
        "novalue\r\n"
        "eq=a=b\r\n"
        "[配置]\r\nlater=3\r\n");
    struct Case { const char* section; const char* key; const char* value; };
    const Case cases[] = {
        {"配置", "工具模式", "1"},       // blanks around names and values ignored, first wins
        {"other", "工具模式", "9"},
        {"OTHER", "工具模式", "9"},      // ASCII names compare without case
        {"配置", "key", "quoted value"}, // one pair of quotes is removed
        {"配置", "single", "x"},
        {"配置", "half", "\"open"},
        {"配置", "empty", ""},
        {"配置", "novalue", ""},
        {"配置", "eq", "a=b"},
        {"配置", "later", ""},           // only the first matching section is read
        {"配置", "missing", ""},
        {"missing", "工具模式", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(readIni(path, c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(readIni(dir.file("nothing.ini"), "配置", "工具模式"), "");
}

TEST_F(IniTest, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    const std::string before = "; 说明\r\n[配置]\r\n历史=/a$\r\n工具模式 = 0\r\n\r\n[其他]\r\nx=1\r\n";
    put(before);
    ASSERT_TRUE(writeIni(path, "配置", "工具模式", "1"));
    EXPECT_EQ(bytes(), utf8ToGbk("; 说明\r\n[配置]\r\n历史=/a$\r\n工具模式=1\r\n\r\n[其他]\r\nx=1\r\n"));
    EXPECT_EQ(readIni(path, "配置", "工具模式"), "1");
}

TEST_F(IniTest, WriteAddsKeyAtTheEndOfItsSection) {
    put("[配置]\r\na=1\r\n\r\n[其他]\r\nx=1\r\n");
    ASSERT_TRUE(writeIni(path, "配置", "备份间隔", "5"));
    EXPECT_EQ(bytes(), utf8ToGbk("[配置]\r\na=1\r\n备份间隔=5\r\n\r\n[其他]\r\nx=1\r\n"));
}

TEST_F(IniTest, WriteAddsSectionAndCreatesFile) {
    ASSERT_TRUE(writeIni(path, "配置", "工具模式", "1"));
    EXPECT_EQ(bytes(), utf8ToGbk("[配置]\r\n工具模式=1\r\n"));
    ASSERT_TRUE(writeIni(path, "新", "k", "v"));
    EXPECT_EQ(bytes(), utf8ToGbk("[配置]\r\n工具模式=1\r\n[新]\r\nk=v\r\n"));

    // A file without a final line break, using bare line feeds, keeps its style.
    dir.write("lf.ini", "[s]\na=1");
    ASSERT_TRUE(writeIni(dir.file("lf.ini"), "s", "b", "2"));
    EXPECT_EQ(dir.read("lf.ini"), "[s]\na=1\nb=2\n");
    ASSERT_TRUE(writeIni(dir.file("lf.ini"), "t", "c", "3"));
    EXPECT_EQ(dir.read("lf.ini"), "[s]\na=1\nb=2\n[t]\nc=3\n");
}

TEST_F(IniTest, KeysAreGbkOnDiskAndUtf8FilesStayUtf8) {
    ASSERT_TRUE(writeIni(path, "配置", "历史", "/home/用户/游戏$"));
    EXPECT_NE(bytes().find(utf8ToGbk("历史=/home/用户/游戏$")), std::string::npos);

    // A file written by a UTF-8 editor still reads, and is written back as UTF-8.
    dir.write("utf8.ini", "[配置]\n工具模式=1\n");
    EXPECT_EQ(readIni(dir.file("utf8.ini"), "配置", "工具模式"), "1");
    ASSERT_TRUE(writeIni(dir.file("utf8.ini"), "配置", "历史", "目录$"));
    EXPECT_EQ(dir.read("utf8.ini"), "[配置]\n工具模式=1\n历史=目录$\n");
}

TEST_F(IniTest, LongValuesAreCutAtTheByteLimit) {
    std::string longAscii(kIniValueLimit + 50, 'a');
    ASSERT_TRUE(writeIni(path, "配置", "k", longAscii));
    EXPECT_EQ(readIni(path, "配置", "k"), std::string(kIniValueLimit, 'a'));
    // 10,239 bytes of two-byte characters end in half a character, which is dropped.
    std::string wide;
    for (std::size_t i = 0; i < kIniValueLimit; ++i) wide += "汉";
    ASSERT_TRUE(writeIni(path, "配置", "w", wide));
    std::string cut = readIni(path, "配置", "w");
    EXPECT_EQ(utf8ToGbk(cut).size(), kIniValueLimit - 1);
}

TEST_F(IniTest, RemoveKey) {
    put("[配置]\r\na=1\r\nb=2\r\n");
    ASSERT_TRUE(removeIniKey(path, "配置", "a"));
    EXPECT_EQ(bytes(), "[" + utf8ToGbk("配置") + "]\r\nb=2\r\n");
    EXPECT_TRUE(removeIniKey(path, "配置", "none"));
}

TEST_F(IniTest, UnwritableTargetFailsWithoutHarm) {
    EXPECT_FALSE(writeIni(dir.file("no/such/folder.ini"), "s", "k", "v"));
    EXPECT_FALSE(writeIni(dir.path(), "s", "k", "v"));
    EXPECT_EQ(readIni(dir.path(), "s", "k"), "");
}

}  // namespace
}  // namespace qmr
