// Reading the script and line out of an output line.
#include "run/OutputLocation.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/RegExp.h"
#include "run/ProjectCheck.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "shared/OutputLine.h"

namespace qmr {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMissingScript = "文件不存在 ";
constexpr std::string_view kIdeographicSpace = "\u3000";
constexpr std::string_view kReplacementCharacter = "\uFFFD";
/// LuaJIT writes "..." and the end of a chunk name too long for its messages.
constexpr std::string_view kShortened = "...";
/// More entries than a project holds: a walk that would take longer is given up.
constexpr int kWalkLimit = 50000;

bool endsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [&](char a, char b) { return lower(a) == lower(b); });
}

std::string_view trimmedEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string_view trimmedStart(std::string_view text) {
    for (;;) {
        if (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        else if (text.starts_with(kIdeographicSpace)) text.remove_prefix(kIdeographicSpace.size());
        else return text;
    }
}

/// The output line without its tag, and the tag's kind (-1 for none).
std::pair<std::string_view, int> untagged(std::string_view line) {
    for (int kind = kOutputDebug; kind <= kOutputRuntimeError; ++kind) {
        const std::string tag = outputLine("", kind);
        if (line.starts_with(tag)) return {line.substr(tag.size()), kind};
    }
    return {line, -1};
}

/// `path` with "." and ".." worked out and "\" read as "/"; relative ones read against `folder`.
std::string normalPath(std::string path, const std::string& folder) {
    std::replace(path.begin(), path.end(), '\\', '/');
    if (!path.starts_with('/')) path = folder + "/" + path;
    return fs::path(path).lexically_normal().string();
}

bool insideProject(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

/// The project's script at `path`, when it is one: inside the folder, a regular file, no library.
std::optional<std::string> projectScript(const std::string& path, const std::string& folder) {
    if (!insideProject(path, folder) || endsWithNoCase(path, ".qlb") || !isRegularFile(path)) return std::nullopt;
    return path;
}

/// The project's files whose full paths end with `tail`, in path order (at most `kWalkLimit` entries looked at).
std::vector<std::string> filesEndingWith(const std::string& folder, std::string_view tail, bool scriptsOnly) {
    std::vector<std::string> found;
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
    for (int seen = 0; !ec && it != end && seen < kWalkLimit; it.increment(ec), ++seen) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        std::string path = it->path().string();
        if (!path.ends_with(tail) || (scriptsOnly && !endsWithNoCase(path, ".lua"))) continue;
        found.push_back(std::move(path));
    }
    std::sort(found.begin(), found.end());
    return found;
}

/// The project's script that a chunk name shortened to "...<tail>" stands for.
std::optional<std::string> shortenedScript(std::string_view tail, const std::string& folder) {
    // The cut may fall inside a character: its bytes left over, or shown as U+FFFD.
    for (;;) {
        if (tail.starts_with(kReplacementCharacter)) tail.remove_prefix(kReplacementCharacter.size());
        else if (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80) tail.remove_prefix(1);
        else break;
    }
    std::string rest(tail);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    if (rest.empty() || endsWithNoCase(rest, ".qlb")) return std::nullopt;
    // Mostly the tail starts within the project folder's own path: the longest overlap wins.
    const std::string root = folder + "/";
    for (std::size_t overlap = std::min(root.size(), rest.size()); overlap > 0; --overlap) {
        if (!root.ends_with(std::string_view(rest).substr(0, overlap))) continue;
        if (auto script = projectScript(root + rest.substr(overlap), folder)) return script;
    }
    const std::vector<std::string> found = filesEndingWith(folder, rest, false);
    if (found.empty()) return std::nullopt;
    return projectScript(found.front(), folder);
}

/// The project's script a chunk name stands for. A relative ".lua" name that is no
/// file from the project folder may leave out folders: the one script whose path ends so.
std::optional<std::string> chunkScript(const std::string& name, const std::string& folder) {
    if (auto script = projectScript(normalPath(name, folder), folder)) return script;
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (relative.starts_with('/') || !endsWithNoCase(relative, ".lua")) return std::nullopt;
    const std::vector<std::string> found = filesEndingWith(folder, "/" + relative, true);
    if (found.size() != 1) return std::nullopt;
    return projectScript(found.front(), folder);
}

/// The require line of the project's scripts that names `missing`, its name selected.
std::optional<OutputLocation> requireOf(const std::string& missing, const std::string& folder,
                                        const RegExp& requirePattern) {
    for (const std::string& script : filesEndingWith(folder, "", true)) {
        const auto bytes = readFileBytes(script);
        if (!bytes) continue;
        const std::string text = decodeText(*bytes).text;
        const std::string searched = withoutComments(text);
        for (const auto& [at, length] : requirePattern.groupSpans(searched, 1)) {
            if (at == std::string::npos) continue;
            const std::string name = searched.substr(at, length);
            if (normalPath(requiredScriptPath(folder, name), folder) != missing) continue;
            const std::size_t lineStart = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
            const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
            return OutputLocation{script, line, static_cast<int>(at - lineStart), static_cast<int>(length)};
        }
    }
    return std::nullopt;
}

/// The line number of a "<chunk>:<digits>:" at `at` (the first colon), or 0.
int lineNumberAt(std::string_view text, std::size_t at, std::size_t* end) {
    std::size_t i = at + 1;
    long long number = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - at <= 9) number = number * 10 + (text[i++] - '0');
    if (i == at + 1 || i >= text.size() || text[i] != ':') return 0;
    *end = i + 1;
    return static_cast<int>(number);
}

}  // namespace

std::optional<NamedPlace> parseOutputPlace(std::string_view line) {
    auto [text, kind] = untagged(trimmedEnd(line));
    if (kind == kOutputWorking) {
        if (!endsWithNoCase(text, ".lua")) return std::nullopt;
        return NamedPlace{NamedPlace::Kind::PackedScript, std::string(text), 0};
    }
    if (text.starts_with(kMissingScript)) {
        const std::string_view path = trimmedStart(text.substr(kMissingScript.size()));
        if (path.empty()) return std::nullopt;
        return NamedPlace{NamedPlace::Kind::MissingScript, std::string(path), 0};
    }
    text = trimmedStart(text);
    // The first ":<digits>:" ends the chunk name; a name may hold blanks and a drive's colon.
    for (std::size_t colon = text.find(':'); colon != std::string_view::npos; colon = text.find(':', colon + 1)) {
        std::size_t end = 0;
        const int number = lineNumberAt(text, colon, &end);
        if (number <= 0) continue;
        const std::string_view chunk = text.substr(0, colon);
        // "[C]", "[string ...]", "(tail call)", "=stdin": no file.
        if (chunk.empty() || chunk.front() == '[' || chunk.front() == '(' || chunk.front() == '=') return std::nullopt;
        return NamedPlace{NamedPlace::Kind::Chunk, std::string(chunk), number};
    }
    return std::nullopt;
}

std::optional<OutputLocation> locateOutputLine(std::string_view line, const std::string& projectFolder,
                                               const RegExp& requirePattern) {
    const auto place = parseOutputPlace(line);
    if (!place || projectFolder.empty()) return std::nullopt;
    const std::string folder = fs::path(projectFolder).lexically_normal().string();
    const std::string root = folder.size() > 1 && folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    switch (place->kind) {
        case NamedPlace::Kind::Chunk: {
            const auto script = place->name.starts_with(kShortened)
                                    ? shortenedScript(std::string_view(place->name).substr(kShortened.size()), root)
                                    : chunkScript(place->name, root);
            if (!script) return std::nullopt;
            return OutputLocation{*script, place->line};
        }
        case NamedPlace::Kind::MissingScript: {
            const std::string missing = normalPath(place->name, root);
            if (!insideProject(missing, root)) return std::nullopt;
            return requireOf(missing, root, requirePattern);
        }
        case NamedPlace::Kind::PackedScript: {
            const auto script = projectScript(normalPath(place->name, root), root);
            if (!script) return std::nullopt;
            return OutputLocation{*script, 1};
        }
    }
    return std::nullopt;
}

std::string shownOutputLine(std::string_view line, const std::string& projectFolder) {
    std::string shown(line);
    if (projectFolder.empty()) return shown;
    const std::string folder = fs::path(projectFolder).lexically_normal().string();
    const std::string root = folder.size() > 1 && folder.ends_with('/') ? folder.substr(0, folder.size() - 1) : folder;
    const std::string prefix = root + "/";
    // A path ends a word before it: inside a longer path the folder's name is no project's.
    const auto startsPath = [&](std::size_t at) {
        if (at == 0) return true;
        const unsigned char before = static_cast<unsigned char>(shown[at - 1]);
        return before != '/' && before != '.' && before != '_' && before != '-' && !std::isalnum(before);
    };
    for (std::size_t at = shown.find(prefix); at != std::string::npos; at = shown.find(prefix, at)) {
        if (startsPath(at) && root != "/") shown.erase(at, prefix.size());
        else at += prefix.size();
    }
    // "...<tail>:<line>": the shortened path of a script, whose tail is enough to find it.
    for (std::size_t at = shown.find(kShortened); at != std::string::npos; at = shown.find(kShortened, at + 1)) {
        const std::size_t from = at + kShortened.size();
        std::size_t colon = shown.find(':', from);
        while (colon != std::string::npos && !(colon + 1 < shown.size() && std::isdigit(static_cast<unsigned char>(shown[colon + 1]))))
            colon = shown.find(':', colon + 1);
        if (colon == std::string::npos || colon == from) continue;
        const auto script = shortenedScript(std::string_view(shown).substr(from, colon - from), root);
        if (!script || !script->starts_with(prefix)) continue;
        const std::string relative = script->substr(prefix.size());
        shown.replace(at, colon - at, relative);
        at += relative.size() > 0 ? relative.size() - 1 : 0;
    }
    return shown;
}

}  // namespace qmr
