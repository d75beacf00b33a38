// Files handed to SDL's loaders: opened here, so that only a regular file reaches them.
#pragma once

#include <string>

struct SDL_RWops;

namespace kel {

/// An SDL stream reading the regular file at `path`, closed with the stream. A folder, a FIFO,
/// a device or a socket is refused without waiting for it (a loader opening a FIFO by its
/// name would wait for a writer for ever); null with `reason` set, in words the user can read.
SDL_RWops* openFileStream(const char* path, std::string& reason);

}  // namespace kel
