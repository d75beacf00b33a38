// The resource block inside a published runner: writing, finding, listing and damage.
#include "publish/ResourceBlock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include "publish/VersionResource.h"
#include "shared/Files.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Builds a resource named either by number or by text; the other name field is passed as 0 or "".
Resource resource(std::uint16_t type, std::uint16_t number, std::string text, std::uint16_t language,
                  std::string bytes) {
    Resource r;
    r.type = type;
    r.nameNumber = number;
    r.nameText = std::move(text);
    r.language = language;
    r.bytes = std::move(bytes);
    return r;
}

TEST(ResourceBlock, ABlockHasItsLayout) {
    // One icon resource numbered 8, language 0, with five data bytes.
    const std::string block = encodeResourceBlock({resource(kResourceIcon, 8, "", 0, "abcde")});
    // The block starts with an 8-byte magic and a little-endian count of 1. The entry is type,
    // language, number and name-text length as 16-bit fields, then the data size as 32 bits.
    const std::string expected = std::string("QMRRSRC\0", 8) + std::string("\x01\0\0\0", 4) +
                                 std::string("\x03\0\0\0\x08\0\0\0\x05\0\0\0", 12) +  // type, language, 8, no text, 5
                                 "abcde" + std::string(3, '\0');                       // data padded to 4
    // A 16-byte trailer follows the body.
    ASSERT_EQ(block.size(), expected.size() + 16);
    EXPECT_EQ(block.substr(0, expected.size()), expected);
    // The trailer's second field is the body size: 8 magic, 4 count, 12 entry header and 8 padded
    // data bytes.
    EXPECT_EQ(block.substr(expected.size() + 4, 4), std::string("\x20\0\0\0", 4));  // 32 bytes before the trailer
    EXPECT_EQ(block.substr(block.size() - 8), "QMRRSEND");
}

TEST(ResourceBlock, ResourcesRoundTripThroughAFile) {
    test::TempProgramFolder dir;
    const std::string runner = "\x7f" "ELF runner bytes";
    dir.write("Run", runner);
    // Makes the runner executable so the test can check that updating keeps the mode.
    chmod(dir.file("Run").c_str(), 0755);
    const std::vector<Resource> first = {
        resource(kResourceVersion, 1, "", kLanguageChinese, "version"),
        resource(kResourceGroupIcon, 0, "DEFAULT_ICON", kLanguageNeutral, std::string("g\0g", 3)),
    };
    std::string error;
    ASSERT_TRUE(updateResources(dir.file("Run"), first, &error)) << error;
    // A second update replaces the resource in the same slot and adds the new one after.
    ASSERT_TRUE(updateResources(dir.file("Run"),
                                {resource(kResourceVersion, 1, "", kLanguageChinese, "version 2"),
                                 resource(kResourceIcon, 8, "", kLanguageNeutral, "")},
                                &error))
        << error;
    const std::string bytes = dir.read("Run");
    EXPECT_EQ(bytes.substr(0, runner.size()), runner);
    const auto place = findResourceBlock(bytes);
    ASSERT_TRUE(place);
    // The block is placed right after the runner bytes and runs to the end of the file.
    EXPECT_EQ(place->offset, runner.size());
    EXPECT_EQ(place->offset + place->size, bytes.size());
    struct stat st {};
    ASSERT_EQ(stat(dir.file("Run").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);  // still a program

    const ResourceList list = readResources(dir.file("Run"));
    ASSERT_EQ(list.status, ResourceList::Status::Ok) << list.error;
    ASSERT_EQ(list.resources.size(), 3u);
    EXPECT_EQ(list.resources[0].bytes, "version 2");
    EXPECT_EQ(resourceNameText(list.resources[1]), "DEFAULT_ICON");
    EXPECT_EQ(list.resources[1].bytes, std::string("g\0g", 3));
    // resourceNameText gives the text name when there is one, otherwise the number in decimal.
    EXPECT_EQ(resourceNameText(list.resources[2]), "8");
    EXPECT_EQ(list.resources[2].bytes, "");
}

TEST(ResourceBlock, OneUpdateInMemoryGivesTheBytesOfUpdatesOneByOne) {
    test::TempProgramFolder dir;
    const std::string runner = "\x7f" "ELF runner bytes";
    dir.write("Run", runner);
    const std::vector<Resource> changes = {
        resource(kResourceVersion, 1, "", kLanguageChinese, "version"),
        resource(kResourceGroupIcon, 0, "DEFAULT_ICON", kLanguageNeutral, "group"),
        resource(kResourceIcon, 8, "", kLanguageNeutral, "image"),
        resource(kResourceVersion, 1, "", kLanguageChinese, "version 2"),
    };
    // Applies the changes one file update at a time. The fourth change replaces the first.
    for (const Resource& change : changes) ASSERT_TRUE(updateResources(dir.file("Run"), {change}));
    std::string error;
    // Applying all changes at once in memory must give exactly the bytes the four file updates
    // gave.
    const auto assembled = withResources(runner, changes, "Run", &error);
    ASSERT_TRUE(assembled) << error;
    EXPECT_EQ(*assembled, dir.read("Run"));

    // Bytes with data after their block, or with a damaged block, are refused.
    std::string appended = *assembled + "payload";
    EXPECT_FALSE(withResources(appended, changes, "Run", &error));
    // Errors start with the name passed in, followed by a full-width colon.
    EXPECT_NE(error.find("Run："), std::string::npos) << error;
    std::string damaged = *assembled;
    // Offset 12 of the block is the first entry's type field, so the checksum no longer matches.
    damaged[runner.size() + 12] ^= 1;
    EXPECT_FALSE(withResources(damaged, changes, "Run", &error));
    EXPECT_NE(error.find("资源块已损坏"), std::string::npos) << error;
}

TEST(ResourceBlock, TheBlockIsFoundWithTheAppendedDataAfterIt) {
    test::TempProgramFolder dir;
    dir.write("Run", "runner");
    std::string error;
    ASSERT_TRUE(WriteVersionResource(dir.file("Run"), &error)) << error;
    const std::string withBlock = dir.read("Run");
    // Appended data, even one that holds the trailer's magic, follows the block.
    dir.write("Run", withBlock + "scripts QMRRSEND and more" + std::string("\0\0\0\x06\0\0\0\x02", 8));
    const ResourceList list = readResources(dir.file("Run"));
    ASSERT_EQ(list.status, ResourceList::Status::Ok) << list.error;
    ASSERT_EQ(list.resources.size(), 1u);
    const auto info = decodeVersionResource(list.resources[0].bytes);
    ASSERT_TRUE(info);
    // A freshly written version resource reports FileVersion 1.0.0.0.
    EXPECT_EQ(versionString(*info, "FileVersion"), "1.0.0.0");
    // The block cannot move once data follows it: the update is refused, the file unchanged.
    const std::string before = dir.read("Run");
    // The block can no longer grow in place, so the update fails without touching the file.
    EXPECT_FALSE(WriteVersionResource(dir.file("Run"), &error));
    EXPECT_NE(error.find("资源块之后已附加了数据"), std::string::npos) << error;
    EXPECT_EQ(dir.read("Run"), before);
}

TEST(ResourceBlock, MissingUnreadableAndDamagedBlocksAreToldApart) {
    test::TempProgramFolder dir;
    dir.write("plain", "no block here");
    dir.write("Run", "runner");
    ASSERT_TRUE(WriteVersionResource(dir.file("Run")));
    const std::string good = dir.read("Run");
    std::string flipped = good;
    flipped[40] = static_cast<char>(flipped[40] ^ 0x01);  // inside the version bytes
    dir.write("flipped", flipped);
    dir.write("flippedThenData", flipped + "appended");
    // Dropping the last three bytes breaks the trailer's magic. The file then counts as having no
    // block rather than a damaged one.
    dir.write("cut", good.substr(0, good.size() - 3));
    struct Case { const char* file; ResourceList::Status status; const char* mention; };
    // Each file must give its status and an error that mentions the expected text.
    const Case cases[] = {
        {"missing", ResourceList::Status::Unreadable, "无法读取"},
        {"plain", ResourceList::Status::NoBlock, "没有资源块"},
        {"cut", ResourceList::Status::NoBlock, "没有资源块"},
        {"flipped", ResourceList::Status::Damaged, "资源块已损坏"},
        {"flippedThenData", ResourceList::Status::Damaged, "资源块已损坏"},
    };
    for (const Case& c : cases) {
        const ResourceList list = readResources(dir.file(c.file));
        EXPECT_EQ(list.status, c.status) << c.file;
        EXPECT_NE(list.error.find(c.mention), std::string::npos) << c.file << ": " << list.error;
    }
    // A damaged block is not written over, and a file that cannot be read is not created.
    std::string error;
    // Writing to a damaged block fails and leaves the file byte for byte the same.
    EXPECT_FALSE(WriteVersionResource(dir.file("flipped"), &error));
    EXPECT_EQ(dir.read("flipped"), flipped);
    // A missing file cannot be read, so writing fails and no file is created.
    EXPECT_FALSE(WriteVersionResource(dir.file("missing"), &error));
    EXPECT_FALSE(pathExists(dir.file("missing")));
}

TEST(ResourceBlock, EntriesThatDoNotFitTheirBlockAreDamageEvenWithAGoodChecksum) {
    const std::string block = encodeResourceBlock({resource(kResourceIcon, 8, "", 0, "abcd")});
    // The body is the block without its 16-byte trailer.
    const std::string body = block.substr(0, block.size() - 16);
    // The body changed, then sealed again with its checksum, leaves only the entries at fault.
    auto sealed = [&block](std::string changed) {
        // Recomputes zlib's CRC-32 over the changed body and stores it little-endian in the
        // trailer's first four bytes. The size field is reused, which still holds because every
        // change keeps the body's length.
        const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(changed.data()), static_cast<uInt>(changed.size()));
        std::string trailer = block.substr(block.size() - 16);
        for (int i = 0; i < 4; ++i) trailer[i] = static_cast<char>(crc >> (8 * i));
        return changed + trailer;
    };
    std::string tooLarge = body;
    // Byte 20 is the low byte of the entry's data size. 100 claims more data than the four bytes
    // present.
    tooLarge[20] = 100;  // the entry's data size
    std::string twoEntries = body;
    // Byte 8 is the low byte of the count. 2 claims a second entry that the body does not hold.
    twoEntries[8] = 2;  // the count
    std::string error;
    // Resealing the unchanged body must decode, showing that sealed alone causes no damage.
    ASSERT_TRUE(decodeResourceBlock(sealed(body), &error)) << error;
    for (const std::string& damaged : {tooLarge, twoEntries}) {
        EXPECT_FALSE(decodeResourceBlock(sealed(damaged), &error));
        EXPECT_NE(error.find("资源块已损坏"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace qmr
