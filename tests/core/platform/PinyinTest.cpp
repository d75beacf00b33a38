// Pinyin initials: known readings, mixed text, and coverage of GBK's Chinese characters.
#include "platform/Pinyin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shared/Codec.h"

namespace qmr {
namespace {

// Encodes a code point as UTF-8 in one to four bytes, chosen by its range; for example 0x4E00
// becomes E4 B8 80. Every value from 0x10000 up takes the four-byte form.
std::string toUtf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return out;
}

struct Reading {
    char32_t character;
    char initial;
};

// Characters whose readings all start with the same letter.
const Reading kReadings[] = {
    // Keywords and words common in programs.
    {U'创', 'c'}, {U'建', 'j'}, {U'函', 'h'}, {U'数', 's'}, {U'结', 'j'}, {U'束', 's'},
    {U'如', 'r'}, {U'果', 'g'}, {U'局', 'j'}, {U'部', 'b'}, {U'返', 'f'}, {U'回', 'h'},
    {U'循', 'x'}, {U'环', 'h'}, {U'判', 'p'}, {U'断', 'd'}, {U'否', 'f'}, {U'则', 'z'},
    {U'真', 'z'}, {U'假', 'j'}, {U'空', 'k'}, {U'停', 't'}, {U'止', 'z'}, {U'执', 'z'},
    {U'重', 'z'}, {U'复', 'f'}, {U'直', 'z'}, {U'到', 'd'}, {U'且', 'q'}, {U'或', 'h'},
    {U'打', 'd'}, {U'印', 'y'}, {U'表', 'b'}, {U'字', 'z'}, {U'串', 'c'}, {U'文', 'w'},
    {U'件', 'j'}, {U'读', 'd'}, {U'变', 'b'}, {U'量', 'l'}, {U'类', 'l'}, {U'对', 'd'},
    {U'象', 'x'}, {U'错', 'c'}, {U'误', 'w'}, {U'跳', 't'}, {U'出', 'c'}, {U'继', 'j'},
    {U'续', 'x'}, {U'次', 'c'}, {U'方', 'f'}, {U'法', 'f'}, {U'名', 'm'}, {U'值', 'z'},
    {U'中', 'z'}, {U'国', 'g'}, {U'人', 'r'}, {U'大', 'd'}, {U'小', 'x'}, {U'上', 's'},
    {U'下', 'x'}, {U'左', 'z'}, {U'右', 'y'}, {U'一', 'y'}, {U'我', 'w'},
    // Readings that begin with a toned vowel.
    {U'爱', 'a'}, {U'安', 'a'}, {U'啊', 'a'}, {U'欧', 'o'}, {U'二', 'e'}, {U'鹅', 'e'},
    {U'饿', 'e'},
    // Readings with ü or a syllabic consonant.
    {U'女', 'n'}, {U'绿', 'l'}, {U'驴', 'l'}, {U'呣', 'm'}, {U'嗯', 'n'},
    // Traditional forms, the ends of the block, and characters Unihan leaves unread.
    {U'國', 'g'}, {U'體', 't'}, {U'丂', 'k'}, {U'龥', 'y'}, {U'〇', 'l'}, {U'瓩', 'q'},
    {U'兙', 's'}, {U'嗧', 'j'},
};

// Each character is checked both as a code point and as one-character UTF-8 text, so the
// single-character and text functions must agree.
TEST(PinyinTest, KnownReadings) {
    for (const Reading& r : kReadings) {
        std::string text = toUtf8(r.character);
        EXPECT_EQ(PinyinInitial(r.character), r.initial) << text;
        EXPECT_EQ(PinyinInitials(text), std::string(1, r.initial)) << text;
    }
}

TEST(PinyinTest, CodePointsWithoutReading) {
    // The cases are ASCII, Latin, full-width punctuation and letters, kana, Hangul, the code point
    // just below U+4E00, a surrogate, the replacement character, 0xFFFF, an emoji, and values at
    // and past the Unicode maximum; each must give 0.
    const char32_t cases[] = {
        0,        U'a',     U'Z',     U'é',      U'，',      U'（',     U'Ａ',
        U'あ',    U'한',    0x4DFF,   0xD800,    0xFFFD,     0xFFFF,    0x1F600,
        0x10FFFF, 0x110000, 0xFFFFFFFF,
    };
    // The unary plus promotes cp to an integer, so the stream prints it as a hex number rather
    // than trying to print a character.
    for (char32_t cp : cases) EXPECT_EQ(PinyinInitial(cp), 0) << std::hex << "U+" << +cp;
}

TEST(PinyinTest, MixedText) {
    struct Case {
        const char* what;
        std::string input;
        std::string expected;
    };
    // ASCII letters are lowered, while digits, spaces, underscores and ASCII punctuation are kept.
    // Other characters without a reading, and the malformed sequences below, are dropped without
    // taking a following ASCII byte with them.
    const Case cases[] = {
        {"empty", "", ""},
        {"Chinese only", "创建", "cj"},
        {"ASCII kept", "x1", "x1"},
        {"upper case lowered", "ABC创", "abcc"},
        {"digits and underscore kept", "取_值2", "q_z2"},
        {"spaces and ASCII punctuation kept", "a 创(b)", "a c(b)"},
        {"full-width punctuation dropped", "打印（“你好”），结束。", "dynhjs"},
        {"full-width letters dropped", "ＡＢ数", "s"},
        {"emoji dropped", "😀函数👍", "hs"},
        {"other scripts dropped", "café あ한", "caf "},
        {"character outside GBK dropped", "𠮷a", "a"},
        {"stray bytes dropped", "\xFF创\x80建\xFE", "cj"},
        {"overlong slash dropped", "a\xC0\xAF" "b", "ab"},
        {"overlong Chinese character dropped", "\xF0\x85\x88\x9B" "建", "j"},
        {"encoded surrogate dropped", "\xED\xA0\x80x", "x"},
        {"past U+10FFFF dropped", "\xF4\x90\x80\x80y", "y"},
        {"truncated character at the end", "创\xE5\x88", "c"},
        {"lead byte before ASCII", "\xE5" "a\xE5\x88" "b", "ab"},
        {"GBK bytes are not UTF-8", "\xB4\xB4\xBD\xA8", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PinyinInitials(c.input), c.expected) << c.what;
}

TEST(PinyinTest, EveryGbkCharacterOfTheUnifiedBlockHasAnInitial) {
    std::vector<char32_t> missing;
    char32_t inGbk = 0;
    // 0x4E00 through 0x9FA5 is 20,902 code points; the exact flag from utf8ToGbk skips any that
    // GBK cannot represent.
    for (char32_t cp = 0x4E00; cp <= 0x9FA5; ++cp) {
        std::string text = toUtf8(cp);
        bool exact = false;
        utf8ToGbk(text, &exact);
        if (!exact) continue;
        ++inGbk;
        char letter = PinyinInitial(cp);
        // A letter outside a to z, or a text result that disagrees with the code-point result,
        // counts as missing.
        if (letter < 'a' || letter > 'z' || PinyinInitials(text) != std::string(1, letter))
            missing.push_back(cp);
    }
    // GBK holds the whole block, so the loop cannot pass by finding nothing to check.
    EXPECT_EQ(inGbk, char32_t{0x9FA5 - 0x4E00 + 1});
    std::string listed;
    for (char32_t cp : missing) {
        char buffer[16];
        // The missing code points are collected and printed together, so one failure lists all of
        // them.
        std::snprintf(buffer, sizeof buffer, " U+%04X", static_cast<unsigned>(cp));
        listed += buffer;
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " without an initial:" << listed;
}

TEST(PinyinTest, WholeReadings) {
    // A spelling joins each character's whole reading and keeps ASCII lowered. ü is written as v,
    // and characters without a reading or stray bytes add nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"如果", "ruguo"}, {"创建", "chuangjian"}, {"女", "nv"},        {"绿", "lv"},
        {"Ab如1", "abru1"}, {"〇", "ling"},         {"兙", "shike"},    {"（）", ""},
        {"\xff如", "ru"},   {"", ""},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(PinyinSpelling(input), expected) << input;
    EXPECT_EQ(PinyinReading(U'A'), "");
}

TEST(PinyinTest, EveryReadingStartsWithTheInitial) {
    // Covers every code point from U+3000 to U+FFFF: a reading exists exactly when an initial
    // does, begins with that initial, and holds only lowercase letters.
    for (char32_t cp = 0x3000; cp <= 0xFFFF; ++cp) {
        const std::string_view reading = PinyinReading(cp);
        const char initial = PinyinInitial(cp);
        // ASSERT stops at the first bad code point instead of reporting every one after it.
        ASSERT_EQ(reading.empty(), initial == 0) << std::hex << static_cast<unsigned>(cp);
        if (!reading.empty()) {
            ASSERT_EQ(reading.front(), initial) << std::hex << static_cast<unsigned>(cp);
            ASSERT_TRUE(std::all_of(reading.begin(), reading.end(), [](char c) { return c >= 'a' && c <= 'z'; }));
        }
    }
}

}  // namespace
}  // namespace qmr
