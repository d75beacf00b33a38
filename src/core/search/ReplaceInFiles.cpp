// Replacing in the files of a project.
#include "search/ReplaceInFiles.h"

#include <algorithm>
#include <optional>

#include "platform/RegExp.h"
#include "shared/Files.h"

namespace qmr {

namespace {

/// Where each line of `text` starts.
std::vector<std::size_t> lineStarts(std::string_view text) {
    // Each entry is the byte offset where a line begins: the first line begins at 0, and each '\n'
    // starts another at the byte after it. So "ab\ncd" gives {0, 3}, and a text ending in '\n'
    // gets a last, empty line.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1))
        starts.push_back(i + 1);
    return starts;
}

std::string_view lineOf(std::string_view text, std::size_t start) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    // A line that ends in "\r\n" is shown without the '\r', so lines of CRLF files look the same
    // in the preview as those of LF files.
    if (end > start && text[end - 1] == '\r') --end;
    return text.substr(start, end - start);
}

}  // namespace

std::vector<ReplaceChange> proposeChanges(const FindOptions& options, std::string_view replacement,
                                          std::string_view text, const std::vector<FindHit>& hits) {
    std::vector<ReplaceChange> changes;
    if (hits.empty()) return changes;
    const std::vector<std::size_t> starts = lineStarts(text);
    std::vector<RegexReplacement> expanded;
    if (options.regex) {
        // With a regular expression, every replacement in the whole text is expanded up front,
        // using the same case and multiline flags as the search. That way "$1" and the like take
        // the groups of each match, and the hits below only pick out the ones they need.
        const RegExp regex(options.text, {.ignoreCase = !options.matchCase, .multiline = true, .global = true});
        expanded = regex.replacements(text, replacement, Utf8::Valid);
    }
    std::size_t next = 0;
    for (const FindHit& hit : hits) {
        // A hit whose line lies outside the text is dropped. So, below, is one whose match would
        // run past the end of the text, which keeps every slice of `text` in bounds.
        if (hit.line < 1 || static_cast<std::size_t>(hit.line) > starts.size()) continue;
        const std::size_t lineStart = starts[static_cast<std::size_t>(hit.line - 1)];
        ReplaceChange change;
        change.line = hit.line;
        change.offset = lineStart + static_cast<std::size_t>(hit.column);
        change.length = hit.matchLength;
        if (change.offset + change.length > text.size()) continue;
        if (options.regex) {
            // The hits are the wrapper's own matches, some left out (whole word, empty).
            while (next < expanded.size() && expanded[next].index < change.offset) ++next;
            if (next == expanded.size() || expanded[next].index != change.offset) continue;
            change.replacement = expanded[next].text;
        } else {
            change.replacement = std::string(replacement);
        }
        std::size_t shownFrom = 0;
        // `aroundMatch` may cut a long line down. `shownFrom` receives where the kept part starts,
        // and the column below is shifted by it.
        const std::string_view line = aroundMatch(lineOf(text, lineStart), static_cast<std::size_t>(hit.column), shownFrom);
        change.before = std::string(line);
        const std::size_t column = std::min(static_cast<std::size_t>(hit.column) - shownFrom, line.size());
        change.column = static_cast<int>(column);
        // The match is clamped to what is left of the shown line. For the line "abc", column 1 and
        // length 5, only "bc" is replaced, so `after` is "a" plus the replacement.
        const std::size_t inLine = std::min(change.length, line.size() - column);
        change.after = std::string(line.substr(0, column)) + change.replacement +
                       std::string(line.substr(std::min(line.size(), column + inLine)));
        changes.push_back(std::move(change));
    }
    return changes;
}

FindSummary previewReplace(const std::string& projectFolder, const FindOptions& options,
                           const std::string& replacement, const std::function<void(FileChanges&&)>& onFile,
                           const std::atomic<bool>* cancel, const TextOverrides& overrides) {
    // The matcher is built once, outside the callback, and reused for every file.
    const TextMatcher matcher(options);
    std::size_t changeCount = 0;
    FindSummary summary = findInFiles(projectFolder, options, [&](FileHits&& found) {
        FileChanges file;
        file.file = found.file;
        file.encoding = found.encoding;
        std::string text;
        // An override's text is used instead of the disk, so the offsets fit the text being
        // edited. A file that can no longer be read is skipped and proposes no change.
        if (auto page = overrides.find(found.file); page != overrides.end()) {
            text = page->second.text;
        } else {
            const std::optional<std::string> bytes = readFileBytes(projectFolder + "/" + found.file);
            if (!bytes) return;
            text = decodeAs(*bytes, found.encoding);
        }
        // This hashes the exact text the offsets refer to; `replaceInFile` compares against it
        // before writing.
        file.textHash = contentHash(text);
        file.changes = proposeChanges(options, replacement, text, matcher.searchText(text, cancel));
        if (file.changes.empty()) return;
        changeCount += file.changes.size();
        onFile(std::move(file));
    }, cancel, overrides);
    // The summary's hit count is replaced by the number of proposed changes. It can be lower than
    // the number of hits found, since some hits yield no change.
    summary.hits = changeCount;
    return summary;
}

std::string applyChanges(std::string_view text, const std::vector<ReplaceChange>& changes) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const ReplaceChange& change : changes) {
        // Unticked changes are skipped. So is any change that starts before the end of the last
        // one made (an overlap) or runs past the text. For example, "hello" with offset 1, length
        // 2 and "X" gives "hXlo".
        if (!change.ticked || change.offset < copied || change.offset + change.length > text.size()) continue;
        out.append(text.substr(copied, change.offset - copied));
        out += change.replacement;
        copied = change.offset + change.length;
    }
    out.append(text.substr(copied));
    return out;
}

bool encodeForFile(std::string_view text, TextEncoding encoding, std::string& bytes) {
    bool exact = true;
    bytes = encodeText(text, encoding, &exact);
    return exact;
}

bool replaceInFile(const std::string& projectFolder, const FileChanges& file, ReplaceJournal& journal,
                   std::string* error) {
    auto fail = [error](const std::string& reason) {
        if (error) *error = reason;
        return false;
    };
    // With nothing ticked, the file is not even read, and this counts as success.
    if (std::none_of(file.changes.begin(), file.changes.end(), [](const ReplaceChange& c) { return c.ticked; }))
        return true;
    const std::string path = projectFolder + "/" + file.file;
    std::string reason;
    const std::optional<std::string> bytes = readFileBytes(path, &reason);
    if (!bytes) return fail("无法读取：" + reason);
    const std::string text = decodeAs(*bytes, file.encoding);
    // The offsets only fit the text they were proposed on, so any change to the file since the
    // preview stops the write.
    if (contentHash(text) != file.textHash) return fail("文件在预览之后被修改过，请重新预览");
    std::string written;
    if (!encodeForFile(applyChanges(text, file.changes), file.encoding, written))
        return fail(file.encoding == TextEncoding::Gbk ? "替换后的文字含有 GBK 编码无法保存的字符"
                                                       : "替换后的文字无法按原编码保存");
    if (!writeFileAtomic(path, written, &reason)) return fail("无法写入：" + reason);
    // The journal keeps the bytes as read, not the decoded text, so undo puts them back exactly.
    // The hash of the bytes written lets undo tell whether the file was touched since.
    journal.entries.push_back({path, *bytes, contentHash(written)});
    return true;
}

ReplaceReport undoAllReplacements(ReplaceJournal& journal,
                                  const std::function<std::string(const std::string& path)>& blocked) {
    ReplaceReport report;
    // Walking from the newest entry brings a file replaced twice back to its first bytes. The
    // later entry restores the middle bytes, whose hash then matches the earlier entry's
    // `writtenHash`.
    for (auto entry = journal.entries.rbegin(); entry != journal.entries.rend(); ++entry) {
        const std::optional<std::string> current = readFileBytes(entry->path);
        if (!current || contentHash(*current) != entry->writtenHash) {
            report.leftAlone.emplace_back(entry->path, current ? "替换之后又被修改过" : "文件已不存在");
            continue;
        }
        // `blocked` is asked only once the file is known to be unchanged; a non-empty reason keeps
        // the file as it is.
        if (std::string reason = blocked ? blocked(entry->path) : std::string(); !reason.empty()) {
            report.leftAlone.emplace_back(entry->path, reason);
            continue;
        }
        std::string error;
        if (writeFileAtomic(entry->path, entry->original, &error)) report.done.push_back(entry->path);
        else report.leftAlone.emplace_back(entry->path, "无法写入：" + error);
    }
    // The journal is emptied even when files were left alone, so a second undo does nothing.
    journal.entries.clear();
    return report;
}

}  // namespace qmr
