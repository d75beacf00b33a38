// The image slicer: its output lines, the tiles it writes and the cases it refuses.
#include "tools/ImageSlicer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "platform/Image.h"
#include "shared/Codec.h"
#include "shared/Colour.h"
#include "shared/Files.h"
#include "support/ChildProcess.h"
#include "support/HugePictures.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

namespace fs = std::filesystem;

// The colour of the test pictures at (x, y): each pixel tells where it came from, and
// none is the colour the slicer makes transparent.
int patternColour(int x, int y) { return argb(255, x % 256, y % 256, 100 + x / 256 + 8 * (y / 256)); }

// Builds a binary P6 image in memory: a text header, then three bytes per pixel (red, green, blue)
// in row-major order, taken from patternColour with its alpha dropped.
std::string ppm(int width, int height) {
    std::string bytes = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    // The byte count is computed in std::size_t so that width * height * 3 cannot overflow int for
    // large pictures.
    bytes.reserve(bytes.size() + std::size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = patternColour(x, y);
            bytes += static_cast<char>((c >> 16) & 0xFF);
            bytes += static_cast<char>((c >> 8) & 0xFF);
            bytes += static_cast<char>(c & 0xFF);
        }
    return bytes;
}

// Regex for the end line: the base name, then a millisecond count of one or more digits, then
// CRLF; the base is pasted in as it stands, so it must hold no regex metacharacters to be matched
// literally.
std::string endLinePattern(const std::string& base) { return base + " 处理完毕..耗时：[0-9]+毫秒\r\n"; }

class ImageSlicerTest : public ::testing::Test {
protected:
    // picture() writes its sources into "in", so that folder has to exist before any test body
    // runs.
    void SetUp() override { fs::create_directories(dir.file("in")); }

    // A picture of `width` x `height` in the pattern, written as `name` in `format`.
    std::string picture(const std::string& name, int width, int height, int format = FormatPng) {
        // The pattern reaches each target format through a PPM that Image decodes and re-encodes;
        // source.ppm is overwritten on each call, and EXPECT is used because ASSERT cannot return
        // from a function with a value.
        dir.write("source.ppm", ppm(width, height));
        Image image;
        // Each picture first becomes a PPM in memory and is then re-encoded by Image into the
        // requested format.
        EXPECT_TRUE(image.decode(dir.file("source.ppm"), FormatPnm));
        EXPECT_TRUE(image.encode(dir.file("in/" + name), format));
        return dir.file("in/" + name);
    }

    // Uses the temporary folder as the program folder; workers is passed on to SliceImages
    // unchanged.
    std::vector<std::string> slice(const std::vector<std::string>& files, int w, int h, bool rowFirst = false,
                                   int workers = 0) {
        return sliceInto(dir.path(), files, w, h, rowFirst, workers);
    }

    // Static so that it can run inside a child process against another program folder; every text
    // handed to the callback is collected in the order it arrives, and no cancel flag is given.
    static std::vector<std::string> sliceInto(const std::string& programFolder, const std::vector<std::string>& files,
                                              int w, int h, bool rowFirst = false, int workers = 0) {
        std::vector<std::string> lines;
        // The aggregate's fields go in the order files, tile width, tile height, rowFirst, program
        // folder; the code table flag keeps its default here.
        SliceImages({files, w, h, rowFirst, programFolder}, [&](const std::string& text) { lines.push_back(text); },
                    nullptr, workers);
        return lines;
    }

    // The line that says where a picture's tiles go.
    std::string savedIn(const std::string& folder) const { return "切片保存在：" + dir.file(folder) + "\r\n"; }

    // Lists only the direct entries of the folder, as a set so that order does not matter;
    // directory_iterator throws if the folder does not exist.
    std::set<std::string> namesIn(const std::string& folder) const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.file(folder))) names.insert(entry.path().filename());
        return names;
    }

    // Every line but the end line exactly, the end line by its shape.
    static void expectLines(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                            const std::string& endingBase) {
        // ASSERT rather than EXPECT, so a short or long result stops before the loop and
        // lines.back() index into the wrong entry.
        ASSERT_EQ(lines.size(), expected.size() + 1);
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]);
        // regex_match has to cover the whole line, so the trailing CRLF is checked too.
        EXPECT_TRUE(std::regex_match(lines.back(), std::regex(endLinePattern(endingBase)))) << lines.back();
    }

    // Every path in the tests is built under this folder through file(), and path() also serves as
    // the program folder.
    test::TempProgramFolder dir;
};

// Rows and columns round up: 1000 / 400 = 2.5 gives 3 columns and 700 / 300 gives 3 rows, and the
// size line gives rows before columns. Names are column_row by default and row_column when
// rowFirst is set, as the 1000 x 300 case shows: one row, three columns, named 1_1 to 1_3.
TEST_F(ImageSlicerTest, CutsIntoTilesNamedByColumnAndRow) {
    // Each case: the source, the tile, the mode, the size line, the tile names.
    const struct {
        int width, height, w, h;
        bool rowFirst;
        const char* sizeLine;
        std::set<std::string> names;
    } cases[] = {
        {1000, 700, 400, 300, false, "宽：1000  高：700  行：3  列：3\r\n",
         {"1_1.png", "1_2.png", "1_3.png", "2_1.png", "2_2.png", "2_3.png", "3_1.png", "3_2.png", "3_3.png"}},
        {800, 600, 400, 300, false, "宽：800  高：600  行：2  列：2\r\n", {"1_1.png", "1_2.png", "2_1.png", "2_2.png"}},
        {800, 600, 400, 300, true, "宽：800  高：600  行：2  列：2\r\n", {"1_1.png", "1_2.png", "2_1.png", "2_2.png"}},
        {1000, 300, 400, 300, true, "宽：1000  高：300  行：1  列：3\r\n", {"1_1.png", "1_2.png", "1_3.png"}},
        {400, 300, 400, 300, false, "宽：400  高：300  行：1  列：1\r\n", {"1_1.png"}},
    };
    // Each case reuses in/pic.png and the folder pic, so the folder is cleared first; otherwise
    // the 1000 x 700 case would leave nine names behind, and a folder already present would send
    // the tiles to another name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sizeLine);
        fs::remove_all(dir.file("pic"));
        const std::string source = picture("pic.png", c.width, c.height);
        expectLines(slice({source}, c.w, c.h, c.rowFirst), {"开始对 pic 进行解码..请稍后.\r\n", c.sizeLine, savedIn("pic")},
                    "pic");
        ASSERT_EQ(namesIn("pic"), c.names);
        // Every tile is a whole tile of the canvas grown to whole tiles; what lies beyond
        // the source is transparent, the rest is the source's pixels at their place.
        for (const std::string& name : c.names) {
            SCOPED_TRACE(name);
            // Reading single characters works only because no case has more than nine rows or
            // columns.
            const int first = name[0] - '0', second = name[2] - '0';
            // Swaps the two numbers back according to the naming mode, so column and row always
            // mean the tile's place in the grid.
            const int column = c.rowFirst ? second : first, row = c.rowFirst ? first : second;
            Image tile;
            ASSERT_TRUE(tile.decode(dir.file("pic/" + name), FormatPng));
            ASSERT_EQ(tile.width(), c.w);
            ASSERT_EQ(tile.height(), c.h);
            // Where the tile starts in the grown canvas; for tile 3_3 of 1000 x 700 in 400 x 300
            // tiles this is (800, 600), so x = 399 lands at 1199, past the source's 1000.
            const int left = c.w * (column - 1), top = c.h * (row - 1);
            // Nine samples per tile: both edges and one inner point on each axis.
            for (int y : {0, c.h / 2, c.h - 1})
                for (int x : {0, c.w / 3, c.w - 1}) {
                    // Inside the source the exact colour must come back; beyond it only the alpha
                    // is checked, since the colour of a transparent pixel is not pinned down.
                    if (left + x < c.width && top + y < c.height)
                        EXPECT_EQ(tile.pixel(x, y), patternColour(left + x, top + y)) << x << "," << y;
                    else
                        EXPECT_EQ((tile.pixel(x, y) >> 24) & 0xFF, 0) << x << "," << y;
                }
        }
    }
}

// Tile 3_3 covers canvas x 800 to 1199 and y 600 to 899, so only its first 1000 - 800 = 200
// columns and 700 - 600 = 100 rows come from the source.
TEST_F(ImageSlicerTest, ExpandedCanvasIsTransparentRightAndBelow) {
    const std::string source = picture("wide.png", 1000, 700);
    slice({source}, 400, 300);
    Image corner;
    ASSERT_TRUE(corner.decode(dir.file("wide/3_3.png"), FormatPng));
    // The last tile holds the source's 200 x 100 corner; the canvas reached 1200 x 900.
    for (int y = 0; y < 300; y += 7)
        for (int x = 0; x < 400; x += 7) {
            const int alpha = (corner.pixel(x, y) >> 24) & 0xFF;
            // Sampling every 7th pixel crosses both boundaries, for example x = 196 opaque and x =
            // 203 transparent.
            ASSERT_EQ(alpha, x < 200 && y < 100 ? 255 : 0) << x << "," << y;
        }
}

// A tile wider or taller than the source by even one pixel is refused after the start line; a tile
// exactly the source's size is allowed, as the 400 x 300 case above shows.
TEST_F(ImageSlicerTest, RefusesTilesLargerThanTheImage) {
    const std::string source = picture("small.png", 300, 200);
    for (const auto& [w, h] : {std::pair{301, 200}, std::pair{300, 201}, std::pair{500, 500}}) {
        EXPECT_EQ(slice({source}, w, h), (std::vector<std::string>{"开始对 small 进行解码..请稍后.\r\n",
                                                                   "文件处理出错..\r\n",
                                                                   "错误信息：切片宽度或高度大于原图尺寸..\r\n"}));
        // No folder is made for a refused picture.
        EXPECT_FALSE(fs::exists(dir.file("small")));
    }
}

TEST_F(ImageSlicerTest, TileSizeBelowOneWritesNothing) {
    const std::string source = picture("small.png", 300, 200);
    for (const auto& [w, h] : {std::pair{0, 100}, std::pair{100, 0}, std::pair{-5, 100}, std::pair{0, 0}}) {
        // A width or height of zero or below gives a single line with no start line, so this check
        // comes before any file is opened.
        EXPECT_EQ(slice({source}, w, h), (std::vector<std::string>{"错误信息：切片宽度和高度必须大于0..\r\n"}));
        EXPECT_FALSE(fs::exists(dir.file("small")));
    }
}

// Four inputs in a row: text with a .png name, BMP bytes under a .png name, a path that does not
// exist, and a real PNG. Each of the first three fails on its own without stopping the run.
TEST_F(ImageSlicerTest, UndecodableFileIsNamedAndTheNextOneSliced) {
    dir.write("in/junk.png", "not a picture");
    // Writes BMP bytes under a .png name; the slicer reports this file as undecodable.
    const std::string bmpNamedPng = picture("bmp.png", 40, 30, FormatBmp);
    const std::string good = picture("good.png", 80, 60);
    const std::string missing = dir.file("in/missing.jpg");
    const std::vector<std::string> lines = slice({dir.file("in/junk.png"), bmpNamedPng, missing, good}, 40, 30);
    // Three failures of three lines each, plus the good picture's four lines, give 13.
    ASSERT_EQ(lines.size(), 13u);
    // Each failure names the file and why it was not decoded.
    const std::pair<std::string, std::string> failures[] = {
        {"junk", "错误信息：无法解码图像文件 " + dir.file("in/junk.png") + "：无法解码："},
        {"bmp", "错误信息：无法解码图像文件 " + bmpNamedPng + "：无法解码："},
        {"missing", "错误信息：无法解码图像文件 " + missing + "：无法读取：没有那个文件或目录..\r\n"},
    };
    // Each failure takes the start line, the error line and a message naming the full path. Only
    // the message's prefix and ending are fixed, because the decoder's reason in the middle
    // varies; the missing-file message is matched up to its end.
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[3 * i], "开始对 " + failures[i].first + " 进行解码..请稍后.\r\n");
        EXPECT_EQ(lines[3 * i + 1], "文件处理出错..\r\n");
        EXPECT_TRUE(lines[3 * i + 2].starts_with(failures[i].second)) << lines[3 * i + 2];
        EXPECT_TRUE(lines[3 * i + 2].ends_with("..\r\n")) << lines[3 * i + 2];
    }
    // The good picture's four lines follow from index 9: 80 / 40 and 60 / 30 give two rows and two
    // columns.
    expectLines(std::vector<std::string>(lines.begin() + 9, lines.end()),
                {"开始对 good 进行解码..请稍后.\r\n", "宽：80  高：60  行：2  列：2\r\n", savedIn("good")}, "good");
    // Failed pictures leave no folder, so a folder is made only after decoding succeeds.
    EXPECT_FALSE(fs::exists(dir.file("junk")));
    EXPECT_FALSE(fs::exists(dir.file("bmp")));
    EXPECT_EQ(namesIn("good").size(), 4u);
}

// Each tile name keeps the extension exactly as spelled, including upper case and "jpeg", and a
// name with no dot uses the whole name as its extension. The tile is then decoded in the source's
// own format.
TEST_F(ImageSlicerTest, OtherExtensionsGoByTheFilesRealFormat) {
    // The tiles keep the name's extension and the format the file was read in.
    const struct {
        const char* name;
        int format;
        const char* base;
        const char* tile;
        bool exact;  // a lossless format gives the pixels back
    } cases[] = {
        {"upper.PNG", FormatPng, "upper", "2_1.PNG", true},  {"targa.TGA", FormatTga, "targa", "2_1.TGA", true},
        {"photo.jpeg", FormatJpeg, "photo", "2_1.jpeg", false}, {"noext", FormatPng, "noext", "2_1.noext", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 60 x 40 source in 30 x 40 tiles gives one row and two columns, so tile 2_1 is the
        // right half.
        const std::string source = picture(c.name, 60, 40, c.format);
        expectLines(slice({source}, 30, 40),
                    {"开始对 " + std::string(c.base) + " 进行解码..请稍后.\r\n", "宽：60  高：40  行：1  列：2\r\n",
                     savedIn(c.base)},
                    c.base);
        Image tile;
        ASSERT_TRUE(tile.decode(dir.file(std::string(c.base) + "/" + c.tile), c.format));
        EXPECT_EQ(tile.width(), 30);
        EXPECT_EQ(tile.height(), 40);
        if (c.exact) {
            // Pixel (5, 7) of the right half is source pixel (30 + 5, 7); this is checked only for
            // lossless formats, since JPEG changes pixel values.
            EXPECT_EQ(tile.pixel(5, 7), patternColour(35, 7));
        }
    }
}

// The lines must follow the input list even when workers finish out of order. A 320 x 240 source
// in 32 x 24 tiles gives 10 x 10 = 100 tiles, a 64 x 48 source gives 2 x 2, and each picture gives
// four lines, 24 in all.
TEST_F(ImageSlicerTest, LinesStayInListOrderWithSeveralWorkers) {
    std::vector<std::string> files, expected;
    for (int i = 0; i < 6; ++i) {
        const std::string base = "p" + std::to_string(i);
        // Alternately large and small, so a later file is often done before an earlier one.
        files.push_back(picture(base + ".png", i % 2 ? 64 : 320, i % 2 ? 48 : 240));
    }
    for (int workers : {1, 3}) {
        SCOPED_TRACE(workers);
        // Clearing the folders keeps each run writing into p0 to p5; if they were left in place,
        // the second run would pick other folder names.
        for (int i = 0; i < 6; ++i) fs::remove_all(dir.file("p" + std::to_string(i)));
        const std::vector<std::string> lines = slice(files, 32, 24, false, workers);
        ASSERT_EQ(lines.size(), 24u);
        for (int i = 0; i < 6; ++i) {
            const std::string base = "p" + std::to_string(i);
            EXPECT_EQ(lines[4 * i], "开始对 " + base + " 进行解码..请稍后.\r\n");
            EXPECT_EQ(lines[4 * i + 1], i % 2 ? "宽：64  高：48  行：2  列：2\r\n" : "宽：320  高：240  行：10  列：10\r\n");
            EXPECT_EQ(lines[4 * i + 2], savedIn(base));
            EXPECT_TRUE(std::regex_match(lines[4 * i + 3], std::regex(endLinePattern(base))));
            EXPECT_EQ(namesIn(base).size(), i % 2 ? 4u : 100u);
        }
    }
}

// With one worker, the callback raises the flag on a's end line, so b is never started: only a's
// four lines appear and no folder b exists.
TEST_F(ImageSlicerTest, CancellingStopsTheRun) {
    const std::vector<std::string> files = {picture("a.png", 64, 48), picture("b.png", 64, 48)};
    std::atomic<bool> cancel = false;
    std::vector<std::string> lines;
    SliceImages({files, 32, 24, false, dir.path()},
                [&](const std::string& text) {
                    lines.push_back(text);
                    // Matches only a's end line, because its text begins with the base name
                    // followed by a space.
                    if (text.starts_with("a 处理完毕")) cancel = true;
                },
                &cancel, 1);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(namesIn("a").size(), 4u);
    EXPECT_FALSE(fs::exists(dir.file("b")));

    // Set before the start, nothing is done at all.
    lines.clear();
    // The flag is still set from the run above, so nothing is done, not even the start line; the
    // worker count is left at its default here.
    SliceImages({{files[1]}, 32, 24, false, dir.path()}, [&](const std::string& text) { lines.push_back(text); },
                &cancel);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(fs::exists(dir.file("b")));
}

// Spaces around the digits are trimmed and leading zeros are accepted, while too large a value
// clamps to 2147483647. Zero parses as 0. A sign, exponent, decimal point, suffix, inner space,
// empty or blank text, or a full-width digit gives no number.
TEST(TypedWholeNumberTest, OnlyDigitsMakeASize) {
    const struct {
        const char* text;
        std::optional<int> number;
    } cases[] = {{"400", 400},   {" 64 ", 64},        {"007", 7},          {"99999999999", 2147483647},
                 {"0", 0},       {"1e3", std::nullopt}, {" 12.9", std::nullopt}, {"300px", std::nullopt},
                 {"-3", std::nullopt}, {"+7", std::nullopt}, {"", std::nullopt}, {"  ", std::nullopt},
                 {"4 00", std::nullopt}, {"０", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(typedWholeNumber(c.text), c.number) << c.text;
}

// An empty result means the box is accepted. Otherwise the message names the box label and quotes
// the text as typed; zero is refused here even though typedWholeNumber parses it.
TEST(TypedWholeNumberTest, ABoxWithoutAWholeNumberAboveZeroIsNamed) {
    EXPECT_EQ(tileSizeError("切片宽", "400"), "");
    EXPECT_EQ(tileSizeError("切片高", " 1 "), "");
    EXPECT_EQ(tileSizeError("切片高", "1e3"), "错误信息：切片高必须是大于0的整数，“1e3”不是..\r\n");
    EXPECT_EQ(tileSizeError("切片宽", "0"), "错误信息：切片宽必须是大于0的整数，“0”不是..\r\n");
    EXPECT_EQ(tileSizeError("切片宽", ""), "错误信息：切片宽必须是大于0的整数，“”不是..\r\n");
}

// Each oversized picture takes the usual three failure lines. Its message has to contain the
// refusal text that test::hugePictures gives for it, which relies on that list coming back in the
// same order on each call.
TEST_F(ImageSlicerTest, PicturesBeyondTheLimitsAreRefusedAndNamed) {
    std::vector<std::string> files;
    for (const test::HugePicture& huge : test::hugePictures()) {
        dir.write("in/" + huge.name, huge.bytes);
        files.push_back(dir.file("in/" + huge.name));
    }
    const std::vector<std::string> lines = slice(files, 40, 30);
    ASSERT_EQ(lines.size(), 3 * files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(lines[3 * i + 1], "文件处理出错..\r\n");
        const std::string& line = lines[3 * i + 2];
        EXPECT_TRUE(line.starts_with("错误信息：无法解码图像文件 " + files[i] + "：")) << line;
        EXPECT_NE(line.find("：" + test::hugePictures()[i].refusal), std::string::npos) << line;
    }
    // The first entry's message is checked whole: its size against the 16384 x 16384 limit.
    EXPECT_EQ(lines[2], "错误信息：无法解码图像文件 " + files[0] + "：图片太大：65535×65535，最大 16384×16384..\r\n");
    EXPECT_FALSE(fs::exists(dir.file("huge")));
}

// A folder already named pic, holding a file of the user's, is neither reused nor changed. The two
// same-named pictures get pic(2) and pic(3) in list order, with either worker count.
TEST_F(ImageSlicerTest, EachPictureGetsAFolderOfItsOwn) {
    // Two pictures of one name from different folders, and a folder of that name already there.
    dir.write("pic/keep.txt", "the user's");
    const std::string first = picture("pic.png", 80, 60);
    fs::create_directories(dir.file("in/other"));
    fs::copy_file(first, dir.file("in/other/pic.png"));
    const std::string second = dir.file("in/other/pic.png");
    for (int workers : {1, 2}) {
        SCOPED_TRACE(workers);
        // Clearing both folders before each run makes the second run pick the same names again.
        fs::remove_all(dir.file("pic(2)"));
        fs::remove_all(dir.file("pic(3)"));
        const std::vector<std::string> lines = slice({first, second}, 40, 30, false, workers);
        ASSERT_EQ(lines.size(), 8u);
        // In list order: the first takes the first free name.
        EXPECT_EQ(lines[2], savedIn("pic(2)"));
        EXPECT_EQ(lines[6], savedIn("pic(3)"));
        // The end line uses the picture's base name, not the folder it was saved in.
        EXPECT_TRUE(std::regex_match(lines[7], std::regex(endLinePattern("pic"))));
        EXPECT_EQ(namesIn("pic(2)").size(), 4u);
        EXPECT_EQ(namesIn("pic(3)").size(), 4u);
        EXPECT_EQ(namesIn("pic"), std::set<std::string>{"keep.txt"});
    }
}

// The program folder is made read-only. Because root ignores permission bits, the checks run as an
// unprivileged user in a child; when the test runs as root, the pictures' folder is first given to
// that user so the fallback can write there.
TEST_F(ImageSlicerTest, UnwritableProgramFolderPutsTheTilesBesideThePicture) {
    const std::string source = picture("pic.png", 80, 60);
    const std::string program = dir.file("program/");
    fs::create_directories(program);
    ::chmod(program.c_str(), 0555);
    // The pictures' folder is the user's own.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.file("in").c_str(), test::kUnprivilegedId, test::kUnprivilegedId), 0);
    }
    test::ChildResult result = test::runUnprivileged(dir.path(), [&](test::ChildChecks& c) {
        std::vector<std::string> lines = sliceInto(program, {source}, 40, 30);
        c.expect(lines.size() == 4, "lines: " + std::to_string(lines.size()));
        // Returning early keeps the index checks below from reading past a short result.
        if (lines.size() != 4) return;
        c.expect(lines[2] == "程序文件夹无法写入（权限不够），切片保存在图片所在的文件夹：" + dir.file("in/pic") + "\r\n",
                 "where: " + lines[2]);
        c.expect(std::regex_match(lines[3], std::regex(endLinePattern("pic"))), "end: " + lines[3]);
        c.expect(fs::exists(dir.file("in/pic/2_2.png")), "no tile beside the picture");

        // Nowhere to write: a failure for the picture, never "done".
        ::chmod(dir.file("in").c_str(), 0555);
        lines = sliceInto(program, {source}, 40, 30);
        ::chmod(dir.file("in").c_str(), 0755);
        c.expect(lines.size() == 3, "lines when nothing is writable: " + std::to_string(lines.size()));
        if (lines.size() != 3) return;
        c.expect(lines[1] == "文件处理出错..\r\n", "second line: " + lines[1]);
        c.expect(lines[2] == "错误信息：无法创建切片文件夹：程序文件夹中权限不够，图片所在的文件夹中权限不够..\r\n",
                 "third line: " + lines[2]);
    });
    ::chmod(program.c_str(), 0755);
    // The child's checks come back as text; the test is skipped if the unprivileged run could not
    // take place.
    if (!result.skipped.empty()) GTEST_SKIP() << result.skipped;
    EXPECT_EQ(result.failures, "");
    // The program folder has to stay empty: nothing is written to it even in part.
    EXPECT_TRUE(fs::is_empty(program));
}

// A 400 x 300 source in 200 x 150 tiles gives four tiles. With a 100-byte file size limit each
// tile write fails, giving five lines that end in a failure counting the unwritten tiles and no
// end line.
TEST_F(ImageSlicerTest, TilesThatCannotBeWrittenFailThePicture) {
    const std::string source = picture("pic.png", 400, 300);
    // A file-size limit makes every tile fail, as a full disk would.
    test::ChildResult result = test::runInChild([&](test::ChildChecks& c) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::vector<std::string> lines = slice({source}, 200, 150);
        c.expect(lines.size() == 5, "lines: " + std::to_string(lines.size()));
        if (lines.size() != 5) return;
        c.expect(lines[3] == "文件处理出错..\r\n", "fourth line: " + lines[3]);
        c.expect(lines[4].starts_with("错误信息：") && lines[4].find("个切片没有写入：无法写入：文件过大") != std::string::npos,
                 "last line: " + lines[4]);
        for (const std::string& line : lines) c.expect(line.find("处理完毕") == std::string::npos, "done: " + line);
    });
    EXPECT_EQ(result.failures, "");
}

// Each entry gives the tile file, its row and column, and its rectangle in the source. The last
// column and row are cut to what is left: 1000 - 800 = 200 wide and 700 - 600 = 100 high.
TEST(SliceTableTest, ListsEveryTileWithItsPartOfThePicture) {
    // 1000 x 700 in 400 x 300 tiles: the last column and row hold what is left.
    SlicePlan plan{"英雄.png", "英雄", "png", "英雄", 1000, 700, 400, 300, 3, 3, false};
    const std::string text = sliceTableScript(plan);
    const std::string tiles[] = {
        "    { 文件 = \"1_1.png\", 行 = 1, 列 = 1, x = 0, y = 0, 宽 = 400, 高 = 300 },\r\n",
        "    { 文件 = \"3_1.png\", 行 = 1, 列 = 3, x = 800, y = 0, 宽 = 200, 高 = 300 },\r\n",
        "    { 文件 = \"1_2.png\", 行 = 2, 列 = 1, x = 0, y = 300, 宽 = 400, 高 = 300 },\r\n",
        "    { 文件 = \"3_3.png\", 行 = 3, 列 = 3, x = 800, y = 600, 宽 = 200, 高 = 100 },\r\n",
    };
    // In reading order: row 1 left to right, then row 2.
    std::size_t at = 0;
    // Each search starts where the previous tile was found, so the entries must appear in this
    // order: row by row, left to right.
    for (const std::string& tile : tiles) {
        const std::size_t found = text.find(tile, at);
        ASSERT_NE(found, std::string::npos) << tile;
        at = found;
    }
    EXPECT_NE(text.find("    原图 = \"英雄.png\",\r\n    目录 = \"英雄\",\r\n"
                        "    行数 = 3, 列数 = 3, 切片宽 = 400, 切片高 = 300,\r\n"),
              std::string::npos);
    // The script opens with a comment naming its own file and contains a require line for it.
    EXPECT_TRUE(text.starts_with("-- 英雄_切片.lua："));
    EXPECT_NE(text.find("require(\"英雄_切片\")"), std::string::npos);
    EXPECT_TRUE(text.ends_with("}\r\n"));

    // With rowFirst, names become row_column, so row 1, column 3 is "1_3.png".
    plan.rowFirst = true;
    EXPECT_NE(sliceTableScript(plan).find("{ 文件 = \"1_3.png\", 行 = 1, 列 = 3, x = 800,"), std::string::npos);
}

// Dots in the base become underscores in the table's file name. The picture name is written as a
// Lua string: quotes and backslashes are escaped, a newline becomes \010, and each byte that is
// not UTF-8 becomes a backslash and its decimal value.
TEST(SliceTableTest, NamesAreWrittenSoTheScriptReadsThemBack) {
    const struct {
        const char* picture;
        const char* base;
        const char* tableName;
        const char* pictureLine;
    } cases[] = {
        {"我的 英雄.png", "我的 英雄", "我的 英雄_切片.lua", "    原图 = \"我的 英雄.png\",\r\n"},
        // require reads dots as folders.
        {"a.b.png", "a.b", "a_b_切片.lua", "    原图 = \"a.b.png\",\r\n"},
        {"say \"hi\"\\.png", "say \"hi\"\\", "say \"hi\"\\_切片.lua", "    原图 = \"say \\\"hi\\\"\\\\.png\",\r\n"},
        {"two\nlines.png", "two\nlines", "two\nlines_切片.lua", "    原图 = \"two\\010lines.png\",\r\n"},
        // Bytes that are not UTF-8 (a GBK name): escaped, so the string holds those very bytes.
        {"\xD3\xA2\xD0\xDB.png", "\xD3\xA2\xD0\xDB", "\xD3\xA2\xD0\xDB_切片.lua",
         "    原图 = \"\\211\\162\\208\\219.png\",\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const SlicePlan plan{c.picture, c.base, "png", c.base, 10, 10, 10, 10, 1, 1, false};
        EXPECT_EQ(sliceTableName(plan), c.tableName);
        const std::string text = sliceTableScript(plan);
        EXPECT_NE(text.find(c.pictureLine), std::string::npos) << text;
        // The script has to be valid UTF-8 even when the picture's name is not.
        EXPECT_TRUE(isValidUtf8(text));
        // Every comment stays on its line: the code starts right after the header.
        const std::size_t code = text.find("返回 {\r\n");
        ASSERT_NE(code, std::string::npos);
        // Every line before the code has to start with "-- ", so a newline in the name cannot
        // break out of the header comments.
        for (std::size_t line = 0; line < code; line = text.find("\r\n", line) + 2)
            EXPECT_TRUE(text.compare(line, 3, "-- ") == 0) << text.substr(line, 40);
    }
}

// Text whose characters all have a GBK form is converted to GBK; otherwise the UTF-8 text is
// returned unchanged.
TEST(SliceTableTest, WrittenInGbkUnlessACharacterHasNoGbkForm) {
    const std::string chinese = "-- 英雄\r\n";
    EXPECT_EQ(sliceTableBytes(chinese), utf8ToGbk(chinese));
    const std::string emoji = "-- \xF0\x9F\x98\x80\r\n";
    EXPECT_EQ(sliceTableBytes(emoji), emoji);
}

TEST_F(ImageSlicerTest, CodeTableIsWrittenBesideTheTilesWhenAsked) {
    const std::string source = picture("英雄 甲.png", 1000, 700);
    // The sixth field asks for the code table.
    SliceRequest request{{source}, 400, 300, false, dir.path(), true};
    std::vector<std::string> lines;
    SliceImages(request, [&](const std::string& text) { lines.push_back(text); });
    const std::string table = dir.file("英雄 甲/英雄 甲_切片.lua");
    // The table adds one line, giving its path, before the end line.
    expectLines(lines,
                {"开始对 英雄 甲 进行解码..请稍后.\r\n", "宽：1000  高：700  行：3  列：3\r\n", savedIn("英雄 甲"),
                 "代码表保存在：" + table + "\r\n"},
                "英雄 甲");
    const SlicePlan plan{"英雄 甲.png", "英雄 甲", "png", "英雄 甲", 1000, 700, 400, 300, 3, 3, false};
    // The file holds exactly the bytes sliceTableBytes makes from the script of the matching plan.
    EXPECT_EQ(readFileBytes(table), sliceTableBytes(sliceTableScript(plan)));
    // Nine tiles plus the table.
    EXPECT_EQ(namesIn("英雄 甲").size(), 10u);

    // Not asked: tiles only.
    request.writeTable = false;
    fs::remove_all(dir.file("英雄 甲"));
    lines.clear();
    SliceImages(request, [&](const std::string& text) { lines.push_back(text); });
    // Without the flag there is no table and no table line, leaving four lines.
    EXPECT_EQ(namesIn("英雄 甲").count("英雄 甲_切片.lua"), 0u);
    EXPECT_EQ(lines.size(), 4u);
}

TEST(SliceFormatTest, OnlyTheFourLowerCaseExtensionsHaveNumbers) {
    // The lookup is exact and case-sensitive: only these four lower-case spellings have a format,
    // and anything else, "jpeg" included, gives FormatNone.
    EXPECT_EQ(sliceFormatOf("jpg"), FormatJpeg);
    EXPECT_EQ(sliceFormatOf("bmp"), FormatBmp);
    EXPECT_EQ(sliceFormatOf("tga"), FormatTga);
    EXPECT_EQ(sliceFormatOf("png"), FormatPng);
    for (const char* other : {"PNG", "Jpg", "jpeg", "gif", "", "photo"})
        EXPECT_EQ(sliceFormatOf(other), FormatNone) << other;
}

}  // namespace
}  // namespace qmr
