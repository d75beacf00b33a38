// The library viewer: its controls, the library it shows, command help, closing and drops.
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QtTest>

#include "library/LibraryFormat.h"
#include "library/LibraryTree.h"
#include "support/ProgramFixture.h"

using namespace qmr;

namespace {

// The header's remark holds a literal backslash-n, since "\\n" in C++ gives two characters. The
// viewer shows it as a line break, as kGraphicsInfo expects. The parameter "I长" tests a type
// letter in upper case.
const char* const kGraphics =
    "--&图形库&2.0&作者：甲\\n网站：乙\n"
    "--*1*窗口*创建*i宽,i高*b成功*新建窗口\n"
    "--*1*窗口*关闭*n*n*\n"
    "--*0*绘制*画线*I长,s名○*t点*\n"
    "--*2*PI*3.14\n";

/// A program in toolbox mode whose "lib" folder holds two libraries, with the viewer open.
struct Fixture : test::ProgramFixture {
    LibraryViewer* v = nullptr;
    // This ini text puts the program in toolbox mode; the command then opens the viewer, and the
    // pointer is kept for every check.
    Fixture() : ProgramFixture("工具模式=1\r\n") {
        folder.write("lib/图形.qlb", MakeLibraryBytes(kGraphics));
        folder.write("lib/声音.qlb", MakeLibraryBytes("--&声音库&1&\n--*0*声音*播放*s*n*\n"));
        program->commands()[CommandId::OpenLibraryViewer]();
        v = program->libraryViewer();
    }
    std::string lib(const char* name) const { return folder.file(std::string("lib/") + name); }
    QString info() const { return v->infoBox()->toPlainText(); }
    QTreeWidgetItem* top() const { return v->tree()->topLevelItem(0); }
    // Buttons are found by object name, which here equals their caption.
    kit::KitButton* button(const char* text) const { return v->findChild<kit::KitButton*>(QString::fromUtf8(text)); }
    void select(QTreeWidgetItem* item) const { v->tree()->setCurrentItem(item); }
    /// Drops `urls` on the tree as a file manager would.
    void drop(const QList<QUrl>& urls) const {
        QMimeData data;
        data.setUrls(urls);
        QWidget* target = v->tree()->viewport();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
};

QStringList childTexts(QTreeWidgetItem* item) {
    QStringList texts;
    for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
    return texts;
}

// The image index the trees store under Qt::UserRole + 2.
int imageOf(QTreeWidgetItem* item) { return item->data(0, Qt::UserRole + 2).toInt(); }

// The remark's backslash-n became a real line break, splitting 作者 and 网站 onto their own lines.
const QString kGraphicsInfo = QStringLiteral("库名：图形库\n版本：2.0\n备注：\n作者：甲\n网站：乙\n");

}  // namespace

class LibraryViewerTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { kit::setEffectsEnabled(false); }

    // Geometry, title and accessible name are pinned exactly. The hint label has no object name,
    // so it is found by its text among all KitLabels.
    void controlsInTheirPlaces() {
        Fixture f;
        QVERIFY(f.v);
        QVERIFY(f.v->isVisible());
        QCOMPARE(f.v->windowTitle(), QStringLiteral("支持库查看器 - Quillmoor beta 2"));
        QCOMPARE(f.v->size(), QSize(568, 440));
        QCOMPARE(f.v->tree()->geometry(), QRect(16, 67, 208, 352));
        QCOMPARE(f.v->tree()->accessibleName(), QStringLiteral("支持库框"));
        QCOMPARE(f.v->infoBox()->geometry(), QRect(232, 67, 322, 352));
        QVERIFY(f.info().isEmpty());
        QCOMPARE(f.button("打开支持库")->geometry(), QRect(16, 35, 78, 24));
        QCOMPARE(f.button("关闭支持库")->geometry(), QRect(100, 35, 78, 24));
        const QString hint = QStringLiteral("Ps：可直接拖动Qlb文件到左边的查看框，但一次只能查看一个文件。");
        kit::KitLabel* label = nullptr;
        for (kit::KitLabel* l : f.v->findChildren<kit::KitLabel*>())
            if (l->text() == hint) label = l;
        QVERIFY(label);
        QCOMPARE(label->geometry(), QRect(184, 35, 430, 24));
        QCOMPARE(f.v->tree()->topLevelItemCount(), 0);
    }

    void showsTheLibraryWithItsRemarkOnLines() {
        // Toolbox mode leaves the shared patterns to the viewer.
        Fixture f;
        f.v->ShowLibrary(f.lib("图形.qlb"));
        QCOMPARE(f.info(), kGraphicsInfo);
        QCOMPARE(f.v->infoBox()->accessibleDescription(), kGraphicsInfo);
        QCOMPARE(f.v->tree()->topLevelItemCount(), 1);
        QTreeWidgetItem* lib = f.top();
        QCOMPARE(lib->text(0), QStringLiteral("图形库"));
        QCOMPARE(childTexts(lib), (QStringList{"数据类型", "绘制", "公开常量"}));
        QTreeWidgetItem* window = lib->child(0)->child(0);
        QCOMPARE(window->text(0), QStringLiteral("窗口"));
        QCOMPARE(childTexts(window), (QStringList{"创建", "关闭"}));
        // Class members show image 7 here; the rest as in the workstation's tree.
        QCOMPARE(imageOf(window), int(kImageClass));
        QCOMPARE(imageOf(window->child(0)), int(kImageConstant));
        QCOMPARE(imageOf(lib->child(1)->child(0)), int(kImageMethod));
        QCOMPARE(childTexts(lib->child(2)), QStringList{"PI"});
    }

    // Type letters become bracketed names: i for 数值型, s for 文本型, b for 逻辑型, t for 数组型. A trailing
    // ○ adds [可空]. Parameters each take their own line, with blank lines between sections.
    void commandHelpPutsEachParameterOnItsLine() {
        Fixture f;
        f.v->ShowLibrary(f.lib("图形.qlb"));
        QTreeWidgetItem* lib = f.top();
        f.select(lib->child(0)->child(0)->child(0));
        const QString create = QStringLiteral(
            "命令名：创建\n\n参  数：\n[数值型] 宽\n[数值型] 高\n\n返回值：[逻辑型]成功\n\n备  注：新建窗口\n");
        QCOMPARE(f.info(), create);
        // Letters are matched with their case: the upper-case I stays.
        f.select(lib->child(1)->child(0));
        QCOMPARE(f.info(), QStringLiteral(
            "命令名：画线\n\n参  数：\nI长\n[文本型] 名 [可空] \n\n返回值：[数组型] 点\n\n备  注：\n"));
        // Items that are not commands leave the box as it was.
        f.select(lib->child(0)->child(0)->child(0));
        for (QTreeWidgetItem* item : {lib, lib->child(0), lib->child(0)->child(0), lib->child(1), lib->child(2),
                                      lib->child(2)->child(0)}) {
            f.select(item);
            QCOMPARE(f.info(), create);
        }
    }

    void aSecondLibraryWaitsUntilTheFirstIsClosed() {
        Fixture f;
        // One queued answer per click. The second click still asks, and its 声音 answer is dropped
        // while 图形库 stays. The nullopt answer cancels the third dialog, and the fourth shows 声音.
        f.dialogs.fileAnswers = {f.lib("图形.qlb"), f.lib("声音.qlb"), std::nullopt, f.lib("声音.qlb")};
        QTest::mouseClick(f.button("打开支持库"), Qt::LeftButton);
        QCOMPARE(f.dialogs.fileRequests.size(), size_t(1));
        const FileRequest& asked = f.dialogs.fileRequests[0];
        QVERIFY(!asked.save);
        QCOMPARE(asked.title, std::string("请选择符合QMR标准的qlb文件"));
        QCOMPARE(asked.filter, std::string("支持库文件(*.qlb)|*.qlb|"));
        QCOMPARE(asked.folder, f.state.ProgramFolder + "lib");
        QCOMPARE(f.top()->text(0), QStringLiteral("图形库"));

        QTest::mouseClick(f.button("打开支持库"), Qt::LeftButton);
        QCOMPARE(f.v->tree()->topLevelItemCount(), 1);
        QCOMPARE(f.top()->text(0), QStringLiteral("图形库"));
        QCOMPARE(f.info(), kGraphicsInfo);

        QTest::mouseClick(f.button("关闭支持库"), Qt::LeftButton);
        QCOMPARE(f.v->tree()->topLevelItemCount(), 0);
        QVERIFY(f.info().isEmpty());
        // Closing empties both the tree and the viewer's held library record.
        QVERIFY(f.v->library().name.empty());
        // Cancelling the dialog shows nothing.
        QTest::mouseClick(f.button("打开支持库"), Qt::LeftButton);
        QCOMPARE(f.v->tree()->topLevelItemCount(), 0);
        QTest::mouseClick(f.button("打开支持库"), Qt::LeftButton);
        QCOMPARE(f.top()->text(0), QStringLiteral("声音库"));
        QVERIFY(f.dialogs.messages.empty());
    }

    void anUnreadableFileShowsAnEmptyLibrary() {
        Fixture f;
        f.folder.write("lib/坏.qlb", "not a library");
        // A file with bad content and one that does not exist both give the same empty library,
        // without any message box. The library is closed after each so the next path can be shown.
        for (const std::string& path : {f.lib("坏.qlb"), f.lib("无.qlb")}) {
            f.v->ShowLibrary(path);
            QCOMPARE(f.v->tree()->topLevelItemCount(), 1);
            QCOMPARE(f.top()->text(0), QString());
            QCOMPARE(childTexts(f.top()), (QStringList{"数据类型", "公开常量"}));
            QCOMPARE(f.info(), QStringLiteral("库名：\n版本：\n备注：\n\n"));
            QVERIFY(f.dialogs.messages.empty());
            f.v->CloseViewedLibrary();
        }
    }

    void droppedFilesShowTheFirst() {
        Fixture f;
        // A non-local URL is ignored. From two local files only the first is shown, and a drop
        // while one is shown leaves it in place.
        f.drop({QUrl(QStringLiteral("https://example.org/a.qlb"))});
        QCOMPARE(f.v->tree()->topLevelItemCount(), 0);
        f.drop({QUrl::fromLocalFile(QString::fromStdString(f.lib("声音.qlb"))),
                QUrl::fromLocalFile(QString::fromStdString(f.lib("图形.qlb")))});
        QCOMPARE(f.v->tree()->topLevelItemCount(), 1);
        QCOMPARE(f.top()->text(0), QStringLiteral("声音库"));
        f.drop({QUrl::fromLocalFile(QString::fromStdString(f.lib("图形.qlb")))});
        QCOMPARE(f.top()->text(0), QStringLiteral("声音库"));
    }

    void theWorkstationsToolMenuOpensTheSameViewer() {
        test::ProgramFixture f;
        f.folder.write("lib/图形.qlb", MakeLibraryBytes(kGraphics));
        QMenu* tools = f.w()->menu(4);
        // Emitted by hand so the menu updates its actions' enabled states as it would before
        // opening.
        emit tools->aboutToShow();
        QAction* viewer = tools->actions().at(0);
        QVERIFY(viewer->isEnabled());
        QVERIFY(!tools->actions().at(5)->isEnabled());  // "粒子编辑器": not installed here
        viewer->trigger();
        LibraryViewer* v = f.program->libraryViewer();
        QVERIFY(v);
        v->ShowLibrary(f.folder.file("lib/图形.qlb"));
        // A second trigger returns the same viewer, still showing the library loaded into it.
        viewer->trigger();
        QCOMPARE(f.program->libraryViewer(), v);
        QCOMPARE(v->tree()->topLevelItem(0)->text(0), QStringLiteral("图形库"));
        // Apart from any project: the workstation's own tree is untouched.
        QCOMPARE(f.w()->libraryTree()->topLevelItemCount(), 0);
    }
};

QTEST_MAIN(LibraryViewerTest)
#include "LibraryViewerTest.moc"
