// The settings dialog and the about window.
#include <QLineEdit>
#include <QtTest>

#include <sys/stat.h>

#include "app/AppState.h"
#include "app/Dialogs.h"
#include "app/ProgramVersion.h"
#include "kit/DialogService.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "shared/Codec.h"
#include "support/TempProgramFolder.h"

using namespace qmr;

namespace {

// Looks up a check box by its object name, which these dialogs set to the box's label; returns
// nullptr when none matches.
kit::KitCheckBox* box(kit::KitWindow* w, const char* text) {
    return w->findChild<kit::KitCheckBox*>(QString::fromUtf8(text));
}

}  // namespace

class DialogsTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    // Each row gives the 备份间隔 value written to Config.ini and the text the settings window shows;
    // negative, empty and non-numeric values all show as 0.
    void settingsShowTheRecord_data() {
        QTest::addColumn<QString>("interval");
        QTest::addColumn<QString>("shown");
        QTest::newRow("5") << "5" << "5";
        QTest::newRow("0") << "0" << "0";
        QTest::newRow("-2") << "-2" << "0";
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("abc") << "abc" << "0";
    }

    void settingsShowTheRecord() {
        QFETCH(QString, interval);
        QFETCH(QString, shown);
        test::TempProgramFolder folder;
        // The config file is GBK-encoded with CRLF line ends, and 1 or 0 turns a check box on or
        // off.
        folder.write("Config.ini", utf8ToGbk("[配置]\r\n打开目录=1\r\n自动运行=0\r\n备份文件=1\r\n英文错误信息=1\r\n备份间隔=" +
                                             interval.toStdString() + "\r\n"));
        AppState state(folder.path());
        LoadSettings(state.settings, state.configPath());
        ScriptedDialogService dialogs;
        Dialogs d(state, dialogs);
        // SettingsDialog builds the window and settingsWindow returns it, so the test can read its
        // fields.
        d.SettingsDialog();
        kit::KitWindow* w = d.settingsWindow();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("系统配置 - Quillmoor beta 2"));
        QCOMPARE(w->size(), QSize(400, 310));
        // The file's 打开目录=1, 自动运行=0 and 备份文件=1 show as checked, unchecked and checked.
        QVERIFY(box(w, "编译后打开编译目录")->isChecked());
        QVERIFY(!box(w, "编译后自动运行程序")->isChecked());
        QVERIFY(box(w, "存盘时添加 .BAK 备份文件")->isChecked());
        QCOMPARE(w->findChild<QLineEdit*>(QStringLiteral("备份间隔"))->text(), shown);
        // The error language is on the page "编译".
        auto* english = box(w, "英文错误信息");
        QVERIFY(english->isChecked());
        QCOMPARE(english->accessibleName(), QStringLiteral("英文错误信息"));
        auto* tabs = w->findChild<kit::TabControl*>(QStringLiteral("配置页"));
        // The box lies on the second page of 配置页 and stays hidden until that page is chosen.
        QVERIFY(!english->isVisibleTo(w));
        tabs->setCurrentIndex(1);
        QVERIFY(english->isVisibleTo(w));
        // The test deletes the window itself once it is done.
        delete w;
    }

    void saveWritesTheFileOnly() {
        test::TempProgramFolder folder;
        // No Config.ini is written beforehand, so every field starts from its default.
        AppState state(folder.path());
        state.MessageTitle = kMessageTitleText;
        ScriptedDialogService dialogs;
        Dialogs d(state, dialogs);
        d.SettingsDialog();
        kit::KitWindow* w = d.settingsWindow();
        box(w, "存盘时添加 .BAK 备份文件")->setChecked(true);
        QVERIFY(!box(w, "英文错误信息")->isChecked());  // messages in Chinese unless asked
        w->findChild<QLineEdit*>(QStringLiteral("备份间隔"))->setText(QStringLiteral("10"));
        QTest::mouseClick(w->findChild<kit::KitButton*>(QStringLiteral("保存配置")), Qt::LeftButton);
        // Each field is written to the file as shown, with the untouched boxes stored as "0".
        QCOMPARE(state.readConfig(config::OpenOutputFolder), std::string("0"));
        QCOMPARE(state.readConfig(config::RunAfterCompile), std::string("0"));
        QCOMPARE(state.readConfig(config::BackupOnSave), std::string("1"));
        QCOMPARE(state.readConfig(config::AutosaveMinutes), std::string("10"));
        QCOMPARE(state.readConfig(config::EnglishErrors), std::string("0"));
        // The running settings keep their value; only the file changes.
        QCOMPARE(state.settings.autosaveMinutes, 0);  // only the next workstation reads it
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].text), QStringLiteral("当前配置已经保存！下次启动才会生效！"));
        QCOMPARE(dialogs.messages[0].icon, int(kIconInformation));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].title), QStringLiteral("Qmr 程序提示！"));
        // Saving leaves the window open.
        QVERIFY(d.settingsWindow());  // the dialog stays open
        box(w, "英文错误信息")->setChecked(true);
        // SaveSettings is what the 保存配置 button runs, so no click is needed.
        d.SaveSettings();
        QCOMPARE(state.readConfig(config::EnglishErrors), std::string("1"));
        // A word is stored as typed.
        w->findChild<QLineEdit*>(QStringLiteral("备份间隔"))->setText(QStringLiteral("abc"));
        d.SaveSettings();
        QCOMPARE(state.readConfig(config::AutosaveMinutes), std::string("abc"));
        // A settings file that cannot be written is not reported as saved.
        ::chmod(state.configPath().c_str(), 0444);
        dialogs.messages.clear();
        d.SaveSettings();
        ::chmod(state.configPath().c_str(), 0644);
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QVERIFY(QString::fromStdString(dialogs.messages[0].text).startsWith(QStringLiteral("当前配置未能保存！")));
        QCOMPARE(dialogs.messages[0].icon, int(kIconError));
        delete w;
    }

    void theWebSiteSaysWhenTheDesktopCannotOpenIt() {
        test::TempProgramFolder folder;
        AppState state(folder.path());
        state.MessageTitle = kMessageTitleText;
        ScriptedDialogService dialogs;
        Dialogs d(state, dialogs);
        // ScriptedDialogService records each URL it is asked to open; when the URL opens, no
        // message is shown.
        d.OpenWebSite();
        QCOMPARE(dialogs.openedUrls, std::vector<std::string>{WebSiteAddress(state).toStdString()});
        QVERIFY(dialogs.messages.empty());
        // The about window's link goes the same way.
        dialogs.urlOpens = false;
        d.AboutWindow();
        QTest::mouseClick(d.aboutWindow()->findChild<kit::KitLink*>(QStringLiteral("访问官网")), Qt::LeftButton);
        // The link asks for the same URL again, and its failure shows one error message naming
        // docs/guide.html in the program folder.
        QCOMPARE(dialogs.openedUrls.size(), size_t(2));
        QCOMPARE(dialogs.messages.size(), size_t(1));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].text),
                 QString::fromStdString("桌面无法打开在线文档，请在浏览器中打开：\r\n" + folder.path() + "docs/guide.html"));
        QCOMPARE(dialogs.messages[0].icon, int(kIconError));
        QCOMPARE(QString::fromStdString(dialogs.messages[0].title), QStringLiteral("Qmr 程序提示！"));
        delete d.aboutWindow();
    }

    void aboutShowsTheVersionAndACopyrightNotice() {
        test::TempProgramFolder folder;
        AppState state(folder.path());
        ScriptedDialogService dialogs;
        Dialogs d(state, dialogs);
        d.AboutWindow();
        kit::KitWindow* w = d.aboutWindow();
        const QString about = w->findChild<QLabel*>(QStringLiteral("关于说明"))->text();
        // Guards the next check, since an empty version would still give "版本 " and prove nothing.
        QVERIFY(!QString::fromUtf8(programVersion()).isEmpty());
        // The second line of the about text, index 1 after splitting at line feeds, is "版本 "
        // followed by the version.
        QVERIFY2(about.split(QLatin1Char('\n')).value(1) == QStringLiteral("版本 ") + QString::fromUtf8(programVersion()),
                 qPrintable(about));
        auto* frame = w->findChild<QWidget*>(QStringLiteral("版权声明"));
        auto* notice = w->findChild<QLabel*>(QStringLiteral("版权说明"));
        QVERIFY(frame && notice);
        QCOMPARE(notice->text(), QString::fromUtf8(kCopyrightNotice));
        QVERIFY(notice->text().startsWith(QStringLiteral("Copyright ©")));
        // The notice lies inside its frame, below the caption, and its wrapped lines fit.
        QVERIFY(frame->geometry().contains(notice->geometry()));
        QVERIFY(notice->y() >= frame->y() + notice->fontMetrics().height());
        QVERIFY2(notice->heightForWidth(notice->width()) <= notice->height(),
                 qPrintable(QString::number(notice->heightForWidth(notice->width()))));
        QVERIFY(w->rect().contains(frame->geometry()));
        delete w;
    }

    void aboutOpensOnce() {
        test::TempProgramFolder folder;
        AppState state(folder.path());
        ScriptedDialogService dialogs;
        Dialogs d(state, dialogs);
        d.AboutWindow();
        // A QPointer turns null when the window is deleted, which lets the test see that closing
        // destroys it.
        QPointer<kit::KitWindow> first = d.aboutWindow();
        QVERIFY(first);
        QCOMPARE(first->windowTitle(), QStringLiteral("关于 - Quillmoor beta 2"));
        QCOMPARE(first->size(), QSize(400, 275));
        auto* link = first->findChild<kit::KitLink*>(QStringLiteral("访问官网"));
        QVERIFY(link);
        QCOMPARE(link->target(), WebSiteAddress(state));
        QVERIFY(first->findChild<QLabel*>(QStringLiteral("关于说明"))->text().startsWith(QStringLiteral("墨羽 Quillmoor")));
        // A second call while the window exists returns the same window instead of a new one.
        d.AboutWindow();
        QCOMPARE(d.aboutWindow(), first.data());
        first->close();
        // Runs the pending deferred deletions now, so the closed window is gone before the check.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        // With the old window gone, the call makes a new one.
        d.AboutWindow();
        QVERIFY(d.aboutWindow());
        delete d.aboutWindow();
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
