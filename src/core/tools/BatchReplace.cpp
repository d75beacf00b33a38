// Renaming files by replacing text in their paths, and replacing text in the files of a folder tree.
#include "tools/BatchReplace.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/RegExp.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr {

namespace {

/// The entries of `folder` ("" = current folder) for which `keep` is true, sorted by name.
template <typename Keep>
std::vector<std::string> entriesOf(const std::string& folder, Keep keep) {
    std::vector<std::string> names;
    // An empty folder means the current one. A folder that cannot be opened gives no entries.
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        // `d_type` is handed to `keep` so callers can skip a stat for most entries; it may be
        // DT_UNKNOWN, which callers must handle.
        if (keep(name, entry->d_type)) names.emplace_back(name);
    }
    ::closedir(dir);
    // Names are sorted by byte value, so uppercase ASCII comes before lowercase.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string replaceEveryText(std::string_view text, std::string_view from, std::string_view to) {
    // An empty `from` would be found at `at` every time and the loop would never advance.
    if (from.empty()) return std::string(text);
    std::string out;
    std::size_t at = 0;
    // Matches do not overlap, because the search resumes after each one. So "aaa" with "aa"
    // replaced by "b" gives "ba".
    for (std::size_t found; (found = text.find(from, at)) != std::string_view::npos; at = found + from.size()) {
        out.append(text.substr(at, found - at));
        out.append(to);
    }
    out.append(text.substr(at));
    return out;
}

RenameCounts renameByReplacing(const std::vector<std::string>& paths, const std::string& from, const std::string& to) {
    RenameCounts counts;
    for (const std::string& path : paths) {
        const std::string renamed = replaceEveryText(path, from, to);
        // A path that does not contain `from` is counted without trying a rename.
        if (renamed == path)
            ++counts.unchanged;
        else if (renameNoReplace(path, renamed) == 0)
            ++counts.renamed;
        else
            ++counts.failed;
    }
    return counts;
}

std::string renameSummary(const RenameCounts& counts) {
    std::string text = "已更名 " + std::to_string(counts.renamed) + " 个文件，" + std::to_string(counts.failed) + " 个失败";
    if (counts.unchanged > 0) text += "，" + std::to_string(counts.unchanged) + " 个不含欲替换文本";
    return text;
}

std::string replaceFolder(const std::string& typed) {
    // "" stays "", so it keeps meaning the current folder.
    if (typed.empty() || typed.back() == '/') return typed;
    return typed + "/";
}

std::vector<std::string> matchingFiles(const std::string& folder, const std::string& pattern) {
    if (pattern.empty()) return {};
    std::vector<std::string> files = entriesOf(folder, [&](const char* name, unsigned char type) {
        // With flags 0, a leading '.' is matched by '*' like any other character.
        if (::fnmatch(pattern.c_str(), name, 0) != 0) return false;
        if (type == DT_REG) return true;
        // Links and entries of unknown type fall back to `isRegularFile`. Other known types are
        // turned down without a stat.
        if (type != DT_LNK && type != DT_UNKNOWN) return false;
        return isRegularFile(folder + name);
    });
    // Names become full paths only after sorting, so the order is by name alone.
    for (std::string& name : files) name.insert(0, folder);
    return files;
}

FolderWalk::FolderWalk(std::string folder, bool subFolders) : root_(std::move(folder)), subFolders_(subFolders) {}

std::optional<std::string> FolderWalk::next() {
    // The first call gives the root. With sub-folders, the root is also pushed so that its
    // sub-folders get listed.
    if (!started_) {
        started_ = true;
        if (subFolders_) stack_.push_back(root_);
        return root_;
    }
    while (pending_.empty()) {
        if (stack_.empty()) return std::nullopt;
        const std::string folder = stack_.back();
        stack_.pop_back();
        std::vector<std::string> children = entriesOf(folder, [&](const char* name, unsigned char type) {
            if (type == DT_DIR) return true;
            // DT_LNK is turned down, and for unknown types `lstat` does not follow links, so a
            // link to a folder is never entered.
            if (type != DT_UNKNOWN) return false;
            struct stat st {};
            return ::lstat((folder + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        });
        // Each child is processed and then pushed, so all of them go on the stack in order.
        for (const std::string& name : children) stack_.push_back(folder + name + "/");
        // `pending_` holds the same children reversed, so popping from the back gives them in name
        // order.
        pending_.assign(children.rbegin(), children.rend());
        for (std::string& name : pending_) name = folder + name + "/";
    }
    std::string folder = std::move(pending_.back());
    pending_.pop_back();
    return folder;
}

ReplaceOutcome replaceInFile(const std::string& path, const RegExp& regex, std::string_view replacement, bool backup,
                             std::string* error) {
    std::optional<std::string> bytes = readFileBytes(path, error);
    if (!bytes) return ReplaceOutcome::Unreadable;
    // Not text: reading up to the zero byte and writing that back would cut the file.
    if (bytes->find('\0') != std::string::npos) return ReplaceOutcome::ZeroByte;
    const DecodedText decoded = decodeText(*bytes);
    // A file with no match is left untouched: no encoding, no backup and no write.
    if (regex.spans(decoded.text, 1, Utf8::Valid).empty()) return ReplaceOutcome::NoMatch;
    // The new text is written back in the encoding it was decoded from.
    const std::string written = encodeText(regex.replace(decoded.text, replacement), decoded.encoding);

    // A file that will not be written gets no backup either.
    if (std::string refusal = writeRefusal(path); !refusal.empty()) {
        if (error) *error = refusal;
        return ReplaceOutcome::Unwritable;
    }
    const std::string backupPath = path + ".bak";
    if (backup) {
        // An existing ".bak" is kept and the file is not replaced; nothing has been written at
        // this point.
        if (pathExists(backupPath)) return ReplaceOutcome::BackupTaken;
        struct stat st {};
        // The backup gets the file's own permission bits, or 0600 when they cannot be read.
        const mode_t mode = ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0600;
        std::string reason;
        if (!createFileAtomic(backupPath, *bytes, mode, &reason, FileSync::Later)) {
            if (error) *error = "无法备份：" + reason;
            return ReplaceOutcome::Unwritable;
        }
    }
    // The caller flushes the folder's files once it is done with them.
    if (!writeFileAtomic(path, written, error, FileSync::Later)) {
        // The file is as it was, so the copy made of it is not needed.
        if (backup) ::unlink(backupPath.c_str());
        return ReplaceOutcome::Unwritable;
    }
    return ReplaceOutcome::Rewritten;
}

std::string leftAloneReason(ReplaceOutcome outcome, const std::string& error) {
    switch (outcome) {
        case ReplaceOutcome::NoMatch:
        case ReplaceOutcome::Rewritten: return {};
        case ReplaceOutcome::BackupTaken: return "备份文件(.bak)已存在";
        case ReplaceOutcome::ZeroByte: return "含零字节(非文本)";
        case ReplaceOutcome::Unreadable: return "无法读取：" + error;
        case ReplaceOutcome::Unwritable: return error.empty() ? std::string("无法写入") : error;
    }
    // This is reached only for a value outside the enumerators.
    return {};
}

void ReplaceCounts::add(ReplaceOutcome outcome) {
    switch (outcome) {
        case ReplaceOutcome::Rewritten: ++rewritten; break;
        case ReplaceOutcome::BackupTaken: ++backupTaken; break;
        case ReplaceOutcome::ZeroByte: ++zeroByte; break;
        case ReplaceOutcome::Unreadable:
        case ReplaceOutcome::Unwritable: ++failed; break;
        // Files with no match are not counted at all.
        case ReplaceOutcome::NoMatch: break;
    }
}

std::string replaceSummary(const ReplaceCounts& counts) {
    // Each reason is added only when its count is above zero. For example, 3 rewritten files and 1
    // zero-byte file give "已替换 3 个文件，1 个含零字节(非文本)未处理".
    std::string text = "已替换 " + std::to_string(counts.rewritten) + " 个文件";
    if (counts.backupTaken > 0)
        text += "，" + std::to_string(counts.backupTaken) + " 个因备份文件(.bak)已存在未替换";
    if (counts.zeroByte > 0) text += "，" + std::to_string(counts.zeroByte) + " 个含零字节(非文本)未处理";
    if (counts.failed > 0) text += "，" + std::to_string(counts.failed) + " 个无法读写未替换";
    return text;
}

}  // namespace qmr
