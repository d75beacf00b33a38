// The image slicer window.
#include "tools/ImageSlicerWindow.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScreen>
#include <QtMath>

#include <algorithm>

#include "app/ProgramVersion.h"
#include "kit/MessageLoopSwitch.h"
#include "kit/DialogService.h"
#include "kit/FileDrops.h"
#include "tools/ImageConverter.h"
#include "tools/ImageConverterWindow.h"
#include "tools/ImageSlicer.h"

namespace qmr {

// Builds the fixed-position controls top to bottom; the output box's height decides where the
// tile-size row and the buttons sit, and how tall the window finally is.
ImageSlicerWindow::ImageSlicerWindow(DialogService& dialogs, QWidget* owner, MessageLoopSwitch* messageLoop,
                                     std::string programFolder)
    : KitWindow(owner, QStringLiteral("图片切割器") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 420, 480, false),
      dialogs_(dialogs), programFolder_(std::move(programFolder)) {
    kit::nameControl(this, QStringLiteral("图片切割器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    if (messageLoop) {
        pump_ = messageLoop;
        pump_->stop();
    }

    list_ = new QListWidget(this);
    list_->setGeometry(16, 40, 388, 150);
    kit::nameControl(list_, QStringLiteral("列表框"));
    // Each dropped path goes through AddDroppedPath, so drops land at the top of the list while
    // the two add buttons append at the bottom.
    kit::AcceptDroppedFiles(list_, [this](const std::string& path) { AddDroppedPath(path); });
    kit::ShowHintWhileEmpty(list_, QString::fromUtf8(kit::kDropHint));
    kit::KitButton* addFile = kit::createButton(this, 16, 196, 100, 26, QStringLiteral("添加文件…"));
    addFile->BindEvent(kit::kEventClick, [this] { AddFile(); });
    kit::KitButton* addFolder = kit::createButton(this, 124, 196, 110, 26, QStringLiteral("添加文件夹…"));
    addFolder->BindEvent(kit::kEventClick, [this] { AddFolder(); });

    // The output box shows at least eight lines, so a file's folder line and its errors
    // stay in sight.
    output_ = new QPlainTextEdit(this);
    output_->setReadOnly(true);
    kit::nameControl(output_, QStringLiteral("输出框"));
    // With a frame width of 1 and a document margin of 4, margins is 2 × (1 + 4) = 10; at a line
    // spacing of 16 the eight lines need 138, so the 150 floor wins.
    const int margins = 2 * (output_->frameWidth() + qCeil(output_->document()->documentMargin()));
    const int outputHeight = std::max(150, kOutputLines * output_->fontMetrics().lineSpacing() + margins);
    output_->setGeometry(16, 230, 388, outputHeight);

    // With the 150 floor the tile-size row starts at y 390, and the resize below makes the window
    // 390 + 30 + 28 + 16 = 464 high.
    const int row = 230 + outputHeight + 10;
    kit::nameControl(kit::createLabel(this, 16, row + 3, 40, 16, QStringLiteral("切片宽")), QStringLiteral("标签1"));
    tileWidth_ = kit::createEdit(this, 56, row, 60, 20, QStringLiteral("400"));
    kit::nameControl(tileWidth_, QStringLiteral("编辑框1"));
    kit::nameControl(kit::createLabel(this, 130, row + 3, 42, 16, QStringLiteral("切片高")), QStringLiteral("标签2"));
    tileHeight_ = kit::createEdit(this, 172, row, 60, 20, QStringLiteral("300"));
    kit::nameControl(tileHeight_, QStringLiteral("编辑框2"));
    rowFirst_ = kit::createCheckBox(this, 250, row + 2, 90, 16, QStringLiteral("保存模式2"));
    kit::nameControl(rowFirst_, QStringLiteral("选择框1"));

    writeTable_ = kit::createCheckBox(this, 110, row + 36, 110, 16, QStringLiteral("生成代码表"));
    kit::nameControl(writeTable_, QStringLiteral("生成代码表"));
    writeTable_->setToolTip(QStringLiteral("在切片旁边另写一个脚本“名_切片.lua”，列出每个切片的文件名、行列和在原图中的位置，游戏用 require 取得"));

    process_ = kit::createButton(this, 16, row + 30, 80, 28, QStringLiteral("处理"));
    kit::nameControl(process_, QStringLiteral("按钮1"));
    process_->BindEvent(kit::kEventClick, [this] { StartSlicing(); });
    kit::KitButton* clear = kit::createButton(this, 324, row + 30, 80, 28, QStringLiteral("清空"));
    kit::nameControl(clear, QStringLiteral("按钮2"));
    clear->BindEvent(kit::kEventClick, [this] { ClearAll(); });
    resize(width(), row + 30 + 28 + 16);
    // Centres on the primary screen's usable area: a 1920-wide area and the 420-wide window give x
    // = area.x() + 750. With no primary screen the window keeps the place it was given.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
}

ImageSlicerWindow::~ImageSlicerWindow() {
    // SliceImages gets this flag's address, so raising it before the join lets a run end after its
    // current steps rather than after every file.
    cancel_ = true;
    // The lines it still sends are dropped with this window's pending events.
    if (worker_.joinable()) worker_.join();
    // The QPointer is null if the switch was destroyed first, and then nothing is restarted.
    if (pump_) pump_->start(5);
}

void ImageSlicerWindow::closeEvent(QCloseEvent* event) {
    // Stop at once; the window's end waits only for the steps under way.
    cancel_ = true;
    KitWindow::closeEvent(event);
}

void ImageSlicerWindow::AddDroppedPath(const std::string& path) {
    // Each piece is inserted at row 0, so "a\r\nb" ends with b above a, both above the earlier
    // items.
    for (const QString& piece : QString::fromStdString(path).split(QStringLiteral("\r\n"))) list_->insertItem(0, piece);
}

void ImageSlicerWindow::AddFile() {
    FileRequest request;
    request.owner = this;
    request.title = "打开图像文件";
    request.filter = ImageConverterWindow::kFileFilter;
    if (const std::optional<std::string> chosen = dialogs_.chooseFile(request))
        list_->addItem(QString::fromStdString(*chosen));
}

void ImageSlicerWindow::AddFolder() {
    const std::optional<std::string> chosen = dialogs_.chooseFolder({this, "选择图片文件夹", programFolder_});
    if (!chosen) return;
    for (const std::string& path : folderImages(*chosen)) list_->addItem(QString::fromStdString(path));
}

void ImageSlicerWindow::ClearAll() {
    list_->clear();
    output_->clear();
    output_->setAccessibleDescription(QString());
}

void ImageSlicerWindow::appendOutput(const QString& text) {
    QTextCursor end = output_->textCursor();
    end.movePosition(QTextCursor::End);
    // The box holds plain line feeds; the lines are made with CR LF.
    end.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Moving the widget's own cursor to the end and scrolling keeps the newest line in view even
    // after the user clicked elsewhere in the box.
    output_->setTextCursor(end);
    output_->ensureCursorVisible();
    output_->setAccessibleDescription(output_->toPlainText());
}

void ImageSlicerWindow::StartSlicing() {
    // running() is true from the thread's start until runEnded joins it, so a click during a run
    // does nothing.
    if (running()) return;
    if (list_->count() == 0) {
        appendOutput(QStringLiteral("请先加载需要处理的图像文件!"));
        return;
    }
    output_->clear();
    output_->setAccessibleDescription(QString());
    const std::string width = tileWidth_->text().toStdString();
    const std::string height = tileHeight_->text().toStdString();
    // An empty string means the text was accepted; joining the two lets both boxes' complaints
    // appear together.
    const std::string refused = tileSizeError("切片宽", width) + tileSizeError("切片高", height);
    if (!refused.empty()) {
        appendOutput(QString::fromStdString(refused));
        return;
    }
    SliceRequest request;
    for (int i = 0; i < list_->count(); ++i) request.files.push_back(list_->item(i)->text().toStdString());
    // Dereferenced only after both texts passed tileSizeError above.
    request.tileWidth = *typedWholeNumber(width);
    request.tileHeight = *typedWholeNumber(height);
    // The mode as it is when the run starts names all its tiles: the run's files are read
    // at the start as well, so a click meanwhile changes the next run.
    request.rowFirst = rowFirst_->isChecked();
    request.writeTable = writeTable_->isChecked();
    request.programFolder = programFolder_;
    // closeEvent raises this flag, so a window closed and shown again would otherwise cancel its
    // new run at once.
    cancel_ = false;
    process_->setEnabled(false);
    // The request is moved into the thread, so the run never reads the list or controls again;
    // output lines and the end are posted back with Qt::QueuedConnection because the widgets
    // belong to the GUI thread.
    worker_ = std::thread([this, request = std::move(request)] {
        SliceImages(
            request,
            [this](const std::string& text) {
                QMetaObject::invokeMethod(
                    this, [this, line = QString::fromStdString(text)] { appendOutput(line); }, Qt::QueuedConnection);
            },
            &cancel_);
        QMetaObject::invokeMethod(this, [this] { runEnded(); }, Qt::QueuedConnection);
    });
}

void ImageSlicerWindow::runEnded() {
    // The thread posts this call as its last act, so the join returns promptly; joining also makes
    // running() false before "处理" is enabled again.
    worker_.join();
    process_->setEnabled(true);
    emit slicingDone();
}

}  // namespace qmr
