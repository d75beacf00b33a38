// The batch image format converter window.
#include "tools/ImageConverterWindow.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>

#include <vector>

#include "app/ProgramConfig.h"
#include "app/ProgramVersion.h"
#include "kit/MessageLoopSwitch.h"
#include "kit/DialogService.h"
#include "kit/FileDrops.h"

namespace qmr {

namespace {

// Each row carries a number of its own, so that a state reaches its row even when rows
// were added or removed while the conversion ran.
constexpr int kRoleRowId = Qt::UserRole + 1;

// The title also becomes the group's control name.
QGroupBox* createGroup(QWidget* parent, int left, int top, int width, int height, const QString& title) {
    auto* group = new QGroupBox(title, parent);
    group->setGeometry(left, top, width, height);
    kit::nameControl(group, title);
    return group;
}

// The label's pointer is not kept: these captions never change after creation.
void createNamedLabel(QWidget* parent, QPoint at, int width, const QString& text, const QString& name) {
    kit::nameControl(kit::createLabel(parent, at.x(), at.y(), width, 18, text), name);
}

kit::KitButton* createNamedButton(QWidget* parent, QRect place, const QString& text, const QString& name) {
    kit::KitButton* button = kit::createButton(parent, place.x(), place.y(), place.width(), place.height(), text);
    kit::nameControl(button, name);
    return button;
}

QLineEdit* createNamedEdit(QWidget* parent, QRect place, const QString& text, const QString& name) {
    QLineEdit* edit = kit::createEdit(parent, place.x(), place.y(), place.width(), place.height(), text);
    kit::nameControl(edit, name);
    return edit;
}

}  // namespace

// Alternates a description and its ';'-separated patterns, every entry split by '|'; the first
// entry lists every supported extension at once. AddFile passes it to the file dialog.
const char* const ImageConverterWindow::kFileFilter =
    "所有支持的图像文件|*.bmp;*.gif;*.jpg;*.jpeg;*.png;*.ico;*.tif;*.tiff;*.tga;*.pcx;*.wbmp;*.wmf;*.emf;*.j2k;*.jp2;"
    "*.jbg;*.j2c;*.jpc;*.pgx;*.pnm;*.pgm;*.ppm;*.ras|BMP 文件|*.bmp|GIF 文件|*.gif|JPG 文件|*.jpg;*.jpeg|PNG "
    "文件|*.png|ICO CUR 文件|*.ico;*.cur|TIF 文件|*.tif;*.tiff|TGA 文件|*.tga|PCX 文件|*.pcx|WBMP 文件|*.wbmp|WMF "
    "EMF 文件|*.wmf;*.emf|J2K 文件|*.j2k;*.jp2|JP2 文件|*.j2k;*.jp2|JPC 文件|*.j2c;*.jpc|PGX 文件|*.pgx|RAS "
    "文件|*.ras|PNM 文件|*.pnm;*.pgm;*.ppm";

// A fixed 426 by 399 window; the message loop switch is stopped now and restarted by the
// destructor only if the QPointer still holds it.
ImageConverterWindow::ImageConverterWindow(const ProgramConfig& config, DialogService& dialogs, QWidget* owner,
                                           MessageLoopSwitch* messageLoop)
    : KitWindow(owner, QStringLiteral("批量 图片格式转换器") + QString::fromUtf8(kProductCaptionSuffix), std::nullopt, 426, 399, false),
      config_(config), dialogs_(dialogs) {
    kit::nameControl(this, QStringLiteral("批量 图片格式转换器"));
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard, 7, false);
    if (messageLoop) {
        pump_ = messageLoop;
        pump_->stop();
    }

    list_ = new QTreeWidget(this);
    list_->setGeometry(16, 40, 392, 160);
    kit::nameControl(list_, QStringLiteral("打包框"));
    // Column 0 holds the path and stretches, column 1 the state at a fixed 64 pixels; single
    // selection matches RemoveSelected deleting at most one row.
    list_->setColumnCount(2);
    list_->setHeaderLabels({QStringLiteral("文件"), QStringLiteral("状态")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->resizeSection(1, 64);
    kit::AcceptDroppedFiles(list_, [this](const std::string& path) { AddDroppedPath(path); });
    kit::ShowHintWhileEmpty(list_, QString::fromUtf8(kit::kDropHint));

    createNamedButton(this, {17, 208, 84, 24}, QStringLiteral("添加文件…"), QStringLiteral("按钮1"))
        ->BindEvent(kit::kEventClick, [this] { AddFile(); });
    createNamedButton(this, {123, 208, 84, 24}, QStringLiteral("添加文件夹…"), QStringLiteral("按钮2"))
        ->BindEvent(kit::kEventClick, [this] { AddFolder(); });
    createNamedButton(this, {226, 208, 84, 24}, QStringLiteral("移除选中"), QStringLiteral("按钮4"))
        ->BindEvent(kit::kEventClick, [this] { RemoveSelected(); });
    createNamedButton(this, {325, 208, 84, 24}, QStringLiteral("删除所有"), QStringLiteral("按钮3"))
        ->BindEvent(kit::kEventClick, [this] { RemoveAll(); });

    QGroupBox* adjust = createGroup(this, 18, 242, 390, 78, QStringLiteral("调整选项"));
    createNamedLabel(adjust, {8, 21}, 46, QStringLiteral("新宽度"), QStringLiteral("标签2"));
    // With the first size mode ("%") chosen, settingsShown sends byPercent true and the numbers
    // read from these two boxes.
    width_ = createNamedEdit(adjust, {54, 19, 50, 20}, QStringLiteral("100"), QStringLiteral("编辑框1"));
    createNamedLabel(adjust, {108, 20}, 44, QStringLiteral("新高度"), QStringLiteral("标签3"));
    height_ = createNamedEdit(adjust, {152, 18, 50, 20}, QStringLiteral("100"), QStringLiteral("编辑框2"));
    sizeMode_ = kit::createCombo(adjust, 205, 18, 54, 20);
    kit::nameControl(sizeMode_, QStringLiteral("组合框1"));
    sizeMode_->addItems({QStringLiteral("%"), QStringLiteral("像素")});
    sizeMode_->setCurrentIndex(0);
    createNamedLabel(adjust, {262, 20}, 53, QStringLiteral("输出格式"), QStringLiteral("标签5"));
    format_ = kit::createCombo(adjust, 315, 18, 65, 20);
    kit::nameControl(format_, QStringLiteral("组合框3"));
    // The first extension is the default, and settingsShown sends the chosen entry's text as the
    // extension.
    for (const char* extension : kOutputExtensions) format_->addItem(QString::fromUtf8(extension));
    format_->setCurrentIndex(0);
    flip_ = kit::createCheckBox(adjust, 11, 45, 72, 20, QStringLiteral("上下翻转"));
    kit::nameControl(flip_, QStringLiteral("选择框2"));
    mirror_ = kit::createCheckBox(adjust, 88, 45, 72, 20, QStringLiteral("左右翻转"));
    kit::nameControl(mirror_, QStringLiteral("选择框1"));
    start_ = createNamedButton(adjust, {308, 44, 70, 24}, QStringLiteral("转换"), QStringLiteral("按钮8"));
    start_->BindEvent(kit::kEventClick, [this] { ConvertImages(); });

    QGroupBox* save = createGroup(this, 18, 326, 390, 52, QStringLiteral("保存选项"));
    createNamedLabel(save, {10, 24}, 54, QStringLiteral("目标路径"), QStringLiteral("标签4"));
    // The target folder starts as the program folder, the same folder both folder dialogs open at.
    target_ = createNamedEdit(save, {64, 21, 262, 20}, QString::fromStdString(config_.ProgramFolder),
                              QStringLiteral("编辑框3"));
    target_->setAccessibleDescription(target_->text());
    createNamedButton(save, {339, 18, 40, 24}, QStringLiteral(" .."), QStringLiteral("按钮6"))
        ->BindEvent(kit::kEventClick, [this] { ChooseTargetFolder(); });
}

ImageConverterWindow::~ImageConverterWindow() {
    // Asks the run to stop through the stop_token ConvertImages receives, then waits for it, so
    // the worker, which uses this window, is done before members are destroyed.
    run_.request_stop();
    if (run_.joinable()) run_.join();
    if (pump_) pump_->start(5);
}

void ImageConverterWindow::addRow(const QString& path, bool atTop) {
    auto* item = new QTreeWidgetItem({path, QString::fromUtf8(convertStateText(ConvertState::Waiting))});
    // Ids start at 1 and only grow, so a removed row's id is never reused while its states may
    // still arrive.
    item->setData(0, kRoleRowId, ++nextRowId_);
    if (atTop)
        list_->insertTopLevelItem(0, item);
    else
        list_->addTopLevelItem(item);
}

void ImageConverterWindow::AddDroppedPath(const std::string& path) {
    // Each piece goes to index 0 in turn, so dropping "a\r\nb" puts b above a at the top; split
    // keeps empty pieces, so a trailing "\r\n" adds an empty row.
    for (const QString& piece : QString::fromStdString(path).split(QStringLiteral("\r\n"))) addRow(piece, true);
}

void ImageConverterWindow::AddFile() {
    FileRequest request;
    request.owner = this;
    request.title = "打开图像文件";
    request.filter = kFileFilter;
    // A cancelled dialog adds nothing; a chosen file goes to the bottom of the list.
    if (const std::optional<std::string> chosen = dialogs_.chooseFile(request))
        addRow(QString::fromStdString(*chosen), false);
}

void ImageConverterWindow::AddFolder() {
    const std::optional<std::string> chosen = dialogs_.chooseFolder({this, "选择图片文件夹", config_.ProgramFolder});
    if (!chosen) return;
    // Every path folderImages gives for the folder is appended in the order it gives them.
    for (const std::string& path : folderImages(*chosen)) addRow(QString::fromStdString(path), false);
}

void ImageConverterWindow::RemoveSelected() {
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Deleting the item takes it out of the tree; a running conversion's later state for it finds
    // no row.
    if (!selected.isEmpty()) delete selected.front();
}

void ImageConverterWindow::RemoveAll() { list_->clear(); }

void ImageConverterWindow::ChooseTargetFolder() {
    const std::optional<std::string> chosen = dialogs_.chooseFolder({this, "请选择保存路径", config_.ProgramFolder});
    if (!chosen) return;
    target_->setText(QString::fromStdString(*chosen));
    target_->setAccessibleDescription(target_->text());
}

// Read on the window's thread when a run starts and copied into the worker, so edits made during
// the run do not reach it.
ConvertSettings ImageConverterWindow::settingsShown() const {
    ConvertSettings settings;
    settings.byPercent = sizeMode_->currentIndex() == 0;
    settings.width = numberInText(width_->text().toStdString());
    settings.height = numberInText(height_->text().toStdString());
    settings.extension = format_->currentText().toStdString();
    settings.mirror = mirror_->isChecked();
    settings.flip = flip_->isChecked();
    settings.targetFolder = target_->text().toStdString();
    return settings;
}

void ImageConverterWindow::ConvertImages() {
    // Together with the disabled button this keeps one run at a time; finishRun clears it.
    if (converting_) return;
    std::vector<std::string> sources;
    std::vector<quint64> rowIds;
    // Sources and ids are taken by list position, so the worker's row index i maps back to the row
    // through rowIds[i].
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        sources.push_back(item->text(0).toStdString());
        rowIds.push_back(item->data(0, kRoleRowId).toULongLong());
    }
    converting_ = true;
    start_->setEnabled(false);
    // The workers reach the rows only through queued calls on this window's thread; the
    // window joins the run before it goes, and calls still queued then go with it.
    run_ = std::jthread([this, sources = std::move(sources), rowIds = std::move(rowIds),
                         settings = settingsShown()](std::stop_token stop) {
        // Qualified to call the free conversion function; unqualified, the name would find this
        // member function.
        qmr::ConvertImages(
            sources, settings,
            [this, &rowIds](std::size_t row, ConvertState state, const std::string& reason) {
                const QString why = QString::fromStdString(reason);
                // Queued, so showState runs later on this window's thread; the reason is converted
                // on the worker's thread first.
                QMetaObject::invokeMethod(
                    this, [this, id = rowIds[row], state, why] { showState(id, state, why); }, Qt::QueuedConnection);
            },
            stop);
        // Posted after every state from this run, so finishRun is handled after them all.
        QMetaObject::invokeMethod(this, [this] { finishRun(); }, Qt::QueuedConnection);
    });
}

void ImageConverterWindow::showState(quint64 rowId, ConvertState state, const QString& reason) {
    // Rows are found by id, not position; when none matches, the row was removed and the state is
    // dropped.
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (item->data(0, kRoleRowId).toULongLong() != rowId) continue;
        item->setText(1, QString::fromUtf8(convertStateText(state)));
        // The state column is narrow: the reason is the row's tool tip and comes in the run's summary.
        for (int column : {0, 1}) item->setToolTip(column, reason);
        return;
    }
}

void ImageConverterWindow::finishRun() {
    // The worker posted this as its last step, so the join waits only for its thread function to
    // return.
    if (run_.joinable()) run_.join();
    converting_ = false;
    start_->setEnabled(true);
    // The failed rows in list order; a long list is cut, the rows' tool tips hold every reason.
    constexpr int kListed = 15;
    const QString failed = QString::fromUtf8(convertStateText(ConvertState::Failed));
    std::string message;
    int failures = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list_->topLevelItem(i);
        // Every failure is counted, but only the first 15 get a line: with 20 failures, 15 rows
        // are listed and the tail says 5 more failed. The reason comes from the tool tip showState
        // set.
        if (item->text(1) != failed || ++failures > kListed) continue;
        message += "    " + item->text(0).toStdString() + "：" + item->toolTip(1).toStdString() + "\r\n";
    }
    // No failed rows, no message box.
    if (failures == 0) return;
    if (failures > kListed)
        message += "    ……另有 " + std::to_string(failures - kListed) + " 个文件失败（原因见各行的提示）\r\n";
    kit::KitMessageBox(dialogs_, this, "以下文件转换失败：\r\n" + message, kBoxOk, config_.MessageTitle, kIconError);
}

}  // namespace qmr
