// Scrambler and container of library files (and of published scripts).
#include "library/LibraryFormat.h"

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>

#include "platform/TimeText.h"
#include "platform/LittleEndian.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {
namespace {

/// XORs `payload` into `out` with the key stream of the seed bytes S and the key.
void applyKeyStream(std::string_view payload, std::string_view key, const std::uint8_t S[4],
                    const std::uint8_t M[4], std::string& out) {
    const std::size_t n = key.size();
    std::uint8_t X = 0;
    for (std::size_t j = 0; j < n; ++j) X ^= static_cast<std::uint8_t>(key[j]) ^ M[j % 4];
    // The cycle over S continues where the key loop left it. The stream repeats
    // every four bytes, so it is applied eight bytes at a time.
    unsigned char stream[8];
    for (std::size_t k = 0; k < 8; ++k) stream[k] = X ^ S[(n + k) % 4];
    std::uint64_t pattern;
    std::memcpy(&pattern, stream, 8);
    const std::size_t start = out.size();
    out.resize(start + payload.size());
    char* o = out.data() + start;
    std::size_t k = 0;
    for (; k + 8 <= payload.size(); k += 8) {
        std::uint64_t word;
        std::memcpy(&word, payload.data() + k, 8);
        word ^= pattern;
        std::memcpy(o + k, &word, 8);
    }
    for (; k < payload.size(); ++k)
        o[k] = static_cast<char>(static_cast<unsigned char>(payload[k]) ^ stream[k % 8]);
}

std::uint8_t randomM() {
    // Seeded once per thread from the system's entropy, so two files scrambled in
    // the same millisecond still differ.
    thread_local std::mt19937 generator([] {
        std::random_device device;
        std::seed_seq seed{device(), device(),
                           static_cast<unsigned>(std::chrono::high_resolution_clock::now()
                                                     .time_since_epoch()
                                                     .count())};
        return std::mt19937(seed);
    }());
    return static_cast<std::uint8_t>(2 + generator() % 254);
}

}  // namespace

std::string scrambleWith(std::string_view data, std::string_view key, std::uint32_t tick,
                         std::uint8_t m) {
    if (data.empty() || key.empty()) return {};
    std::uint8_t S[4], M[4];
    for (int i = 0; i < 4; ++i) {
        S[i] = static_cast<std::uint8_t>((tick >> (8 * i)) & 0xFF);
        M[i] = S[i] ^ m;
    }
    const std::uint32_t maskedSeed = static_cast<std::uint32_t>(M[0]) | (std::uint32_t{M[1]} << 8) |
                                     (std::uint32_t{M[2]} << 16) | (std::uint32_t{M[3]} << 24);
    std::string out;
    out.reserve(8 + data.size());
    le::put32(out, ~static_cast<std::uint32_t>(m) ^ maskedSeed);
    le::put32(out, maskedSeed);
    applyKeyStream(data, key, S, M, out);
    return out;
}

std::string Scramble(std::string_view data, std::string_view key) {
    return scrambleWith(data, key, static_cast<std::uint32_t>(tickCount()), randomM());
}

std::string Unscramble(std::string_view data, std::string_view key) {
    if (data.size() < 9 || key.empty()) return {};
    const std::uint32_t check = le::get32(data, 0);
    const std::uint32_t maskedSeed = le::get32(data, 4);
    const auto m = static_cast<std::uint8_t>(~(check ^ maskedSeed) & 0xFF);
    std::uint8_t S[4], M[4];
    for (int i = 0; i < 4; ++i) {
        M[i] = static_cast<std::uint8_t>((maskedSeed >> (8 * i)) & 0xFF);
        S[i] = M[i] ^ m;
    }
    std::string out;
    applyKeyStream(data.substr(8), key, S, M, out);
    return out;
}

std::string PackEntry(std::string_view data) {
    if (data.empty() || data.size() > kMaxUnpackedLength) return {};
    // The engine's compressor is zlib's compress; calling it here gives the same bytes.
    uLongf room = compressBound(static_cast<uLong>(data.size()));
    std::string out(8 + room, '\0');
    if (compress(reinterpret_cast<Bytef*>(out.data() + 8), &room,
                 reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) != Z_OK)
        return {};
    out.resize(8 + room);
    out[0] = 'Q';
    out[1] = 'M';
    out[2] = 'R';
    out[3] = '\0';
    const auto length = static_cast<std::uint32_t>(data.size());
    for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<char>((length >> (8 * i)) & 0xFF);
    return out;
}

namespace {

/// `UnpackEntry`, telling damage apart: nullopt for bytes without the mark, a length
/// claim the compressed bytes cannot hold, or a stream that does not decompress into it.
std::optional<std::string> unpackChecked(std::string_view data) {
    if (data.size() < 10 || data.substr(0, 4) != std::string_view("QMR\0", 4)) return std::nullopt;
    const std::uint32_t length = le::get32(data, 4);
    const std::string_view packed = data.substr(8);
    // zlib cannot expand by more than about 1032 to 1; a larger claim is damage.
    if (length == 0 || length > kMaxUnpackedLength || length / 1032 > packed.size()) return std::nullopt;
    std::string out(length, '\0');
    uLongf size = length;
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
                   reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK)
        return std::nullopt;
    out.resize(size);
    return out;
}

}  // namespace

std::string UnpackEntry(std::string_view data) { return unpackChecked(data).value_or(std::string()); }

std::optional<std::string> libraryTextOf(std::string_view fileBytes) {
    // No bytes at all is what packing an empty source writes: an empty library.
    if (fileBytes.empty()) return std::string();
    const std::optional<std::string> unpacked = unpackChecked(fileBytes);
    // The writer stores the exact length, and a scrambled text has 8 bytes before its payload.
    if (!unpacked || unpacked->size() != le::get32(fileBytes, 4) || unpacked->size() < 9) return std::nullopt;
    std::string raw = Unscramble(*unpacked, kLibraryKey);
    if (auto zero = raw.find('\0'); zero != std::string::npos) raw.resize(zero);
    return decodeText(raw).text;
}

std::string libraryTextFromBytes(std::string_view fileBytes) {
    return libraryTextOf(fileBytes).value_or(std::string());
}

std::string ReadLibraryText(const std::string& path) {
    auto bytes = readFileBytes(path);
    return bytes ? libraryTextFromBytes(*bytes) : std::string();
}

std::string MakeLibraryBytes(std::string_view text, std::string* error) {
    const std::string stored = utf8ToGbk(text);
    if (stored.size() > kMaxLibraryTextBytes) {
        if (error)
            *error = "支持库源码过大：GBK 编码后 " + std::to_string(stored.size()) + " 字节，超过上限 " +
                     std::to_string(kMaxLibraryTextBytes) + " 字节（64 MiB），无法编译";
        return {};
    }
    // The text is read back up to its first zero byte: whatever followed would be lost.
    if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) {
        if (error) {
            const auto line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(zero), '\n') + 1;
            *error = "支持库源码第 " + std::to_string(line) + " 行含有零字节，读回时其后的内容会全部丢失，无法编译";
        }
        return {};
    }
    if (error) error->clear();
    return PackEntry(Scramble(stored, kLibraryKey));
}

}  // namespace qmr
