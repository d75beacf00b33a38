// Finding a text in the files of a project.
#include "search/FindInFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/RegExp.h"
#include "publish/GamePublish.h"
#include "shared/Files.h"

namespace qmr {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBinaryProbe = 8192;
/// A long file is searched in windows of this size, the cancel flag read between them.
constexpr std::size_t kCancelWindow = std::size_t{1} << 20;
/// How far the workers may run ahead of the file being delivered.
constexpr std::size_t kAhead = 64;

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - suffix.size() + i])) != suffix[i]) return false;
    return true;
}

bool cancelled(const std::atomic<bool>* cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

/// A word character as the dialect reads names: ASCII letters, digits, "_", and every
/// byte of a non-ASCII character (Chinese names are words).
bool isWordByte(unsigned char c) { return c >= 0x80 || std::isalnum(c) || c == '_'; }

bool hasNonAscii(std::string_view bytes) {
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

/// How a file's bytes read as text, by the program's read rule; nullopt for bytes that
/// are neither UTF-8 nor GBK.
std::optional<TextEncoding> classify(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return TextEncoding::Utf8Bom;
    if (isValidUtf8(bytes)) return hasNonAscii(bytes) ? TextEncoding::Utf8 : TextEncoding::Gbk;
    if (isValidGbk(bytes)) return TextEncoding::Gbk;
    return std::nullopt;
}

/// Bytes of the GBK character that starts at `i` of `line`.
std::size_t gbkStep(std::string_view line, std::size_t i) {
    const auto c = static_cast<unsigned char>(line[i]);
    return (c >= 0x81 && c <= 0xFE && i + 1 < line.size()) ? 2 : 1;
}

bool isContinuation(std::string_view text, std::size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

/// Bytes of a match before this many are kept with it from a long line.
constexpr std::size_t kContextBefore = 256;

/// A fixed needle over bytes: memmem when case counts, else Boyer-Moore-Horspool on
/// ASCII-folded bytes.
class FixedSearcher {
public:
    FixedSearcher() = default;
    FixedSearcher(std::string needle, bool matchCase) : needle_(std::move(needle)), fold_(!matchCase) {
        for (int c = 0; c < 256; ++c) lower_[static_cast<std::size_t>(c)] = static_cast<unsigned char>(
            fold_ && c < 0x80 ? std::tolower(c) : c);
        if (fold_) {
            for (char& c : needle_) c = static_cast<char>(lower_[static_cast<unsigned char>(c)]);
            skip_.fill(needle_.size());
            for (std::size_t i = 0; i + 1 < needle_.size(); ++i) {
                const unsigned char c = static_cast<unsigned char>(needle_[i]);
                skip_[c] = needle_.size() - 1 - i;
                if (c < 0x80 && std::isalpha(c)) skip_[static_cast<unsigned char>(std::toupper(c))] = skip_[c];
            }
        }
    }
    bool empty() const { return needle_.empty(); }
    std::size_t size() const { return needle_.size(); }

    /// Where the needle first stands in `hay` at or after `from`, or npos.
    std::size_t find(std::string_view hay, std::size_t from) const {
        const std::size_t n = needle_.size();
        if (n == 0 || from > hay.size() || hay.size() - from < n) return std::string_view::npos;
        if (!fold_) {
            const void* at = ::memmem(hay.data() + from, hay.size() - from, needle_.data(), n);
            return at ? static_cast<std::size_t>(static_cast<const char*>(at) - hay.data()) : std::string_view::npos;
        }
        const auto* h = reinterpret_cast<const unsigned char*>(hay.data());
        const auto* nd = reinterpret_cast<const unsigned char*>(needle_.data());
        const unsigned char last = nd[n - 1];
        std::size_t i = from;
        while (i + n <= hay.size()) {
            const unsigned char c = lower_[h[i + n - 1]];
            if (c == last) {
                std::size_t k = 0;
                while (k + 1 < n && lower_[h[i + k]] == nd[k]) ++k;
                if (k + 1 >= n) return i;
            }
            i += skip_[h[i + n - 1]];
        }
        return std::string_view::npos;
    }

private:
    std::string needle_;
    bool fold_ = false;
    std::array<unsigned char, 256> lower_{};
    std::array<std::size_t, 256> skip_{};
};

/// Counts lines forward through a text as matches come in order.
class LineCounter {
public:
    explicit LineCounter(std::string_view text, std::size_t start = 0) : text_(text), counted_(start) {}
    /// The line (from 1) of `offset` and where that line starts; offsets must not go back.
    std::pair<int, std::size_t> at(std::size_t offset) {
        while (counted_ < offset) {
            const void* nl = std::memchr(text_.data() + counted_, '\n', offset - counted_);
            if (!nl) {
                counted_ = offset;
                break;
            }
            counted_ = static_cast<std::size_t>(static_cast<const char*>(nl) - text_.data()) + 1;
            ++line_;
            lineStart_ = counted_;
        }
        return {line_, lineStart_};
    }

private:
    std::string_view text_;
    std::size_t counted_;
    std::size_t lineStart_ = 0;
    int line_ = 1;
};

std::string_view lineAt(std::string_view text, std::size_t lineStart) {
    std::size_t end = text.find('\n', lineStart);
    if (end == std::string_view::npos) end = text.size();
    if (end > lineStart && text[end - 1] == '\r') --end;
    return text.substr(lineStart, end - lineStart);
}

}  // namespace

struct TextMatcher::Impl {
    FindOptions options;
    RegExp regex;
    FixedSearcher utf8Needle;
    FixedSearcher gbkNeedle;  // empty when GBK cannot hold the text
    bool rawSearch = false;   // the fixed needle can be looked for in a file's own bytes
    bool wordStart = false;   // whole word: the text begins with a word character
    bool wordEnd = false;

    /// Whole word: no word character joins the match from outside. Checked only on the
    /// ends that are word characters themselves, as "\b" would.
    bool wholeWordAt(std::string_view line, std::size_t column, std::size_t length) const {
        if (!options.wholeWord) return true;
        const auto at = [&line](std::size_t i) { return isWordByte(static_cast<unsigned char>(line[i])); };
        if (column > 0 && column < line.size() && (options.regex ? at(column) : wordStart) && at(column - 1))
            return false;
        const std::size_t end = column + length;
        if (end < line.size() && length > 0 && (options.regex ? at(end - 1) : wordEnd) && at(end)) return false;
        return true;
    }

    /// Adds the match at `offset` (`length` bytes) of a UTF-8 text, unless whole word refuses it.
    bool addUtf8(std::string_view text, LineCounter& lines, std::size_t offset, std::size_t length,
                 std::vector<FindHit>& hits) const {
        const auto [line, lineStart] = lines.at(offset);
        const std::string_view lineText = lineAt(text, lineStart);
        // A match may begin on the line break itself.
        const std::size_t column = std::min(offset - lineStart, lineText.size());
        const std::size_t inLine = std::min(length, lineText.size() > column ? lineText.size() - column : 0);
        if (!wholeWordAt(lineText, column, inLine)) return false;
        FindHit hit{line, static_cast<int>(column), static_cast<int>(inLine), {}, length};
        hit.lineText = std::string(aroundMatch(lineText, column, hit.textOffset));
        hits.push_back(std::move(hit));
        return true;
    }
};

TextMatcher::TextMatcher(const FindOptions& options) : impl_(std::make_unique<Impl>()) {
    Impl& m = *impl_;
    m.options = options;
    if (options.text.empty()) {
        error_ = "请输入要查找的内容";
        return;
    }
    if (options.regex) {
        m.regex = RegExp(options.text, {.ignoreCase = !options.matchCase, .multiline = true, .global = true});
        if (!m.regex.ok()) error_ = "正则表达式有误：" + m.regex.error();
        return;
    }
    m.utf8Needle = FixedSearcher(options.text, options.matchCase);
    bool exact = true;
    const std::string gbk = utf8ToGbk(options.text, &exact);
    if (exact) m.gbkNeedle = FixedSearcher(gbk, options.matchCase);
    // A line break in the text would need the lines around it; the decoded text serves then.
    m.rawSearch = options.text.find_first_of("\r\n") == std::string::npos;
    m.wordStart = isWordByte(static_cast<unsigned char>(options.text.front()));
    m.wordEnd = isWordByte(static_cast<unsigned char>(options.text.back()));
}

TextMatcher::~TextMatcher() = default;

bool looksBinary(std::string_view bytes) {
    return std::memchr(bytes.data(), '\0', std::min(bytes.size(), kBinaryProbe)) != nullptr;
}

std::vector<FindHit> TextMatcher::searchText(std::string_view text, const std::atomic<bool>* cancel) const {
    std::vector<FindHit> hits;
    if (!ok()) return hits;
    const Impl& m = *impl_;
    LineCounter lines(text);
    if (m.options.regex) {
        for (const auto& [offset, length] : m.regex.spans(text, SIZE_MAX, Utf8::Valid)) {
            if (cancelled(cancel)) break;
            // An empty match marks a place, not a text: nothing to show or select.
            if (length == 0) continue;
            m.addUtf8(text, lines, offset, length, hits);
        }
        return hits;
    }
    std::size_t from = 0;
    while (!cancelled(cancel)) {
        const std::size_t at = m.utf8Needle.find(text, from);
        if (at == std::string_view::npos) break;
        from = m.addUtf8(text, lines, at, m.utf8Needle.size(), hits) ? at + m.utf8Needle.size() : at + 1;
    }
    return hits;
}

std::vector<FindHit> TextMatcher::searchBytes(std::string_view bytes, TextEncoding& encoding, bool& skipped,
                                              const std::atomic<bool>* cancel) const {
    skipped = false;
    std::vector<FindHit> hits;
    if (!ok()) return hits;
    if (looksBinary(bytes)) {
        skipped = true;
        return hits;
    }
    const Impl& m = *impl_;
    // Most files hold no match: an ASCII needle is looked for in the bytes before the
    // file's encoding is worked out at all.
    const bool asciiNeedle = m.rawSearch && !hasNonAscii(m.options.text);
    std::size_t first = std::string_view::npos;
    if (asciiNeedle) {
        for (std::size_t from = 0; from < bytes.size() && first == std::string_view::npos; from += kCancelWindow) {
            if (cancelled(cancel)) return hits;
            const std::size_t end = std::min(bytes.size(), from + kCancelWindow + m.utf8Needle.size() - 1);
            first = m.utf8Needle.find(bytes.substr(0, end), from);
        }
        if (first == std::string_view::npos) {
            encoding = TextEncoding::Gbk;
            return hits;
        }
    }
    const std::optional<TextEncoding> read = classify(bytes);
    if (!read) {
        skipped = true;
        return hits;
    }
    encoding = *read;
    if (!m.rawSearch) return searchText(decodeAs(bytes, encoding), cancel);

    const bool gbk = encoding == TextEncoding::Gbk;
    const FixedSearcher& needle = gbk ? m.gbkNeedle : m.utf8Needle;
    if (needle.empty()) return hits;  // GBK cannot hold the text: a GBK file cannot contain it
    const std::size_t bom = encoding == TextEncoding::Utf8Bom ? 3 : 0;
    const std::string_view text = bytes;
    LineCounter lines(text, bom);
    std::size_t from = asciiNeedle ? first : bom;
    const std::size_t n = needle.size();
    std::size_t walkedLine = std::string_view::npos, walkedRaw = 0, walkedUtf8 = 0;
    std::size_t walkedBefore = std::string_view::npos;
    std::size_t decodedLine = std::string_view::npos;
    std::string decoded;
    while (true) {
        std::size_t at = std::string_view::npos;
        while (from + n <= text.size()) {
            if (cancelled(cancel)) return hits;
            const std::size_t windowEnd = std::min(text.size(), from + kCancelWindow + n - 1);
            at = needle.find(text.substr(0, windowEnd), from);
            if (at != std::string_view::npos || windowEnd == text.size()) break;
            from = windowEnd - n + 1;
        }
        if (at == std::string_view::npos) break;
        auto [line, lineStart] = lines.at(at);
        if (line == 1) lineStart = std::max(lineStart, bom);
        const std::string_view raw = lineAt(text, lineStart);
        const std::size_t rawColumn = at - lineStart;
        std::size_t column = rawColumn;
        std::size_t before = std::string_view::npos;  // where the character before the match starts
        if (gbk) {
            // GBK characters are walked from the line's start (a line feed is never the second
            // byte of one), once per line however many candidates it holds.
            if (walkedLine != lineStart) {
                walkedLine = lineStart;
                walkedRaw = walkedUtf8 = 0;
                walkedBefore = std::string_view::npos;
            }
            std::size_t i = walkedRaw;
            while (i < rawColumn && i + gbkStep(raw, i) <= rawColumn) {
                walkedBefore = i;
                i += gbkStep(raw, i);
            }
            walkedUtf8 += gbkToUtf8(raw.substr(walkedRaw, i - walkedRaw)).size();
            walkedRaw = i;
            if (i != rawColumn) {  // inside a character: its second byte only looks alike
                from = at + 1;
                continue;
            }
            column = walkedUtf8;
            before = walkedBefore;
        } else if (rawColumn > 0) {
            before = rawColumn - 1;
            while (before > 0 && isContinuation(raw, before)) --before;
        }
        if (m.options.wholeWord) {
            // A character of two or more bytes is a Chinese (or other) letter: a word character.
            const bool wordBefore = before != std::string_view::npos &&
                                    (rawColumn - before > 1 || isWordByte(static_cast<unsigned char>(raw[before])));
            const bool wordAfter = rawColumn + n < raw.size() && isWordByte(static_cast<unsigned char>(raw[rawColumn + n]));
            if ((m.wordStart && wordBefore) || (m.wordEnd && wordAfter)) {
                from = at + 1;
                continue;
            }
        }
        const std::size_t length = gbk ? gbkToUtf8(raw.substr(rawColumn, n)).size() : n;
        FindHit hit{line, static_cast<int>(column), static_cast<int>(length), {}, length};
        if (!gbk) {
            hit.lineText = std::string(aroundMatch(raw, column, hit.textOffset));
        } else if (raw.size() <= kLongLine) {
            if (decodedLine != lineStart) {
                decoded = gbkToUtf8(raw);
                decodedLine = lineStart;
            }
            hit.lineText = decoded;
        } else {
            // Of a long GBK line the match and what follows: going back through GBK bytes is not safe.
            std::size_t end = rawColumn;
            while (end < raw.size() && end - rawColumn < kLongLine) end += gbkStep(raw, end);
            hit.lineText = gbkToUtf8(raw.substr(rawColumn, end - rawColumn));
            hit.textOffset = column;
        }
        hits.push_back(std::move(hit));
        from = at + n;
    }
    return hits;
}

std::vector<std::string> listSearchFiles(const std::string& projectFolder, SearchScope scope) {
    std::vector<std::string> files = projectFiles(projectFolder);
    std::erase_if(files, [scope](const std::string& file) {
        return endsWithNoCase(file, ".bak") || (scope == SearchScope::Scripts && !endsWithNoCase(file, ".lua"));
    });
    return files;
}

namespace {

/// Reads a whole regular file into `buffer` with plain reads; false when it cannot.
bool readInto(const std::string& path, std::string& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) {
        ::close(fd);
        return false;
    }
    buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    buffer.resize(got);
    return true;
}

struct Slot {
    bool done = false;
    bool searched = false;
    FileHits result;
};

}  // namespace

FindSummary findInFileList(const std::string& projectFolder, const std::vector<std::string>& files,
                           const FindOptions& options, const std::function<void(FileHits&&)>& onFile,
                           const std::atomic<bool>* cancel, const TextOverrides& overrides, unsigned threads) {
    FindSummary summary;
    summary.files = files.size();
    const TextMatcher matcher(options);
    if (!matcher.ok()) {
        summary.error = matcher.error();
        return summary;
    }
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, 2u);
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(files.size(), 1)));

    std::vector<Slot> slots(files.size());
    std::mutex mutex;
    std::condition_variable ready, room;
    std::size_t delivered = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stop{false};

    auto work = [&] {
        std::string buffer;
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= files.size()) return;
            {
                std::unique_lock lock(mutex);
                room.wait(lock, [&] { return i < delivered + kAhead || stop.load(); });
            }
            Slot slot;
            slot.result.file = files[i];
            if (!stop.load() && !cancelled(cancel)) {
                if (auto found = overrides.find(files[i]); found != overrides.end()) {
                    slot.result.encoding = found->second.encoding;
                    slot.result.hits = matcher.searchText(found->second.text, cancel);
                    slot.searched = true;
                } else if (readInto(projectFolder + "/" + files[i], buffer)) {
                    bool skipped = false;
                    slot.result.hits = matcher.searchBytes(buffer, slot.result.encoding, skipped, cancel);
                    slot.searched = !skipped;
                }
            }
            slot.done = true;
            std::lock_guard lock(mutex);
            slots[i] = std::move(slot);
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) workers.emplace_back(work);

    for (std::size_t i = 0; i < files.size(); ++i) {
        Slot slot;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [&] { return slots[i].done; });
            slot = std::move(slots[i]);
            slots[i] = Slot{};
        }
        if (cancelled(cancel)) {
            summary.cancelled = true;
            break;
        }
        summary.searched += slot.searched ? 1 : 0;
        if (!slot.result.hits.empty()) {
            if (summary.hits + slot.result.hits.size() > kMaxFindHits) {
                slot.result.hits.resize(kMaxFindHits - summary.hits);
                summary.truncated = true;
            }
            ++summary.filesWithHits;
            summary.hits += slot.result.hits.size();
            onFile(std::move(slot.result));
        }
        {
            std::lock_guard lock(mutex);
            delivered = i + 1;
        }
        room.notify_all();
        if (summary.truncated) break;
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    room.notify_all();
    for (std::thread& worker : workers) worker.join();
    return summary;
}

FindSummary findInFiles(const std::string& projectFolder, const FindOptions& options,
                        const std::function<void(FileHits&&)>& onFile, const std::atomic<bool>* cancel,
                        const TextOverrides& overrides, unsigned threads) {
    const TextMatcher check(options);
    if (!check.ok()) {
        FindSummary summary;
        summary.error = check.error();
        return summary;
    }
    return findInFileList(projectFolder, listSearchFiles(projectFolder, options.scope), options, onFile, cancel,
                          overrides, threads);
}

std::string_view aroundMatch(std::string_view line, std::size_t column, std::size_t& start) {
    start = 0;
    if (line.size() <= kLongLine) return line;
    start = column > kContextBefore ? column - kContextBefore : 0;
    while (start > 0 && isContinuation(line, start)) --start;
    std::size_t end = std::min(line.size(), start + kLongLine);
    while (isContinuation(line, end)) ++end;
    return line.substr(start, end - start);
}

std::string hitExcerpt(const FindHit& hit, std::size_t maxBytes) {
    const std::string_view line = hit.lineText;
    const std::size_t at = static_cast<std::size_t>(hit.column);
    const std::size_t column = std::min(at > hit.textOffset ? at - hit.textOffset : 0, line.size());
    const std::size_t matchEnd = std::min(line.size(), column + static_cast<std::size_t>(hit.length));
    // Blanks in front are left out only where the line really starts.
    std::size_t begin = hit.textOffset > 0 ? 0 : std::min(line.find_first_not_of(" \t"), column);
    std::string prefix = hit.textOffset > 0 ? "…" : "";
    if (line.size() - begin > maxBytes && column - begin > maxBytes / 4) {
        begin = column - maxBytes / 4;
        prefix = "…";
    }
    while (isContinuation(line, begin)) --begin;
    std::size_t end = std::max(matchEnd, std::min(line.size(), begin + maxBytes));
    while (isContinuation(line, end)) ++end;
    return prefix + std::string(line.substr(begin, end - begin)) + (end < line.size() ? "…" : "");
}

std::string fileHitsHeading(std::string_view shownName, std::size_t hits) {
    return std::string(shownName) + "（" + std::to_string(hits) + " 处）";
}

std::string findSummaryText(const FindSummary& summary) {
    if (!summary.error.empty()) return summary.error;
    std::string text = "找到 " + std::to_string(summary.hits) + " 处，在 " + std::to_string(summary.filesWithHits) +
                       " 个文件中（共查找 " + std::to_string(summary.searched) + " 个文件）";
    if (summary.truncated) text += "，只列出前 " + std::to_string(kMaxFindHits) + " 处";
    if (summary.cancelled) text += "，查找已取消";
    return text;
}

}  // namespace qmr
