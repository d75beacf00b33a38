// GBK <-> UTF-8 conversion and the read rule for text files.
#include "shared/Codec.h"

#include <gtest/gtest.h>

namespace qmr {
namespace {

TEST(Codec, EveryGbkDoubleByteCharacterRoundTrips) {
    // Includes the characters whose second byte is an ASCII character ("\", "@", "[", ...).
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) continue;
            const std::string gbk{static_cast<char>(lead), static_cast<char>(trail)};
            bool exact = false;
            const std::string utf8 = gbkToUtf8(gbk, &exact);
            if (!exact) continue;  // a code the code page leaves unassigned
            ++decoded;
            bool back = false;
            ASSERT_EQ(utf8ToGbk(utf8, &back), gbk) << std::hex << lead << " " << trail;
            ASSERT_TRUE(back);
        }
    }
    EXPECT_GT(decoded, 21000);  // GBK holds 21,886 characters
}

TEST(Codec, SecondByteBackslashStaysInsideItsCharacter) {
    // "\x95\x5C" is 昞: its second byte must never be read as a path separator.
    const std::string gbk = "a\x95\x5C" "b\\";
    const std::string utf8 = gbkToUtf8(gbk);
    EXPECT_EQ(utf8, "a昞b\\");
    EXPECT_EQ(utf8ToGbk(utf8), gbk);
}

TEST(Codec, KnownCharacters) {
    EXPECT_EQ(utf8ToGbk("函数"), "\xBA\xAF\xCA\xFD");
    EXPECT_EQ(gbkToUtf8("\xBD\xE1\xCA\xF8"), "结束");
    EXPECT_EQ(utf8ToGbk("abc"), "abc");
    EXPECT_EQ(gbkLength("函数 end"), 8u);
}

TEST(Codec, GbkPrefixCutsBetweenCharacters) {
    struct Case {
        const char* text;
        std::size_t bytes;
        const char* prefix;
    };
    const Case cases[] = {
        {"abcdef", 4, "abcd"},
        {"abc", 30, "abc"},
        {"中文字", 5, "中文"},  // the third character would need bytes 5 and 6
        {"中文字", 6, "中文字"},
        {"a中", 2, "a"},
        {"a😀b", 2, "a😀"},  // a character GBK cannot hold is written as one "?"
        {"", 30, ""},
        {"中", 0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(gbkPrefix(c.text, c.bytes), c.prefix) << c.text << " " << c.bytes;
    // Forty ASCII-and-Chinese bytes give their first thirty.
    const std::string forty = "0123456789局部变量局部变量局部变量甲乙丙";  // 10 + 30 bytes in GBK
    EXPECT_EQ(gbkLength(forty), 40u);
    EXPECT_EQ(gbkPrefix(forty, 30), "0123456789局部变量局部变量局部");
}

TEST(Codec, UnmappableAndInvalidInputIsReplacedAndReported) {
    bool exact = true;
    EXPECT_EQ(utf8ToGbk("a😀b", &exact), "a?b");
    EXPECT_FALSE(exact);
    exact = true;
    EXPECT_EQ(gbkToUtf8("a\x81", &exact), "a\xEE\xBE\x81");  // a lead byte cut off at the end: its stand-in
    EXPECT_FALSE(exact);
    exact = true;
    EXPECT_EQ(utf8ToGbk("x\xFFy", &exact), "x?y");
    EXPECT_FALSE(exact);
}

TEST(Codec, Utf8Validation) {
    struct Case { std::string bytes; bool valid; };
    const Case cases[] = {
        {"", true},           {"plain", true},          {"函数", true},
        {"\xC0\xAF", false},  {"\xE0\x80\xAF", false},  {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false}, {"\xE5\x87", false}, {"\xF0\x9F\x98\x80", true},
        {"\xF0\x80\x80\x80", false}, {"\xF4\x8F\xBF\xBF", true}, {"\xEF\xBF\xBD", true},
        {"0123456789abcdef\xFF", false}, {"0123456789abcdef函", true}, {"ab\x80", false},
        {"\xED\x9F\xBF", true}, {"\xE0\xA0\x80", true}, {"\xF5\x80\x80\x80", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Codec, ReadRuleChoosesTheEncodingAndRoundTrips) {
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::string text;
    };
    const Case cases[] = {
        {"ascii counts as GBK", "print(1)\r\n", TextEncoding::Gbk, "print(1)\r\n"},
        {"GBK", "\xBA\xAF\xCA\xFD f()", TextEncoding::Gbk, "函数 f()"},
        {"UTF-8", "函数 f()", TextEncoding::Utf8, "函数 f()"},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "结束", TextEncoding::Utf8Bom, "结束"},
        {"BOM on its own", "\xEF\xBB\xBF", TextEncoding::Utf8Bom, ""},
        {"GBK with a stray byte", "a\xFF\x80z", TextEncoding::Gbk, "a\xEE\xBF\xBF€z"},
        {"empty", "", TextEncoding::Gbk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.text, c.text);
        bool exact = false;
        EXPECT_EQ(encodeText(decoded.text, decoded.encoding, &exact), c.bytes);
        EXPECT_TRUE(exact);
    }
}

TEST(Codec, BadBytesStayBadOnlyWhereTheyAre) {
    // GBK and UTF-8 are read wherever they are valid; only the bytes that are
    // neither become stand-ins, and every file is written back byte for byte.
    const std::string gbkComment = utf8ToGbk("-- 注释") + "\xFF" + utf8ToGbk("\r\n函数 入口()\r\n结束\r\n");
    const std::string utf8Stray = std::string("函数 f()\n  -- ") + "\xB5" + "\n结束\n";
    const std::string gbkWithUtf8Line = utf8ToGbk("局部 名字 = 1\r\n") + "-- 你好\r\n" + utf8ToGbk("结束\r\n");
    const std::string realPrivateUse = "a\xEE\xBE\x80" "b 函";  // U+EF80 itself, in a valid UTF-8 file
    struct Case {
        const char* name;
        std::string bytes;
        TextEncoding encoding;
        std::size_t standIns;
        std::string readsAs;  // a part of the text that must read right
    };
    const Case cases[] = {
        {"GBK with 0xFF in a comment", gbkComment, TextEncoding::Gbk, 1, "\r\n函数 入口()\r\n结束\r\n"},
        {"UTF-8 with a stray byte", utf8Stray, TextEncoding::Utf8, 1, "函数 f()\n  -- "},
        {"a UTF-8 line in a GBK file", gbkWithUtf8Line, TextEncoding::Gbk, 0, "局部 名字 = 1\r\n"},
        {"a real stand-in character", realPrivateUse, TextEncoding::Utf8, 3, "b 函"},
        {"BOM with a stray byte", "\xEF\xBB\xBF" "结\x80束", TextEncoding::Utf8Bom, 1, "结"},
        {"a lead byte at the end", utf8ToGbk("函数") + "\x81", TextEncoding::Gbk, 1, "函数"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedText decoded = decodeText(c.bytes);
        EXPECT_EQ(decoded.encoding, c.encoding);
        EXPECT_EQ(decoded.standIns, c.standIns);
        EXPECT_NE(decoded.text.find(c.readsAs), std::string::npos) << decoded.text;
        EXPECT_TRUE(isValidUtf8(decoded.text));
        bool exact = false;
        EXPECT_EQ(encodeText(decoded.text, decoded.encoding, &exact), c.bytes);
        EXPECT_TRUE(exact);
    }
    // An edit around a stand-in keeps the stand-in's byte.
    const DecodedText decoded = decodeText(gbkComment);
    EXPECT_EQ(encodeText("新" + decoded.text, decoded.encoding), utf8ToGbk("新") + gbkComment);
}

TEST(Codec, EveryByteValueSurvives) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x3F; trail <= 0xFF; trail += 7) bytes += {static_cast<char>(lead), static_cast<char>(trail)};
    const DecodedText decoded = decodeText(bytes);
    EXPECT_GT(decoded.standIns, 0u);
    EXPECT_EQ(encodeText(decoded.text, decoded.encoding), bytes);
    for (TextEncoding encoding : {TextEncoding::Gbk, TextEncoding::Utf8})
        EXPECT_EQ(encodeText(decodeAs(bytes, encoding), encoding), bytes);
    // A character typed into a Latin-1 text that Latin-1 cannot hold is reported.
    bool exact = true;
    EXPECT_EQ(encodeText("x函", TextEncoding::Latin1, &exact), "x?");
    EXPECT_FALSE(exact);
}

TEST(Codec, DecodeAsNamedEncoding) {
    bool exact = false;
    EXPECT_EQ(decodeAs("\xBA\xAF", TextEncoding::Gbk, &exact), "函");
    EXPECT_TRUE(exact);
    EXPECT_EQ(decodeAs("\xEF\xBB\xBF" "a", TextEncoding::Utf8Bom, &exact), "a");
    decodeAs("\xE5\x87", TextEncoding::Utf8, &exact);
    EXPECT_FALSE(exact);
}

}  // namespace
}  // namespace qmr
