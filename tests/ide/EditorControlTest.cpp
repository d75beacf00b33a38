// The dialect's editor: configuration, styles, folding, parentheses, margins, status.
#include <QtTest>

#include "editor/EditorControl.h"

using namespace qmr;

namespace {

struct Host {
    QWidget widget;
    EditorControl* editor;
    explicit Host(bool wrap = false) {
        widget.resize(500, 300);
        editor = new EditorControl(&widget, wrap);
    }
    // Forwards a raw Scintilla message with zero defaults and returns the reply as a long, so each
    // check can compare editor state directly against expected numbers.
    long send(unsigned msg, unsigned long w = 0, long l = 0) { return editor->SendScintilla(msg, w, l); }
    // Styling may not have reached every line after setText, so SCI_COLOURISE from 0 to -1 styles
    // the whole document and SCI_GETSTYLEAT then reads final styles at once.
    void setText(const QString& text) {
        editor->setText(text);
        editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
    }
};

}  // namespace

// Each slot builds its own Host, so no editor state carries from one check to the next.
class EditorControlTest : public QObject {
    Q_OBJECT
private slots:
    void configuration() {
        // Wrap is turned on here so that the wrap-mode check reads 1; the temporary Host(false)
        // below shows it is the flag, not a default, that sets it.
        Host h(true);
        using S = QsciScintilla;
        // The editor covers the whole 500 by 300 host widget from its top-left corner.
        QCOMPARE(h.editor->geometry(), QRect(0, 0, 500, 300));
        QCOMPARE(h.send(S::SCI_GETCODEPAGE), long(S::SC_CP_UTF8));
        QCOMPARE(h.send(S::SCI_GETWRAPMODE), 1L);
        QCOMPARE(Host(false).send(S::SCI_GETWRAPMODE), 0L);
        QCOMPARE(h.send(S::SCI_GETMOUSEDWELLTIME), 500L);
        QCOMPARE(h.send(S::SCI_AUTOCGETMAXHEIGHT), 10L);
        // Each row gives the margin index, its type, its width in pixels, its marker mask and
        // whether it reports clicks; margin 1's mask has bits 3, 4 and 5 set, 8 + 16 + 32 = 56.
        struct Margin { int n; long type, width, mask, sensitive; };
        // Bookmarks, breakpoints (with the arrow of a stopped game), line numbers, folds.
        const Margin margins[] = {{0, S::SC_MARGIN_SYMBOL, 15, 2, 1},
                                  {1, S::SC_MARGIN_SYMBOL, 16, (1 << 3) | (1 << 4) | (1 << 5), 1},
                                  {2, S::SC_MARGIN_NUMBER, 25, 1, 0},
                                  {3, S::SC_MARGIN_SYMBOL, 15, long(int(S::SC_MASK_FOLDERS)), 1}};
        // All four attributes are checked for every margin, so a margin with any attribute set
        // differently fails the comparison.
        for (const Margin& m : margins) {
            QCOMPARE(h.send(S::SCI_GETMARGINTYPEN, m.n), m.type);
            QCOMPARE(h.send(S::SCI_GETMARGINWIDTHN, m.n), m.width);
            QCOMPARE(h.send(S::SCI_GETMARGINMASKN, m.n), m.mask);
            QCOMPARE(h.send(S::SCI_GETMARGINSENSITIVEN, m.n), m.sensitive);
        }
        QCOMPARE(h.send(S::SCI_GETTABWIDTH), 4L);
        QCOMPARE(h.send(S::SCI_GETINDENTATIONGUIDES), 1L);
        QCOMPARE(h.send(S::SCI_GETCARETLINEVISIBLE), 1L);
        QCOMPARE(h.send(S::SCI_GETCARETLINEBACK), long(0xB0FFFF));  // RGB(255,255,176) as BGR
        // Markers 31 and 25 are Scintilla's open-folder and folder-end marker numbers, drawn here
        // as box symbols.
        QCOMPARE(h.send(S::SCI_MARKERSYMBOLDEFINED, 31), long(S::SC_MARK_BOXMINUS));
        QCOMPARE(h.send(S::SCI_MARKERSYMBOLDEFINED, 25), long(S::SC_MARK_BOXPLUSCONNECTED));
        // Colours are in Scintilla's BGR order: fore 0x0000FF is pure red and back 0x00FFFF is red
        // plus green, i.e. yellow.
        QCOMPARE(h.send(S::SCI_STYLEGETFORE, S::STYLE_BRACELIGHT), 0x0000FFL);
        QCOMPARE(h.send(S::SCI_STYLEGETBACK, S::STYLE_BRACELIGHT), 0x00FFFFL);
        QCOMPARE(h.send(S::SCI_STYLEGETSIZE, kStyleString), 12L);
        // Red 88 sits in the low byte, green 48 in the middle and blue 224 on top, giving
        // 0xE03058.
        QCOMPARE(h.send(S::SCI_STYLEGETFORE, kStyleKeyword), long(88 | (48 << 8) | (224 << 16)));
        // The lexer's keyword set 1 must match kEditorKeywords exactly; both sides go through
        // fromUtf8 so they compare as text.
        QCOMPARE(QString::fromUtf8(h.editor->lexer()->keywords(1)), QString::fromUtf8(std::string(kEditorKeywords).c_str()));
    }

    void stylesOfASampleText() {
        Host h;
        // The sample has a block comment over two lines, a keyword, an identifier, an operator, a
        // number, a string, a trailing line comment and two closing keywords.
        h.setText(QStringLiteral("--[[ 块\n注释 ]]\n函数 主程序(甲)\n  如果 甲 > 10 则 返回 \"大\" 结束 -- 行\n结束\n"));
        // Finds the nth occurrence of the text in the UTF-8 bytes, because Scintilla positions in
        // a UTF-8 document are byte offsets, and returns the style of its first byte.
        auto styleAt = [&](const QString& text, int nth = 1) {
            const QByteArray all = h.editor->text().toUtf8();
            int at = -1;
            // at starts at -1 so the first search begins at byte 0; each further search starts one
            // byte past the previous hit.
            for (int i = 0; i < nth; ++i) at = all.indexOf(text.toUtf8(), at + 1);
            return h.send(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(at));
        };
        QCOMPARE(styleAt(QStringLiteral("块")), long(kStyleBlockComment));
        QCOMPARE(styleAt(QStringLiteral("注释")), long(kStyleBlockComment));
        QCOMPARE(styleAt(QStringLiteral("函数")), long(kStyleKeyword));
        QCOMPARE(styleAt(QStringLiteral("主程序")), long(kStyleIdentifier));
        QCOMPARE(styleAt(QStringLiteral("(")), long(kStyleOperator));
        QCOMPARE(styleAt(QStringLiteral("10")), long(kStyleNumber));
        QCOMPARE(styleAt(QStringLiteral("\"大\"")), long(kStyleString));
        QCOMPARE(styleAt(QStringLiteral("-- 行")), long(kStyleLineComment));
        // The second 结束 is the one on its own line that closes the function.
        QCOMPARE(styleAt(QStringLiteral("结束"), 2), long(kStyleKeyword));
        // A Chinese identifier's style ends at the space after it.
        QCOMPARE(styleAt(QStringLiteral(" 如果")), long(kStyleDefault));
    }

    void stringsAndCommentsAcrossLines() {
        // Each line starts in what the line before left open, whatever its line break.
        Host h;
        // positionFromLineIndex turns a line and a character index into the byte position
        // SCI_GETSTYLEAT needs.
        auto styleAt = [&](int line, int index) {
            return h.send(QsciScintilla::SCI_GETSTYLEAT,
                          static_cast<unsigned long>(h.editor->positionFromLineIndex(line, index)));
        };
        h.setText(QStringLiteral("s = \"a\\\n结束\" 结束\r[[\r结束]]\r\n结束"));
        QCOMPARE(styleAt(1, 0), long(kStyleString));   // Lua reads it into the string
        QCOMPARE(styleAt(1, 4), long(kStyleKeyword));  // and this one as the keyword
        QCOMPARE(styleAt(3, 0), long(kStyleString));   // after a CR alone
        QCOMPARE(styleAt(4, 0), long(kStyleKeyword));
        // Typing that closes the string on the first line restyles the lines after it.
        h.editor->setCursorPosition(0, 6);
        h.editor->insert(QStringLiteral("\""));
        // The edit is styled again at once so the reads below see the new styles.
        h.editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0L, -1L);
        QCOMPARE(styleAt(1, 0), long(kStyleKeyword));
        QCOMPARE(styleAt(1, 4), long(kStyleString));
        // A first line starting with "#" is skipped as Lua skips it.
        h.setText(QStringLiteral("#!/bin/墨羽 [[\n结束"));
        QCOMPARE(styleAt(0, 0), long(kStyleLineComment));
        QCOMPARE(styleAt(1, 0), long(kStyleKeyword));
    }

    void foldLevels() {
        Host h;
        // Levels are compared as raw Scintilla fold words: the base level plus the depth, with the
        // header flag added on lines that open a fold.
        const int H = kFoldBase | kFoldHeader, B = kFoldBase;
        // Recomputes the folding first, then reads the level of every line including the last.
        auto levels = [&] {
            h.editor->UpdateFoldLevels();
            QList<int> out;
            for (int l = 0; l < h.editor->lines(); ++l) out << int(h.send(QsciScintilla::SCI_GETFOLDLEVEL, l));
            return out;
        };
        // The inner 如果 folds on its own; the function's fold ends at its own 结束.
        h.setText(QStringLiteral("函数 甲()\n  如果 x 则\n    y()\n  结束\n  返回 1\n结束\nz"));
        // A closing line keeps the depth of what it closes: y() and the inner 结束 both sit at B +
        // 2, and only the line after the function's 结束 drops back to B.
        QCOMPARE(levels(), (QList<int>{H, (B + 1) | H, B + 2, B + 2, B + 1, B + 1, B}));
        // Typing inside a function visits a few lines.
        h.editor->setCursorPosition(4, 0);
        // One new line inside the function is the smallest edit whose incremental update is
        // checked.
        h.editor->insert(QStringLiteral("y = 1\n"));
        h.editor->UpdateFoldLevels();
        // The failure message is the actual visit count.
        QVERIFY2(h.editor->lastFoldVisits() <= 4, QByteArray::number(h.editor->lastFoldVisits()));
        // Opening a long comment hides the words of the lines after it; taking it back shows them again.
        const QList<int> typed{H, (B + 1) | H, B + 2, B + 2, B + 1, B + 1, B + 1, B};
        // The inserted line adds one more B + 1 row before the function's closing 结束.
        QCOMPARE(levels(), typed);
        h.editor->setCursorPosition(1, 0);
        h.editor->insert(QStringLiteral("--[["));
        QCOMPARE(levels(), (QList<int>{H, B + 1, B + 1, B + 1, B + 1, B + 1, B + 1, B + 1}));
        h.editor->setCursorPosition(2, 7);
        h.editor->insert(QStringLiteral("]]"));
        QCOMPARE(levels(), (QList<int>{H, B + 1, B + 1, B + 1, B, B, B, B}));
        // Two undos remove both insertions, and the levels must come back exactly as they were
        // before them.
        h.editor->undo();
        h.editor->undo();
        QCOMPARE(levels(), typed);
        // Whatever was typed, the levels are those of the whole pass over the text.
        h.editor->setCursorPosition(0, 0);
        // Text added at the very start shifts every later line, the case in which an update
        // reaches furthest.
        h.editor->insert(QStringLiteral("结束\n重复\n"));
        const QList<int> shown = levels();
        std::vector<int> whole;
        // The free function's full pass over all blocks of the UTF-8 text is the reference that
        // the editor's own update must match.
        qmr::UpdateFoldLevels(textBlocks(h.editor->text().toStdString()), whole);
        QCOMPARE(shown, QList<int>(whole.begin(), whole.end()));
    }

    // enclosingParen gives the byte position of the innermost "(" left open before the caret, or
    // -1 when there is none.
    void enclosingParenthesis() {
        Host h;
        h.setText(QStringLiteral("f(a, g(b"));
        h.editor->setCursorPosition(0, 8);
        QCOMPARE(h.editor->enclosingParen(), 6L);  // the "(" after g
        h.editor->insert(QStringLiteral(")"));
        h.editor->setCursorPosition(0, 9);
        QCOMPARE(h.editor->enclosingParen(), 1L);  // then the one after f
        h.editor->insert(QStringLiteral(")"));
        h.editor->setCursorPosition(0, 10);
        QCOMPARE(h.editor->enclosingParen(), -1L);
    }

    void parenthesisWalkAgreesWithTheLiteralWalk() {
        // The walk as first defined: each ")" adds its match to a list; the first "("
        // not on the list, walking back from the caret, is the open one.
        auto literal = [](QsciScintilla* e, long caret) {
            std::vector<long> list;
            // Walks back from the byte just before the caret to the start of the document.
            for (long pos = caret - 1; pos >= 0; --pos) {
                const char ch = static_cast<char>(e->SendScintilla(QsciScintilla::SCI_GETCHARAT, pos));
                // SCI_BRACEMATCH gives the position of the bracket matching this ")", which is
                // recorded so that its "(" is skipped further back.
                if (ch == ')') list.push_back(e->SendScintilla(QsciScintilla::SCI_BRACEMATCH, pos));
                else if (ch == '(' && std::find(list.begin(), list.end(), pos) == list.end()) return pos;
            }
            return -1L;
        };
        Host h;
        // A fixed seed makes the 60 random texts repeat on every run with the same C library.
        std::srand(5);
        // sizeof alphabet - 1 leaves out the terminating NUL, so nine characters are drawn; the
        // quote, dash and newline let strings, comments and line breaks sit between brackets.
        const char alphabet[] = "(()) \"a-\n";
        for (int round = 0; round < 60; ++round) {
            QString text;
            for (int i = 0; i < 40; ++i) text += QLatin1Char(alphabet[std::rand() % (sizeof alphabet - 1)]);
            h.setText(text);
            const long length = h.send(QsciScintilla::SCI_GETLENGTH);
            // Every caret position is checked, from 0 up to and including the end of the document.
            for (long caret = 0; caret <= length; ++caret) {
                h.send(QsciScintilla::SCI_GOTOPOS, static_cast<unsigned long>(caret));
                QCOMPARE(h.editor->enclosingParen(), literal(h.editor, caret));
            }
        }
    }

    void marginsAndStatus() {
        Host h;
        h.setText(QStringLiteral("函数 甲()\n  x\n结束\n"));
        h.editor->UpdateFoldLevels();
        const long line1 = h.send(QsciScintilla::SCI_POSITIONFROMLINE, 1);
        h.editor->MarginClick(int(line1), 0);
        // SCI_MARKERGET returns a bit set, and 2 is bit 1, the only bit in margin 0's mask.
        QCOMPARE(h.send(QsciScintilla::SCI_MARKERGET, 1), 2L);
        h.editor->MarginClick(int(line1), 0);
        QCOMPARE(h.send(QsciScintilla::SCI_MARKERGET, 1), 0L);
        h.editor->MarginClick(int(line1), EditorControl::kFoldMargin);  // not a head: nothing
        QCOMPARE(h.send(QsciScintilla::SCI_GETFOLDEXPANDED, 0), 1L);
        h.editor->MarginClick(0, EditorControl::kFoldMargin);
        QCOMPARE(h.send(QsciScintilla::SCI_GETFOLDEXPANDED, 0), 0L);
        int line = 0, column = -1, count = 0;
        // The callback hands back line, column and count, which the lambda stores for the checks
        // below.
        h.editor->onCaretStatus = [&](int l, int c, int n) { line = l, column = c, count = n; };
        h.editor->setCursorPosition(1, 2);
        h.editor->UpdateCaretStatus();
        QCOMPARE(line, 2);
        QCOMPARE(column, 2);
        QCOMPARE(count, 4);
    }

    void lineEndingFollowsMostLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mode");
        using S = QsciScintilla;
        // Text with no line break leaves the CR LF mode that new files start in.
        QTest::newRow("no line end: as new files") << "a" << int(S::SC_EOL_CRLF);
        QTest::newRow("CR LF") << "a\r\nb\r\n" << int(S::SC_EOL_CRLF);
        QTest::newRow("LF") << "a\nb\n" << int(S::SC_EOL_LF);
        QTest::newRow("CR") << "a\rb\r" << int(S::SC_EOL_CR);
        // Two LF endings outnumber one CR LF, so LF is adopted.
        QTest::newRow("mostly LF") << "a\r\nb\nc\n" << int(S::SC_EOL_LF);
        // One CR LF and one LF tie, and the tie is settled in favour of CR LF.
        QTest::newRow("a tie goes to CR LF") << "a\r\nb\n" << int(S::SC_EOL_CRLF);
    }

    void lineEndingFollowsMostLines() {
        QFETCH(QString, text);
        QFETCH(int, mode);
        Host h;
        using S = QsciScintilla;
        // A fresh editor starts in CR LF mode and converts line endings of pasted text.
        QCOMPARE(h.send(S::SCI_GETEOLMODE), long(S::SC_EOL_CRLF));  // before any text
        QCOMPARE(h.send(S::SCI_GETPASTECONVERTENDINGS), 1L);
        h.setText(text);
        // The mode is set only when adoptLineEnding is called; setText alone is not checked to
        // change it.
        h.editor->adoptLineEnding();
        QCOMPARE(h.send(S::SCI_GETEOLMODE), long(mode));
    }
};

QTEST_MAIN(EditorControlTest)
#include "EditorControlTest.moc"
