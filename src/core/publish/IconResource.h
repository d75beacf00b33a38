// Icon files and the icon group layout: reading an .ico, making one from pixels, and
// writing the program's icon into a published game's resource block.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "publish/ResourceBlock.h"

namespace qmr {

/// The program's icon in the program folder, written by the build from the program's artwork.
inline constexpr const char* kProgramIconFile = "share/program.ico";
/// The same icon as a 128-pixel PNG picture, for desktop entries.
inline constexpr const char* kProgramIconPicture = "share/program.png";

/// The group icon's name, and the number of the first image.
inline constexpr const char* kIconGroupName = "DEFAULT_ICON";
inline constexpr std::uint16_t kFirstIconNumber = 8;

/// One image of an icon file: its directory entry's fields and its bytes.
struct IconImage {
    std::uint8_t width = 0, height = 0;  ///< 0 stands for 256
    std::uint8_t colourCount = 0;
    std::uint16_t planes = 1, bitCount = 32;
    std::string bytes;
};

/// The images of an .ico file in order. Nullopt with the reason in `error` when the bytes
/// are not an icon file (wrong header, no image, an image past the end or too short for
/// its own header), or when an image's own header (a bitmap's, or an embedded PNG's)
/// claims a picture beyond the picture limits: then `error` is `pictureTooLargeMessage`.
std::optional<std::vector<IconImage>> parseIconFile(std::string_view ico, std::string* error = nullptr);

/// An .ico file holding `images` in order.
std::string iconFileBytes(const std::vector<IconImage>& images);

/// A 32-bit icon image of `size` x `size` (1..256) pixels from `argb`, row by row from the top,
/// each pixel 0xAARRGGBB: a bitmap header, the colours bottom-up and the mask of fully
/// transparent pixels.
IconImage iconImageFromPixels(int size, const std::vector<std::uint32_t>& argb);

/// The icon group layout for `images` numbered from `firstNumber`: a 6-byte header (0, 1,
/// count), one 14-byte entry per image (its directory fields, its size and its number),
/// then two zero bytes.
std::string iconGroupBytes(const std::vector<IconImage>& images, std::uint16_t firstNumber);

/// The resources of the icon file `iconFile`: the group "DEFAULT_ICON" and the images
/// numbered 8 on, all language neutral. Nullopt with the reason in `error` when the file
/// cannot be read or is no icon file (see `parseIconFile`).
std::optional<std::vector<Resource>> iconResources(const std::string& iconFile, std::string* error = nullptr);

/// Writes `iconResources` of `iconFile` into `file`'s resource block in one update. False
/// with the reason.
bool WriteIcon(const std::string& file, const std::string& iconFile, std::string* error = nullptr);

}  // namespace qmr
