// The image slicer window.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include <QPointer>

#include "kit/Kit.h"

class QListWidget;
class QPlainTextEdit;

namespace qmr {

class DialogService;
class MessageLoopSwitch;

/// A tool window that cuts each listed image into tiles of the typed size
/// (tools/ImageSlicer.h), reporting in its output box while the window stays usable.
/// Images come by dropping them on the list or through "添加文件…" and "添加文件夹…".
/// While it is open the workstation's "消息循环" is stopped.
class ImageSlicerWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// `messageLoop`, the workstation's "消息循环", may be nullptr (toolbox mode); it is stopped now and set to
    /// 5 ms again when this window goes, if it still exists then. Tile folders go into
    /// `programFolder`, or beside each picture when it cannot be written.
    ImageSlicerWindow(DialogService& dialogs, QWidget* owner, MessageLoopSwitch* messageLoop, std::string programFolder);
    /// Stops a run under way after the steps it is in and waits for them.
    ~ImageSlicerWindow() override;

    /// A dropped path: each piece of it between "\r\n" becomes the first item of the list.
    void AddDroppedPath(const std::string& path);
    /// "添加文件…": the chosen picture appended to the list; nothing when cancelled.
    void AddFile();
    /// "添加文件夹…": the folder's pictures (tools/ImageConverter.h `folderImages`) appended.
    void AddFolder();
    /// "清空": empties the list and the output box.
    void ClearAll();
    /// "处理": with an empty list appends "请先加载需要处理的图像文件!" to the output box;
    /// otherwise empties the output box and, when a tile size box does not hold a whole
    /// number above 0, only names it there; else slices the listed files on a thread of its
    /// own, each output line appearing as it is made; with "生成代码表" checked each image's
    /// tiles get their code table too. Nothing while a run is under way.
    void StartSlicing();

    /// The output box shows at least this many lines.
    static constexpr int kOutputLines = 8;

    /// True from "处理" until the run's last line is shown.
    bool running() const { return worker_.joinable(); }
    QListWidget* fileList() const { return list_; }
    QPlainTextEdit* outputBox() const { return output_; }

signals:
    /// A run has ended and "处理" is enabled again.
    void slicingDone();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void appendOutput(const QString& text);
    void runEnded();

    // The workstation's switch itself: it goes before the workstation's other children.
    QPointer<MessageLoopSwitch> pump_;
    DialogService& dialogs_;
    std::string programFolder_;
    QListWidget* list_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QLineEdit* tileWidth_ = nullptr;
    QLineEdit* tileHeight_ = nullptr;
    kit::KitCheckBox* rowFirst_ = nullptr;
    kit::KitCheckBox* writeTable_ = nullptr;
    kit::KitButton* process_ = nullptr;
    std::atomic<bool> cancel_ = false;
    std::thread worker_;
};

}  // namespace qmr
