// Publishing a game.
#include "build/GamePublish.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "build/IconResource.h"
#include "build/OutputLine.h"
#include "build/PublishData.h"
#include "build/RuntimeLibraries.h"
#include "build/VersionResource.h"
#include "platform/Files.h"
#include "platform/TimeText.h"
#include "project/Project.h"

// The spawned packer inherits this process's environment through this variable.
extern char** environ;

namespace qmr {

namespace fs = std::filesystem;

namespace {

/// The packer's output is read in pieces of this size.
constexpr std::size_t kPackerReadPiece = 260;

// Compares the tail of `name` with `suffix`, lowering only the ASCII capitals of `name`, so
// `suffix` must already be lower case: "Main.LUA" against ".lua" gives true. A name shorter than
// the suffix is false.
bool endsWithNoCase(const std::string& name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        char c = name[name.size() - suffix.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i]) return false;
    }
    return true;
}

/// The last line of `text` that holds more than blanks.
std::string lastLine(const std::string& text) {
    // Walks back from the end: it strips trailing line feeds, carriage returns and spaces, finds
    // the line feed before them, and returns the piece between them if it is not empty. Otherwise
    // it steps back to that line feed and tries again. "ok\nerror: bad\n\n" gives "error: bad";
    // text of blanks only gives "".
    std::size_t end = text.size();
    while (end > 0) {
        while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == ' ')) --end;
        const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        if (end > from) return text.substr(from, end - from);
        if (start == std::string::npos) break;
        // The next round starts at this line feed, and the stripping loop then removes it.
        end = start;
    }
    return {};
}

// The bytes are written by writeFileAtomic before the mode is set, so if chmod fails the file
// stays written and `error` gets the errno text.
bool writeExecutable(const std::string& path, std::string_view bytes, mode_t mode, std::string* error) {
    if (!writeFileAtomic(path, bytes, error)) return false;
    if (::chmod(path.c_str(), mode) != 0) {
        if (error) *error = systemErrorText(errno);
        return false;
    }
    return true;
}

/// A desktop entry's value: a line break or a backslash would end or change it.
std::string desktopValue(const std::string& text) {
    std::string value;
    for (char c : text) {
        if (c == '\\') value += "\\\\";
        else if (c == '\n') value += "\\n";
        else if (c == '\r') value += "\\r";
        else if (c == '\t') value += "\\t";
        else value += c;
    }
    return value;
}

}  // namespace

// This is plain concatenation, so `projectFolder` must lack a trailing "/": "/home/g" gives
// "/home/g/" followed by kPublishFolderName.
std::string publishFolderOf(const std::string& projectFolder) { return projectFolder + "/" + kPublishFolderName; }

// The child's standard output and error both go to one pipe, and its standard input comes from
// /dev/null, so the packer's messages arrive interleaved in `output`.
bool runPacker(const std::string& packer, const std::string& file, const std::function<void()>& pump,
               std::string* error) {
    int pipeEnds[2];
    // O_CLOEXEC keeps the pipe ends out of other children. The dup2 actions make fresh descriptors
    // 1 and 2 in the packer, and those do not carry the flag, so the packer still writes into the
    // pipe.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        if (error) *error = systemErrorText(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string folder = folderOf(packer);
    // If folderOf gives an empty folder, the packer runs in the current folder.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    // The file is one argument: a path with spaces needs no quoting.
    const char* argv[] = {packer.c_str(), file.c_str(), nullptr};
    pid_t child = -1;
    // posix_spawn returns its error number instead of setting errno, which is why `spawned` is
    // passed to systemErrorText below.
    const int spawned =
        ::posix_spawn(&child, packer.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // The parent closed its write end before reading, so read reaches end of file once every
    // holder of that end has exited.
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        if (error) *error = systemErrorText(spawned);
        return false;
    }
    std::string output;
    bool open = true;
    int status = 0;
    // Poll times out after 20 ms, so `pump` runs at least that often even while the packer is
    // silent. After the pipe closes, waitpid is polled without blocking every 10 ms, and `pump` is
    // still called.
    for (;;) {
        if (open) {
            pollfd wait{pipeEnds[0], POLLIN, 0};
            if (::poll(&wait, 1, 20) > 0) {
                char piece[kPackerReadPiece];
                // A read of 0 is end of file. Any error other than an interrupt also stops
                // reading, and the loop then only waits for the child.
                const ssize_t got = ::read(pipeEnds[0], piece, sizeof piece);
                if (got > 0) output.append(piece, static_cast<std::size_t>(got));
                else if (got == 0 || errno != EINTR) open = false;
            }
        }
        if (pump) pump();
        if (open) continue;
        // The pipe is done with; the packer may still be finishing.
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child) break;
        // A waitpid failure other than an interrupt ends the wait with status -1, which counts as
        // failure below.
        if (ended < 0 && errno != EINTR) {
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::close(pipeEnds[0]);
    // Only a normal exit with status 0 succeeds. Otherwise the packer's last non-blank line
    // becomes the error, and if it printed nothing, a text built from the signal number or a
    // general failure text is used.
    if (status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    if (error) {
        *error = lastLine(output);
        if (error->empty())
            *error = WIFSIGNALED(status) ? "压缩程序被信号 " + std::to_string(WTERMSIG(status)) + " 终止"
                                         : "压缩程序失败";
    }
    return false;
}

std::vector<std::string> projectFiles(const std::string& projectFolder) {
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path root(projectFolder);
    // If the root cannot be opened, `ec` is set and the loop never runs. An error while advancing
    // ends the walk, but the files already found are kept and sorted.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        // Hidden entries belong to other tools (version control, editors), and the
        // output folder is what publishing makes.
        if (name.starts_with(".") || (it.depth() == 0 && name == kPublishFolderName)) {
            // Recursion is cut only for folders. The depth-0 test means a deeper folder with the
            // publish folder's name is still walked.
            if (it->is_directory(typeError)) it.disable_recursion_pending();
            continue;
        }
        // A linked folder could lead back up the tree; linked files count.
        if (it->is_symlink(typeError) && it->is_directory(typeError)) {
            it.disable_recursion_pending();
            continue;
        }
        // Root "/p" and entry "/p/img/a.png" give "img/a.png", with "/" separators from
        // generic_string.
        if (it->is_regular_file(typeError)) files.push_back(it->path().lexically_relative(root).generic_string());
    }
    // The files are sorted by byte order of the relative paths, not in the order the folder was
    // read.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> projectAssetFiles(const std::string& projectFolder) {
    std::vector<std::string> files = projectFiles(projectFolder);
    std::erase_if(files, [](const std::string& file) {
        // The project file is compared exactly against the whole relative path, so it is dropped
        // only at the top level. "A.LUA" and "b.Bak" are dropped by the case-blind suffix test.
        return file == kProjectFileName || endsWithNoCase(file, ".lua") || endsWithNoCase(file, ".bak");
    });
    return files;
}

std::string desktopEntryText(const std::string& name, const std::string& iconPath, const std::string& folder) {
    // A file manager names the entry's own file (%k), so "Run" is found beside it wherever
    // the folder was moved; a launcher that does not falls back to where it was published.
    std::string quotedFolder = "'";
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so "/g/it's"
    // becomes '/g/it'\''s'.
    for (char c : folder) quotedFolder += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quotedFolder += "'";
    // `$1` is the entry file that %k supplies, and the folder fallback is used when no executable
    // "Run" sits beside it.
    const std::string script = "d=$(dirname \"$1\"); [ -x \"$d/Run\" ] || d=" + quotedFolder + "; exec \"$d/Run\"";
    // Inside a quoted argument of Exec, '"', '`', '$' and '\\' are escaped by a backslash.
    std::string argument = "\"";
    for (char c : script) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') argument += '\\';
        argument += c;
    }
    argument += '"';
    // The argument is escaped for Exec and then again by desktopValue, which doubles each
    // backslash. The "sh" before %k fills the script's $0, so %k arrives as $1.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" + desktopValue(name) + "\n"
           "Exec=sh -c " + desktopValue(argument) + " sh %k\n"
           "Icon=" + desktopValue(iconPath) + "\n"
           "Terminal=false\n"
           "Categories=Game;\n";
}

PublishResult Publish(const PublishRequest& request, const SharedPatterns& patterns, const OutputSink& out,
                      const std::function<void()>& pump) {
    out("正在执行编译...", kOutputCompile);
    const std::string packer = request.programFolder + kPackerName;
    // The packer is missing, so the function returns before the output folder is created; only the
    // first line has been written.
    if (!isRegularFile(packer)) return PublishResult::PackerMissing;
    const std::int64_t start = tickCount();
    // The lambda writes one compile-kind line, adds " : reason" only when a reason is given, and
    // returns Failed so each step can end with `return fail(...)`. Files written by earlier steps
    // stay.
    auto fail = [&out](const std::string& what, const std::string& reason) {
        out("编译失败.." + what + (reason.empty() ? std::string() : " : " + reason), kOutputCompile);
        return PublishResult::Failed;
    };
    const std::string folder = publishFolderOf(request.projectFolder);
    std::error_code made;
    fs::create_directories(folder, made);
    // create_directories sets no error when the folder already exists. The isDirectory test
    // catches a path that already exists as something else.
    if (made || !isDirectory(folder)) return fail("无法创建目录 " + folder, made ? systemErrorText(made.value()) : "");

    PackedData data;
    std::string error;
    // Library entries go into `data` before the scripts, so the packed entries keep the
    // library-first load order.
    if (request.libraries && !addLibraryEntries(*request.libraries, data, &error)) return fail("支持库无法打包", error);
    ScriptPacker scripts(request.projectFolder, patterns, data, out);
    if (!scripts.PackScript(request.entryPath, &error)) return fail("脚本无法打包", error);

    const std::string runner = folder + "/" + kPublishedRunnerName;
    const std::string image = request.programFolder + kPublishedRunnerImage;
    const auto runnerBytes = readFileBytes(image, &error);
    if (!runnerBytes) return fail("无法读取 " + image, error);
    if (!writeExecutable(runner, *runnerBytes, 0755, &error)) return fail("无法写出 " + runner, error);
    if (!WriteVersionResource(runner, &error)) return fail("无法写入版本信息 " + runner, error);
    if (!WriteIcon(runner, request.programFolder + kProgramIconFile, &error))
        return fail("无法写入图标 " + runner, error);
    if (const ScriptNames names = scripts.scriptNames(); !names.empty() && !writeScriptNames(runner, names, &error))
        return fail("无法写入脚本名称 " + runner, error);
    // The packer runs after the version, icon and script names are written. The packed entries are
    // appended only after it has rewritten the file.
    if (!runPacker(packer, runner, pump, &error)) return fail("压缩程序出错 " + runner, error);
    if (!appendPublishData(runner, data, &error)) return fail("无法写出 " + runner, error);

    for (const char* name : kEngineFiles)
        if (!copyFileAtomic(request.programFolder + name, folder + "/" + name, 0755, &error))
            return fail("无法复制 " + request.programFolder + name, error);
    // What the engine links beyond a bare desktop goes along, found as the loader finds it.
    std::string missing;
    const std::vector<RuntimeLibrary> libraries = engineRuntimeLibraries(request.programFolder, &missing);
    // A single missing library fails the publish before any library is copied.
    if (!missing.empty()) return fail("找不到引擎所需的库", missing);
    if (!copyRuntimeLibraries(libraries, folder, &error)) return fail("无法复制引擎所需的库", error);
    for (const std::string& asset : projectAssetFiles(request.projectFolder)) {
        const std::string target = folder + "/" + asset;
        std::error_code ec;
        // Each asset's sub-folder is created before the copy, so "img/a.png" gets "img" inside the
        // output folder.
        fs::create_directories(fs::path(target).parent_path(), ec);
        if (ec) return fail("无法创建目录 " + fs::path(target).parent_path().string(), systemErrorText(ec.value()));
        if (!copyFileAtomic(request.projectFolder + "/" + asset, target, 0644, &error))
            return fail("无法复制 " + request.projectFolder + "/" + asset, error);
    }
    const std::string icon = folder + "/" + kPublishedIconName;
    if (!copyFileAtomic(request.programFolder + kProgramIconPicture, icon, 0644, &error))
        return fail("无法复制 " + request.programFolder + kProgramIconPicture, error);
    // An empty project name falls back to the runner's name. A "/" is replaced so the entry stays
    // one file: "a/b" gives "a_b.desktop".
    std::string entryName = request.projectName.empty() ? std::string(kPublishedRunnerName) : request.projectName;
    std::replace(entryName.begin(), entryName.end(), '/', '_');
    const std::string entry = folder + "/" + entryName + ".desktop";
    if (!writeExecutable(entry, desktopEntryText(entryName, icon, folder), 0755, &error))
        return fail("无法写出 " + entry, error);

    // The seconds are measured from `start`, taken after the packer check.
    out("编译完成!正在打开工程目录...耗时 " + secondsText(tickCount() - start) + " 秒!", kOutputCompile);
    return PublishResult::Done;
}

}  // namespace qmr
