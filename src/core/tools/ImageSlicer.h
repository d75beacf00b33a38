// Cutting images into equal tiles, written into a folder per image (the image slicer).
#pragma once

#include <atomic>
#include <functional>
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
    std::string programFolder;  ///< ends with "/"; each image's tiles go into a folder named after it here
};

/// The number a user typed into a size box, as a whole number: leading spaces, a sign,
/// digits and a fraction are read up to the first other character and the fraction is
/// cut off ("400" 400, " 12.9px" 12, "-3" -3); no number at all gives 0.
int typedWholeNumber(std::string_view text);

/// The format number an image file's extension gives the slicer: exactly "jpg", "bmp",
/// "tga" or "png" (lower case) give their numbers, anything else 0. With 0 the file's
/// content decides (for TGA and WBMP, which have no signature, the extension in any case),
/// and the tiles are written in the format that was read.
int sliceFormatOf(std::string_view extension);

/// Receives each text the slicer appends to its output, line ends ("\r\n") included.
using SliceOutput = std::function<void(const std::string& text)>;

/// Slices every file of `request`: decodes it, expands it at the right and bottom to a
/// whole number of tiles (the new area transparent), and writes the tiles as
/// FOLDER/C_R.EXT (or R_C.EXT) with the source's extension into `programFolder` + the
/// file's base name. Reports through `append`, in list order, per file: the start line,
/// the size line and the end line with the time taken, or the two error lines when the
/// tile is larger than the image or the file cannot be decoded (then the next file follows).
/// A tile size below 1 gives one error line and writes nothing. A tile that cannot be
/// written is skipped without a line. The tiles are flushed to the disk when the run ends.
/// Work is shared by `workers` threads (0: one per processor core); `append` is called
/// from them, one call at a time. When `cancel` is set the run stops after the steps under
/// way, writing no further tile and reporting nothing more.
void SliceImages(const SliceRequest& request, const SliceOutput& append, const std::atomic<bool>* cancel = nullptr,
                 int workers = 0);

}  // namespace qmr
