// The published runner: a game given away as one folder. It reads the scripts appended
// to its own file, runs them in order on the engine beside it from its own folder, and
// shows what stops the game (a runtime error, a damaged file) in a window and in a log
// file beside the game.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorReport.h"
#include "kel.h"
#include "publish/DesktopEntry.h"
#include "publish/PublishData.h"
#include "publish/ResourceBlock.h"
#include "publish/VersionResource.h"
#include "shared/Files.h"
#include "shared/RunnerEnvironment.h"

namespace {

constexpr const char* kProductName = "Run";
constexpr const char* kFileVersion = "1.0.0.0";
/// What the packer's stub tells the runner it unpacks: the published file it was started
/// from, and the library path before the stub put the game's folder first.
constexpr const char* kPublishedFileVariable = QMR_PUBLISHED_FILE_VARIABLE;
constexpr const char* kLibraryPathBeforeVariable = QMR_LIBRARY_PATH_BEFORE_VARIABLE;

std::string ownPath();

/// What `--version` prints: the product name and the file version, from the version
/// resource in this program's file; a file without one answers with the defaults.
std::string versionText() {
    std::string product = kProductName, version = kFileVersion;
    const qmr::ResourceList list = qmr::readResources(ownPath());
    for (const qmr::Resource& resource : list.resources) {
        if (resource.type != qmr::kResourceVersion) continue;
        if (const auto info = qmr::decodeVersionResource(resource.bytes)) {
            if (std::string value = qmr::versionString(*info, "ProductName"); !value.empty()) product = value;
            if (std::string value = qmr::versionString(*info, "FileVersion"); !value.empty()) version = value;
        }
        break;
    }
    return product + " " + version;
}

/// The name the n-th appended script (from 1) carries in error messages and tracebacks: its
/// file relative to the project ("Game.lua") as `files` names it, else "游戏脚本n".
std::string chunkName(const qmr::ScriptNames& files, std::size_t n) {
    const auto file = files.find(static_cast<std::uint32_t>(n));
    if (file != files.end() && !file->second.empty()) return "@" + file->second.front();
    return "=游戏脚本" + std::to_string(n);
}

/// The names of the resource `resourceName` in the resource block in this program's file:
/// the module names of the scripts the game requires for their value, or the scripts' file
/// names, by entry number; none when it has no block or no such resource. nullopt, with the
/// reason in `error`, for a block that is damaged.
std::optional<qmr::ScriptNames> scriptNames(std::string_view resourceName, std::string* error) {
    const qmr::ResourceList list = qmr::readResources(ownPath());
    if (list.status != qmr::ResourceList::Status::Ok && list.status != qmr::ResourceList::Status::NoBlock) {
        *error = list.error;
        return std::nullopt;
    }
    for (const qmr::Resource& resource : list.resources)
        if (resource.type == qmr::kResourceData && resource.nameText == resourceName)
            return qmr::readScriptNamesText(resource.bytes);
    return qmr::ScriptNames{};
}

/// The bytes of the raw-data resource `resourceName` in this program's file; "" when there is
/// none or the block cannot be read.
std::string resourceText(std::string_view resourceName) {
    const qmr::ResourceList list = qmr::readResources(ownPath());
    for (const qmr::Resource& resource : list.resources)
        if (resource.type == qmr::kResourceData && resource.nameText == resourceName) return resource.bytes;
    return {};
}

/// A chunk that requires the module `name`: its text in a long string whose brackets
/// do not occur in the name.
std::string requireChunk(const std::string& name) {
    std::string level;
    while (name.find("]" + level + "]") != std::string::npos) level += '=';
    return "require([" + level + "[" + name + "]" + level + "])";
}

/// The file this program runs from, with symbolic links resolved; empty when unknown.
std::string executablePath() {
    char path[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    return std::string(path, static_cast<std::size_t>(length));
}

/// True when this program was unpacked by the packer's stub: it runs from memory or from
/// a removed temporary file, and the stub named the published file.
bool startedByStub() {
    const std::string path = executablePath();
    constexpr std::string_view kMemory = "/memfd:", kRemoved = " (deleted)";
    const bool unpacked = path.starts_with(kMemory) || path.ends_with(kRemoved);
    const char* published = std::getenv(kPublishedFileVariable);
    return unpacked && published && *published;
}

/// The published file: the one holding the appended scripts and the resource block, in
/// the game's folder. Run directly, that is this program's own file; unpacked by the
/// stub, it is the file the stub was started from. Fixed at the first call, which comes
/// before `restoreEnvironment` (see `main`). Empty when unknown.
std::string ownPath() {
    static const std::string path = startedByStub() ? std::getenv(kPublishedFileVariable) : executablePath();
    return path;
}

/// Gives the programs a game starts the user's own environment: the stub's note of the
/// published file goes, and the library path it set (read by the loader already) is put
/// back as it was before the stub changed it.
void restoreEnvironment() {
    if (startedByStub()) {
        if (const char* before = std::getenv(kLibraryPathBeforeVariable))
            ::setenv("LD_LIBRARY_PATH", before, 1);
        else
            ::unsetenv("LD_LIBRARY_PATH");
    }
    ::unsetenv(kPublishedFileVariable);
    ::unsetenv(kLibraryPathBeforeVariable);
}

/// Passes each output line on to the default tagged output and keeps the first runtime
/// error's lines (its message and the traceback after it) for the log and the window.
struct ErrorCapture {
    bool capturing = false;
    std::string text;
};

void forwardOutput(void* userdata, const char* text, std::size_t length, int kind) {
    auto* capture = static_cast<ErrorCapture*>(userdata);
    const std::string line(text, length);
    Kel_write(nullptr, line.c_str(), kind);
    if (kind == KEL_OUTPUT_RUNTIME_ERROR && capture->text.empty()) capture->capturing = true;
    if (capture->capturing) capture->text += line + "\n";
}

/// Reports what stops the game: on standard error when `toStandardError` (a runtime
/// error is on standard output already), in the log in the game's `folder` (none when it
/// is unknown), then in a window.
void reportFailure(const std::string& folder, const std::string& message, bool toStandardError = true) {
    if (toStandardError) std::fprintf(stderr, "%s\n", message.c_str());
    if (!folder.empty() && qmrWriteErrorLog(folder.c_str(), message.data(), message.size()) != 0)
        std::fprintf(stderr, "无法写入 %s/%s：%s\n", folder.c_str(), QMR_ERROR_LOG_NAME,
                     qmr::systemErrorText(errno).c_str());
    qmrShowErrorWindow(folder.c_str(), QMR_ERROR_TITLE, message.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = ownPath();
    restoreEnvironment();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", versionText().c_str());
        return 0;
    }
    if (self.empty()) {
        reportFailure("", "无法找到程序自身的文件");
        return 1;
    }
    // The game's pictures, sounds and data lie beside the runner and are named relative to it.
    const std::size_t slash = self.find_last_of('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : self.substr(0, slash);
    std::string error;
    const auto texts = qmr::readPublishedFile(self, &error);
    if (!texts) {
        reportFailure(folder, error);
        return 1;
    }
    const auto names = scriptNames(qmr::kScriptNamesResource, &error);
    const auto files = names ? scriptNames(qmr::kScriptFilesResource, &error) : std::nullopt;
    if (!names || !files) {
        reportFailure(folder, error);
        return 1;
    }
    if (::chdir(folder.c_str()) != 0) {
        reportFailure(folder, "游戏目录无法进入：" + folder);
        return 1;
    }
    // A folder copied or moved elsewhere: its desktop entry starts and shows this game.
    qmr::refreshDesktopEntries(folder);
    lua_State* L = Kel_newstate();
    if (!L) {
        const std::string message = "引擎无法创建运行环境(内存不足)";
        Kel_write(nullptr, message.c_str(), KEL_OUTPUT_RUNTIME_ERROR);
        reportFailure(folder, message, false);
        return 1;
    }
    ErrorCapture capture;
    Kel_setoutput(L, forwardOutput, &capture);
    Kel_openlibs(L);
    // A frame that does not end is reported, as in a debug run.
    Kel_watch(L, KEL_SLOW_FRAME_SECONDS);
    // require looks in the game's folder, as the debug run looks in the project's.
    Kel_setpath(L, folder.c_str());
    // Saves go under the game's own name in the user's data folder, never into this folder,
    // which an installed game may not write. A game published before it carried its name
    // is named by its folder.
    std::string gameName = resourceText(qmr::kGameNameResource);
    if (gameName.empty()) gameName = folder.substr(folder.find_last_of('/') + 1);
    Kel_setgame(L, gameName.c_str(), folder.c_str());
    Kel_setargs(L, argc, argv, 0);

    // A script whose value another one uses is a module: it runs in its turn through require,
    // so it runs once and later requires get its value.
    for (const auto& [entry, list] : *names) {
        if (entry == 0 || entry > texts->size()) continue;
        const std::string& text = (*texts)[entry - 1];
        for (const std::string& name : list)
            Kel_preloadbuffer(L, name.c_str(), text.data(), text.size(), chunkName(*files, entry).c_str());
    }
    int failed = 0;
    for (std::size_t i = 0; i < texts->size() && failed == 0; ++i) {
        const auto named = names->find(static_cast<std::uint32_t>(i + 1));
        std::string required;
        const std::string* chunk = &(*texts)[i];
        if (named != names->end() && !named->second.empty()) chunk = &(required = requireChunk(named->second.front()));
        const std::string chunkname = chunkName(*files, i + 1);
        // The support libraries come first, the only entries without a script's file name.
        if (!files->empty() && !files->contains(static_cast<std::uint32_t>(i + 1))) Kel_marklibrary(L, chunkname.c_str());
        failed = Kel_runbuffer(L, chunk->data(), chunk->size(), chunkname.c_str());
    }
    if (failed == 0) failed = Kel_callglobal(L, "入口");
    Kel_close(L);
    if (failed == 0) return 0;
    reportFailure(folder, capture.text, false);
    return 1;
}
