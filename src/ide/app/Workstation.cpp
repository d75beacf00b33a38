// The workstation window: its controls, menus, toolbar, shortcuts and layout.
#include "app/Workstation.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>
#include <QTreeWidget>

#include <optional>
#include "app/ProgramConfig.h"
#include "project/OpenProject.h"
#include "app/Dialogs.h"
#include "app/ProgramVersion.h"
#include "kit/Artwork.h"
#include "kit/DialogService.h"
#include "project/History.h"

namespace qmr {

using kit::nameControl;

namespace {

/// The bottom pane's own height and that of the control on each of its pages.
constexpr int kBottomPaneHeight = 116;
// Each list, label and output area on a bottom page sits at y 28 with this height, so it ends at
// 110 inside the 116-pixel pane; LayoutWorkstation adds the pane's extra height to this figure.
constexpr int kBottomListHeight = 82;
/// The page "搜索结果" of the bottom pane.
constexpr int kSearchPage = 2;
/// The height of the console line under the output.
constexpr int kConsoleHeight = 22;

/// A key press as the command table writes keys (QKeySequence's portable text), or ""
/// for a press of a modifier alone.
std::string tableKey(const QKeyEvent* event) {
    // Builds the key text that the shortcut registry looks up; an empty result makes
    // dispatchShortcut let the event pass.
    const auto key = static_cast<Qt::Key>(event->key());
    // A press of a modifier alone names no key, so it matches no command and returns an empty
    // string.
    if (key == Qt::Key_unknown || key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt ||
        key == Qt::Key_Meta)
        return {};
    // The keypad and Meta do not tell keys apart here.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    // Ctrl with Shift and F, for example, gives "Ctrl+Shift+F" in portable text, so the text does
    // not change with the desktop's language.
    return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::PortableText).toStdString();
}

// Shared setup for the header-less trees: 16-pixel icons and a styled frame; the parent owns the
// tree.
QTreeWidget* makeTree(QWidget* parent, const QString& name, QRect geometry) {
    auto* tree = new QTreeWidget(parent);
    nameControl(tree, name);
    tree->setHeaderHidden(true);
    tree->setGeometry(geometry);
    tree->setIconSize(QSize(16, 16));
    tree->setFrameShape(QFrame::StyledPanel);
    return tree;
}

}  // namespace

// The order of steps matters: the menus must exist before the menu bar, the history items and
// refreshCommands read them, and the tool-mode box is created after ShowProjectPanes, which skips
// it while it is still null.
Workstation::Workstation(ProgramConfig& config, OpenProject& openProject, DialogService& dialogs, WorkstationCommands& commands)
    : kit::KitWindow(nullptr, QString::fromUtf8("工作站") + QString::fromUtf8(kProductCaptionSuffix),
                     std::nullopt, 800, 600),
      config_(config), openProject_(openProject), dialogs_(dialogs), commands_(commands) {
    // Names the window itself the same way as its controls, so it can be found by that name.
    nameControl(this, QStringLiteral("工作站"));
    // 1-2. Caption and skin: square corners, resizable, caption buttons 256 and 64.
    AttachSkin(kit::backgroundColour(), kit::kCaptionStandard | kit::kCaptionButton256 | kit::kCaptionButton64,
               0, true);
    SetCloseEffect(7);
    // Only caption button 256 is handled; it runs the settings-dialog command through the command
    // table.
    SetClickHook([this](int flag) {
        if (flag == kit::kCaptionButton256) commands_[CommandId::SettingsDialog]();
    });
    // Builds every child, including the toolbar, at fixed places meant for the 800 by 600 start
    // size.
    createControls();
    // Fills menus_, menuActions_ and historyItems_, which createMenuBar and setHistoryTexts then
    // read.
    BuildMenus();
    // 3. The menu bar.
    createMenuBar();
    // 4. The start page until a project opens.
    ShowProjectPanes(false);
    // 6. The tool-mode check box.
    toolModeBox_ = kit::createCheckBox(this, 12, 80, 100, 24, QStringLiteral("工具箱模式"));
    // The click only asks ToggleToolMode; the box's own flip is overwritten there with the stored
    // mode.
    toolModeBox_->BindEvent(kit::kEventClick, [this] { ToggleToolMode(); });
    // The box shows the stored setting: unticked while the workstation is what starts.
    toolModeBox_->CheckState(isToolboxMode(config_.settings.toolMode));
    // 7. The variable map is never drawn.
    variableTree_->setUpdatesEnabled(false);
    // 8. The settings record.
    LoadSettings(config_.settings, config_.configPath());
    // 10. Closing asks about unsaved work first.
    SetMessageHook([this](int message) {
        // With a close handler, its answer decides: false returns 0 and the close stops. With no
        // handler the window closes.
        if (message == kit::kMessageClose && commands_.QueryCloseWorkstation)
            return commands_.QueryCloseWorkstation() ? kit::kGoOn : 0;
        return kit::kGoOn;
    });
    // 11. From here on, destroying the window ends the program.
    liveWindow_ = true;
    // 12. Word wrap as it was left.
    toolbarActions_[17]->setChecked(config_.readConfig(config::WordWrap) == "1");

    // Runs once all menu items and toolbar buttons exist, so buttons without a handler start
    // disabled.
    refreshCommands();
    // Below this the menu bar and the caption buttons would meet.
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // An application-wide filter lets eventFilter see key presses meant for any widget in this
    // window before that widget does; the destructor removes it.
    qApp->installEventFilter(this);
    // Every focus change re-runs the shortcut pump, which does nothing while the message-loop
    // switch is off.
    connect(qApp, &QApplication::focusChanged, this, [this] { pumpIfOn(); });
    // Stretches the fixed start geometry to the window's actual size.
    LayoutWorkstation();
}

// Tears down the hooks first, so nothing calls back into a window that is being destroyed.
Workstation::~Workstation() {
    // Without this, a close message arriving during destruction would run a lambda that uses this
    // window.
    SetMessageHook(nullptr);
    qApp->removeEventFilter(this);
    // The runner file is deleted only when a handler for it is set.
    if (commands_.DeleteRunnerFile) commands_.DeleteRunnerFile();
    // Destroyed for good (not replaced by the new-project window): the program ends.
    if (liveWindow_) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

// The geometry below is fixed; only the parts that LayoutWorkstation resizes follow the window's
// size.
void Workstation::createControls() {
    // The start page and its three links.
    startPage_ = new QLabel(this);
    nameControl(startPage_, QStringLiteral("图片框1"));
    startPage_->setGeometry(120, 184, 519, 168);
    startPage_->setPixmap(kit::startPagePicture());
    // Each link is a place on the start picture, a tooltip and the command that a press runs.
    struct Link { const char* name; QRect place; const char* tip; CommandId command; };
    const Link links[] = {
        {"透明标签1", {352, 40, 128, 32}, "打开例程", CommandId::OpenSampleProject},
        {"透明标签2", {40, 120, 128, 32}, "新建工程", CommandId::NewProjectCommand},
        {"透明标签3", {224, 80, 88, 24}, "访问官网", CommandId::OpenWebSite},
    };
    for (const Link& link : links) {
        auto* label = new kit::KitLabel(startPage_, QString());
        nameControl(label, QString::fromUtf8(link.name));
        label->setGeometry(link.place);
        label->setCursor(Qt::PointingHandCursor);
        label->setToolTip(QString::fromUtf8(link.tip));
        label->setAccessibleDescription(QString::fromUtf8(link.tip));
        // The command is copied into the lambda because the link is local to the loop; the handler
        // is looked up in commands_ at press time.
        label->BindEvent(kit::kEventPress, [this, command = link.command] { commands_[command](); });
    }

    // Kept hidden; the constructor also turns off its painting.
    variableTree_ = makeTree(this, QStringLiteral("自动完成变量狂"), {200, 8, 24, 24});
    variableTree_->hide();

    // These two objects are given only an object name, not the accessible name that nameControl
    // also sets.
    messageLoop_ = new MessageLoopSwitch(this);
    messageLoop_->setObjectName(QStringLiteral("消息循环"));
    debugWatch_ = new QTimer(this);
    debugWatch_->setObjectName(QStringLiteral("调试检测"));

    // No member keeps this label; it stays reachable among the window's children by its object
    // name.
    auto* hostTemplate = new QLabel(this);
    nameControl(hostTemplate, QStringLiteral("待备份载体"));
    hostTemplate->setGeometry(456, 8, 80, 40);
    hostTemplate->hide();

    // The strip behind the toolbar, then the toolbar on it.
    toolbarStrip_ = new QLabel(this);
    nameControl(toolbarStrip_, QStringLiteral("顶部背景"));
    toolbarStrip_->setGeometry(8, 32, 800, 38);
    // Scaling lets LayoutWorkstation stretch the 800-pixel picture to any width.
    toolbarStrip_->setScaledContents(true);
    toolbarStrip_->setPixmap(kit::toolbarStripPicture(800));
    // Created after the strip, so the toolbar is stacked above it.
    createToolbar();

    // The left pane.
    leftTab_ = new kit::TabControl(this);
    nameControl(leftTab_, QStringLiteral("框左边"));
    leftTab_->setGeometry(14, 70, 203, 494);
    QWidget* outlinePage = leftTab_->addPage(QStringLiteral("代码段"));
    QWidget* libraryPage = leftTab_->addPage(QStringLiteral("支持库"));
    QWidget* filePage = leftTab_->addPage(QStringLiteral("文件"));
    // The trees hang on the pages, so switching pages shows or hides them with their tab.
    outlineTree_ = makeTree(outlinePage, QStringLiteral("框代码"), {8, 30, 188, 454});
    loadLibrary_ = new QPushButton(QStringLiteral("加载支持库"), libraryPage);
    nameControl(loadLibrary_, QStringLiteral("钮加载库"));
    loadLibrary_->setGeometry(8, 32, 88, 24);
    unloadLibrary_ = new QPushButton(QStringLiteral("卸载支持库"), libraryPage);
    nameControl(unloadLibrary_, QStringLiteral("钮卸载库"));
    unloadLibrary_->setGeometry(106, 32, 88, 24);
    libraryTree_ = makeTree(libraryPage, QStringLiteral("支持库框"), {8, 64, 188, 418});
    fileTree_ = makeTree(filePage, QStringLiteral("框代码1"), {8, 32, 188, 450});
    leftTab_->setCurrentIndex(0);

    statusBar_ = new kit::StatusBar(this);
    nameControl(statusBar_, QStringLiteral("状态信息"));
    statusBar_->setGeometry(8, 551, 760, 20);

    // The work tab: one page per open script, starting with one empty tab.
    workTab_ = new kit::TabControl(this);
    nameControl(workTab_, QStringLiteral("框工作"));
    workTab_->setGeometry(223, 72, 561, 360);
    workTab_->addPage(QString());
    connect(workTab_, &kit::TabControl::tabRightClicked, this, [this](int) {
        // menus_ is filled later by BuildMenus, but it is read only when the click arrives; index
        // 5 is the sixth menu.
        menus_[5]->popup(QCursor::pos());
    });

    // The bottom pane.
    bottomTab_ = new kit::TabControl(this);
    nameControl(bottomTab_, QStringLiteral("框底部"));
    bottomTab_->setGeometry(224, 444, 560, kBottomPaneHeight);
    QWidget* helpPage = bottomTab_->addPage(QStringLiteral("提示"));
    QWidget* outputPage = bottomTab_->addPage(QStringLiteral("输出"));
    // The pages are added in a fixed order; this one must stay at index 2, the value of
    // kSearchPage.
    QWidget* searchPage = bottomTab_->addPage(QStringLiteral("搜索结果"));
    QWidget* breakpointPage = bottomTab_->addPage(QStringLiteral("断点"));
    nameControl(breakpointPage, QStringLiteral("断点"));
    helpLabel_ = new QLabel(helpPage);
    nameControl(helpLabel_, QStringLiteral("输出提示"));
    helpLabel_->setGeometry(8, 28, 546, 82);
    helpLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    helpLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    output_ = new QPlainTextEdit(outputPage);
    nameControl(output_, QStringLiteral("输出调试"));
    output_->setGeometry(8, 28, 546, 82);
    output_->setReadOnly(true);
    output_->setLineWrapMode(QPlainTextEdit::NoWrap);
    searchResults_ = new QTreeWidget(searchPage);
    nameControl(searchResults_, QStringLiteral("输出搜索"));
    searchResults_->setGeometry(6, 28, 548, 82);
    searchResults_->setHeaderLabels({QStringLiteral("文件名"), QStringLiteral("所在行"), QStringLiteral("行代码")});
    searchResults_->setRootIsDecorated(false);
    // The header's last section stretches by default, so the code column takes the rest of the
    // width.
    searchResults_->header()->resizeSection(0, 140);
    searchResults_->header()->resizeSection(1, 60);
    breakpointList_ = new QTreeWidget(breakpointPage);
    nameControl(breakpointList_, QStringLiteral("断点列表"));
    breakpointList_->setGeometry(6, 28, 548, 82);
    breakpointList_->setHeaderLabels(
        {QStringLiteral("文件"), QStringLiteral("行"), QStringLiteral("条件"), QStringLiteral("命中次数")});
    breakpointList_->setRootIsDecorated(false);
    breakpointList_->header()->resizeSection(0, 160);
    breakpointList_->header()->resizeSection(1, 50);
    breakpointList_->header()->resizeSection(2, 220);
    QWidget* stackPage = bottomTab_->addPage(QStringLiteral("调用栈"));
    nameControl(stackPage, QStringLiteral("调用栈页"));
    callStack_ = new QTreeWidget(stackPage);
    nameControl(callStack_, QStringLiteral("调用栈"));
    callStack_->setGeometry(6, 28, 548, 82);
    callStack_->setHeaderLabels({QStringLiteral("函数"), QStringLiteral("脚本"), QStringLiteral("行")});
    callStack_->setRootIsDecorated(false);
    callStack_->header()->resizeSection(0, 200);
    callStack_->header()->resizeSection(1, 200);
    QWidget* variablePage = bottomTab_->addPage(QStringLiteral("变量"));
    nameControl(variablePage, QStringLiteral("变量页"));
    debugVariables_ = new QTreeWidget(variablePage);
    nameControl(debugVariables_, QStringLiteral("变量"));
    debugVariables_->setGeometry(6, 28, 548, 82);
    debugVariables_->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值")});
    debugVariables_->header()->resizeSection(0, 200);
    QWidget* watchPage = bottomTab_->addPage(QStringLiteral("监视"));
    nameControl(watchPage, QStringLiteral("监视页"));
    watchList_ = new QTreeWidget(watchPage);
    nameControl(watchList_, QStringLiteral("监视"));
    watchList_->setGeometry(6, 28, 548, 82);
    watchList_->setHeaderLabels({QStringLiteral("表达式"), QStringLiteral("值")});
    watchList_->setRootIsDecorated(false);
    watchList_->header()->resizeSection(0, 200);
    // The console line sits under the output it writes to.
    output_->resize(546, 82 - kConsoleHeight);
    console_ = new QLineEdit(outputPage);
    nameControl(console_, QStringLiteral("调试控制台"));
    console_->setPlaceholderText(QStringLiteral("表达式或语句"));
    console_->setGeometry(8, 28 + 82 - kConsoleHeight, 546, kConsoleHeight);
    // Stays disabled until setRunning(true).
    console_->setEnabled(false);
    // Both tabs open on their first page.
    bottomTab_->setCurrentIndex(0);
}

// Each of the kToolbarSlots slots gets an entry in toolbarActions_, separators included, so an
// index into it is always a slot number.
void Workstation::createToolbar() {
    toolbar_ = new QToolBar(this);
    nameControl(toolbar_, QStringLiteral("tools"));
    toolbar_->setGeometry(6, 32, 410, 26);
    toolbar_->setIconSize(QSize(16, 16));
    toolbar_->setStyleSheet(QStringLiteral("QToolBar { background: transparent; border: none; }"));
    for (int slot = 0; slot < kToolbarSlots; ++slot) {
        const CommandRow* row = toolbarCommand(slot);
        if (!row) {
            toolbarActions_[static_cast<std::size_t>(slot)] = toolbar_->addSeparator();
            continue;
        }
        QAction* action = toolbar_->addAction(kit::toolbarIcon(row->icon), QString());
        const QString tip = QString::fromStdString(tipText(*row));
        action->setToolTip(tip);
        action->setObjectName(tip);
        // The tool button behind the action also gets the tip as its name, so it can be found like
        // the other controls.
        if (QWidget* button = toolbar_->widgetForAction(action)) nameControl(button, tip);
        action->setCheckable(row->checkable);
        connect(action, &QAction::triggered, this,
                [this, row, action] { commands_.run(*row, action->isChecked()); });
        toolbarActions_[static_cast<std::size_t>(slot)] = action;
    }
}

// Menus are numbered from 1 and stored at the number minus 1; a missing row at a position becomes
// a separator.
void Workstation::BuildMenus() {
    static const char* const names[kMenuCount] = {"程序菜单", "编辑菜单", "插入菜单", "工具菜单",
                                                  "帮助菜单", "页面菜单", "调试菜单"};
    for (int m = 1; m <= kMenuCount; ++m) {
        auto* menu = new kit::KitMenu(this);
        nameControl(menu, QString::fromUtf8(names[m - 1]));
        // Only items given a tip of their own show one: why they are disabled.
        menu->setToolTipsVisible(true);
        menus_[static_cast<std::size_t>(m - 1)] = menu;
        for (int position = 1; position <= menuLength(m); ++position) {
            const CommandRow* row = menuCommand(m, position);
            if (!row) {
                menu->AddSeparator();
                continue;
            }
            QAction* action = menu->AddMenuItem(QString::fromStdString(menuText(*row)), QIcon(), [this, row] { commands_.run(*row); });
            // These pairs are what refreshCommands walks to enable items and set their tips.
            menuActions_.emplace_back(action, row);
            // A history row's argument is 1-based: argument 2 lands in historyItems_[1].
            if (row->id == CommandId::OpenHistoryProject) historyItems_[static_cast<std::size_t>(row->argument - 1)] = action;
        }
        // Each menu refreshes its items just before it shows, so their state follows the current
        // handlers and run state.
        connect(menu, &QMenu::aboutToShow, this, &Workstation::refreshCommands);
    }
    // The first texts come from the history value stored in the configuration.
    setHistoryTexts(splitHistory(config_.readConfig(config::History)));
}

void Workstation::refreshCommands() {
    for (const auto& [action, row] : menuActions_) {
        const std::string why = commands_.whyUnavailable(row->id);
        // A menu item needs a handler, no reason against it, and a run state that its row allows;
        // its tooltip is the reason, and an empty reason clears the tooltip.
        action->setEnabled(commands_.has(row->id) && why.empty() && appliesDuring(row->during, running_, stopped_));
        action->setToolTip(QString::fromStdString(why));
    }
    for (int slot = 0; slot < kToolbarSlots; ++slot) {
        const CommandRow* row = toolbarCommand(slot);
        if (!row) continue;
        const bool allowed = appliesDuring(row->during, running_, stopped_);
        // Toolbar buttons do not check whyUnavailable; a handler and the run state decide alone.
        toolbarActions_[static_cast<std::size_t>(slot)]->setEnabled(allowed && commands_.has(row->id));
    }
}

std::string Workstation::historyEntry(int n) const {
    const auto i = static_cast<std::size_t>(n - 1);
    // The n >= 1 test comes first, so n = 0, whose index wraps around, never indexes. n = 4 fails
    // i < 3 and gives "", as does an item beyond the stored entries.
    return n >= 1 && i < historyEntries_.size() && i < historyItems_.size() ? historyEntries_[i] : std::string();
}

// The whole list is kept for historyEntry, even entries beyond the three items.
void Workstation::setHistoryTexts(const std::vector<std::string>& entries) {
    historyEntries_ = entries;
    for (std::size_t i = 0; i < historyItems_.size(); ++i) {
        if (i < entries.size() && !entries[i].empty())
            historyItems_[i]->setText(QString::fromStdString(entries[i]));
        else if (i >= entries.size() || entries[i].empty())
            historyItems_[i]->setText(QStringLiteral("..."));
    }
}

void Workstation::createMenuBar() {
    static const char* const texts[6] = {"程序", "编辑", "插入", "调试", "工具", "帮助"};
    // The buttons' order differs from the menus' numbers: the fourth button, "调试", opens
    // menus_[6], the seventh menu.
    static const int menuNumbers[6] = {1, 2, 3, 7, 4, 5};
    for (int i = 0; i < 6; ++i) {
        auto* button = kit::createButton(this, 300 + 44 * i, 8, 44, 24, QString::fromUtf8(texts[i]));
        button->setFlat(true);
        // Without focus the buttons leave the focus where it was, for example in the editor.
        button->setFocusPolicy(Qt::NoFocus);
        kit::KitMenu* menu = menus_[static_cast<std::size_t>(menuNumbers[i] - 1)];
        button->BindEvent(kit::kEventPress, [button, menu] {
            // The menu drops from the button's lower left corner.
            menu->popup(button->mapToGlobal(QPoint(0, button->height())));
        });
    }
}

void Workstation::ShowProjectPanes(bool on) {
    leftTab_->setVisible(on);
    workTab_->setVisible(on);
    bottomTab_->setVisible(on);
    // Closing the project drops the height ShowSearchResults gave the bottom pane, so the next
    // project starts with the pane at its own height.
    if (!on && bottomExtra_ > 0) {
        bottomExtra_ = 0;
        LayoutWorkstation();
    }
    statusBar_->setVisible(on);
    startPage_->setVisible(!on);
    // The tool-mode box sits where the left pane goes: it belongs to the start page.
    if (toolModeBox_) toolModeBox_->setVisible(!on);
}

void Workstation::ClearProjectPanes() {
    statusBar_->removePanes();
    outlineTree_->clear();
    libraryTree_->clear();
    helpLabel_->setText(QString());
    output_->clear();
    searchResults_->clear();
    breakpointList_->clear();
    callStack_->clear();
    debugVariables_->clear();
    watchList_->clear();
    console_->clear();
    while (workTab_->count() > 1) workTab_->removePage(workTab_->count() - 1);
    workTab_->tabBar()->setTabText(0, QString());
}

void Workstation::LayoutWorkstation() {
    // The fixed margins come from the start layout: the work tab is 240 narrower and 230 shorter
    // than the window.
    const int W = width(), H = height();
    toolbar_->setGeometry(8, toolbar_->y(), W - 16, toolbar_->height());
    toolbarStrip_->resize(W - 20, toolbarStrip_->height());
    statusBar_->setGeometry(8, H - 28, W - 16, statusBar_->height());
    // What the work tab cannot spare is taken back from the grown bottom pane.
    const int extra = std::clamp(H - 230 - kMinimumWorkHeight, 0, bottomExtra_);
    workTab_->resize(W - 240, H - 230 - extra);
    // Only children marked with the "pageHost" property are resized, to the tab less 12 by 32 for
    // its frame and tabs.
    for (int i = 0; i < workTab_->count(); ++i)
        for (QObject* child : workTab_->page(i)->children())
            if (auto* host = qobject_cast<QWidget*>(child); host && host->property("pageHost").toBool())
                host->resize(workTab_->width() - 12, workTab_->height() - 32);
    // The first status pane takes all but 200 pixels; with no panes, none is set.
    if (statusBar_->paneCount() > 0) statusBar_->setPaneWidth(0, statusBar_->width() - 200);
    startPage_->move((W - startPage_->width()) / 2, (H - startPage_->height()) / 2);
    leftTab_->resize(leftTab_->width(), H - 104);
    // The bottom pane follows 8 pixels under the work tab, at the same width.
    bottomTab_->setGeometry(bottomTab_->x(), workTab_->y() + workTab_->height() + 8, workTab_->width(),
                            kBottomPaneHeight + extra);
    outlineTree_->resize(outlineTree_->width(), leftTab_->height() - 38);
    libraryTree_->resize(libraryTree_->width(), leftTab_->height() - 76);
    fileTree_->resize(fileTree_->width(), leftTab_->height() - 44);
    helpLabel_->resize(bottomTab_->width() - 14, kBottomListHeight + extra);
    // The output leaves the console's 22 pixels, and the console follows directly under it.
    output_->resize(helpLabel_->width(), kBottomListHeight + extra - kConsoleHeight);
    console_->setGeometry(console_->x(), output_->y() + output_->height(), helpLabel_->width(), kConsoleHeight);
    for (QTreeWidget* list : {searchResults_, breakpointList_, callStack_, debugVariables_, watchList_})
        list->resize(helpLabel_->width(), kBottomListHeight + extra);
}

void Workstation::ShowSearchResults() {
    bottomTab_->setCurrentIndex(kSearchPage);
    // The header and the rows wanted, as the list's font draws them.
    const int row = searchResults_->fontMetrics().height() + 6;
    const int wanted = searchResults_->header()->sizeHint().height() + kSearchRowsShown * row + 4;
    // It only grows: a smaller need leaves the pane as it is.
    if (wanted - kBottomListHeight > bottomExtra_) {
        bottomExtra_ = wanted - kBottomListHeight;
        LayoutWorkstation();
    }
}

void Workstation::resizeEvent(QResizeEvent* event) {
    kit::KitWindow::resizeEvent(event);
    // A resize can arrive before the controls exist; the toolbar being null marks that case.
    if (toolbar_) LayoutWorkstation();
}

void Workstation::ToggleToolMode() {
    // Run once the click has flipped the box: a message about a failed write then
    // finds the mouse button released. Afterwards the box shows the stored mode.
    const std::string mode = isToolboxMode(config_.settings.toolMode) ? "0" : "1";
    StoreToolMode(config_, dialogs_, this, mode);
    // After a failed store the box returns to the mode that stayed.
    toolModeBox_->CheckState(isToolboxMode(config_.settings.toolMode));
}

void Workstation::setShortcutAvailability(ShortcutRegistry::Availability availability) {
    // Only kept; it takes effect at the next RegisterShortcuts.
    availability_ = std::move(availability);
}

void Workstation::RegisterShortcuts() {
    // Keys are registered only for commands that have a handler now.
    shortcuts_.RegisterShortcuts(availability_, [this](CommandId id) { return commands_.has(id); });
}
void Workstation::UnregisterShortcuts() { shortcuts_.UnregisterShortcuts(); }

void Workstation::pumpIfOn() {
    // The pump depends on whether a project is open in openProject_.
    if (messageLoop_->isActive()) MessagePump(openProject_.project.isOpen());
}

void Workstation::MessagePump(bool projectOpen) {
    if (!projectOpen) return;
    const QWidget* focus = QApplication::focusWidget();
    // The focus counts only when the focused widget belongs to this window.
    const bool editorFocus = focus && focus->window() == this;
    // An active window or focus inside it registers the keys; otherwise they are unregistered, and
    // only once, when they were registered.
    if (focusFlag_ || editorFocus) RegisterShortcuts();
    else if (shortcuts_.registered()) UnregisterShortcuts();
}

void Workstation::setRunning(bool running) {
    running_ = running;
    // Ending a run also ends any stop, so the stepping state does not outlast the run.
    if (!running) stopped_ = false;
    console_->setEnabled(running);
    refreshCommands();
}

void Workstation::setStopped(bool stopped) {
    stopped_ = stopped;
    refreshCommands();
}

void Workstation::changeEvent(QEvent* event) {
    kit::KitWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        // Activation, not the focus widget, sets the flag that keeps shortcuts registered.
        focusFlag_ = isActiveWindow();
        pumpIfOn();
    }
}

// Returns true when the key is taken for a command; the event then goes no further.
bool Workstation::dispatchShortcut(QKeyEvent* event) {
    if (!shortcuts_.registered()) return false;
    const std::string key = tableKey(event);
    if (key.empty()) return false;
    const std::optional<CommandId> command = shortcuts_.commandFor(key);
    const CommandRow* row = command ? findCommand(*command) : nullptr;
    // A command that lost its handler since leaves its key to the editor.
    if (!row || !commands_.has(row->id)) return false;
    // A held key runs its command once.
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat()) commands_.run(*row);
    // Accepting a ShortcutOverride claims the key, so no other shortcut fires and the KeyPress
    // follows to this filter.
    event->accept();
    return true;
}

bool Workstation::eventFilter(QObject* watched, QEvent* event) {
    // The table's keys reach the workstation before any of its widgets (the
    // editor binds some of them itself).
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        if (dispatchShortcut(static_cast<QKeyEvent*>(event))) return true;
    }
    return kit::KitWindow::eventFilter(watched, event);
}

// Out of range gives null; a separator slot gives its separator action.
QAction* Workstation::toolbarAction(int index) const {
    return index >= 0 && index < kToolbarSlots ? toolbarActions_[static_cast<std::size_t>(index)] : nullptr;
}

// Menus are numbered from 1, as in BuildMenus; any other number gives null.
kit::KitMenu* Workstation::menu(int number) const {
    return number >= 1 && number <= kMenuCount ? menus_[static_cast<std::size_t>(number - 1)] : nullptr;
}

}  // namespace qmr
