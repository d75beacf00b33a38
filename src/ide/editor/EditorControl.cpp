// The dialect's editor.
#include "editor/EditorControl.h"

#include <QFontDatabase>
#include <QInputMethodEvent>

#include <algorithm>
#include <cstring>


namespace qmr {

namespace {

QColor rgb(int r, int g, int b) { return QColor(r, g, b); }

}  // namespace

// Walks the preferred families in list order and builds the font from the first one installed.
// When none is installed, it asks for a family named "Monospace" with a monospace style hint, so
// Qt substitutes a fixed-pitch font.
QFont editorFont(int pointSize) {
    const QStringList families = QFontDatabase::families();
    for (const char* name : {"宋体", "SimSun", "WenQuanYi Micro Hei Mono", "Noto Sans Mono CJK SC", "DejaVu Sans Mono"}) {
        if (families.contains(QString::fromUtf8(name))) return QFont(QString::fromUtf8(name), pointSize);
    }
    QFont font(QStringLiteral("Monospace"), pointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

DialectLexer::DialectLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString DialectLexer::description(int style) const {
    switch (style) {
        case kStyleDefault: return QStringLiteral("Default");
        case kStyleBlockComment: return QStringLiteral("Block comment");
        case kStyleLineComment: return QStringLiteral("Line comment");
        case kStyleNumber: return QStringLiteral("Number");
        case kStyleKeyword: return QStringLiteral("Keyword");
        case kStyleString: return QStringLiteral("String");
        case kStyleOperator: return QStringLiteral("Operator");
        case kStyleIdentifier: return QStringLiteral("Identifier");
        default: return QString();
    }
}

QColor DialectLexer::defaultColor(int style) const {
    switch (style) {
        case kStyleBlockComment:
        case kStyleLineComment: return rgb(0, 128, 0);
        case kStyleNumber: return rgb(0, 128, 128);
        case kStyleKeyword: return rgb(88, 48, 224);
        case kStyleString: return rgb(176, 58, 216);
        default: return rgb(0, 0, 0);
    }
}

// Strings get 12 points and every other style gets 11. configure sets the string style's size to
// 12 as well, so the two agree.
QFont DialectLexer::defaultFont(int style) const { return editorFont(style == kStyleString ? 12 : 11); }

// The static string is built from kEditorKeywords on the first call and lives for the rest of the
// program, so the returned pointer stays valid. Any set other than 1 returns null, meaning no
// keywords.
const char* DialectLexer::keywords(int set) const {
    static const std::string list(kEditorKeywords);
    return set == 1 ? list.c_str() : nullptr;  // QScintilla counts keyword sets from 1
}

// Scintilla asks for [start, end) to be styled. The range is widened to whole lines so that each
// line is lexed from its beginning with the state the line before it ended in.
void DialectLexer::styleText(int start, int end) {
    QsciScintilla* ed = editor();
    if (!ed || end <= start) return;
    // Start at the beginning of the line, with what the line before left open.
    const int firstLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, start));
    // end is exclusive, so end - 1 is used; a range ending exactly at a line's start would
    // otherwise pull in that whole next line.
    const int lastLine = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_LINEFROMPOSITION, end - 1));
    const int from = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, firstLine));
    const int docLength = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_GETLENGTH));
    int to = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, lastLine + 1));
    // On the last line, or when the next line's start does not lie past from, styling runs to the
    // end of the document.
    if (to <= from || lastLine + 1 >= ed->lines()) to = docLength;
    LexState state = firstLine > 0
                         ? static_cast<LexState>(ed->SendScintilla(QsciScintilla::SCI_GETLINESTATE, firstLine - 1))
                         : kLexTextStart;
    // The range pointer is contiguous text inside Scintilla's buffer and is read only before any
    // change to the text.
    const char* text = reinterpret_cast<const char*>(
        ed->SendScintilla(QsciScintilla::SCI_GETRANGEPOINTER, from, static_cast<long>(to - from)));
    if (!text) return;
    // setStyling advances from this start position run by run, and the callback ignores the offset
    // it is given. lexDialectLine must therefore report its runs in order and cover each line
    // without gaps, or later styles land on the wrong characters.
    startStyling(from);
    std::string_view all(text, static_cast<std::size_t>(to - from));
    std::size_t lineStart = 0;
    int line = firstLine;
    while (lineStart < all.size()) {
        // The loop takes lineEnd as the next line's start. It only ends if lineEndAt returns a
        // value past lineStart for every non-empty rest.
        const std::size_t lineEnd = lineEndAt(all, lineStart);
        state = lexDialectLine(all.substr(lineStart, lineEnd - lineStart), state,
                               [this](std::size_t, std::size_t length, int style) {
                                   setStyling(static_cast<int>(length), style);
                               });
        // Stored so that a later styleText starting on the next line resumes from this state.
        ed->SendScintilla(QsciScintilla::SCI_SETLINESTATE, line, static_cast<long>(state));
        ++line;
        lineStart = lineEnd;
    }
}

// lexer_ has this editor as its Qt parent, so it is deleted with it. The geometry fills host as it
// is at construction.
EditorControl::EditorControl(QWidget* host, bool wrap) : QsciScintilla(host), lexer_(new DialectLexer(this)) {
    setObjectName(QStringLiteral("编辑器"));
    setAccessibleName(QStringLiteral("编辑器"));
    setGeometry(0, 0, host->width(), host->height());
    configure(wrap);
    // The order matters: fold levels first, then the parenthesis highlight (which may colourise
    // text up to the caret), then the status report.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int) {
        UpdateFoldLevels();
        HighlightEnclosingParen();
        UpdateCaretStatus();
    });
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) { onCharAdded(ch); });
    connect(this, &QsciScintillaBase::SCN_MARGINCLICK, this,
            [this](int position, int, int margin) { MarginClick(position, margin); });
    // A call tip shown during a dwell closes as soon as the mouse moves on.
    connect(this, &QsciScintillaBase::SCN_DWELLEND, this,
            [this](int, int, int) { SendScintilla(SCI_CALLTIPCANCEL); });
    // Only position, modification type, length and lines added are passed on; textModified needs
    // nothing else.
    connect(this, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int linesAdded, int, int, int, int, int) {
                textModified(position, type, length, linesAdded);
            });
    // qOverload selects the (const char*, int) form among the overloads of SCN_AUTOCSELECTION.
    connect(this, qOverload<const char*, int>(&QsciScintillaBase::SCN_AUTOCSELECTION), this,
            [this](const char* selection, int) {
                // The selection is copied before the list is cancelled; a null selection becomes
                // an empty item.
                const std::string item = selection ? selection : "";
                // Cancelled here, the list inserts nothing itself.
                SendScintilla(SCI_AUTOCCANCEL);
                onCompletionChosen(item);
            });
}

void EditorControl::configure(bool wrap) {
    // Scintilla's own context menu is off; the workstation's menus serve.
    SendScintilla(SCI_USEPOPUP, 0L);
    // The text is UTF-8 in memory; files are converted at the boundary.
    SendScintilla(SCI_SETCODEPAGE, static_cast<long>(SC_CP_UTF8));
    // Dwell notifications come after 500 ms without mouse movement.
    SendScintilla(SCI_SETMOUSEDWELLTIME, 500L);
    const QFont font = editorFont(11);
    // Only the family is taken from editorFont here; the size is set on the next line.
    SendScintilla(SCI_STYLESETFONT, static_cast<unsigned long>(STYLE_DEFAULT), font.family().toUtf8().constData());
    SendScintilla(SCI_STYLESETSIZE, static_cast<long>(STYLE_DEFAULT), 11L);
    SendScintilla(SCI_SETWRAPMODE, wrap ? 1L : 0L);
    // The list shows at most 10 rows at a time.
    SendScintilla(SCI_AUTOCSETMAXHEIGHT, 10L);
    // The list stays open when the caret moves back before the point where it was shown.
    SendScintilla(SCI_AUTOCSETCANCELATSTART, 0L);
    // Completion items come in the order they are given and may hold spaces and
    // question marks: a line feed, which no item holds, separates them, and no
    // character marks an image.
    SendScintilla(SCI_AUTOCSETSEPARATOR, static_cast<long>('\n'));
    SendScintilla(SCI_AUTOCSETTYPESEPARATOR, 0L);
    SendScintilla(SCI_AUTOCSETORDER, static_cast<long>(SC_ORDER_CUSTOM));
    // Typed text matches completion items regardless of case.
    SendScintilla(SCI_AUTOCSETIGNORECASE, 1L);
    SendScintilla(SCI_SETMARGINTYPEN, static_cast<unsigned long>(kBookmarkMargin), static_cast<long>(SC_MARGIN_SYMBOL));
    SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(kBookmarkMargin), 15L);
    // Mask 2 lets only marker 1 show in this margin, which is the marker MarginClick toggles as a
    // bookmark.
    SendScintilla(SCI_SETMARGINMASKN, static_cast<unsigned long>(kBookmarkMargin), 2L);
    SendScintilla(SCI_SETMARGINSENSITIVEN, static_cast<unsigned long>(kBookmarkMargin), 1L);
    // 8 pixels of blank space on each side of the text area.
    SendScintilla(SCI_SETMARGINLEFT, 0L, 8L);
    SendScintilla(SCI_SETMARGINRIGHT, 0L, 8L);
    SendScintilla(SCI_SETMARGINCURSORN, static_cast<unsigned long>(kBookmarkMargin), 2L);
    // Breakpoints have a margin of their own beside the line numbers, apart from the bookmarks.
    SendScintilla(SCI_SETMARGINTYPEN, static_cast<unsigned long>(kBreakpointMargin), static_cast<long>(SC_MARGIN_SYMBOL));
    SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(kBreakpointMargin), 16L);
    // Only the two breakpoint markers and the execution arrow show in this margin.
    SendScintilla(SCI_SETMARGINMASKN, static_cast<unsigned long>(kBreakpointMargin),
                  static_cast<long>((1 << kBreakpointMarker) | (1 << kDisabledBreakpointMarker) | (1 << kExecutionMarker)));
    SendScintilla(SCI_SETMARGINSENSITIVEN, static_cast<unsigned long>(kBreakpointMargin), 1L);
    SendScintilla(SCI_SETMARGINCURSORN, static_cast<unsigned long>(kBreakpointMargin), 2L);
    SendScintilla(SCI_MARKERDEFINE, kBreakpointMarker, static_cast<long>(SC_MARK_CIRCLE));
    SendScintilla(SCI_MARKERSETFORE, kBreakpointMarker, QColor(150, 0, 0));
    SendScintilla(SCI_MARKERSETBACK, kBreakpointMarker, QColor(220, 30, 30));
    SendScintilla(SCI_MARKERDEFINE, kDisabledBreakpointMarker, static_cast<long>(SC_MARK_CIRCLE));
    SendScintilla(SCI_MARKERSETFORE, kDisabledBreakpointMarker, QColor(140, 140, 140));
    SendScintilla(SCI_MARKERSETBACK, kDisabledBreakpointMarker, QColor(235, 235, 235));
    SendScintilla(SCI_MARKERDEFINE, kExecutionMarker, static_cast<long>(SC_MARK_SHORTARROW));
    SendScintilla(SCI_MARKERSETFORE, kExecutionMarker, QColor(120, 90, 0));
    SendScintilla(SCI_MARKERSETBACK, kExecutionMarker, QColor(255, 215, 0));
    SendScintilla(SCI_SETMARGINTYPEN, static_cast<unsigned long>(kLineNumberMargin), static_cast<long>(SC_MARGIN_NUMBER));
    SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(kLineNumberMargin), 25L);
    // Mask 1 lets marker 0 alone show here, which keeps the bookmark and breakpoint markers out of
    // the line numbers.
    SendScintilla(SCI_SETMARGINMASKN, static_cast<unsigned long>(kLineNumberMargin), 1L);
    SendScintilla(SCI_SETMARGINCURSORN, static_cast<unsigned long>(kLineNumberMargin), 2L);
    // Tab at the start of a line indents, with 4-column tab stops and indentation guides shown.
    SendScintilla(SCI_SETTABINDENTS, 1L);
    SendScintilla(SCI_SETTABWIDTH, 4L);
    SendScintilla(SCI_SETINDENTATIONGUIDES, 1L);
    SendScintilla(SCI_STYLESETFORE, static_cast<long>(STYLE_INDENTGUIDE), QColor(128, 128, 128));
    SendScintilla(SCI_STYLESETBACK, static_cast<long>(STYLE_INDENTGUIDE), QColor(255, 255, 255));
    // The dialect's own lexer in place of Scintilla's Lua lexer, which does not
    // take Chinese names as words.
    setLexer(lexer_);
    SendScintilla(SCI_SETPROPERTY, "fold", "1");
    SendScintilla(SCI_SETPROPERTY, "fold.compact", "0");
    SendScintilla(SCI_SETMARGINTYPEN, static_cast<unsigned long>(kFoldMargin), static_cast<long>(SC_MARGIN_SYMBOL));
    SendScintilla(SCI_SETMARGINWIDTHN, static_cast<unsigned long>(kFoldMargin), 15L);
    // Only the folding markers show in the fold margin.
    SendScintilla(SCI_SETMARGINMASKN, static_cast<unsigned long>(kFoldMargin), static_cast<long>(SC_MASK_FOLDERS));
    SendScintilla(SCI_SETMARGINSENSITIVEN, static_cast<unsigned long>(kFoldMargin), 1L);
    SendScintilla(SCI_SETMARGINCURSORN, static_cast<unsigned long>(kFoldMargin), 2L);
    // A box tree: a minus box on an open header and a plus box on a folded one, with lines and
    // corners joining a block's lines to its header.
    const std::pair<int, int> markers[] = {{SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS},
                                           {SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS},
                                           {SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE},
                                           {SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER},
                                           {SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED},
                                           {SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED},
                                           {SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_VLINE}};
    for (const auto& [marker, symbol] : markers) SendScintilla(SCI_MARKERDEFINE, marker, static_cast<long>(symbol));
    for (int marker : {31, 30, 29, 28, 25, 26, 27}) {
        SendScintilla(SCI_MARKERSETFORE, marker, QColor(255, 255, 255));
        SendScintilla(SCI_MARKERSETBACK, marker, QColor(0, 0, 0));
    }
    SendScintilla(SCI_SETFOLDFLAGS, 4L);
    // Scintilla numbers keyword sets from 0 here, while DialectLexer::keywords is asked for set 1
    // through QScintilla.
    SendScintilla(SCI_SETKEYWORDS, 0UL, std::string(kEditorKeywords).c_str());
    // The colours HighlightEnclosingParen shows the "(" and its match in.
    SendScintilla(SCI_STYLESETFORE, static_cast<long>(STYLE_BRACELIGHT), QColor(255, 0, 0));
    SendScintilla(SCI_STYLESETBACK, static_cast<long>(STYLE_BRACELIGHT), QColor(255, 255, 0));
    // Kept equal to DialectLexer::defaultFont's 12 points for strings.
    SendScintilla(SCI_STYLESETSIZE, static_cast<long>(kStyleString), 12L);
    SendScintilla(SCI_CALLTIPSETFORE, 0L);
    SendScintilla(SCI_SETCARETLINEVISIBLE, 1L);
    SendScintilla(SCI_SETCARETLINEBACK, QColor(255, 255, 176));
    // Every line starts with no blocks and an unknown end state, so the full scan below runs from
    // the text's start. The fold tracker is reset after that scan.
    blocks_.assign(static_cast<std::size_t>(lines()), LineBlocks{});
    lineEnds_.assign(static_cast<std::size_t>(lines()), kUnknownEnd);
    scanLines(0, lines() - 1);
    folds_.reset();
    // New files end their lines as the templates do; pasted text follows the page.
    SendScintilla(SCI_SETEOLMODE, static_cast<long>(SC_EOL_CRLF));
    SendScintilla(SCI_SETPASTECONVERTENDINGS, 1L);
}

// Counts each kind of line end in the whole text, with a CR LF counted once and its LF skipped.
// For example, 3 CR LF, 5 LF and 0 CR gives LF, while 2 CR LF and 2 LF stays CR LF, since LF must
// exceed CR LF. A null pointer or a text with no line ends leaves every count at 0 and so gives CR
// LF.
void EditorControl::adoptLineEnding() {
    const long length = SendScintilla(SCI_GETLENGTH);
    const char* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETCHARACTERPOINTER));
    long crlf = 0, lf = 0, cr = 0;
    for (long i = 0; text && i < length; ++i) {
        if (text[i] == '\r') {
            if (i + 1 < length && text[i + 1] == '\n') {
                ++crlf;
                ++i;
            } else {
                ++cr;
            }
        } else if (text[i] == '\n') {
            ++lf;
        }
    }
    long mode = SC_EOL_CRLF;
    if (lf > crlf && lf >= cr) mode = SC_EOL_LF;
    else if (cr > crlf && cr > lf) mode = SC_EOL_CR;
    SendScintilla(SCI_SETEOLMODE, mode);
}

// When the stored vectors no longer match the line count, both are rebuilt and every line is
// scanned again.
void EditorControl::scanLines(int first, int last) {
    const int n = lines();
    if (static_cast<int>(blocks_.size()) != n || static_cast<int>(lineEnds_.size()) != n) {
        blocks_.assign(static_cast<std::size_t>(n), LineBlocks{});
        lineEnds_.assign(static_cast<std::size_t>(n), kUnknownEnd);
        folds_.reset();
        first = 0;
        last = n - 1;
    }
    first = std::max(0, first);
    ScanState state = first > 0 && lineEnds_[static_cast<std::size_t>(first - 1)] != kUnknownEnd
                          ? ScanState::fromBits(lineEnds_[static_cast<std::size_t>(first - 1)])
                          : ScanState::textStart();
    if (first > 0 && lineEnds_[static_cast<std::size_t>(first - 1)] == kUnknownEnd) first = 0;
    const long length = SendScintilla(SCI_GETLENGTH);
    for (int line = first; line < n; ++line) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
        const long end = line + 1 < n ? SendScintilla(SCI_POSITIONFROMLINE, line + 1) : length;
        const auto* text = end > start ? reinterpret_cast<const char*>(
                                             SendScintilla(SCI_GETRANGEPOINTER, start, end - start))
                                       : nullptr;
        // Whatever state lineBlocks leaves behind is then stored as this line's end state and
        // carried into the next line.
        const LineBlocks blocks =
            lineBlocks(text ? std::string_view(text, static_cast<std::size_t>(end - start)) : std::string_view(), state);
        auto& known = blocks_[static_cast<std::size_t>(line)];
        // Only lines whose blocks actually changed are marked dirty for the next fold pass.
        if (known != blocks) {
            known = blocks;
            folds_.markDirty(line, line);
        }
        auto& endState = lineEnds_[static_cast<std::size_t>(line)];
        const bool sameEnd = endState == state.bits();
        endState = state.bits();
        // A string or comment opened or closed here changes the lines after it.
        if (line >= last && sameEnd) break;
    }
}

// A deletion is seen twice: once before it happens, while the doomed marks' lines still exist, and
// once after it.
void EditorControl::textModified(int position, int type, int length, int linesAdded) {
    if (type & SC_MOD_BEFOREDELETE) noteDeletedMarks(position, length);
    // Notifications that neither insert nor delete text, such as style or marker changes, stop
    // here.
    if (!(type & (SC_MOD_INSERTTEXT | SC_MOD_DELETETEXT))) return;
    // Marks only need following when lines were added or removed, or when marks were noted as
    // doomed.
    if (linesAdded != 0 || !doomed_.empty()) followBreakpointMarks();
    if (outlineStarted_) {
        const bool inserted = type & SC_MOD_INSERTTEXT;
        // The outline is told of each edit as (position, bytes removed, bytes inserted). One
        // queued updateOutline covers every edit made before the event loop next runs.
        outline_.edited(static_cast<std::size_t>(position), inserted ? 0 : static_cast<std::size_t>(length),
                        inserted ? static_cast<std::size_t>(length) : 0);
        if (!outlineQueued_) {
            outlineQueued_ = true;
            QMetaObject::invokeMethod(this, [this] { updateOutline(); }, Qt::QueuedConnection);
        }
    }
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    const int count = lines();
    const std::size_t from = std::min<std::size_t>(blocks_.size(), static_cast<std::size_t>(line + 1));
    if (linesAdded > 0) {
        blocks_.insert(blocks_.begin() + static_cast<long>(from), static_cast<std::size_t>(linesAdded), LineBlocks{});
        lineEnds_.insert(lineEnds_.begin() + static_cast<long>(std::min(from, lineEnds_.size())),
                         static_cast<std::size_t>(linesAdded), kUnknownEnd);
        folds_.linesChanged(line + 1, linesAdded);
    } else if (linesAdded < 0) {
        const std::size_t to = std::min<std::size_t>(blocks_.size(), from + static_cast<std::size_t>(-linesAdded));
        blocks_.erase(blocks_.begin() + static_cast<long>(from), blocks_.begin() + static_cast<long>(to));
        if (to <= lineEnds_.size())
            lineEnds_.erase(lineEnds_.begin() + static_cast<long>(from), lineEnds_.begin() + static_cast<long>(to));
        folds_.linesChanged(line + 1, linesAdded);
    }
    // Rescans the edited line and any added lines; scanLines continues further when an end state
    // changed.
    scanLines(line, std::min(count - 1, line + std::max(0, linesAdded)));
}

OutlineText EditorControl::outlineText() {
    OutlineText text;
    text.length = static_cast<std::size_t>(SendScintilla(SCI_GETLENGTH));
    // The length is fixed when outlineText is called, so tail only reads text up to that length.
    text.tail = [this, length = text.length](std::size_t from) -> std::string_view {
        if (from >= length) return {};
        // Only the gap inside the range moves, not the whole text.
        const auto* data = reinterpret_cast<const char*>(
            SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), static_cast<long>(length - from)));
        return data ? std::string_view(data, length - from) : std::string_view();
    };
    // Walks back line by line until it finds a line whose preceding character is a line feed. With
    // no such line it returns 0, the start of the text.
    text.lineStart = [this](std::size_t position) -> std::size_t {
        // A line taken to start at a line feed only: one after a lone CR starts earlier, which is safe.
        for (long line = SendScintilla(SCI_LINEFROMPOSITION, static_cast<unsigned long>(position)); line > 0; --line) {
            const long start = SendScintilla(SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            if (SendScintilla(SCI_GETCHARAT, start - 1) == '\n') return static_cast<std::size_t>(start);
        }
        return 0;
    };
    return text;
}

void EditorControl::startOutline() {
    // The flag is set before the reset, so edits from now on reach outline_ through textModified.
    outlineStarted_ = true;
    outline_.reset(outlineText());
}

void EditorControl::updateOutline() {
    // Cleared first so that an edit made during the update can queue another run.
    outlineQueued_ = false;
    if (!outlineStarted_ || !outline_.dirty()) return;
    const OutlineChange change = outline_.update(outlineText());
    if (!change.empty()) onOutlineChanged(change);
}

// Items are joined with line feeds, the separator configure sets, so spaces or question marks
// inside an item stay part of it.
void EditorControl::showCompletion(const std::vector<std::string_view>& items) {
    if (items.empty()) return;
    std::string list;
    for (const std::string_view item : items) {
        if (!list.empty()) list += '\n';
        list += item;
    }
    // The 0 tells Scintilla that no characters of the item were typed yet.
    SendScintilla(SCI_AUTOCSHOW, 0UL, list.c_str());
}

std::string EditorControl::caretLine(bool withLineEnd) {
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    // With the line end, the text runs to the next line's start. When that position is not past
    // start, as can happen on the last line, the text's length is used instead.
    const long end = withLineEnd ? SendScintilla(SCI_POSITIONFROMLINE, line + 1) : SendScintilla(SCI_GETLINEENDPOSITION, line);
    const long stop = end < start ? SendScintilla(SCI_GETLENGTH) : end;
    if (stop <= start) return {};
    const auto* data = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), stop - start));
    return data ? std::string(data, static_cast<std::size_t>(stop - start)) : std::string();
}

// Returns the bytes from the caret line's start up to the caret; with the caret at that start, the
// result is empty.
std::string EditorControl::textBeforeCaret() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long start = SendScintilla(SCI_POSITIONFROMLINE, SendScintilla(SCI_LINEFROMPOSITION, caret));
    if (caret <= start) return {};
    const auto* data = reinterpret_cast<const char*>(
        SendScintilla(SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), caret - start));
    return data ? std::string(data, static_cast<std::size_t>(caret - start)) : std::string();
}

// Positions are in bytes, matching the UTF-8 text. For example, with "x = pri" before the caret,
// word "pri" and item "print(", the target is the last 3 bytes and the caret ends 6 bytes after
// it. When the text does not end with word, the empty target at the caret simply inserts item
// there.
void EditorControl::replaceWordBeforeCaret(const std::string& word, const std::string& item) {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    long from = caret;
    if (!word.empty() && textBeforeCaret().ends_with(word)) from = caret - static_cast<long>(word.size());
    SendScintilla(SCI_BEGINUNDOACTION);
    SendScintilla(SCI_SETTARGETSTART, from);
    SendScintilla(SCI_SETTARGETEND, caret);
    SendScintilla(SCI_REPLACETARGET, static_cast<unsigned long>(item.size()), item.c_str());
    SendScintilla(SCI_ENDUNDOACTION);
    SendScintilla(SCI_GOTOPOS, from + static_cast<long>(item.size()));
}

void EditorControl::inputMethodEvent(QInputMethodEvent* event) {
    // Preedit text reaches the editor as typed characters; while it is there a
    // completion list would take the keys meant for the input method.
    composing_ = !event->preeditString().isEmpty();
    if (composing_ && SendScintilla(SCI_AUTOCACTIVE)) SendScintilla(SCI_AUTOCCANCEL);
    QsciScintilla::inputMethodEvent(event);
    composing_ = !event->preeditString().isEmpty();
}

void EditorControl::UpdateFoldLevels() {
    // The per-line vectors are rebuilt when they fall out of step with the line count.
    if (static_cast<int>(blocks_.size()) != lines()) scanLines(0, lines() - 1);
    // The tracker reads and writes Scintilla's fold levels through these two callbacks and returns
    // how many lines it visited.
    lastFoldVisits_ = folds_.update(
        blocks_, [this](int line) { return static_cast<int>(SendScintilla(SCI_GETFOLDLEVEL, line)); },
        [this](int line, int level) { SendScintilla(SCI_SETFOLDLEVEL, line, static_cast<long>(level)); });
}

long EditorControl::enclosingParen() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    // Brace matching compares styles, so the text before the caret must be styled.
    if (const long styled = SendScintilla(SCI_GETENDSTYLED); styled < caret) SendScintilla(SCI_COLOURISE, styled, caret);
    const char* text = reinterpret_cast<const char*>(SendScintilla(SCI_GETRANGEPOINTER, 0L, caret));
    if (!text) return -1;
    // Walking back from the caret, every ")" puts its "(" on a list and the first "("
    // not on it is the one. A "(" is on that list exactly when its match lies between
    // it and the caret, so only the "(" need looking at.
    for (const char* end = text + caret;;) {
        // Each step finds the last "(" before end. When its match lies before the caret, it is
        // closed and the search goes on to the left of it. For example, in "f(a(b)c" with the
        // caret at the end, the "(" at 3 matches the ")" at 5, so the "(" at 1, which has no
        // match, is returned.
        const auto* found = static_cast<const char*>(memrchr(text, '(', static_cast<std::size_t>(end - text)));
        if (!found) return -1;
        const long pos = found - text;
        const long match = SendScintilla(SCI_BRACEMATCH, pos);
        if (match < 0 || match >= caret) return pos;
        end = found;
    }
}

void EditorControl::HighlightEnclosingParen() {
    const long open = enclosingParen();
    if (open < 0) SendScintilla(SCI_BRACEHIGHLIGHT, -2L, -1L);
    else SendScintilla(SCI_BRACEHIGHLIGHT, open, SendScintilla(SCI_BRACEMATCH, open));
}

void EditorControl::UpdateCaretStatus() {
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, caret));
    const int column = static_cast<int>(SendScintilla(SCI_GETCOLUMN, caret));
    // The line is reported from 1. The column is passed as SCI_GETCOLUMN gives it: from 0, with
    // tabs expanded.
    onCaretStatus(line + 1, column, lines());
}

void EditorControl::MarginClick(int position, int margin) {
    const int line = static_cast<int>(SendScintilla(SCI_LINEFROMPOSITION, position));
    if (margin == kBookmarkMargin) {
        // Bit 2 of the marker set is marker 1, the bookmark; a click toggles it.
        if (SendScintilla(SCI_MARKERGET, line) & 2) SendScintilla(SCI_MARKERDELETE, line, 1L);
        else SendScintilla(SCI_MARKERADD, line, 1L);
    } else if (margin == kBreakpointMargin) {
        // The breakpoint click only reports the line, counted from 1; marks change through
        // setBreakpointMark.
        onBreakpointMarginClick(line + 1);
    } else if (margin == kFoldMargin) {
        // Only fold header lines toggle; clicks beside other lines do nothing.
        if (SendScintilla(SCI_GETFOLDLEVEL, line) & kFoldHeader) SendScintilla(SCI_TOGGLEFOLD, line);
    }
}

void EditorControl::setBreakpointMark(int line, bool enabled) {
    if (line < 1 || line > lines()) return;
    // Removing any existing mark first keeps at most one breakpoint mark per line.
    removeBreakpointMark(line);
    const int handle = static_cast<int>(SendScintilla(
        SCI_MARKERADD, static_cast<unsigned long>(line - 1),
        static_cast<long>(enabled ? kBreakpointMarker : kDisabledBreakpointMarker)));
    // A negative handle means Scintilla added no marker, so nothing is recorded.
    if (handle >= 0) marks_.push_back({handle, line, enabled});
}

void EditorControl::removeBreakpointMark(int line) {
    // Marks are matched by the line their handle is on now, not by the stored line, since edits
    // move markers.
    std::erase_if(marks_, [this, line](const Mark& mark) {
        if (SendScintilla(SCI_MARKERLINEFROMHANDLE, mark.handle) + 1 != line) return false;
        SendScintilla(SCI_MARKERDELETEHANDLE, mark.handle);
        return true;
    });
}

void EditorControl::clearBreakpointMarks() {
    for (const Mark& mark : marks_) SendScintilla(SCI_MARKERDELETEHANDLE, mark.handle);
    marks_.clear();
    doomed_.clear();
}

// Lines are read back through the handles; a mark whose handle gives -1 is left out. The result is
// sorted by line.
std::vector<EditorControl::BreakpointMark> EditorControl::breakpointMarks() const {
    std::vector<BreakpointMark> out;
    for (const Mark& mark : marks_) {
        const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, mark.handle);
        if (line >= 0) out.push_back({static_cast<int>(line) + 1, mark.enabled});
    }
    std::sort(out.begin(), out.end(), [](const BreakpointMark& a, const BreakpointMark& b) { return a.line < b.line; });
    return out;
}

// Runs before the text is deleted. removed counts the line ends the deletion takes. A line counts
// as emptied when it lies wholly inside the deleted range.
void EditorControl::noteDeletedMarks(int position, int length) {
    if (marks_.empty() || length <= 0) return;
    const long end = position + length;
    const long first = SendScintilla(SCI_LINEFROMPOSITION, position);
    const long last = SendScintilla(SCI_LINEFROMPOSITION, end);
    const long removed = last - first;
    if (removed <= 0) return;
    std::vector<long> emptied;
    for (long line = first; line <= last; ++line)
        if (SendScintilla(SCI_POSITIONFROMLINE, line) >= position && SendScintilla(SCI_GETLINEENDPOSITION, line) <= end)
            emptied.push_back(line);
    // One more line emptied than line ends taken: the first of them stays, empty.
    if (static_cast<long>(emptied.size()) > removed) emptied.erase(emptied.begin());
    for (const Mark& mark : marks_) {
        const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, mark.handle);
        if (std::find(emptied.begin(), emptied.end(), line) != emptied.end()) doomed_.push_back(mark.handle);
    }
}

void EditorControl::followBreakpointMarks() {
    std::vector<LineMove> moves;
    std::vector<Mark> kept;
    // Marks that stayed come first: a line that another one joined keeps its own.
    std::vector<Mark> moved;
    for (Mark& mark : marks_) {
        const bool doomed = std::find(doomed_.begin(), doomed_.end(), mark.handle) != doomed_.end();
        const long line = SendScintilla(SCI_MARKERLINEFROMHANDLE, mark.handle);
        if (doomed || line < 0) {
            SendScintilla(SCI_MARKERDELETEHANDLE, mark.handle);
            moves.push_back({mark.line, 0});
            continue;
        }
        if (line + 1 == mark.line) kept.push_back(mark);
        else moved.push_back(mark);
    }
    doomed_.clear();
    std::vector<Mark> now;
    for (std::vector<Mark>* group : {&kept, &moved})
        for (Mark& mark : *group) {
            // Re-reads each mark's line. Because kept marks come first, a mark moved onto a line
            // that already has one is the one that is dropped.
            const int line = static_cast<int>(SendScintilla(SCI_MARKERLINEFROMHANDLE, mark.handle)) + 1;
            if (line != mark.line) moves.push_back({mark.line, line});
            if (std::any_of(now.begin(), now.end(), [line](const Mark& m) { return m.line == line; })) {
                // Two marks on one line after lines were joined: one breakpoint stays.
                SendScintilla(SCI_MARKERDELETEHANDLE, mark.handle);
                continue;
            }
            mark.line = line;
            now.push_back(mark);
        }
    // The stored list then holds only surviving marks, each with its current line.
    marks_ = std::move(now);
    if (!moves.empty()) onBreakpointMarksMoved(moves);
}

void EditorControl::showExecutionLine(int line) {
    // Clearing first keeps a single arrow. A line out of range leaves none.
    clearExecutionLine();
    if (line < 1 || line > lines()) return;
    executionHandle_ = static_cast<int>(
        SendScintilla(SCI_MARKERADD, static_cast<unsigned long>(line - 1), static_cast<long>(kExecutionMarker)));
}

void EditorControl::clearExecutionLine() {
    if (executionHandle_ >= 0) SendScintilla(SCI_MARKERDELETEHANDLE, executionHandle_);
    executionHandle_ = -1;
}

int EditorControl::executionLine() const {
    if (executionHandle_ < 0) return 0;
    // Read through the handle, so the arrow's line follows edits made while it is shown.
    return static_cast<int>(SendScintilla(SCI_MARKERLINEFROMHANDLE, executionHandle_)) + 1;
}

}  // namespace qmr
