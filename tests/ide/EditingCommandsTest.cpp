// The editing commands on the current page: comments, indentation, snippets, bookmarks.
#include <QApplication>
#include <QtTest>

#include "app/Program.h"
#include "editor/EditingCommands.h"
#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

using Sci = QsciScintillaBase;

/// A started program with a project open on its entry script, whose text a test sets.
struct Fixture : test::ProgramFixture {
    // Opens a project whose entry script main.lua becomes the current page, the one every command
    // below acts on; the page's caption is "main.lua".
    Fixture() {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        program->projects().OpenProject(folder.file("p"));
    }
    EditorControl* editor() { return program->pages().currentEditor(); }
    WorkstationCommands& commands() { return program->commands(); }
    // Sends a raw Scintilla message to the current page; positions are UTF-8 byte offsets, not
    // characters.
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) {
        return editor()->SendScintilla(message, wParam, lParam);
    }
    /// Gives the page `text` as if it had been opened with it: nothing to undo.
    void load(const QString& text) {
        editor()->setText(text);
        // An empty undo buffer lets one undo bring back exactly this text, and the save point
        // leaves the caption unmarked.
        send(Sci::SCI_EMPTYUNDOBUFFER);
        send(Sci::SCI_SETSAVEPOINT);  // as a page loaded from its file
    }
    /// `load`, then selects from `anchor` to `caret`.
    void setText(const QString& text, long anchor, long caret) {
        load(text);
        select(anchor, caret);
    }
    // An anchor after the caret gives a backwards selection.
    void select(long anchor, long caret) { send(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), caret); }
    long anchor() { return send(Sci::SCI_GETANCHOR); }
    long caret() { return send(Sci::SCI_GETCURRENTPOS); }
    // Indentation is counted in columns.
    int indentation(int line) { return static_cast<int>(send(Sci::SCI_GETLINEINDENTATION, static_cast<unsigned long>(line))); }
    int caretLine() { return static_cast<int>(send(Sci::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret()))); }
    /// Bytes of the editor's text before `needle`'s first occurrence.
    long positionOf(const QString& needle) { return static_cast<long>(editor()->text().toUtf8().indexOf(needle.toUtf8())); }
    // The caption of page 0 gains "(*)" while the page differs from its save point.
    QString caption() { return program->pages().caption(0); }
};

}  // namespace

class EditingCommandsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void commentAndUncomment_data() {
        // Commenting wraps the selection in --[[ ]] or puts an empty pair at the caret;
        // uncommenting drops each mark the selection covers, so a selection that leaves out a
        // leading "--" takes only the closing "]]" away; with nothing selected, nothing changes.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selected");  // "" : the caret after the text's first "x"
        QTest::addColumn<bool>("comment");
        QTest::addColumn<QString>("result");
        QTest::newRow("comment a selection") << "x a = 1" << "a = 1" << true << "x --[[a = 1]]";
        QTest::newRow("comment at the caret") << "x y" << "" << true << "x--[[]] y";
        QTest::newRow("comment Chinese text") << "局部 名 = 1" << "名" << true << "局部 --[[名]] = 1";
        QTest::newRow("uncomment every mark") << "--[[a]] b --[[c]]" << "--[[a]] b --[[c]]" << false << "a b c";
        QTest::newRow("uncomment inside") << "x --[[a]] y" << "[[a]]" << false << "x --[[a y";
        QTest::newRow("uncomment nothing selected") << "x --[[a]]" << "" << false << "x --[[a]]";
    }

    void commentAndUncomment() {
        QFETCH(QString, text);
        QFETCH(QString, selected);
        QFETCH(bool, comment);
        QFETCH(QString, result);
        Fixture f;
        f.load(text);
        if (selected.isEmpty()) {
            // This is the byte just after the first "x", so for "x y" it is 1 and the empty pair
            // goes between "x" and " y".
            const long at = f.positionOf(QStringLiteral("x")) + 1;
            f.select(at, at);
        } else {
            const long start = f.positionOf(selected);
            // The end uses the UTF-8 size, so selecting 名 spans 3 bytes.
            f.select(start, start + selected.toUtf8().size());
        }
        (comment ? f.commands()[CommandId::CommentSelection] : f.commands()[CommandId::UncommentSelection])();
        QCOMPARE(f.editor()->text(), result);
        // Marked as any change is; a command that changed nothing leaves no mark.
        QCOMPARE(f.caption(), result == text ? QStringLiteral("main.lua") : QStringLiteral("main.lua(*)"));
        // One undo step takes the command back.
        f.commands()[CommandId::UndoEdit]();
        QCOMPARE(f.editor()->text(), text);
    }

    void indentation_data() {
        // Each row puts `line` between two fixed lines; the expected text from the anchor and from
        // the caret shows that the selection moves with the text. For example, "  abcd" with the
        // caret at 4 indents by 4 to 6 columns, and the caret still stands before "cd".
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("anchor");  // byte offsets in `line`
        QTest::addColumn<int>("caret");
        QTest::addColumn<bool>("indent");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("anchorOn");  // the text from the anchor on, afterwards
        QTest::addColumn<QString>("caretOn");
        QTest::newRow("indent, caret mid-text") << "  abcd" << 4 << 4 << true << 6 << "cd" << "cd";
        QTest::newRow("indent, selection kept") << "ab cd" << 1 << 4 << true << 4 << "b cd" << "d";
        QTest::newRow("indent, backwards selection kept") << "ab cd" << 4 << 1 << true << 4 << "d" << "b cd";
        QTest::newRow("outdent, caret mid-text") << "        abcd" << 10 << 10 << false << 4 << "cd" << "cd";
        QTest::newRow("outdent to 0") << "  abcd" << 4 << 4 << false << 0 << "cd" << "cd";
        // Outdenting "        ab" with the caret at 6, inside the indentation, leaves 4 columns
        // and puts the caret at the start of "ab".
        QTest::newRow("outdent, caret inside indentation") << "        ab" << 6 << 6 << false << 4 << "ab" << "ab";
        QTest::newRow("outdent at 0") << "abcd" << 2 << 2 << false << 0 << "cd" << "cd";
    }

    void indentation() {
        QFETCH(QString, line);
        QFETCH(int, anchor);
        QFETCH(int, caret);
        QFETCH(bool, indent);
        QFETCH(int, columns);
        QFETCH(QString, anchorOn);
        QFETCH(QString, caretOn);
        Fixture f;
        const QString text = QStringLiteral("局部 x\r\n") + line + QStringLiteral("\r\n结束");
        f.load(text);
        const long lineStart = f.positionOf(line);
        f.select(lineStart + anchor, lineStart + caret);
        (indent ? f.commands()[CommandId::IndentLine] : f.commands()[CommandId::OutdentLine])();
        QCOMPARE(f.indentation(1), columns);
        QCOMPARE(f.indentation(0), 0);
        // Reads from a byte position up to the next CRLF; "\r\n结束" always follows the line under
        // test, so a CRLF is found.
        auto from = [&](long position) {
            const QByteArray all = f.editor()->text().toUtf8();
            const long end = static_cast<long>(all.indexOf("\r\n", static_cast<int>(position)));
            return QString::fromUtf8(all.mid(position, end - position));
        };
        QCOMPARE(from(f.anchor()), anchorOn);
        QCOMPARE(from(f.caret()), caretOn);
        QCOMPARE(f.caption(), f.editor()->text() == text ? QStringLiteral("main.lua") : QStringLiteral("main.lua(*)"));
    }

    void indentationButtonsAndKeys() {
        // Toolbar button 6 moves the line right and 7 left, whatever their tips say.
        Fixture f;
        f.setText(QStringLiteral("ab"), 1, 1);
        // Each command shifts the line by 4 columns: two Ctrl+. from 0 give 8, and one Ctrl+,
        // brings it back to 4.
        f.program->workstation()->toolbarAction(6)->trigger();
        QCOMPARE(f.indentation(0), 4);
        f.program->workstation()->toolbarAction(7)->trigger();
        QCOMPARE(f.indentation(0), 0);
        Workstation* w = f.program->workstation();
        // Shortcuts are registered and the window made active so that the key clicks on the
        // focused editor reach them.
        w->RegisterShortcuts();
        QApplication::setActiveWindow(w);
        f.editor()->setFocus();
        QTest::keyClick(f.editor(), Qt::Key_Period, Qt::ControlModifier);
        QTest::keyClick(f.editor(), Qt::Key_Period, Qt::ControlModifier);
        QCOMPARE(f.indentation(0), 8);
        QTest::keyClick(f.editor(), Qt::Key_Comma, Qt::ControlModifier);
        QCOMPARE(f.indentation(0), 4);
        // Ctrl+L inserts the local keyword instead of cutting the line.
        QTest::keyClick(f.editor(), Qt::Key_L, Qt::ControlModifier);
        // The caret stands after "a", so 局部 and a space go between "a" and "b"; trimmed drops the
        // 4 columns of indentation.
        QCOMPARE(f.editor()->text().trimmed(), QStringLiteral("a局部 b"));
    }

    void enterIndentsTheNewLine_data() {
        // As the rows expect, the new line takes the indentation of the caret's line, or, at the
        // end of the text, that of the line above it: "  a" gives 2 below "        b", and a lone
        // first line has no line above, so it gives 0.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("before");  // Enter is pressed before this text ("": at the end)
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("newLine");
        QTest::newRow("in the middle") << "函数 甲()\r\n    x = 1\r\n结束" << "\r\n结束" << 4 << "";
        QTest::newRow("splitting a line") << "函数 甲()\r\n    x = 1\r\n结束" << "= 1" << 4 << "= 1";
        QTest::newRow("at the end: the line above serves") << "  a\r\n        b" << "" << 2 << "";
        QTest::newRow("at the end of a first line") << "    a" << "" << 0 << "";
        QTest::newRow("unindented") << "a\r\nb\r\nc" << "\r\nc" << 0 << "";
        QTest::newRow("line feeds alone") << "a\n  b\nc" << "\nc" << 2 << "";
    }

    void enterIndentsTheNewLine() {
        QFETCH(QString, text);
        QFETCH(QString, before);
        QFETCH(int, columns);
        QFETCH(QString, newLine);
        Fixture f;
        f.editor()->setText(text);
        // adoptLineEnding makes Enter use the text's own line ending, a lone line feed in the last
        // row.
        f.editor()->adoptLineEnding();
        // An empty `before` puts the caret after the last byte of the text.
        const long at = before.isEmpty() ? static_cast<long>(text.toUtf8().size()) : f.positionOf(before);
        f.select(at, at);
        const int line = f.caretLine();
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(f.caretLine(), line + 1);
        QCOMPARE(f.indentation(line + 1), columns);
        // The caret stands after the indentation, before what the line holds.
        const long indentEnd = f.send(Sci::SCI_GETLINEINDENTPOSITION, static_cast<unsigned long>(line + 1));
        QCOMPARE(f.caret(), indentEnd);
        QCOMPARE(f.editor()->text(line + 1).trimmed(), newLine);
        // Enter adds exactly one line: the line count is the line feeds plus one, plus the new
        // line.
        QCOMPARE(f.editor()->lines(), static_cast<int>(text.count(QLatin1Char('\n'))) + 2);
    }

    void snippets() {
        Fixture f;
        // Bytes 4 to 7 select "old", which InsertLocal replaces with 局部 and a space.
        f.setText(QStringLiteral("x = old"), 4, 7);
        f.commands()[CommandId::InsertLocal]();
        QCOMPARE(f.editor()->text(), QStringLiteral("x = 局部 "));
        f.commands()[CommandId::InsertMember]();
        QCOMPARE(f.editor()->text(), QStringLiteral("x = 局部 self."));
        f.setText(QStringLiteral("a"), 1, 1);
        f.commands()[CommandId::InsertFunctionBody]();
        // At the end of "a", the body opens on a new line with an empty line inside, using CRLF.
        QCOMPARE(f.editor()->text(), QStringLiteral("a\r\n函数 ()\r\n\r\n结束"));
        QCOMPARE(f.caption(), QStringLiteral("main.lua(*)"));
        // A file whose lines end with a line feed keeps them that way.
        f.editor()->setText(QStringLiteral("a\nb\n"));
        f.editor()->adoptLineEnding();
        f.select(1, 1);
        f.commands()[CommandId::InsertFunctionBody]();
        QCOMPARE(f.editor()->text(), QStringLiteral("a\n函数 ()\n\n结束\nb\n"));
    }

    void currentTime_data() {
        // A seconds value of 0 is left out, and at 0:00:00 the whole time is left out, which
        // leaves the date and a space.
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::addColumn<int>("second");
        QTest::addColumn<QString>("inserted");
        QTest::newRow("09:05:00") << 9 << 5 << 0 << "2021年5月7日9时5分 ";
        QTest::newRow("09:05:07") << 9 << 5 << 7 << "2021年5月7日9时5分7秒 ";
        QTest::newRow("midnight") << 0 << 0 << 0 << "2021年5月7日 ";
    }

    void currentTime() {
        QFETCH(int, hour);
        QFETCH(int, minute);
        QFETCH(int, second);
        QFETCH(QString, inserted);
        Fixture f;
        // Replacing `now` fixes the time that is read, so the inserted text is known; std::tm
        // counts years from 1900 and months from 0, so 4 gives 5月.
        f.program->editing().now = [=] {
            std::tm t{};
            t.tm_year = 2021 - 1900;
            t.tm_mon = 4;
            t.tm_mday = 7;
            t.tm_hour = hour;
            t.tm_min = minute;
            t.tm_sec = second;
            return t;
        };
        // Bytes 3 to 6 select "sel", which the inserted time replaces.
        f.setText(QStringLiteral("-- sel!"), 3, 6);
        f.commands()[CommandId::InsertCurrentTime]();
        QCOMPARE(f.editor()->text(), QStringLiteral("-- ") + inserted + QStringLiteral("!"));
        // The caret ends after the inserted text, counted in bytes.
        QCOMPARE(f.caret(), 3 + inserted.toUtf8().size());
        QCOMPARE(f.caption(), QStringLiteral("main.lua(*)"));
    }

    void bookmarks() {
        Fixture f;
        f.editor()->setText(QStringLiteral("l0\r\nl1\r\nline2\r\nl3\r\nl4"));
        // Adds marker 1, the one the bookmark commands move between, to a line.
        auto mark = [&](int line) { f.send(Sci::SCI_MARKERADD, static_cast<unsigned long>(line), 1); };
        auto caretAt = [&](int line) {
            const long p = f.send(Sci::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
            f.select(p, p);
        };
        // The bookmark commands put the caret here, at the end of the line before its break.
        auto lineEnd = [&](int line) { return f.send(Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line)); };
        // No bookmark at all: nothing moves.
        caretAt(3);
        f.commands()[CommandId::NextBookmark]();
        f.commands()[CommandId::PreviousBookmark]();
        QCOMPARE(f.caret(), f.send(Sci::SCI_POSITIONFROMLINE, 3));
        mark(0);
        mark(2);
        // Only bookmarks above the caret: the next one wraps to the first of them.
        caretAt(3);
        f.commands()[CommandId::NextBookmark]();
        QCOMPARE(f.caret(), lineEnd(0));
        f.commands()[CommandId::NextBookmark]();
        QCOMPARE(f.caret(), lineEnd(2));  // the end of the line, before its line break
        // Previous from line 1 goes to line 0, and from line 0 wraps to the last one.
        caretAt(1);
        f.commands()[CommandId::PreviousBookmark]();
        QCOMPARE(f.caret(), lineEnd(0));
        f.commands()[CommandId::PreviousBookmark]();
        QCOMPARE(f.caret(), lineEnd(2));
        // A bookmark on the caret's own line is not "the next" one; the buttons reach them too.
        f.program->workstation()->toolbarAction(11)->trigger();
        QCOMPARE(f.caret(), lineEnd(0));
        f.program->workstation()->toolbarAction(10)->trigger();
        QCOMPARE(f.caret(), lineEnd(2));
        // Moving between bookmarks leaves the text untouched.
        QCOMPARE(f.editor()->text(), QStringLiteral("l0\r\nl1\r\nline2\r\nl3\r\nl4"));
    }
};

QTEST_MAIN(EditingCommandsTest)
#include "EditingCommandsTest.moc"
