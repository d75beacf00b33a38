// The function outline of a script, read from the dialect scanner's tokens.
#include "script/Outline.h"

#include <algorithm>
#include <optional>

#include "shared/DialectKeywords.h"
#include "shared/DialectScanner.h"

namespace qmr {

namespace {

/// The code tokens of a text (comments skipped), with room to put one back.
class CodeTokens {
public:
    CodeTokens(std::string_view text, ScanState state) : scanner_(text, state) {}
    bool next(Token& token) {
        if (held_) {
            token = heldToken_;
            held_ = false;
            return true;
        }
        while (scanner_.next(token))
            if (token.kind != TokenKind::LineComment && token.kind != TokenKind::LongComment) return true;
        return false;
    }
    void putBack(const Token& token) {
        heldToken_ = token;
        held_ = true;
    }

private:
    DialectScanner scanner_;
    Token heldToken_{};
    bool held_ = false;
};

/// The first definition in `text`, read from `state` on; offsets are into `text`.
std::optional<OutlineEntry> findDefinition(std::string_view text, ScanState state) {
    CodeTokens tokens(text, state);
    auto textOf = [&](const Token& t) { return text.substr(t.begin, t.end - t.begin); };
    auto isOperator = [&](const Token& t, std::string_view op) {
        return t.kind == TokenKind::Operator && textOf(t) == op;
    };
    auto isPlainName = [&](const Token& t) { return t.kind == TokenKind::Name && luaKeywordOf(textOf(t)).empty(); };
    // The names joined by "." read last, the target of an assignment that may follow.
    enum class Chain { None, Names, AfterDot, Broken } chain = Chain::None;
    OutlineEntry target;
    bool assigned = false;  // the chain was followed by "="
    Token token{};
    while (tokens.next(token)) {
        if (token.kind == TokenKind::Name && luaKeywordOf(textOf(token)) == "function") {
            if (assigned) {
                target.end = token.end;
                return target;
            }
            assigned = false;
            chain = Chain::None;
            // "函数 a.b:c(": the name's parts, then the opening bracket.
            Token part{};
            if (!tokens.next(part)) return std::nullopt;
            if (!isPlainName(part)) {
                tokens.putBack(part);
                continue;
            }
            OutlineEntry entry{std::string(textOf(part)), token.begin, 0, part.begin, part.end};
            bool method = false;
            for (;;) {
                Token next{};
                if (!tokens.next(next)) return std::nullopt;
                if (isOperator(next, "(")) {
                    entry.end = next.end;
                    return entry;
                }
                const bool dot = isOperator(next, ".");
                if ((!dot && !isOperator(next, ":")) || method) {
                    tokens.putBack(next);
                    break;
                }
                method = !dot;
                if (!tokens.next(part)) return std::nullopt;
                if (!isPlainName(part)) {
                    tokens.putBack(part);
                    break;
                }
                entry.name += textOf(next);
                entry.name += textOf(part);
                entry.nameEnd = part.end;
            }
            continue;
        }
        if (assigned) {
            assigned = false;
            chain = Chain::None;
        }
        if (isPlainName(token)) {
            if (chain == Chain::AfterDot) {
                target.name += '.';
                target.name += textOf(token);
                target.nameEnd = token.end;
                chain = Chain::Names;
            } else if (chain == Chain::Broken) {
                chain = Chain::None;
            } else {
                target = {std::string(textOf(token)), token.begin, 0, token.begin, token.end};
                chain = Chain::Names;
            }
        } else if (isOperator(token, ".")) {
            chain = chain == Chain::Names ? Chain::AfterDot : Chain::Broken;
        } else if (isOperator(token, "=")) {
            assigned = chain == Chain::Names;
            chain = Chain::None;
        } else {
            chain = token.kind == TokenKind::Operator && (isOperator(token, ":") || isOperator(token, "]"))
                        ? Chain::Broken
                        : Chain::None;
        }
    }
    return std::nullopt;
}

/// The first definition from `from` on in the text whose rest `tail` is.
std::optional<OutlineEntry> definitionFrom(std::string_view tail, std::size_t from) {
    // Every search starts at the text's start or right after a definition's last token, in code.
    std::optional<OutlineEntry> entry = findDefinition(tail, from == 0 ? ScanState::textStart() : ScanState());
    if (entry) {
        entry->start += from;
        entry->end += from;
        entry->nameStart += from;
        entry->nameEnd += from;
    }
    return entry;
}

}  // namespace

std::vector<OutlineEntry> BuildOutline(std::string_view text) {
    std::vector<OutlineEntry> entries;
    for (std::size_t from = 0; from <= text.size();) {
        std::optional<OutlineEntry> entry = definitionFrom(text.substr(from), from);
        if (!entry) break;
        from = entry->end;
        entries.push_back(std::move(*entry));
    }
    return entries;
}

void OutlineTracker::reset(const OutlineText& text) {
    entries_ = BuildOutline(text.tail(0));
    length_ = newLength_ = prefix_ = suffix_ = text.length;
    dirty_ = false;
}

void OutlineTracker::edited(std::size_t position, std::size_t removed, std::size_t inserted) {
    const std::size_t before = newLength_;
    position = std::min(position, before);
    removed = std::min(removed, before - position);
    prefix_ = std::min(prefix_, position);
    suffix_ = std::min(suffix_, before - position - removed);
    newLength_ = before - removed + inserted;
    dirty_ = true;
}

OutlineChange OutlineTracker::update(const OutlineText& text) {
    if (!dirty_) return {};
    OutlineChange change;
    if (text.length != newLength_) {
        // Without a trustworthy record of the edits nothing can be kept. Start over.
        change.removed = entries_.size();
        reset(text);
        change.added = entries_.size();
        return change;
    }
    const std::size_t oldLength = length_;
    const std::size_t newLength = newLength_;
    const std::size_t suffix = std::min({suffix_, oldLength - std::min(prefix_, oldLength), newLength - prefix_});
    // A definition is decided by its last token; text after it on the same line may
    // still join that token (an edit that makes "(" of "(("), so a function is kept
    // only when it ended before the line of the first change.
    const std::size_t lineStart = text.lineStart(prefix_);
    const auto keepEnd = std::partition_point(entries_.begin(), entries_.end(),
                                              [&](const OutlineEntry& e) { return e.end <= lineStart; });
    const std::size_t keep = static_cast<std::size_t>(keepEnd - entries_.begin());
    // Functions that start in the untouched end read nothing that changed: found
    // again where they were (moved with the edits), everything after them is as it was.
    const std::size_t untouchedOld = oldLength - suffix;
    std::size_t after = keep;
    while (after < entries_.size() && entries_[after].start < untouchedOld) ++after;
    auto moved = [&](std::size_t offset) { return offset - oldLength + newLength; };

    std::vector<OutlineEntry> found;
    std::size_t from = keep > 0 ? entries_[keep - 1].end : 0;
    std::size_t resume = entries_.size();  // old entries from here on stay
    while (from <= newLength) {
        std::optional<OutlineEntry> next = definitionFrom(text.tail(from), from);
        if (!next) break;
        OutlineEntry entry = std::move(*next);
        while (after < entries_.size() && moved(entries_[after].start) < entry.start) ++after;
        if (after < entries_.size() && moved(entries_[after].start) == entry.start &&
            moved(entries_[after].end) == entry.end) {
            resume = after;
            break;
        }
        from = entry.end;  // past at least one token: the search always moves on
        found.push_back(std::move(entry));
    }
    change.first = keep;
    change.removed = resume - keep;
    change.added = found.size();
    for (std::size_t i = resume; i < entries_.size(); ++i) {
        for (std::size_t* offset : {&entries_[i].start, &entries_[i].end, &entries_[i].nameStart, &entries_[i].nameEnd})
            *offset = moved(*offset);
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(keep),
                   entries_.begin() + static_cast<std::ptrdiff_t>(resume));
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(keep), std::make_move_iterator(found.begin()),
                    std::make_move_iterator(found.end()));
    length_ = prefix_ = suffix_ = newLength;
    dirty_ = false;
    return change;
}

}  // namespace qmr
