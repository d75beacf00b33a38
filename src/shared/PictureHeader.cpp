// Picture headers, format by format.
#include "shared/PictureHeader.h"

#include <sys/types.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "shared/PictureLimits.h"

namespace qmr {

const char* pictureFormatName(PictureFormat format) {
    switch (format) {
        case PictureFormat::Unknown: return "";
        case PictureFormat::Png: return "PNG";
        case PictureFormat::Jpeg: return "JPEG";
        case PictureFormat::Gif: return "GIF";
        case PictureFormat::Bmp: return "BMP";
        case PictureFormat::Tga: return "TGA";
        case PictureFormat::Ico: return "ICO";
        case PictureFormat::Cur: return "CUR";
        case PictureFormat::Pcx: return "PCX";
        case PictureFormat::Pnm: return "PNM";
        case PictureFormat::Qoi: return "QOI";
        case PictureFormat::Webp: return "WebP";
        case PictureFormat::Tiff: return "TIFF";
        case PictureFormat::Lbm: return "LBM";
        case PictureFormat::Xcf: return "XCF";
        case PictureFormat::Xpm: return "XPM";
        case PictureFormat::Xv: return "XV";
        case PictureFormat::Svg: return "SVG";
    }
    return "";
}

std::size_t MemoryPictureBytes::read(std::uint64_t offset, char* buffer, std::size_t length) {
    if (offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(length, bytes_.size() - offset);
    std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

std::size_t FilePictureBytes::read(std::uint64_t offset, char* buffer, std::size_t length) {
    if (offset > static_cast<std::uint64_t>(INT64_MAX) || ::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, length, file_);
}

namespace {

/// Reads a picture through a window of its bytes kept in memory, so that walking it a few
/// bytes at a time stays cheap.
class Reader {
public:
    explicit Reader(PictureBytes& bytes) : bytes_(bytes) {}

    /// The `length` bytes at `offset`, or nullptr when the picture ends before them.
    const unsigned char* get(std::uint64_t offset, std::size_t length) {
        if (offset < start_ || offset - start_ + length > window_.size()) {
            window_.resize(std::max<std::size_t>(length, kWindow));
            window_.resize(bytes_.read(offset, window_.data(), window_.size()));
            start_ = offset;
        }
        if (offset - start_ + length > window_.size()) return nullptr;
        return reinterpret_cast<const unsigned char*>(window_.data()) + (offset - start_);
    }
    /// A whole number of `size` bytes at `offset`, little- or big-endian.
    std::optional<std::uint64_t> number(std::uint64_t offset, int size, bool bigEndian) {
        const unsigned char* p = get(offset, static_cast<std::size_t>(size));
        if (!p) return std::nullopt;
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) value |= std::uint64_t{p[bigEndian ? size - 1 - i : i]} << (8 * i);
        return value;
    }
    std::optional<std::uint64_t> le(std::uint64_t offset, int size) { return number(offset, size, false); }
    std::optional<std::uint64_t> be(std::uint64_t offset, int size) { return number(offset, size, true); }
    /// Whether the bytes at `offset` are `text`.
    bool is(std::uint64_t offset, std::string_view text) {
        const unsigned char* p = get(offset, text.size());
        return p && std::memcmp(p, text.data(), text.size()) == 0;
    }
    /// Up to `length` bytes from `offset` (fewer at the end).
    std::string_view some(std::uint64_t offset, std::size_t length) {
        if (!get(offset, length) && (offset < start_ || offset - start_ > window_.size())) return {};
        const std::size_t from = static_cast<std::size_t>(offset - start_);
        return std::string_view(window_).substr(from, length);
    }

private:
    static constexpr std::size_t kWindow = 64 * 1024;
    PictureBytes& bytes_;
    std::uint64_t start_ = 0;
    std::string window_;
};

/// The header being made: the format, the picture's own size and the first reason to refuse it.
struct Result {
    PictureHeader header;
    bool sized = false;

    explicit Result(PictureFormat format) { header.format = format; }
    bool refused() const { return !header.refusal.empty(); }
    /// Checks one size the picture declares (the first is the picture's own); false once refused.
    bool size(std::int64_t width, std::int64_t height) {
        if (refused()) return false;
        if (!sized) {
            header.width = width;
            header.height = height;
            sized = true;
        }
        if (width < 1 || height < 1)
            header.refusal = "图片的宽或高不是正数：" + std::to_string(width) + "×" + std::to_string(height);
        else if (!pictureSizeAllowed(width, height)) {
            header.refusal = pictureTooLargeMessage(width, height);
            header.oversized = true;
        }
        return !refused();
    }
    /// Refuses the picture as cut short or damaged; returns the header.
    PictureHeader damaged() {
        if (!refused()) header.refusal = std::string("图片文件不完整或已损坏（") + pictureFormatName(header.format) + "）";
        return header;
    }
    PictureHeader done() {
        if (!sized) return damaged();
        return header;
    }
};

PictureHeader png(Reader& r, PictureFormat format = PictureFormat::Png, std::uint64_t at = 0) {
    Result result(format);
    const auto width = r.be(at + 16, 4), height = r.be(at + 20, 4);
    if (!r.is(at + 12, "IHDR") || !width || !height) return result.damaged();
    result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
    return result.done();
}

PictureHeader jpeg(Reader& r) {
    Result result(PictureFormat::Jpeg);
    std::uint64_t at = 2;
    for (;;) {
        // Bytes between segments are skipped as the decoder skips them; fill bytes come before a marker.
        const unsigned char* p = r.get(at, 1);
        if (!p) return result.damaged();
        if (*p != 0xFF) {
            ++at;
            continue;
        }
        const unsigned char* marker = r.get(at + 1, 1);
        if (!marker) return result.damaged();
        if (*marker == 0xFF) {
            ++at;
            continue;
        }
        at += 2;
        const unsigned m = *marker;
        if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7)) continue;  // no length
        if (m == 0xD9 || m == 0xDA) return result.damaged();  // the image ends, or its data begins, before a frame
        const auto length = r.be(at, 2);
        if (!length || *length < 2) return result.damaged();
        // Start of frame, baseline, extended, progressive or lossless, Huffman or arithmetic.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            const auto height = r.be(at + 3, 2), width = r.be(at + 5, 2);
            if (!height || !width) return result.damaged();
            result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
            return result.done();
        }
        at += *length;
    }
}

/// The sub-blocks of a GIF block, from `at`; false when they run past the end.
bool skipSubBlocks(Reader& r, std::uint64_t& at) {
    for (;;) {
        const auto length = r.le(at, 1);
        if (!length) return false;
        at += 1 + *length;
        if (*length == 0) return true;
    }
}

PictureHeader gif(Reader& r) {
    Result result(PictureFormat::Gif);
    const auto width = r.le(6, 2), height = r.le(8, 2), flags = r.le(10, 1);
    if (!width || !height || !flags) return result.damaged();
    if (!result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height))) return result.header;
    std::uint64_t at = 13;
    if (*flags & 0x80) at += 3u << ((*flags & 7) + 1);
    bool frames = false;
    for (;;) {
        const auto block = r.le(at, 1);
        // A picture cut short after its first frame still shows that frame.
        if (!block) return frames ? result.done() : result.damaged();
        if (*block == 0x3B) return frames ? result.done() : result.damaged();
        if (*block == 0x21) {
            at += 2;
            if (!skipSubBlocks(r, at)) return frames ? result.done() : result.damaged();
            continue;
        }
        if (*block != 0x2C) return frames ? result.done() : result.damaged();
        const auto frameWidth = r.le(at + 5, 2), frameHeight = r.le(at + 7, 2), frameFlags = r.le(at + 9, 1);
        if (!frameWidth || !frameHeight || !frameFlags) return frames ? result.done() : result.damaged();
        if (!result.size(static_cast<std::int64_t>(*frameWidth), static_cast<std::int64_t>(*frameHeight)))
            return result.header;
        frames = true;
        at += 10;
        if (*frameFlags & 0x80) at += 3u << ((*frameFlags & 7) + 1);
        at += 1;  // the LZW code size
        if (!skipSubBlocks(r, at)) return result.done();
    }
}

PictureHeader bmp(Reader& r) {
    Result result(PictureFormat::Bmp);
    const auto headerSize = r.le(14, 4);
    if (!headerSize) return result.damaged();
    if (*headerSize == 12) {  // OS/2 1.x: unsigned 16-bit sides
        const auto width = r.le(18, 2), height = r.le(20, 2);
        if (!width || !height) return result.damaged();
        result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
        return result.done();
    }
    if (*headerSize < 16) return result.damaged();
    const auto width = r.le(18, 4), height = r.le(22, 4);
    if (!width || !height) return result.damaged();
    // Signed: a negative height stores the rows top down.
    const auto side = [](std::uint64_t v) { return static_cast<std::int64_t>(static_cast<std::int32_t>(v)); };
    result.size(side(*width), std::llabs(side(*height)));
    return result.done();
}

/// Whether the 18 bytes at 0 read as a TGA header.
bool isTga(Reader& r) {
    const unsigned char* h = r.get(0, 18);
    if (!h) return false;
    const unsigned colourMap = h[1], type = h[2], depth = h[16];
    const bool mapped = type == 1 || type == 9;
    const bool knownType = mapped || type == 2 || type == 3 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    return colourMap <= 1 && knownType && knownDepth && (!mapped || colourMap == 1);
}

PictureHeader tga(Reader& r) {
    Result result(PictureFormat::Tga);
    const auto width = r.le(12, 2), height = r.le(14, 2);
    if (!width || !height) return result.damaged();
    result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
    return result.done();
}

PictureHeader icon(Reader& r, PictureFormat format) {
    Result result(format);
    const auto count = r.le(4, 2);
    if (!count) return result.damaged();
    // Every image is checked: the decoder picks one by its colours, and its own header gives the size.
    for (std::uint64_t i = 0; i < *count; ++i) {
        const auto offset = r.le(6 + 16 * i + 12, 4);
        if (!offset) return result.damaged();
        if (r.is(*offset, "\x89PNG")) {
            PictureHeader image = png(r, format, *offset);
            if (!image.refusal.empty()) return image;
            result.size(image.width, image.height);
            continue;
        }
        const auto width = r.le(*offset + 4, 4), height = r.le(*offset + 8, 4);
        if (!width || !height) return result.damaged();
        // The height counts the mask below the picture too; both are checked.
        const auto side = [](std::uint64_t v) { return static_cast<std::int64_t>(static_cast<std::int32_t>(v)); };
        const std::int64_t w = side(*width), h = std::llabs(side(*height));
        if (!result.size(w, h / 2) || !result.size(w, h)) return result.header;
    }
    return result.done();
}

PictureHeader pcx(Reader& r) {
    Result result(PictureFormat::Pcx);
    const auto xMin = r.le(4, 2), yMin = r.le(6, 2), xMax = r.le(8, 2), yMax = r.le(10, 2);
    if (!xMin || !yMin || !xMax || !yMax) return result.damaged();
    result.size(static_cast<std::int64_t>(*xMax) - static_cast<std::int64_t>(*xMin) + 1,
                static_cast<std::int64_t>(*yMax) - static_cast<std::int64_t>(*yMin) + 1);
    return result.done();
}

/// Reads a decimal number of a text header from `at` after white space and "#" comments, as
/// the PNM and XV readers take it; nullopt when none comes. Overlong numbers count as too large.
std::optional<std::int64_t> headerNumber(Reader& r, std::uint64_t& at) {
    for (;;) {
        const unsigned char* p = r.get(at, 1);
        if (!p) return std::nullopt;
        if (*p == '#') {
            while ((p = r.get(at, 1)) && *p != '\n' && *p != '\r') ++at;
            continue;
        }
        if (!std::isspace(*p)) break;
        ++at;
    }
    std::int64_t value = 0;
    int digits = 0;
    for (const unsigned char* p; (p = r.get(at, 1)) && std::isdigit(*p); ++at, ++digits)
        if (value < (std::int64_t{1} << 40)) value = value * 10 + (*p - '0');
    if (digits == 0) return std::nullopt;
    return value;
}

PictureHeader pnm(Reader& r) {
    Result result(PictureFormat::Pnm);
    std::uint64_t at = 2;
    const auto width = headerNumber(r, at);
    const auto height = width ? headerNumber(r, at) : std::nullopt;
    if (!width || !height) return result.damaged();
    result.size(*width, *height);
    return result.done();
}

PictureHeader xv(Reader& r) {
    Result result(PictureFormat::Xv);
    // As the decoder reads it: lines after the first until "#END_OF_COMMENTS", whose next line
    // gives the sides; "#BUILTIN:" means there are no pixels.
    std::uint64_t at = 0;
    auto nextLine = [&]() -> std::optional<std::string> {
        std::string line;
        for (const unsigned char* p; (p = r.get(at, 1)); ++at) {
            if (*p == '\n') {
                ++at;
                return line;
            }
            if (line.size() < 1024) line += static_cast<char>(*p);
        }
        return std::nullopt;
    };
    nextLine();
    for (int n = 0; n < 100000; ++n) {
        const auto line = nextLine();
        if (!line || line->starts_with("#BUILTIN:")) break;
        if (!line->starts_with("#END_OF_COMMENTS")) continue;
        const auto sides = nextLine();
        long long width = 0, height = 0;
        if (!sides || std::sscanf(sides->c_str(), "%lld %lld", &width, &height) != 2) break;
        result.size(width, height);
        return result.done();
    }
    return result.damaged();
}

PictureHeader qoi(Reader& r) {
    Result result(PictureFormat::Qoi);
    const auto width = r.be(4, 4), height = r.be(8, 4);
    if (!width || !height) return result.damaged();
    result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
    return result.done();
}

PictureHeader webp(Reader& r) {
    Result result(PictureFormat::Webp);
    std::optional<std::uint64_t> width, height;
    if (r.is(12, "VP8X")) {  // extended: the canvas
        width = r.le(24, 3);
        height = r.le(27, 3);
        if (width && height) {
            ++*width;
            ++*height;
        }
    } else if (r.is(12, "VP8L")) {  // lossless: 14 bits each, less one
        const auto bits = r.le(21, 4);
        if (r.is(20, "\x2F") && bits) {
            width = (*bits & 0x3FFF) + 1;
            height = ((*bits >> 14) & 0x3FFF) + 1;
        }
    } else if (r.is(12, "VP8 ")) {  // lossy: after the frame tag and its start code
        if (r.is(23, "\x9D\x01\x2A")) {
            width = r.le(26, 2);
            height = r.le(28, 2);
            if (width && height) {
                *width &= 0x3FFF;
                *height &= 0x3FFF;
            }
        }
    }
    if (!width || !height) return result.damaged();
    result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
    return result.done();
}

PictureHeader tiff(Reader& r) {
    Result result(PictureFormat::Tiff);
    const bool big = r.is(0, "MM");
    const auto directory = r.number(4, 4, big);
    const auto entries = directory ? r.number(*directory, 2, big) : std::nullopt;
    if (!entries) return result.damaged();
    // The decoder reads the first directory: its width and length tags give the size.
    std::optional<std::uint64_t> width, height;
    for (std::uint64_t i = 0; i < *entries; ++i) {
        const std::uint64_t entry = *directory + 2 + 12 * i;
        const auto tag = r.number(entry, 2, big), type = r.number(entry + 2, 2, big);
        if (!tag || !type) return result.damaged();
        if (*tag != 256 && *tag != 257) continue;
        // SHORT or LONG, held in the entry itself.
        const auto value = *type == 3 ? r.number(entry + 8, 2, big) : *type == 4 ? r.number(entry + 8, 4, big)
                                                                                 : std::nullopt;
        if (!value) return result.damaged();
        // A tag given twice: the larger counts.
        auto& side = *tag == 256 ? width : height;
        side = std::max(side.value_or(0), *value);
    }
    if (!width || !height) return result.damaged();
    result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height));
    return result.done();
}

PictureHeader lbm(Reader& r) {
    Result result(PictureFormat::Lbm);
    const auto formSize = r.be(4, 4);
    if (!formSize) return result.damaged();
    // The decoder takes the last bitmap header before the body: every one is checked.
    for (std::uint64_t at = 12;; ) {
        const auto size = r.be(at + 4, 4);
        if (!size) return result.damaged();
        if (r.is(at, "BODY")) return result.done();
        if (r.is(at, "BMHD")) {
            const auto width = r.be(at + 8, 2), height = r.be(at + 10, 2);
            if (!width || !height) return result.damaged();
            // The decoder rounds the width up to a whole number of 16-pixel words.
            if (!result.size(static_cast<std::int64_t>((*width + 15) & ~std::uint64_t{15}),
                             static_cast<std::int64_t>(*height)))
                return result.header;
        }
        at += 8 + *size + (*size & 1);
    }
}

/// Skips the property list of an XCF item from `at` up to and past its end mark.
bool skipXcfProperties(Reader& r, std::uint64_t& at) {
    for (int n = 0; n < 100000; ++n) {
        const auto type = r.be(at, 4), length = r.be(at + 4, 4);
        if (!type || !length) return false;
        at += 8 + *length;
        if (*type == 0) return true;
    }
    return false;
}

PictureHeader xcf(Reader& r) {
    Result result(PictureFormat::Xcf);
    // "gimp xcf file" is version 0, "gimp xcf v011" version 11.
    const std::string_view name = r.some(9, 4);
    int version = -1;
    if (name == "file")
        version = 0;
    else if (name.size() == 4 && name[0] == 'v')
        version = std::atoi(std::string(name.substr(1)).c_str());
    const auto width = r.be(14, 4), height = r.be(18, 4);
    if (version < 0 || !width || !height) return result.damaged();
    if (!result.size(static_cast<std::int64_t>(*width), static_cast<std::int64_t>(*height))) return result.header;
    std::uint64_t at = 26 + (version >= 4 ? 4 : 0);  // after the base type, and the precision
    if (!skipXcfProperties(r, at)) return result.damaged();
    const int pointer = version >= 11 ? 8 : 4;
    // Each layer has a picture of its own size, and so has the pixel hierarchy under it.
    for (int n = 0; n < 100000; ++n, at += pointer) {
        const auto layer = r.be(at, pointer);
        if (!layer) return result.damaged();
        if (*layer == 0) return result.done();
        const auto layerWidth = r.be(*layer, 4), layerHeight = r.be(*layer + 4, 4), nameLength = r.be(*layer + 12, 4);
        if (!layerWidth || !layerHeight || !nameLength) return result.damaged();
        if (!result.size(static_cast<std::int64_t>(*layerWidth), static_cast<std::int64_t>(*layerHeight)))
            return result.header;
        std::uint64_t properties = *layer + 16 + *nameLength;
        if (!skipXcfProperties(r, properties)) return result.damaged();
        const auto hierarchy = r.be(properties, pointer);
        const auto hierarchyWidth = hierarchy ? r.be(*hierarchy, 4) : std::nullopt;
        const auto hierarchyHeight = hierarchy ? r.be(*hierarchy + 4, 4) : std::nullopt;
        if (!hierarchyWidth || !hierarchyHeight) return result.damaged();
        if (!result.size(static_cast<std::int64_t>(*hierarchyWidth), static_cast<std::int64_t>(*hierarchyHeight)))
            return result.header;
    }
    return result.damaged();
}

PictureHeader xpm(Reader& r) {
    Result result(PictureFormat::Xpm);
    // The first string holds "width height colours characters-per-pixel".
    const std::string_view head = r.some(0, 64 * 1024);
    const std::size_t quote = head.find('"');
    if (quote == std::string_view::npos) return result.damaged();
    std::uint64_t at = quote + 1;
    const auto width = headerNumber(r, at);
    const auto height = width ? headerNumber(r, at) : std::nullopt;
    const auto colours = height ? headerNumber(r, at) : std::nullopt;
    const auto perPixel = colours ? headerNumber(r, at) : std::nullopt;
    // The decoder keeps colours x characters of names: a count far beyond any picture's is damage.
    if (!perPixel || *colours < 1 || *colours > (1 << 24) || *perPixel < 1 || *perPixel > 16) return result.damaged();
    result.size(*width, *height);
    return result.done();
}

/// A length of an SVG attribute in pixels, as the decoder takes it at 96 dots an inch;
/// nullopt for a percentage, a unit that depends on the text, or no number.
std::optional<double> svgLength(std::string_view value) {
    const std::string text(value);
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || !std::isfinite(number)) return std::nullopt;
    std::string unit(end);
    unit.erase(std::remove_if(unit.begin(), unit.end(), [](unsigned char c) { return std::isspace(c); }), unit.end());
    if (unit.empty() || unit == "px") return number;
    if (unit == "pt") return number * 96 / 72;
    if (unit == "pc") return number * 16;
    if (unit == "mm") return number * 96 / 25.4;
    if (unit == "cm") return number * 96 / 2.54;
    if (unit == "in") return number * 96;
    return std::nullopt;
}

/// The value of attribute `name` within the tag text `tag`, or nullopt.
std::optional<std::string_view> svgAttribute(std::string_view tag, std::string_view name) {
    for (std::size_t at = tag.find(name); at != std::string_view::npos; at = tag.find(name, at + 1)) {
        if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
        std::size_t i = at + name.size();
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
        if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
        const std::size_t close = tag.find(tag[i], i + 1);
        if (close == std::string_view::npos) return std::nullopt;
        return tag.substr(i + 1, close - i - 1);
    }
    return std::nullopt;
}

PictureHeader svg(Reader& r) {
    Result result(PictureFormat::Svg);
    const std::string_view head = r.some(0, 64 * 1024);
    std::size_t start = head.find("<svg");
    while (start != std::string_view::npos && start + 4 < head.size() &&
           !std::isspace(static_cast<unsigned char>(head[start + 4])) && head[start + 4] != '>')
        start = head.find("<svg", start + 1);
    const std::size_t end = start == std::string_view::npos ? start : head.find('>', start);
    if (end == std::string_view::npos) return result.damaged();
    const std::string_view tag = head.substr(start, end - start);
    std::optional<double> width, height, boxWidth, boxHeight;
    if (const auto w = svgAttribute(tag, "width")) width = svgLength(*w);
    if (const auto h = svgAttribute(tag, "height")) height = svgLength(*h);
    if (const auto box = svgAttribute(tag, "viewBox")) {
        std::string numbers(*box);
        std::replace(numbers.begin(), numbers.end(), ',', ' ');
        double x = 0, y = 0, w = 0, h = 0;
        if (std::sscanf(numbers.c_str(), "%lf %lf %lf %lf", &x, &y, &w, &h) == 4 && w > 0 && h > 0) {
            boxWidth = w;
            boxHeight = h;
        }
    }
    // A side that is not given follows the viewBox, keeping its proportions.
    if (width && !height && boxWidth) height = *width * *boxHeight / *boxWidth;
    if (height && !width && boxWidth) width = *height * *boxWidth / *boxHeight;
    if (!width && !height && boxWidth) {
        width = boxWidth;
        height = boxHeight;
    }
    if (!width || !height) {
        result.header.refusal = "无法确定 SVG 图片的大小（没有 width 和 height，也没有 viewBox）";
        return result.header;
    }
    // Sides as the decoder rounds them up, kept within what the checks can count.
    const auto side = [](double v) { return static_cast<std::int64_t>(std::ceil(std::clamp(v, -1.0, 1e12))); };
    result.size(side(*width), side(*height));
    return result.done();
}

}  // namespace

PictureHeader readPictureHeader(PictureBytes& bytes) {
    Reader r(bytes);
    // In SDL_image's order, each by the mark it looks for.
    const auto first16 = r.le(0, 2), second16 = r.le(2, 2), third16 = r.le(4, 2);
    if (first16 && second16 && third16 && *first16 == 0 && *third16 != 0 && (*second16 == 1 || *second16 == 2))
        return icon(r, *second16 == 2 ? PictureFormat::Cur : PictureFormat::Ico);
    if (r.is(0, "BM")) return bmp(r);
    if (r.is(0, "GIF87a") || r.is(0, "GIF89a")) return gif(r);
    if (r.is(0, "\xFF\xD8")) return jpeg(r);
    if (r.is(0, "FORM") && (r.is(8, "ILBM") || r.is(8, "PBM "))) return lbm(r);
    if (const unsigned char* p = r.get(0, 3); p && p[0] == 0x0A && p[1] <= 5 && p[2] <= 1) return pcx(r);
    if (r.is(0, "\x89PNG")) return png(r);
    if (const unsigned char* p = r.get(0, 2); p && p[0] == 'P' && p[1] >= '1' && p[1] <= '6') return pnm(r);
    if (r.some(0, 4096).find("<svg") != std::string_view::npos) return svg(r);
    if (r.is(0, std::string_view("II*\0", 4)) || r.is(0, std::string_view("MM\0*", 4))) return tiff(r);
    if (r.is(0, "gimp xcf ")) return xcf(r);
    if (r.is(0, "/* XPM */")) return xpm(r);
    if (r.is(0, "P7 332")) return xv(r);
    if (r.is(0, "RIFF") && r.is(8, "WEBPVP8")) return webp(r);
    if (r.is(0, "qoif")) return qoi(r);
    if (isTga(r)) return tga(r);
    PictureHeader unknown;
    unknown.refusal = r.get(0, 1) ? "不是可以识别的图片格式" : "图片文件是空的";
    return unknown;
}

}  // namespace qmr
