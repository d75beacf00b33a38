// The size a picture file declares, read from its header before anything decodes it, so that a
// small file claiming a huge picture is refused instead of taking all the memory there is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace qmr {

/// The picture formats the game's loader decodes, each by a decoder of its own.
enum class PictureFormat { Unknown, Png, Jpeg, Gif, Bmp, Tga, Ico, Cur, Pcx, Pnm, Qoi, Webp, Tiff, Lbm, Xcf, Xpm, Xv, Svg };

/// The format's usual name ("PNG", "JPEG", ...; "" for Unknown).
const char* pictureFormatName(PictureFormat format);

/// Reads the bytes of a picture by position.
class PictureBytes {
public:
    virtual ~PictureBytes() = default;
    /// Copies up to `length` bytes from `offset` into `buffer` and returns how many: fewer at
    /// the end of the picture, none past it or when it cannot be read.
    virtual std::size_t read(std::uint64_t offset, char* buffer, std::size_t length) = 0;
};

/// The bytes of a picture held in memory (which must outlive this).
class MemoryPictureBytes : public PictureBytes {
public:
    explicit MemoryPictureBytes(std::string_view bytes) : bytes_(bytes) {}
    std::size_t read(std::uint64_t offset, char* buffer, std::size_t length) override;

private:
    std::string_view bytes_;
};

/// The bytes of an open file, read through `file` (which stays the caller's to close).
class FilePictureBytes : public PictureBytes {
public:
    explicit FilePictureBytes(std::FILE* file) : file_(file) {}
    std::size_t read(std::uint64_t offset, char* buffer, std::size_t length) override;

private:
    std::FILE* file_;
};

/// What a picture's header says.
struct PictureHeader {
    PictureFormat format = PictureFormat::Unknown;
    /// The size of the picture the decoder makes (for SVG: the size to draw it at).
    std::int64_t width = 0, height = 0;
    /// Why the picture is not to be decoded, in words the user can read; "" when it may be.
    std::string refusal;
    /// The refusal is a size the picture declares over the picture limits.
    bool oversized = false;
};

/// Reads the header of the picture in `bytes`. The format is told by the picture's first bytes
/// as SDL_image tells it; a TGA, which has no such mark, by a header that reads as one. Every
/// size the picture declares is checked against the picture limits (PictureLimits.h): a GIF's
/// screen and each of its frames, each image of an icon, an XCF's canvas and layers, a WebP's
/// canvas, a JPEG's frame (progressive ones too), a BMP's height either way up. Refused, with
/// `refusal` set: a size over the limits ("图片太大：W×H，最大 16384×16384"), a side of 0, a
/// format not known, and a header cut short or damaged, so that nothing is decoded whose size
/// could not be read. An SVG's size is its width and height (in px, pt, pc, mm, cm or in) or its
/// viewBox; one that declares neither is refused.
PictureHeader readPictureHeader(PictureBytes& bytes);

}  // namespace qmr
