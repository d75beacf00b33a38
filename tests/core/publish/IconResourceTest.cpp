// Icon images, icon files and the icon group layout.
#include "publish/IconResource.h"

#include <gtest/gtest.h>

#include "publish/ResourceBlock.h"
#include "shared/Files.h"
#include "support/HugePictures.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

std::string bytesOf(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(v);
    return out;
}

TEST(IconResource, AnImageIsABitmapBottomUpWithItsMask) {
    // 2 x 2: top row opaque red, transparent; bottom row transparent, half-transparent blue.
    const IconImage image = iconImageFromPixels(2, {0xFFFF0000, 0x00000000, 0x00000000, 0x800000FF});
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(image.bitCount, 32);
    const std::string expected =
        bytesOf({40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0,  // header size, width, height of colours and mask
                 1, 0, 32, 0}) +                        // planes, bits
        std::string(24, '\0') +                         // no compression, sizes and colour counts
        bytesOf({0, 0, 0, 0, 0xFF, 0, 0, 0x80,          // bottom row first: B G R A
                 0, 0, 0xFF, 0xFF, 0, 0, 0, 0,          // then the top row
                 0x80, 0, 0, 0,                          // mask, bottom row: the left pixel is transparent
                 0x40, 0, 0, 0});                        // top row: the right pixel
    EXPECT_EQ(image.bytes, expected);
}

TEST(IconResource, TheProgramsFourImagesMakeAnIconFileOfTheClassicSize) {
    std::vector<IconImage> images;
    for (const int size : {16, 32, 48, 64})
        images.push_back(iconImageFromPixels(size, std::vector<std::uint32_t>(size * size, 0xFF102030)));
    const std::string ico = iconFileBytes(images);
    // 6 + 4 x 16 directory; images of 40 + colours + mask rows of 4, 4, 8, 8 bytes.
    EXPECT_EQ(ico.size(), 32038u);
    std::string error;
    const auto parsed = parseIconFile(ico, &error);
    ASSERT_TRUE(parsed) << error;
    ASSERT_EQ(parsed->size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*parsed)[i].width, images[i].width);
        EXPECT_EQ((*parsed)[i].bitCount, 32);
        EXPECT_EQ((*parsed)[i].bytes, images[i].bytes);
    }
}

TEST(IconResource, TheGroupLayoutNumbersTheImages) {
    IconImage small = iconImageFromPixels(1, {0xFF000000});  // 40 + 4 + 4 = 48 bytes
    IconImage large;
    large.width = large.height = 0;  // 256
    large.bytes = std::string(300, 'x');
    const std::string expected = bytesOf({
        0, 0, 1, 0, 2, 0,                          // reserved, type icon, two images
        1, 1, 0, 0, 1, 0, 32, 0, 48, 0, 0, 0, 8, 0,    // 1 x 1, planes 1, 32 bits, 48 bytes, number 8
        0, 0, 0, 0, 1, 0, 32, 0, 44, 1, 0, 0, 9, 0,    // 256 x 256, 300 bytes, number 9
        0, 0});
    EXPECT_EQ(iconGroupBytes({small, large}, 8), expected);
}

TEST(IconResource, BytesThatAreNotAnIconFileAreRefused) {
    const std::string good = iconFileBytes({iconImageFromPixels(1, {0})});
    std::string pastTheEnd = good;
    pastTheEnd[6 + 8] = 100;  // the image's size
    struct Case { std::string bytes; const char* mention; };
    const Case cases[] = {
        {"", "没有图标文件头"},
        {bytesOf({0, 0, 2, 0, 1, 0}), "没有图标文件头"},  // a cursor file
        {bytesOf({0, 0, 1, 0, 0, 0}), "其中没有图像"},
        {good.substr(0, 12), "图像目录不完整"},
        {pastTheEnd, "幅图像超出了文件末尾"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseIconFile(c.bytes, &error));
        EXPECT_NE(error.find(c.mention), std::string::npos) << error;
    }
}

TEST(IconResource, ImagesWhoseHeaderClaimsAHugePictureAreRefused) {
    // The directory's sizes are bytes; the image's own header says what it decodes to.
    IconImage bitmap = iconImageFromPixels(1, {0xFF000000});
    IconImage png;
    png.bytes = test::hugePng(48, 48);
    struct Case {
        std::string bytes;
        const char* error;  // "" when the image is taken
    };
    const auto withSides = [](std::string bytes, std::uint32_t width, std::uint32_t height) {
        for (int i = 0; i < 4; ++i) {
            bytes[4 + i] = static_cast<char>((width >> (8 * i)) & 0xFF);
            bytes[8 + i] = static_cast<char>((height >> (8 * i)) & 0xFF);
        }
        return bytes;
    };
    const Case cases[] = {
        {bitmap.bytes, ""},
        {png.bytes, ""},
        {test::hugePng(24000, 24000), "图片太大：24000×24000，最大 16384×16384"},
        {test::hugePng(16384, 16384), "图片太大：16384×16384，最多 134217728 个像素"},
        {withSides(bitmap.bytes, 40000, 80000), "图片太大：40000×40000，最大 16384×16384"},
        // Rows stored from the top: a negative height counts as its size.
        {withSides(bitmap.bytes, 100000, static_cast<std::uint32_t>(-2)), "图片太大：100000×1，最大 16384×16384"},
        {withSides(bitmap.bytes, 0, 2), "has no size"},
        {bitmap.bytes.substr(0, 8), "cut short"},
    };
    for (const Case& c : cases) {
        IconImage image;
        image.bytes = c.bytes;
        std::string error;
        const auto parsed = parseIconFile(iconFileBytes({bitmap, image}), &error);
        if (*c.error == '\0') {
            EXPECT_TRUE(parsed) << error;
        } else {
            EXPECT_FALSE(parsed);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    // Publishing names the icon file with the reason.
    test::TempProgramFolder dir;
    IconImage huge;
    huge.bytes = test::hugePng(24000, 24000);
    dir.write("huge.ico", iconFileBytes({huge}));
    dir.write("Run", "runner");
    std::string error;
    EXPECT_FALSE(WriteIcon(dir.file("Run"), dir.file("huge.ico"), &error));
    EXPECT_EQ(error, dir.file("huge.ico") + "：图片太大：24000×24000，最大 16384×16384");
    EXPECT_EQ(dir.read("Run"), "runner");
}

TEST(IconResource, WriteIconStoresTheGroupAndTheImagesInOneUpdate) {
    test::TempProgramFolder dir;
    std::vector<IconImage> images;
    for (const int size : {16, 32, 48, 64})
        images.push_back(iconImageFromPixels(size, std::vector<std::uint32_t>(size * size, 0xFF000000)));
    dir.write("program.ico", iconFileBytes(images));
    dir.write("Run", "runner");
    std::string error;
    ASSERT_TRUE(WriteIcon(dir.file("Run"), dir.file("program.ico"), &error)) << error;
    const ResourceList list = readResources(dir.file("Run"));
    ASSERT_EQ(list.status, ResourceList::Status::Ok) << list.error;
    ASSERT_EQ(list.resources.size(), 5u);
    EXPECT_EQ(list.resources[0].type, kResourceGroupIcon);
    EXPECT_EQ(list.resources[0].nameText, "DEFAULT_ICON");
    EXPECT_EQ(list.resources[0].language, kLanguageNeutral);
    EXPECT_EQ(list.resources[0].bytes, iconGroupBytes(images, 8));
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list.resources[i + 1].type, kResourceIcon);
        EXPECT_EQ(list.resources[i + 1].nameNumber, 8 + i);
        EXPECT_EQ(list.resources[i + 1].bytes, images[i].bytes);
    }
    // A missing or broken icon file changes nothing.
    const std::string before = dir.read("Run");
    dir.write("broken.ico", "not an icon");
    EXPECT_FALSE(WriteIcon(dir.file("Run"), dir.file("missing.ico"), &error));
    EXPECT_FALSE(WriteIcon(dir.file("Run"), dir.file("broken.ico"), &error));
    EXPECT_NE(error.find("不是图标文件"), std::string::npos) << error;
    EXPECT_EQ(dir.read("Run"), before);
}

}  // namespace
}  // namespace qmr

namespace qmr {
namespace {

TEST(IconResource, TheBuildDrawsTheProgramsIconInFourSizes) {
    const auto ico = readFileBytes(std::string(QMR_PROGRAM_DIR) + "/" + kProgramIconFile);
    ASSERT_TRUE(ico);
    EXPECT_EQ(ico->size(), 32038u);
    const auto images = parseIconFile(*ico);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 4u);
    const int sizes[] = {16, 32, 48, 64};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ((*images)[i].width, sizes[i]);
        EXPECT_EQ((*images)[i].bitCount, 32);
        // Drawn, not blank: some pixel is opaque and some is not.
        const std::string& b = (*images)[i].bytes;
        const std::size_t pixels = static_cast<std::size_t>(sizes[i] * sizes[i]);
        int opaque = 0;
        for (std::size_t p = 0; p < pixels; ++p) opaque += static_cast<unsigned char>(b[40 + p * 4 + 3]) == 0xFF;
        EXPECT_GT(opaque, 0);
        EXPECT_LT(opaque, static_cast<int>(pixels));
    }
    EXPECT_TRUE(isRegularFile(std::string(QMR_PROGRAM_DIR) + "/" + kProgramIconPicture));
}

}  // namespace
}  // namespace qmr
