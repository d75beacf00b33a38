// Files handed to SDL's loaders.
#include "runtime/FileStream.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "shared/Files.h"

namespace kel {

SDL_RWops* openFileStream(const char* path, std::string& reason) {
    const int fd = qmr::openRegularFile(path, &reason);
    if (fd < 0) return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        reason = qmr::systemErrorText(errno);
        ::close(fd);
        return nullptr;
    }
    SDL_RWops* stream = SDL_RWFromFP(file, SDL_TRUE);
    if (!stream) {
        reason = SDL_GetError();
        std::fclose(file);
    }
    return stream;
}

namespace {

constexpr std::string_view kMissing = "找不到这个文件";
constexpr std::string_view kUnsupported = "不支持这种格式";
constexpr std::string_view kDamaged = "文件已损坏";

/// A loader's text that says no more than its reason (matched at its start).
struct KnownReason {
    std::string_view start;
    std::string_view reason;
};

constexpr KnownReason kKnownReasons[] = {
    {"不是可以识别的图片格式", kUnsupported},  // the picture header's
    {"图片文件不完整或已损坏", kDamaged},
    {"Unrecognized audio format", kUnsupported},  // SDL_mixer's
    {"ModPlug_Load failed", kUnsupported},        // the last loader SDL_mixer tries on music it does not know
    {"Error reading the PNG file", kDamaged},     // SDL_image's; libpng's own reason goes to standard error
    {"JPEG loading error", kDamaged},
};

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

}  // namespace

std::string loadFailureReason(std::string_view reason) {
    if (reason == qmr::systemErrorText(ENOENT)) return std::string(kMissing);
    for (const KnownReason& known : kKnownReasons)
        if (reason.starts_with(known.start)) return std::string(known.reason);
    // SDL's other texts are English: what a loader that knew the format could not read.
    if (reason.empty() || !isAscii(reason)) return std::string(reason);
    const std::string_view kind = reason.starts_with("Unsupported") ? kUnsupported : kDamaged;
    return std::string(kind) + "（" + std::string(reason) + "）";
}

std::string loadFailureText(std::string_view what, std::string_view path, std::string_view reason) {
    return std::string(what) + "：" + std::string(path) + "（" + loadFailureReason(reason) + "）";
}

}  // namespace kel
