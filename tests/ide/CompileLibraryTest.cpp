// F7: the library compiler on the current page, and what F7 does for other projects.
#include <QPlainTextEdit>
#include <QtTest>

#include <filesystem>

#include "editor/EditorControl.h"
#include "library/LibraryFormat.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// Tests publishing the current page as a library through toolbar action 15, using projects written
// into the fixture's folder. Fixture brings the program fully up: it copies the shipped engine and
// runs the engine check before StartUp, and it throws if the check fails. project writes a GBK
// project file of a given type with main.lua as its entry, then opens it. Save dialogs are
// answered from dialogs.fileAnswers, and an empty queue acts as a cancelled dialog. pane splits
// the output pane into its non-empty lines, and these are compared against the debug and compiler
// prefixes below.
struct Fixture : test::ProgramFixture {
    Fixture() : ProgramFixture("", false) {
        copyShippedEngine();
        if (!runEngineCheck(state.ProgramFolder, state, dialogs)) throw std::runtime_error("engine check failed");
        program->StartUp();
        w()->setLiveWindowFlag(false);
    }
    /// Opens a project of `type` whose entry "main.lua" holds `main`.
    bool project(int type, const std::string& main) {
        folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=" + std::to_string(type) +
                                                "\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk(main));
        // The return value is whether the project opened; callers check it with QVERIFY.
        return program->projects().OpenProject(folder.file("p"));
    }
    QStringList pane() const {
        // Because blank lines are skipped, they do not count toward the line counts the tests
        // compare.
        return w()->outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    void publish() { w()->toolbarAction(15)->trigger(); }
};

const QString kStart = QStringLiteral("[调试信息] -> 程序调试开始...");
// This prefix is followed by the elapsed time, so lines are matched with startsWith.
const QString kEnd = QStringLiteral("[调试信息] -> 程序调试结束,共耗时 ");
const QString kCompiler = QStringLiteral("[编译信息] -> 编译器打开...开始处理编码...");

}  // namespace

class CompileLibraryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theCurrentPageBecomesTheLibrary() {
        Fixture f;
        QVERIFY(f.project(2, "--&主库&1.0&\n函数 主() 结束\n"));
        f.folder.write("p/other.lua", "--&另一个库&2.0&说明\n函数 另一个() 返回 1 结束\n");
        f.program->pages().OpenPage(f.folder.file("p/other.lua"), true);
        // The library must hold exactly the current page's text, that of other.lua, not the entry
        // main.lua.
        const std::string text = f.program->pages().currentEditor()->text().toStdString();
        const std::string target = f.folder.file("lib/other.qlb");
        f.dialogs.fileAnswers.push_back(target);
        QVERIFY(f.w()->toolbarAction(15)->isEnabled());
        f.publish();

        QCOMPARE(f.dialogs.fileRequests.size(), std::size_t(1));
        const FileRequest& asked = f.dialogs.fileRequests[0];
        QVERIFY(asked.save);
        QCOMPARE(asked.title, std::string("请选择欲保存的位置。"));
        QCOMPARE(asked.filter, std::string("QMR标准 支持库(*.qlb)|*.qlb|"));
        QCOMPARE(asked.folder, f.state.ProgramFolder + "lib");
        QCOMPARE(ReadLibraryText(target), text);
        const QStringList lines = f.pane();
        // The five lines are: debug start, debug end with its time, compiler open, success with
        // the path, and the total time in seconds.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], kStart);
        QVERIFY(lines[1].startsWith(kEnd));
        QCOMPARE(lines[2], kCompiler);
        QCOMPARE(lines[3], QStringLiteral("[编译信息] -> 编译成功..输出地址:") + QString::fromStdString(target));
        QVERIFY(lines[4].startsWith(QStringLiteral("[编译信息] -> 共耗时:")) && lines[4].endsWith(QStringLiteral(" 秒")));
    }

    void theChosenNameAndTheEmptyPage() {
        struct Case { const char* chosen; const char* written; const char* page; };
        const Case cases[] = {
            {"mylib", "mylib.qlb", "函数 f() 结束\n"},
            {"a.qlb.bak", "a.qlb.bak", "函数 f() 结束\n"},
            {"empty.qlb", "empty.qlb", ""},
        };
        for (const Case& c : cases) {
            Fixture f;
            QVERIFY(f.project(2, c.page));
            f.dialogs.fileAnswers.push_back(f.folder.file(c.chosen));
            f.publish();
            const std::string written = f.folder.file(c.written);
            QVERIFY2(std::filesystem::exists(written), c.written);
            QCOMPARE(ReadLibraryText(written), std::string(c.page));
            if (!*c.page) QCOMPARE(std::filesystem::file_size(written), std::uintmax_t(0));
            QCOMPARE(f.pane()[3], QStringLiteral("[编译信息] -> 编译成功..输出地址:") + QString::fromStdString(written));
        }
    }

    void cancelledFailedOrUnwritable() {
        Fixture f;
        QVERIFY(f.project(2, "函数 f() 结束\n"));
        f.publish();  // no answer queued: the dialog is cancelled
        // The pane holds only this publish's four lines, ending in the cancel message.
        QCOMPARE(f.pane(), (QStringList{kStart, f.pane()[1], kCompiler, QStringLiteral("[编译信息] -> 编译失败..用户放弃...")}));
        QVERIFY(f.pane()[1].startsWith(kEnd));

        // A place under a file cannot be written: the reason instead of success.
        f.folder.write("plain", "keep");
        const std::string target = f.folder.file("plain/x.qlb");
        f.dialogs.fileAnswers.push_back(target);
        f.publish();
        const QStringList lines = f.pane();
        // Four lines again, although the pane already held four, so each publish starts the pane
        // afresh.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(lines[3].startsWith(QStringLiteral("[编译信息] -> 编译失败..无法写出 ") + QString::fromStdString(target)),
                 qPrintable(lines[3]));
        QVERIFY(!f.w()->outputPane()->toPlainText().contains(QStringLiteral("编译成功")));

        // A failed check: no dialog, no file.
        QVERIFY(f.project(2, "函数 f(\n"));
        const std::size_t asked = f.dialogs.fileRequests.size();
        f.publish();
        QCOMPARE(f.dialogs.fileRequests.size(), asked);
        QVERIFY(f.pane()[1].startsWith(QStringLiteral("[语法错误] -> ")));
        QCOMPARE(f.pane().last(), QStringLiteral("[编译信息] -> 编译失败..请查看[调试信息]"));
    }

    void withoutALibraryProject() {
        Fixture f;
        f.publish();
        QCOMPARE(f.lastMessage(), QStringLiteral("尚未发现任何可以编译的工程。"));
        const MessageBoxRequest& box = f.dialogs.messages.back();
        QCOMPARE(box.kind, int(kBoxOk));
        QCOMPARE(box.icon, int(kIconError));
        QCOMPARE(box.title, f.state.MessageTitle);

        // For a type 3 project, publishing changes nothing: the pane stays the same, no dialog
        // opens, and no message is added to the one from before.
        QVERIFY(f.project(3, "函数 入口() 结束\n"));
        const QStringList before = f.pane();
        f.publish();
        QCOMPARE(f.pane(), before);
        QVERIFY(f.dialogs.fileRequests.empty());
        QCOMPARE(f.dialogs.messages.size(), std::size_t(1));
    }
};

QTEST_MAIN(CompileLibraryTest)
#include "CompileLibraryTest.moc"
