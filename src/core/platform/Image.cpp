// One picture in memory, decoded from and encoded to files by format number (ImageMagick inside).
#include "platform/Image.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <stdexcept>

#include "platform/Colour.h"
#include "platform/Files.h"

namespace qmr {

namespace {

// ImageMagick's coder name for each format number; WMF is read only.
constexpr std::array<const char*, 16> kCoders = {nullptr, "BMP", "GIF", "JPEG", "PNG",  "ICO", "TIFF", "TGA",
                                                 "PCX",   "WBMP", "WMF", "JP2", "J2C", "PGX", "PNM",  "SUN"};

const char* coderOf(int format) {
    return format > 0 && format < static_cast<int>(kCoders.size()) ? kCoders[format] : nullptr;
}

void startMagick() {
    static std::once_flag once;
    std::call_once(once, [] { Magick::InitializeMagick(nullptr); });
}

Magick::Color magickColour(ColourValue colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return Magick::Color(text);
}

// Runs `work` on the picture; ImageMagick reports both faults and mere warnings by
// throwing, and a warning leaves a usable result.
template <typename Work>
bool guarded(Work&& work) {
    try {
        work();
        return true;
    } catch (const Magick::Warning&) {
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

struct Image::Pixels {
    Magick::Image picture;
    int reducedBits = 0;  // set by reduceBits until the pixels change otherwise
    std::string decodedAs;  // the coder that read the file, kept through every change
};

Image::Image() { startMagick(); }
Image::~Image() = default;
Image::Image(Image&&) noexcept = default;
Image& Image::operator=(Image&&) noexcept = default;

bool Image::decode(const std::string& path, int format) {
    pixels_.reset();
    const char* coder = coderOf(format);
    if (format != FormatNone && !coder) return false;
    // Read the bytes ourselves so that no character in the path is taken as an
    // ImageMagick prefix or frame selection.
    auto bytes = readFileBytes(path);
    if (!bytes || bytes->empty()) return false;
    auto pixels = std::make_unique<Pixels>();
    const bool read = guarded([&] {
        pixels->picture.quiet(true);
        // A named coder is insisted on: content of another format fails to decode.
        if (coder) pixels->picture.magick(coder);
        pixels->picture.read(Magick::Blob(bytes->data(), bytes->size()));
    });
    if (!read || !pixels->picture.isValid() || pixels->picture.columns() == 0 || pixels->picture.rows() == 0)
        return false;
    pixels->picture.page(Magick::Geometry(0, 0, 0, 0));
    pixels->decodedAs = pixels->picture.magick();
    pixels_ = std::move(pixels);
    return true;
}

bool Image::loaded() const { return pixels_ != nullptr; }

int Image::width() const { return pixels_ ? static_cast<int>(pixels_->picture.columns()) : 0; }

int Image::height() const { return pixels_ ? static_cast<int>(pixels_->picture.rows()) : 0; }

int Image::pixel(int x, int y) const {
    if (!pixels_ || x < 0 || y < 0 || x >= width() || y >= height()) return 0;
    int colour = 0;
    guarded([&] {
        // The pixel itself, not pixelColor: that reads a colour table picture's index from
        // whatever row was fetched last.
        const MagickCore::PixelPacket* p = pixels_->picture.getConstPixels(x, y, 1, 1);
        if (!p) return;
        const auto byte = [](Magick::Quantum q) { return static_cast<int>(MagickCore::ScaleQuantumToChar(q)); };
        // ImageMagick 6 keeps opacity, not alpha: 0 is opaque.
        const int alpha = pixels_->picture.matte() ? 255 - byte(p->opacity) : 255;
        colour = argb(alpha, byte(p->red), byte(p->green), byte(p->blue));
    });
    return colour;
}

Image Image::crop(int left, int top, int right, int bottom) const {
    Image part;
    if (!pixels_) return part;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width());
    bottom = std::min(bottom, height());
    if (right <= left || bottom <= top) return part;
    auto pixels = std::make_unique<Pixels>();
    pixels->picture = pixels_->picture;
    pixels->decodedAs = pixels_->decodedAs;
    if (!guarded([&] {
            pixels->picture.crop(Magick::Geometry(right - left, bottom - top, left, top));
            pixels->picture.page(Magick::Geometry(0, 0, 0, 0));
        }))
        return part;
    part.pixels_ = std::move(pixels);
    return part;
}

bool Image::expand(int left, int top, int right, int bottom, ColourValue fill) {
    if (!pixels_ || left < 0 || top < 0 || right < 0 || bottom < 0) return false;
    Magick::Image canvas;
    const bool made = guarded([&] {
        canvas = Magick::Image(Magick::Geometry(width() + left + right, height() + top + bottom), magickColour(fill));
        canvas.matte(pixels_->picture.matte());
        // Copy, not draw over: the picture's own transparency stays as it is.
        canvas.composite(pixels_->picture, left, top, MagickCore::CopyCompositeOp);
    });
    if (!made) return false;
    pixels_->picture = canvas;
    pixels_->reducedBits = 0;
    return true;
}

void Image::setTransparentColour(ColourValue colour) {
    if (!pixels_ || !holdsColour(colour)) return;
    guarded([&] { pixels_->picture.transparent(magickColour(colour)); });
    pixels_->reducedBits = 0;
}

bool Image::holdsColour(ColourValue colour) const {
    // ImageMagick gives every picture it makes transparent an alpha channel, even when no
    // pixel changes; and a picture with one is written with it (a PNG a third larger and
    // slower to write). So the pixels are looked at first.
    using MagickCore::Quantum;  // QuantumRange names it bare
    const auto quantum = [](unsigned byte) {
        return static_cast<Magick::Quantum>(byte * (static_cast<double>(QuantumRange) / 255.0) + 0.5);
    };
    const Magick::Quantum red = quantum(colour & 0xFF);
    const Magick::Quantum green = quantum((colour >> 8) & 0xFF);
    const Magick::Quantum blue = quantum((colour >> 16) & 0xFF);
    bool found = false;
    const bool read = guarded([&] {
        const int w = width();
        for (int y = 0; y < height() && !found; ++y) {
            const MagickCore::PixelPacket* p = pixels_->picture.getConstPixels(0, y, w, 1);
            if (!p) throw std::runtime_error("pixels not readable");
            for (int x = 0; x < w && !found; ++x, ++p) found = p->red == red && p->green == green && p->blue == blue;
        }
    });
    return found || !read;
}

void Image::mirror() {
    if (pixels_) guarded([&] { pixels_->picture.flop(); });
}

void Image::flip() {
    if (pixels_) guarded([&] { pixels_->picture.flip(); });
}

bool Image::resample(int newWidth, int newHeight, int mode) {
    if (!pixels_ || newWidth < 1 || newHeight < 1) return false;
    if (mode != ResampleBilinear && mode != ResampleNearest && mode != ResampleBicubic) return false;
    Magick::Geometry size(newWidth, newHeight);
    size.aspect(true);  // exactly this size, the proportions not kept
    Magick::Image result = pixels_->picture;
    const bool done = guarded([&] {
        if (mode == ResampleNearest) {
            result.sample(size);
        } else {
            result.filterType(mode == ResampleBilinear ? MagickCore::TriangleFilter : MagickCore::CatromFilter);
            result.resize(size);
        }
    });
    if (!done) return false;
    pixels_->picture = result;
    pixels_->reducedBits = 0;
    return true;
}

int Image::bitsPerPixel() const {
    if (!pixels_) return 0;
    if (pixels_->reducedBits) return pixels_->reducedBits;
    const Magick::Image& picture = pixels_->picture;
    if (picture.classType() == MagickCore::PseudoClass) {
        const size_t entries = picture.colorMapSize();
        return entries <= 2 ? 1 : entries <= 16 ? 4 : 8;
    }
    return picture.matte() ? 32 : 24;
}

bool Image::reduceBits(int bits, bool errorDiffusion) {
    if (!pixels_) return false;
    Magick::Image result = pixels_->picture;
    bool done = false;
    if (bits == 1 || bits == 4 || bits == 8) {
        done = guarded([&] {
            result.quantizeColors(std::size_t{1} << bits);
            result.quantizeDither(errorDiffusion);
            if (errorDiffusion) result.quantizeDitherMethod(MagickCore::FloydSteinbergDitherMethod);
            result.quantize();
        });
    } else if (bits == 24 || bits == 32) {
        done = guarded([&] {
            result.type(bits == 24 ? MagickCore::TrueColorType : MagickCore::TrueColorMatteType);
            result.matte(bits == 32);
        });
    }
    if (!done) return false;
    pixels_->picture = result;
    pixels_->reducedBits = bits;
    return true;
}

bool Image::encode(const std::string& path, int format, FileSync sync) const {
    if (format == FormatWmf) return false;
    return encodeAs(coderOf(format), path, sync);
}

bool Image::encodeAsDecoded(const std::string& path, FileSync sync) const {
    return pixels_ && encodeAs(pixels_->decodedAs.c_str(), path, sync);
}

bool Image::encodeAs(const char* coder, const std::string& path, FileSync sync) const {
    if (!pixels_ || !coder || !*coder) return false;
    Magick::Blob blob;
    Magick::Image copy = pixels_->picture;
    if (!guarded([&] {
            copy.magick(coder);
            copy.write(&blob);
        }) ||
        blob.length() == 0)
        return false;
    return writeFileAtomic(path, std::string_view(static_cast<const char*>(blob.data()), blob.length()), nullptr,
                           sync);
}

void Image::free() { pixels_.reset(); }

}  // namespace qmr
