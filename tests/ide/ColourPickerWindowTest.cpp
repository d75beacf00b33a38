// The screen colour picker window: its controls, notations, bars, inversion and picking.
#include <QtTest>

#include <QLineEdit>

#include <filesystem>

#include "app/Program.h"
#include "editor/EditorControl.h"
#include "kit/Kit.h"
#include "support/ControlPlaces.h"
#include "support/ProgramFixture.h"
#include "tools/ColourPickerWindow.h"

using namespace qmr;

namespace {

// Drives the colour picker window through its public calls and through mouse events sent straight
// to its child widgets, then reads the results back from controls found by object name. Fixture
// opens the picker through the program's command table when it is built and deletes it when it
// goes, so each test starts with a fresh window. Small helpers read the notation boxes, the value
// labels, the bar fill widths and the swatch colour. Tests that install a screen reader replace
// real pixel reads with a function of the queried point, so every picked colour can be worked out
// in advance.
struct Fixture : test::ProgramFixture {
    explicit Fixture(const std::string& config = "") : ProgramFixture(config) {
        // Opening the picker here means each Fixture test starts with the window already built; a
        // config string such as the toolbox one reaches ProgramFixture first.
        program->commands()[CommandId::OpenColourPicker]();
    }
    // Tests that close the window flush deferred deletion first, after which colourPicker() gives
    // null, and deleting a null pointer does nothing.
    ~Fixture() { delete program->colourPicker(); }
    ColourPickerWindow* window() const { return program->colourPicker(); }
    template <typename T = QWidget>
    T* control(const char* name) const {
        // The lookup searches every descendant of the window by object name and yields a null
        // pointer when no control has that name.
        return window()->findChild<T*>(QString::fromUtf8(name));
    }
    // Notation boxes are named 编辑框 followed by a number from 1 to 7.
    QString box(int number) const { return control<QLineEdit>(("编辑框" + std::to_string(number)).c_str())->text(); }
    QStringList boxes() const {
        QStringList texts;
        // The order is 1 to 7, which is the order the expected lists in the tests follow.
        for (int i = 1; i <= 7; ++i) texts << box(i);
        return texts;
    }
    QStringList values() const {
        return {control<QLabel>("R标签")->text(), control<QLabel>("G标签")->text(), control<QLabel>("B标签")->text()};
    }
    QList<int> fills() const {
        // Each bar's fill width stands for its component, with 85 pixels at 255: 255 gives 85, and
        // 7 gives 7 × 85 / 255 = 2.33, kept as 2.
        return {control("R进度标签")->width(), control("G进度标签")->width(), control("B进度标签")->width()};
    }
    QColor swatch() const { return control("颜色标签")->palette().color(QPalette::Window); }
    // A mouse event sent straight to `widget`, at `local` and, for picking, a global position of its own.
    static void send(QWidget* widget, QEvent::Type type, QPoint local, QPoint global = {}) {
        // A release reports no held button, and a move reports no triggering button but a held
        // left one, so a press, moves and a release look like a drag.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        // QPoint::isNull is true at (0, 0), so an explicit global of {0, 0} also falls back to the
        // widget's own mapping of `local`.
        QMouseEvent event(type, QPointF(local), QPointF(global.isNull() ? widget->mapToGlobal(local) : global),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
};

}  // namespace

class ColourPickerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void controlsInTheirPlaces() {
        Fixture f;
        ColourPickerWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("屏幕取色器 - Quillmoor beta 2"));
        // The window has a fixed size, and it has no maximise button but does have a close one.
        QCOMPARE(w->size(), QSize(425, 175));
        QVERIFY(!w->captionButton(kit::kCaptionMaximise));
        QVERIFY(w->captionButton(kit::kCaptionClose));
        // Each entry gives an object name, its geometry inside its parent, and its expected text.
        test::checkControlPlaces(w, {
            {"颜色框", {17, 32, 78, 78}, nullptr},       {"颜色标签", {1, 1, 76, 76}, ""},
            {"箭头", {49, 61, 11, 19}, nullptr},         {"按钮1", {16, 115, 81, 22}, "反色"},
            {"标签1", {103, 33, 72, 14}, "RGB颜色:"},    {"编辑框1", {175, 33, 95, 14}, "*"},
            {"标签3", {103, 76, 72, 14}, "10进制颜色:"}, {"编辑框2", {175, 76, 95, 14}, "*"},
            {"标签4", {103, 98, 72, 14}, "16进制颜色:"}, {"编辑框3", {175, 98, 95, 14}, "*"},
            {"标签2", {103, 121, 72, 14}, "Delphi颜色:"}, {"编辑框5", {175, 122, 95, 14}, "*"},
            {"标签6", {103, 56, 72, 14}, "ARGB颜色:"},   {"编辑框6", {175, 55, 95, 14}, "*"},
            {"标签5", {279, 98, 56, 14}, "网页颜色:"},   {"编辑框4", {335, 99, 70, 14}, "*"},
            {"标签7", {279, 119, 56, 14}, "ARGB数值:"},  {"编辑框7", {335, 119, 70, 14}, "*"},
            {"R框", {279, 32, 87, 12}, nullptr},         {"R进度标签", {1, 1, 85, 10}, ""},
            {"G框", {279, 55, 87, 12}, nullptr},         {"G进度标签", {1, 1, 85, 10}, ""},
            {"B框", {278, 76, 87, 12}, nullptr},         {"B进度标签", {1, 1, 85, 10}, ""},
            {"R标签", {387, 32, 19, 12}, "255"},         {"G标签", {387, 54, 19, 12}, "255"},
            {"B标签", {386, 76, 19, 12}, "255"},
            {"按住色块，拖到屏幕上任意位置取色", {16, 146, 310, 16}, "按住色块，拖到屏幕上任意位置取色"},
            {"取色提示", {16, 146, 310, 16}, ""},        {"插入代码", {335, 142, 75, 22}, "插入代码"},
        });
        // When a place check has failed, some controls may be missing, and the name lookups below
        // would then reach a null pointer.
        if (QTest::currentTestFailed()) return;
        QVERIFY(f.control("箭头")->isHidden());
        QVERIFY(f.control("取色提示")->isHidden());
        // The instruction lies under the swatch and its button, wholly inside the window.
        QWidget* how = f.control("按住色块，拖到屏幕上任意位置取色");
        QVERIFY(how->isVisible());
        QVERIFY(how->y() > f.control("按钮1")->geometry().bottom());
        QVERIFY(w->rect().contains(how->geometry()));
        // The instruction's text, measured in the label's own font, must fit the label's width.
        QVERIFY(how->fontMetrics().horizontalAdvance(static_cast<QLabel*>(how)->text()) <= how->width());

        // A second launch brings the same window forward.
        f.program->commands()[CommandId::OpenColourPicker]();
        int windows = 0;
        // Only top-level widgets that are picker windows are counted, so the second command must
        // have reused the first window.
        for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<ColourPickerWindow*>(top) ? 1 : 0;
        QCOMPARE(windows, 1);
        QCOMPARE(f.window(), w);
    }

    void showColourFillsEveryOutput() {
        Fixture f;
        // For red 255,0,0, the decimal and 0x forms put blue in the high byte (0x0000FF, so
        // decimal 255), the web form is #RRGGBB, and the Delphi form is $00BBGGRR. ARGB is
        // 255,255,0,0, and 0xFFFF0000 read as a signed 32-bit value is −65536.
        f.window()->ShowColour(pickedColour(255, 0, 0));
        QCOMPARE(f.boxes(), (QStringList{"255,0,0", "255", "0x0000FF", "#FF0000", "$000000FF", "255,255,0,0", "-65536"}));
        QCOMPARE(f.fills(), (QList<int>{85, 0, 0}));
        QCOMPARE(f.values(), (QStringList{"255", "0", "0"}));
        QCOMPARE(f.swatch(), QColor(255, 0, 0));
        // The frame behind the swatch takes the same colour as the swatch.
        QCOMPARE(f.control("颜色框")->palette().color(QPalette::Window), QColor(255, 0, 0));
        // The accessible descriptions carry the same text as the controls show.
        QCOMPARE(f.control("编辑框4")->accessibleDescription(), QStringLiteral("#FF0000"));
        QCOMPARE(f.control("R标签")->accessibleDescription(), QStringLiteral("255"));

        f.window()->ShowColour(pickedColour(7, 255, 255));
        QCOMPARE(f.fills(), (QList<int>{2, 85, 85}));
        // 0xFF07FFFF read as a signed 32-bit value is −(0x00F80001) = −16252929.
        QCOMPARE(f.box(7), QStringLiteral("-16252929"));
    }

    void invertingTakesTheValueLabels() {
        Fixture f;
        // Before any colour is shown the labels say 255 each: white, so black comes.
        QTest::mouseClick(f.control<QPushButton>("按钮1"), Qt::LeftButton);
        QCOMPARE(f.box(1), QStringLiteral("0,0,0"));
        f.window()->ShowColour(pickedColour(255, 255, 255));
        // White with alpha 255 is 0xFFFFFFFF, which reads as −1.
        QCOMPARE(f.box(7), QStringLiteral("-1"));
        QTest::mouseClick(f.control<QPushButton>("按钮1"), Qt::LeftButton);
        QCOMPARE(f.box(1), QStringLiteral("0,0,0"));
        QCOMPARE(f.swatch(), QColor(0, 0, 0));
        // A second inversion brings back white. Box 7 is −1 again because inversion leaves alpha
        // at 255.
        QTest::mouseClick(f.control<QPushButton>("按钮1"), Qt::LeftButton);
        QCOMPARE(f.box(1), QStringLiteral("255,255,255"));
        QCOMPARE(f.box(7), QStringLiteral("-1"));
    }

    void barsSetOneComponentAndStopAtTheirEnds() {
        Fixture f;
        f.window()->ShowColour(pickedColour(10, 20, 30));
        QWidget* red = f.control("R框");
        // A press at x 1 sets only red, to 0, and starts sliding; green and blue keep 20 and 30.
        Fixture::send(red, QEvent::MouseButtonPress, {1, 5});
        QVERIFY(f.window()->sliding());
        QCOMPARE(f.values(), (QStringList{"0", "20", "30"}));
        // The expected values fit value = (x − 1) × 3, clamped to 0..255: x 86 gives 85 × 3 = 255,
        // and a full fill of 85.
        Fixture::send(red, QEvent::MouseMove, {86, 5});
        QCOMPARE(f.box(1), QStringLiteral("255,20,30"));
        QCOMPARE(f.fills()[0], 85);
        // Past either end the value stays at that end's.
        Fixture::send(red, QEvent::MouseMove, {300, 40});
        QCOMPARE(f.values()[0], QStringLiteral("255"));
        Fixture::send(red, QEvent::MouseMove, {-50, 5});
        QCOMPARE(f.values()[0], QStringLiteral("0"));
        Fixture::send(red, QEvent::MouseMove, {43, 5});
        // At x 43 the value is (43 − 1) × 3 = 126.
        QCOMPARE(f.values()[0], QStringLiteral("126"));
        Fixture::send(red, QEvent::MouseButtonRelease, {43, 5});
        // After the release, moves over the bar are ignored and red stays at 126.
        QVERIFY(!f.window()->sliding());
        Fixture::send(red, QEvent::MouseMove, {86, 5});
        QCOMPARE(f.values()[0], QStringLiteral("126"));

        // A press on the blue fill is the bar's, measured from the bar's edge.
        QWidget* blue = f.control("B框");
        // A press at x 11 gives (11 − 1) × 3 = 30, which is the blue already shown, so the
        // notations stay unchanged.
        QTest::mousePress(blue, Qt::LeftButton, {}, QPoint(11, 5));
        QCOMPARE(f.box(1), QStringLiteral("126,20,30"));
        QTest::mouseRelease(blue, Qt::LeftButton, {}, QPoint(11, 5));
        QCOMPARE(f.values(), (QStringList{"126", "20", "30"}));
    }

    void pickingFollowsTheCursorUntilRelease() {
        Fixture f;
        QList<QPoint> asked;
        // The reader records each point it is asked about and answers with x mod 256, y mod 256
        // and a blue of 7.
        f.window()->setScreenReader([&](const QPoint& at) -> std::optional<QColor> {
            asked << at;
            return QColor(at.x() % 256, at.y() % 256, 7);
        });
        QWidget* swatch = f.control("颜色标签");
        Fixture::send(swatch, QEvent::MouseButtonPress, {5, 5});
        QVERIFY(f.window()->picking());
        // Pressing on the swatch starts picking but reads no pixel yet.
        QVERIFY(asked.isEmpty());
        // Far outside the picker's window, over whatever lies there.
        Fixture::send(swatch, QEvent::MouseMove, {900, 700}, {1900, 1700});
        QVERIFY(f.control("箭头")->isVisible());
        // The reader is asked for the global position, not the local one. 1900 mod 256 = 108 and
        // 1700 mod 256 = 164, which gives 108,164,7.
        QCOMPARE(asked, (QList<QPoint>{{1900, 1700}}));
        QCOMPARE(f.box(1), QStringLiteral("108,164,7"));
        QCOMPARE(f.swatch(), QColor(108, 164, 7));
        Fixture::send(swatch, QEvent::MouseMove, {1, 1}, {3, 4});
        // The point (3, 4) gives 3,4,7, which is #030407.
        QCOMPARE(f.box(4), QStringLiteral("#030407"));
        Fixture::send(swatch, QEvent::MouseButtonRelease, {1, 1}, {3, 4});
        QVERIFY(!f.window()->picking());
        QVERIFY(f.control("箭头")->isHidden());
        // Once released, moves read nothing: the reader has still been asked only twice, and box 4
        // keeps the last picked colour.
        Fixture::send(swatch, QEvent::MouseMove, {2, 2}, {50, 60});
        QCOMPARE(asked.size(), 2);
        QCOMPARE(f.box(4), QStringLiteral("#030407"));
        // Because every read gave a colour, the refusal note never appeared.
        QVERIFY(f.control("取色提示")->isHidden());
    }

    void aDisplayWithoutScreenPixelsIsSaidOnce() {
        Fixture f;
        int asked = 0;
        f.window()->setScreenReader([&](const QPoint&) -> std::optional<QColor> {
            ++asked;
            return std::nullopt;
        });
        QWidget* swatch = f.control("颜色标签");
        Fixture::send(swatch, QEvent::MouseButtonPress, {5, 5});
        // Each of the three moves asks the reader once, and the press does not ask at all.
        for (int i = 0; i < 3; ++i) Fixture::send(swatch, QEvent::MouseMove, {6 + i, 5}, {100 + i, 100});
        QCOMPARE(asked, 3);
        QWidget* note = f.control("取色提示");
        QVERIFY(note->isVisible());
        QCOMPARE(note->accessibleDescription(), QString::fromUtf8(ColourPickerWindow::kNoScreenReading));
        // The refusal takes the instruction's place.
        QVERIFY(f.control("按住色块，拖到屏幕上任意位置取色")->isHidden());
        // With no colour read, the notations keep their starting "*" and the labels keep 255. No
        // message box is raised either.
        QCOMPARE(f.box(1), QStringLiteral("*"));
        QCOMPARE(f.values(), (QStringList{"255", "255", "255"}));
        QVERIFY(f.dialogs.messages.empty());
        Fixture::send(swatch, QEvent::MouseButtonRelease, {5, 5});
        QVERIFY(!f.window()->picking());
    }

    void releasingOnABoxSelectsItsText() {
        Fixture f;
        f.window()->ShowColour(pickedColour(1, 2, 3));
        // Boxes 1 to 5 select their whole text on a click; boxes 6 and 7 keep no selection.
        for (int number = 1; number <= 7; ++number) {
            auto* edit = f.control<QLineEdit>(("编辑框" + std::to_string(number)).c_str());
            // Clearing the selection first stops a selection left over from ShowColour from
            // passing the check.
            edit->deselect();
            QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(3, 5));
            QCOMPARE(edit->selectedText(), number <= 5 ? edit->text() : QString());
        }
    }

    void theWorkstationsMessageLoopStopsWhileOpen() {
        // Both cases are run: the loop running before the picker opens and the loop stopped before
        // it opens.
        for (bool runningBefore : {true, false}) {
            test::ProgramFixture p;
            QVERIFY(p.w());
            MessageLoopSwitch* loop = p.w()->messageLoopTimer();
            runningBefore ? loop->start(5) : loop->stop();
            p.program->commands()[CommandId::OpenColourPicker]();
            QVERIFY(p.program->colourPicker());
            // The loop's interval is 0 for as long as the picker is open.
            QCOMPARE(loop->interval(), 0);
            p.program->colourPicker()->close();
            // close() only schedules deletion, so posted DeferredDelete events are flushed before
            // colourPicker() can become null.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!p.program->colourPicker());
            // After the picker closes, the interval is 5 in both cases, whether or not the loop
            // was running before.
            QCOMPARE(loop->interval(), 5);
        }
        // Without a workstation (toolbox mode) there is no loop to touch.
        Fixture toolbox("工具模式=1\r\n");
        QVERIFY(!toolbox.w());
        QVERIFY(toolbox.window());
        toolbox.window()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!toolbox.window());
    }

    void insertCodePutsTheColourAtTheCaret() {
        test::ProgramFixture p;
        std::filesystem::create_directories(p.folder.file("lib"));
        // core.qlb is copied into the test folder's lib so the colour name written below can be
        // looked up.
        std::filesystem::copy_file(std::filesystem::path(QMR_PROGRAM_DIR) / "lib/core.qlb", p.folder.file("lib/core.qlb"));
        p.program->commands()[CommandId::OpenColourPicker]();
        ColourPickerWindow* w = p.program->colourPicker();
        auto* button = w->findChild<kit::KitButton*>(QStringLiteral("插入代码"));
        QVERIFY(button);
        QCOMPARE(button->accessibleName(), QStringLiteral("插入代码"));
        // No project, no page: nothing to write into, and the tip says so.
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("没有打开的脚本页面，请先打开一个脚本"));

        // The project file and script are written in GBK, as the program expects to read them.
        p.folder.write("p/Project.qmp", utf8ToGbk("[配置]\r\n工程名称=p\r\n工程类型=1\r\n入口文件=main.lua\r\n"));
        p.folder.write("p/main.lua", utf8ToGbk("b:清屏()\r\n"));
        p.program->projects().OpenProject(p.folder.file("p"));
        EditorControl* editor = p.program->pages().currentEditor();
        QVERIFY(editor);
        // With the undo buffer emptied, one undo step below can only take out the inserted text.
        editor->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
        // The count is "b:" 2 bytes, 清屏 6 bytes and "(" 1 byte, which makes 9.
        editor->SendScintilla(QsciScintilla::SCI_GOTOPOS, 9UL);  // between the brackets (UTF-8 bytes)
        // The page that opened enables the button, without the window being touched.
        QTRY_VERIFY(button->isEnabled());
        QCOMPARE(button->toolTip(), QString::fromUtf8(ColourPickerWindow::kInsertTip));

        // A colour with a name in the standard library is written by its name; one undo takes it out.
        w->ShowColour(pickedColour(72, 61, 139));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(editor->text(), QStringLiteral("b:清屏(颜色_暗岩蓝)\r\n"));
        p.program->commands()[CommandId::UndoEdit]();
        QCOMPARE(editor->text(), QStringLiteral("b:清屏()\r\n"));

        // Any other colour in full; a double click on a notation does the same, over a selection.
        w->ShowColour(pickedColour(72, 61, 140));
        // The selection covers byte 0 to 1, the "b", which the inserted call replaces.
        editor->SendScintilla(QsciScintilla::SCI_SETSEL, 0UL, 1L);
        // 编辑框7 is the ARGB number box, yet the full 取颜色 form is still written.
        QTest::mouseDClick(w->findChild<QLineEdit*>(QStringLiteral("编辑框7")), Qt::LeftButton);
        QCOMPARE(editor->text(), QStringLiteral("取颜色(255, 72, 61, 140):清屏()\r\n"));
        p.program->commands()[CommandId::UndoEdit]();
        QCOMPARE(editor->text(), QStringLiteral("b:清屏()\r\n"));

        // A read-only page takes nothing.
        editor->setReadOnly(true);
        QTest::mouseClick(button, Qt::LeftButton);
        // A click on a read-only page leaves the text as it was and also disables the button.
        QVERIFY(!button->isEnabled());
        QCOMPARE(editor->text(), QStringLiteral("b:清屏()\r\n"));

        // Closing the project leaves no page: disabled again.
        editor->setReadOnly(false);
        p.program->projects().CloseProject();
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QStringLiteral("没有打开的脚本页面，请先打开一个脚本"));
        // p is a plain ProgramFixture, so no Fixture destructor will delete the window for this
        // test.
        delete w;
    }

    void theToolboxHasNoEditorToInsertInto() {
        Fixture toolbox("工具模式=1\r\n");
        QVERIFY(!toolbox.w());
        auto* button = toolbox.control<kit::KitButton>("插入代码");
        QVERIFY(!button->isEnabled());
        QCOMPARE(button->toolTip(), QString::fromUtf8(ColourPickerWindow::kNoEditor));
        // A double click on a notation does nothing either.
        QTest::mouseDClick(toolbox.control<QLineEdit>("编辑框1"), Qt::LeftButton);
        // The double click neither closes the window nor writes anything.
        QVERIFY(toolbox.window());
    }

    void theDefaultReaderRefusesWhatItCannotRead() {
        // No screen lies at this point: the reader says so instead of giving a colour.
        QVERIFY(!ColourPickerWindow::readScreenPixel(QPoint(-100000, -100000)));
    }
};

QTEST_MAIN(ColourPickerWindowTest)
#include "ColourPickerWindowTest.moc"
