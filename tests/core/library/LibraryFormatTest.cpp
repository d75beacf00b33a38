// The ".qlb" container and its scrambler.
#include "library/LibraryFormat.h"

#include <gtest/gtest.h>

#include <random>

#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// A fixed seed gives the same bytes on every run. Each char keeps the low byte of a 32-bit draw.
std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

TEST(LibraryFormat, ScrambleMatchesVectorsWorkedOutByHand) {
    // tick 0x04030201 gives S = 01 02 03 04; m = 0x10 gives M = 11 12 13 14;
    // check word = ~0x10 ^ 0x14131211 = 0xEBECEDFE.
    // Key "k": X = 'k' ^ M1 = 0x7A; byte k uses S[((1 + k - 1) mod 4) + 1].
    EXPECT_EQ(scrambleWith("AB", "k", 0x04030201, 0x10),
              std::string("\xFE\xED\xEC\xEB\x11\x12\x13\x14\x39\x3B", 10));
    // Key "abcde": X = 0x70 ^ 0x70 ^ 0x70 ^ 0x70 ^ 0x74 = 0x74; the S cycle starts at S2.
    EXPECT_EQ(scrambleWith("QMR!", "abcde", 0x04030201, 0x10),
              std::string("\xFE\xED\xEC\xEB\x11\x12\x13\x14\x27\x3A\x22\x54", 12));
    // Unscramble gets no tick and no m, so the 8 leading bytes must carry all it needs to undo the
    // second vector.
    EXPECT_EQ(Unscramble(std::string("\xFE\xED\xEC\xEB\x11\x12\x13\x14\x27\x3A\x22\x54", 12), "abcde"),
              "QMR!");
}

TEST(LibraryFormat, RoundTripsOverSizesAndBothKeys) {
    // The sizes cover one to five bytes around the four-byte cycle, odd lengths, and sizes past 64
    // KiB and 1 MiB.
    const std::size_t sizes[] = {1, 2, 3, 4, 5, 9, 100, 4096, 65537, 1u << 20};
    unsigned seed = 1;
    for (std::string_view key : {kLibraryKey, kPublishKey}) {
        for (std::size_t size : sizes) {
            const std::string data = randomBytes(size, seed++);
            const std::string scrambled = Scramble(data, key);
            // Scrambling adds exactly 8 bytes: the check word and the four M bytes seen in the
            // vectors.
            ASSERT_EQ(scrambled.size(), data.size() + 8);
            ASSERT_EQ(Unscramble(scrambled, key), data) << size;
            ASSERT_EQ(UnpackEntry(PackEntry(data)), data) << size;
            // The packed, scrambled form, which is how a file holds it, is undone in the reverse
            // order.
            ASSERT_EQ(Unscramble(UnpackEntry(PackEntry(scrambled)), key), data) << size;
        }
    }
}

TEST(LibraryFormat, TwoScramblesOfOneTextDiffer) {
    // Made within the same millisecond, they still differ through m.
    int same = 0;
    // Each equal pair adds 1, and up to 4 of the 50 pairs may match.
    for (int i = 0; i < 50; ++i) same += Scramble("同一段文字", kLibraryKey) == Scramble("同一段文字", kLibraryKey);
    EXPECT_LT(same, 5);
}

TEST(LibraryFormat, EmptyAndDamagedInputsGiveEmptyBytes) {
    EXPECT_EQ(Scramble("", kLibraryKey), "");
    EXPECT_EQ(Scramble("x", ""), "");
    // Eight bytes hold only the scrambler's words and no text, so the result is empty.
    EXPECT_EQ(Unscramble("12345678", kLibraryKey), "");
    EXPECT_EQ(PackEntry(""), "");

    const std::string good = PackEntry(std::string(5000, 'a'));
    // The length is written little-endian into bytes 4 to 7, after the four-byte mark. For 10 that
    // is 0A 00 00 00.
    auto withLength = [&](std::uint32_t length) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
        return bytes;
    };
    std::string badStream = good;
    // Byte 12 lies inside the compressed stream, past the 8 leading bytes.
    badStream[12] ^= 0x5A;
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"empty", ""},
        {"too short", good.substr(0, 9)},
        {"wrong mark", "QMX" + good.substr(3)},
        {"mark without its zero", "QMR1" + good.substr(4)},
        {"huge stored length", withLength(0xFFFFFFF0u)},
        {"length far beyond the compressed size", withLength(kMaxUnpackedLength)},
        {"zero length", withLength(0)},
        {"stored length too small", withLength(10)},
        {"damaged stream", badStream},
        {"truncated stream", good.substr(0, good.size() - 5)},
    };
    // Every damaged form gives an empty result, never part of the data.
    for (const auto& c : cases) EXPECT_EQ(UnpackEntry(c.bytes), "") << c.what;
}

TEST(LibraryFormat, WrongKeyGivesUnreadableText) {
    const std::string text = utf8ToGbk("--&库&1&说明\r\n函数 f() 结束\r\n");
    const std::string scrambled = Scramble(text, kLibraryKey);
    const std::string wrong = Unscramble(scrambled, kPublishKey);
    // The length still matches, because the 8 added bytes are removed whatever the key.
    EXPECT_EQ(wrong.size(), text.size());
    EXPECT_NE(wrong, text);
}

TEST(LibraryFormat, LibraryFilesHoldGbkText) {
    test::TempProgramFolder dir;
    const std::string text = "--&测试库&1.0&备注\r\n局部 x = \"中文\"\r\n";
    // The file bytes hold the text converted to GBK and scrambled with the library key, behind the
    // "QMR\0" mark.
    const std::string bytes = MakeLibraryBytes(text);
    ASSERT_EQ(bytes.substr(0, 4), std::string("QMR\0", 4));
    EXPECT_EQ(Unscramble(UnpackEntry(bytes), kLibraryKey), utf8ToGbk(text));
    dir.write("t.qlb", bytes);
    // Reading the file converts the text back to UTF-8.
    EXPECT_EQ(ReadLibraryText(dir.file("t.qlb")), text);
    EXPECT_EQ(ReadLibraryText(dir.file("missing.qlb")), "");
    // The text ends at the first zero byte.
    dir.write("z.qlb", PackEntry(Scramble(std::string("ab\0cd", 5), kLibraryKey)));
    EXPECT_EQ(ReadLibraryText(dir.file("z.qlb")), "ab");
    dir.write("junk.qlb", "not a library at all");
    EXPECT_EQ(ReadLibraryText(dir.file("junk.qlb")), "");
}

TEST(LibraryFormat, DamagedFilesAreToldApartFromEmptyOnes) {
    const std::string text = "--&库&1&\r\n函数 f() 结束\r\n";
    const std::string good = MakeLibraryBytes(text);
    // libraryTextOf gives no value for damage, while libraryTextFromBytes gives "" for both damage
    // and an empty library.
    ASSERT_EQ(libraryTextOf(good), text);
    // An empty source packs into no bytes at all: an empty library, not damage.
    ASSERT_EQ(MakeLibraryBytes(""), "");
    EXPECT_EQ(libraryTextOf(""), "");
    std::string longer = good;  // states two bytes more than the stream holds
    // Raising the low byte of the stored length by 2 states two bytes more than the stream holds.
    longer[4] = static_cast<char>(static_cast<unsigned char>(longer[4]) + 2);
    struct Case { const char* what; std::string bytes; };
    const Case cases[] = {
        {"not a library", "not a library at all"},
        {"mark and garbage", std::string("QMR\0garbage that is not zlib", 28)},
        {"cut short", good.substr(0, good.size() / 2)},
        {"stated length past the stream", longer},
        {"no room for the scrambler's words", PackEntry("12345678")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(libraryTextOf(c.bytes), std::nullopt) << c.what;
        EXPECT_EQ(libraryTextFromBytes(c.bytes), "") << c.what;
    }
}

TEST(LibraryFormat, WriterAndReaderShareOneSizeLimit) {
    // The largest payload packs and reads back; one byte more is not packed at all.
    std::string largest(kMaxUnpackedLength, 'a');
    const std::string packed = PackEntry(largest);
    ASSERT_FALSE(packed.empty());
    EXPECT_EQ(UnpackEntry(packed).size(), kMaxUnpackedLength);
    largest.push_back('a');
    EXPECT_EQ(PackEntry(largest), "");
    largest.clear();

    std::string error;
    // Text one byte over kMaxLibraryTextBytes is refused, and the error names the 64 MiB limit.
    EXPECT_EQ(MakeLibraryBytes(std::string(kMaxLibraryTextBytes + 1, 'b'), &error), "");
    EXPECT_NE(error.find("支持库源码过大"), std::string::npos) << error;
    EXPECT_NE(error.find("64 MiB"), std::string::npos) << error;
    EXPECT_FALSE(MakeLibraryBytes("--&库&1&\r\n", &error).empty());
    // After a success the error is left empty.
    EXPECT_EQ(error, "");
}

TEST(LibraryFormat, ATextHoldingAZeroByteIsNotPacked) {
    // Read back it would end at the zero byte: everything after it would be lost.
    std::string error;
    EXPECT_EQ(MakeLibraryBytes(std::string("--&库&1&\r\n甲 = 1\r\n\0乙 = 2\r\n", 28), &error), "");
    EXPECT_EQ(error, "支持库源码第 3 行含有零字节，读回时其后的内容会全部丢失，无法编译");
    EXPECT_EQ(MakeLibraryBytes(std::string(1, '\0'), &error), "");
    EXPECT_NE(error.find("第 1 行"), std::string::npos) << error;
}

}  // namespace
}  // namespace qmr
