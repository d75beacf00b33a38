// The version template, its compilation into VS_VERSIONINFO and the reading back.
#include "publish/VersionResource.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qmr {
namespace {

/// Bytes from hex pairs separated by spaces.
std::string hex(std::string_view pairs) {
    // Each whitespace-separated token is parsed as base 16, so "EC 00" gives the bytes 0xEC and
    // 0x00; std::stoi throws on a token that is not hex.
    std::string out;
    std::istringstream in{std::string(pairs)};
    std::string pair;
    while (in >> pair) out += static_cast<char>(std::stoi(pair, nullptr, 16));
    return out;
}

/// ASCII text as UTF-16LE, without a terminating zero.
std::string ascii16(std::string_view text) {
    std::string out;
    // Each char is followed by a zero byte, so "A" gives 41 00.
    for (const char c : text) out += std::string{c, '\0'};
    return out;
}

TEST(VersionResource, ATinyRecordCompilesToTheBytesWorkedOutByHand) {
    // CRLF line ends and tabs, as in a resource script. The string value is one CJK character,
    // which the expected bytes give as 38 6E.
    const std::string script =
        "1 VERSIONINFO\r\nFILEVERSION 1,0,0,0\r\nPRODUCTVERSION 1,0,0,0\r\nFILEOS 0x40004\r\nFILETYPE 0x1\r\n\r\n"
        "{\r\n\tBLOCK \"StringFileInfo\"\r\n\t{\r\n\t\tBLOCK \"080404B0\"\r\n\t\t{\r\n"
        "\t\t\tVALUE \"A\", \"游\"\r\n\t\t}\r\n\t}\r\n"
        "\tBLOCK \"VarFileInfo\"\r\n\t{\r\n\t\tVALUE \"Translation\", 0x0804 0x04B0\r\n\t}\r\n}\r\n";
    const std::string expected =
        // root: 6 head + 32 key = 38, padded to 40; 52 fixed = 92; + 76 + 68 = 236 (0xEC)
        hex("EC 00  34 00  00 00") + ascii16("VS_VERSION_INFO") + hex("00 00  00 00") +
        hex("BD 04 EF FE"      // signature
            " 01 00 00 00"     // structure version 1
            " 00 00 01 00  00 00 00 00"  // file version 1.0 | 0.0
            " 00 00 01 00  00 00 00 00"  // product version
            " 3F 00 00 00  00 00 00 00"  // flags mask, flags
            " 04 00 04 00  01 00 00 00"  // FILEOS 0x40004, FILETYPE 1
            " 00 00 00 00  00 00 00 00 00 00 00 00") +  // subtype, date
        // StringFileInfo: 6 + 30 = 36; + table 40 = 76 (0x4C)
        hex("4C 00  00 00  01 00") + ascii16("StringFileInfo") + hex("00 00") +
        // "080404B0": 6 + 18 = 24; + string 16 = 40 (0x28)
        hex("28 00  00 00  01 00") + ascii16("080404B0") + hex("00 00") +
        // "A": 6 + 4 = 10, padded to 12; value U+6E38 and zero, 4 bytes = 2 units; 16 (0x10)
        hex("10 00  02 00  01 00") + ascii16("A") + hex("00 00  00 00") + hex("38 6E 00 00") +
        // VarFileInfo: 6 + 24 = 30, padded to 32; + 36 = 68 (0x44)
        hex("44 00  00 00  01 00") + ascii16("VarFileInfo") + hex("00 00  00 00") +
        // Translation: 6 + 24 = 30, padded to 32; 4 bytes of value = 36 (0x24)
        hex("24 00  04 00  01 00") + ascii16("Translation") + hex("00 00  00 00") + hex("04 08 B0 04");
    // Checks the hand arithmetic itself before the compiler's output is compared against it.
    ASSERT_EQ(expected.size(), 236u);
    std::string error;
    const auto bytes = compileVersionScript(script, &error);
    ASSERT_TRUE(bytes) << error;
    EXPECT_EQ(*bytes, expected);
}

TEST(VersionResource, TheFilledTemplateRoundTrips) {
    // A default record filled into the template must leave no placeholder behind.
    const std::string script = fillVersionTemplate(versionTemplate(), VersionRecord());
    for (const char* placeholder : {"公司", "描述", "文件版本", "内部名称", "源文件名", "产品名称", "产品版本"})
        EXPECT_EQ(script.find(placeholder), std::string::npos) << placeholder;
    std::string error;
    const auto bytes = compileVersionScript(script, &error);
    ASSERT_TRUE(bytes) << error;
    // The compiled resource is padded to a multiple of 4 bytes.
    EXPECT_EQ(bytes->size() % 4, 0u);
    const auto info = decodeVersionResource(*bytes, &error);
    ASSERT_TRUE(info) << error;
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"CompanyName", "岚舟网"},       {"FileDescription", "我的游戏."}, {"FileVersion", "1.0.0.0"},
        {"InternalName", "我的游戏."},   {"OriginalFilename", "Run"},  {"ProductName", "我的游戏."},
        {"ProductVersion", "1.0.0.0"},
    };
    EXPECT_EQ(info->strings, strings);
    EXPECT_EQ(info->translation, (std::vector<std::uint16_t>{0x0804, 0x04B0}));
    // The high word holds major << 16 | minor, so version 1.0 gives 0x10000.
    EXPECT_EQ(info->fileVersionHigh, 0x10000u);
    EXPECT_EQ(info->productVersionHigh, 0x10000u);
    EXPECT_EQ(info->fileOs, 0x40004u);
    EXPECT_EQ(info->fileType, 1u);
    EXPECT_EQ(versionString(*info, "ProductName"), "我的游戏.");
    // An absent key yields an empty string rather than an error.
    EXPECT_EQ(versionString(*info, "Comments"), "");
    // Every cut short copy is refused, never read past its end.
    for (std::size_t n = 0; n < bytes->size(); ++n)
        EXPECT_FALSE(decodeVersionResource(std::string_view(*bytes).substr(0, n))) << n;
}

TEST(VersionResource, FillingReplacesTheFirstOccurrenceOnlyInOrder) {
    // Each pair replaces only the first occurrence, in list order. "公司" turns the text into "A 公司
    // 描述", then "描述" turns it into "A 公司 公司", and the absent "版权" changes nothing. A pair does not
    // rescan text that an earlier pair already replaced.
    EXPECT_EQ(fillVersionTemplate("公司 公司 描述", {{"公司", "A"}, {"描述", "公司"}, {"版权", "X"}}), "A 公司 公司");
}

TEST(VersionResource, OddStringsArePaddedAndCountedWithTheirPadding) {
    // "ab" and its zero: 6 bytes, padded to 8, so 4 units.
    const auto bytes = compileVersionScript(
        "1 VERSIONINFO\r\n{\r\nBLOCK \"StringFileInfo\"\r\n{\r\nBLOCK \"080404B0\"\r\n{\r\n"
        "VALUE \"K\", \"ab\"\r\n}\r\n}\r\n}\r\n");
    ASSERT_TRUE(bytes);
    // The value's zero unit plus 2 padding bytes gives 4 zero bytes after "ab".
    const std::string value = ascii16("ab") + std::string(4, '\0');
    const std::size_t at = bytes->find(value);
    ASSERT_NE(at, std::string::npos);
    const std::size_t entry = at - 12;  // head 6, "K" and zero 4, padding 2
    // 12 bytes of head and key plus 8 bytes of padded value gives 20.
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[entry]), 20);     // length
    // The unit count includes the padding: 8 bytes are 4 units, not 3.
    EXPECT_EQ(static_cast<unsigned char>((*bytes)[entry + 2]), 4);  // value length in units
    const auto info = decodeVersionResource(*bytes);
    ASSERT_TRUE(info);
    EXPECT_EQ(versionString(*info, "K"), "ab");
}

TEST(VersionResource, ScriptsThatDoNotParseAreRefusedWithAReason) {
    struct Case { std::string script; const char* mention; };
    // Each script must fail with an error containing the given text. Scripts with embedded zero
    // bytes are built with an explicit length.
    const Case cases[] = {
        {"", "VERSIONINFO"},
        {std::string("\0\0\1\0", 4), "VERSIONINFO"},  // binary bytes, a zero first
        {std::string("1 VERSIONINFO\r\n{\r\n\0}\r\n", 22), "BLOCK or VALUE expected"},
        {"1 VERSIONINFO\r\nFILEVERSION 1,0,0,0\r\n", "'{' expected"},
        {"1 VERSIONINFO\r\nFILEFORMAT 1\r\n{\r\n}\r\n", "unknown statement"},
        {"1 VERSIONINFO\r\n{\r\nBLOCK \"A\"\r\n{\r\n", "not closed"},
        {"1 VERSIONINFO\r\n{\r\nVALUE \"A\", \"b\r\n}\r\n", "not closed"},
        {"1 VERSIONINFO\r\n{\r\nVALUE \"Translation\", 0x10000\r\n}\r\n", "16 bits"},
        {"1 VERSIONINFO\r\n{\r\nVALUE \"A\" \"b\"\r\n}\r\n", "',' expected"},
        {"1 VERSIONINFO\r\n{\r\nVALUE \"A\", \"\xff\"\r\n}\r\n", "not UTF-8"},
        {"1 VERSIONINFO\r\n{\r\n}\r\n}\r\n", "after the closing brace"},
    };
    // The script itself is printed on failure, to show which case broke.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(compileVersionScript(c.script, &error)) << c.script;
        EXPECT_NE(error.find(c.mention), std::string::npos) << c.script << " -> " << error;
    }
}

TEST(VersionResource, BytesThatAreNotVersionInformationAreRefused) {
    // Refused inputs: empty bytes, plain text, 92 zero bytes (the size of the root head and key
    // plus the fixed part), and a head whose length field is 0xFFFF.
    const std::string notOne[] = {"", "garbage", std::string(92, '\0'), std::string("\xff\xff\x34\x00", 4)};
    for (const std::string& bytes : notOne) {
        std::string error;
        EXPECT_FALSE(decodeVersionResource(bytes, &error));
        EXPECT_NE(error.find("版本信息已损坏"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace qmr
