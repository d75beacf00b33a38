// Converting pictures in bulk: formats by extension, new sizes, flips, GIF depth, failures and the run's states.
#include "tools/ImageConverter.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "shared/Colour.h"
#include "shared/Files.h"
#include "support/HugePictures.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

// Components are plain ints. ppm keeps only each one's low byte when it casts it to char.
struct Rgb {
    int r, g, b;
};
constexpr Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kGrey{10, 20, 30},
    kBlack{0, 0, 0};

// Full alpha, the form the decoded pixels are compared in.
int opaque(Rgb c) { return argb(255, c.r, c.g, c.b); }

// A binary PPM of `width` x rows of `pixels`.
std::string ppm(int width, const std::vector<Rgb>& pixels) {
    // The height is the pixel count divided by the width, so the pixel count should be a multiple
    // of the width. Maxval 255 means one byte per component.
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(pixels.size() / width) + "\n255\n";
    // Three bytes per pixel, in red, green, blue order.
    for (const Rgb& p : pixels) bytes += {static_cast<char>(p.r), static_cast<char>(p.g), static_cast<char>(p.b)};
    return bytes;
}

std::vector<Rgb> filled(int count, Rgb colour) { return std::vector<Rgb>(count, colour); }

// Pixels indexed as rows[y][x], so a whole picture can be compared as one value.
std::vector<std::vector<int>> pixelRows(const Image& image) {
    std::vector<std::vector<int>> rows(image.height(), std::vector<int>(image.width()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) rows[y][x] = image.pixel(x, y);
    return rows;
}

// Two temporary folders per test: dir holds the sources and out is the target folder.
class ImageConverterTest : public ::testing::Test {
protected:
    /// Writes a picture of `width` x rows of `pixels` to `name` in `format`.
    void picture(const std::string& name, int width, const std::vector<Rgb>& pixels, int format) {
        // Every source goes through made.ppm, which is decoded as PNM and encoded in the wanted
        // format. Each call overwrites made.ppm.
        dir.write("made.ppm", ppm(width, pixels));
        Image image;
        ASSERT_TRUE(image.decode(dir.file("made.ppm"), FormatPnm));
        ASSERT_TRUE(image.encode(dir.file(name), format));
    }
    /// The written picture at `name` in the output folder, decoded as `format`.
    Image output(const std::string& name, int format = FormatPng) const {
        Image image;
        std::string reason;
        // The decoder's reason is added to the failure message.
        EXPECT_TRUE(image.decode(out.file(name), format, &reason)) << name << ": " << reason;
        return image;
    }
    // Only the target folder is set; everything else keeps its default. The tests show the default
    // writes ".png" files.
    ConvertSettings settings() const {
        ConvertSettings s;
        s.targetFolder = out.path();
        return s;
    }
    // Names are made into full paths in dir. No report callback and no stop token are passed, and
    // workers is passed through.
    std::vector<ConvertState> convert(const std::vector<std::string>& names, const ConvertSettings& s,
                                      int workers = 0) {
        std::vector<std::string> sources;
        for (const std::string& name : names) sources.push_back(dir.file(name));
        return ConvertImages(sources, s, {}, {}, workers);
    }

    test::TempProgramFolder dir;  // the sources
    test::TempProgramFolder out;  // the target folder
};

// The last extension of the final name part decides, matched in any case: "/a.png/picture" is BMP
// because the dot is in a folder. No extension, an unknown one or a trailing dot also gives BMP.
TEST(ImageConverterRules, ExtensionFormat) {
    const std::pair<const char*, int> cases[] = {
        {"photo.JPEG", FormatJpeg}, {"a.jpg", FormatJpeg},  {".PNG", FormatPng},  {"x.gif", FormatGif},
        {"x.Bmp", FormatBmp},       {"a.cur", FormatIco},   {"a.tiff", FormatTiff}, {"a.tga", FormatTga},
        {"a.pcx", FormatPcx},       {"a.wbmp", FormatWbmp}, {"a.emf", FormatWmf},   {"a.jp2", FormatJp2},
        {"a.jpc", FormatJ2k},       {"a.pgx", FormatPgx},   {"a.pgm", FormatPnm},   {"a.ras", FormatRas},
        {"picture", FormatBmp},     {"a.xyz", FormatBmp},   {"/a.png/picture", FormatBmp}, {"a.", FormatBmp},
        {"/p/photo.tar.png", FormatPng},
    };
    for (const auto& [text, format] : cases) EXPECT_EQ(ExtensionFormat(text), format) << text;
}

// A leading number is read: leading spaces are skipped and trailing text is ignored. "7.2.1" stops
// at the second dot, and text with no number gives 0.
TEST(ImageConverterRules, NumbersFromBoxTexts) {
    const std::pair<const char*, double> cases[] = {{"100", 100}, {" 64", 64},  {"12.5px", 12.5}, {"-3", -3},
                                                    {"", 0},      {"abc", 0},   {".", 0},         {"7.2.1", 7.2}};
    for (const auto& [text, number] : cases) EXPECT_DOUBLE_EQ(numberInText(text), number) << text;
}

// By percent, the first box scales both sides, e.g. 50% of 641×481 is 320.5×240.5, truncated to
// 320×240. A side is never rounded down to 0. Absolute sizes are truncated, and each side is
// limited to 16384. 16384×8192 passes but 16384×8193 fails, so the total pixel count is limited as
// well. Huge or non-positive values give nullopt.
TEST(ImageConverterRules, NewSizes) {
    const struct {
        bool byPercent;
        double width, height;
        int sourceWidth, sourceHeight;
        std::optional<std::pair<int, int>> size;
    } cases[] = {
        {true, 100, 7, 640, 480, std::pair{640, 480}},  // the second box is not read by percent
        {true, 50, 0, 641, 481, std::pair{320, 240}},   // an exact ratio, truncated
        {true, 250, 0, 4, 3, std::pair{10, 7}},
        {true, 12.5, 0, 80, 40, std::pair{10, 5}},
        {true, 1, 0, 10, 300, std::pair{1, 3}},  // never a side of 0
        {true, 0, 0, 10, 10, std::nullopt},
        {true, -50, 0, 10, 10, std::nullopt},
        {false, 64, 32, 1000, 10, std::pair{64, 32}},
        {false, 64.9, 32.99, 5, 5, std::pair{64, 32}},
        {false, 0, 32, 5, 5, std::nullopt},
        {false, 70000, 2, 5, 5, std::nullopt},
        {false, 20000, 20000, 5, 5, std::nullopt},  // more pixels than a picture may hold
        {true, 1000000, 0, 100, 100, std::nullopt},
        {false, 16384, 8192, 5, 5, std::pair{16384, 8192}},  // the most a picture may hold
        {false, 16384, 8193, 5, 5, std::nullopt},
        {false, 16385, 1, 5, 5, std::nullopt},
        {false, 1e30, 1e30, 5, 5, std::nullopt},
    };
    // Only the three size fields are set; the rest keep their defaults.
    for (const auto& c : cases) {
        ConvertSettings s;
        s.byPercent = c.byPercent;
        s.width = c.width;
        s.height = c.height;
        EXPECT_EQ(convertedSize(c.sourceWidth, c.sourceHeight, s), c.size) << c.width << " " << c.height;
    }
}

// When a refusal happens, the reason out-parameter gets a text naming the cause.
TEST(ImageConverterRules, ANewSizeRefusedSaysWhy) {
    ConvertSettings s;
    s.byPercent = false;
    s.width = 20000;
    s.height = 100;
    std::string reason;
    EXPECT_FALSE(convertedSize(5, 5, s, &reason));
    EXPECT_EQ(reason, "转换后的图片太大：20000×100，最大 16384×16384");
    s.byPercent = true;
    s.width = 0;
    // A percentage of 0 is refused with its own reason, distinct from the size one.
    EXPECT_FALSE(convertedSize(5, 5, s, &reason));
    EXPECT_EQ(reason, "缩放的百分比必须大于 0");
}

// A JPEG written as PNG: the name keeps its stem and gets the target extension in lower case.
TEST_F(ImageConverterTest, SizesAndNamesOfTheOutput) {
    picture("photo.JPEG", 40, filled(40 * 30, kGrey), FormatJpeg);
    // 2 x 2 of four colours: scaled up by the nearest pixel, no colour in between appears.
    picture("four.png", 2, {kRed, kGreen, kBlue, kWhite}, FormatPng);
    const struct {
        const char* source;
        bool byPercent;
        double width, height;
        const char* written;
        int outWidth, outHeight;
    } cases[] = {
        {"photo.JPEG", true, 100, 0, "photo.png", 40, 30},
        {"photo.JPEG", false, 64, 32, "photo.png", 64, 32},
        {"photo.JPEG", true, 50, 0, "photo.png", 20, 15},
        {"four.png", true, 250, 0, "four.png", 5, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.source) + " " + std::to_string(c.width));
        ConvertSettings s = settings();
        s.byPercent = c.byPercent;
        s.width = c.width;
        s.height = c.height;
        // One state per source, in source order.
        EXPECT_EQ(convert({c.source}, s), std::vector{ConvertState::Done});
        const Image written = output(c.written);
        EXPECT_EQ(written.width(), c.outWidth);
        EXPECT_EQ(written.height(), c.outHeight);
    }
    // Every pixel of the 5×5 result is one of the four source colours. The corners keep the
    // colours of their source corners.
    const std::set<int> sourceColours = {opaque(kRed), opaque(kGreen), opaque(kBlue), opaque(kWhite)};
    const auto rows = pixelRows(output("four.png"));
    for (const auto& row : rows)
        for (int colour : row) EXPECT_TRUE(sourceColours.count(colour)) << std::hex << colour;
    EXPECT_EQ(rows[0][0], opaque(kRed));
    EXPECT_EQ(rows[4][4], opaque(kWhite));
}

TEST_F(ImageConverterTest, OutputFormatsByExtension) {
    picture("a.png", 3, filled(6, kGreen), FormatPng);
    // The list shows the extensions in capitals; the files get them in lower case.
    const std::array<const char*, kOutputExtensions.size()> written = {"a.png", "a.gif", "a.bmp", "a.jpg"};
    for (std::size_t i = 0; i < kOutputExtensions.size(); ++i) {
        const std::string extension = kOutputExtensions[i];
        SCOPED_TRACE(extension);
        ConvertSettings s = settings();
        s.extension = extension;
        ASSERT_EQ(convert({"a.png"}, s), std::vector{ConvertState::Done});
        // The capitalised name must not exist on this case-sensitive file system.
        EXPECT_FALSE(pathExists(out.file("a" + extension)));
        // Decoded in the format of the extension, and the width of 3 shows the picture came
        // through.
        EXPECT_EQ(output(written[i], ExtensionFormat(extension)).width(), 3);
    }
}

// Mirroring reverses each row and flipping reverses the order of rows. Both together turn the
// picture half a turn.
TEST_F(ImageConverterTest, MirrorThenFlip) {
    // 3 x 2:  red   green blue
    //         white grey  black
    picture("six.png", 3, {kRed, kGreen, kBlue, kWhite, kGrey, kBlack}, FormatPng);
    const struct {
        bool mirror, flip;
        std::vector<std::vector<Rgb>> rows;
    } cases[] = {
        {true, false, {{kBlue, kGreen, kRed}, {kBlack, kGrey, kWhite}}},
        {false, true, {{kWhite, kGrey, kBlack}, {kRed, kGreen, kBlue}}},
        {true, true, {{kBlack, kGrey, kWhite}, {kBlue, kGreen, kRed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mirror) + std::to_string(c.flip));
        ConvertSettings s = settings();
        s.mirror = c.mirror;
        s.flip = c.flip;
        ASSERT_EQ(convert({"six.png"}, s), std::vector{ConvertState::Done});
        std::vector<std::vector<int>> expected;
        for (const auto& row : c.rows) {
            expected.emplace_back();
            for (Rgb p : row) expected.back().push_back(opaque(p));
        }
        EXPECT_EQ(pixelRows(output("six.png")), expected);
    }
}

TEST_F(ImageConverterTest, TargetPathKeepsTheDoubleSeparator) {
    picture("photo.jpg", 4, filled(8, kRed), FormatJpeg);
    // out.path() ends with "/", and the target joins it with another "/".
    ConvertSettings s = settings();  // the folder ends with "/", as the program folder does
    const std::string target = convertTarget(dir.file("photo.jpg"), s);
    EXPECT_EQ(target, out.path() + "/photo.png");
    EXPECT_EQ(convert({"photo.jpg"}, s), std::vector{ConvertState::Done});
    EXPECT_EQ(output("photo.png").width(), 4);

    s.targetFolder = "/p/out";
    s.extension = ".GIF";
    // Only the last extension is replaced, dots in folders are ignored, and a name without an
    // extension gets one appended.
    EXPECT_EQ(convertTarget("/src.d/archive.tar.jpg", s), "/p/out/archive.tar.gif");
    EXPECT_EQ(convertTarget("/src.d/picture", s), "/p/out/picture.gif");
}

// A name without a dot is decoded as BMP, so a real BMP converts and a PNG under such a name
// fails.
TEST_F(ImageConverterTest, NameWithoutDotIsDecodedAsBmp) {
    picture("bitmap", 2, filled(4, kBlue), FormatBmp);
    picture("portable", 2, filled(4, kBlue), FormatPng);
    EXPECT_EQ(convert({"bitmap", "portable"}, settings()),
              (std::vector{ConvertState::Done, ConvertState::Failed}));
    EXPECT_EQ(output("bitmap.png").pixel(1, 1), opaque(kBlue));
    // A failed row writes nothing; the read gives an empty text.
    EXPECT_FALSE(out.read("portable.png").size());
}

TEST_F(ImageConverterTest, GifOfADeepPictureIsReducedWithoutDiffusion) {
    // 600 rows of their own colour: more than a GIF's table holds. Without error diffusion
    // each row comes out in one colour; diffusion would scatter the rounding across it.
    std::vector<Rgb> rows;
    // Each row has its own colour, red y mod 256, green 7y mod 256 and blue y/3, giving 600
    // colours in all.
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 16; ++x) rows.push_back({y % 256, (y * 7) % 256, y / 3});
    picture("deep.png", 16, rows, FormatPng);
    ConvertSettings s = settings();
    s.extension = ".GIF";
    ASSERT_EQ(convert({"deep.png"}, s), std::vector{ConvertState::Done});
    const Image gif = output("deep.gif", FormatGif);
    // The GIF is written with 8 bits per pixel.
    EXPECT_EQ(gif.bitsPerPixel(), 8);
    std::set<int> colours;
    for (const auto& row : pixelRows(gif)) {
        EXPECT_EQ(std::set<int>(row.begin(), row.end()).size(), 1u);
        colours.insert(row[0]);
    }
    EXPECT_LE(colours.size(), 256u);
    // More than 16 colours shows the table was not cut down to a small palette.
    EXPECT_GT(colours.size(), 16u);
}

TEST_F(ImageConverterTest, GifOfAFourBitPictureKeepsItsColours) {
    const Rgb palette[] = {kRed, kGreen, kBlue, kWhite, kGrey, kBlack, {1, 2, 3}, {200, 100, 50}};
    std::vector<Rgb> pixels;
    // The index (5i + i/8) mod 8 spreads the eight colours over the grid.
    for (int i = 0; i < 8 * 8; ++i) pixels.push_back(palette[(i * 5 + i / 8) % 8]);
    dir.write("made.ppm", ppm(8, pixels));
    Image four;
    ASSERT_TRUE(four.decode(dir.file("made.ppm"), FormatPnm));
    // The picture is reduced to 4 bits, then written as BMP and read back, so the source file is
    // itself 4-bit.
    ASSERT_TRUE(four.reduceBits(4, false));
    ASSERT_TRUE(four.encode(dir.file("four.bmp"), FormatBmp));
    ASSERT_TRUE(four.decode(dir.file("four.bmp"), FormatBmp));
    ASSERT_EQ(four.bitsPerPixel(), 4);

    ConvertSettings s = settings();
    s.extension = ".GIF";
    ASSERT_EQ(convert({"four.bmp"}, s), std::vector{ConvertState::Done});
    // The GIF holds exactly the pixels of the 4-bit picture, with no colour changed.
    EXPECT_EQ(pixelRows(output("four.gif", FormatGif)), pixelRows(four));
}

TEST_F(ImageConverterTest, UndecodableFileFailsAlone) {
    picture("red.png", 2, filled(4, kRed), FormatPng);
    dir.write("broken.png", "not a picture");
    picture("blue.bmp", 3, filled(6, kBlue), FormatBmp);
    // With one worker and with two, the bad file fails alone. The second pass writes over the
    // first pass's outputs.
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        EXPECT_EQ(convert({"red.png", "broken.png", "blue.bmp"}, settings(), workers),
                  (std::vector{ConvertState::Done, ConvertState::Failed, ConvertState::Done}));
        // No output is made for the file that cannot be decoded.
        EXPECT_FALSE(out.read("broken.png").size());
        const Image blue = output("blue.png");
        EXPECT_EQ(blue.width(), 3);
        EXPECT_EQ(blue.pixel(0, 0), opaque(kBlue));
    }
}

TEST_F(ImageConverterTest, PicturesBeyondTheLimitsFailWithTheReason) {
    std::vector<std::string> names;
    // Each huge picture brings its name, its bytes and the refusal text its reason must contain.
    const std::vector<test::HugePicture> pictures = test::hugePictures();
    for (const test::HugePicture& huge : pictures) {
        dir.write(huge.name, huge.bytes);
        names.push_back(huge.name);
    }
    picture("fine.png", 2, filled(4, kRed), FormatPng);
    names.push_back("fine.png");
    std::vector<std::string> sources;
    for (const std::string& name : names) sources.push_back(dir.file(name));
    std::mutex lock;
    std::vector<std::string> reasons(sources.size());
    const std::vector<ConvertState> states =
        ConvertImages(sources, settings(), [&](std::size_t row, ConvertState, const std::string& reason) {
            std::lock_guard hold(lock);
            reasons.at(row) += reason;
        });
    // The ordinary picture after the huge ones still converts.
    EXPECT_EQ(states.back(), ConvertState::Done);
    for (std::size_t row = 0; row + 1 < sources.size(); ++row) {
        SCOPED_TRACE(names[row]);
        EXPECT_EQ(states[row], ConvertState::Failed);
        EXPECT_NE(reasons[row].find(pictures[row].refusal), std::string::npos) << reasons[row];
    }
    // The first huge picture's full reason, with its size and the limit.
    EXPECT_EQ(reasons[0], "图片太大：65535×65535，最大 16384×16384");
}

TEST_F(ImageConverterTest, SixtyMegapixelPicturesConvert) {
    // 10000 x 6000 (a binary PPM, quick to make): more than the picture library keeps in
    // memory; its disk cache takes the rest.
    std::string large = "P6\n10000 6000\n255\n";
    // 10000 × 6000 × 3 = 180,000,000 pixel bytes are reserved up front, beyond the header, so the
    // string is not reallocated while it grows.
    large.reserve(large.size() + std::size_t{10000} * 6000 * 3);
    for (int i = 0; i < 10000 * 6000; ++i) large += "\x50\x60\x70";
    dir.write("large.ppm", large);
    dir.write("other.ppm", large);
    // The large string is released before converting, so its memory is not held during the run.
    large.clear();
    large.shrink_to_fit();
    std::mutex lock;
    std::vector<std::string> reasons(2);
    const auto report = [&](std::size_t row, ConvertState, const std::string& reason) {
        std::lock_guard hold(lock);
        reasons.at(row) += reason;
    };
    ConvertSettings s = settings();
    s.extension = ".JPG";
    // Two at once: one that finds the library's resources taken by the other is done again alone.
    const std::vector<ConvertState> states =
        ConvertImages({dir.file("large.ppm"), dir.file("other.ppm")}, s, report, {}, 2);
    // The reasons are printed if either row fails.
    EXPECT_EQ(states, (std::vector{ConvertState::Done, ConvertState::Done})) << reasons[0] << reasons[1];
    for (const char* name : {"large.jpg", "other.jpg"}) {
        const Image written = output(name, FormatJpeg);
        EXPECT_EQ(written.width(), 10000);
        EXPECT_EQ(written.height(), 6000);
    }

    // As a PNG, mirrored: within the program's own limits, whatever lower ones the
    // system's policy file of the picture library sets.
    s.extension = ".PNG";
    s.mirror = true;
    // The callback captures reasons by reference, so they are reset before the second run.
    reasons = {"", ""};
    const std::vector<ConvertState> png = ConvertImages({dir.file("large.ppm")}, s, report, {}, 1);
    EXPECT_EQ(png[0], ConvertState::Done) << reasons[0];
    EXPECT_EQ(output("large.png").width(), 10000);
}

TEST_F(ImageConverterTest, MissingTargetFolderFailsEveryRow) {
    picture("a.png", 2, filled(4, kRed), FormatPng);
    picture("b.png", 2, filled(4, kRed), FormatPng);
    // A missing folder, a regular file given as the folder, and an empty folder name each fail
    // every row.
    for (const std::string& folder : {out.file("missing"), out.file("a-file"), std::string()}) {
        SCOPED_TRACE(folder);
        out.write("a-file", "x");
        ConvertSettings s = settings();
        s.targetFolder = folder;
        EXPECT_EQ(convert({"a.png", "b.png"}, s), (std::vector{ConvertState::Failed, ConvertState::Failed}));
    }
    // The file given as a folder is never overwritten.
    EXPECT_EQ(out.read("a-file"), "x");
}

TEST_F(ImageConverterTest, ATargetThatIsAPictureOfTheListIsNotWritten) {
    // In the sources' own folder: a.png as PNG would write over itself, and b.jpg as PNG
    // over b.png, which the list converts too; c.jpg has a target of its own.
    picture("a.png", 2, filled(4, kRed), FormatPng);
    picture("b.png", 2, filled(4, kRed), FormatPng);
    picture("b.jpg", 2, filled(4, kBlue), FormatJpeg);
    picture("c.jpg", 2, filled(4, kBlue), FormatJpeg);
    const std::string a = dir.read("a.png"), b = dir.read("b.png");
    ConvertSettings s = settings();
    s.targetFolder = dir.path();
    s.mirror = true;
    // a.png would write over itself, b.jpg over b.png (a source), and b.png over itself. Only
    // c.jpg gets a free target.
    EXPECT_EQ(convert({"a.png", "b.jpg", "b.png", "c.jpg"}, s),
              (std::vector{ConvertState::Failed, ConvertState::Failed, ConvertState::Failed, ConvertState::Done}));
    EXPECT_EQ(dir.read("a.png"), a);
    EXPECT_EQ(dir.read("b.png"), b);
    EXPECT_TRUE(pathExists(dir.file("c.png")));
}

// Each row reports Working and then its final state. The repeated source in row 2 converts again.
TEST_F(ImageConverterTest, StatesAreReportedPerRow) {
    picture("a.png", 2, filled(4, kRed), FormatPng);
    dir.write("b.png", "junk");
    std::mutex lock;
    std::vector<std::vector<ConvertState>> reported(3);
    std::vector<std::string> reasons(3);
    const std::vector<std::string> sources = {dir.file("a.png"), dir.file("b.png"), dir.file("a.png")};
    ConvertSettings s = settings();
    s.extension = ".BMP";
    // With no stop token and the default worker count.
    ConvertImages(sources, s, [&](std::size_t row, ConvertState state, const std::string& reason) {
        std::lock_guard hold(lock);
        reported.at(row).push_back(state);
        reasons.at(row) += reason;
    });
    EXPECT_EQ(reported[0], (std::vector{ConvertState::Working, ConvertState::Done}));
    EXPECT_EQ(reported[1], (std::vector{ConvertState::Working, ConvertState::Failed}));
    EXPECT_EQ(reported[2], (std::vector{ConvertState::Working, ConvertState::Done}));
    // Only a failed row has a reason.
    EXPECT_EQ(reasons[0], "");
    // A failed decode's reason starts with a fixed prefix followed by the details.
    EXPECT_TRUE(reasons[1].starts_with("无法解码：")) << reasons[1];
    EXPECT_EQ(reasons[2], "");
}

// Two workers, so the small a.bmp may finish first, but a.png's output is still written before it.
// The blue pixel shows the later row's file remains.
TEST_F(ImageConverterTest, RowsWithOneTargetAreWrittenInOrder) {
    // a.png and a.bmp both become a.PNG: the later row's file is the one that stays, though
    // the first is large and slow and a.bmp small and quick.
    picture("a.png", 1200, filled(1200 * 1200, kRed), FormatPng);
    picture("a.bmp", 2, filled(4, kBlue), FormatBmp);
    picture("c.png", 2, filled(4, kGreen), FormatPng);
    EXPECT_EQ(convert({"a.png", "c.png", "a.bmp"}, settings(), 2),
              (std::vector{ConvertState::Done, ConvertState::Done, ConvertState::Done}));
    EXPECT_EQ(output("a.png").pixel(0, 0), opaque(kBlue));
}

// One worker, and a stop requested at the first Done: the rows not yet started stay Waiting.
TEST_F(ImageConverterTest, StopLeavesTheRestWaiting) {
    picture("a.png", 2, filled(4, kRed), FormatPng);
    const std::vector<std::string> sources(4, dir.file("a.png"));
    std::stop_source stop;
    const std::vector<ConvertState> states = ConvertImages(
        sources, settings(),
        [&](std::size_t, ConvertState state, const std::string&) {
            if (state == ConvertState::Done) stop.request_stop();
        },
        stop.get_token(), 1);
    EXPECT_EQ(states, (std::vector{ConvertState::Done, ConvertState::Waiting, ConvertState::Waiting,
                                   ConvertState::Waiting}));

    // Stopped before the call: no row starts, so the callback is never called and all four stay
    // Waiting.
    std::stop_source stopped;
    stopped.request_stop();
    int reports = 0;
    const auto count = [&](std::size_t, ConvertState, const std::string&) { ++reports; };
    EXPECT_EQ(ConvertImages(sources, settings(), count, stopped.get_token()),
              std::vector<ConvertState>(4, ConvertState::Waiting));
    EXPECT_EQ(reports, 0);
}

// Only regular files directly in the folder with a jpg, png, bmp or gif extension, matched in any
// case. sub/i.jpg, g.jpeg and the folder.jpg folder are left out. They are sorted by kind in that
// order, then by name with capitals first.
TEST_F(ImageConverterTest, FolderPicturesByKindThenName) {
    for (const char* name : {"b.png", "a.jpg", "C.JPG", "d.gif", "e.bmp", "f.txt", "g.jpeg", "h.Png", "sub/i.jpg"})
        dir.write(name, "x");
    dir.write("folder.jpg/inside", "x");  // a folder is not a picture
    // The folder is given without its trailing "/", and the results join it with one.
    const std::string folder = dir.path().substr(0, dir.path().size() - 1);
    const std::vector<std::string> expected = {folder + "/C.JPG", folder + "/a.jpg", folder + "/b.png",
                                               folder + "/h.Png", folder + "/e.bmp", folder + "/d.gif"};
    EXPECT_EQ(folderImages(folder), expected);
    // A missing folder gives an empty list.
    EXPECT_TRUE(folderImages(dir.file("missing")).empty());
}

}  // namespace
}  // namespace qmr
