// F7 on a game project: the folder "编译" with the runner, its entries, the engine and
// the game's files; the missing packer; failures that stop before the completion line.
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

#include <filesystem>

#include "library/LibraryFile.h"
#include "publish/GamePublish.h"
#include "publish/PublishData.h"
#include "support/ProgramFixture.h"

using namespace qmr;
namespace fs = std::filesystem;

namespace {

// Builds a started program whose folder holds the shipped engine and the publishing tools. The
// engine check must pass before StartUp; if it fails, the constructor throws so the test stops
// before it can run against a program that never started.
struct Fixture : test::ProgramFixture {
    explicit Fixture(const std::string& config = "") : ProgramFixture(config, false) {
        copyShippedEngine();
        copyPublishingTools();
        if (!runEngineCheck(state.ProgramFolder, state, dialogs)) throw std::runtime_error("engine check failed");
        program->StartUp();
        w()->setLiveWindowFlag(false);
    }
    /// Opens the game "p" whose entry "main.lua" holds `main`.
    bool project(const std::string& main) {
        // The project file and entry script are written in GBK. Type 1 with entry main.lua makes
        // "p" a game project named 弹球, and that name becomes the published desktop entry.
        folder.write("p/Project.qmp",
                     utf8ToGbk("[配置]\r\n工程名称=弹球\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        folder.write("p/main.lua", utf8ToGbk(main));
        return program->projects().OpenProject(folder.file("p"));
    }
    // Empty lines are dropped, so indexes count only the lines the program wrote.
    QStringList pane() const {
        return w()->outputPane()->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Toolbar action 15 is the publish command. The tests read the pane right after the trigger,
    // so publishing has finished by the time this returns.
    void publish() { w()->toolbarAction(15)->trigger(); }
    // Each path lies inside the output folder "编译". out("") is that folder itself, which the
    // failure tests check for absence.
    std::string out(const std::string& name) const { return folder.file("p/编译/" + name); }
};

// This line is written before the packer is looked for. When the packer is missing, it is the last
// pane line.
const QString kCompiling = QStringLiteral("[编译信息] -> 正在执行编译...");

}  // namespace

class PublishGameTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void theGameFolderIsMade() {
        // "打开目录=1" makes a finished publish open the output folder, which shows up in
        // dialogs.openedUrls.
        Fixture f("打开目录=1\r\n");
        // The entry requires lib/b and carries a comment. The published entry must contain
        // neither, while b's function still reaches the output.
        QVERIFY(f.project("require \"lib/b\"\r\n-- 注释\r\n函数 入口()\r\n  打印(加一(1))\r\n结束\r\n"));
        f.folder.write("p/lib/b.lua", "函数 加一(x) 返回 x + 1 结束\r\n");
        f.folder.write("p/图/球.png", "png bytes");
        // A backup and a version-control folder beside the scripts must not be copied.
        f.folder.write("p/main.lua.bak", "old");
        f.folder.write("p/.git/config", "vcs");
        // Files already in "编译": 说明.txt must survive, the old Run is replaced, and an engine at
        // the top level is removed.
        f.folder.write("p/编译/说明.txt", "kept");
        f.folder.write("p/编译/Run", "an old runner");
        f.folder.write("p/编译/libkel2d.so", "an engine published before the libraries had their folder");
        // A loaded library: its text becomes the first entry of the published Run.
        f.state.LoadedLibraries.push_back(
            ParseLibrary(f.folder.file("lib/x.qlb"), "--&库&1.0&\n函数 库函数() 返回 2 结束\n", f.state.patterns));
        f.publish();

        const QStringList lines = f.pane();
        // Five lines: the start, the compiling line, one line per script in the order processed,
        // then the completion line with its timing.
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("[调试信息] -> 程序调试开始..."));
        QCOMPARE(lines[1], kCompiling);
        // The pane shows the project's scripts relative to it.
        QCOMPARE(lines[2], QStringLiteral("[正在处理] -> main.lua"));
        QCOMPARE(lines[3], QStringLiteral("[正在处理] -> lib/b.lua"));
        QVERIFY2(lines[4].startsWith(QStringLiteral("[编译信息] -> 编译完成!正在打开工程目录...耗时 ")), qPrintable(lines[4]));

        std::string error;
        // Run holds three texts in order: the library, the stripped entry, then lib/b.
        const auto texts = readPublishedFile(f.out("Run"), &error);
        QVERIFY2(texts, error.c_str());
        QCOMPARE(texts->size(), std::size_t(3));
        QVERIFY(texts->at(0).find("库函数") != std::string::npos);
        QVERIFY(texts->at(1).find("require") == std::string::npos);
        QVERIFY(texts->at(1).find("注释") == std::string::npos);
        QVERIFY(texts->at(2).find("加一") != std::string::npos);
        // Run must be executable, with rwx for the owner and r-x for group and others (0755).
        QVERIFY(fs::status(f.out("Run")).permissions() == (fs::perms::owner_all | fs::perms::group_read |
                                                            fs::perms::group_exec | fs::perms::others_read |
                                                            fs::perms::others_exec));
        // The engine goes under lib/, assets keep their relative paths, an icon and a desktop
        // entry are added, and unrelated files in the folder are kept.
        for (const char* present : {"lib/libkel.so", "lib/libkel2d.so", "图/球.png", "Run.png", "弹球.desktop", "说明.txt"})
            QVERIFY2(fs::exists(f.out(present)), present);
        // Scripts and project files are never copied as files, no nested "编译" is made, and no
        // engine is left at the top level.
        for (const char* absent : {"main.lua", "lib/b.lua", "main.lua.bak", "Project.qmp", ".git", "编译", "libkel.so",
                                   "libkel2d.so"})
            QVERIFY2(!fs::exists(f.out(absent)), absent);
        QCOMPARE(f.dialogs.openedUrls.size(), std::size_t(1));
        QCOMPARE(QUrl(QString::fromStdString(f.dialogs.openedUrls[0])).toLocalFile(),
                 QString::fromStdString(f.folder.file("p/编译")));

        // Published again: the same entries.
        f.publish();
        // A second publish gives identical texts, so the first publish's own output is not packed
        // again.
        const auto again = readPublishedFile(f.out("Run"), &error);
        QVERIFY2(again, error.c_str());
        QCOMPARE(*again, *texts);
    }

    void theWindowKeepsHandlingEventsWhileThePackerRuns() {
        Fixture f;
        QVERIFY(f.project("函数 入口() 结束\r\n"));
        // A packer that takes its time and leaves the file as it is.
        f.folder.write("qmr-pack", "#!/bin/sh\nsleep 0.4\necho done\n");
        // owner_all lets the shell script be run as the packer.
        fs::permissions(f.folder.file("qmr-pack"), fs::perms::owner_all);
        bool handled = false;
        QTimer::singleShot(50, [&] { handled = true; });
        f.publish();
        QVERIFY(handled);
        QVERIFY2(f.pane().last().startsWith(QStringLiteral("[编译信息] -> 编译完成!")), qPrintable(f.pane().last()));
        QCOMPARE(f.dialogs.openedUrls.size(), std::size_t(0));  // "打开目录" is not "1"
    }

    void failuresStopBeforeTheCompletionLine() {
        Fixture f;
        // The check fails: its line, then the failure line, and no folder.
        QVERIFY(f.project("函数 入口(\r\n"));
        f.publish();
        QVERIFY(f.pane()[1].startsWith(QStringLiteral("[语法错误] -> ")));
        QCOMPARE(f.pane().last(), QStringLiteral("[编译信息] -> 编译失败，错误请见输出信息..."));
        QVERIFY(!fs::exists(f.out("")));

        // A packer that fails is named with what it said.
        QVERIFY(f.project("函数 入口() 结束\r\n"));
        // The stub prints to stderr and exits with 3. The failure line names 编译/Run and quotes
        // what the stub printed.
        f.folder.write("qmr-pack", "#!/bin/sh\necho 'cannot pack this' >&2\nexit 3\n");
        fs::permissions(f.folder.file("qmr-pack"), fs::perms::owner_all);
        f.publish();
        QCOMPARE(f.pane().last(), QStringLiteral("[编译信息] -> 编译失败..压缩程序出错 编译/Run : cannot pack this"));

        // "Run" cannot be written where a folder stands.
        copyPacker(f);
        fs::remove(f.out("Run"));
        // A directory standing at Run's path makes the write fail.
        fs::create_directories(f.out("Run"));
        f.publish();
        QVERIFY2(f.pane().last().startsWith(QStringLiteral("[编译信息] -> 编译失败..无法写出 编译/Run : ")),
                 qPrintable(f.pane().last()));
        // None of the three failures ever wrote the completion text.
        QVERIFY(!f.w()->outputPane()->toPlainText().contains(QStringLiteral("编译完成")));
    }

    void aMissingPackerIsAMessage() {
        Fixture f;
        QVERIFY(f.project("函数 入口() 结束\r\n"));
        // Without the packer, an error box names it, the pane stops at the compiling line, and no
        // folder is made.
        fs::remove(f.folder.file(kPackerName));
        f.publish();
        QCOMPARE(f.lastMessage(), QStringLiteral("编译组件丢失.请重新安装本软件..\r\nqmr-pack"));
        QCOMPARE(f.dialogs.messages.back().icon, int(kIconError));
        QCOMPARE(f.pane().last(), kCompiling);
        QVERIFY(!fs::exists(f.out("")));
    }

private:
    static void copyPacker(Fixture& f) {
        // Overwrites the failing stub with the packer from the build's program folder.
        fs::copy_file(fs::path(QMR_PROGRAM_DIR) / kPackerName, f.folder.file(kPackerName),
                      fs::copy_options::overwrite_existing);
    }
};

QTEST_MAIN(PublishGameTest)
#include "PublishGameTest.moc"
