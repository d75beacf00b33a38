// The UI kit: control events in their order, caption buttons, hooks, message boxes.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include "kit/DialogService.h"
#include "kit/FileDrops.h"
#include "kit/Kit.h"

using namespace qmr;

class KitTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    // The press and release routines see the box's old state, and only the click routine sees it
    // after the flip.
    void checkBoxReleaseRunsBeforeTheFlip() {
        QWidget parent;
        auto* box = kit::createCheckBox(&parent, 10, 10, 120, 24, QStringLiteral("选项"));
        QStringList seen;
        box->BindEvent(kit::kEventPress, [&] { seen << QStringLiteral("513:%1").arg(box->isChecked()); });
        box->BindEvent(kit::kEventRelease, [&] { seen << QStringLiteral("514:%1").arg(box->isChecked()); });
        box->BindEvent(kit::kEventClick, [&] { seen << QStringLiteral("10244:%1").arg(box->isChecked()); });
        parent.show();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(seen, (QStringList{"513:0", "514:0", "10244:1"}));
        // Binding again replaces the routine.
        int replaced = 0;
        box->BindEvent(kit::kEventRelease, [&] { ++replaced; });
        seen.clear();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, 12));
        QCOMPARE(replaced, 1);
        // After the release routine is replaced, only the new one runs, so "514" no longer appears
        // while press and click still report; the second click flips the box back to unchecked.
        QCOMPARE(seen, (QStringList{"513:1", "10244:0"}));
        QCOMPARE(box->CheckState(), false);
        // `CheckState` with an argument sets the state and returns the new one; without one it
        // only reads it.
        QCOMPARE(box->CheckState(true), true);
        QVERIFY(box->isChecked());
    }

    void buttonClickNeedsReleaseOverIt() {
        QWidget parent;
        parent.resize(300, 100);
        auto* button = kit::createButton(&parent, 10, 10, 80, 24, QStringLiteral("确定"));
        QStringList seen;
        button->BindEvent(kit::kEventPress, [&] { seen << "513"; });
        button->BindEvent(kit::kEventRelease, [&] { seen << "514"; });
        button->BindEvent(kit::kEventClick, [&] { seen << "10244"; });
        parent.show();
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(seen, (QStringList{"513", "514", "10244"}));
        seen.clear();
        QTest::mousePress(button, Qt::LeftButton);
        // The point (200, 60) lies outside the 80 x 24 button, so the release is reported but no
        // click is.
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(200, 60));  // released elsewhere
        QCOMPARE(seen, (QStringList{"513", "514"}));
        QCOMPARE(button->accessibleName(), QStringLiteral("确定"));
    }

    void aButtonThatOpenedAMenuOrABoxIsNotLeftPressed() {
        QWidget parent;
        parent.resize(300, 100);
        QMenu menu;
        menu.addAction(QStringLiteral("项"));
        auto* menuButton = kit::createButton(&parent, 10, 10, 80, 24, QStringLiteral("菜单"));
        // The menu pops up during the press, which must leave the button not drawn as down.
        menuButton->BindEvent(kit::kEventPress, [&] { menu.popup(menuButton->mapToGlobal(QPoint(0, 24))); });
        auto* boxButton = kit::createButton(&parent, 100, 10, 80, 24, QStringLiteral("提示"));
        boxButton->BindEvent(kit::kEventPress, [&] {
            QDialog box(&parent);
            // The release comes while the box is open, and goes to the box.
            QTimer::singleShot(0, &box, [&box] {
                QTest::mouseRelease(&box, Qt::LeftButton);
                box.accept();
            });
            box.exec();
        });
        int clicked = 0;
        auto* plain = kit::createButton(&parent, 190, 10, 80, 24, QStringLiteral("普通"));
        plain->BindEvent(kit::kEventClick, [&] { ++clicked; });
        parent.show();

        QTest::mousePress(menuButton, Qt::LeftButton);
        QTRY_VERIFY(menu.isVisible());
        menu.hide();
        QVERIFY(!menuButton->isDown());
        QTest::mouseRelease(menuButton, Qt::LeftButton);

        QTest::mousePress(boxButton, Qt::LeftButton);
        QVERIFY(!boxButton->isDown());

        // A button whose press opens nothing is drawn pressed until released.
        QTest::mousePress(plain, Qt::LeftButton);
        QVERIFY(plain->isDown());
        QTest::mouseRelease(plain, Qt::LeftButton);
        QCOMPARE(clicked, 1);
    }

    void captionFlagsAndHooks() {
        auto* w = new kit::KitWindow(nullptr, QStringLiteral("窗口"), QPoint(10, 10), 300, 200, false);
        // The flags ask for the standard caption plus the extra button 256; the window was built
        // with `false`, and no maximise or minimise button is made.
        w->AttachSkin(kit::backgroundColour(), kit::kCaptionStandard | kit::kCaptionButton256);
        QVERIFY(w->captionButton(kit::kCaptionClose));
        QVERIFY(w->captionButton(kit::kCaptionButton256));
        QVERIFY(!w->captionButton(kit::kCaptionMaximise));  // the window has no maximise box
        QVERIFY(!w->captionButton(kit::kCaptionMinimise));
        QCOMPARE(w->size(), QSize(300, 200));
        QCOMPARE(w->pos(), QPoint(10, 10));
        QList<int> clicks, messages;
        bool refuse = true;
        w->SetClickHook([&](int flag) { clicks << flag; });
        w->SetMessageHook([&](int message) {
            messages << message;
            // Returning 0 for a close message refuses it; any other message, or close once
            // `refuse` is false, returns `kGoOn` to let the window go on.
            return message == kit::kMessageClose && refuse ? 0 : kit::kGoOn;
        });
        QPointer<kit::KitWindow> alive(w);
        w->show();
        w->captionButton(kit::kCaptionButton256)->click();
        w->captionButton(kit::kCaptionClose)->click();  // refused by the hook
        QVERIFY(alive && alive->isVisible());
        refuse = false;
        w->captionButton(kit::kCaptionClose)->click();
        // The accepted close deletes the window later, so deferred deletions are run before
        // checking the QPointer has gone null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive);
        // The click hook sees every caption click, the refused close included, while the message
        // hook sees both close attempts and then the destroy.
        QCOMPARE(clicks, (QList<int>{kit::kCaptionButton256, kit::kCaptionClose, kit::kCaptionClose}));
        QCOMPARE(messages, (QList<int>{kit::kMessageClose, kit::kMessageClose, kit::kMessageDestroy}));

        // Centred in the work area when no position is given; 380 x 250 by default.
        kit::KitWindow centred(nullptr, QStringLiteral("居中"));
        QCOMPARE(centred.size(), QSize(380, 250));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(centred.geometry().center().x(), area.center().x() + (area.width() % 2 ? 0 : 0) - (380 % 2));
    }

    void messageBoxKindsAndResults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::newRow("ok") << int(kBoxOk) << "确认" << int(kResultOk);
        QTest::newRow("ok-cancel: cancel") << int(kBoxOkCancel) << "取消" << int(kResultCancel);
        QTest::newRow("abort-retry-ignore: ignore") << int(kBoxAbortRetryIgnore) << "忽略" << int(kResultIgnore);
        QTest::newRow("yes-no-cancel: no") << int(kBoxYesNoCancel) << "否(&N)" << int(kResultNo);
        QTest::newRow("yes-no: yes") << int(kBoxYesNo) << "是(&Y)" << int(kResultYes);
        QTest::newRow("retry-cancel: retry") << int(kBoxRetryCancel) << "重试" << int(kResultRetry);
        QTest::newRow("ok-cancel: escape") << int(kBoxOkCancel) << "" << int(kResultCancel);
    }

    void messageBoxKindsAndResults() {
        QFETCH(int, kind);
        QFETCH(QString, press);
        QFETCH(int, result);
        QtDialogService dialogs;
        QStringList buttons;
        QString text;
        QTimer::singleShot(0, [&] {
            // The zero-delay timer runs once `KitMessageBox`'s modal loop is running, so the box
            // is the active modal widget.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            for (QAbstractButton* b : box->buttons()) buttons << b->text();
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // Buttons are found by object name, so each button's object name must equal its text,
            // mnemonic marker included.
            box->findChild<QPushButton*>(press)->click();
        });
        QCOMPARE(kit::KitMessageBox(dialogs, nullptr, "第一行\r\n第二行", kind, "提示：", kIconInformation), result);
        // The CRLF in the message is shown as a single newline.
        QCOMPARE(text, QStringLiteral("第一行\n第二行"));
        QStringList expected;
        // The buttons appear in the order `messageBoxButtons` gives for the kind.
        for (const auto& b : messageBoxButtons(kind)) expected << QString::fromStdString(b.text);
        QCOMPARE(buttons, expected);
    }

    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("defaultResult");
        QTest::addColumn<int>("result");
        // A default of -1 means none is set, and Enter then presses the first button; a default
        // the kind lacks also falls back to its first button (the "ok" row).
        QTest::newRow("yes-no, unset: the first") << int(kBoxYesNo) << -1 << int(kResultYes);
        QTest::newRow("yes-no, no") << int(kBoxYesNo) << int(kResultNo) << int(kResultNo);
        QTest::newRow("yes-no-cancel, cancel") << int(kBoxYesNoCancel) << int(kResultCancel) << int(kResultCancel);
        QTest::newRow("ok: a button it lacks") << int(kBoxOk) << int(kResultNo) << int(kResultOk);
    }

    void enterPressesTheDefaultButton() {
        QFETCH(int, kind);
        QFETCH(int, defaultResult);
        QFETCH(int, result);
        QtDialogService dialogs;
        QTimer::singleShot(0, [] {
            QWidget* box = QApplication::activeModalWidget();
            QVERIFY(box);
            QTest::keyClick(box, Qt::Key_Return);
        });
        QCOMPARE(kit::KitMessageBox(dialogs, nullptr, "?", kind, "提示：", kIconError, defaultResult), result);
        // The scripted service answers Enter the same way.
        ScriptedDialogService scripted;
        // The scripted service takes its answers from this list, with `kAnswerDefaultButton`
        // standing for Enter.
        scripted.messageAnswers = {kAnswerDefaultButton};
        QCOMPARE(kit::KitMessageBox(scripted, nullptr, "?", kind, "提示：", kIconError, defaultResult), result);
    }

    void longTextsWrapInsteadOfBeingCut_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("a pattern's error") << QStringLiteral("正则表达式有误：") + QString(300, QLatin1Char('x'));
        QTest::newRow("a long path") << QStringLiteral("以下文件没有替换：\r\n    /tmp/") +
                                             QString(60, QLatin1Char('d')) + QStringLiteral("/") +
                                             QString(80, QLatin1Char('f')) + QStringLiteral(".lua：无法读取");
    }

    void longTextsWrapInsteadOfBeingCut() {
        QFETCH(QString, text);
        QtDialogService dialogs;
        int needed = 0, given = 0, boxWidth = 0, screenWidth = 0;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            needed = label->minimumSizeHint().width();
            given = label->width();
            boxWidth = box->width();
            screenWidth = box->screen()->availableGeometry().width();
            shown = box->text();
            box->accept();
        });
        kit::KitMessageBox(dialogs, nullptr, text.toStdString(), kBoxOk, "提示：", kIconError);
        // The label's minimum width fits within its actual width, so no text is cut off, and the
        // box still fits the screen.
        QVERIFY2(needed <= given, qPrintable(QStringLiteral("%1 > %2").arg(needed).arg(given)));
        QVERIFY(boxWidth <= screenWidth);
        // Every character is there, in order.
        shown.remove(QChar(0x200B));
        QCOMPARE(shown, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    void boxesWithButtonsOfTheirOwn_data() {
        QTest::addColumn<int>("key");  // 0: the button "second" is clicked
        QTest::addColumn<int>("result");
        QTest::newRow("Enter: the default, not the first") << int(Qt::Key_Return) << 11;
        QTest::newRow("Escape: the escape result") << int(Qt::Key_Escape) << int(kResultCancel);
        QTest::newRow("a click: that button's") << 0 << 11;
    }

    void boxesWithButtonsOfTheirOwn() {
        QFETCH(int, key);
        QFETCH(int, result);
        const std::vector<MessageBoxButton> own{{"first", 10}, {"second", 11}, {"取消", kResultCancel}};
        QtDialogService dialogs;
        QStringList shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            for (QAbstractButton* b : box->buttons()) shown << b->accessibleName();
            if (key == 0) box->findChild<QPushButton*>(QStringLiteral("second"))->click();
            else QTest::keyClick(box, Qt::Key(key));
        });
        // The 11 is the Enter default, the "second" button rather than the first, and
        // `kResultCancel` is what Escape returns.
        QCOMPARE(kit::KitMessageBox(dialogs, nullptr, "?", own, "提示：", kIconWarning, 11, kResultCancel), result);
        QCOMPARE(shown, (QStringList{"first", "second", "取消"}));
        // The scripted service answers the same keys the same way.
        ScriptedDialogService scripted;
        // Rows that click a button are answered as Enter by the scripted service, which also
        // returns 11 because the clicked button is the default.
        scripted.messageAnswers = {key == int(Qt::Key_Escape) ? kAnswerEscape : kAnswerDefaultButton};
        QCOMPARE(kit::KitMessageBox(scripted, nullptr, "?", own, "提示：", kIconWarning, 11, kResultCancel), result);
        QCOMPARE(scripted.messages.back().buttons.size(), own.size());
    }

    void messageBoxPlaces_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QPoint>("place");
        // The box's centre goes on the owner's centre: (500, 400) minus half of 300 x 200 gives
        // (350, 300).
        QTest::newRow("centred on its owner") << QRect(100, 100, 800, 600) << QPoint(350, 300);
        QTest::newRow("a small owner: still centred") << QRect(500, 400, 200, 100) << QPoint(450, 350);
        // Off-screen places are clamped: x = 2200 - 150 = 2050 becomes 1920 - 300 = 1620; above
        // the top, y = -200 - 100 becomes 0; below, y = 1100 becomes 1040 - 200 = 840.
        QTest::newRow("owner off the right edge") << QRect(1800, 100, 800, 600) << QPoint(1620, 300);
        QTest::newRow("owner above the top") << QRect(100, -500, 800, 600) << QPoint(350, 0);
        QTest::newRow("owner below the bottom") << QRect(100, 900, 800, 600) << QPoint(350, 840);
    }

    void messageBoxPlaces() {
        QFETCH(QRect, owner);
        QFETCH(QPoint, place);
        QCOMPARE(centredPlace(QSize(300, 200), owner, QRect(0, 0, 1920, 1040)), place);
        // Larger than the screen: its top left corner stays on it.
        QCOMPARE(centredPlace(QSize(3000, 2000), owner, QRect(0, 0, 1920, 1040)), QPoint(0, 0));
    }

    void realBoxesAreCentredAndShowTheirWholeTitle_data() {
        QTest::addColumn<QRect>("owner");
        QTest::addColumn<QString>("title");
        QTest::newRow("the program's title") << QRect(50, 50, 600, 400) << QStringLiteral("Qmr 程序提示！");
        QTest::newRow("a short title, a short text") << QRect(100, 100, 500, 300) << QStringLiteral("完成");
        QTest::newRow("a small owner near the edge") << QRect(-150, 40, 200, 400) << QStringLiteral("Qmr 程序提示！");
    }

    void realBoxesAreCentredAndShowTheirWholeTitle() {
        QFETCH(QRect, owner);
        QFETCH(QString, title);
        QWidget window;
        window.setGeometry(owner);
        window.show();
        QtDialogService dialogs;
        QRect shown;
        QRect screen;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            shown = box->frameGeometry();
            screen = box->screen()->availableGeometry();
            box->accept();
        });
        kit::KitMessageBox(dialogs, &window, "替换完成！", kBoxOk, title.toStdString(), kIconNone);
        QVERIFY(screen.contains(shown));
        // The box is at least as wide as its title needs in the owner's font.
        QVERIFY(shown.width() >= messageBoxWidthForTitle(title, window.font()));
        // Centring is checked only for owners wholly on screen; the third row's owner starts at x
        // = -150, so there only the on-screen and title-width checks apply.
        if (screen.contains(window.frameGeometry())) {
            QVERIFY(qAbs(shown.center().x() - window.frameGeometry().center().x()) <= 1);
            QVERIFY(qAbs(shown.center().y() - window.frameGeometry().center().y()) <= 1);
        }
    }

    void anEmptyListShowsItsHintWithoutTakingDrops() {
        QListWidget list;
        list.resize(300, 150);
        kit::AcceptDroppedFiles(&list, [](const std::string&) {});
        QLabel* hint = kit::ShowHintWhileEmpty(&list, QString::fromUtf8(kit::kDropHint));
        list.show();
        QCOMPARE(hint->objectName(), QStringLiteral("把文件拖到这里，或点「添加文件…」"));
        QCOMPARE(hint->accessibleName(), hint->objectName());
        QVERIFY(hint->isVisible());
        // The hint covers the viewport exactly, and it keeps doing so after the resize below.
        QCOMPARE(hint->geometry(), list.viewport()->rect());
        // Presses and drops find the list's viewport, not the hint.
        QCOMPARE(list.viewport()->childAt(hint->geometry().center()), nullptr);
        list.resize(400, 200);
        QCOMPARE(hint->geometry(), list.viewport()->rect());
        list.addItem(QStringLiteral("/a.png"));
        QVERIFY(!hint->isVisible());
        delete list.takeItem(0);
        // The hint comes back whether the last item is taken out or the list is cleared.
        QVERIFY(hint->isVisible());
        list.addItem(QStringLiteral("/b.png"));
        list.clear();
        QVERIFY(hint->isVisible());
    }
};

QTEST_MAIN(KitTest)
#include "KitTest.moc"
