// The batch image format converter window.
#pragma once

#include <QPointer>

#include <stop_token>
#include <string>
#include <thread>

#include "kit/Kit.h"
#include "tools/ImageConverter.h"

class QTreeWidget;

namespace qmr {

struct ProgramConfig;
class DialogService;
class MessageLoopSwitch;

/// A tool window that converts a list of picture files into one format, resized and
/// flipped (tools/ImageConverter.h), into a target folder; each row shows its file's state.
/// The conversion runs on worker threads while the window stays usable. While it is open
/// the workstation's "消息循环" is stopped.
class ImageConverterWindow : public kit::KitWindow {
    Q_OBJECT
public:
    /// The file dialog's filter list, pairs of description and patterns.
    static const char* const kFileFilter;

    /// `messageLoop`, the workstation's "消息循环", may be nullptr (toolbox mode); it is stopped now and set to
    /// 5 ms again when this window goes, if it still exists then.
    ImageConverterWindow(const ProgramConfig& config, DialogService& dialogs, QWidget* owner, MessageLoopSwitch* messageLoop);
    /// Stops a conversion under way: rows not started are left, the files being written
    /// are finished before the window goes.
    ~ImageConverterWindow() override;

    /// "添加文件…": the chosen file appended as a row "待处理"; nothing when cancelled.
    void AddFile();
    /// "添加文件夹…": the folder's pictures (tools/ImageConverter.h `folderImages`) appended.
    void AddFolder();
    /// "移除选中": removes the selected row, if any.
    void RemoveSelected();
    /// "删除所有": removes every row.
    void RemoveAll();
    /// " ..": the chosen folder into "编辑框3"; cancelling leaves it as it was.
    void ChooseTargetFolder();
    /// A dropped path: each piece of it between "\r\n" becomes the first row, "待处理".
    void AddDroppedPath(const std::string& path);
    /// "转换": converts every row with the settings the controls show now, off this thread;
    /// the rows' states change as the files are done. A failed row carries its reason as
    /// its tool tip, and once the run is done one message box lists the failed files with
    /// their reasons. Nothing while a conversion runs.
    void ConvertImages();

    QTreeWidget* fileList() const { return list_; }
    /// True from "转换" until the last row has its final state.
    bool converting() const { return converting_; }

private:
    void addRow(const QString& path, bool atTop);
    void showState(quint64 rowId, ConvertState state, const QString& reason);
    void finishRun();
    ConvertSettings settingsShown() const;

    const ProgramConfig& config_;
    DialogService& dialogs_;
    // The workstation's switch itself: it goes before the workstation's other children.
    QPointer<MessageLoopSwitch> pump_;
    QTreeWidget* list_ = nullptr;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* target_ = nullptr;
    QComboBox* sizeMode_ = nullptr;
    QComboBox* format_ = nullptr;
    kit::KitCheckBox* flip_ = nullptr;
    kit::KitCheckBox* mirror_ = nullptr;
    kit::KitButton* start_ = nullptr;
    quint64 nextRowId_ = 0;
    bool converting_ = false;

    std::jthread run_;  // last member: stopped and joined before the rest goes
};

}  // namespace qmr
