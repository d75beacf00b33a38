// A script's editor: QScintilla configured for the dialect, with its own lexer,
// the fold pass over the dialect's blocks, the enclosing-parenthesis highlight and the
// caret status.
#pragma once

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>
#include <vector>

#include "project/Breakpoints.h"
#include "script/DialectLexer.h"
#include "script/FoldLevels.h"
#include "script/Outline.h"

class QInputMethodEvent;

namespace qmr {

/// The dialect's styling for QScintilla: the Lua lexer's style numbers and colours.
class DialectLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    explicit DialectLexer(QObject* parent = nullptr);
    const char* language() const override { return "Quillmoor"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    const char* keywords(int set) const override;
    void styleText(int start, int end) override;
};

/// The font of the editors: "宋体" where it exists, else a CJK monospace font.
QFont editorFont(int pointSize);

class EditorControl : public QsciScintilla {
    Q_OBJECT
public:
    /// An editor inside `host`, filling it; `wrap` is the word-wrap setting.
    EditorControl(QWidget* host, bool wrap);

    /// What the page and the status bar hear of.
    std::function<void(int ch)> onCharAdded = [](int) {};
    std::function<void(int line, int column, int lineCount)> onCaretStatus = [](int, int, int) {};

    /// The fold pass (only the lines a change needs), then the parenthesis
    /// highlight, then the caret status. Runs on every update of the view.
    void UpdateFoldLevels();
    void HighlightEnclosingParen();
    /// The innermost "(" still open before the caret, or -1: walking back from the
    /// caret, each ")" adds its match to a list, and the first "(" not in it is the one.
    long enclosingParen();
    void UpdateCaretStatus();
    /// The margins, left to right.
    enum Margin { kBookmarkMargin = 0, kBreakpointMargin = 1, kLineNumberMargin = 2, kFoldMargin = 3 };
    /// The markers of the breakpoint margin: a red dot, a hollow grey one for a disabled
    /// breakpoint, and the yellow arrow of the line a debugged game stopped at.
    static constexpr int kBreakpointMarker = 3;
    static constexpr int kDisabledBreakpointMarker = 4;
    static constexpr int kExecutionMarker = 5;
    /// A click in the bookmark, breakpoint or fold margin beside the line of `position`.
    void MarginClick(int position, int margin);

    /// A breakpoint's mark at `line` (from 1), enabled or not; a mark already there changes.
    /// Nothing for a line the text does not have.
    void setBreakpointMark(int line, bool enabled);
    void removeBreakpointMark(int line);
    void clearBreakpointMarks();
    struct BreakpointMark {
        int line = 0;  ///< from 1
        bool enabled = true;
        bool operator==(const BreakpointMark&) const = default;
    };
    /// The marks where the text has carried them, by line.
    std::vector<BreakpointMark> breakpointMarks() const;
    /// Told of a click in the breakpoint margin beside `line` (from 1).
    std::function<void(int line)> onBreakpointMarginClick = [](int) {};
    /// Told when an edit moved marks or took them away with their lines: each such mark's
    /// line before and after (0: gone).
    std::function<void(const std::vector<LineMove>&)> onBreakpointMarksMoved = [](const std::vector<LineMove>&) {};
    /// The arrow of the current line of a debugged game at `line` (from 1), taken from
    /// where it was; `clearExecutionLine` takes it away. `executionLine` is 0 without one.
    void showExecutionLine(int line);
    void clearExecutionLine();
    int executionLine() const;
    /// Makes Enter and pasted text use the line ending most lines of the current
    /// text end with (CR LF when none ends, as new files and the templates do; a tie
    /// goes to CR LF, then LF).
    void adoptLineEnding();
    /// Lines the last fold pass visited.
    int lastFoldVisits() const { return lastFoldVisits_; }

    /// Builds the outline of the text and from now on keeps it current: edits are
    /// gathered and `updateOutline` runs once the event that made them has been handled.
    void startOutline();
    /// Brings the outline up to date with the text now; `onOutlineChanged` hears of a change.
    void updateOutline();
    const std::vector<OutlineEntry>& outlineEntries() const { return outline_.entries(); }
    std::function<void(const OutlineChange&)> onOutlineChanged = [](const OutlineChange&) {};

    /// Shows a completion list with `items` in their order, each item whole (any
    /// character but a line feed may occur in one). Nothing for no items.
    void showCompletion(const std::vector<std::string_view>& items);
    /// Told of the item the user picked from a completion list; Scintilla inserts nothing itself.
    std::function<void(const std::string& item)> onCompletionChosen = [](const std::string&) {};
    /// Puts `item` in place of `word` where the text before the caret ends with it
    /// (else at the caret), as one undo step, and leaves the caret after it.
    void replaceWordBeforeCaret(const std::string& word, const std::string& item);
    /// The caret line's text, with its line end or without.
    std::string caretLine(bool withLineEnd);
    /// The caret line's text from its start to the caret.
    std::string textBeforeCaret();
    /// True while an input method composes text (its preedit is shown, nothing is committed yet).
    bool composing() const { return composing_; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void configure(bool wrap);
    void textModified(int position, int type, int length, int linesAdded);
    /// Before a deletion: the marks on the lines it takes away wholly (one line of them
    /// stays, emptied, when the deletion takes fewer line ends than it empties lines).
    void noteDeletedMarks(int position, int length);
    /// After an edit that added or took lines: reads each mark's line back from its
    /// handle, drops the marks of deleted lines and doubles, and says what moved.
    void followBreakpointMarks();
    OutlineText outlineText();
    /// Reads the blocks of lines `first`..`last` again, and of the lines after them
    /// as long as a string or comment left open at a line's end changed.
    void scanLines(int first, int last);

    /// The end state of a line not read yet (no scanner state has these bits).
    static constexpr std::uint32_t kUnknownEnd = UINT32_MAX;

    DialectLexer* lexer_;
    FoldTracker folds_;
    std::vector<LineBlocks> blocks_;
    std::vector<std::uint32_t> lineEnds_;  ///< the scanner's state at each line's end
    int lastFoldVisits_ = 0;
    OutlineTracker outline_;
    bool outlineStarted_ = false;
    bool outlineQueued_ = false;
    bool composing_ = false;
    struct Mark {
        int handle = -1;
        int line = 0;  ///< from 1, where it was last seen
        bool enabled = true;
    };
    std::vector<Mark> marks_;
    std::vector<int> doomed_;  ///< handles of marks whose lines the deletion under way takes
    int executionHandle_ = -1;
};

}  // namespace qmr
