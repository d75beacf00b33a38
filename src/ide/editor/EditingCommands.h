// The editing commands on the current page: comments, indentation, snippets, bookmarks.
#pragma once

#include <ctime>
#include <functional>
#include <string>

class QsciScintilla;

namespace qmr {

struct ProjectInfo;
class Pages;

/// Sets `line`'s indentation to `columns` (not below 0) and keeps the selection on the
/// same characters: positions in the line's text move with it, positions in
/// indentation that went away go to its new end. The anchor and caret keep their roles.
void SetIndentKeepSelection(QsciScintilla& editor, int line, int columns);

/// After a line break was typed: the new caret line takes the indentation of the line
/// above the first non-empty line walking up from it (`indentSourceLine`), when that is
/// more than 0.
void AutoIndent(QsciScintilla& editor);

/// Whether the character `ch` just typed ends a line in `editor`: a carriage return, or
/// a line feed where lines end with a line feed alone.
bool isLineBreakTyped(QsciScintilla& editor, int ch);

/// The commands of the edit and insert menus, the indentation keys and the bookmark
/// buttons. Each does nothing while no project is open or no page is current; none
/// marks the page modified.
class EditingCommands {
public:
    /// The commands work on the pages of the open `project`.
    EditingCommands(const ProjectInfo& project, Pages& pages);

    /// Puts "--[[" before the selection and "]]" after it, as one undo step.
    void CommentSelection();
    /// Replaces the selection by itself without any "--[[" and "]]" (`uncommentText`).
    void UncommentSelection();
    /// The caret line's indentation 4 columns more, or less (not below 0).
    void IndentLine();
    void OutdentLine();
    /// Replace the selection by "局部 ", "self." or an empty function's body.
    void InsertLocal();
    void InsertMember();
    void InsertFunctionBody();
    /// Replaces the selection by `DateTimeText` of `now` and a space.
    void InsertCurrentTime();
    /// Whether `InsertText` can write now: a project is open and its current page can be
    /// edited; else why not, in words for a tool tip.
    std::string whyNoInsert() const;
    /// Replaces the selection (or inserts at the caret) by `text`, as one undo step.
    /// Nothing when `whyNoInsert` gives a reason.
    void InsertText(const std::string& text);
    /// The caret goes to the end of the next (previous) bookmarked line, wrapping
    /// round the text; the editor takes the focus. Nothing without bookmarks.
    void NextBookmark();
    void PreviousBookmark();

    /// The local time `InsertCurrentTime` writes.
    std::function<std::tm()> now;

private:
    QsciScintilla* editor() const;
    void replaceSelection(const std::string& text);
    void shiftCaretLine(int columns);
    void goToBookmark(int line);

    const ProjectInfo& project_;
    Pages& pages_;
};

}  // namespace qmr
