// The editing commands on the current page.
#include "editor/EditingCommands.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include "project/Project.h"
#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "kit/Kit.h"
#include "platform/TimeText.h"
#include "script/EditText.h"

namespace qmr {

namespace {

using Sci = QsciScintillaBase;

/// The markers of bookmarked lines: marker 1.
constexpr long kBookmarkMask = 2;

// Defaults of 0 for both parameters let query messages be sent in one short call; results come
// back as long.
long send(QsciScintilla& editor, unsigned int message, unsigned long wParam = 0, long lParam = 0) {
    return editor.SendScintilla(message, wParam, lParam);
}

/// The line end the editor writes: what Enter inserts.
std::string lineEnd(QsciScintilla& editor) {
    // Any end-of-line mode other than LF or CR, which includes CRLF, yields "\r\n".
    switch (send(editor, Sci::SCI_GETEOLMODE)) {
        case Sci::SC_EOL_LF: return "\n";
        case Sci::SC_EOL_CR: return "\r";
        default: return "\r\n";
    }
}

}  // namespace

// Anchor, caret and the end of the old indentation are read before the change, because
// positionAfterIndent maps each old position using the indentation's end before and after it.
void SetIndentKeepSelection(QsciScintilla& editor, int line, int columns) {
    const long anchor = send(editor, Sci::SCI_GETANCHOR);
    const long caret = send(editor, Sci::SCI_GETCURRENTPOS);
    const long before = send(editor, Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
    // std::max keeps the indentation from going negative: outdenting a line with 2 columns by 4
    // gives 0.
    send(editor, Sci::SCI_SETLINEINDENTATION, static_cast<unsigned long>(line), std::max(0, columns));
    const long after = send(editor, Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line));
    send(editor, Sci::SCI_SETSEL, static_cast<unsigned long>(positionAfterIndent(anchor, before, after)),
         positionAfterIndent(caret, before, after));
}

void AutoIndent(QsciScintilla& editor) {
    const long caret = send(editor, Sci::SCI_GETCURRENTPOS);
    const int line = static_cast<int>(send(editor, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    // indentSourceLine is given line lengths through the callback; a negative result means no
    // source line, which gives 0 columns, and then nothing changes.
    const int source = indentSourceLine(line, [&editor](int l) {
        return send(editor, Sci::SCI_LINELENGTH, static_cast<unsigned long>(l));
    });
    const int columns =
        source >= 0 ? static_cast<int>(send(editor, Sci::SCI_GETLINEINDENTATION, static_cast<unsigned long>(source))) : 0;
    if (columns > 0) SetIndentKeepSelection(editor, line, columns);
}

// With CRLF, the '\r' reacts and the following '\n' is ignored; with CR alone, '\r' reacts; with
// LF, '\n' reacts.
bool isLineBreakTyped(QsciScintilla& editor, int ch) {
    // Enter notifies each character of the line end in turn: react once per line.
    return ch == '\r' || (ch == '\n' && send(editor, Sci::SCI_GETEOLMODE) == Sci::SC_EOL_LF);
}

EditingCommands::EditingCommands(const ProjectInfo& project, Pages& pages)
    : now(localNow), project_(project), pages_(pages) {}

// Gives null while no project is open, even if a page is current, so each command needs this
// single check.
QsciScintilla* EditingCommands::editor() const {
    if (!project_.isOpen()) return nullptr;
    return pages_.currentEditor();
}

void EditingCommands::replaceSelection(const std::string& text) {
    // With an empty selection, SCI_REPLACESEL inserts at the caret.
    if (QsciScintilla* e = editor()) e->SendScintilla(Sci::SCI_REPLACESEL, 0UL, text.c_str());
}

void EditingCommands::CommentSelection() {
    QsciScintilla* e = editor();
    if (!e) return;
    const long start = send(*e, Sci::SCI_GETSELECTIONSTART);
    const long end = send(*e, Sci::SCI_GETSELECTIONEND);
    send(*e, Sci::SCI_BEGINUNDOACTION);
    e->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(start), "--[[");
    // "]]" goes at end+4 because the four bytes of "--[[" already pushed the selection's end
    // along: a selection of 10..20 gets "--[[" at 10 and "]]" at 24. The undo-action pair makes
    // both inserts one undo step.
    e->SendScintilla(Sci::SCI_INSERTTEXT, static_cast<unsigned long>(end + 4), "]]");
    send(*e, Sci::SCI_ENDUNDOACTION);
}

void EditingCommands::UncommentSelection() {
    QsciScintilla* e = editor();
    if (!e) return;
    const long start = send(*e, Sci::SCI_GETSELECTIONSTART);
    const long end = send(*e, Sci::SCI_GETSELECTIONEND);
    const auto* text = reinterpret_cast<const char*>(
        e->SendScintilla(Sci::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), end - start));
    const std::string selected = text ? std::string(text, static_cast<std::size_t>(end - start)) : std::string();
    replaceSelection(uncommentText(selected));
}

void EditingCommands::shiftCaretLine(int columns) {
    QsciScintilla* e = editor();
    if (!e) return;
    const long caret = send(*e, Sci::SCI_GETCURRENTPOS);
    const int line = static_cast<int>(send(*e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)));
    // The step is added to the current indentation, and SetIndentKeepSelection clamps the result
    // at 0.
    const int indent = static_cast<int>(send(*e, Sci::SCI_GETLINEINDENTATION, static_cast<unsigned long>(line)));
    SetIndentKeepSelection(*e, line, indent + columns);
}

void EditingCommands::IndentLine() { shiftCaretLine(4); }
void EditingCommands::OutdentLine() { shiftCaretLine(-4); }

void EditingCommands::InsertLocal() { replaceSelection("局部 "); }
void EditingCommands::InsertMember() { replaceSelection("self."); }

void EditingCommands::InsertFunctionBody() {
    QsciScintilla* e = editor();
    if (!e) return;
    // The editor's own line end is used, so with LF the inserted text is "\n函数 ()\n\n结束".
    const std::string eol = lineEnd(*e);
    replaceSelection(eol + "函数 ()" + eol + eol + "结束");
}

std::string EditingCommands::whyNoInsert() const {
    const QsciScintilla* e = editor();
    // The checks run in order: a missing editor first, then read-only; an empty result means
    // InsertText will write.
    if (!e) return "没有打开的脚本页面，请先打开一个脚本";
    if (e->isReadOnly()) return "当前页面是只读的，不能插入";
    return {};
}

void EditingCommands::InsertText(const std::string& text) {
    QsciScintilla* e = editor();
    // This repeats the conditions of whyNoInsert, so a reason given there means nothing is written
    // here.
    if (!e || e->isReadOnly()) return;
    // Replacing a selection is a removal and an insertion: undone together.
    send(*e, Sci::SCI_BEGINUNDOACTION);
    replaceSelection(text);
    send(*e, Sci::SCI_ENDUNDOACTION);
}

// `now` is called anew each time, so replacing the member changes the time that is written.
void EditingCommands::InsertCurrentTime() { replaceSelection(DateTimeText(now()) + " "); }

void EditingCommands::goToBookmark(int line) {
    QsciScintilla* e = editor();
    // The editor is not checked for null here; both callers return earlier without one. The caret
    // goes to the line's end, and SCI_GRABFOCUS focuses the editor.
    send(*e, Sci::SCI_GOTOPOS, static_cast<unsigned long>(send(*e, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line))));
    send(*e, Sci::SCI_GRABFOCUS);
}

void EditingCommands::NextBookmark() {
    QsciScintilla* e = editor();
    if (!e) return;
    const long caret = send(*e, Sci::SCI_GETCURRENTPOS);
    const long line = send(*e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    long found = send(*e, Sci::SCI_MARKERNEXT, static_cast<unsigned long>(line + 1), kBookmarkMask);
    if (found < 0) found = send(*e, Sci::SCI_MARKERNEXT, 0UL, kBookmarkMask);
    if (found >= 0) goToBookmark(static_cast<int>(found));
}

void EditingCommands::PreviousBookmark() {
    QsciScintilla* e = editor();
    if (!e) return;
    const long caret = send(*e, Sci::SCI_GETCURRENTPOS);
    const long line = send(*e, Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
    long found = line > 0 ? send(*e, Sci::SCI_MARKERPREVIOUS, static_cast<unsigned long>(line - 1), kBookmarkMask) : -1;
    if (found < 0) found = send(*e, Sci::SCI_MARKERPREVIOUS, static_cast<unsigned long>(e->lines()), kBookmarkMask);
    if (found >= 0) goToBookmark(static_cast<int>(found));
}

}  // namespace qmr
