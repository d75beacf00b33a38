// Files handed to SDL's loaders: opened here, so that only a regular file reaches them.
#pragma once

#include <string>
#include <string_view>

struct SDL_RWops;

namespace kel {

/// An SDL stream reading the regular file at `path`, closed with the stream. A folder, a FIFO,
/// a device or a socket is refused without waiting for it (a loader opening a FIFO by its
/// name would wait for a writer for ever); null with `reason` set, in words the user can read.
SDL_RWops* openFileStream(const char* path, std::string& reason);

/// The reason a file was not loaded as the game's error says it after the file's name: a
/// missing file "找不到这个文件", a format the loader does not know "不支持这种格式", a file that
/// does not decode "文件已损坏", SDL's own text kept in brackets where it says more than that.
/// A reason already in the user's words (a folder, a picture too large) stays as it is.
std::string loadFailureReason(std::string_view reason);

/// "<what>：<path>（<reason>）", the error of a file that could not be loaded; the reason as
/// loadFailureReason says it.
std::string loadFailureText(std::string_view what, std::string_view path, std::string_view reason);

}  // namespace kel
