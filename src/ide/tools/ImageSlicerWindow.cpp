// The image slicer window.
#include "tools/ImageSlicerWindow.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QPlainTextEdit>

#include "app/Workstation.h"
#include "kit/FileDrops.h"
#include "tools/ImageSlicer.h"

namespace qmr {

ImageSlicerWindow::ImageSlicerWindow(QWidget* owner, Workstation* workstation, std::string programFolder)
    : KitWindow(owner, QStringLiteral("图片切割器 - Quillmoor beta 2"), std::nullopt, 330, 380, false),
      programFolder_(std::move(programFolder)) {
    kit::nameControl(this, QStringLiteral("图片切割器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard);
    if (workstation) {
        pump_ = workstation->messageLoopTimer();
        pump_->stop();
    }

    list_ = new QListWidget(this);
    list_->setGeometry(16, 40, 296, 192);
    kit::nameControl(list_, QStringLiteral("列表框"));
    kit::AcceptDroppedFiles(list_, [this](const std::string& path) { AddDroppedPath(path); });

    output_ = new QPlainTextEdit(this);
    output_->setGeometry(16, 238, 296, 63);
    output_->setReadOnly(true);
    kit::nameControl(output_, QStringLiteral("输出框"));

    kit::nameControl(kit::createLabel(this, 16, 311, 40, 16, QStringLiteral("切片宽")), QStringLiteral("标签1"));
    tileWidth_ = kit::createEdit(this, 56, 308, 60, 20, QStringLiteral("400"));
    kit::nameControl(tileWidth_, QStringLiteral("编辑框1"));
    kit::nameControl(kit::createLabel(this, 125, 309, 42, 16, QStringLiteral("切片高")), QStringLiteral("标签2"));
    tileHeight_ = kit::createEdit(this, 167, 306, 60, 20, QStringLiteral("300"));
    kit::nameControl(tileHeight_, QStringLiteral("编辑框2"));
    rowFirst_ = kit::createCheckBox(this, 239, 308, 77, 16, QStringLiteral("保存模式2"));
    kit::nameControl(rowFirst_, QStringLiteral("选择框1"));

    process_ = kit::createButton(this, 16, 334, 80, 28, QStringLiteral("处理"));
    kit::nameControl(process_, QStringLiteral("按钮1"));
    process_->BindEvent(kit::kEventClick, [this] { StartSlicing(); });
    kit::KitButton* clear = kit::createButton(this, 235, 333, 75, 28, QStringLiteral("清空"));
    kit::nameControl(clear, QStringLiteral("按钮2"));
    clear->BindEvent(kit::kEventClick, [this] { ClearAll(); });
}

ImageSlicerWindow::~ImageSlicerWindow() {
    cancel_ = true;
    // The lines it still sends are dropped with this window's pending events.
    if (worker_.joinable()) worker_.join();
    if (pump_) pump_->start(5);
}

void ImageSlicerWindow::closeEvent(QCloseEvent* event) {
    // Stop at once; the window's end waits only for the steps under way.
    cancel_ = true;
    KitWindow::closeEvent(event);
}

void ImageSlicerWindow::AddDroppedPath(const std::string& path) {
    for (const QString& piece : QString::fromStdString(path).split(QStringLiteral("\r\n"))) list_->insertItem(0, piece);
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
    output_->setTextCursor(end);
    output_->ensureCursorVisible();
    output_->setAccessibleDescription(output_->toPlainText());
}

void ImageSlicerWindow::StartSlicing() {
    if (running()) return;
    if (list_->count() == 0) {
        appendOutput(QStringLiteral("请先加载需要处理的图像文件!"));
        return;
    }
    output_->clear();
    output_->setAccessibleDescription(QString());
    const std::string width = tileWidth_->text().toStdString();
    const std::string height = tileHeight_->text().toStdString();
    const std::string refused = tileSizeError("切片宽", width) + tileSizeError("切片高", height);
    if (!refused.empty()) {
        appendOutput(QString::fromStdString(refused));
        return;
    }
    SliceRequest request;
    for (int i = 0; i < list_->count(); ++i) request.files.push_back(list_->item(i)->text().toStdString());
    request.tileWidth = *typedWholeNumber(width);
    request.tileHeight = *typedWholeNumber(height);
    // The mode as it is when the run starts names all its tiles: the run's files are read
    // at the start as well, so a click meanwhile changes the next run.
    request.rowFirst = rowFirst_->isChecked();
    request.programFolder = programFolder_;
    cancel_ = false;
    process_->setEnabled(false);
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
    worker_.join();
    process_->setEnabled(true);
    emit slicingDone();
}

}  // namespace qmr
