// Require scanning and output lines.
#include "build/ProjectCheck.h"

#include <algorithm>
#include <iterator>
#include <random>

#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/RegExp.h"
#include "script/DialectScanner.h"

namespace qmr {

namespace {
// The index of each tag is its OutputKind value, 0 to 4.
constexpr std::string_view kTags[] = {"[调试信息] -> ", "[编译信息] -> ", "[语法错误] -> ", "[正在处理] -> ",
                                      "[运行错误] -> "};
constexpr int kTagCount = static_cast<int>(std::size(kTags));
}  // namespace

std::string outputLine(std::string_view text, int kind) {
    // A kind outside 0 to kTagCount-1, such as -1, gives the text with no tag.
    std::string line(kind >= 0 && kind < kTagCount ? kTags[kind] : std::string_view());
    return line.append(text);
}

bool isErrorLine(std::string_view line) {
    // Only syntax and runtime-error tags match; lines of every other kind return false.
    return line.starts_with(kTags[kOutputRuntimeError]) || line.starts_with(kTags[kOutputSyntax]);
}

namespace {

/// `text` with every comment blanked out (its line breaks kept), so that a require
/// line the user has commented out is not followed.
std::string withoutComments(std::string_view text) {
    // Comments are blanked in place, so the text keeps its length and the scanner's token offsets
    // index `out` directly.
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

/// The script that `require(name)` loads from `projectFolder`: Lua reads the dots of a
/// name as folders ("a.b" is "a/b.lua"); a file named with the dots ("a.b.lua") serves
/// when there is no such folder's file.
std::string requiredPath(const std::string& projectFolder, std::string name) {
    // Backslashes become "/" first. For "a.b" the path is "a/b.lua". If that file is missing but
    // "a.b.lua" exists, that file is used; otherwise the folder form is returned, and ScanRequires
    // then reports it as missing. A name without dots returns at once.
    std::replace(name.begin(), name.end(), '\\', '/');
    std::string asFolders = name;
    std::replace(asFolders.begin(), asFolders.end(), '.', '/');
    const std::string path = projectFolder + "/" + asFolders + ".lua";
    if (asFolders == name || isRegularFile(path)) return path;
    const std::string dotted = projectFolder + "/" + name + ".lua";
    return isRegularFile(dotted) ? dotted : path;
}

}  // namespace

bool ScanRequires(std::string_view text, const std::string& projectFolder, const RegExp& requirePattern,
                  const std::function<std::string(const std::string&)>& checkFile, std::vector<std::string>& list,
                  const OutputSink& out) {
    const MatchSet matches = requirePattern.execute(withoutComments(text));
    // Matches are numbered from 1, and sub-match 1 holds the required name.
    for (std::size_t i = 1; i <= matches.count(); ++i) {
        const std::string path = requiredPath(projectFolder, matches.subMatch(i, 1));
        // A path is listed before its own requires are scanned, so a script that requires back to
        // an earlier one is skipped here, which ends cycles.
        if (std::find(list.begin(), list.end(), path) != list.end()) continue;
        if (!isRegularFile(path)) {
            out("文件不存在 " + path, kOutputDebug);
            return false;
        }
        const std::string error = checkFile(path);
        if (!error.empty()) {
            out(error, kOutputSyntax);
            return false;
        }
        list.push_back(path);
        const auto bytes = readFileBytes(path);
        // A file that cannot be read is scanned as empty text and adds no further requires.
        const std::string required = bytes ? decodeText(*bytes).text : std::string();
        if (!ScanRequires(required, projectFolder, requirePattern, checkFile, list, out)) return false;
    }
    return true;
}

std::string runnerName() {
    // Each thread seeds its own engine once from random_device.
    thread_local std::mt19937 random(std::random_device{}());
    std::string name;
    for (int i = 0; i < 5; ++i) {
        // A digit is picked when a draw is divisible by 3, about one time in three; a separate
        // draw picks the digit or letter.
        if (random() % 3 == 0) name.push_back(static_cast<char>('0' + random() % 10));
        else name.push_back(static_cast<char>('a' + random() % 26));
    }
    return name;
}

std::string joinPaths(const std::vector<std::string>& paths) {
    std::string field;
    // Every path gets a trailing "|", so {"a","b"} gives "a|b|" and an empty list gives "".
    for (const std::string& p : paths) field += p + "|";
    return field;
}

}  // namespace qmr
