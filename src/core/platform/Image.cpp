// One picture in memory, decoded from and encoded to files by format number (ImageMagick inside).
#include "platform/Image.h"

#include <Magick++.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include "shared/Colour.h"
#include "shared/Files.h"
#include "shared/PictureHeader.h"
#include "shared/PictureLimits.h"

namespace qmr {

namespace {

// ImageMagick's coder name for each format number; WMF is read only.
constexpr std::array<const char*, 16> kCoders = {nullptr, "BMP", "GIF", "JPEG", "PNG",  "ICO", "TIFF", "TGA",
                                                 "PCX",   "WBMP", "WMF", "JP2", "J2C", "PGX", "PNM",  "SUN"};

const char* coderOf(int format) {
    return format > 0 && format < static_cast<int>(kCoders.size()) ? kCoders[format] : nullptr;
}

// Bytes one pixel takes in ImageMagick's pixel cache: the colour channels and a colour index.
constexpr std::int64_t kCacheBytesPerPixel = sizeof(MagickCore::PixelPacket) + sizeof(MagickCore::IndexPacket);
// The pixel cache ImageMagick may keep in memory: two of the largest pictures, as a
// conversion holds the picture and its changed copy at once.
constexpr std::int64_t kMemoryLimit = 2 * kMaxPicturePixels * kCacheBytesPerPixel;
// Beyond that it keeps pixels in files on disk, up to room for a few of them.
constexpr std::int64_t kDiskLimit = 4 * kMaxPicturePixels * kCacheBytesPerPixel;

// The program's resource limits as an ImageMagick policy file.
std::string ownPolicy() {
    auto rule = [](const char* name, std::int64_t value) {
        return std::string("  <policy domain=\"resource\" name=\"") + name + "\" value=\"" + std::to_string(value) +
               "\"/>\n";
    };
    return "<policymap>\n" + rule("width", kMaxPictureSide) + rule("height", kMaxPictureSide) +
           rule("area", kMaxPicturePixels) + rule("memory", kMemoryLimit) + rule("map", kMemoryLimit) +
           rule("disk", kDiskLimit) + "</policymap>\n";
}

// Starts ImageMagick with the program's own policy file first on its search path. Limits
// set through the API never exceed a policy's, and Debian's file sets them far below the
// picture budget (256 MiB of memory, 1 GiB of disk); for each limit the first file found
// counts, while the system file's other rules, such as the coders it forbids, still hold.
// The file lives in a private folder only while ImageMagick reads its configuration.
void initializeWithOwnPolicy() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qmr-magick-XXXXXX";
    const bool made = mkdtemp(folder.data()) != nullptr;
    const std::string policyFile = folder + "/policy.xml";
    const char* previousValue = std::getenv("MAGICK_CONFIGURE_PATH");
    const std::optional<std::string> previous =
        previousValue ? std::optional<std::string>(previousValue) : std::nullopt;
    if (made && writeFileAtomic(policyFile, ownPolicy(), nullptr, FileSync::Later)) {
        const std::string path = previous ? folder + ":" + *previous : folder;
        setenv("MAGICK_CONFIGURE_PATH", path.c_str(), 1);
    }
    Magick::InitializeMagick(nullptr);
    // Programs this one starts find ImageMagick's configuration as the user left it.
    if (previous) setenv("MAGICK_CONFIGURE_PATH", previous->c_str(), 1);
    else unsetenv("MAGICK_CONFIGURE_PATH");
    if (made) {
        std::remove(policyFile.c_str());
        rmdir(folder.c_str());
    }
}

// Sets ImageMagick's resource limits to the picture budget, once for the program, so
// that it refuses on its own whatever gets past the checks here. A policy file set up by
// the machine's administrator elsewhere than Debian's can still lower them; the messages
// below name the limits as they then are.
void startMagick() {
    static std::once_flag once;
    std::call_once(once, [] {
        initializeWithOwnPolicy();
        using Limits = Magick::ResourceLimits;
        Limits::width(kMaxPictureSide);
        Limits::height(kMaxPictureSide);
        Limits::area(kMaxPicturePixels);
        Limits::memory(kMemoryLimit);
        Limits::map(kMemoryLimit);
        Limits::disk(kDiskLimit);
    });
}

std::string mebibytes(MagickCore::MagickSizeType bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// Said of a limit the system policy lowered below the program's own.
constexpr const char* kPolicyNote = "本机 ImageMagick 的策略文件 policy.xml 所限";

// The largest side ImageMagick takes now, after the system policy.
std::int64_t magickSideLimit() {
    return static_cast<std::int64_t>(std::min(Magick::ResourceLimits::width(), Magick::ResourceLimits::height()));
}

// Why a picture of `width` x `height`, within the program's limits, is still beyond
// ImageMagick's as the system policy lowered them; "" when it is not.
std::string policySizeRefusal(std::int64_t width, std::int64_t height) {
    const std::int64_t side = magickSideLimit();
    if (width <= side && height <= side) return {};
    return "图片太大：" + std::to_string(width) + "×" + std::to_string(height) + "，图片库最大只能解码 " +
           std::to_string(side) + "×" + std::to_string(side) + "（" + kPolicyNote + "）";
}

// A picture ImageMagick refused for its side limit, its size unknown.
std::string sideLimitText() {
    const std::int64_t side = magickSideLimit();
    std::string text = "图片太大：宽或高超过 " + std::to_string(side) + "，最大 " + std::to_string(side) + "×" +
                       std::to_string(side);
    return side < kMaxPictureSide ? text + "（" + kPolicyNote + "）" : text;
}

constexpr std::string_view kOutOfResources = "图片库的资源不够";

// The memory and the disk ImageMagick may use for pixels, after the system policy, and
// whether that policy lowered them.
std::string memoryAndDiskText(bool& lowered) {
    const auto memory = Magick::ResourceLimits::memory();
    const auto disk = Magick::ResourceLimits::disk();
    lowered = memory < static_cast<MagickCore::MagickSizeType>(kMemoryLimit) ||
              disk < static_cast<MagickCore::MagickSizeType>(kDiskLimit);
    return "内存 " + mebibytes(memory) + " 和磁盘缓存 " + mebibytes(disk);
}

// ImageMagick ran out of the memory and disk it may use for pixels.
std::string resourcesText() {
    bool lowered = false;
    std::string text = std::string(kOutOfResources) + "：可用的" + memoryAndDiskText(lowered) + " 已用完";
    return lowered ? text + "（" + kPolicyNote + "）" : text;
}

// `reason` for a failure ImageMagick did not put down to its resources, with its limits
// named when a picture of `pixels` pixels may well have needed more: reading or writing
// one holds about two copies of its pixel cache at once, and some coders report running
// out of room only as a failure of their own.
std::string withLimitsNamed(std::string reason, std::int64_t pixels) {
    const auto need = static_cast<MagickCore::MagickSizeType>(pixels) * 2 * kCacheBytesPerPixel;
    if (outOfPictureResources(reason) ||
        need <= std::max(Magick::ResourceLimits::memory(), Magick::ResourceLimits::disk()))
        return reason;
    bool lowered = false;
    const std::string limits = memoryAndDiskText(lowered);
    return reason + "（这张图片可能超出了图片库可用的" + limits + (lowered ? std::string("，") + kPolicyNote : "") +
           "）";
}

// ImageMagick's own words for a failure, without the program name before them and the
// place in its source after them.
std::string magickWords(const std::exception& failure) {
    std::string text = failure.what();
    if (const std::size_t colon = text.find(": "); colon != std::string::npos) text.erase(0, colon + 2);
    if (const std::size_t at = text.find(" @ "); at != std::string::npos) text.erase(at);
    // The name of the file read from memory, which is empty.
    if (text.ends_with(" `'")) text.erase(text.size() - 3);
    return text;
}

// The reason for a failed ImageMagick step, in words the user can read; `step` says what
// was being done ("无法解码").
std::string failureText(const std::exception& failure, const char* step) {
    if (dynamic_cast<const Magick::ErrorResourceLimit*>(&failure) ||
        std::strstr(failure.what(), "cache resources exhausted"))
        return resourcesText();
    if (std::strstr(failure.what(), "width or height exceeds limit")) return sideLimitText();
    return std::string(step) + "：" + magickWords(failure);
}

Magick::Color magickColour(ColourValue colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    return Magick::Color(text);
}

// Runs `work` on the picture; ImageMagick reports both faults and mere warnings by
// throwing, and a warning leaves a usable result. On a fault `error`, when given,
// receives its reason as `failureText` words it.
template <typename Work>
bool guarded(Work&& work, std::string* error = nullptr, const char* step = "图片处理失败") {
    try {
        work();
        return true;
    } catch (const Magick::Warning&) {
        return true;
    } catch (const std::exception& failure) {
        if (error) *error = failureText(failure, step);
        return false;
    }
}

bool fail(std::string* error, std::string reason) {
    if (error) *error = std::move(reason);
    return false;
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

bool Image::decode(const std::string& path, int format, std::string* error) {
    pixels_.reset();
    const char* coder = coderOf(format);
    if (format != FormatNone && !coder) return fail(error, "未知的图片格式编号 " + std::to_string(format));
    // Read the bytes ourselves so that no character in the path is taken as an
    // ImageMagick prefix or frame selection.
    std::string reason;
    auto bytes = readFileBytes(path, &reason);
    if (!bytes) return fail(error, "无法读取：" + reason);
    if (bytes->empty()) return fail(error, "文件是空的");
    // The game's header reader first: it tells the size of pictures whose header
    // ImageMagick refuses without saying why (a PNG beyond its side limit, for one). Only
    // the first picture counts, as only that one is decoded.
    {
        MemoryPictureBytes view(*bytes);
        const PictureHeader declared = readPictureHeader(view);
        if (declared.oversized && !pictureSizeAllowed(declared.width, declared.height))
            return fail(error, pictureTooLargeMessage(declared.width, declared.height));
    }
    const Magick::Blob blob(bytes->data(), bytes->size());
    bytes.reset();
    // Only the first picture of the file is read, and its size from the header before
    // any pixel: a few bytes may claim a picture that would take all memory.
    const auto prepare = [coder](Magick::Image& picture) {
        picture.quiet(true);
        picture.subImage(0);
        picture.subRange(1);
        // A named coder is insisted on: content of another format fails to decode.
        if (coder) picture.magick(coder);
    };
    Magick::Image header;
    std::string why;
    if (!guarded([&] { prepare(header); header.ping(blob); }, &why, "无法解码")) {
        // Reading a header takes no pixel memory: running out of it there means the header
        // claims a picture beyond the library's limits.
        return fail(error, outOfPictureResources(why) ? sideLimitText() : why);
    }
    const std::int64_t width = header.columns(), height = header.rows();
    // ImageMagick gives no reason for a header it could not take, its size limits included.
    if (width == 0 || height == 0)
        return fail(error, "无法解码：图片库读不出文件头（图片已损坏，或者宽或高超过 " +
                               std::to_string(magickSideLimit()) + "）");
    if (!pictureSizeAllowed(width, height)) return fail(error, pictureTooLargeMessage(width, height));
    if (std::string refusal = policySizeRefusal(width, height); !refusal.empty()) return fail(error, refusal);

    auto pixels = std::make_unique<Pixels>();
    if (!guarded([&] { prepare(pixels->picture); pixels->picture.read(blob); }, &why, "无法解码"))
        return fail(error, withLimitsNamed(why, width * height));
    if (!pixels->picture.isValid() || pixels->picture.columns() == 0 || pixels->picture.rows() == 0)
        return fail(error, withLimitsNamed("无法解码：文件中没有可读的图片", width * height));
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

Image Image::crop(int left, int top, int right, int bottom, std::string* error) const {
    Image part;
    if (!pixels_) {
        fail(error, "没有图片");
        return part;
    }
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width());
    bottom = std::min(bottom, height());
    if (right <= left || bottom <= top) {
        fail(error, "要裁出的部分不在图片里");
        return part;
    }
    auto pixels = std::make_unique<Pixels>();
    pixels->picture = pixels_->picture;
    pixels->decodedAs = pixels_->decodedAs;
    if (!guarded(
            [&] {
                pixels->picture.crop(Magick::Geometry(right - left, bottom - top, left, top));
                pixels->picture.page(Magick::Geometry(0, 0, 0, 0));
            },
            error))
        return part;
    part.pixels_ = std::move(pixels);
    return part;
}

bool Image::expand(int left, int top, int right, int bottom, ColourValue fill, std::string* error) {
    if (!pixels_) return fail(error, "没有图片");
    if (left < 0 || top < 0 || right < 0 || bottom < 0) return fail(error, "扩展的像素数不能是负数");
    const std::int64_t newWidth = std::int64_t{width()} + left + right;
    const std::int64_t newHeight = std::int64_t{height()} + top + bottom;
    if (!pictureSizeAllowed(newWidth, newHeight)) return fail(error, pictureTooLargeMessage(newWidth, newHeight));
    Magick::Image canvas;
    const bool made = guarded(
        [&] {
            canvas = Magick::Image(Magick::Geometry(newWidth, newHeight), magickColour(fill));
            canvas.matte(pixels_->picture.matte());
            // Copy, not draw over: the picture's own transparency stays as it is.
            canvas.composite(pixels_->picture, left, top, MagickCore::CopyCompositeOp);
        },
        error);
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

bool Image::mirror(std::string* error) {
    if (!pixels_) return fail(error, "没有图片");
    return guarded([&] { pixels_->picture.flop(); }, error);
}

bool Image::flip(std::string* error) {
    if (!pixels_) return fail(error, "没有图片");
    return guarded([&] { pixels_->picture.flip(); }, error);
}

bool Image::resample(int newWidth, int newHeight, int mode, std::string* error) {
    if (!pixels_) return fail(error, "没有图片");
    if (mode != ResampleBilinear && mode != ResampleNearest && mode != ResampleBicubic)
        return fail(error, "未知的缩放方式");
    if (newWidth < 1 || newHeight < 1) return fail(error, "新的宽和高至少是 1");
    if (!pictureSizeAllowed(newWidth, newHeight)) return fail(error, pictureTooLargeMessage(newWidth, newHeight));
    // The same size would only cost a copy of every pixel.
    if (newWidth == width() && newHeight == height()) return true;
    Magick::Geometry size(newWidth, newHeight);
    size.aspect(true);  // exactly this size, the proportions not kept
    Magick::Image result = pixels_->picture;
    const bool done = guarded(
        [&] {
            if (mode == ResampleNearest) {
                result.sample(size);
            } else {
                result.filterType(mode == ResampleBilinear ? MagickCore::TriangleFilter : MagickCore::CatromFilter);
                result.resize(size);
            }
        },
        error);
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

bool Image::reduceBits(int bits, bool errorDiffusion, std::string* error) {
    if (!pixels_) return fail(error, "没有图片");
    Magick::Image result = pixels_->picture;
    bool done = false;
    if (bits == 1 || bits == 4 || bits == 8) {
        done = guarded(
            [&] {
                result.quantizeColors(std::size_t{1} << bits);
                result.quantizeDither(errorDiffusion);
                if (errorDiffusion) result.quantizeDitherMethod(MagickCore::FloydSteinbergDitherMethod);
                result.quantize();
            },
            error);
    } else if (bits == 24 || bits == 32) {
        done = guarded(
            [&] {
                result.type(bits == 24 ? MagickCore::TrueColorType : MagickCore::TrueColorMatteType);
                result.matte(bits == 32);
            },
            error);
    } else {
        return fail(error, "不支持的颜色位数 " + std::to_string(bits));
    }
    if (!done) return false;
    pixels_->picture = result;
    pixels_->reducedBits = bits;
    return true;
}

bool Image::encode(const std::string& path, int format, FileSync sync, std::string* error) const {
    if (format == FormatWmf) return fail(error, "WMF 格式只能读取，不能写出");
    return encodeAs(coderOf(format), path, sync, error);
}

bool Image::encodeAsDecoded(const std::string& path, FileSync sync, std::string* error) const {
    if (!pixels_) return fail(error, "没有图片");
    return encodeAs(pixels_->decodedAs.c_str(), path, sync, error);
}

bool Image::encodeAs(const char* coder, const std::string& path, FileSync sync, std::string* error) const {
    if (!pixels_) return fail(error, "没有图片");
    if (!coder || !*coder) return fail(error, "未知的图片格式");
    Magick::Blob blob;
    Magick::Image copy = pixels_->picture;
    std::string why;
    if (!guarded(
            [&] {
                copy.magick(coder);
                copy.write(&blob);
            },
            &why, "无法编码"))
        return fail(error, withLimitsNamed(why, std::int64_t{width()} * height()));
    if (blob.length() == 0) return fail(error, std::string("无法编码：") + coder + " 格式不能写出");
    std::string reason;
    if (!writeFileAtomic(path, std::string_view(static_cast<const char*>(blob.data()), blob.length()), &reason, sync))
        return fail(error, "无法写入：" + reason);
    return true;
}

void Image::free() { pixels_.reset(); }

bool outOfPictureResources(std::string_view reason) { return reason.starts_with(kOutOfResources); }

}  // namespace qmr
