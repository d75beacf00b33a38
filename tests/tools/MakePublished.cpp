// Makes a published game by hand for the end-to-end tests: copies a runner and appends
// the given script files to the copy as entries, in order, as publishing does. With
// QMR_WITH_VERSION set, the version resource goes in first, as publishing puts it there;
// with QMR_PACK naming the packer, it packs the copy next, before the scripts go in.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "publish/PublishData.h"
#include "publish/VersionResource.h"
#include "shared/Files.h"

extern char** environ;

namespace {

/// Runs `packer` on `file` and waits for it; true when it exits with 0.
bool runPacker(const char* packer, const char* file) {
    char* const args[] = {const_cast<char*>(packer), const_cast<char*>(file), nullptr};
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawn(&pid, packer, nullptr, nullptr, args, environ) != 0) return false;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s RUNNER OUTPUT [SCRIPT...]\n", argv[0]);
        return 2;
    }
    std::string error;
    const auto runner = qmr::readFileBytes(argv[1], &error);
    if (!runner || !qmr::writeFileAtomic(argv[2], *runner, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (std::getenv("QMR_WITH_VERSION") && !qmr::WriteVersionResource(argv[2], &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (const char* packer = std::getenv("QMR_PACK"); packer && !runPacker(packer, argv[2])) {
        std::fprintf(stderr, "%s: the packer failed\n", packer);
        return 1;
    }
    qmr::PackedData data;
    for (int i = 3; i < argc; ++i) {
        const auto text = qmr::readFileBytes(argv[i], &error);
        if (!text || !data.addText(*text, &error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
    }
    if (!qmr::appendPublishData(argv[2], data, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
