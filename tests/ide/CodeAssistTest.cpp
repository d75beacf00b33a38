// The outline of the pages in "框代码" and auto-completion while typing.
#include <QApplication>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QTreeWidget>
#include <QtTest>

#include "editor/EditorControl.h"
#include "library/LibraryFormat.h"
#include "project/NewProject.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Turned into bytes by MakeLibraryBytes and written as lib/game.qlb, which the project names as a
// dependency; the tests expect 精灵 among the completion words and 移动 as a member reached through
// it.
const char* const kLibrary =
    "--&游戏库&1.0&\n"
    "--*1*精灵*移动*n*n*\n"
    "--*1*精灵*播放*n*n*\n"
    "--*0*基础*打印*s*n*\n";

// The one-line 如果 … 结束 inside 乙's body must not end 乙 early: the outline is expected to hold
// exactly 甲, 乙 and 丙.
const char* const kScript =
    "函数 甲()\r\n"
    "结束\r\n"
    "乙 = 函数 ()\r\n"
    "  如果 x 则 y() 结束\r\n"
    "结束\r\n"
    "函数 丙()\r\n"
    "结束\r\n";

/// A project whose entry file is `script`, with the library above loaded unless `withLibrary` is false.
struct Fixture : test::ProgramFixture {
    // Absolute path of the project folder, used to open it and to build the paths of its files.
    std::string project;
    // Every file is written before StartUp and OpenProject, so the project opens with them in
    // place; Project.qmp and main.lua are stored GBK-encoded, and the dependency line appears only
    // when withLibrary is true.
    explicit Fixture(const std::string& script = kScript, bool withLibrary = true) : ProgramFixture("", false) {
        folder.write("lib/game.qlb", MakeLibraryBytes(kLibrary));
        folder.write("p/Project.qmp", utf8ToGbk(std::string("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n") +
                                                  (withLibrary ? "依赖库=game.qlb$\r\n" : "")));
        folder.write("p/main.lua", utf8ToGbk(script));
        folder.write("p/second.lua", utf8ToGbk("函数 丁()\r\n结束\r\n"));
        project = folder.file("p");
        program->StartUp();
        w()->setLiveWindowFlag(false);
        program->projects().OpenProject(project);
    }
    EditorControl* editor() { return program->pages().currentEditor(); }
    QTreeWidget* outline() { return w()->outlineTree(); }
    /// Puts `text` in the editor, the caret at its end, then types `typed` there.
    void typeAfter(const QString& text, const QString& typed) {
        // setText replaces the whole document and SCI_DOCUMENTEND puts the caret at its end, so
        // `typed` is always appended.
        editor()->setText(text);
        editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        QTest::keyClicks(editor(), typed);
    }
    // SCI_AUTOCACTIVE is nonzero only while a completion list is shown.
    bool listShown() { return editor()->SendScintilla(QsciScintilla::SCI_AUTOCACTIVE) != 0; }
    /// The items of the completion list shown, as the list holds them: read by walking
    /// it down and back up again.
    QStringList shownItems() {
        QStringList items;
        if (!listShown()) return items;
        // Down stops moving at the last item, so the current index then falls behind `index` and
        // the loop ends: with three items, indices 0 to 2 are read, and at index 3 the current one
        // is still 2.
        for (long index = 0; editor()->SendScintilla(QsciScintilla::SCI_AUTOCGETCURRENT) == index; ++index) {
            // The text is copied into a 4096-byte buffer and cut to the length Scintilla returns.
            QByteArray text(4096, '\0');
            const long length =
                editor()->SendScintilla(QsciScintilla::SCI_AUTOCGETCURRENTTEXT, 0UL, text.data());
            items << QString::fromUtf8(text.left(static_cast<int>(length)));
            QTest::keyClick(editor(), Qt::Key_Down);
        }
        // Up is pressed once fewer times than there are items, bringing the selection back to the
        // first item, so a later Return accepts it; with three items, that is two presses.
        for (int i = 1; i < items.size(); ++i) QTest::keyClick(editor(), Qt::Key_Up);
        return items;
    }
};

// Texts of the direct children only; a null item gives an empty list.
QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; item && i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

}  // namespace

// Each test builds its own Fixture, so every case starts from freshly written files and a freshly
// opened project.
class CodeAssistTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    // The outline has one expanded top-level item per opened page, named by its file, whose
    // children are that page's definitions; ClosePage closes the current page, second.lua, leaving
    // one item.
    void outlineOfEachOpenedPage() {
        Fixture f;
        QCOMPARE(f.outline()->topLevelItemCount(), 1);
        QTreeWidgetItem* top = f.outline()->topLevelItem(0);
        QCOMPARE(top->text(0), QStringLiteral("main.lua"));
        QVERIFY(top->isExpanded());
        QCOMPARE(childTexts(top), (QStringList{"甲", "乙", "丙"}));
        f.program->pages().OpenPage(f.project + "/second.lua", true);
        QCOMPARE(f.outline()->topLevelItemCount(), 2);
        QCOMPARE(childTexts(f.outline()->topLevelItem(1)), QStringList{"丁"});
        // A page that closes takes its items along.
        f.program->pages().ClosePage();
        QCOMPARE(f.outline()->topLevelItemCount(), 1);
    }

    void outlineFollowsTheText() {
        Fixture f;
        QTreeWidgetItem* top = f.outline()->topLevelItem(0);
        // The text is appended through SCI_ADDTEXT at the end of the document; the outline catches
        // up later, which is why QTRY_COMPARE waits for it.
        f.editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        const QByteArray added = QStringLiteral("函数 戊()\r\n结束\r\n").toUtf8();
        f.editor()->SendScintilla(QsciScintilla::SCI_ADDTEXT, static_cast<unsigned long>(added.size()), added.constData());
        QTRY_COMPARE(childTexts(top), (QStringList{"甲", "乙", "丙", "戊"}));
        // Renaming 甲 by typing changes its item only.
        QTreeWidgetItem* second = top->child(1);
        f.editor()->setCursorPosition(0, 4);
        QTest::keyClicks(f.editor(), "x");
        QTRY_COMPARE(childTexts(top), (QStringList{"甲x", "乙", "丙", "戊"}));
        // 乙's item is the same object as before the edit, so the outline updates items in place
        // and does not rebuild the list.
        QCOMPARE(top->child(1), second);
        // Turning a definition into a comment takes its item away.
        f.editor()->setCursorPosition(2, 0);
        QTest::keyClicks(f.editor(), "--");
        QTRY_COMPARE(childTexts(top), (QStringList{"甲x", "丙", "戊"}));
    }

    // gameTemplate supplies the script, and its outline holds 入口, 更新游戏 and 显示游戏.
    void outlineOfTheGameTemplate() {
        Fixture f(gameTemplate());
        QCOMPARE(childTexts(f.outline()->topLevelItem(0)), (QStringList{"入口", "更新游戏", "显示游戏"}));
    }

    void jumpToAFunction() {
        Fixture f("-- 函数 甲() 用在前面\r\n甲()\r\n函数 类 : 甲()\r\n  局部 x = 1\r\n  x = 2\r\n  函数 甲()\r\n  结束\r\n结束\r\n");
        f.program->pages().OpenPage(f.project + "/second.lua", true);
        // second.lua is current, at index 1, so a jump into main.lua must switch pages.
        QCOMPARE(f.program->pages().currentIndex(), 1);
        QTreeWidgetItem* top = f.outline()->topLevelItem(0);
        QCOMPARE(childTexts(top), (QStringList{"类:甲", "甲"}));
        // The page's own item does nothing.
        emit f.outline()->itemDoubleClicked(top, 0);
        QCOMPARE(f.program->pages().currentIndex(), 1);
        // Each item selects the name in its own definition, as written there, also
        // inside a folded function.
        EditorControl* first = f.program->pages().page(0)->editor;
        first->UpdateFoldLevels();
        first->SendScintilla(QsciScintilla::SCI_FOLDLINE, 2UL, long(QsciScintilla::SC_FOLDACTION_CONTRACT));
        QVERIFY(!first->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, 5UL));
        struct Case {
            int child;
            QString selected;
            int line, index;
        };
        // Column 3 skips "函数 ", three characters, and column 5 skips two spaces plus "函数 "; the
        // outline shows 类:甲, but the selection keeps the text as written, 类 : 甲.
        const Case cases[] = {{0, QStringLiteral("类 : 甲"), 2, 3}, {1, QStringLiteral("甲"), 5, 5}};
        for (const Case& c : cases) {
            emit f.outline()->itemDoubleClicked(top->child(c.child), 0);
            QCOMPARE(f.program->pages().currentIndex(), 0);
            QCOMPARE(f.editor()->selectedText(), c.selected);
            int line = 0, index = 0, lineTo = 0, indexTo = 0;
            f.editor()->getSelection(&line, &index, &lineTo, &indexTo);
            QCOMPARE(line, c.line);
            QCOMPARE(index, c.index);
            // The selected line is visible again, so jumping into a folded body unfolds it.
            QVERIFY(f.editor()->SendScintilla(QsciScintilla::SCI_GETLINEVISIBLE, static_cast<unsigned long>(c.line)));
        }
    }

    void completionOffersWords() {
        Fixture f("x = 1\r\n");
        struct Case {
            const char* name;
            QString text;
            QString typed;
            QStringList items;
        };
        const Case cases[] = {
            {"keyword by initial", QStringLiteral("局部 a = "), "q", {"且"}},
            {"a word ends at a plus sign", "a+", "j", {"精灵", "局部", "假", "结束"}},
            // The class name that follows the keywords joins the last row's line.
            {"k after the last row", QString(), "k", {"精灵", "空"}},
            {"nothing for an unknown abbreviation", QString(), "qq", {}},
            {"words by their whole pinyin", QString(), "ruguo", {"如果"}},
            {"a keyword by its whole pinyin", QString(), "jie", {"结束"}},
            {"nothing after a space", QString(), "rg ", {}},
        };
        // All cases share one fixture; typeAfter replaces the text, and the list is cancelled
        // after each case so the next one starts with none.
        for (const Case& c : cases) {
            f.typeAfter(c.text, c.typed);
            QVERIFY2(f.shownItems() == c.items, qPrintable(QString(c.name) + ": " + f.shownItems().join('|')));
            f.editor()->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        }
    }

    void completionOfTheWordBeforeTheCaret() {
        Fixture f("x = 1\r\n");
        struct Case {
            const char* name;
            QString text;
            int caret;
            QString typed;
            QStringList items;
            QString accepted;
        };
        const Case cases[] = {
            {"in the middle of a line", QStringLiteral("y =  结束"), 4, "rg", {"如果"}, QStringLiteral("y = 如果 结束")},
            {"before the last word", QStringLiteral("a = jb"), 0, "rg", {"如果"}, QStringLiteral("如果a = jb")},
            {"a word cut at the caret", QStringLiteral("x(r)"), 3, "g", {"如果"}, QStringLiteral("x(如果)")},
            {"on a line before others", QStringLiteral("\r\n局部 a = q"), 0, "rg", {"如果"}, QStringLiteral("如果\r\n局部 a = q")},
        };
        // The caret is placed inside the text, and the typed letters join any word characters just
        // before it: in x(r) with the caret at 3, typing g makes rg, and Return turns it into
        // x(如果).
        for (const Case& c : cases) {
            f.editor()->setText(c.text);
            f.editor()->setCursorPosition(0, c.caret);
            QTest::keyClicks(f.editor(), c.typed);
            QVERIFY2(f.shownItems() == c.items, qPrintable(QString(c.name) + ": " + f.shownItems().join('|')));
            // Picking the item replaces the typed word and nothing else.
            QTest::keyClick(f.editor(), Qt::Key_Return);
            QCOMPARE(f.editor()->text(), c.accepted);
            // Accepting an item closes the list.
            QVERIFY(!f.listShown());
        }
    }

    void acceptingReplacesTheTypedWord() {
        Fixture f("x = 1\r\n");
        // rg is typed on the line after the CRLF; after Return, the caret sits at the document's
        // length, that is, at its end.
        f.typeAfter(QStringLiteral("局部 a = 1\r\n"), "rg");
        QCOMPARE(f.shownItems(), QStringList{"如果"});
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(f.editor()->text(), QStringLiteral("局部 a = 1\r\n如果"));
        QCOMPARE(f.editor()->SendScintilla(QsciScintilla::SCI_GETCURRENTPOS), f.editor()->SendScintilla(QsciScintilla::SCI_GETLENGTH));
        // One undo step takes the completion back.
        f.editor()->undo();
        QCOMPARE(f.editor()->text(), QStringLiteral("局部 a = 1\r\nrg"));
    }

    void membersAfterAColon() {
        Fixture f("x = 1\r\n");
        // Typing after "obj=精灵" registers obj with the members of 精灵.
        f.typeAfter(QStringLiteral("obj=精灵.创建()"), " ");
        f.editor()->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        f.typeAfter(QStringLiteral("obj=精灵.创建()\r\n"), "obj:");
        // After obj: no list appears until a letter follows; y then offers only 移动.
        QVERIFY(!f.listShown());
        QTest::keyClicks(f.editor(), "y");
        QCOMPARE(f.shownItems(), QStringList{"移动"});
        QTest::keyClick(f.editor(), Qt::Key_Return);
        QCOMPARE(f.editor()->text(), QStringLiteral("obj=精灵.创建()\r\nobj:移动"));
        // The hidden tree holds the map: "x " from the opening scan, then obj.
        QTreeWidget* variables = f.w()->variableTree();
        // obj gets the UserRole value 1, the same value the next test expects for x assigned from
        // 精灵.创建(), while names given plain values get 0.
        QCOMPARE(variables->topLevelItemCount(), 2);
        QCOMPARE(variables->topLevelItem(1)->text(0), QStringLiteral("obj"));
        QCOMPARE(variables->topLevelItem(1)->data(0, Qt::UserRole).toInt(), 1);
    }

    void theOpeningScanRegistersVariables() {
        Fixture f("a, b = 1, 2\r\nx=精灵.创建()\r\nz = 精灵.创建()\r\n问? = 3\r\n");
        QTreeWidget* variables = f.w()->variableTree();
        QStringList names;
        QList<int> lists;
        for (int i = 0; i < variables->topLevelItemCount(); ++i) {
            names << variables->topLevelItem(i)->text(0);
            lists << variables->topLevelItem(i)->data(0, Qt::UserRole).toInt();
        }
        // Names keep the spaces around them as scanned: "a, b" gives a and " b ", and "z = " gives
        // "z ", but "x=" has no space, so x comes out bare.
        QCOMPARE(names, (QStringList{"a", " b ", "x", "z ", "问? "}));
        QCOMPARE(lists, (QList<int>{0, 0, 1, 0, 0}));
        // Items holding spaces or question marks come out whole.
        f.typeAfter(QString(), "b");
        // The completion list offers the registered name whole, spaces and question mark included.
        QCOMPARE(f.shownItems(), QStringList{" b "});
        f.editor()->SendScintilla(QsciScintilla::SCI_AUTOCCANCEL);
        f.typeAfter(QString(), "w");
        QCOMPARE(f.shownItems(), QStringList{"问? "});
    }

    void nothingWithoutALibrary() {
        // With no library among the dependencies, even rg, which otherwise offers 如果, shows no
        // list.
        Fixture f("x = 1\r\n", false);
        f.typeAfter(QString(), "rg");
        QVERIFY(!f.listShown());
    }

    void nothingWhileAnInputMethodComposes() {
        Fixture f("x = 1\r\n");
        // A plain r opens a list first, so the checks below show that composing closes it.
        f.typeAfter(QString(), "r");
        QVERIFY(f.listShown());
        // The preedit reaches the editor as typed characters: "rg" would offer 如果,
        // but no list comes while the input method composes.
        QInputMethodEvent preedit(QStringLiteral("g"), {});
        QApplication::sendEvent(f.editor(), &preedit);
        QVERIFY(f.editor()->composing());
        QCOMPARE(f.editor()->text(), QStringLiteral("rg"));
        QVERIFY(!f.listShown());
        QInputMethodEvent longer(QStringLiteral("gu"), {});
        QApplication::sendEvent(f.editor(), &longer);
        QVERIFY(!f.listShown());
        QInputMethodEvent commit;
        // The commit replaces the preedit g with 果, leaving r果, and still no list opens.
        commit.setCommitString(QStringLiteral("果"));
        QApplication::sendEvent(f.editor(), &commit);
        QVERIFY(!f.editor()->composing());
        QCOMPARE(f.editor()->text(), QStringLiteral("r果"));
        QVERIFY(!f.listShown());
        // Typing goes on as before.
        QTest::keyClicks(f.editor(), " q");
        QCOMPARE(f.shownItems(), QStringList{"且"});
    }
};

QTEST_MAIN(CodeAssistTest)
#include "CodeAssistTest.moc"
