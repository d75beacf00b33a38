// The published runner: a game given away as one folder. It reads the scripts appended
// to its own file, runs them in order on the engine beside it from its own folder, and
// shows a runtime error in a window and in a log file beside the game.
#include <dlfcn.h>
#include <langinfo.h>
#include <unistd.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "build/PublishData.h"
#include "build/ResourceBlock.h"
#include "build/VersionResource.h"
#include "kel.h"
#include "platform/Files.h"

namespace {

/// The log a runtime error is written to, in the game's folder.
constexpr const char* kErrorLogName = "错误日志.txt";
constexpr const char* kProductName = "Run";
constexpr const char* kFileVersion = "1.0.0.0";
/// What the packer's stub tells the runner it unpacks: the published file it was started
/// from, and the library path before the stub put the game's folder first.
constexpr const char* kPublishedFileVariable = "QMR_PUBLISHED_FILE";
constexpr const char* kLibraryPathBeforeVariable = "QMR_LIBRARY_PATH_BEFORE";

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

/// The name the n-th appended script (from 1) carries in error messages and tracebacks.
std::string chunkName(std::size_t n) { return "=游戏脚本" + std::to_string(n); }

/// The module names of the scripts the game requires for their value, by entry number,
/// from the resource block in this program's file; none when it has no such resource.
qmr::ScriptNames scriptNames() {
    const qmr::ResourceList list = qmr::readResources(ownPath());
    for (const qmr::Resource& resource : list.resources)
        if (resource.type == qmr::kResourceData && resource.nameText == qmr::kScriptNamesResource)
            return qmr::readScriptNamesText(resource.bytes);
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

/// True when a window can be shown: a display is named and SDL is not told to draw nowhere.
bool displayAvailable() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

/// The error window, drawn by the engine itself so that Chinese text shows with the
/// CJK font it finds (the X fonts a plain message box draws with seldom have it). The
/// globals `标题` and `消息` hold the title and the text; Enter, Escape, Space, the
/// button "确定" or closing the window ends it.
constexpr std::string_view kErrorWindowScript = R"LUA(
local size, margin, gap = 16, 24, 6
local lineHeight = kel.text.height(size) + gap
local width = 640
local lines = {}
for paragraph in (消息:gsub("\t", "    ") .. "\n"):gmatch("(.-)\n") do
  local line = ""
  for ch in paragraph:gmatch("[%z\1-\127\194-\244][\128-\191]*") do
    if line ~= "" and kel.text.width(line .. ch, size) > width - 2 * margin then
      lines[#lines + 1] = line
      line = ch
    else
      line = line .. ch
    end
  end
  lines[#lines + 1] = line
end
while #lines > 0 and lines[#lines] == "" do lines[#lines] = nil end
if #lines > 24 then
  for i = #lines, 24, -1 do lines[i] = nil end
  lines[24] = "……（完整内容见 错误日志.txt）"
end
local buttonW, buttonH = 96, 30
local height = margin * 2 + #lines * lineHeight + buttonH + margin
kel.window.open(标题, width, height)
local bx, by = width - margin - buttonW, height - margin - buttonH
local background = kel.graphics.argb(255, 246, 246, 246)
local ink = kel.graphics.argb(255, 40, 40, 40)
local accent = kel.graphics.argb(255, 200, 40, 40)
local button = kel.graphics.argb(255, 225, 225, 225)
function 更新游戏()
  local input = kel.input
  if input.pressed(13) or input.pressed(27) or input.pressed(32) then return true end
  if input.mouseReleased(1) then
    local x, y = input.mouse()
    if x >= bx and x < bx + buttonW and y >= by and y < by + buttonH then return true end
  end
end
function 显示游戏()
  kel.graphics.clear(background)
  kel.graphics.rectangle(0, 0, 6, height, accent, true)
  for i, line in ipairs(lines) do
    kel.text.draw(line, margin, margin + (i - 1) * lineHeight, i == 1 and accent or ink, size)
  end
  kel.graphics.rectangle(bx, by, buttonW, buttonH, button, true)
  kel.graphics.rectangle(bx, by, buttonW, buttonH, ink)
  local label = "确定"
  kel.text.draw(label, bx + (buttonW - kel.text.width(label, size)) / 2,
                by + (buttonH - kel.text.height(size)) / 2, ink, size)
end
kel.run(30)
)LUA";

void ignoreOutput(void*, const char*, std::size_t, int) {}

/// Shows `message` under `title` through SDL's own message box, for when the engine
/// cannot draw a window. SDL is loaded only here.
bool showPlainMessage(const char* title, const std::string& message) {
    void* sdl = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!sdl) return false;
    // The box draws with the X font set of the character type in use, and the text is UTF-8.
    if (!std::setlocale(LC_CTYPE, "") || std::strcmp(::nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    using ShowSimpleMessageBox = int (*)(unsigned flags, const char* title, const char* message, void* window);
    constexpr unsigned kMessageBoxError = 0x10;  // SDL_MESSAGEBOX_ERROR
    bool shown = false;
    if (auto show = reinterpret_cast<ShowSimpleMessageBox>(::dlsym(sdl, "SDL_ShowSimpleMessageBox")))
        shown = show(kMessageBoxError, title, message.c_str(), nullptr) == 0;
    ::dlclose(sdl);
    return shown;
}

/// Shows `message` under `title` in a window when a display is available: one the engine
/// draws in a state of its own, else SDL's message box; without a display nothing.
void showMessage(const char* title, const std::string& message) {
    if (!displayAvailable()) return;
    // The game's frame limit is for the game, not for the time the user reads the error.
    ::unsetenv("QMR_FRAMES");
    if (lua_State* L = Kel_newstate()) {
        Kel_setoutput(L, ignoreOutput, nullptr);
        Kel_openlibs(L);
        Kel_pushstring(L, title);
        Kel_setglobal(L, "标题");
        Kel_pushstring(L, message.c_str());
        Kel_setglobal(L, "消息");
        const int failed = Kel_runbuffer(L, kErrorWindowScript.data(), kErrorWindowScript.size(), "=错误窗口");
        Kel_close(L);
        if (failed == 0) return;
    }
    showPlainMessage(title, message);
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

/// Reports a runtime error: the log beside the game, then the window.
void reportRuntimeError(const std::string& message) {
    std::string error;
    if (!qmr::writeFileAtomic(kErrorLogName, message, &error))
        std::fprintf(stderr, "无法写入 %s：%s\n", kErrorLogName, error.c_str());
    showMessage("运行错误", message);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string self = ownPath();
    restoreEnvironment();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s\n", versionText().c_str());
        return 0;
    }
    std::string error;
    const auto texts = self.empty() ? std::nullopt : qmr::readPublishedFile(self, &error);
    if (!texts) {
        if (self.empty()) error = "无法找到程序自身的文件";
        std::fprintf(stderr, "%s\n", error.c_str());
        showMessage("运行错误", error);
        return 1;
    }
    // The game's pictures, sounds and data lie beside the runner and are named relative to it.
    const std::string folder = self.substr(0, self.find_last_of('/') + 1);
    if (::chdir(folder.c_str()) != 0) {
        const std::string message = "游戏目录无法进入: " + folder;
        std::fprintf(stderr, "%s\n", message.c_str());
        showMessage("运行错误", message);
        return 1;
    }
    lua_State* L = Kel_newstate();
    if (!L) {
        const std::string message = "引擎无法创建运行环境(内存不足)";
        Kel_write(nullptr, message.c_str(), KEL_OUTPUT_RUNTIME_ERROR);
        showMessage("运行错误", message);
        return 1;
    }
    ErrorCapture capture;
    Kel_setoutput(L, forwardOutput, &capture);
    Kel_openlibs(L);
    // A frame that does not end is reported, as in a debug run.
    Kel_watch(L, KEL_SLOW_FRAME_SECONDS);
    // require looks in the game's folder, as the debug run looks in the project's.
    Kel_setpath(L, folder.substr(0, folder.size() - 1).c_str());
    Kel_setargs(L, argc, argv, 0);

    // A script whose value another one uses is a module: it runs in its turn through require,
    // so it runs once and later requires get its value.
    const qmr::ScriptNames names = scriptNames();
    for (const auto& [entry, list] : names) {
        if (entry == 0 || entry > texts->size()) continue;
        const std::string& text = (*texts)[entry - 1];
        for (const std::string& name : list)
            Kel_preloadbuffer(L, name.c_str(), text.data(), text.size(), chunkName(entry).c_str());
    }
    int failed = 0;
    for (std::size_t i = 0; i < texts->size() && failed == 0; ++i) {
        const auto named = names.find(static_cast<std::uint32_t>(i + 1));
        std::string required;
        const std::string* chunk = &(*texts)[i];
        if (named != names.end() && !named->second.empty()) chunk = &(required = requireChunk(named->second.front()));
        failed = Kel_runbuffer(L, chunk->data(), chunk->size(), chunkName(i + 1).c_str());
    }
    if (failed == 0) failed = Kel_callglobal(L, "入口");
    Kel_close(L);
    if (failed == 0) return 0;
    reportRuntimeError(capture.text);
    return 1;
}
