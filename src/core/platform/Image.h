// One picture in memory, decoded from and encoded to files by format number (ImageMagick inside).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "shared/Files.h"

namespace qmr {

/// The image formats by number: 0 none (decoding then goes by the file's content).
enum ImageFormat : int {
    FormatNone = 0,
    FormatBmp = 1,
    FormatGif = 2,
    FormatJpeg = 3,
    FormatPng = 4,
    FormatIco = 5,
    FormatTiff = 6,
    FormatTga = 7,
    FormatPcx = 8,
    FormatWbmp = 9,
    FormatWmf = 10,  ///< decoded only
    FormatJp2 = 11,
    FormatJ2k = 12,
    FormatPgx = 13,
    FormatPnm = 14,
    FormatRas = 15,
};

/// How `Image::resample` computes the new pixels.
enum ResampleMode : int { ResampleBilinear = 0, ResampleNearest = 1, ResampleBicubic = 2 };

/// A colour value as the tools pass it: red in bits 0-7, green 8-15, blue 16-23.
using ColourValue = std::uint32_t;

/// An image, empty until decoded. Every operation on an empty image fails or does nothing;
/// no operation throws. Separate images may be used on separate threads.
///
/// No picture larger than `pictureSizeAllowed` (platform/PictureLimits.h) is decoded: its
/// size is read from the file's header first. ImageMagick's own resource limits are set
/// once for the whole program to that budget (sides, pixels, memory, and a disk cache for
/// what does not fit in memory); a system policy file of ImageMagick may only lower them,
/// and a picture beyond a lowered limit is refused with a message naming that limit.
class Image {
public:
    Image();
    ~Image();
    Image(Image&&) noexcept;
    Image& operator=(Image&&) noexcept;

    /// Replaces the image by the first picture of the file at `path` read as `format`
    /// (`FormatNone`: as the content says). False, and the image empty, when the file is
    /// missing, unreadable, not of that format, the number is unknown, the picture is
    /// larger than the limits ("图片太大：W×H，最大 16384×16384") or the picture library
    /// runs out of the memory and disk it may use; `error`, when given, then receives the
    /// reason in words the user can read (without the file's name).
    bool decode(const std::string& path, int format, std::string* error = nullptr);
    /// True while the image holds pixels.
    bool loaded() const;
    /// Width and height in pixels; 0 when empty.
    int width() const;
    int height() const;
    /// The pixel at (`x`, `y`) as a signed ARGB colour number (alpha in the top byte, as
    /// `argb` makes it); 0 outside the image.
    int pixel(int x, int y) const;
    /// The pixels from (`left`, `top`) up to but without (`right`, `bottom`), cut to the
    /// image; an empty image when nothing of the rectangle lies inside, or when the picture
    /// library runs out of resources (`error` then receives the reason).
    Image crop(int left, int top, int right, int bottom, std::string* error = nullptr) const;
    /// Adds the given numbers of pixels on each side, filled with the opaque `fill`.
    /// False (image unchanged) for a negative number, an empty image, a result beyond the
    /// picture limits or when the picture library runs out of resources (`error` then
    /// receives the reason).
    bool expand(int left, int top, int right, int bottom, ColourValue fill, std::string* error = nullptr);
    /// Makes every pixel of exactly `colour` fully transparent; a picture without such a
    /// pixel stays as it is (and gains no transparency it would be written with).
    void setTransparentColour(ColourValue colour);
    /// Mirrors left to right. False (image unchanged) for an empty image or when the
    /// picture library runs out of resources; `error` then receives the reason.
    bool mirror(std::string* error = nullptr);
    /// Flips top to bottom; fails as `mirror` does.
    bool flip(std::string* error = nullptr);
    /// Scales to `newWidth` x `newHeight` by `mode`; the same size leaves the pixels as they
    /// are. False (image unchanged) for a size below 1 or beyond the picture limits, an
    /// unknown mode, an empty image, or when the picture library runs out of resources
    /// (`error` then receives the reason).
    bool resample(int newWidth, int newHeight, int mode, std::string* error = nullptr);
    /// 1, 4 or 8 for a picture with a colour table of at most 2, 16 or 256 entries; else 32
    /// with transparency, 24 without; 0 when empty.
    int bitsPerPixel() const;
    /// Turns the image into `bits` per pixel (1, 4, 8: a colour table of 2, 16 or 256
    /// entries, with error diffusion or without; 24; 32). False for another number or when
    /// the picture library runs out of resources (`error` then receives the reason).
    bool reduceBits(int bits, bool errorDiffusion, std::string* error = nullptr);
    /// Writes the image to `path` as `format`. The file is written whole or not at all: on
    /// failure (empty image, unknown or read-only format, unwritable folder) an existing
    /// file stays as it was and false is returned. `FileSync::Later` leaves the flush to
    /// the caller's `syncWrittenFiles`, for runs that write many files. `error`, when
    /// given, receives the reason of a failure.
    bool encode(const std::string& path, int format, FileSync sync = FileSync::Now,
                std::string* error = nullptr) const;
    /// Writes the image to `path` in the format its pixels were decoded from (crops,
    /// expansions and other changes keep it), whether or not that format has a number.
    /// Fails as `encode` does, also when that format can only be read.
    bool encodeAsDecoded(const std::string& path, FileSync sync = FileSync::Now, std::string* error = nullptr) const;
    /// Empties the image.
    void free();

private:
    bool encodeAs(const char* coder, const std::string& path, FileSync sync, std::string* error) const;
    bool holdsColour(ColourValue colour) const;

    struct Pixels;
    std::unique_ptr<Pixels> pixels_;
};

/// True when `reason`, as the operations of `Image` give it, says the picture library ran
/// out of the memory and disk it may use: the same work may succeed once other pictures
/// are done with.
bool outOfPictureResources(std::string_view reason);

}  // namespace qmr
