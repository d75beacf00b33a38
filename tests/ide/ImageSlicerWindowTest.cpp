// The image slicer window: its controls, drops, the empty list, runs off the window's thread.
#include <QtTest>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>

#include "app/Program.h"
#include "kit/Kit.h"
#include "support/ControlPlaces.h"
#include "support/HugePictures.h"
#include "support/ProgramFixture.h"
#include "shared/Codec.h"
#include "shared/Files.h"
#include "tools/ImageSlicerWindow.h"

using namespace qmr;

namespace {

// Each test gets a fresh program with the slicer window already opened through its command, so
// every control lookup below goes through the window that command created. The `work` folder holds
// input pictures, while `exists` checks the program's own `folder`, where slices are written.
struct Fixture : test::ProgramFixture {
    test::TempProgramFolder work;  // the user's pictures

    explicit Fixture(const std::string& config = "") : ProgramFixture(config) {
        program->commands()[CommandId::OpenImageSlicer]();
    }
    // A test that closed the window has already had it deleted, and `imageSlicer()` then returns
    // null (see closingDuringARunStopsIt), so this delete does nothing in that case.
    ~Fixture() { delete program->imageSlicer(); }
    ImageSlicerWindow* window() const { return program->imageSlicer(); }
    template <typename T = QWidget>
    T* control(const char* name) const {
        // Controls are found by object name, and these names are the Chinese captions used by the
        // window, so a renamed control makes this return null rather than fail the lookup.
        return window()->findChild<T*>(QString::fromUtf8(name));
    }
    void click(const char* button) const { QTest::mouseClick(control<kit::KitButton>(button), Qt::LeftButton); }
    QStringList items() const {
        QStringList texts;
        for (int i = 0; i < window()->fileList()->count(); ++i) texts << window()->fileList()->item(i)->text();
        return texts;
    }
    QString output() const { return window()->outputBox()->toPlainText(); }
    // A PNG of `width` x `height` among the user's files.
    QString picture(const std::string& name, int width, int height) const {
        // Pictures are one solid colour; only their size matters for the slicing tests.
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(30, 140, 90));
        const QString path = QString::fromStdString(work.file(name));
        image.save(path, "PNG");
        return path;
    }
    void drop(const QStringList& paths) const {
        // The drag events go to the list's viewport, as a real drag would, with enter sent before
        // drop on the same stack-held mime data, which must outlive both sends.
        QWidget* target = window()->fileList()->viewport();
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
    }
    bool exists(const std::string& relative) const { return std::filesystem::exists(folder.file(relative)); }
};

}  // namespace

class ImageSlicerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    void controlsInTheirPlaces() {
        Fixture f;
        ImageSlicerWindow* w = f.window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("图片切割器 - Quillmoor beta 2"));
        QCOMPARE(w->width(), 420);
        QVERIFY(!w->captionButton(kit::kCaptionMaximise));
        QVERIFY(w->captionButton(kit::kCaptionClose));
        test::checkControlPlaces(w, {
            {"列表框", {16, 40, 388, 150}, nullptr},
            {"添加文件…", {16, 196, 100, 26}, "添加文件…"},
            {"添加文件夹…", {124, 196, 110, 26}, "添加文件夹…"},
        });
        // An early return stops geometry failures from cascading into checks that measure from the
        // misplaced controls.
        if (QTest::currentTestFailed()) return;
        // The output box holds eight lines; the size boxes and buttons follow it, all inside the window.
        const QRect output = f.control("输出框")->geometry();
        QCOMPARE(output.topLeft(), QPoint(16, 230));
        QCOMPARE(output.width(), 388);
        // `QRect::bottom()` is top + height - 1, so the row of size boxes starts 12 pixels under
        // the output box.
        const int row = output.bottom() + 11;
        test::checkControlPlaces(w, {
            {"标签1", {16, row + 3, 40, 16}, "切片宽"},  {"编辑框1", {56, row, 60, 20}, "400"},
            {"标签2", {130, row + 3, 42, 16}, "切片高"}, {"编辑框2", {172, row, 60, 20}, "300"},
            {"选择框1", {250, row + 2, 90, 16}, "保存模式2"}, {"按钮1", {16, row + 30, 80, 28}, "处理"},
            {"按钮2", {324, row + 30, 80, 28}, "清空"},  {"生成代码表", {110, row + 36, 110, 16}, "生成代码表"},
        });
        // The window height is the button row (row + 30) plus the 28-pixel buttons plus a 16-pixel
        // bottom margin.
        QCOMPARE(w->height(), row + 30 + 28 + 16);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!f.control<QCheckBox>("选择框1")->isChecked());
        QVERIFY(!f.control<QCheckBox>("生成代码表")->isChecked());
        QCOMPARE(f.window()->fileList()->count(), 0);
        QCOMPARE(f.output(), QString());

        // Once at a time: opening again brings back the same window.
        f.program->commands()[CommandId::OpenImageSlicer]();
        QCOMPARE(f.program->imageSlicer(), w);
    }

    void addFileAndFolderAppend() {
        Fixture f;
        f.drop({"/pics/dropped.png"});
        // The first answer cancels the dialog, and nothing is added; the second file goes to the
        // end of the list, unlike drops, which go to the top.
        f.dialogs.fileAnswers = {std::nullopt, f.work.file("one.png")};
        f.click("添加文件…");
        QCOMPARE(f.items(), (QStringList{"/pics/dropped.png"}));
        f.click("添加文件…");
        QCOMPARE(f.items(), (QStringList{"/pics/dropped.png", QString::fromStdString(f.work.file("one.png"))}));
        QCOMPARE(f.dialogs.fileRequests.back().title, std::string("打开图像文件"));
        QVERIFY(!f.dialogs.fileRequests.back().save);

        // A folder adds its pictures, not itself: a folder cannot be sliced.
        for (const char* name : {"pics/b.png", "pics/a.jpg", "pics/notes.txt", "pics/sub/c.png"}) f.work.write(name, "x");
        const QString folder = QString::fromStdString(f.work.file("pics"));
        f.dialogs.folderAnswers = {std::nullopt, folder.toStdString()};
        f.click("添加文件夹…");
        QCOMPARE(f.items().size(), 2);
        f.click("添加文件夹…");
        // Only the folder's own image files are added, sorted by name (a.jpg before b.png);
        // notes.txt and the picture in the subfolder `sub` are left out.
        QCOMPARE(f.items().mid(2), (QStringList{folder + "/a.jpg", folder + "/b.png"}));
        QCOMPARE(f.dialogs.folderRequests.back().title, std::string("选择图片文件夹"));
    }

    void anEmptyListShowsTheDropHint() {
        Fixture f;
        auto* hint = f.control<QLabel>("把文件拖到这里，或点「添加文件…」");
        QVERIFY(hint);
        // The hint's object name is its own text, which is how `control` finds it.
        QCOMPARE(hint->accessibleName(), hint->text());
        QVERIFY(hint->isVisible());
        f.drop({"/pics/a.png"});
        QVERIFY(!hint->isVisible());
        f.click("按钮2");
        QVERIFY(hint->isVisible());
    }

    void dropsGoToTheTopAndClearEmptiesBoth() {
        Fixture f;
        f.drop({"/pics/a.png", "/pics/b.png"});
        // Each dropped path is put at the top in turn, so a drop of a then b lists b first.
        QCOMPARE(f.items(), (QStringList{"/pics/b.png", "/pics/a.png"}));
        f.drop({"/more/c.jpg"});
        QCOMPARE(f.items(), (QStringList{"/more/c.jpg", "/pics/b.png", "/pics/a.png"}));
        // A string of paths separated by CRLF is split the same way, each path going to the top in
        // order.
        f.window()->AddDroppedPath("/x/1.png\r\n/x/2.png");
        QCOMPARE(f.items(), (QStringList{"/x/2.png", "/x/1.png", "/more/c.jpg", "/pics/b.png", "/pics/a.png"}));

        f.window()->outputBox()->setPlainText(QStringLiteral("earlier"));
        f.click("按钮2");
        QCOMPARE(f.window()->fileList()->count(), 0);
        QCOMPARE(f.output(), QString());
        // Clearing also empties the accessible description, which mirrors the output box (see
        // processWithAnEmptyListOnlySaysSo).
        QCOMPARE(f.window()->outputBox()->accessibleDescription(), QString());
    }

    void processWithAnEmptyListOnlySaysSo() {
        Fixture f;
        f.window()->outputBox()->setPlainText(QStringLiteral("earlier\n"));
        f.click("按钮1");
        // With nothing listed, the message is appended straight after the existing text with no
        // newline, and the old text is kept, unlike a real run, which empties the box first.
        QCOMPARE(f.output(), QStringLiteral("earlier\n请先加载需要处理的图像文件!"));
        f.click("按钮1");
        QCOMPARE(f.output(), QStringLiteral("earlier\n请先加载需要处理的图像文件!请先加载需要处理的图像文件!"));
        QCOMPARE(f.window()->outputBox()->accessibleDescription(), f.output());
        QVERIFY(!f.window()->running());
        // No run starts, so no output folder of any name is created.
        QVERIFY(!f.exists("earlier"));
    }

    void runReportsEachFileWhileTheWindowGoesOn() {
        Fixture f;
        f.work.write("broken.png", "not a picture");
        // Drops stack at the top, so the list reads small, broken, big, and the log shows they are
        // processed in that order.
        f.drop({f.picture("big.png", 1000, 700), QString::fromStdString(f.work.file("broken.png")),
                f.picture("small.png", 200, 100)});
        // Spaces around the width are accepted.
        f.control<QLineEdit>("编辑框1")->setText(QStringLiteral(" 400 "));
        f.control<QLineEdit>("编辑框2")->setText(QStringLiteral("300"));
        f.control<QCheckBox>("选择框1")->setChecked(true);
        f.window()->outputBox()->setPlainText(QStringLiteral("earlier"));
        QSignalSpy done(f.window(), &ImageSlicerWindow::slicingDone);

        f.click("按钮1");
        // The run goes on its own thread: the click returns with the box emptied and
        // "处理" off until the run is done.
        QVERIFY(f.window()->running());
        QVERIFY(!f.control("按钮1")->isEnabled());
        QVERIFY(!f.output().contains(QStringLiteral("earlier")));
        // `done` still ends at a count of 1, which shows this second click started no further run.
        f.click("按钮1");  // ignored while running
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        QVERIFY(f.control("按钮1")->isEnabled());
        QVERIFY(!f.window()->running());

        const QStringList lines = f.output().split(QLatin1Char('\n'));
        // The log ends with a newline, so splitting gives an empty eleventh element.
        QCOMPARE(lines.size(), 11);  // the last line ends the text
        QCOMPARE(lines[0], QStringLiteral("开始对 small 进行解码..请稍后."));
        QCOMPARE(lines[1], QStringLiteral("文件处理出错.."));
        // The 200 x 100 picture is smaller than a 400 x 300 slice, so it is refused, and later
        // checks show no folder is made for it.
        QCOMPARE(lines[2], QStringLiteral("错误信息：切片宽度或高度大于原图尺寸.."));
        QCOMPARE(lines[3], QStringLiteral("开始对 broken 进行解码..请稍后."));
        QCOMPARE(lines[4], QStringLiteral("文件处理出错.."));
        QVERIFY2(lines[5].startsWith(QStringLiteral("错误信息：无法解码图像文件 %1：无法解码：")
                                         .arg(QString::fromStdString(f.work.file("broken.png")))),
                 qPrintable(lines[5]));
        QCOMPARE(lines[6], QStringLiteral("开始对 big 进行解码..请稍后."));
        // Rows and columns round up: 1000 / 400 gives 3 columns and 700 / 300 gives 3 rows.
        QCOMPARE(lines[7], QStringLiteral("宽：1000  高：700  行：3  列：3"));
        QCOMPARE(lines[8], QStringLiteral("切片保存在：%1").arg(QString::fromStdString(f.folder.file("big"))));
        QVERIFY2(QRegularExpression(QStringLiteral("^big 处理完毕..耗时：\\d+毫秒$")).match(lines[9]).hasMatch(),
                 qPrintable(lines[9]));
        QCOMPARE(lines[10], QString());
        QCOMPARE(f.window()->outputBox()->accessibleDescription(), f.output());

        // "保存模式2": row first.
        QVERIFY(f.exists("big/1_3.png"));
        QVERIFY(f.exists("big/3_1.png"));
        // The corner slice covers only 200 x 100 of the picture, yet the saved file still has the
        // full 400 x 300 slice size.
        QCOMPARE(QImage(QString::fromStdString(f.folder.file("big/3_3.png"))).size(), QSize(400, 300));
        QVERIFY(!f.exists("small"));
        QVERIFY(!f.exists("broken"));
    }

    void theCodeTableIsWrittenWhenChecked() {
        for (bool checked : {true, false}) {
            Fixture f;
            // A file name with a space and non-ASCII letters checks that both the slice folder and
            // the code table keep the name as it is.
            f.drop({f.picture("英雄 甲.png", 100, 70)});
            f.control<QLineEdit>("编辑框1")->setText(QStringLiteral("40"));
            f.control<QLineEdit>("编辑框2")->setText(QStringLiteral("30"));
            f.control<QCheckBox>("生成代码表")->setChecked(checked);
            QSignalSpy done(f.window(), &ImageSlicerWindow::slicingDone);
            f.click("按钮1");
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
            QVERIFY(f.exists("英雄 甲/3_3.png"));
            QCOMPARE(f.exists("英雄 甲/英雄 甲_切片.lua"), checked);
            QCOMPARE(f.output().contains(QStringLiteral("代码表保存在：")), checked);
            if (!checked) continue;
            const std::optional<std::string> bytes = readFileBytes(f.folder.file("英雄 甲/英雄 甲_切片.lua"));
            QVERIFY(bytes);
            // The code table is written as GBK, so it is decoded before searching it as UTF-8.
            const std::string text = gbkToUtf8(*bytes);
            // For 100 x 70 cut at 40 x 30, slice 3_3 starts at x = 2 x 40 = 80 and y = 2 x 30 =
            // 60, and the table records the remainder 100 - 80 = 20 by 70 - 60 = 10 as its size.
            QVERIFY2(text.find("{ 文件 = \"3_3.png\", 行 = 3, 列 = 3, x = 80, y = 60, 宽 = 20, 高 = 10 }") !=
                         std::string::npos,
                     text.c_str());
        }
    }

    void theLogNamesEachFolderAndFollowsTheNewestLine() {
        Fixture f;
        QPlainTextEdit* box = f.window()->outputBox();
        // The box must be tall enough to show `kOutputLines` full lines in its font.
        QVERIFY(box->viewport()->height() >= ImageSlicerWindow::kOutputLines * box->fontMetrics().lineSpacing());
        QStringList pictures;
        // Four 64 x 64 pictures cut at 32 x 32 each log four lines, sixteen in all, twice the
        // eight the box shows.
        for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) pictures << f.picture(name, 64, 64);
        f.drop(pictures);
        f.control<QLineEdit>("编辑框1")->setText(QStringLiteral("32"));
        f.control<QLineEdit>("编辑框2")->setText(QStringLiteral("32"));
        QSignalSpy done(f.window(), &ImageSlicerWindow::slicingDone);
        f.click("按钮1");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        for (const char* name : {"a", "b", "c", "d"})
            QVERIFY2(f.output().contains(QStringLiteral("切片保存在：%1\n").arg(QString::fromStdString(f.folder.file(name)))),
                     qPrintable(f.output()));
        // Sixteen lines do not fit: the box shows the newest one.
        QVERIFY(box->verticalScrollBar()->maximum() > 0);
        QCOMPARE(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
    }

        void sizesThatAreNotWholeNumbersAreNamed() {
        Fixture f;
        f.drop({f.picture("pic.png", 100, 100)});
        const struct {
            const char* width;
            const char* height;
            const char* output;
        } cases[] = {
            {"1e3", "50", "错误信息：切片宽必须是大于0的整数，“1e3”不是.."},
            {"50", "12.5", "错误信息：切片高必须是大于0的整数，“12.5”不是.."},
            {"0", "50px", "错误信息：切片宽必须是大于0的整数，“0”不是..\n错误信息：切片高必须是大于0的整数，“50px”不是.."},
        };
        for (const auto& c : cases) {
            f.control<QLineEdit>("编辑框1")->setText(QString::fromUtf8(c.width));
            f.control<QLineEdit>("编辑框2")->setText(QString::fromUtf8(c.height));
            f.click("按钮1");
            QVERIFY(!f.window()->running());
            // Each invalid run replaces the box's text with just its error lines, so earlier cases
            // leave nothing behind; when both sizes are bad, both are named, width first.
            QCOMPARE(f.output(), QString::fromUtf8(c.output) + QLatin1Char('\n'));
            QVERIFY(!f.exists("pic"));
        }
    }

    void hugePicturesAreRefusedAndNamed() {
        Fixture f;
        f.work.write("huge.tga", test::hugeTga(65535, 65535));
        f.drop({QString::fromStdString(f.work.file("huge.tga"))});
        QSignalSpy done(f.window(), &ImageSlicerWindow::slicingDone);
        f.click("按钮1");
        QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 30000);
        // `value` returns an empty string for a missing line, so a shorter log fails the
        // comparison instead of indexing out of range; the third line is the error detail after
        // the start line and the error heading.
        QCOMPARE(f.output().split(QLatin1Char('\n')).value(2),
                 QStringLiteral("错误信息：无法解码图像文件 %1：图片太大：65535×65535，最大 16384×16384..")
                     .arg(QString::fromStdString(f.work.file("huge.tga"))));
        QVERIFY(!f.exists("huge"));
    }

    void closingDuringARunStopsIt() {
        Fixture f;
        QStringList pictures;
        // 1600 / 16 = 100 columns and 1200 / 16 = 75 rows give the 7,500 tiles per picture noted
        // below.
        for (int i = 0; i < 6; ++i) pictures << f.picture("p" + std::to_string(i) + ".png", 1600, 1200);
        f.drop(pictures);  // p5 at the top, p0 last
        f.control<QLineEdit>("编辑框1")->setText(QStringLiteral("16"));
        f.control<QLineEdit>("编辑框2")->setText(QStringLiteral("16"));
        f.click("按钮1");
        QVERIFY(f.window()->running());
        f.window()->close();
        // Closing deletes the window later, so posted deferred deletions are run here before
        // checking that the program's pointer has been cleared.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.program->imageSlicer());
        // 7,500 tiles a picture: the run stopped long before the last one was reached.
        QVERIFY(!f.exists("p0"));
    }

    void messageLoopStopsWhileOpen() {
        for (bool runningBefore : {true, false}) {
            test::ProgramFixture p;
            QVERIFY(p.w());
            MessageLoopSwitch* loop = p.w()->messageLoopTimer();
            // The timer is either running at 5 or stopped; in both cases opening the slicer sets
            // its interval to 0, and closing it leaves the interval at 5.
            runningBefore ? loop->start(5) : loop->stop();
            p.program->commands()[CommandId::OpenImageSlicer]();
            QVERIFY(p.program->imageSlicer());
            QCOMPARE(loop->interval(), 0);
            p.program->imageSlicer()->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QVERIFY(!p.program->imageSlicer());
            QCOMPARE(loop->interval(), 5);
        }
    }
};

QTEST_MAIN(ImageSlicerWindowTest)
#include "ImageSlicerWindowTest.moc"
