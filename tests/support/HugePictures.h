// Picture files of a few bytes whose headers claim sizes that would take gigabytes to decode.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qmr::test {

namespace detail {

inline void little16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void little32(std::string& out, std::uint32_t v) {
    little16(out, v & 0xFFFF);
    little16(out, v >> 16);
}
inline void big32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}
inline std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

}  // namespace detail

/// An uncompressed 24-bit TGA header claiming `width` x `height`, with 100 bytes of pixels.
inline std::string hugeTga(std::uint16_t width, std::uint16_t height) {
    std::string out(12, '\0');
    out[2] = 2;  // true colour, uncompressed
    detail::little16(out, width);
    detail::little16(out, height);
    out += static_cast<char>(24);
    out += '\0';
    return out + std::string(100, '\0');
}

/// A 24-bit BMP claiming `width` x `height`, with 16 bytes of pixels.
inline std::string hugeBmp(std::uint32_t width, std::uint32_t height) {
    std::string out = "BM";
    detail::little32(out, 70);
    detail::little32(out, 0);
    detail::little32(out, 54);
    detail::little32(out, 40);
    detail::little32(out, width);
    detail::little32(out, height);
    detail::little16(out, 1);
    detail::little16(out, 24);
    for (int i = 0; i < 6; ++i) detail::little32(out, 0);
    return out + std::string(16, '\0');
}

/// A GIF whose screen and only frame claim `width` x `height`, with a few bytes of data.
inline std::string hugeGif(std::uint16_t width, std::uint16_t height) {
    std::string out = "GIF89a";
    detail::little16(out, width);
    detail::little16(out, height);
    out += std::string(3, '\0');
    out += ',';
    detail::little16(out, 0);
    detail::little16(out, 0);
    detail::little16(out, width);
    detail::little16(out, height);
    out += '\0';
    return out + std::string("\x02\x02\x44\x01\x00;", 6);
}

/// A PNG whose header claims `width` x `height` (8-bit RGB), with a little compressed data.
inline std::string hugePng(std::uint32_t width, std::uint32_t height) {
    const auto chunk = [](const std::string& type, const std::string& data) {
        std::string out;
        detail::big32(out, static_cast<std::uint32_t>(data.size()));
        out += type + data;
        detail::big32(out, detail::crc32(type + data));
        return out;
    };
    std::string header;
    detail::big32(header, width);
    detail::big32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    // A zlib stream of stored zero bytes: valid, and far too short for the picture.
    const std::string data = std::string("\x78\x01\x01\x10\x00\xef\xff", 7) + std::string(16, '\0') +
                             std::string("\x00\x10\x00\x01", 4);
    return "\x89PNG\r\n\x1a\n" + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

/// One crafted file: its name (the extension gives the format), bytes and why it is refused.
struct HugePicture {
    std::string name;
    std::string bytes;
    std::string refusal;
};

/// The four kinds, each claiming far more than the picture limits allow.
inline std::vector<HugePicture> hugePictures() {
    return {{"huge.tga", hugeTga(65535, 65535), "图片太大：65535×65535，最大 16384×16384"},
            {"huge.bmp", hugeBmp(40000, 40000), "图片太大：40000×40000，最大 16384×16384"},
            {"huge.gif", hugeGif(65535, 65535), "图片太大：65535×65535，最大 16384×16384"},
            {"huge.png", hugePng(24000, 24000), "图片太大：24000×24000，最大 16384×16384"}};
}

}  // namespace qmr::test
