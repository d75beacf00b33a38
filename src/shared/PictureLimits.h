// The largest picture the game, the image tools and the icon code take, checked before decoding.
#pragma once

#include <cstdint>
#include <string>

namespace qmr {

/// The longest side of a picture: the largest texture and window the game can make.
inline constexpr std::int64_t kMaxPictureSide = 16384;
/// The most pixels of one picture: 16384 × 8192, 512 MiB as 32-bit pixels.
inline constexpr std::int64_t kMaxPicturePixels = kMaxPictureSide * (kMaxPictureSide / 2);

/// True when a picture of `width` × `height` is within both limits (sides of at least 1).
inline bool pictureSizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxPictureSide && height <= kMaxPictureSide &&
           width * height <= kMaxPicturePixels;
}

/// Why a picture of `width` × `height` is refused: "图片太大：W×H，最大 16384×16384", or for a
/// picture within both sides but over the pixel total "图片太大：W×H，最多 134217728 个像素".
inline std::string pictureTooLargeMessage(std::int64_t width, std::int64_t height) {
    std::string message = "图片太大：" + std::to_string(width) + "×" + std::to_string(height);
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        return message + "，最大 " + std::to_string(kMaxPictureSide) + "×" + std::to_string(kMaxPictureSide);
    return message + "，最多 " + std::to_string(kMaxPicturePixels) + " 个像素";
}

}  // namespace qmr
