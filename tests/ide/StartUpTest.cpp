// Start-up of the windowed program: the mode choice opens the right window.
#include <QApplication>
#include <QFontDatabase>
#include <QtTest>

#include "app/AppState.h"
#include "app/Program.h"
#include "kit/DialogService.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

using namespace qmr;

class StartUpTest : public QObject {
    Q_OBJECT
private slots:
    void modeChoice_data() {
        QTest::addColumn<QString>("config");
        QTest::addColumn<bool>("toolbox");
        // Only the exact value "1" picks the toolbox. "11", "2", a quoted "1 " and an absent key
        // all pick the workstation.
        QTest::newRow("1") << "工具模式=1" << true;
        QTest::newRow("0") << "工具模式=0" << false;
        QTest::newRow("absent") << "" << false;
        QTest::newRow("2") << "工具模式=2" << false;
        QTest::newRow("11") << "工具模式=11" << false;
        QTest::newRow("quoted 1 and blank") << "工具模式=\"1 \"" << false;
    }

    void modeChoice() {
        QFETCH(QString, config);
        QFETCH(bool, toolbox);
        test::TempProgramFolder folder;
        // The config is GBK. 备份间隔=2 shows up in autosaveMinutes only if the workstation loads the
        // settings.
        folder.write("Config.ini", utf8ToGbk("[配置]\r\n" + config.toStdString() + "\r\n备份间隔=2\r\n"));
        AppState state(folder.path());
        ScriptedDialogService dialogs;
        Program program(state, dialogs);
        // StartUp returns the chosen mode, and only that mode's window exists.
        const StartMode mode = program.StartUp();
        QCOMPARE(mode == StartMode::Toolbox, toolbox);
        if (toolbox) {
            QVERIFY(program.toolbox());
            QVERIFY(!program.workstation());
            QCOMPARE(program.toolbox()->windowTitle(), QStringLiteral("QMR开发工具箱"));
            QCOMPARE(program.toolbox()->size(), QSize(200, 400));
            // Nothing of the workstation is prepared in toolbox mode.
            QCOMPARE(state.settings.autosaveMinutes, 0);
            QVERIFY(state.MessageTitle.empty());
        } else {
            QVERIFY(program.workstation());
            QVERIFY(!program.toolbox());
            QCOMPARE(program.workstation()->windowTitle(), QStringLiteral("工作站 - Quillmoor beta 2"));
            QCOMPARE(program.workstation()->accessibleName(), QStringLiteral("工作站"));
            // Creating the workstation loads the settings.
            QCOMPARE(state.settings.autosaveMinutes, 2);
            QCOMPARE(QString::fromStdString(state.MessageTitle), QStringLiteral("Qmr 程序提示！"));
        }
        QVERIFY(program.hasWindows());
        // Closing the only window leaves the program without windows, so it ends.
        QWidget* window = toolbox ? static_cast<QWidget*>(program.toolbox()) : program.workstation();
        window->close();
        // close() schedules the deletion. Running the deferred deletes lets hasWindows see that
        // the window is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!program.hasWindows());
    }

    void engineCheckShowsItsMessageAndStops_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // Rows: no engine, an older engine, the matching engine. An empty title means the check
        // passes.
        QTest::newRow("missing") << "" << "KEL游戏引擎启动不完整！" << "引擎核心文件丢失！\r\nlibkel.so";
        QTest::newRow("other version") << QMR_OLD_ENGINE << "配对错误提示！"
            << "所需模块版本：2.2.0.0\r\n当前模块版本：2.1.0.0\r\n请注意模块与核心库的配对！否则无法运行！";
        QTest::newRow("present") << QMR_PROGRAM_DIR "/libkel.so" << "" << "";
    }

    void engineCheckShowsItsMessageAndStops() {
        QFETCH(QString, engine);
        QFETCH(QString, title);
        QFETCH(QString, text);
        test::TempProgramFolder folder;
        // An empty engine row leaves the folder without libkel.so.
        if (!engine.isEmpty()) QVERIFY(QFile::copy(engine, QString::fromStdString(folder.file("libkel.so"))));
        AppState state(folder.path());
        ScriptedDialogService dialogs;
        // On success there is no message, the engine is set and its bridge opens. On failure there
        // is exactly one error box with an OK button, and the engine stays unset.
        const bool ok = runEngineCheck(state.ProgramFolder, state, dialogs);
        QCOMPARE(ok, title.isEmpty());
        if (ok) {
            QVERIFY(dialogs.messages.empty());
            QVERIFY(state.engine);
            QVERIFY(state.engineBridge.Open());
            return;
        }
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].title), title);
        QCOMPARE(QString::fromStdString(dialogs.messages[0].text), text);
        QCOMPARE(dialogs.messages[0].icon, int(kIconError));
        QCOMPARE(dialogs.messages[0].kind, int(kBoxOk));
        QVERIFY(!state.engine);
    }

    void scriptedDialogsRecordAndAnswer() {
        ScriptedDialogService dialogs;
        // The one queued answer goes to the first box. The second box has none and returns
        // kResultOk.
        dialogs.messageAnswers = {kResultYes};
        QCOMPARE(dialogs.messageBox({nullptr, "是否覆盖?", kBoxYesNoCancel, "Qmr 程序提示！", kIconQuestion}),
                 int(kResultYes));
        QCOMPARE(dialogs.messageBox({nullptr, "second", kBoxOk, "", kIconError}), int(kResultOk));
        QCOMPARE(dialogs.messages.size(), size_t(2));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].text), QStringLiteral("是否覆盖?"));
        QCOMPARE(dialogs.messages[1].icon, int(kIconError));
        // The first folder request takes the queued answer and the second gets nullopt, yet both
        // requests are recorded.
        dialogs.folderAnswers = {std::string("/tmp/x")};
        QCOMPARE(dialogs.chooseFolder({nullptr, "选择", "/tmp"}).value_or(""), std::string("/tmp/x"));
        QVERIFY(!dialogs.chooseFolder({nullptr, "选择", "/tmp"}).has_value());
        QVERIFY(!dialogs.chooseFile({}).has_value());
        QCOMPARE(dialogs.folderRequests.size(), size_t(2));
    }

    void missingFontsAreSaidOnce() {
        ScriptedDialogService dialogs;
        // The probe {true, 2} passes silently. {false, 0} fails with one warning whose text is
        // fontWarning for that same probe.
        QVERIFY(checkFonts(dialogs, {true, 2}));
        QVERIFY(dialogs.messages.empty());
        QVERIFY(!checkFonts(dialogs, {false, 0}));
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(dialogs.messages[0].icon, int(kIconWarning));
        QCOMPARE(dialogs.messages[0].text, fontWarning({false, 0}));
        // What this machine has is what the program checks.
        QCOMPARE(probeFonts().chineseFamilies, int(QFontDatabase::families(QFontDatabase::SimplifiedChinese).size()));
    }

    void messageBoxButtonSets() {
        // For each kind, the button texts in order and the result Escape gives. The unknown kind
        // 99 falls back to a single OK button.
        struct Case { int kind; std::vector<std::string> texts; int escape; };
        const Case cases[] = {
            {kBoxOk, {"确认"}, kResultOk},
            {kBoxOkCancel, {"确认", "取消"}, kResultCancel},
            {kBoxAbortRetryIgnore, {"放弃", "重试", "忽略"}, kResultAbort},
            {kBoxYesNoCancel, {"是(&Y)", "否(&N)", "取消"}, kResultCancel},
            {kBoxYesNo, {"是(&Y)", "否(&N)"}, kResultNo},
            {kBoxRetryCancel, {"重试", "取消"}, kResultCancel},
            {99, {"确认"}, kResultOk},
        };
        for (const auto& c : cases) {
            std::vector<std::string> texts;
            for (const auto& b : messageBoxButtons(c.kind)) texts.push_back(b.text);
            QCOMPARE(texts, c.texts);
            QCOMPARE(messageBoxEscapeResult(c.kind), c.escape);
        }
        // The second Yes/No/Cancel button answers No.
        QCOMPARE(messageBoxButtons(kBoxYesNoCancel)[1].result, int(kResultNo));
    }

    void fileFilterConversion_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        // A description that names its patterns already keeps them once.
        QTest::newRow("named") << "工程代码文件(*.lua)|*.lua|" << "工程代码文件(*.lua)";
        QTest::newRow("named, two") << "支持库文件(*.qlb)|*.qlb|全部|*.*|" << "支持库文件(*.qlb);;全部 (*.*)";
        QTest::newRow("plain") << "脚本|*.lua;*.txt|全部|*.*|" << "脚本 (*.lua *.txt);;全部 (*.*)";
        // Brackets that say something else: Qt reads the last pair, so ours go last.
        QTest::newRow("other patterns") << "脚本(*.lua)|*.lua;*.txt|" << "脚本(*.lua) (*.lua *.txt)";
        QTest::newRow("named with ;") << "图片(*.png;*.bmp)|*.png;*.bmp|" << "图片(*.png;*.bmp) (*.png *.bmp)";
        // A missing final bar still parses, and an empty filter stays empty.
        QTest::newRow("no end bar") << "脚本|*.lua" << "脚本 (*.lua)";
        QTest::newRow("empty") << "" << "";
    }

    void fileFilterConversion() {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QString::fromStdString(qtFileFilter(filter.toStdString())), qt);
    }

    void qtSpeaksChinese() {
        // The standard Qt strings come back translated once the translations are installed.
        QVERIFY(installQtTranslations());
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
    }
};

QTEST_MAIN(StartUpTest)
#include "StartUpTest.moc"
