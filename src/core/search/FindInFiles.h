// Finding a text in the files of a project: the files of a scope, the matcher, the parallel search.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/Codec.h"

namespace qmr {

/// Which files of the project a search reads.
enum class SearchScope {
    Scripts,    ///< the scripts: files whose names end with ".lua" (any case)
    TextFiles,  ///< every file of the project that holds text
};

/// What to look for and how.
struct FindOptions {
    std::string text;  ///< UTF-8; a pattern when `regex`
    bool wholeWord = false;
    bool matchCase = false;
    bool regex = false;  ///< the regular-expression wrapper's rules, "^" and "$" at line breaks
    SearchScope scope = SearchScope::Scripts;
};

/// One match. Offsets and lengths count bytes of the line's UTF-8 text.
struct FindHit {
    int line = 0;          ///< from 1
    int column = 0;        ///< where the match starts in the line
    int length = 0;        ///< bytes of the match within the line (a match running over
                           ///< the line's end is cut at it)
    std::string lineText;  ///< the line, UTF-8, without its line break; of a long line only
                           ///< the part around the match (`aroundMatch`)
    std::size_t matchLength = 0;  ///< the whole match's length in the file's UTF-8 text
    std::size_t textOffset = 0;   ///< where `lineText` starts in the line
};

/// The matches of one file, in the order they stand in it.
struct FileHits {
    std::string file;  ///< relative to the project folder, "/" between folders; the listing's bytes
    TextEncoding encoding = TextEncoding::Gbk;
    std::vector<FindHit> hits;
};

/// The text of a file as it stands somewhere else than on disk (an open page): searched
/// instead of the file's bytes. Keyed by the relative path.
struct TextOverride {
    std::string text;  ///< UTF-8
    TextEncoding encoding = TextEncoding::Gbk;
};
using TextOverrides = std::map<std::string, TextOverride>;

/// A line longer than this many bytes is kept only around a match (a minified file
/// with thousands of matches on one line must not keep thousands of copies of it).
inline constexpr std::size_t kLongLine = 1024;

/// The part of a UTF-8 `line` kept with a match at `column`: the whole line when it is at
/// most `kLongLine` bytes, else `kLongLine` bytes from a little before the match, cut
/// between characters; `start` receives where the part begins in the line.
std::string_view aroundMatch(std::string_view line, std::size_t column, std::size_t& start);

/// The files of `scope` under `projectFolder`, relative to it, in byte order of their
/// paths, sub-folders included. Passed over: hidden entries (a name starting with "."),
/// the publisher's output folder at the top, folders reached through symbolic links,
/// what is not a regular file, and backup copies (names ending with ".bak", any case).
std::vector<std::string> listSearchFiles(const std::string& projectFolder, SearchScope scope);

/// True when `bytes` are not text: a zero byte within the first 8 KiB.
bool looksBinary(std::string_view bytes);

/// A compiled search, shared by the threads of a search (it is not changed by searching).
class TextMatcher {
public:
    explicit TextMatcher(const FindOptions& options);
    ~TextMatcher();
    TextMatcher(const TextMatcher&) = delete;
    TextMatcher& operator=(const TextMatcher&) = delete;

    /// False for an empty text or a pattern that does not compile; `error()` then says
    /// why in one sentence the user can read.
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    /// The matches in a file's bytes, in order, non-overlapping. A file that is not text
    /// (`looksBinary`, or bytes that are neither UTF-8 nor GBK) gives none and `skipped`
    /// true. `cancel`, when set during a long file, ends the search of it early.
    std::vector<FindHit> searchBytes(std::string_view bytes, TextEncoding& encoding, bool& skipped,
                                     const std::atomic<bool>* cancel = nullptr) const;
    /// The matches in a UTF-8 text (an open page's).
    std::vector<FindHit> searchText(std::string_view utf8, const std::atomic<bool>* cancel = nullptr) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::string error_;
};

/// A search stops after this many matches: more could not be read in a list anyway.
inline constexpr std::size_t kMaxFindHits = 100000;

/// What a search did.
struct FindSummary {
    std::size_t files = 0;         ///< files of the scope
    std::size_t searched = 0;      ///< files read and searched (not passed over, not cancelled)
    std::size_t filesWithHits = 0;
    std::size_t hits = 0;
    bool cancelled = false;
    bool truncated = false;  ///< stopped after `kMaxFindHits` matches
    std::string error;  ///< a bad pattern: the one message; nothing was searched
};

/// Searches the files of `options.scope` under `projectFolder` for `options.text`.
/// `onFile` gets each file that has matches, in path order, as soon as it and every
/// file before it are done; it runs on the calling thread. Files are read and searched
/// by `threads` workers (0: one per processor core, at most 2). Setting `cancel` stops
/// the search soon (checked for each file and inside long files); what was delivered
/// stays delivered. A file named in `overrides` is searched in the text given there.
/// Files that cannot be read are passed over.
FindSummary findInFiles(const std::string& projectFolder, const FindOptions& options,
                        const std::function<void(FileHits&&)>& onFile, const std::atomic<bool>* cancel = nullptr,
                        const TextOverrides& overrides = {}, unsigned threads = 0);

/// The same search over files already listed (relative to `projectFolder`).
FindSummary findInFileList(const std::string& projectFolder, const std::vector<std::string>& files,
                           const FindOptions& options, const std::function<void(FileHits&&)>& onFile,
                           const std::atomic<bool>* cancel = nullptr, const TextOverrides& overrides = {},
                           unsigned threads = 0);

/// The text a list shows for a hit: its line without the blanks in front, cut to about
/// `maxBytes` around the match with "…" where it was cut (never inside a character).
std::string hitExcerpt(const FindHit& hit, std::size_t maxBytes = 160);

/// The heading of a file's group in a list of hits: `shownName` (the file's name as the
/// user reads it) and its count, e.g. "ui/panel.lua（3 处）".
std::string fileHitsHeading(std::string_view shownName, std::size_t hits);

/// The text of the count shown while and after searching, e.g. "找到 12 处，在 3 个文件中".
std::string findSummaryText(const FindSummary& summary);

}  // namespace qmr
