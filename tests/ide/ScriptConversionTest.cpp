// Converting between plain Lua and the dialect from the workstation: paste, save a Lua copy, a file of the tree.
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "editor/ScriptConversion.h"
#include "kit/DialogService.h"
#include "script/DialectConverter.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

using Sci = QsciScintillaBase;

/// A started program with a project open on its entry script (GBK), one more plain Lua
/// script beside it.
struct Fixture : test::ProgramFixture {
    // The entry script and plain.lua are both GBK. plain.lua uses 如果 as a variable, which is a
    // keyword of the dialect, so converting it must rename that variable.
    Fixture() {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk("函数 入口()\r\n结束\r\n"));
        folder.write("p/plain.lua", utf8ToGbk(kPlainLua));
        program->projects().OpenProject(folder.file("p"));
    }
    // Converted, this becomes "-- 玩家\r\n如果 x 则 如果_ = 1 结束\r\n": the comment is left alone, the
    // keywords are translated, and the clashing name gets "_".
    static constexpr const char* kPlainLua = "-- 玩家\r\nif x then 如果 = 1 end\r\n";
    EditorControl* editor() { return program->pages().currentEditor(); }
    ScriptConversion& conversion() { return program->conversion(); }
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) {
        // Passes the message straight to Scintilla on the current page.
        return editor()->SendScintilla(message, wParam, lParam);
    }
    /// Gives the page `text` as if it had been opened with it, the caret after its `caret` bytes.
    void load(const std::string& text, long caret) {
        editor()->setText(QString::fromStdString(text));
        // Emptying the undo buffer and setting the save point make the loaded text the unmodified
        // baseline. One undo then returns to it, and hasUnsavedChanges stays false.
        send(Sci::SCI_EMPTYUNDOBUFFER);
        send(Sci::SCI_SETSAVEPOINT);
        // Both ends at `caret` place the caret with nothing selected.
        send(Sci::SCI_SETSEL, static_cast<unsigned long>(caret), caret);
    }
    std::string text() { return editor()->text().toStdString(); }
    // A missing file reads as "(none)", so a comparison shows its absence.
    std::string disk(const std::string& relative) { return readFileBytes(folder.file(relative)).value_or("(none)"); }
    bool menuEnabled(int menu, const QString& label) {
        // Commands are refreshed first so the enabled state matches the current page. A label that
        // is not found counts as disabled.
        w()->refreshCommands();
        for (QAction* a : w()->menu(menu)->actions())
            if (a->text().startsWith(label)) return a->isEnabled();
        return false;
    }
};

}  // namespace

class ScriptConversionTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void pasteAsDialect_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("selected");  // bytes selected from the caret on
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("renamed");  // what the status bar says; "" : nothing renamed
        // With caret 0 and nothing selected, the conversion is inserted before "AB", and the
        // clipboard's trailing space keeps them apart. Selecting 2 bytes replaces all of "AB". The
        // third row shows that a name clashing with a keyword is renamed and reported.
        QTest::newRow("at the caret") << "if a then return nil end " << 0 << "如果 a 则 返回 空 结束 AB" << "";
        QTest::newRow("over a selection") << "while x do end" << 2 << "判断首 x 执行 结束" << "";
        QTest::newRow("a name that is a keyword") << "local 如果 = 1 " << 0 << "局部 如果_ = 1 AB" << "已改名：如果 → 如果_";
    }

    void pasteAsDialect() {
        QFETCH(QString, clipboard);
        QFETCH(int, selected);
        QFETCH(QString, result);
        QFETCH(QString, renamed);
        Fixture f;
        f.load("AB", 0);
        f.send(Sci::SCI_SETSEL, 0UL, selected);
        QApplication::clipboard()->setText(clipboard);
        QVERIFY(f.menuEnabled(2, QStringLiteral("粘贴为方言")));
        f.program->commands()[CommandId::PasteAsDialect]();
        QCOMPARE(QString::fromStdString(f.text()), result);
        QVERIFY(f.dialogs.messages.empty());
        // contains("") is true, so rows with nothing renamed pass this check trivially.
        QCOMPARE(f.w()->statusBar()->message().contains(renamed), true);
        if (!renamed.isEmpty()) QVERIFY(f.w()->outputPane()->toPlainText().contains(renamed));
        // One undo step takes the whole paste back.
        f.program->commands()[CommandId::UndoEdit]();
        QCOMPARE(f.text(), std::string("AB"));
    }

    void pasteThatDoesNotScan() {
        Fixture f;
        f.load("AB", 1);
        QApplication::clipboard()->setText(QStringLiteral("x = 1\r\ny = \"cut off\r\n"));
        f.program->commands()[CommandId::PasteAsDialect]();
        QCOMPARE(f.text(), std::string("AB"));
        QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
        QVERIFY(f.lastMessage().contains(QStringLiteral("第 2 行")));
        QVERIFY(!f.program->pages().hasUnsavedChanges(0));
    }

    void pasteDisabledWithoutAnEditablePage() {
        Fixture f;
        // A read-only page disables the menu entry. Calling PasteAsDialect directly still changes
        // nothing.
        f.editor()->setReadOnly(true);
        QVERIFY(!f.menuEnabled(2, QStringLiteral("粘贴为方言")));
        QApplication::clipboard()->setText(QStringLiteral("if x then end"));
        f.conversion().PasteAsDialect();
        QCOMPARE(f.text(), std::string("函数 入口()\r\n结束\r\n"));
        // With no project open, both conversion entries are disabled.
        f.program->projects().CloseProject();
        QVERIFY(!f.menuEnabled(2, QStringLiteral("粘贴为方言")));
        QVERIFY(!f.menuEnabled(2, QStringLiteral("转换为 Lua 另存")));
    }

    void saveAsLua() {
        Fixture f;
        const std::string page = "局部 函数 f(a) 如果 a 则 返回 \"玩家\" 否则 返回 空 结束 结束\r\n";
        f.load(page, 0);
        f.folder.write("p/out.lua", "old");
        // Queues the save dialog's answer. out.lua already holds "old", so it is overwritten.
        f.dialogs.fileAnswers.push_back(f.folder.file("p/out.lua"));
        f.program->commands()[CommandId::SaveAsLua]();
        QCOMPARE(f.dialogs.fileRequests.size(), std::size_t(1));
        const FileRequest& asked = f.dialogs.fileRequests.back();
        QVERIFY(asked.save);
        // The suggested name is the page's base name plus "_lua.lua" in the page's folder:
        // main.lua gives main_lua.lua.
        QCOMPARE(asked.fileName, std::string("main_lua.lua"));
        QCOMPARE(asked.folder, f.folder.file("p"));
        // Written in the page's encoding (GBK), as Lua that converts back to the page.
        const std::string written = f.disk("p/out.lua");
        const DecodedText decoded = decodeText(written);
        QCOMPARE(decoded.encoding, TextEncoding::Gbk);
        QVERIFY(decoded.text.starts_with("local function f(a) if a then return"));
        // The saved Lua converts back to exactly the page text.
        QCOMPARE(convertScript(decoded.text, ConvertDirection::ToDialect).text, page);
        // The page and its own file stay as they were.
        QCOMPARE(f.text(), page);
        QCOMPARE(f.disk("p/main.lua"), utf8ToGbk("函数 入口()\r\n结束\r\n"));
    }

    void saveAsLuaCancelledOrFaulty() {
        Fixture f;
        f.load("如果 x 则\r\n  s = \"cut\r\n结束", 0);
        f.dialogs.fileAnswers.push_back(f.folder.file("p/out.lua"));
        f.conversion().SaveAsLua();
        QVERIFY(f.lastMessage().contains(QStringLiteral("第 2 行")));
        QVERIFY(f.dialogs.fileRequests.empty());
        f.load("返回 1", 0);
        // With no queued answer, the dialog counts as cancelled and nothing is written.
        f.dialogs.fileAnswers.clear();
        f.conversion().SaveAsLua();  // the dialog cancelled
        QCOMPARE(f.dialogs.fileRequests.size(), std::size_t(1));
        QVERIFY(!pathExists(f.folder.file("p/out.lua")));
    }

    void convertTreeFile_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("converted");
        QTest::newRow("yes") << int(kResultYes) << true;
        QTest::newRow("no") << int(kResultNo) << false;
        // The default answer is No (checked against defaultResult below), so Enter leaves the file
        // as it is.
        QTest::newRow("Enter takes the default, no") << kAnswerDefaultButton << false;
    }

    void convertTreeFile() {
        QFETCH(int, answer);
        QFETCH(bool, converted);
        Fixture f;
        f.dialogs.messageAnswers.push_back(answer);
        QCOMPARE(f.conversion().ConvertLuaFile(f.folder.file("p/plain.lua")), converted);
        QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
        QCOMPARE(f.dialogs.messages.back().defaultResult, int(kResultNo));
        // The question names the backup that converting will create.
        QVERIFY(f.lastMessage().contains(QStringLiteral("plain.lua.bak")));
        if (converted) {
            // When converted, the original text is kept in plain.lua.bak.
            QCOMPARE(f.disk("p/plain.lua"), utf8ToGbk("-- 玩家\r\n如果 x 则 如果_ = 1 结束\r\n"));
            QCOMPARE(f.disk("p/plain.lua.bak"), utf8ToGbk(Fixture::kPlainLua));
        } else {
            QCOMPARE(f.disk("p/plain.lua"), utf8ToGbk(Fixture::kPlainLua));
            QVERIFY(!pathExists(f.folder.file("p/plain.lua.bak")));
        }
    }

    void convertTreeFileOpenAsPage() {
        Fixture f;
        const std::string path = f.folder.file("p/plain.lua");
        f.program->pages().OpenPage(path, true);
        const int index = f.program->pages().findPage(path);
        QVERIFY(index >= 0);
        // A page without changes takes the new text.
        f.dialogs.messageAnswers.push_back(kResultYes);
        QVERIFY(f.conversion().ConvertLuaFile(path));
        EditorControl* page = f.program->pages().page(index)->editor;
        QCOMPARE(page->text().toStdString(), std::string("-- 玩家\r\n如果 x 则 如果_ = 1 结束\r\n"));
        QVERIFY(!f.program->pages().hasUnsavedChanges(index));
        // A page with changes refuses, asking nothing.
        f.folder.write("p/plain.lua", "return 1");
        // Reloading makes the page "return 1". Appending two bytes then marks it modified, so the
        // conversion refuses with one message, asks nothing, and leaves the file untouched.
        f.program->pages().reloadFromDisk(index);
        page->SendScintilla(Sci::SCI_APPENDTEXT, 2UL, "--");
        QVERIFY(f.program->pages().hasUnsavedChanges(index));
        f.dialogs.messages.clear();
        QVERIFY(!f.conversion().ConvertLuaFile(path));
        QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
        QVERIFY(f.lastMessage().contains(QStringLiteral("未保存")));
        QCOMPARE(f.disk("p/plain.lua"), std::string("return 1"));
    }

    void convertTreeFileThatDoesNotScan() {
        Fixture f;
        f.folder.write("p/bad.lua", "x = [[ open");
        QVERIFY(!f.conversion().ConvertLuaFile(f.folder.file("p/bad.lua")));
        QCOMPARE(f.dialogs.messages.size(), std::size_t(1));  // the fault; no question
        QVERIFY(f.lastMessage().contains(QStringLiteral("第 1 行")));
        QCOMPARE(f.disk("p/bad.lua"), std::string("x = [[ open"));
        QVERIFY(!pathExists(f.folder.file("p/bad.lua.bak")));
    }

    void fileTreeMenu() {
        Fixture f;
        // The file tree has a one-action menu, opened through a custom context menu.
        QVERIFY(f.program->fileTreeMenu());
        const QList<QAction*> actions = f.program->fileTreeMenu()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions.first()->text(), QStringLiteral("将 Lua 文件转换为方言"));
        QCOMPARE(f.w()->fileTree()->contextMenuPolicy(), Qt::CustomContextMenu);
    }
};

QTEST_MAIN(ScriptConversionTest)
#include "ScriptConversionTest.moc"
