// The toolbox window: its controls, the two check boxes and the tool buttons.
#include <QtTest>

#include <filesystem>

#include "app/CommandTable.h"
#include "app/Program.h"
#include "kit/DialogService.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

/// A program started in toolbox mode.
struct Fixture : test::ProgramFixture {
    Fixture() : ProgramFixture("工具模式=1\r\n") {}
    Toolbox* t() const { return program->toolbox(); }
    std::string toolMode() const { return state.readConfig(config::ToolMode); }
};

}  // namespace

class ToolboxTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void controlsInTheirPlaces() {
        Fixture f;
        Toolbox* t = f.t();
        QVERIFY(t);
        QCOMPARE(t->windowTitle(), QStringLiteral("QMR开发工具箱"));
        QCOMPARE(t->size(), QSize(200, 400));
        QVERIFY(t->isVisible());
        // Icon, title, close and minimise; no maximise.
        QCOMPARE(t->captionFlags(), kit::kCaptionIcon | kit::kCaptionTitle | kit::kCaptionClose | kit::kCaptionMinimise);
        QVERIFY(t->captionButton(kit::kCaptionMinimise));
        QVERIFY(!t->captionButton(kit::kCaptionMaximise));

        QCOMPARE(t->topMostBox()->geometry(), QRect(12, 86, 100, 24));
        QCOMPARE(t->topMostBox()->accessibleName(), QStringLiteral("总在最前"));
        QVERIFY(!t->topMostBox()->isChecked());
        QCOMPARE(t->toolModeBox()->geometry(), QRect(92, 86, 100, 24));
        QCOMPARE(t->toolModeBox()->accessibleName(), QStringLiteral("工具箱模式"));
        QVERIFY(t->toolModeBox()->isChecked());

        const QStringList texts{"支持库  查看", "文件批量更名", "屏 幕  取 色", "图 片  切 割", "图片格式转换", "粒子  编辑器"};
        for (int i = 0; i < 6; ++i) {
            kit::KitButton* b = t->toolButtons()[static_cast<std::size_t>(i)];
            QVERIFY(b);
            QCOMPARE(b->text(), texts[i]);
            QCOMPARE(b->accessibleName(), texts[i]);
            QCOMPARE(b->geometry(), QRect(12, 116 + 45 * i, 176, 45));
            QCOMPARE(b->font().pointSize(), 14);
        }
        // The banner is whole and the buttons reach down to the bottom margin.
        auto* banner = t->findChild<QLabel*>(QStringLiteral("横幅"));
        QVERIFY(banner);
        QCOMPARE(banner->geometry(), QRect(0, 32, 200, 50));
        QCOMPARE(banner->pixmap().size(), QSize(200, 50));
        QCOMPARE(t->height() - t->toolButtons()[5]->geometry().bottom() - 1, 14);
    }

    void toolModeBoxSwitchesTheNextStart() {
        Fixture f;
        kit::KitCheckBox* box = f.t()->toolModeBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.toolMode(), std::string("0"));
        QCOMPARE(f.state.settings.toolMode, std::string("0"));
        QVERIFY(!box->isChecked());
        QCOMPARE(f.lastMessage(), QStringLiteral("下次启动时生效"));
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.toolMode(), std::string("1"));
        QVERIFY(box->isChecked());
        // A press released outside the box changes nothing.
        QTest::mousePress(box, Qt::LeftButton, {}, QPoint(8, 12));
        QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(8, 300));
        QCOMPARE(f.toolMode(), std::string("1"));
        QVERIFY(box->isChecked());
        // The mode itself changes at the next start.
        QVERIFY(f.program->toolbox());
        QVERIFY(!f.program->workstation());

        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        test::ProgramFixture next("工具模式=" + f.toolMode() + "\r\n");
        QVERIFY(next.program->workstation());
        QVERIFY(!next.program->toolbox());
    }

    void aToolModeThatCannotBeStoredIsSaid() {
        Fixture f;
        std::filesystem::remove(f.state.configPath());
        std::filesystem::create_directory(f.state.configPath());
        kit::KitCheckBox* box = f.t()->toolModeBox();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QVERIFY2(f.lastMessage().contains(QStringLiteral("下次启动仍是工具箱模式")), qPrintable(f.lastMessage()));
        QCOMPARE(f.state.settings.toolMode, std::string("1"));
        QVERIFY(box->isChecked());
    }

    void topMostKeepsTheToolboxAboveOtherWindows() {
        Fixture f;
        Toolbox* t = f.t();
        QTest::mouseClick(t->topMostBox(), Qt::LeftButton, {}, QPoint(8, 12));
        QVERIFY(t->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(t->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(t->isVisible());
        QTest::mouseClick(t->topMostBox(), Qt::LeftButton, {}, QPoint(8, 12));
        QVERIFY(!(t->windowFlags() & Qt::WindowStaysOnTopHint));
        QVERIFY(t->isVisible());
        QCOMPARE(f.toolMode(), std::string("1"));  // the other box is left alone
    }

    void toolsNotBuiltYetSaySoOnPress() {
        Fixture f;
        // Every tool is built now; one without a handler stands for a tool still to come.
        f.program->commands()[CommandId::OpenImageConverter] = nullptr;
        QVERIFY(!f.program->commands().has(toolName(4)));
        f.dialogs.messages.clear();
        // The message comes when the button goes down.
        QTest::mousePress(f.t()->toolButtons()[4], Qt::LeftButton);
        QCOMPARE(f.dialogs.messages.size(), size_t(1));
        QCOMPARE(f.lastMessage(), QString::fromUtf8("“图片格式转换”将在后续版本中提供。"));
        QCOMPARE(f.dialogs.messages[0].icon, int(kIconInformation));
        QCOMPARE(f.dialogs.messages[0].kind, int(kBoxOk));
        QTest::mouseRelease(f.t()->toolButtons()[4], Qt::LeftButton);
        // A tool that exists opens instead, the same one the workstation's tool menu runs.
        int opened = 0;
        f.program->commands()[CommandId::OpenColourPicker] = [&] { ++opened; };
        f.dialogs.messages.clear();
        QTest::mousePress(f.t()->toolButtons()[2], Qt::LeftButton);
        QCOMPARE(opened, 1);
        QVERIFY(f.dialogs.messages.empty());
    }

    void aToolOpensOnceAndComesToTheFront() {
        Fixture f;
        auto viewers = [] {
            int n = 0;
            for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<LibraryViewer*>(w) != nullptr;
            return n;
        };
        kit::KitButton* button = f.t()->toolButtons()[0];
        QTest::mouseClick(button, Qt::LeftButton);
        LibraryViewer* viewer = f.program->libraryViewer();
        QVERIFY(viewer);
        QVERIFY(viewer->isVisible());
        QVERIFY(f.t()->isVisible());  // the toolbox stays usable
        viewer->showMinimized();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(f.program->libraryViewer(), viewer);
        QCOMPARE(viewers(), 1);
        QVERIFY(!viewer->isMinimized());
        // The workstation's tool menu runs the same operation.
        f.program->commands()[CommandId::OpenLibraryViewer]();
        QCOMPARE(viewers(), 1);
        QVERIFY(f.dialogs.messages.empty());
        // Closed, it opens anew.
        viewer->close();
        QTRY_VERIFY(!f.program->libraryViewer());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(f.program->libraryViewer());
        QCOMPARE(viewers(), 1);
    }

    void particleEditorStartsWithoutWaiting() {
        Fixture f;
        kit::KitButton* button = f.t()->toolButtons()[5];
        // Missing: the button is disabled and says why; nothing happens and nothing is said.
        QVERIFY(!LaunchParticleEditor(f.state.ProgramFolder));
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("未安装粒子编辑器"));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(f.dialogs.messages.empty());
        // A file that cannot be run is no editor either.
        f.folder.write("VOX", "not a program");
        f.t()->refreshButtons();
        QVERIFY(!button->isEnabled());

        // The editor records its arguments and its working folder, then runs until told
        // to end: the press has returned while it still runs.
        f.folder.write("VOX", "#!/bin/sh\necho \"$# $(pwd)\" > started.tmp\nmv started.tmp started\n"
                              "for i in $(seq 100); do [ -e finish ] && break; sleep 0.1; done\nrm -f running\n");
        f.folder.write("running", "");
        std::filesystem::permissions(f.folder.file("VOX"), std::filesystem::perms::owner_all);
        // Installed meanwhile: enabled the next time the toolbox is looked at.
        f.t()->refreshButtons();
        QVERIFY(button->isEnabled());
        QCOMPARE(button->toolTip(), QString());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(f.folder.file("started")), 10000);
        QVERIFY(std::filesystem::exists(f.folder.file("running")));
        const std::string folder = f.state.ProgramFolder.substr(0, f.state.ProgramFolder.size() - 1);
        QCOMPARE(f.folder.read("started"), "0 " + std::filesystem::canonical(folder).string() + "\n");
        QVERIFY(f.dialogs.messages.empty());
        f.folder.write("finish", "");
        QTRY_VERIFY_WITH_TIMEOUT(!std::filesystem::exists(f.folder.file("running")), 10000);
    }

private:
    static CommandId toolName(int i) {
        int n = 0;
        for (const CommandRow& row : CommandTable)
            if (!row.toolboxText.empty() && n++ == i) return row.id;
        return CommandId::SettingsDialog;  // no tool
    }
};

QTEST_MAIN(ToolboxTest)
#include "ToolboxTest.moc"
