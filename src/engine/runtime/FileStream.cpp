// Files handed to SDL's loaders.
#include "runtime/FileStream.h"

#include <SDL.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/Files.h"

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

}  // namespace kel
