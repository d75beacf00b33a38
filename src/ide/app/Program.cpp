// Start-up of the windowed program.
#include "app/Program.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QUrl>

#include <cstdio>

#include "editor/EditorControl.h"
#include "kit/DialogService.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "project/Project.h"
#include "tools/BatchRenameWindow.h"

namespace qmr {

bool runEngineCheck(const std::string& programFolder, EngineState& engine, DialogService& dialogs) {
    // On failure nothing in engine is changed and only the check's own title and text are shown.
    EngineCheck check = CheckEngine(programFolder);
    if (!check.ok) {
        dialogs.messageBox({nullptr, check.text, kBoxOk, check.title, kIconError});
        return false;
    }
    engine.engine = std::move(check.engine);
    // The bridge gets the raw pointer of the engine after it has been moved into state, that is,
    // the object engine.engine now owns.
    engine.engineBridge.setEngine(engine.engine.get());
    return true;
}

// The first value tells whether the application font resolves to any family; the second counts
// Simplified Chinese families.
FontFacts probeFonts() {
    // Without fonts the default font resolves to no family at all (the database still
    // lists the configuration's generic names).
    return {!QFontInfo(QApplication::font()).family().isEmpty(),
            static_cast<int>(QFontDatabase::families(QFontDatabase::SimplifiedChinese).size())};
}

bool checkFonts(DialogService& dialogs, const FontFacts& facts) {
    const std::string warning = fontWarning(facts);
    // An empty warning means the fonts passed, and nothing is shown.
    if (warning.empty()) return true;
    // The box itself may show nothing but boxes: the terminal gets the words too.
    std::string line;
    // Carriage returns are dropped and line feeds become spaces, so "a\r\nb" prints as "a b" on a
    // single stderr line.
    for (const char c : warning)
        if (c != '\r') line += c == '\n' ? ' ' : c;
    std::fprintf(stderr, "quillmoor: %s\n", line.c_str());
    dialogs.messageBox({nullptr, warning, kBoxOk, kMessageTitleText, kIconWarning});
    // The result is false after warning; going on or stopping is left to the caller.
    return false;
}

Program::Program(AppState& state, DialogService& dialogs)
    : state_(state), dialogs_(dialogs), dialogWindows_(state, dialogs),
      panes_(workstation_, [this] { createWorkstation(); }),
      projects_(state, state, state.engineBridge, dialogs, panes_),
      pages_(state, state, state.typing, dialogs, panes_),
      libraries_(state, state, state.patterns, dialogs, panes_),
      debug_(state, state, state.patterns, state.engineBridge, dialogs, pages_, panes_),
      jump_(state.project, state.patterns, pages_),
      breakpoints_(state, state, dialogs, pages_),
      editing_(state.project, pages_),
      conversion_(state, state.project, pages_, editing_, dialogs, panes_),
      find_(state, state, dialogs, pages_, panes_) {
    // Quit is queued through a zero-delay timer, so it runs after the current event handler
    // returns rather than inside it.
    EndProgram = [] { QTimer::singleShot(0, qApp, &QCoreApplication::quit); };
    commands_[CommandId::SettingsDialog] = [this] { dialogWindows_.SettingsDialog(); };
    commands_[CommandId::AboutWindow] = [this] { dialogWindows_.AboutWindow(); };
    commands_[CommandId::OpenWebSite] = [this] { dialogWindows_.OpenWebSite(); };
    commands_[CommandId::ChooseAndOpenProject] = [this] { projects_.ChooseAndOpenProject(); };
    commands_[CommandId::OpenSampleProject] = [this] { projects_.OpenSampleProject(); };
    commands_[CommandId::OpenHistoryProject] = [this](int n) { projects_.OpenHistoryProject(n); };
    commands_[CommandId::CloseProject] = [this] { projects_.QueryCloseProject(); };
    commands_[CommandId::NewProjectCommand] = [this] { NewProjectCommand(); };
    commands_[CommandId::NewDocument] = [this] { pages_.NewDocument(); };
    commands_[CommandId::OpenDocument] = [this] { pages_.OpenDocument(); };
    commands_[CommandId::SavePage] = [this] { pages_.SavePage(); };
    commands_[CommandId::SaveAllPages] = [this] { pages_.SaveAllPages(); };
    commands_[CommandId::RenamePage] = [this] { pages_.RenamePage(); };
    commands_[CommandId::ClosePage] = [this] { pages_.ClosePage(); };
    commands_[CommandId::SetWordWrap] = [this](bool on) { pages_.SetWordWrap(on); };
    commands_[CommandId::StartDebug] = [this] { debug_.StartDebug(); };
    commands_[CommandId::StopRun] = [this] { debug_.StopRun(); };
    commands_[CommandId::PublishCommand] = [this] { debug_.PublishCommand(); };
    // DeleteRunnerFile is a named member of the command table, not a CommandId slot.
    commands_.DeleteRunnerFile = [this] { debug_.DeleteRunnerFile(); };
    commands_[CommandId::NextOutputLocation] = [this] { jump_.NextOutputLocation(); };
    commands_[CommandId::PreviousOutputLocation] = [this] { jump_.PreviousOutputLocation(); };
    commands_[CommandId::ToggleBreakpoint] = [this] { pages_.ToggleBreakpoint(); };
    // The debugger is fetched from debug_ at each call, not captured once.
    commands_[CommandId::ContinueRun] = [this] { debug_.debugger().Continue(); };
    commands_[CommandId::StepOver] = [this] { debug_.debugger().StepOver(); };
    commands_[CommandId::StepInto] = [this] { debug_.debugger().StepInto(); };
    commands_[CommandId::StepOut] = [this] { debug_.debugger().StepOut(); };
    commands_[CommandId::PauseRun] = [this] { debug_.debugger().Pause(); };
    // Breakpoints changed during a run reach the game at once.
    pages_.breakpointsChanged = [this] {
        breakpoints_.refresh();
        debug_.debugger().syncBreakpoints();
    };
    // Changes made in the breakpoint list itself only need pushing to the debugger.
    breakpoints_.onChanged = [this] { debug_.debugger().syncBreakpoints(); };
    pages_.scriptSaved = [this](const std::string& path) { debug_.scriptSaved(path); };
    // When a project's breakpoints are shown, the list is refreshed and the debugger reloads its
    // watches too.
    projects_.ShowBreakpoints = [this] {
        breakpoints_.refresh();
        debug_.debugger().loadWatches();
    };
    projects_.OpenPage = [this](const std::string& path) {
        pages_.OpenPage(path, true);
        // The project's first page takes the place of the empty tab, so no other tab is
        // chosen; and the project counts as open only once its opening is done.
        if (colourPicker_)
            QMetaObject::invokeMethod(colourPicker_, &ColourPickerWindow::refreshCodeButton, Qt::QueuedConnection);
    };
    projects_.ClosePages = [this] {
        // A search of the project that closes ends with it.
        delete findInFiles_;
        pages_.closeAll();
        // The picker is refreshed here because closing the pages changes where code can be
        // inserted.
        if (colourPicker_) colourPicker_->refreshCodeButton();
    };
    projects_.LoadProjectLibraries = [this] { libraries_.LoadProjectLibraries(); };
    projects_.ScanVariables = [this] { pages_.assist().ScanVariables(); };
    projects_.ClearLibraries = [this] { libraries_.clear(); };
    projects_.QueryClosePages = [this] { return pages_.QueryClosePages(); };
    projects_.SaveAllPages = [this] { return pages_.SaveAllPages(SaveKind::All); };
    projects_.Autosave = [this] { pages_.SaveAllPages(SaveKind::Autosave); };
    pages_.fileCreated = [this](const std::string&) { projects_.FillFileTree(); };
    // Closing from the pages goes through the command table, so it takes the same path as the menu
    // command.
    pages_.CloseProject = [this] { commands_[CommandId::CloseProject](); };
    pages_.WriteOutput = [this](const std::string& text, int kind) {
        debug_.WriteOutput(text, kind);
        // Bottom tab 1 is made current so the new line is visible.
        if (workstation_) workstation_->bottomTab()->setCurrentIndex(1);  // where the line is seen
    };
    projects_.WriteOutput = [this](const std::string& text, int kind) { pages_.WriteOutput(text, kind); };
    libraries_.WriteOutput = [this](const std::string& text, int kind) { pages_.WriteOutput(text, kind); };
    libraries_.insertAtCaret = [this](const std::string& text) {
        if (EditorControl* editor = pages_.currentEditor())
            editor->SendScintilla(QsciScintilla::SCI_ADDTEXT, text.size(), text.c_str());
    };
    pages_.onCaretStatus = [this](int line, int column, int lines) {
        // Panes 1 to 3 hold line, column and line count, so a status bar with fewer than 4 panes
        // is left alone.
        if (!workstation_ || workstation_->statusBar()->paneCount() < 4) return;
        workstation_->statusBar()->setPaneText(1, QString::number(line));
        workstation_->statusBar()->setPaneText(2, QString::number(column));
        workstation_->statusBar()->setPaneText(3, QString::number(lines));
    };
    commands_.QueryCloseWorkstation = [this] { return projects_.QueryCloseWorkstation(); };
    commands_[CommandId::CloseWorkstation] = [this] {
        // With no workstation there is nothing to close.
        if (workstation_) workstation_->close();
    };
    commands_[CommandId::OpenProjectFolder] = [this] { OpenProjectFolder(); };
    // The editor's own commands, on the current page.
    auto onEditor = [this](void (QsciScintilla::*edit)()) {
        return [this, edit] {
            if (!state_.project.isOpen()) return;
            if (EditorControl* editor = pages_.currentEditor()) (editor->*edit)();
        };
    };
    commands_[CommandId::UndoEdit] = onEditor(&QsciScintilla::undo);
    commands_[CommandId::RedoEdit] = onEditor(&QsciScintilla::redo);
    commands_[CommandId::CutSelection] = onEditor(&QsciScintilla::cut);
    commands_[CommandId::CopySelection] = onEditor(&QsciScintilla::copy);
    commands_[CommandId::PasteClipboard] = onEditor(&QsciScintilla::paste);
    commands_[CommandId::OpenFindWindow] = [this] { find_.OpenFindWindow(); };
    commands_[CommandId::OpenFindInFiles] = [this] { OpenFindInFiles(); };
    commands_[CommandId::OpenBatchRename] = [this] {
        // The owner is the workstation when one exists, and otherwise the toolbox.
        QWidget* owner = workstation_ ? static_cast<QWidget*>(workstation_) : toolbox_;
        BatchRenameWindow::OpenBatchRename(state_, state_, dialogs_, owner);
    };
    commands_[CommandId::CommentSelection] = [this] { editing_.CommentSelection(); };
    commands_[CommandId::UncommentSelection] = [this] { editing_.UncommentSelection(); };
    commands_[CommandId::IndentLine] = [this] { editing_.IndentLine(); };
    commands_[CommandId::OutdentLine] = [this] { editing_.OutdentLine(); };
    commands_[CommandId::InsertLocal] = [this] { editing_.InsertLocal(); };
    commands_[CommandId::InsertMember] = [this] { editing_.InsertMember(); };
    commands_[CommandId::InsertFunctionBody] = [this] { editing_.InsertFunctionBody(); };
    commands_[CommandId::InsertCurrentTime] = [this] { editing_.InsertCurrentTime(); };
    commands_[CommandId::PasteAsDialect] = [this] { conversion_.PasteAsDialect(); };
    commands_[CommandId::SaveAsLua] = [this] { conversion_.SaveAsLua(); };
    commands_[CommandId::NextBookmark] = [this] { editing_.NextBookmark(); };
    commands_[CommandId::PreviousBookmark] = [this] { editing_.PreviousBookmark(); };
    commands_[CommandId::OpenLibraryViewer] = [this] { OpenLibraryViewer(); };
    commands_[CommandId::OpenColourPicker] = [this] { OpenColourPicker(); };
    commands_[CommandId::OpenImageSlicer] = [this] { OpenImageSlicer(); };
    commands_[CommandId::OpenImageConverter] = [this] { OpenImageConverter(); };
    commands_[CommandId::LaunchParticleEditor] = [this] { LaunchParticleEditor(state_.ProgramFolder); };
    // A non-empty result is the reason the command cannot run now; an empty string means it is
    // available.
    commands_.unavailable = [this](CommandId id) {
        if (id == CommandId::PasteAsDialect) return conversion_.whyNoPaste();
        if (id == CommandId::SaveAsLua) return conversion_.whyNoSaveAsLua();
        // The particle editor is the only other command that can report a reason, and only when it
        // is not installed under the program folder.
        const bool missing = id == CommandId::LaunchParticleEditor && !particleEditorInstalled(state_.ProgramFolder);
        return std::string(missing ? kParticleEditorMissing : "");
    };
}

void Program::OpenLibraryViewer() {
    // The viewer is open once at a time, and a second call brings it to the front.
    if (libraryViewer_) {
        libraryViewer_->BringToFront();
        return;
    }
    libraryViewer_ = new LibraryViewer(state_, state_.patterns, dialogs_);
    libraryViewer_->ShowWithEffect(7);
    libraryViewer_->SetCloseEffect(7);
}

void Program::OpenColourPicker() {
    if (colourPicker_) {
        colourPicker_->BringToFront();
        return;
    }
    std::optional<ColourPickerWindow::CodeTarget> code;
    // Inserting code is offered only with a workstation; in toolbox mode the picker gets no code
    // target.
    if (workstation_) {
        // The names the games know: the standard library's colour constants as shipped.
        const std::string core = state_.ProgramFolder + "lib/core.qlb";
        code = ColourPickerWindow::CodeTarget{
            [this] { return editing_.whyNoInsert(); },
            [this](const std::string& text) { editing_.InsertText(text); },
            colourConstantsOf(ParseLibrary(core, ReadLibraryText(core), state_.patterns, Utf8::Valid))};
    }
    colourPicker_ = new ColourPickerWindow(workstation_ ? static_cast<QWidget*>(workstation_) : toolbox_, messageLoop(),
                                           std::move(code));
    // A page opened, closed or chosen meanwhile enables or disables "插入代码" at once.
    if (workstation_)
        connect(workstation_->workTab(), &kit::TabControl::currentChanged, colourPicker_,
                [picker = colourPicker_.data()] { picker->refreshCodeButton(); });
    colourPicker_->ShowWithEffect(7);
    colourPicker_->SetCloseEffect(7);
}

void Program::OpenFindInFiles() {
    // Searching in files needs an open project; otherwise the user is told to open one and nothing
    // else happens.
    if (!state_.project.isOpen()) {
        kit::KitMessageBox(dialogs_, workstation_, "请先打开一个工程，再在文件中查找。", kBoxOk, state_.MessageTitle,
                           kIconInformation);
        return;
    }
    // A selection within one line is what the user most likely looks for.
    QString selected;
    // The current editor's selection is read before the search window is created or raised.
    if (EditorControl* editor = pages_.currentEditor(); editor && editor->hasSelectedText())
        selected = editor->selectedText();
    if (findInFiles_) {
        findInFiles_->BringToFront();
    } else {
        findInFiles_ = new FindInFilesWindow(state_, state_, dialogs_, pages_, replaceJournal_, panes_);
        // The hits land in the bottom pane: the window opens clear of it where the screen
        // allows, the pane already grown to the height it takes for them.
        if (workstation_ && workstation_->isVisible()) {
            // The search results pane is shown first, so its position is final before it is
            // measured.
            workstation_->ShowSearchResults();
            const QWidget* pane = workstation_->bottomTab();
            const int paneTop = pane->mapToGlobal(QPoint(0, 0)).y();
            const QRect area = findInFiles_->screen()->availableGeometry();
            // The window's bottom edge goes 4 pixels above the pane, but never above the screen's
            // usable top. With paneTop 700 and height 300, y = 396.
            findInFiles_->move(findInFiles_->x(), std::max(area.top(), paneTop - findInFiles_->height() - 4));
        }
        findInFiles_->ShowWithEffect(7);
    }
    // Only a non-empty selection within one line is copied into the search box; a multi-line
    // selection is ignored.
    if (!selected.isEmpty() && !selected.contains(QLatin1Char('\n')) && !selected.contains(QLatin1Char('\r')))
        findInFiles_->setFindText(selected.toStdString());
    // The find text gets focus whether the window was just created or already open.
    findInFiles_->focusFindText();
}

void Program::OpenImageConverter() {
    if (imageConverter_) {
        imageConverter_->BringToFront();
        return;
    }
    imageConverter_ = new ImageConverterWindow(state_, dialogs_, workstation_ ? static_cast<QWidget*>(workstation_) : toolbox_,
                                               messageLoop());
    imageConverter_->ShowWithEffect(7);
    imageConverter_->SetCloseEffect(7);
}

void Program::OpenImageSlicer() {
    if (imageSlicer_) {
        imageSlicer_->BringToFront();
        return;
    }
    imageSlicer_ = new ImageSlicerWindow(dialogs_, workstation_ ? static_cast<QWidget*>(workstation_) : toolbox_, messageLoop(),
                                         state_.ProgramFolder);
    imageSlicer_->ShowWithEffect(7);
    imageSlicer_->SetCloseEffect(7);
}

void Program::OpenProjectFolder() {
    if (!state_.project.isOpen()) return;
    const std::string& folder = state_.project.folder;
    if (dialogs_.openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)).toString().toStdString())) return;
    kit::KitMessageBox(dialogs_, workstation_, "桌面无法打开工程目录：\r\n" + folder, kBoxOk, state_.MessageTitle,
                       kIconError);
}

Program::~Program() {
    // Windows go before the commands they call.
    if (workstation_) {
        // The flag is cleared before deletion, so nothing reacting to the workstation going takes
        // it for a live window.
        workstation_->setLiveWindowFlag(false);
        delete workstation_;
    }
    delete toolbox_;
    if (wizard_) {
        // The wizard's destroyed handler is replaced with an empty one, so deleting it here cannot
        // call EndProgram while Program is being destroyed.
        wizard_->destroyed = [] {};
        delete wizard_;
    }
    // Dialog windows are deleted through their accessors; ones never opened or already closed are
    // null.
    delete dialogWindows_.settingsWindow();
    delete dialogWindows_.aboutWindow();
    delete pages_.renameWindow();
    delete libraryViewer_;
    delete findInFiles_;
}

StartMode Program::StartUp() {
    // prepareStartUp decides between the toolbox and the workstation.
    const StartMode mode = prepareStartUp(state_, state_.patterns);
    if (mode == StartMode::Toolbox) {
        toolbox_ = new Toolbox(state_, dialogs_, commands_);
        toolbox_->ShowWithEffect(7);
        return mode;
    }
    createWorkstation();
    return mode;
}

void Program::StartUpWithProject(const std::string& folder) {
    // Opening a project always needs the workstation, so toolbox mode first gets
    // prepareWorkstation before the workstation is created.
    if (prepareStartUp(state_, state_.patterns) == StartMode::Toolbox) prepareWorkstation(state_, state_.patterns);
    createWorkstation();
    projects_.OpenProject(folder);
}

void Program::NewProjectCommand() {
    // Nothing happens when a wizard already exists or when closing the current project is not
    // allowed.
    if (wizard_ || !projects_.QueryCloseProject()) return;
    // Clearing the flag marks the old workstation as going, so the wizard's destroyed handler ends
    // the program unless a new workstation replaced it.
    if (workstation_) workstation_->setLiveWindowFlag(false);
    wizard_ = new NewProjectWindow(state_, state_, dialogs_);
    wizard_->chooseAndOpenProject = [this] { projects_.ChooseAndOpenProject(); };
    wizard_->openProject = [this](const std::string& folder) {
        // A workstation is created again only if the old one is gone.
        if (!workstation_) createWorkstation();
        projects_.OpenProject(folder);
    };
    wizard_->destroyed = [this] {
        // Closed without a workstation taking its place: the program ends.
        if (!workstation_ || !workstation_->liveWindowFlag()) EndProgram();
    };
    wizard_->ShowWithEffect(7);
    // The old workstation is deleted after this handler returns, leaving the wizard as the window
    // in its place.
    if (workstation_) workstation_->deleteLater();
}

void Program::attachFileTreeMenu(QTreeWidget* tree) {
    fileTreeMenu_ = new kit::KitMenu(tree);
    kit::nameControl(fileTreeMenu_, QStringLiteral("文件菜单"));
    // The conversion acts on the tree's current item, which the right-click handler below selects
    // first.
    QAction* convert = fileTreeMenu_->AddMenuItem(QStringLiteral("将 Lua 文件转换为方言"), QIcon(), [this, tree] {
        conversion_.ConvertLuaFile(ProjectController::treeFilePath(tree->currentItem()));
    });
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [this, tree, convert](const QPoint& at) {
        QTreeWidgetItem* item = tree->itemAt(at);
        // A right-click on empty space, or after the menu has gone, shows nothing.
        if (!item || !fileTreeMenu_) return;
        tree->setCurrentItem(item);
        // The conversion entry is enabled only when the clicked item is a Lua file.
        convert->setEnabled(isLuaFileName(ProjectController::treeFilePath(item)));
        fileTreeMenu_->popup(tree->viewport()->mapToGlobal(at));
    });
}

Workstation* Program::createWorkstation() {
    workstation_ = new Workstation(state_, state_, dialogs_, commands_);
    // It takes the new-project window's place; that window goes once this event is handled.
    if (wizard_) wizard_->deleteLater();
    // The status bar follows the page that becomes current.
    connect(workstation_->workTab(), &kit::TabControl::currentChanged, this, [this] {
        // On each tab change the status bar is updated from the newly current editor, if there is
        // one.
        if (EditorControl* editor = pages_.currentEditor()) editor->UpdateCaretStatus();
    });
    connect(workstation_->fileTree(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { projects_.OpenTreeFile(item); });
    attachFileTreeMenu(workstation_->fileTree());
    connect(workstation_->outlineTree(), &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { pages_.assist().JumpToFunction(item); });
    connect(workstation_->searchResults(), &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* row) { OpenSearchHit(pages_, row); });
    // The output pane, breakpoint list and debugger panes are attached again to each new
    // workstation.
    jump_.attach(workstation_->outputPane(), workstation_->bottomTab());
    breakpoints_.attach(workstation_->breakpointList(), workstation_->bottomTab());
    debug_.debugger().attachPanes();
    QTreeWidget* tree = workstation_->libraryTree();
    connect(tree, &QTreeWidget::itemSelectionChanged, this,
            [this, tree] { libraries_.SelectionChanged(tree->currentItem()); });
    connect(tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { libraries_.DoubleClicked(item); });
    connect(workstation_->loadLibraryButton(), &QPushButton::clicked, this, [this] { libraries_.LoadButton(); });
    connect(workstation_->unloadLibraryButton(), &QPushButton::clicked, this, [this] { libraries_.UnloadButton(); });
    // The workstation is returned so callers such as panes_ can use it right away.
    workstation_->ShowWithEffect(7);
    return workstation_;
}

}  // namespace qmr
