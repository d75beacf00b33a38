// A script's editor: QScintilla configured for the dialect, with its own lexer,
// the fold pass over function blocks, the enclosing-parenthesis highlight and the
// caret status.
#pragma once

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#include <functional>
#include <string>
#include <vector>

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
    /// A click in margin 0 (bookmark) or 2 (fold) beside the line of `position`.
    void MarginClick(int position, int margin);
    /// Makes Enter and pasted text use the line ending most lines of the current
    /// text end with (CR LF when none ends, as new files and the templates do; a tie
    /// goes to CR LF, then LF).
    void adoptLineEnding();
    /// Lines the last fold pass visited.
    int lastFoldVisits() const { return lastFoldVisits_; }

    /// Builds the outline of the text with `pattern` (which must outlive the editor)
    /// and from now on keeps it current: edits are gathered and `updateOutline` runs
    /// once the event that made them has been handled.
    void startOutline(const RegExp& pattern);
    /// Brings the outline up to date with the text now; `onOutlineChanged` hears of a change.
    void updateOutline();
    const std::vector<OutlineEntry>& outlineEntries() const { return outline_.entries(); }
    std::function<void(const OutlineChange&)> onOutlineChanged = [](const OutlineChange&) {};

    /// Shows a completion list with `items` in their order, each item whole (any
    /// character but a line feed may occur in one). Nothing for no items.
    void showCompletion(const std::vector<std::string_view>& items);
    /// Told of the item the user picked from a completion list; Scintilla inserts nothing itself.
    std::function<void(const std::string& item)> onCompletionChosen = [](const std::string&) {};
    /// Puts `item` in place of `word` where the caret line ends with it (else at the
    /// caret), as one undo step, and leaves the caret after it.
    void replaceWordAtLineEnd(const std::string& word, const std::string& item);
    /// The caret line's text, with its line end or without.
    std::string caretLine(bool withLineEnd);
    /// True while an input method composes text (its preedit is shown, nothing is committed yet).
    bool composing() const { return composing_; }

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void configure(bool wrap);
    void textModified(int position, int type, const char* text, int length, int linesAdded);
    /// Whether the characters around `position` are whole (no UTF-8 sequence cut there).
    bool wholeCharactersAround(long position);
    OutlineText outlineText();
    LineKind kindOfLine(int line);

    DialectLexer* lexer_;
    FoldTracker folds_;
    std::vector<LineKind> kinds_;
    int lastFoldVisits_ = 0;
    OutlineTracker outline_;
    const RegExp* outlinePattern_ = nullptr;
    bool outlineQueued_ = false;
    bool validUtf8_ = true;
    bool composing_ = false;
};

}  // namespace qmr
