// Cutting images into equal tiles, written into a folder per image (the image slicer).
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qmr {

/// What one run of the slicer works on.
struct SliceRequest {
    std::vector<std::string> files;  ///< full paths, handled in this order
    int tileWidth = 0;
    int tileHeight = 0;
    bool rowFirst = false;      ///< "保存模式2": tiles named row "_" column instead of column "_" row
    std::string programFolder;  ///< ends with "/"; each image's tiles go into a folder of its own here
    bool writeTable = false;    ///< "生成代码表": a script listing the tiles is written beside them
};

/// How one image is cut: what names its tiles and what the code table lists.
struct SlicePlan {
    std::string picture;    ///< the image's file name, without its folder
    std::string base;       ///< the image's file name without its extension
    std::string extension;  ///< the image's extension, which its tiles keep
    std::string folder;     ///< the name (not the path) of the folder the tiles go into
    int imageWidth = 0;
    int imageHeight = 0;
    int tileWidth = 0;
    int tileHeight = 0;
    int columns = 0;  ///< imageWidth / tileWidth, rounded up
    int rows = 0;     ///< imageHeight / tileHeight, rounded up
    bool rowFirst = false;
};

/// The file name of the tile in `column` and `row` (from 1): "C_R.EXT", or "R_C.EXT" with
/// `rowFirst`.
std::string tileFileName(const SlicePlan& plan, int column, int row);

/// The file name of the code table of `plan`: the base name and "_切片.lua", with any "."
/// of the base name made "_" so that `require` finds it by that name.
std::string sliceTableName(const SlicePlan& plan);

/// The text (UTF-8, CR LF line ends) of the code table of `plan`: a script that returns a
/// table with the picture's file name, the tiles' folder, the grid (行数, 列数, 切片宽,
/// 切片高) and, in reading order (row by row), each tile's 文件, 行, 列 and the part of the
/// picture it holds (x, y, 宽, 高; the tiles at the right and bottom edges hold less than a
/// whole tile). A comment header says what it holds and how to use it. Names are written
/// as string literals: quotes, backslashes, control bytes and bytes that are not UTF-8 are
/// escaped, so the text is always valid UTF-8.
std::string sliceTableScript(const SlicePlan& plan);

/// The bytes a code table is written as: GBK, as new scripts are, when every character of
/// `text` has a GBK form, else the UTF-8 text itself.
std::string sliceTableBytes(const std::string& text);

/// The number typed into a size box when it is a whole number: digits, with spaces before
/// and after them allowed ("400", " 64 "; a number too large for an int gives INT_MAX).
/// Nullopt for anything else: a fraction ("12.5"), an exponent ("1e3"), a unit ("300px"),
/// a sign ("-3", "+7") or no digits at all.
std::optional<int> typedWholeNumber(std::string_view text);

/// The output line for the size box `field` ("切片宽", "切片高") when its `text` is not a
/// whole number of at least 1, else "": "错误信息：切片宽必须是大于0的整数，“1e3”不是..\r\n".
std::string tileSizeError(std::string_view field, std::string_view text);

/// The format number an image file's extension gives the slicer: exactly "jpg", "bmp",
/// "tga" or "png" (lower case) give their numbers, anything else 0. With 0 the file's
/// content decides (for TGA and WBMP, which have no signature, the extension in any case),
/// and the tiles are written in the format that was read.
int sliceFormatOf(std::string_view extension);

/// Receives each text the slicer appends to its output, line ends ("\r\n") included.
using SliceOutput = std::function<void(const std::string& text)>;

/// Slices every file of `request`: decodes it, expands it at the right and bottom to a
/// whole number of tiles (the new area transparent), and writes the tiles as
/// FOLDER/C_R.EXT (or R_C.EXT) with the source's extension. FOLDER is a new folder of
/// the file's own, made when the file's turn comes, in list order: `programFolder` + the
/// file's base name, or with "(2)", "(3)"… after it when that name is taken (by a folder
/// already there or by an earlier file of the run). When the program folder cannot be
/// written the folder is made beside the file instead, and the output says so. Reports
/// through `append`, in list order, per file: the start line, the size line, the line
/// naming the folder and the end line with the time taken; or the start line and the two
/// error lines when the folder cannot be made anywhere, the tile is larger than the image
/// or the file cannot be decoded (with the reason, such as a picture beyond the size limits;
/// no folder is left then), or when a tile cannot be written (the remaining tiles of that
/// file are not tried). A tile size below 1 gives one error line and writes nothing. The
/// tiles are flushed to the disk when the run ends. Work is shared by `workers` threads
/// (0: one per processor core); `append` is called from them, one call at a time.
/// With `writeTable` each file whose tiles were all written also gets its code table
/// (`sliceTableScript`, in `sliceTableBytes`) in FOLDER, named by `sliceTableName`, and a
/// line naming it before the end line; a table that cannot be written gives the two error
/// lines instead of the end line. When `cancel` is set the run stops after the steps under way, writing no further tile and
/// reporting nothing more.
void SliceImages(const SliceRequest& request, const SliceOutput& append, const std::atomic<bool>* cancel = nullptr,
                 int workers = 0);

}  // namespace qmr
