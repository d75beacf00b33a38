// The image format converter window: its controls, the list's rows and a conversion run.
#include <QtTest>

#include <QLabel>

#include <QGroupBox>
#include <QMimeData>
#include <QTreeWidget>

#include "app/Program.h"
#include "kit/DialogService.h"
#include "platform/Image.h"
#include "support/ControlPlaces.h"
#include "support/HugePictures.h"
#include "support/ProgramFixture.h"
#include "tools/ImageConverterWindow.h"

using namespace qmr;

namespace {

// Opens the converter window as soon as it is built. config goes to ProgramFixture, which the
// toolbox-mode check uses.
struct Fixture : test::ProgramFixture {
    // A separate temporary folder for input pictures and outputs, apart from the program folder
    // f.folder.
    test::TempProgramFolder work;  // the user's pictures

    explicit Fixture(const std::string& config = "") : ProgramFixture(config) {
        program->commands()[CommandId::OpenImageConverter]();
    }
    // Deletes the window so that each test ends without one. Once the window has been closed and
    // deleted, imageConverter() is null and this delete does nothing.
    ~Fixture() { delete program->imageConverter(); }
    ImageConverterWindow* window() const { return program->imageConverter(); }
    template <typename T = QWidget>
    T* control(const char* name) const {
        // Lookup by object name, which needs the window to be open.
        return window()->findChild<T*>(QString::fromUtf8(name));
    }
    void click(const char* button) const { QTest::mouseClick(control<kit::KitButton>(button), Qt::LeftButton); }
    // Reads one column of every row from top to bottom: column 0 holds the path and column 1 the
    // state.
    QStringList column(int index) const {
        QStringList texts;
        QTreeWidget* list = window()->fileList();
        for (int i = 0; i < list->topLevelItemCount(); ++i) texts << list->topLevelItem(i)->text(index);
        return texts;
    }
    QStringList paths() const { return column(0); }
    QStringList states() const { return column(1); }
    void drop(const QStringList& files) const {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) urls << QUrl::fromLocalFile(file);
        data.setUrls(urls);
        QWidget* viewport = window()->fileList()->viewport();
        // Like a real drag, an enter event is sent before the drop. Both go to the viewport, where
        // item views receive drag events.
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropped);
    }
    /// A `width` x `height` picture of one colour at `name` in the work folder, as `format`.
    void picture(const std::string& name, int width, int height, int format, char shade = 'x') const {
        // A binary PPM: a header with width, height and a maximum of 255, then three bytes per
        // pixel, all equal to shade. For example, 8 by 6 gives 144 data bytes.
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        ppm.append(static_cast<std::size_t>(width) * height * 3, shade);
        // Each call overwrites made.ppm; it only carries the picture from the PPM into the
        // requested format.
        work.write("made.ppm", ppm);
        Image image;
        QVERIFY(image.decode(work.file("made.ppm"), FormatPnm));
        // QVERIFY inside a helper returns only from the helper, so a failed decode or encode is
        // logged but the calling test carries on.
        QVERIFY(image.encode(work.file(name), format));
    }
    // An absolute path in the work folder, as a QString for comparing against list rows.
    QString file(const char* name) const { return QString::fromStdString(work.file(name)); }
};

}  // namespace

class ImageConverterWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void controlsInTheirPlaces() {
        Fixture f;
        ImageConverterWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("批量 图片格式转换器 - Quillmoor beta 2"));
        QCOMPARE(w->size(), QSize(426, 399));
        // The window has a close caption button but no maximise button.
        QVERIFY(!w->captionButton(kit::kCaptionMaximise));
        QVERIFY(w->captionButton(kit::kCaptionClose));
        // The option controls have small positions because they sit inside their group boxes,
        // which the loops below confirm are their parents.
        test::checkControlPlaces(w, {
            {"打包框", {16, 40, 392, 160}},
            {"按钮1", {17, 208, 84, 24}, "添加文件…"},
            {"按钮2", {123, 208, 84, 24}, "添加文件夹…"},
            {"按钮4", {226, 208, 84, 24}, "移除选中"},
            {"按钮3", {325, 208, 84, 24}, "删除所有"},
            {"调整选项", {18, 242, 390, 78}},
            {"保存选项", {18, 326, 390, 52}},
            {"标签2", {8, 21, 46, 18}, "新宽度"},
            {"编辑框1", {54, 19, 50, 20}, "100"},
            {"标签3", {108, 20, 44, 18}, "新高度"},
            {"编辑框2", {152, 18, 50, 20}, "100"},
            {"组合框1", {205, 18, 54, 20}, "%"},
            {"标签5", {262, 20, 53, 18}, "输出格式"},
            {"组合框3", {315, 18, 65, 20}, ".PNG"},
            {"选择框2", {11, 45, 72, 20}, "上下翻转"},
            {"选择框1", {88, 45, 72, 20}, "左右翻转"},
            {"按钮8", {308, 44, 70, 24}, "转换"},
            {"标签4", {10, 24, 54, 18}, "目标路径"},
            {"编辑框3", {64, 21, 262, 20}},
            {"按钮6", {339, 18, 40, 24}, " .."},
        });
        // Skips the checks below if any place differed.
        if (QTest::currentTestFailed()) return;
        // The options stand in their group boxes, the rest in the window itself.
        for (const char* name :
             {"标签2", "编辑框1", "标签3", "编辑框2", "组合框1", "标签5", "组合框3", "选择框2", "选择框1", "按钮8"})
            QCOMPARE(f.control(name)->parentWidget(), static_cast<QWidget*>(f.control<QGroupBox>("调整选项")));
        for (const char* name : {"标签4", "编辑框3", "按钮6"})
            QCOMPARE(f.control(name)->parentWidget(), static_cast<QWidget*>(f.control<QGroupBox>("保存选项")));
        for (const char* name : {"打包框", "按钮1", "按钮2", "按钮4", "按钮3", "调整选项", "保存选项"})
            QCOMPARE(f.control(name)->parentWidget(), static_cast<QWidget*>(w));
        QCOMPARE(f.control<QGroupBox>("调整选项")->title(), QStringLiteral("调整选项"));
        QCOMPARE(f.control<QGroupBox>("保存选项")->title(), QStringLiteral("保存选项"));
        auto items = [](QComboBox* combo) {
            QStringList texts;
            for (int i = 0; i < combo->count(); ++i) texts << combo->itemText(i);
            return texts;
        };
        QCOMPARE(items(f.control<QComboBox>("组合框1")), (QStringList{"%", "像素"}));
        QCOMPARE(items(f.control<QComboBox>("组合框3")), (QStringList{".PNG", ".GIF", ".BMP", ".JPG"}));
        // The target path starts as the program folder.
        QCOMPARE(f.control<QLineEdit>("编辑框3")->text(), QString::fromStdString(f.state.ProgramFolder));
        QVERIFY(!f.control<QCheckBox>("选择框1")->isChecked());
        QVERIFY(!f.control<QCheckBox>("选择框2")->isChecked());

        // A second launch brings the same window forward.
        f.program->commands()[CommandId::OpenImageConverter]();
        int windows = 0;
        // Counts every top-level converter window, so a second window would show up even though
        // window() still returns the first.
        for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<ImageConverterWindow*>(top) ? 1 : 0;
        QCOMPARE(windows, 1);
        QCOMPARE(f.window(), w);
    }

    void dropsGoToTheTop() {
        Fixture f;
        f.drop({"/p/earlier.png"});
        f.drop({"/p/first.jpg", "/p/second.bmp"});
        // Each file is put at the top in turn, so the last file of the latest drop comes first.
        QCOMPARE(f.paths(), (QStringList{"/p/second.bmp", "/p/first.jpg", "/p/earlier.png"}));
        // "待处理" is the state of a row that has not been converted yet.
        QCOMPARE(f.states(), (QStringList{"待处理", "待处理", "待处理"}));
        // AddDroppedPath takes the paths as one string with CRLF between them and puts them at the
        // top the same way.
        f.window()->AddDroppedPath("/p/a.png\r\n/p/b.png");
        QCOMPARE(f.paths().mid(0, 2), (QStringList{"/p/b.png", "/p/a.png"}));
    }

    void anEmptyListShowsTheDropHint() {
        Fixture f;
        // The hint is found by an object name equal to its text.
        auto* hint = f.window()->findChild<QLabel*>(QStringLiteral("把文件拖到这里，或点「添加文件…」"));
        QVERIFY(hint);
        QVERIFY(hint->isVisible());
        f.drop({"/p/a.png"});
        QVERIFY(!hint->isVisible());
        // Removing all rows shows the hint again.
        f.click("按钮3");
        QVERIFY(hint->isVisible());
    }

    void addFileAndFolder() {
        Fixture f;
        // The first answer, nullopt, cancels the dialog; the second returns a path.
        f.dialogs.fileAnswers = {std::nullopt, f.work.file("one.gif")};
        f.click("按钮1");
        QVERIFY(f.paths().isEmpty());
        f.click("按钮1");
        QCOMPARE(f.paths(), (QStringList{f.file("one.gif")}));
        QCOMPARE(f.dialogs.fileRequests.size(), 2u);
        const FileRequest& asked = f.dialogs.fileRequests.back();
        QCOMPARE(asked.title, std::string("打开图像文件"));
        QVERIFY(!asked.save);
        QCOMPARE(asked.filter, std::string(ImageConverterWindow::kFileFilter));
        // The filter is a run of description and pattern pairs separated by "|".
        QVERIFY(asked.filter.starts_with("所有支持的图像文件|*.bmp;*.gif;*.jpg;*.jpeg;*.png;"));
        QVERIFY(asked.filter.ends_with("|PNM 文件|*.pnm;*.pgm;*.ppm"));

        for (const char* name : {"pics/b.gif", "pics/a.png", "pics/c.jpg", "pics/d.bmp", "pics/a.jpg", "pics/e.txt",
                                 "pics/sub/f.jpg"})
            f.work.write(name, "x");
        const std::string folder = f.work.file("pics");
        f.dialogs.folderAnswers = {folder};
        f.click("按钮2");
        QCOMPARE(f.dialogs.folderRequests.back().title, std::string("选择图片文件夹"));
        QCOMPARE(f.dialogs.folderRequests.back().startFolder, f.state.ProgramFolder);
        const QString base = QString::fromStdString(folder) + "/";
        // Only the five image files at the folder's top level are added: e.txt and sub/f.jpg are
        // not. They follow one.gif instead of going to the top, and the expected order puts .jpg
        // first, then .png, .bmp and .gif, with names in order within each extension.
        QCOMPARE(f.paths(), (QStringList{f.file("one.gif"), base + "a.jpg", base + "c.jpg", base + "a.png",
                                         base + "d.bmp", base + "b.gif"}));
        QCOMPARE(f.states().count(QStringLiteral("待处理")), 6);
        f.click("按钮2");  // cancelled
        // No folder answer is left, so the dialog counts as cancelled and the list keeps its six
        // rows.
        QCOMPARE(f.paths().size(), 6);
    }

    void removeSelectedAndAll() {
        Fixture f;
        // Each path goes to the top in turn, so the rows read a, b, c.
        f.window()->AddDroppedPath("/p/c\r\n/p/b\r\n/p/a");
        QTreeWidget* list = f.window()->fileList();
        list->clearSelection();
        f.click("按钮4");  // nothing selected: nothing removed
        QCOMPARE(f.paths(), (QStringList{"/p/a", "/p/b", "/p/c"}));
        // Row 1 is "/p/b".
        list->topLevelItem(1)->setSelected(true);
        f.click("按钮4");
        QCOMPARE(f.paths(), (QStringList{"/p/a", "/p/c"}));
        f.click("按钮3");
        QVERIFY(f.paths().isEmpty());
    }

    void targetFolderButton() {
        Fixture f;
        auto* target = f.control<QLineEdit>("编辑框3");
        // The second answer, nullopt, is a cancel, so the field keeps the first choice.
        f.dialogs.folderAnswers = {std::string("/chosen/out"), std::nullopt};
        f.click("按钮6");
        QCOMPARE(target->text(), QStringLiteral("/chosen/out"));
        QCOMPARE(target->accessibleDescription(), QStringLiteral("/chosen/out"));
        QCOMPARE(f.dialogs.folderRequests.back().title, std::string("请选择保存路径"));
        QCOMPARE(f.dialogs.folderRequests.back().startFolder, f.state.ProgramFolder);
        f.click("按钮6");
        QCOMPARE(target->text(), QStringLiteral("/chosen/out"));
    }

    void conversionRun() {
        Fixture f;
        // A 40 by 30 JPEG under an upper-case ".JPEG" name; broken.png holds plain text, and
        // bitmap has no extension at all.
        f.picture("photo.JPEG", 40, 30, FormatJpeg);
        f.work.write("broken.png", "not a picture");
        f.picture("bitmap", 8, 6, FormatBmp);
        // Writing out/.keep creates the out folder, since a target folder that does not exist
        // fails every row, as the last part of this test shows.
        f.work.write("out/.keep", "");
        f.window()->AddDroppedPath(f.work.file("bitmap") + "\r\n" + f.work.file("broken.png") + "\r\n" +
                                   f.work.file("photo.JPEG"));
        f.control<QLineEdit>("编辑框3")->setText(QString::fromStdString(f.work.file("out")));
        // Unit index 1 is "像素", so 64 and 32 are pixel sizes; format index 1 is ".GIF".
        f.control<QComboBox>("组合框1")->setCurrentIndex(1);
        f.control<QLineEdit>("编辑框1")->setText("64");
        f.control<QLineEdit>("编辑框2")->setText("32");
        f.control<QComboBox>("组合框3")->setCurrentIndex(1);
        f.click("按钮8");
        // The run goes on after click returns, so converting() is true and the button is disabled
        // until the run finishes.
        QVERIFY(f.window()->converting());
        QVERIFY(!f.control("按钮8")->isEnabled());
        f.click("按钮8");  // a second press while it runs starts nothing
        // QTRY_VERIFY keeps processing events and rechecks until the run ends or its timeout
        // passes.
        QTRY_VERIFY(!f.window()->converting());
        // broken.png was given in the middle, so it is the middle row whichever way the rows are
        // ordered.
        QCOMPARE(f.states(), (QStringList{"完毕", "失败", "完毕"}));
        QVERIFY(f.control("按钮8")->isEnabled());
        // The failed row carries its reason, and one box lists the failures.
        QVERIFY2(f.window()->fileList()->topLevelItem(1)->toolTip(1).startsWith(QStringLiteral("无法解码：")),
                 qPrintable(f.window()->fileList()->topLevelItem(1)->toolTip(1)));
        QCOMPARE(f.window()->fileList()->topLevelItem(0)->toolTip(1), QString());
        QCOMPARE(f.dialogs.messages.size(), std::size_t{1});
        // A single box lists every failure under one heading, one line each, as the path, a colon
        // and the reason.
        QVERIFY2(f.lastMessage().startsWith(QStringLiteral("以下文件转换失败：\r\n    %1：无法解码：").arg(f.file("broken.png"))),
                 qPrintable(f.lastMessage()));
        // Each output takes its source's base name and the new format's extension, so photo.JPEG
        // gives photo.gif and bitmap gives bitmap.gif. Both are resized to 64 by 32 whatever their
        // source size.
        for (const char* name : {"out/photo.gif", "out/bitmap.gif"}) {
            Image written;
            QVERIFY2(written.decode(f.work.file(name), FormatGif), name);
            QCOMPARE(written.width(), 64);
            QCOMPARE(written.height(), 32);
        }
        // A failed row writes no output file.
        QVERIFY(f.work.read("out/broken.gif").empty());

        // The default target, the program folder: the path holds "//" and the files land there.
        f.control<QLineEdit>("编辑框3")->setText(QString::fromStdString(f.state.ProgramFolder));
        // Unit index 0 is "%", so 50 halves the width: the 40-pixel photo comes out 20 pixels wide
        // as photo.png in the program folder.
        f.control<QComboBox>("组合框1")->setCurrentIndex(0);
        f.control<QLineEdit>("编辑框1")->setText("50");
        f.control<QComboBox>("组合框3")->setCurrentIndex(0);
        f.click("按钮8");
        QTRY_VERIFY(!f.window()->converting());
        Image half;
        QVERIFY(half.decode(f.folder.file("photo.png"), FormatPng));
        QCOMPARE(half.width(), 20);

        // A target folder that does not exist fails every row.
        f.control<QLineEdit>("编辑框3")->setText(QString::fromStdString(f.work.file("missing")));
        f.click("按钮8");
        QTRY_VERIFY(!f.window()->converting());
        // Every row fails, including the two that converted before.
        QCOMPARE(f.states(), (QStringList{"失败", "失败", "失败"}));
    }

    void hugePicturesFailWithTheReason() {
        Fixture f;
        // A TGA from test::hugeTga(65535, 65535); conversion refuses it because it is larger than
        // 16384 by 16384, and gives that as the reason.
        f.work.write("huge.tga", test::hugeTga(65535, 65535));
        f.work.write("out/.keep", "");
        f.window()->AddDroppedPath(f.work.file("huge.tga"));
        f.control<QLineEdit>("编辑框3")->setText(QString::fromStdString(f.work.file("out")));
        f.click("按钮8");
        QTRY_VERIFY(!f.window()->converting());
        QCOMPARE(f.states(), QStringList{"失败"});
        QCOMPARE(f.window()->fileList()->topLevelItem(0)->toolTip(0),
                 QStringLiteral("图片太大：65535×65535，最大 16384×16384"));
        // Each failure line ends in CRLF, so even a single failure leaves one at the end of the
        // message.
        QCOMPARE(f.lastMessage(), QStringLiteral("以下文件转换失败：\r\n    %1：图片太大：65535×65535，最大 16384×16384\r\n")
                                      .arg(f.file("huge.tga")));
    }

    void closingDuringARunStopsIt() {
        Fixture f;
        // Forty copies of a 1000 by 800 PNG make a run long enough to be closed partway through.
        f.picture("big.png", 1000, 800, FormatPng);
        f.work.write("out/.keep", "");
        QStringList names;
        for (int i = 0; i < 40; ++i) {
            const std::string name = "copy" + std::to_string(i) + ".png";
            f.work.write(name, f.work.read("big.png"));
            f.window()->AddDroppedPath(f.work.file(name));
        }
        f.control<QLineEdit>("编辑框3")->setText(QString::fromStdString(f.work.file("out")));
        f.click("按钮8");
        // Waits until at least one row is done, so the close lands in a run that is under way.
        QTRY_VERIFY(f.states().contains(QStringLiteral("完毕")));  // it runs, and the rows show it
        f.window()->close();
        // Delivering the deferred deletes destroys the closed window, after which imageConverter()
        // is null.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.window());
        int written = 0;
        for (int i = 0; i < 40; ++i) written += f.work.read("out/copy" + std::to_string(i) + ".png").empty() ? 0 : 1;
        QVERIFY(written >= 1);
        // At least one output exists but not all forty, so closing the window stopped the run
        // partway.
        QVERIFY(written < 40);
        QCoreApplication::processEvents();  // calls the workers queued for the window go with it
    }

    void theWorkstationsMessageLoopStopsWhileOpen() {
        test::ProgramFixture p;
        QVERIFY(p.w());
        MessageLoopSwitch* loop = p.w()->messageLoopTimer();
        loop->start(5);
        p.program->commands()[CommandId::OpenImageConverter]();
        QVERIFY(p.program->imageConverter());
        // While the converter is open the workstation's loop reads interval 0, its stopped state,
        // and after the window is destroyed it reads 5 again.
        QCOMPARE(loop->interval(), 0);
        p.program->imageConverter()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!p.program->imageConverter());
        QCOMPARE(loop->interval(), 5);
        // Without a workstation (toolbox mode) there is no loop to touch.
        Fixture toolbox("工具模式=1\r\n");
        QVERIFY(!toolbox.w());
        QVERIFY(toolbox.window());
    }
};

QTEST_MAIN(ImageConverterWindowTest)
#include "ImageConverterWindowTest.moc"
