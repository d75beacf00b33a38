// Parsing a library's declarations out of its comments.
#include "library/LibraryFile.h"

#include <algorithm>
#include <unordered_map>

#include "shared/Codec.h"
#include "script/SharedPatterns.h"

namespace qmr {

std::vector<std::string_view> splitPieces(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::vector<const LibraryCommand*> LibraryFile::commandsOf(const LibraryGroup& group) const {
    std::vector<const LibraryCommand*> out;
    if (!group.members) return out;
    out.reserve(group.members->size());
    for (std::size_t i : *group.members)
        if (i < commands.size()) out.push_back(&commands[i]);
    return out;
}

namespace {

/// A line comment runs to the line feed, so on CR LF text it ends with the carriage
/// return; the last piece of a declaration must not carry it.
std::string lastPiece(std::string_view piece) {
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    return std::string(piece);
}

/// The source with every comment's first occurrence removed, comment by comment.
std::string removeCommentSpans(std::string_view text,
                               const std::vector<std::pair<std::size_t, std::size_t>>& comments) {
    // Between two comments there is no "--" at all (the pattern would have matched
    // it), so while no removal joins two "-" into a new "--", each comment's first
    // occurrence in what is left is the place it was found: cut the gaps together.
    std::string code;
    code.reserve(text.size());
    std::size_t last = 0;
    std::size_t i = 0;
    for (; i < comments.size(); ++i) {
        const auto [at, length] = comments[i];
        code.append(text.substr(last, at - last));
        if (!code.empty() && code.back() == '-') break;  // a "--" could start here
        last = at + length;
    }
    if (i == comments.size()) {
        code.append(text.substr(last));
        return code;
    }
    // Rare: go on literally, searching what is left from its start each time.
    std::string rest = code + std::string(text.substr(comments[i].first));
    for (; i < comments.size(); ++i) {
        const std::string_view comment = text.substr(comments[i].first, comments[i].second);
        std::size_t at = rest.find(comment);
        if (at != std::string::npos) rest.erase(at, comment.size());
    }
    return rest;
}

}  // namespace

std::string removeComments(std::string_view text, const RegExp& commentPattern, Utf8 utf8) {
    return removeCommentSpans(text, commentPattern.spans(text, SIZE_MAX, utf8));
}

LibraryFile ParseLibrary(const std::string& path, std::string_view text,
                         const SharedPatterns& patterns, Utf8 utf8) {
    LibraryFile library;
    library.path = path;

    // Check the text once, not once per pattern.
    std::string repaired;
    if (utf8 != Utf8::Valid && !isValidUtf8(text)) {
        repaired = decodeText(text).text;
        text = repaired;
    }

    // Header: the first documentation comment, split at "&".
    const auto header = patterns.DocCommentPattern.spans(text, 1, Utf8::Valid);
    if (!header.empty()) {
        auto pieces = splitPieces(text.substr(header[0].first, header[0].second), '&');
        if (pieces.size() > 1) library.name = std::string(pieces[1]);
        if (pieces.size() > 2) library.version = std::string(pieces[2]);
        if (pieces.size() > 3) library.remark = lastPiece(pieces[3]);
    }

    const auto comments = patterns.CommentPattern.spans(text, SIZE_MAX, Utf8::Valid);
    for (const auto& [at, length] : comments) {
        const std::string_view comment = text.substr(at, length);
        // Most comments are not declarations; count before splitting.
        const auto stars = std::count(comment.begin(), comment.end(), '*');
        if (stars != 6 && stars != 3) continue;
        auto pieces = splitPieces(comment, '*');
        if (pieces.size() == 7) {
            library.commands.push_back({std::string(pieces[1]), std::string(pieces[2]),
                                        std::string(pieces[3]), std::string(pieces[4]),
                                        std::string(pieces[5]), lastPiece(pieces[6])});
        } else if (pieces.size() == 4) {
            library.constants.push_back(std::string(pieces[2]));
            library.constantValues.push_back(lastPiece(pieces[3]));
        }
    }

    // Groups: a new one whenever the group name changes from the previous command's;
    // each holds every command of its name and kind. Groups are numbered by name and
    // kind in order of first appearance.
    const std::size_t count = library.commands.size();
    std::unordered_map<std::string, std::size_t> numbers;
    std::vector<std::shared_ptr<std::vector<std::size_t>>> members;
    std::vector<std::size_t> groupOf(count);
    for (std::size_t i = 0; i < count; ++i) {
        const LibraryCommand& c = library.commands[i];
        const auto [at, added] = numbers.try_emplace(c.group + '\0' + c.kind, members.size());
        if (added) members.push_back(std::make_shared<std::vector<std::size_t>>());
        groupOf[i] = at->second;
        members[at->second]->push_back(i);
    }
    std::vector<std::size_t> openings;  // the commands that open a class or method group
    for (std::size_t i = 0; i < count; ++i) {
        const LibraryCommand& c = library.commands[i];
        if ((i == 0 || library.commands[i - 1].group != c.group) && (c.kind == "1" || c.kind == "0"))
            openings.push_back(i);
    }
    // A group reopened lists all its commands again, so alternating groups give items
    // in the square of their commands; past the limit each group is listed once.
    std::size_t items = 0;
    bool reopened = false;
    std::vector<bool> opened(members.size());
    for (std::size_t i : openings) {
        items += 1 + members[groupOf[i]]->size();
        reopened = reopened || opened[groupOf[i]];
        opened[groupOf[i]] = true;
    }
    library.groupsShownOnce = reopened && items > kMaxGroupItems;
    opened.assign(members.size(), false);
    for (std::size_t i : openings) {
        if (library.groupsShownOnce && opened[groupOf[i]]) continue;
        opened[groupOf[i]] = true;
        const LibraryCommand& c = library.commands[i];
        (c.kind == "1" ? library.classGroups : library.methodGroups).push_back({c.group, c.kind, members[groupOf[i]]});
    }

    library.code = removeCommentSpans(text, comments);
    return library;
}

}  // namespace qmr
