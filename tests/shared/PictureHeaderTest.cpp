// Picture headers: each format's size read from a few crafted bytes, refusals over the limits,
// for damage and for what is no picture.
#include "shared/PictureHeader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

/// Bytes built up piece by piece, numbers in either byte order.
struct Bytes {
    std::string s;
    Bytes& text(std::string_view t) {
        s.append(t);
        return *this;
    }
    // Appends the low `size` bytes of `v`, least significant first: le(0x1234, 2) gives 0x34 0x12.
    // Higher bytes are dropped, so a negative side cast to uint64 keeps its two's-complement low
    // bytes (bmp's -200 becomes four bytes of its 32-bit form).
    Bytes& le(std::uint64_t v, int size) {
        for (int i = 0; i < size; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // The same bytes, most significant first: be(13, 4) gives 00 00 00 0D.
    Bytes& be(std::uint64_t v, int size) {
        for (int i = size - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& zeros(std::size_t n) {
        s.append(n, '\0');
        return *this;
    }
};

// A minimal PNG with its header chunk and nothing after: the eight signature bytes, the chunk
// length 13 and type, then the sides big-endian. Two nonzero header bytes and seven zeros fill the
// rest of the chunk and its CRC, so the sides can only come from the header.
std::string png(std::uint32_t width, std::uint32_t height) {
    return Bytes().text("\x89PNG\r\n\x1a\n").be(13, 4).text("IHDR").be(width, 4).be(height, 4).text("\x08\x06").zeros(7).s;
}

// A start marker and an APP0 segment, then a frame segment whose marker's second byte is
// `frameMarker`. Its length 11 counts itself: 2 + precision 1 + height 2 + width 2 + one component
// 1 + 3 component bytes. Height comes before width, and a scan segment follows, so the frame has
// to be found before the scan.
std::string jpeg(unsigned frameMarker, std::uint32_t width, std::uint32_t height) {
    return Bytes()
        .text("\xFF\xD8\xFF\xE0").be(16, 2).text("JFIF").zeros(9)  // APP0
        .text("\xFF\xFF").le(frameMarker, 1).be(11, 2).le(8, 1).be(height, 2).be(width, 2).le(1, 1).zeros(3)
        .text("\xFF\xDA").be(8, 2).zeros(6)
        .s;
}

/// A GIF of a screen and frames (each with no colour table and one empty data block).
std::string gif(std::uint32_t width, std::uint32_t height, const std::vector<std::pair<int, int>>& frames,
                bool trailer = true) {
    Bytes b;
    b.text("GIF89a").le(width, 2).le(height, 2).le(0x80, 1).zeros(2).zeros(6);  // two colours
    b.text("\x21\xF9").le(4, 1).zeros(4).le(0, 1);                                 // a graphic control block
    // Each frame is an image descriptor at 0,0 with its own sides and no local table, then a
    // minimum code size of 2, one data sub-block of one zero byte, and a zero length that ends its
    // data.
    for (const auto& [w, h] : frames) b.text(",").zeros(4).le(w, 2).le(h, 2).le(0, 1).le(2, 1).le(1, 1).zeros(1).le(0, 1);
    // Leaving the trailer out still has to be accepted: the case without it expects no refusal.
    if (trailer) b.text(";");
    return b.s;
}

// A 14-byte file header pointing at pixels at offset 54, then an info header of `headerSize`
// bytes. For 12 the sides take two bytes each; otherwise they take four signed bytes, and planes,
// bit count and 24 zeros make the header 40 bytes (4 + 4 + 4 + 2 + 2 + 24).
std::string bmp(std::uint32_t headerSize, std::int64_t width, std::int64_t height) {
    Bytes b;
    b.text("BM").le(70, 4).zeros(4).le(54, 4).le(headerSize, 4);
    // With two-byte sides, 65535 is the largest side a 12-byte header can state, which the huge
    // OS/2 case uses.
    if (headerSize == 12)
        b.le(static_cast<std::uint64_t>(width), 2).le(static_cast<std::uint64_t>(height), 2).le(1, 2).le(24, 2);
    else
        b.le(static_cast<std::uint64_t>(width), 4).le(static_cast<std::uint64_t>(height), 4).le(1, 2).le(24, 2).zeros(24);
    return b.s;
}

std::string tga(int type, std::uint32_t width, std::uint32_t height) {
    // An 18-byte header of type `type` with the sides little-endian, then 100 zero bytes: 118 in
    // all. With no signature to go by, the type alone sets it apart, so type 7 is expected as no
    // picture at all.
    return Bytes().zeros(2).le(type, 1).zeros(9).le(width, 2).le(height, 2).le(32, 1).le(8, 1).zeros(100).s;
}

/// An icon (type 1) or cursor (type 2) with one image whose own header is `image`.
std::string icon(int type, const std::string& image) {
    // One directory entry follows the six-byte directory header, and its offset 22 (6 + 16) puts
    // `image` right after it. The entry's own 16 by 16 is not what the cases expect; the sides
    // come from `image`, whose stored height includes the mask and is halved: dib(16, 32) gives
    // 16×16.
    return Bytes().le(0, 2).le(type, 2).le(1, 2).le(16, 1).le(16, 1).zeros(6).le(image.size(), 4).le(22, 4).text(image).s;
}

std::string dib(std::int64_t width, std::int64_t height) {
    // A 40-byte bitmap header alone: size, width, height and 28 zero bytes, as an icon's image
    // carries it.
    return Bytes().le(40, 4).le(static_cast<std::uint64_t>(width), 4).le(static_cast<std::uint64_t>(height), 4).zeros(28).s;
}

std::string pcx(int xMax, int yMax) {
    // Four leading bytes, a zero minimum corner, then the inclusive maximum corner, padded to 128
    // bytes: pcx(319, 199) is expected as 320×200.
    return Bytes().text("\x0A\x05\x01\x08").le(0, 2).le(0, 2).le(xMax, 2).le(yMax, 2).zeros(116).s;
}

// A header with the byte-order mark and offset 8 to the first directory, which holds two entries
// (tags 256 and 257, the sides) and then a zero offset to the next directory. A SHORT (type 3)
// value fills the first two bytes of the four-byte value field and two zeros pad it.
std::string tiff(bool bigEndian, int type, std::uint32_t width, std::uint32_t height) {
    Bytes b;
    // Writes in the chosen byte order, so one sequence of steps builds both the little- and
    // big-endian files.
    auto n = [&](std::uint64_t v, int size) -> Bytes& { return bigEndian ? b.be(v, size) : b.le(v, size); };
    // The explicit length keeps the NUL byte that a plain string literal would end at.
    b.text(bigEndian ? std::string_view("MM\0*", 4) : std::string_view("II*\0", 4));
    n(8, 4);
    n(2, 2);
    for (const auto& [tag, value] : {std::pair{256, width}, std::pair{257, height}}) {
        n(tag, 2);
        n(type, 2);
        n(1, 4);
        if (type == 3) {
            n(value, 2);
            n(0, 2);
        } else {
            n(value, 4);
        }
    }
    n(0, 4);
    return b.s;
}

std::string lbm(std::uint32_t width, std::uint32_t height) {
    // The FORM size 40 counts the form type 4, the header chunk 8 + 20 = 28 and the empty BODY's
    // eight-byte header.
    return Bytes()
        .text("FORM").be(4 + 28 + 8, 4).text("ILBM")
        .text("BMHD").be(20, 4).be(width, 2).be(height, 2).zeros(16)
        .text("BODY").be(0, 4)
        .s;
}

/// An XCF (version 0) of a canvas and one layer, with its pixel hierarchy.
std::string xcf(std::uint32_t width, std::uint32_t height, std::uint32_t layerWidth, std::uint32_t layerHeight) {
    Bytes b;
    b.text(std::string_view("gimp xcf file\0", 14)).be(width, 4).be(height, 4).be(0, 4);
    b.be(0, 4).be(0, 4);           // no properties
    b.be(26 + 8 + 8 + 4, 4).be(0, 4);  // one layer, no more; no channels follow
    // A zero pointer ends the list of channels.
    b.be(0, 4);
    // The layer starts here, at offset 46, and the hierarchy offset below is counted from it.
    const std::size_t layer = b.s.size();
    // Layer sides, type 0, then a name of length 2 ("L" and its NUL).
    b.be(layerWidth, 4).be(layerHeight, 4).be(0, 4).be(2, 4).text(std::string_view("L\0", 2));
    b.be(0, 4).be(0, 4);  // no properties
    // The hierarchy follows the layer's 16 bytes of sides, type and name length, its 2-byte name,
    // 8 bytes of properties and these 8 bytes of pointers.
    b.be(layer + 16 + 2 + 8 + 8, 4).be(0, 4);  // the hierarchy, no mask
    // The hierarchy repeats the layer's sides, with 4 bytes per pixel and a zero level pointer;
    // the huge-layer case expects the canvas's sides reported but the layer's in the refusal.
    b.be(layerWidth, 4).be(layerHeight, 4).be(4, 4).be(0, 4);
    return b.s;
}

std::string webp(std::string_view chunk, const std::string& data) {
    // The RIFF size counts the form type 4, the chunk header 8 and the data; no padding byte is
    // added for odd-sized data.
    return Bytes().text("RIFF").le(4 + 8 + data.size(), 4).text("WEBP").text(chunk).le(data.size(), 4).text(data).s;
}

std::string webpExtended(std::uint32_t width, std::uint32_t height) {
    // The canvas sides are stored less one in three little-endian bytes each: 20000 is written as
    // 19999.
    return webp("VP8X", Bytes().zeros(4).le(width - 1, 3).le(height - 1, 3).s);
}

std::string webpLossless(std::uint32_t width, std::uint32_t height) {
    // After the signature byte, width − 1 takes bits 0–13 and height − 1 bits 14–27 of one
    // little-endian word: 100×50 gives 99 | (49 << 14) = 802915.
    return webp("VP8L", Bytes().le(0x2F, 1).le((width - 1) | ((height - 1) << 14), 4).s);
}

std::string webpLossy(std::uint32_t width, std::uint32_t height) {
    // A zero three-byte frame tag, the fixed three-byte start code, then the sides as two
    // little-endian bytes each.
    return webp("VP8 ", Bytes().zeros(3).text("\x9D\x01\x2A").le(width, 2).le(height, 2).s);
}

struct Case {
    const char* what;
    std::string bytes;
    PictureFormat format;
    // Compared only when the refusal is not for damage, and for `huge` cases not at all.
    std::int64_t width, height;
    std::string refusal;  // "" when the picture may be decoded
};

// Every damage refusal begins with this text; each case appends the format's name in parentheses.
const std::string kDamaged = "图片文件不完整或已损坏";

TEST(PictureHeader, SizesOfEachFormatAndTheRefusals) {
    // A marker more than an expectation: a case whose refusal is exactly this prefix only checks
    // that the real refusal starts with it, since the sides it reports (from twenty digits) are
    // not pinned.
    const std::string huge = "图片太大：";
    // The pixel limit 134217728 is 16384 × 8192, so a 16384 square is refused for its pixels
    // although each side is allowed. A top-down bmp of height −2147483648 is expected as
    // 2147483648, which only fits the 64-bit sides. An icon's mask halves the reported height
    // (20000 to 10000) while its refusal shows the stored 20000. lbm widths round up to 16: 16369
    // becomes 16384, and 16384 × 8199 is over the pixel limit.
    const Case cases[] = {
        {"png", png(100, 50), PictureFormat::Png, 100, 50, ""},
        {"png, a 24000 square", png(24000, 24000), PictureFormat::Png, 24000, 24000,
         "图片太大：24000×24000，最大 16384×16384"},
        {"png, both sides allowed but too many pixels", png(16384, 16384), PictureFormat::Png, 16384, 16384,
         "图片太大：16384×16384，最多 134217728 个像素"},
        {"png cut short", "\x89PNG\r\n\x1a\n", PictureFormat::Png, 0, 0, kDamaged + "（PNG）"},
        {"jpeg, baseline", jpeg(0xC0, 640, 480), PictureFormat::Jpeg, 640, 480, ""},
        {"jpeg, progressive and huge", jpeg(0xC2, 65535, 65535), PictureFormat::Jpeg, 65535, 65535,
         "图片太大：65535×65535，最大 16384×16384"},
        {"jpeg, arithmetic progressive", jpeg(0xCA, 300, 200), PictureFormat::Jpeg, 300, 200, ""},
        {"jpeg whose data begins before a frame", Bytes().text("\xFF\xD8\xFF\xDA").be(8, 2).zeros(6).s,
         PictureFormat::Jpeg, 0, 0, kDamaged + "（JPEG）"},
        {"jpeg of height 0", jpeg(0xC0, 640, 0), PictureFormat::Jpeg, 640, 0, "图片的宽或高不是正数：640×0"},
        {"gif", gif(10, 10, {{10, 10}}), PictureFormat::Gif, 10, 10, ""},
        {"gif, a huge screen", gif(65535, 65535, {{1, 1}}), PictureFormat::Gif, 65535, 65535,
         "图片太大：65535×65535，最大 16384×16384"},
        {"gif, a huge first frame", gif(10, 10, {{30000, 20}}), PictureFormat::Gif, 10, 10,
         "图片太大：30000×20，最大 16384×16384"},
        {"gif, a huge second frame", gif(10, 10, {{10, 10}, {20, 40000}}), PictureFormat::Gif, 10, 10,
         "图片太大：20×40000，最大 16384×16384"},
        {"gif without its trailer", gif(10, 10, {{10, 10}}, false), PictureFormat::Gif, 10, 10, ""},
        {"gif without a frame", gif(10, 10, {}), PictureFormat::Gif, 10, 10, kDamaged + "（GIF）"},
        {"bmp", bmp(40, 300, 200), PictureFormat::Bmp, 300, 200, ""},
        {"bmp, 40000 square in 70 bytes", bmp(40, 40000, 40000), PictureFormat::Bmp, 40000, 40000,
         "图片太大：40000×40000，最大 16384×16384"},
        {"bmp stored top down", bmp(40, 300, -200), PictureFormat::Bmp, 300, 200, ""},
        {"bmp stored top down, the lowest height", bmp(40, 300, -2147483648LL), PictureFormat::Bmp, 300, 2147483648LL,
         "图片太大：300×2147483648，最大 16384×16384"},
        {"bmp, OS/2 header", bmp(12, 640, 480), PictureFormat::Bmp, 640, 480, ""},
        {"bmp, OS/2 header and huge", bmp(12, 65535, 2), PictureFormat::Bmp, 65535, 2,
         "图片太大：65535×2，最大 16384×16384"},
        {"bmp of negative width", bmp(40, -5, 10), PictureFormat::Bmp, -5, 10, "图片的宽或高不是正数：-5×10"},
        {"tga", tga(2, 32, 16), PictureFormat::Tga, 32, 16, ""},
        {"tga, 65535 square in 118 bytes", tga(10, 65535, 65535), PictureFormat::Tga, 65535, 65535,
         "图片太大：65535×65535，最大 16384×16384"},
        {"no tga: an unknown image type", tga(7, 32, 16), PictureFormat::Unknown, 0, 0, "不是可以识别的图片格式"},
        {"icon", icon(1, dib(16, 32)), PictureFormat::Ico, 16, 16, ""},
        {"icon whose image is huge", icon(1, dib(1000000, 2000000)), PictureFormat::Ico, 1000000, 1000000,
         "图片太大：1000000×1000000，最大 16384×16384"},
        {"icon whose mask makes it too tall", icon(1, dib(100, 20000)), PictureFormat::Ico, 100, 10000,
         "图片太大：100×20000，最大 16384×16384"},
        {"icon holding a png", icon(1, png(64, 64)), PictureFormat::Ico, 64, 64, ""},
        {"cursor", icon(2, dib(32, 64)), PictureFormat::Cur, 32, 32, ""},
        {"icon whose image lies past its end", icon(1, ""), PictureFormat::Ico, 0, 0, kDamaged + "（ICO）"},
        {"pcx", pcx(319, 199), PictureFormat::Pcx, 320, 200, ""},
        {"pcx, huge", pcx(19999, 9), PictureFormat::Pcx, 20000, 10, "图片太大：20000×10，最大 16384×16384"},
        {"pnm with a comment", "P6\n# made by hand\n 640 480\n255\n", PictureFormat::Pnm, 640, 480, ""},
        {"pnm, a side of twenty digits", "P5 99999999999999999999 1 255\n", PictureFormat::Pnm, 0, 0, huge},
        {"pnm without sides", "P3 abc", PictureFormat::Pnm, 0, 0, kDamaged + "（PNM）"},
        {"qoi", Bytes().text("qoif").be(100, 4).be(100, 4).le(4, 1).le(0, 1).s, PictureFormat::Qoi, 100, 100, ""},
        {"qoi, huge", Bytes().text("qoif").be(20000, 4).be(1, 4).le(4, 1).le(0, 1).s, PictureFormat::Qoi, 20000, 1,
         "图片太大：20000×1，最大 16384×16384"},
        {"webp, extended canvas", webpExtended(20000, 10), PictureFormat::Webp, 20000, 10,
         "图片太大：20000×10，最大 16384×16384"},
        {"webp, lossless", webpLossless(100, 50), PictureFormat::Webp, 100, 50, ""},
        {"webp, lossy", webpLossy(300, 200), PictureFormat::Webp, 300, 200, ""},
        {"tiff, little-endian LONG sides", tiff(false, 4, 30000, 30000), PictureFormat::Tiff, 30000, 30000,
         "图片太大：30000×30000，最大 16384×16384"},
        {"tiff, big-endian SHORT sides", tiff(true, 3, 640, 480), PictureFormat::Tiff, 640, 480, ""},
        {"tiff without its first directory", std::string("II*\0\x40\0\0\0", 8), PictureFormat::Tiff, 0, 0,
         kDamaged + "（TIFF）"},
        {"lbm", lbm(320, 200), PictureFormat::Lbm, 320, 200, ""},
        {"lbm with a second, huge bitmap header",
         Bytes().text("FORM").be(4 + 2 * 28 + 8, 4).text("ILBM").text("BMHD").be(20, 4).be(1, 2).be(1, 2).zeros(16)
             .text("BMHD").be(20, 4).be(60000, 2).be(60000, 2).zeros(16).text("BODY").be(0, 4).s,
         PictureFormat::Lbm, 16, 1, "图片太大：60000×60000，最大 16384×16384"},
        {"lbm, rounded up to 16 pixels over the pixel limit", lbm(16369, 8199), PictureFormat::Lbm, 16384, 8199,
         "图片太大：16384×8199，最多 134217728 个像素"},
        {"lbm, huge", lbm(60000, 60000), PictureFormat::Lbm, 60000, 60000, "图片太大：60000×60000，最大 16384×16384"},
        {"xcf", xcf(50, 50, 50, 50), PictureFormat::Xcf, 50, 50, ""},
        {"xcf, a huge layer", xcf(100, 100, 40000, 10), PictureFormat::Xcf, 100, 100,
         "图片太大：40000×10，最大 16384×16384"},
        {"xpm", "/* XPM */\nstatic char *x[] = {\n\"16 16 2 1\",\n", PictureFormat::Xpm, 16, 16, ""},
        {"xpm, huge", "/* XPM */\nstatic char *x[] = {\n\"20000 10 2 1\",\n", PictureFormat::Xpm, 20000, 10,
         "图片太大：20000×10，最大 16384×16384"},
        {"xpm naming a billion colours", "/* XPM */\nstatic char *x[] = {\n\"16 16 1000000000 1\",\n",
         PictureFormat::Xpm, 0, 0, kDamaged + "（XPM）"},
        {"xv", "P7 332\n#XVVERSION:Version 2.28\n#END_OF_COMMENTS\n48 40 255\n", PictureFormat::Xv, 48, 40, ""},
        {"xv: the sides follow the comments", "P7 332\n5 5\n#END_OF_COMMENTS\n60000 60000 255\n", PictureFormat::Xv,
         60000, 60000, "图片太大：60000×60000，最大 16384×16384"},
        {"xv without pixels", "P7 332\n#BUILTIN:grey\n#END_OF_COMMENTS\n4 4 255\n", PictureFormat::Xv, 0, 0,
         kDamaged + "（XV）"},
        {"svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">",
         PictureFormat::Svg, 100, 50, ""},
        {"svg in inches", "<svg width='2in' height='1in'></svg>", PictureFormat::Svg, 192, 96, ""},
        {"svg by its viewBox", "<svg viewBox=\"0 0 300.5 200\">", PictureFormat::Svg, 301, 200, ""},
        {"svg, a width and the viewBox's proportions", "<svg width=\"600\" viewBox=\"0,0,300,200\">",
         PictureFormat::Svg, 600, 400, ""},
        {"svg, absurd", "<svg width=\"1e9\" height=\"10\">", PictureFormat::Svg, 1000000000, 10,
         "图片太大：1000000000×10，最大 16384×16384"},
        {"svg of no declared size", "<svg width=\"50%\"><rect/></svg>", PictureFormat::Svg, 0, 0,
         "无法确定 SVG 图片的大小（没有 width 和 height，也没有 viewBox）"},
        {"text", "hello, this is no picture at all", PictureFormat::Unknown, 0, 0, "不是可以识别的图片格式"},
        {"nothing", "", PictureFormat::Unknown, 0, 0, "图片文件是空的"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MemoryPictureBytes bytes(c.bytes);
        const PictureHeader header = readPictureHeader(bytes);
        EXPECT_EQ(header.format, c.format);
        if (c.refusal == huge) {
            // rfind at position 0 returns 0 only when the refusal begins with the prefix.
            EXPECT_EQ(header.refusal.rfind(huge, 0), 0u) << header.refusal;
            continue;
        }
        EXPECT_EQ(header.refusal, c.refusal);
        // Sides are not compared for a damaged picture, whatever the reader left in them; a
        // picture it can't recognize and an empty one still must report 0×0.
        if (c.refusal.rfind(kDamaged, 0) != 0) {
            EXPECT_EQ(header.width, c.width);
            EXPECT_EQ(header.height, c.height);
        }
    }
}

TEST(PictureHeader, ReadsAnOpenFile) {
    // The folder is removed when it goes out of scope, so the file is closed before then.
    test::TempProgramFolder folder;
    // A GIF walked frame by frame past the reader's window, through the file.
    std::vector<std::pair<int, int>> frames(20000, {8, 8});
    // Only the last frame is over the limit, so its refusal shows the reader walked every frame to
    // the file's end.
    frames.back() = {8, 50000};
    folder.write("many.gif", gif(8, 8, frames));
    std::FILE* file = std::fopen(folder.file("many.gif").c_str(), "rb");
    ASSERT_NE(file, nullptr);
    FilePictureBytes bytes(file);
    const PictureHeader header = readPictureHeader(bytes);
    // Closed only after readPictureHeader returns, since `bytes` reads through this handle.
    std::fclose(file);
    EXPECT_EQ(header.format, PictureFormat::Gif);
    EXPECT_EQ(header.refusal, "图片太大：8×50000，最大 16384×16384");
}

}  // namespace
}  // namespace qmr
