// Require scanning and output lines.
#include "run/ProjectCheck.h"

#include <algorithm>
#include <iterator>
#include <random>

#include "platform/RegExp.h"
#include "shared/Codec.h"
#include "shared/DialectScanner.h"
#include "shared/Files.h"

namespace qmr {

// Scanner offsets index the original text, and the copy has the same length, so they index the
// copy too. Only line and long comments are blanked, which keeps every line number and column of
// the remaining code.
std::string withoutComments(std::string_view text) {
    std::string out(text);
    DialectScanner scanner(text);
    Token token{};
    while (scanner.next(token)) {
        if (token.kind != TokenKind::LineComment && token.kind != TokenKind::LongComment) continue;
        for (std::size_t i = token.begin; i < token.end; ++i)
            if (out[i] != '\n' && out[i] != '\r') out[i] = ' ';
    }
    return out;
}

// Example with folder "/p": "ui.menu" gives "/p/ui/menu.lua" when that file exists, else
// "/p/ui.menu.lua" if that one does, else "/p/ui/menu.lua" again. A name without dots ("main")
// gives "/p/main.lua" without looking at the disk.
std::string requiredScriptPath(const std::string& projectFolder, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string asFolders = name;
    std::replace(asFolders.begin(), asFolders.end(), '.', '/');
    const std::string path = projectFolder + "/" + asFolders + ".lua";
    if (asFolders == name || isRegularFile(path)) return path;
    const std::string dotted = projectFolder + "/" + name + ".lua";
    return isRegularFile(dotted) ? dotted : path;
}

std::string scriptRefusal(const std::string& path) {
    const std::string refusal = readRefusalOf(path);
    // An empty refusal means the file can be read; only then is `pathExists` asked whether the
    // failure is a missing path or something that stands there but cannot be read.
    if (refusal.empty()) return {};
    if (!pathExists(path)) return "文件不存在 " + path;
    return "文件无法读取 " + path + "（" + refusal + "）";
}

bool isEngineModule(std::string_view name) {
    static constexpr std::string_view kModules[] = {"bit",       "ffi",   "jit",  "string", "table",   "math",
                                                    "io",        "os",    "coroutine", "debug", "package"};
    // "jit." alone has nothing after the dot and is not a module; "jit.opt" is one. Plain "jit" is
    // found in the list below.
    if (name.starts_with("jit.")) return name.size() > 4;
    return std::find(std::begin(kModules), std::end(kModules), name) != std::end(kModules);
}

// Depth-first. Each new script is checked and appended to `list` before its own requires are
// scanned, so `list` is in order of discovery. Because listed paths are skipped, a script required
// twice, or in a cycle, is scanned once.
bool ScanRequires(std::string_view text, const std::string& projectFolder, const RegExp& requirePattern,
                  const std::function<std::string(const std::string&)>& checkFile, std::vector<std::string>& list,
                  const OutputSink& out) {
    const MatchSet matches = requirePattern.execute(withoutComments(text));
    // Matches are counted from 1.
    for (std::size_t i = 1; i <= matches.count(); ++i) {
        const std::string name = matches.subMatch(i, 1);
        const std::string path = requiredScriptPath(projectFolder, name);
        if (std::find(list.begin(), list.end(), path) != list.end()) continue;
        // The engine's own modules need no file; a project script of that name would come first.
        if (!isRegularFile(path) && isEngineModule(name)) continue;
        // A refusal goes out as a debug line and a `checkFile` error as a syntax line. Either one
        // makes every level of the recursion return false at once.
        if (const std::string refusal = scriptRefusal(path); !refusal.empty()) {
            out(refusal, kOutputDebug);
            return false;
        }
        const std::string error = checkFile(path);
        if (!error.empty()) {
            out(error, kOutputSyntax);
            return false;
        }
        list.push_back(path);
        const auto bytes = readFileBytes(path);
        // A file that passed the checks but cannot be read here gives empty text, so no requires
        // are followed from it.
        const std::string required = bytes ? decodeText(*bytes).text : std::string();
        if (!ScanRequires(required, projectFolder, requirePattern, checkFile, list, out)) return false;
    }
    return true;
}

std::string runnerName() {
    // Seeded once per thread from `random_device`. Each character draws one number to choose
    // between digit and letter, and another to pick it. A result such as "k3qzp" matches the form
    // that `isRunnerFileName` accepts.
    thread_local std::mt19937 random(std::random_device{}());
    std::string name;
    for (int i = 0; i < 5; ++i) {
        if (random() % 3 == 0) name.push_back(static_cast<char>('0' + random() % 10));
        else name.push_back(static_cast<char>('a' + random() % 26));
    }
    return name;
}

}  // namespace qmr
