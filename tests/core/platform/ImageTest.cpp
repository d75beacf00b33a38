// Decoding, the pixel operations and encoding of pictures by format number.
#include "platform/Image.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "shared/Colour.h"
#include "shared/PictureLimits.h"
#include "support/HugePictures.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

struct Rgb {
    int r, g, b;
};

// A binary PPM of `width` x rows of `pixels`, the smallest lossless picture file.
std::string ppm(int width, const std::vector<Rgb>& pixels) {
    // The header is the P6 magic, the width, the height and a maximum sample of 255. The height is
    // pixels.size() / width, so six pixels at width 3 give 2 rows.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(pixels.size() / width) + "\n255\n";
    for (const Rgb& p : pixels) {
        // Each channel is one raw byte in red, green, blue order, with no padding between rows.
        bytes += static_cast<char>(p.r);
        bytes += static_cast<char>(p.g);
        bytes += static_cast<char>(p.b);
    }
    return bytes;
}

constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kGrey{10, 20, 30},
    kBlack{0, 0, 0};

// Pixels read back as ARGB values, so expected colours get full alpha before they are compared.
int opaque(Rgb c) { return argb(255, c.r, c.g, c.b); }

class ImageTest : public ::testing::Test {
protected:
    // 3 x 2:  red   green blue
    //         white grey  black
    void SetUp() override { dir.write("six.ppm", ppm(3, {kRed, kGreen, kBlue, kWhite, kGrey, kBlack})); }

    // Each call decodes the same 3 x 2 file afresh, so a test can change the returned image
    // without affecting later calls.
    Image six() {
        Image image;
        EXPECT_TRUE(image.decode(dir.file("six.ppm"), FormatPnm));
        return image;
    }

    // The height is asserted before the loop and the width once per row, so a wrong shape stops
    // the comparison instead of indexing past the expected rows.
    void expectRows(const Image& image, const std::vector<std::vector<Rgb>>& rows) {
        ASSERT_EQ(image.height(), static_cast<int>(rows.size()));
        for (int y = 0; y < image.height(); ++y) {
            ASSERT_EQ(image.width(), static_cast<int>(rows[y].size()));
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(image.pixel(x, y), opaque(rows[y][x])) << "at " << x << "," << y;
        }
    }

    test::TempProgramFolder dir;
};

TEST_F(ImageTest, DecodesByNumberOrByContent) {
    Image image = six();
    EXPECT_TRUE(image.loaded());
    expectRows(image, {{kRed, kGreen, kBlue}, {kWhite, kGrey, kBlack}});
    // Coordinates outside the picture read as 0 on either side.
    EXPECT_EQ(image.pixel(3, 0), 0);
    EXPECT_EQ(image.pixel(-1, 0), 0);

    Image guessed;
    // FormatNone makes decode tell the format from the file's content.
    ASSERT_TRUE(guessed.decode(dir.file("six.ppm"), FormatNone));
    EXPECT_EQ(guessed.width(), 3);

    // Characters ImageMagick would read as a prefix or a frame choice are plain name here.
    dir.write("png:odd[0].ppm", dir.read("six.ppm"));
    ASSERT_TRUE(guessed.decode(dir.file("png:odd[0].ppm"), FormatPnm));
    EXPECT_EQ(guessed.height(), 2);
}

TEST_F(ImageTest, DecodeFailuresLeaveTheImageEmpty) {
    dir.write("empty.png", "");
    dir.write("junk.png", "not a picture at all");
    const struct {
        std::string path;
        int format;
    } cases[] = {
        {dir.file("missing.ppm"), FormatPnm}, {dir.file("six.ppm"), FormatPng}, {dir.file("six.ppm"), 16},
        {dir.file("six.ppm"), -1},            {dir.file("empty.png"), FormatPng}, {dir.file("junk.png"), FormatNone},
        {dir.path(), FormatNone},
    };
    // The cases cover a missing file, a PPM read as PNG, the format numbers 16 and -1, an empty
    // file, junk guessed by content, and a folder.
    for (const auto& c : cases) {
        // Each case starts from a loaded picture, so the checks show that a failed decode also
        // discards what the image held before.
        Image image = six();
        EXPECT_FALSE(image.decode(c.path, c.format)) << c.path << " as " << c.format;
        EXPECT_FALSE(image.loaded());
        EXPECT_EQ(image.width(), 0);
        EXPECT_EQ(image.bitsPerPixel(), 0);
    }
}

TEST_F(ImageTest, DecodeFailuresSayWhy) {
    dir.write("empty.png", "");
    dir.write("junk.png", "not a picture at all");
    const struct {
        std::string path;
        int format;
        const char* reason;
    } cases[] = {
        {dir.file("missing.ppm"), FormatPnm, "无法读取：没有那个文件或目录"},
        {dir.path(), FormatNone, "无法读取：是一个目录"},
        {dir.file("empty.png"), FormatPng, "文件是空的"},
        {dir.file("six.ppm"), 16, "未知的图片格式编号 16"},
        {dir.file("junk.png"), FormatNone, "无法解码："},
        {dir.file("six.ppm"), FormatPng, "无法解码："},
    };
    for (const auto& c : cases) {
        std::string reason;
        EXPECT_FALSE(Image().decode(c.path, c.format, &reason));
        // Only the start of each reason is fixed; whatever follows the "无法解码：" prefix may vary.
        EXPECT_TRUE(reason.starts_with(c.reason)) << c.path << ": " << reason;
    }
}

TEST_F(ImageTest, PicturesBeyondTheLimitsAreRefusedBeforeDecoding) {
    // A few bytes each that claim gigabytes: refused from the header, at once and without
    // the memory (a test run under a memory limit would not survive decoding them).
    for (const test::HugePicture& huge : test::hugePictures()) {
        SCOPED_TRACE(huge.name);
        dir.write(huge.name, huge.bytes);
        // Each picture is tried twice: first guessed by content, then by the format its extension
        // points to, with PNG when no other extension matches.
        for (int format : {FormatNone, huge.name.ends_with("tga")   ? FormatTga
                                       : huge.name.ends_with("bmp") ? FormatBmp
                                       : huge.name.ends_with("gif") ? FormatGif
                                                                    : FormatPng}) {
            if (format == FormatNone && huge.name.ends_with("tga")) continue;  // no signature to tell it by
            Image image = six();
            std::string reason;
            // decode is called on a loaded image; failure must leave it unloaded and give exactly
            // the refusal text the helper expects.
            EXPECT_FALSE(image.decode(dir.file(huge.name), format, &reason));
            EXPECT_FALSE(image.loaded());
            // The size is read from the header, also where the picture library would refuse
            // the header by its own side limit without telling it.
            EXPECT_EQ(reason, huge.refusal);
        }
    }
    // Where the size is read, the message gives it; over the pixel total but within the sides too.
    dir.write("wide.tga", test::hugeTga(65535, 65535));
    dir.write("square.tga", test::hugeTga(16384, 16384));
    // Both sizes are refused with the message built from their own width and height, the square
    // one included even though each of its sides is only 16384.
    for (const auto& [name, width, height] : {std::tuple{"wide.tga", 65535, 65535}, {"square.tga", 16384, 16384}}) {
        std::string reason;
        EXPECT_FALSE(Image().decode(dir.file(name), FormatTga, &reason));
        EXPECT_EQ(reason, pictureTooLargeMessage(width, height));
    }
}

TEST_F(ImageTest, OnlyTheFirstPictureOfAFileIsDecoded) {
    // A GIF whose second frame claims a huge size: the first frame is all that is read.
    Image small = six();
    ASSERT_TRUE(small.encode(dir.file("one.gif"), FormatGif));
    std::string gif = dir.read("one.gif");
    // A GIF ends with the ';' trailer byte. Removing it lets another frame be appended, and the
    // huge frame brings its own trailer.
    ASSERT_EQ(gif.back(), ';');
    const std::string huge = test::hugeGif(65535, 65535);
    gif.pop_back();
    gif += huge.substr(13);  // its frame, after the screen header
    dir.write("two.gif", gif);
    Image image;
    std::string reason;
    // The 3 x 2 result shows that the size claimed by the appended frame played no part.
    ASSERT_TRUE(image.decode(dir.file("two.gif"), FormatGif, &reason)) << reason;
    EXPECT_EQ(image.width(), 3);
    EXPECT_EQ(image.height(), 2);
}

TEST_F(ImageTest, EncodesEveryWritableFormat) {
    // The lossless ones give the pixels back exactly; the others at least the size.
    const struct {
        int format;
        const char* name;
        bool exact;
    } cases[] = {
        {FormatBmp, "a.bmp", true},   {FormatGif, "a.gif", true},  {FormatJpeg, "a.jpg", false},
        {FormatPng, "a.png", true},   {FormatIco, "a.ico", true},  {FormatTiff, "a.tif", true},
        {FormatTga, "a.tga", true},   {FormatPcx, "a.pcx", true},  {FormatWbmp, "a.wbmp", false},
        {FormatJp2, "a.jp2", false},  {FormatJ2k, "a.j2k", false}, {FormatPgx, "a.pgx", false},
        {FormatPnm, "a.pnm", true},   {FormatRas, "a.ras", true},
    };
    const Image source = six();
    // Each format is written and then read back under the same number. JPEG, WBMP, JP2, J2K and
    // PGX are only checked for size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(source.encode(dir.file(c.name), c.format));
        Image back;
        ASSERT_TRUE(back.decode(dir.file(c.name), c.format));
        EXPECT_EQ(back.width(), 3);
        EXPECT_EQ(back.height(), 2);
        if (c.exact) expectRows(back, {{kRed, kGreen, kBlue}, {kWhite, kGrey, kBlack}});
    }
}

TEST_F(ImageTest, EncodeFailuresKeepTheOldFile) {
    dir.write("kept.wmf", "old bytes");
    const Image source = six();
    // WMF, no format and the number 99 are all refused for writing, and the existing bytes survive
    // each refusal.
    EXPECT_FALSE(source.encode(dir.file("kept.wmf"), FormatWmf));
    EXPECT_FALSE(source.encode(dir.file("kept.wmf"), FormatNone));
    EXPECT_FALSE(source.encode(dir.file("kept.wmf"), 99));
    EXPECT_EQ(dir.read("kept.wmf"), "old bytes");
    // A missing folder makes the write fail, and an image with nothing decoded writes nothing.
    EXPECT_FALSE(source.encode(dir.file("no/such/folder/a.png"), FormatPng));
    EXPECT_FALSE(Image().encode(dir.file("nothing.png"), FormatPng));
    EXPECT_EQ(dir.read("nothing.png"), "");
}

TEST_F(ImageTest, EncodesInTheFormatItWasDecodedFrom) {
    // Read by content, changed, cut: the format read stays, whatever the name says.
    const Image source = six();
    ASSERT_TRUE(source.encode(dir.file("bmp.data"), FormatBmp));
    Image bmp;
    ASSERT_TRUE(bmp.decode(dir.file("bmp.data"), FormatNone));
    // Margins of one pixel on the right and bottom in colour 4 make the BMP 4 x 3. Cropping
    // columns 1 to 3 and rows 0 to 2 then leaves the 3 x 3 block checked below.
    ASSERT_TRUE(bmp.expand(0, 0, 1, 1, 4));
    const Image part = bmp.crop(1, 0, 4, 3);
    // FileSync::Later leaves flushing to the syncWrittenFiles call on the folder, which is
    // expected to succeed.
    ASSERT_TRUE(part.encodeAsDecoded(dir.file("part.png"), FileSync::Later));
    EXPECT_TRUE(syncWrittenFiles(dir.path()));
    Image back;
    // Reading the .png file as BMP works only because it was written in the decoded format rather
    // than by its name.
    ASSERT_TRUE(back.decode(dir.file("part.png"), FormatBmp));
    expectRows(back, {{kGreen, kBlue, {4, 0, 0}}, {kGrey, kBlack, {4, 0, 0}}, {{4, 0, 0}, {4, 0, 0}, {4, 0, 0}}});

    // Nothing decoded: the old file stays.
    dir.write("kept.png", "old bytes");
    EXPECT_FALSE(Image().encodeAsDecoded(dir.file("kept.png")));
    EXPECT_EQ(dir.read("kept.png"), "old bytes");
}

TEST_F(ImageTest, CropTakesTheRectangleWithoutItsRightAndBottomEdges) {
    const Image source = six();
    // The right and bottom edges are exclusive, so crop(1, 0, 3, 2) takes columns 1 and 2 of both
    // rows.
    expectRows(source.crop(1, 0, 3, 2), {{kGreen, kBlue}, {kGrey, kBlack}});
    expectRows(source.crop(0, 1, 1, 2), {{kWhite}});
    // Cut to the image where it reaches past it.
    expectRows(source.crop(2, 1, 10, 10), {{kBlack}});
    // Negative corners are clipped to 0, leaving only the top-left pixel.
    expectRows(source.crop(-5, -5, 1, 1), {{kRed}});
    // Each of these gives an unloaded image: left at the width, zero width, right before left, and
    // top at the height.
    for (auto [l, t, r, b] : {std::array{3, 0, 5, 2}, {1, 1, 1, 2}, {2, 0, 1, 2}, {0, 2, 3, 4}})
        EXPECT_FALSE(source.crop(l, t, r, b).loaded()) << l << " " << t << " " << r << " " << b;
    EXPECT_FALSE(Image().crop(0, 0, 1, 1).loaded());
}

TEST_F(ImageTest, ExpandFillsAndTheFillCanBecomeTransparent) {
    Image image = six();
    // Right 2 and bottom 1 grow 3 x 2 to 5 x 3. The new pixels take colour 4, which reads back
    // with red byte 4.
    ASSERT_TRUE(image.expand(0, 0, 2, 1, 4));
    ASSERT_EQ(image.width(), 5);
    ASSERT_EQ(image.height(), 3);
    EXPECT_EQ(image.pixel(0, 0), opaque(kRed));
    EXPECT_EQ(image.pixel(4, 0), argb(255, 4, 0, 0));
    EXPECT_EQ(image.pixel(0, 2), argb(255, 4, 0, 0));

    // Making the fill colour transparent raises the depth from 24 to 32 bits, and PNG keeps that
    // alpha through the round trip.
    image.setTransparentColour(4);
    EXPECT_EQ(image.bitsPerPixel(), 32);
    ASSERT_TRUE(image.encode(dir.file("t.png"), FormatPng));
    Image back;
    ASSERT_TRUE(back.decode(dir.file("t.png"), FormatPng));
    EXPECT_EQ(back.pixel(4, 2) >> 24, 0) << "the fill is fully transparent";
    EXPECT_EQ(back.pixel(2, 1), opaque(kBlack));
    EXPECT_EQ(back.pixel(1, 0), opaque(kGreen));

    // Without a pixel of that colour nothing changes: no transparency to be written with.
    Image plain = six();
    plain.setTransparentColour(4);
    EXPECT_EQ(plain.bitsPerPixel(), 24);
    expectRows(plain, {{kRed, kGreen, kBlue}, {kWhite, kGrey, kBlack}});

    // Left and top move the picture; the fill colour's bytes are red, green, blue from the low end.
    Image moved = six();
    // 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF. Left 1 and top 2 make the picture 4 x 4
    // and place the old top-left pixel at (1, 2).
    ASSERT_TRUE(moved.expand(1, 2, 0, 0, 0x00FF8000));
    EXPECT_EQ(moved.width(), 4);
    EXPECT_EQ(moved.height(), 4);
    EXPECT_EQ(moved.pixel(0, 0), argb(255, 0, 0x80, 0xFF));
    EXPECT_EQ(moved.pixel(1, 2), opaque(kRed));

    // A negative margin is refused and leaves the size as it was.
    EXPECT_FALSE(moved.expand(-1, 0, 0, 0, 0));
    EXPECT_EQ(moved.width(), 4);
}

TEST_F(ImageTest, MirrorAndFlip) {
    Image image = six();
    // mirror reverses each row; flip then reverses the order of the rows.
    image.mirror();
    expectRows(image, {{kBlue, kGreen, kRed}, {kBlack, kGrey, kWhite}});
    image.flip();
    expectRows(image, {{kBlack, kGrey, kWhite}, {kBlue, kGreen, kRed}});
}

TEST_F(ImageTest, ResampleInEachMode) {
    Image nearest = six();
    // Doubling both sides with nearest neighbour repeats each pixel as a 2 x 2 block.
    ASSERT_TRUE(nearest.resample(6, 4, ResampleNearest));
    expectRows(nearest, {{kRed, kRed, kGreen, kGreen, kBlue, kBlue},
                         {kRed, kRed, kGreen, kGreen, kBlue, kBlue},
                         {kWhite, kWhite, kGrey, kGrey, kBlack, kBlack},
                         {kWhite, kWhite, kGrey, kGrey, kBlack, kBlack}});
    for (int mode : {ResampleBilinear, ResampleBicubic}) {
        Image smooth = six();
        // Smooth modes blend neighbouring colours, so only the new size is checked.
        ASSERT_TRUE(smooth.resample(7, 1, mode));
        EXPECT_EQ(smooth.width(), 7);
        EXPECT_EQ(smooth.height(), 1);
    }
    Image image = six();
    // Zero or negative sides and mode 3 are refused, and the width stays at 3.
    EXPECT_FALSE(image.resample(0, 4, ResampleNearest));
    EXPECT_FALSE(image.resample(4, -1, ResampleNearest));
    EXPECT_FALSE(image.resample(4, 4, 3));
    EXPECT_EQ(image.width(), 3);
}

TEST_F(ImageTest, BitsPerPixelAndReduction) {
    Image image = six();
    EXPECT_EQ(image.bitsPerPixel(), 24);

    // Six colours fit a 4-bit palette, so the BMP round trip gives the pixels back exactly; the
    // decoder may still report a smaller depth.
    ASSERT_TRUE(image.reduceBits(4, false));
    EXPECT_EQ(image.bitsPerPixel(), 4);
    ASSERT_TRUE(image.encode(dir.file("four.bmp"), FormatBmp));
    Image four;
    ASSERT_TRUE(four.decode(dir.file("four.bmp"), FormatBmp));
    EXPECT_LE(four.bitsPerPixel(), 4);
    expectRows(four, {{kRed, kGreen, kBlue}, {kWhite, kGrey, kBlack}});

    // A picture of many colours keeps at most 256 after reduction to 8 bits, either way.
    std::vector<Rgb> ramp;
    // The 64 x 64 pixels take their three channels from different strides of the index, so the
    // colours vary across the whole picture.
    for (int i = 0; i < 64 * 64; ++i) ramp.push_back({i % 256, (i / 7) % 256, (i * 3) % 256});
    dir.write("ramp.ppm", ppm(64, ramp));
    for (bool diffusion : {false, true}) {
        Image many;
        ASSERT_TRUE(many.decode(dir.file("ramp.ppm"), FormatPnm));
        // With and without error diffusion the result is 8 bits, and GIF keeps that depth when
        // read back.
        ASSERT_TRUE(many.reduceBits(8, diffusion));
        EXPECT_EQ(many.bitsPerPixel(), 8);
        ASSERT_TRUE(many.encode(dir.file("ramp.gif"), FormatGif));
        Image gif;
        ASSERT_TRUE(gif.decode(dir.file("ramp.gif"), FormatGif));
        EXPECT_EQ(gif.bitsPerPixel(), 8);
    }

    // Going up to 32 bits and back to 24 succeeds; 5 bits is refused, and so is any depth on an
    // empty image.
    ASSERT_TRUE(image.reduceBits(32, false));
    EXPECT_EQ(image.bitsPerPixel(), 32);
    ASSERT_TRUE(image.reduceBits(24, false));
    EXPECT_EQ(image.bitsPerPixel(), 24);
    EXPECT_FALSE(image.reduceBits(5, false));
    EXPECT_FALSE(Image().reduceBits(8, false));
}

TEST_F(ImageTest, FreeEmptiesTheImage) {
    Image image = six();
    // After free the image reads like a fresh one, and encoding it fails.
    image.free();
    EXPECT_FALSE(image.loaded());
    EXPECT_EQ(image.width(), 0);
    EXPECT_EQ(image.height(), 0);
    EXPECT_EQ(image.pixel(0, 0), 0);
    EXPECT_FALSE(image.encode(dir.file("freed.png"), FormatPng));
}

}  // namespace
}  // namespace qmr
