// Converting a list of picture files into one format, resized and flipped, on the machine's cores.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Image.h"

namespace qmr {

/// `ExtensionFormat`: the image format number for a path or an extension text, by the part
/// after its last "." in lower case ("jpg" and "jpeg" 3, "png" 4, ...). BMP (1) for any
/// other extension and for a name without "." (a "." only in a folder name does not count).
int ExtensionFormat(std::string_view text);

/// The output extensions offered, in the order shown; the file names get them in lower case.
inline constexpr std::array<const char*, 4> kOutputExtensions = {".PNG", ".GIF", ".BMP", ".JPG"};

/// A list row's state.
enum class ConvertState { Waiting, Working, Done, Failed };

/// "待处理", "处理中", "完毕" or "失败".
const char* convertStateText(ConvertState state);

/// What a run does to every file; read once at its start.
struct ConvertSettings {
    bool byPercent = true;  ///< scale by `width` percent; else `width` x `height` pixels
    double width = 100;
    double height = 100;  ///< not read when scaling by percent
    std::string extension = ".PNG";
    bool mirror = false;  ///< left to right, before `flip`
    bool flip = false;    ///< top to bottom
    std::string targetFolder;
};

/// The number a box's text starts with, after leading spaces ("64", "-3", "12.5px" gives
/// 12.5); 0 when it starts with none.
double numberInText(std::string_view text);

/// The size a `width` x `height` picture is converted to. By percent both sides are scaled
/// by the exact ratio (50 halves, 250 is 2.5 times), truncated, each at least 1 pixel; by
/// pixels the two numbers truncated. Nullopt when that asks for no picture (a percentage or
/// a side below 1) or for one beyond the picture limits (`pictureSizeAllowed`); `error`,
/// when given, then receives the reason.
std::optional<std::pair<int, int>> convertedSize(int width, int height, const ConvertSettings& settings,
                                                 std::string* error = nullptr);

/// Where `source` is written: the target folder, "/", the file name without its extension
/// (the part from the last ".") and the output extension in lower case (".PNG" writes
/// "photo.png"). The separator is added even when
/// the folder ends with one; the file system takes the double one as a single.
std::string convertTarget(const std::string& source, const ConvertSettings& settings);

/// Converts one file through `work`: decodes it by its extension, mirrors, flips, resamples
/// to the new size by the nearest pixel, reduces a picture of more than 8 bits per pixel to
/// 8 without error diffusion for GIF, and encodes it at `convertTarget`. `Done`, or `Failed`
/// when it cannot be decoded, the new size is impossible or the file cannot be written (an
/// existing one then stays as it was), when the picture is beyond the picture limits, or
/// when the picture library runs out of the memory and disk it may use. `reason`, when
/// given, receives the reason of a failure in words the user can read.
ConvertState convertImage(Image& work, const std::string& source, const ConvertSettings& settings,
                          FileSync sync = FileSync::Now, std::string* reason = nullptr);

/// Told of every row's change of state, on the thread that converts it: several at once.
/// `reason` says why a row `Failed` and is empty otherwise.
using ConvertReport = std::function<void(std::size_t row, ConvertState state, const std::string& reason)>;

/// `ConvertImages`: converts every file of `sources` (row i is `sources[i]`), several at once
/// on up to `workers` threads (0: as many as the machine has cores, at most 4). Each row is
/// reported `Working` when its conversion starts, then `Done` or `Failed`. Rows that write the
/// same target are converted one after another in row order, so the last one's file stays.
/// A row that fails because the picture library ran out of memory and disk while other rows
/// were converted at the same time is converted again once the others are done, alone.
/// A target folder that does not exist fails every row. Once `stop` is requested no further
/// row starts (they stay `Waiting`); the ones under way finish. The written files are flushed
/// to the disk before it returns. Returns the rows' final states.
std::vector<ConvertState> ConvertImages(const std::vector<std::string>& sources, const ConvertSettings& settings,
                                        const ConvertReport& report, std::stop_token stop = {}, int workers = 0);

/// The pictures of `folder` (not of its sub-folders) as "folder/name": the files ending in
/// ".jpg", then ".png", ".bmp" and ".gif" (in any case, as the desktop lists them), each kind
/// in name order. Empty when the folder cannot be read.
std::vector<std::string> folderImages(const std::string& folder);

}  // namespace qmr
