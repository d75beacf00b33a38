// Replacing in the files of a project: the changes a search proposes, writing them, and undoing them all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileFingerprint.h"
#include "search/FindInFiles.h"
#include "shared/Codec.h"

namespace qmr {

/// One proposed replacement.
struct ReplaceChange {
    int line = 0;               ///< from 1
    int column = 0;             ///< where the match starts in `before`
    std::size_t offset = 0;     ///< where the match starts in the file's UTF-8 text
    std::size_t length = 0;     ///< the match's length in that text
    std::string replacement;    ///< what takes its place
    std::string before;         ///< the line as it is (of a long line the part `aroundMatch` keeps)
    std::string after;          ///< the same with this change alone made
    bool ticked = true;
};

/// The proposed replacements of one file, in order, and the state they were made on.
struct FileChanges {
    std::string file;  ///< relative to the project folder
    TextEncoding encoding = TextEncoding::Gbk;
    std::uint64_t textHash = 0;  ///< `contentHash` of the UTF-8 text the offsets refer to
    std::vector<ReplaceChange> changes;
};

/// The changes that replacing `options.text` by `replacement` makes in `text` (a file's
/// UTF-8 text) at the places of `hits` (found in that text with the same options). With
/// a regular expression the replacement's "$1".."$99", "$&", "$`", "$'", "$$" are read as
/// the wrapper reads them; a plain text is put in as it is.
std::vector<ReplaceChange> proposeChanges(const FindOptions& options, std::string_view replacement,
                                          std::string_view text, const std::vector<FindHit>& hits);

/// Searches as `findInFiles` does and gives, file by file in path order on the calling
/// thread, the changes that replacing the matches by `replacement` would make (each
/// file's text read again, or its override's, so the changes fit the text they are
/// made on). The summary counts the changes as hits.
FindSummary previewReplace(const std::string& projectFolder, const FindOptions& options,
                           const std::string& replacement, const std::function<void(FileChanges&&)>& onFile,
                           const std::atomic<bool>* cancel = nullptr, const TextOverrides& overrides = {});

/// `text` with the ticked `changes` made (they are in order and do not overlap).
std::string applyChanges(std::string_view text, const std::vector<ReplaceChange>& changes);

/// What "撤销全部替换" needs: each file written, its bytes before, and a hash of the
/// bytes written. Kept in memory for the program's run.
struct ReplaceJournal {
    struct Entry {
        std::string path;
        std::string original;
        std::uint64_t writtenHash = 0;
    };
    std::vector<Entry> entries;  ///< in the order written
};

/// The outcome of writing or undoing: files done, and files left alone with the reason.
struct ReplaceReport {
    std::vector<std::string> done;  ///< paths
    std::vector<std::pair<std::string, std::string>> leftAlone;  ///< path, reason
};

/// Makes the ticked changes in the file `projectFolder` + "/" + `changes.file`, in its own
/// encoding, written atomically, and records the old bytes in `journal`. The file is
/// left alone, with the reason in `error`, when it cannot be read, when its text is no
/// longer the one the changes were proposed on, when its encoding cannot hold the new
/// text (GBK stays GBK), or when it cannot be written. True when it was written or had
/// nothing ticked.
bool replaceInFile(const std::string& projectFolder, const FileChanges& changes, ReplaceJournal& journal,
                   std::string* error = nullptr);

/// The bytes `text` is written as for a file read in `encoding`; false when the encoding
/// cannot hold it.
bool encodeForFile(std::string_view text, TextEncoding encoding, std::string& bytes);

/// Puts back the old bytes of every file of `journal`, the last written first, and empties
/// it. A file whose bytes are no longer the ones written (changed since, or gone) is left
/// alone, and so is one for which `blocked` (when given) names a reason.
ReplaceReport undoAllReplacements(ReplaceJournal& journal,
                                  const std::function<std::string(const std::string& path)>& blocked = {});

}  // namespace qmr
