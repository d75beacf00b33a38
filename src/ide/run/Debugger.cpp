// The workstation's side of a debugged run.
#include "run/Debugger.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolTip>
#include <QSocketNotifier>
#include <QTimer>
#include <QTreeWidget>

#include "editor/EditorControl.h"
#include "editor/Pages.h"
#include "kit/Kit.h"
#include "kit/Panels.h"
#include "project/OpenProject.h"
#include "run/DebugView.h"
#include "run/OutputLocation.h"
#include "run/RunPanes.h"
#include "shared/OutputLine.h"

namespace qmr {

namespace {

/// How long the workstation tries to reach a starting runner's channel, and how often.
constexpr int kConnectMilliseconds = 10000;
// 20 ms retries within the 10000 ms deadline give about 500 attempts.
constexpr int kConnectRetryMilliseconds = 20;

/// What a row of "变量" keeps: the table it opens (scope and ref; a group keeps its scope),
/// whether it was opened, and for "更多…" the offset to ask from.
constexpr int kScopeRole = Qt::UserRole;
constexpr int kRefRole = Qt::UserRole + 1;
constexpr int kLoadedRole = Qt::UserRole + 2;
constexpr int kMoreRole = Qt::UserRole + 3;

constexpr const char* kMoreText = "更多…";
/// How long the mouse rests on a name before its value shows.
constexpr int kHoverMilliseconds = 500;

QString text(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

Debugger::Debugger(OpenProject& open, Pages& pages, const RunPanes& panes,
                   std::function<void(const std::string&, int)> write)
    : open_(open), pages_(pages), panes_(panes), write_(std::move(write)) {}

Debugger::~Debugger() = default;

// `end()` first drops whatever the previous run left. An empty socket path from the new folder
// means it could not be made; its reason is handed back and the folder is dropped.
bool Debugger::prepare(std::string& reason) {
    end();
    folder_ = std::make_unique<DebugSocketFolder>();
    if (!folder_->socketPath().empty()) return true;
    reason = folder_->reason();
    folder_.reset();
    return false;
}

std::string Debugger::socketPath() const { return folder_ ? folder_->socketPath() : std::string(); }

// `alive` tells whether the runner process still runs, and `lost` is called when the channel
// cannot be reached in time. The retry timer fires every 20 ms and a single-shot deadline child
// fires after 10000 ms. `tryConnect` is also called at once, so a runner already listening is
// reached without waiting for the first tick.
void Debugger::start(std::function<bool()> alive, std::function<void()> lost) {
    alive_ = std::move(alive);
    lost_ = std::move(lost);
    session_ = std::make_unique<DebugSession>();
    connectTimer_ = new QTimer(this);
    connectTimer_->setInterval(kConnectRetryMilliseconds);
    auto* deadline = new QTimer(connectTimer_);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, this, [this] {
        // Nothing happens when the session is gone, already connected, or the retry timer was
        // already removed by a successful or abandoned `tryConnect`.
        if (!session_ || session_->connected() || !connectTimer_) return;
        // The deadline belongs to the retry timer: both go once this signal is done.
        connectTimer_->stop();
        connectTimer_->deleteLater();
        connectTimer_ = nullptr;
        write_("调试通道无法连接: " + socketPath(), kOutputDebug);
        // The game waits for the debugger's "go": without a channel it would wait for ever.
        lost_();
    });
    connect(connectTimer_, &QTimer::timeout, this, &Debugger::tryConnect);
    connectTimer_->start();
    deadline->start(kConnectMilliseconds);
    tryConnect();
}

void Debugger::tryConnect() {
    if (!session_ || session_->connected()) return;
    // When the runner process has ended, retrying stops. Deleting the retry timer also deletes the
    // deadline, its child, so `lost_` is not called afterwards.
    if (alive_ && !alive_()) {
        delete connectTimer_;
        return;
    }
    std::string reason;
    // The runner listens once it has started: until then, try again.
    if (!session_->connect(socketPath(), reason)) return;
    delete connectTimer_;
    // From here the channel is read whenever its descriptor has data, through `readEvents`.
    notifier_ = new QSocketNotifier(session_->fd(), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &Debugger::readEvents);
    // A fresh channel holds none of the workstation's breakpoints, so `sent_` is emptied and
    // `syncBreakpoints` sends all of them. This happens before Go, so the runner has them before
    // the game's first line.
    sent_.clear();
    syncBreakpoints();
    send(DebugRequest::Kind::Go);
}

// Safe to call at any time, also with nothing running. Both `prepare` and the run's end call it.
// The status bar is restored only if a stop had replaced its text, and `showWatches` puts the
// watch rows back without values.
void Debugger::end() {
    delete connectTimer_;
    delete notifier_;
    if (session_) session_->close();
    session_.reset();
    folder_.reset();
    pending_.clear();
    sent_.clear();
    const bool wasStopped = stopped_;
    stopped_ = false;
    frames_.clear();
    frame_ = 0;
    pages_.clearExecutionLine();
    clearPanes();
    if (wasStopped) restoreStatus();
    showWatches();
}

// Sent without an id being kept: no answer is expected.
void Debugger::send(DebugRequest::Kind kind) {
    if (connected()) session_->send(DebugRequest{kind});
}

// An answer is kept in `pending_` under the request's id until `handle` takes it. With no channel,
// or when the send gives a negative id, nothing is kept and -1 comes back.
int Debugger::request(const DebugRequest& request, Pending pending) {
    if (!connected()) return -1;
    const int id = session_->send(request);
    if (id >= 0) pending_[id] = std::move(pending);
    return id;
}

// All events already read are handled in one go. The loop checks `session_` on each turn, so it
// stops once the session is gone.
void Debugger::readEvents() {
    if (!session_) return;
    const bool open = session_->readAvailable();
    while (session_) {
        const auto event = session_->takeEvent();
        if (!event) break;
        handle(*event);
    }
    // The runner closed the channel: the process's end follows and ends the run.
    if (!open && notifier_) notifier_->setEnabled(false);
}

// Stopped, Running and Done events act without a pending request. Done ends a request that was
// answered with several Frame or Variable events, which leave their entry in `pending_` so more
// rows can follow under the same id.
void Debugger::handle(const DebugEvent& event) {
    switch (event.kind) {
        case DebugEvent::Kind::Stopped: stoppedAt(event); return;
        case DebugEvent::Kind::Running: runningOn(); return;
        case DebugEvent::Kind::Done: pending_.erase(event.id); return;
        default: break;
    }
    const auto found = pending_.find(event.id);
    if (found == pending_.end()) return;
    Pending& p = found->second;
    if (event.kind == DebugEvent::Kind::Frame && p.purpose == Purpose::Stack) {
        QTreeWidget* list = panes_.callStackList();
        if (!list) return;
        auto* row = new QTreeWidgetItem(list, {text(event.name), text(event.path), QString::number(event.line)});
        // The frame's index in the row's data is what a click on the row passes to `selectFrame`.
        row->setData(0, Qt::UserRole, event.index);
        // `frames_` grows to hold the index. For example, a frame with index 3 while it holds 1
        // entry resizes it to 4.
        if (static_cast<std::size_t>(event.index) >= frames_.size())
            frames_.resize(static_cast<std::size_t>(event.index) + 1);
        frames_[static_cast<std::size_t>(event.index)] = {event.path, event.line};
        if (event.index == frame_) list->setCurrentItem(row);
        return;
    }
    if (event.kind == DebugEvent::Kind::Variable && p.purpose == Purpose::Variables && p.item) {
        QTreeWidgetItem* parent = p.item;
        // A positive `more` means the table has further entries. A "更多…" row takes the parent's
        // scope and ref and the offset to continue from, and a click on it is handled in
        // `itemClicked`.
        if (event.more > 0) {
            auto* more = new QTreeWidgetItem(parent, {QString::fromUtf8(kMoreText), QString()});
            more->setData(0, kScopeRole, parent->data(0, kScopeRole));
            more->setData(0, kRefRole, parent->data(0, kRefRole));
            more->setData(0, kMoreRole, event.more);
            return;
        }
        auto* row = new QTreeWidgetItem(parent, {text(event.name), text(event.text)});
        // A value that is a table gets a ref. Its row shows an expand arrow but has no kLoadedRole
        // yet, so `itemExpanded` asks for its entries the first time it opens.
        if (event.ref > 0) {
            row->setData(0, kScopeRole, static_cast<int>(VariableScope::Table));
            row->setData(0, kRefRole, event.ref);
            row->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        }
        return;
    }
    if (event.kind != DebugEvent::Kind::Result) return;
    // The entry is moved out before it is erased, since erasing destroys `p`.
    const Pending done = std::move(p);
    pending_.erase(found);
    switch (done.purpose) {
        case Purpose::Console:
            write_("> " + done.code, kOutputDebug);
            if (!event.ok) write_("错误：" + event.text, kOutputDebug);
            else write_(event.text.empty() ? "（已执行）" : event.text, kOutputDebug);
            break;
        case Purpose::Watch:
            // The row index was fixed when the watch was asked. If the list has fewer rows by the
            // time the answer comes, the answer is dropped.
            if (QTreeWidget* list = panes_.watchList(); list && done.index < list->topLevelItemCount())
                list->topLevelItem(done.index)->setText(1, text(event.ok ? event.text : "错误：" + event.text));
            break;
        case Purpose::Hover:
            if (event.ok && done.show) done.show(event.text);
            break;
        default: break;
    }
}

void Debugger::stoppedAt(const DebugEvent& event) {
    // `statusBefore_` is saved only on the first stop. A step from one stop to the next keeps the
    // text shown before the run stopped, not the stop text.
    const bool wasStopped = stopped_;
    stopped_ = true;
    stopPath_ = event.path;
    stopLine_ = event.line;
    frame_ = 0;
    frames_ = {{event.path, event.line}};
    panes_.setStopped(true);
    pages_.showExecutionLine(event.path, event.line);
    if (QWidget* owner = panes_.owner()) {
        owner->raise();
        owner->activateWindow();
    }
    if (kit::StatusBar* bar = panes_.statusBar(); bar && bar->paneCount() > 0) {
        if (!wasStopped) statusBefore_ = bar->paneText(0);
        std::string shown = stoppedText(event.path, event.line);
        // The error names the script as the output pane does, relative to the project.
        if (event.reason == StopReason::Error) shown += "：" + shownOutputLine(event.text, open_.project.folder);
        bar->setPaneText(0, text(shown));
    }
    clearPanes();
    // Every open page gets the hover tooltips. `hoverIn` connects each editor only once.
    for (int i = 0; i < pages_.count(); ++i)
        if (const DocumentPage* page = pages_.page(i); page && page->editor) hoverIn(page->editor);
    // A new stop starts at frame 0: its stack, its variables and the watches' values are asked
    // afresh.
    request(DebugRequest{DebugRequest::Kind::Stack}, {Purpose::Stack});
    fillVariables();
    evaluateWatches();
}

void Debugger::runningOn() {
    // A Running event while not stopped changes nothing.
    if (!stopped_) return;
    stopped_ = false;
    panes_.setStopped(false);
    pages_.clearExecutionLine();
    clearPanes();
    showWatches();
    restoreStatus();
}

void Debugger::restoreStatus() {
    // The first pane shows the project's folder again.
    if (kit::StatusBar* bar = panes_.statusBar(); bar && bar->paneCount() > 0) bar->setPaneText(0, statusBefore_);
}

void Debugger::clearPanes() {
    // Answers still on their way would go to rows that are gone.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second.purpose == Purpose::Variables || it->second.purpose == Purpose::Stack ? pending_.erase(it)
                                                                                               : std::next(it);
    if (QTreeWidget* list = panes_.callStackList()) list->clear();
    if (QTreeWidget* list = panes_.debugVariables()) list->clear();
}

void Debugger::fillVariables() {
    QTreeWidget* tree = panes_.debugVariables();
    if (!tree) return;
    // Only answers for variables are dropped, so a stack answer still arriving after `selectFrame`
    // keeps filling the call stack list.
    for (auto it = pending_.begin(); it != pending_.end();)
        it = it->second.purpose == Purpose::Variables ? pending_.erase(it) : std::next(it);
    tree->clear();
    const std::pair<const char*, VariableScope> groups[] = {
        {"局部变量", VariableScope::Locals}, {"上值", VariableScope::Upvalues}, {"全局变量", VariableScope::Globals}};
    for (const auto& [name, scope] : groups) {
        auto* group = new QTreeWidgetItem(tree, {QString::fromUtf8(name), QString()});
        group->setData(0, kScopeRole, static_cast<int>(scope));
        // A group has ref 0 and counts as loaded, so expanding it never asks again through
        // `itemExpanded`.
        group->setData(0, kRefRole, 0);
        group->setData(0, kLoadedRole, true);
        askVariables(group, static_cast<int>(scope), 0, 0);
        // The globals are many: they open when asked.
        group->setExpanded(scope != VariableScope::Globals);
    }
}

// `frame_` is read at call time, so the entries asked belong to the frame selected now.
void Debugger::askVariables(QTreeWidgetItem* parent, int scope, int ref, int offset) {
    DebugRequest r{DebugRequest::Kind::Variables};
    r.scope = static_cast<VariableScope>(scope);
    r.frame = frame_;
    r.ref = ref;
    r.offset = offset;
    request(r, {Purpose::Variables, parent});
}

void Debugger::itemExpanded(QTreeWidgetItem* item) {
    // A table's entries are asked for the first time it opens.
    if (!stopped_ || item->data(0, kRefRole).toInt() <= 0 || item->data(0, kLoadedRole).toBool()) return;
    item->setData(0, kLoadedRole, true);
    askVariables(item, item->data(0, kScopeRole).toInt(), item->data(0, kRefRole).toInt(), 0);
}

void Debugger::itemClicked(QTreeWidgetItem* item) {
    // Only a "更多…" row has a positive kMoreRole, so clicks on other rows give offset 0 and return.
    const int offset = item ? item->data(0, kMoreRole).toInt() : 0;
    if (!stopped_ || offset <= 0 || !item->parent()) return;
    QTreeWidgetItem* parent = item->parent();
    const int scope = item->data(0, kScopeRole).toInt();
    const int ref = item->data(0, kRefRole).toInt();
    // The placeholder is deleted before asking, so the next entries, and a new "更多…" row if more
    // remain, are appended at the end of the parent.
    delete item;
    askVariables(parent, scope, ref, offset);
}

void Debugger::selectFrame(int index) {
    // An index outside the frames known from the stack answer, or any index while running, is
    // ignored.
    if (!stopped_ || index < 0 || static_cast<std::size_t>(index) >= frames_.size()) return;
    frame_ = index;
    const auto& [path, line] = frames_[static_cast<std::size_t>(index)];
    pages_.showExecutionLine(path, line);
    fillVariables();
    evaluateWatches();
}

void Debugger::Continue() {
    if (stopped_) send(DebugRequest::Kind::Continue);
}
void Debugger::StepOver() {
    if (stopped_) send(DebugRequest::Kind::StepOver);
}
void Debugger::StepInto() {
    if (stopped_) send(DebugRequest::Kind::StepInto);
}
void Debugger::StepOut() {
    if (stopped_) send(DebugRequest::Kind::StepOut);
}
// The reverse of the stepping commands: a pause is only sent while the game runs.
void Debugger::Pause() {
    if (!stopped_) send(DebugRequest::Kind::Pause);
}

void Debugger::syncBreakpoints() {
    if (!connected()) return;
    // Only the requests `breakpointRequests` derives from what was last sent and what is wanted
    // now are sent. Then `sent_` becomes the wanted list, and the next sync compares against it.
    const std::vector<DebugBreakpoint> wanted = debugBreakpoints(open_.breakpoints.all());
    for (const DebugRequest& r : breakpointRequests(sent_, wanted)) session_->send(r);
    sent_ = wanted;
}

void Debugger::reload(const std::string& path) {
    if (!connected() || !open_.project.isOpen()) return;
    const std::string relative = projectRelativePath(open_.project.folder, path);
    // A path the project's folder gives no relative path for is not sent.
    if (relative.empty()) return;
    DebugRequest r{DebugRequest::Kind::Reload};
    r.path = relative;
    session_->send(r);
}

void Debugger::evaluate(const std::string& code) {
    // Code made only of spaces and tabs is not sent.
    if (code.find_first_not_of(" \t") == std::string::npos) return;
    if (!connected()) return;
    DebugRequest r{DebugRequest::Kind::Evaluate};
    r.code = code;
    // While the game runs there is no frame to evaluate in, so -1 is sent as the frame.
    r.frame = stopped_ ? frame_ : -1;
    request(r, {Purpose::Console, nullptr, 0, code});
}

void Debugger::valueOf(const std::string& name, std::function<void(const std::string&)> show) {
    if (!stopped_ || name.empty()) return;
    DebugRequest r{DebugRequest::Kind::Evaluate};
    r.code = name;
    r.frame = frame_;
    request(r, {Purpose::Hover, nullptr, 0, name, std::move(show)});
}

void Debugger::hoverIn(EditorControl* editor) {
    // The "debugHover" property marks an editor already connected, so repeated stops do not stack
    // connections.
    if (editor->property("debugHover").toBool()) return;
    editor->setProperty("debugHover", true);
    editor->SendScintilla(QsciScintilla::SCI_SETMOUSEDWELLTIME, kHoverMilliseconds);
    QPointer<EditorControl> guarded(editor);
    connect(editor, &QsciScintilla::SCN_DWELLSTART, this, [this, guarded](int position, int x, int y) {
        if (!guarded || !stopped_ || position < 0) return;
        // The word's bounds come from Scintilla's word characters around the resting position. If
        // there is no word (to <= from), nothing is asked.
        const long from = guarded->SendScintilla(QsciScintilla::SCI_WORDSTARTPOSITION, position, true);
        const long to = guarded->SendScintilla(QsciScintilla::SCI_WORDENDPOSITION, position, true);
        if (to <= from) return;
        // One byte more than the word for the NUL that SCI_GETTEXTRANGE writes. For example, a
        // word from 10 to 15 takes a 6-byte buffer.
        QByteArray word(static_cast<int>(to - from) + 1, '\0');
        guarded->SendScintilla(QsciScintilla::SCI_GETTEXTRANGE, from, to, word.data());
        const std::string name(word.constData());
        const QPoint at = guarded->viewport()->mapToGlobal(QPoint(x, y));
        // The tooltip appears only if the evaluation succeeds. It is shown at the point where the
        // mouse rested when the word was read.
        valueOf(name, [guarded, at, name](const std::string& value) {
            if (guarded) QToolTip::showText(at, QString::fromStdString(name + " = " + value), guarded);
        });
    });
    connect(editor, &QsciScintilla::SCN_DWELLEND, this, [](int, int, int) { QToolTip::hideText(); });
}

void Debugger::loadWatches() {
    // Told while the project opens, before it counts as open.
    watches_ = open_.project.folder.empty() ? std::vector<std::string>{} : readWatches(open_.project.folder);
    showWatches();
}

void Debugger::showWatches() {
    QTreeWidget* list = panes_.watchList();
    if (!list) return;
    // Signals are blocked while filling, so the rows created here do not reach the itemChanged
    // handler set in `attachPanes` as edits.
    const QSignalBlocker quiet(list);
    list->clear();
    for (const std::string& w : watches_) {
        auto* row = new QTreeWidgetItem(list, {text(w), QString()});
        row->setFlags(row->flags() | Qt::ItemIsEditable);
    }
    // The last row takes a new expression.
    auto* fresh = new QTreeWidgetItem(list, {QString(), QString()});
    fresh->setFlags(fresh->flags() | Qt::ItemIsEditable);
}

void Debugger::evaluateWatches() {
    showWatches();
    if (!stopped_) return;
    // Each request carries its watch's index, so its answer lands in row i.
    for (std::size_t i = 0; i < watches_.size(); ++i) {
        DebugRequest r{DebugRequest::Kind::Evaluate};
        r.code = watches_[i];
        r.frame = frame_;
        request(r, {Purpose::Watch, nullptr, static_cast<int>(i), watches_[i]});
    }
}

// A failed write is reported in the output pane; the list in memory keeps the change.
void Debugger::saveWatches() {
    if (!open_.project.isOpen()) return;
    std::string error;
    if (!writeWatches(open_.project.folder, watches_, &error))
        write_("监视列表无法保存: " + watchFilePath(open_.project.folder) + ": " + error, kOutputDebug);
}

void Debugger::addWatch(const std::string& expression) {
    if (expression.find_first_not_of(" \t") == std::string::npos) return;
    watches_.push_back(expression);
    saveWatches();
    evaluateWatches();
}

void Debugger::setWatch(int index, const std::string& expression) {
    if (index < 0 || static_cast<std::size_t>(index) >= watches_.size()) return;
    // Clearing a watch's text removes the watch.
    if (expression.find_first_not_of(" \t") == std::string::npos) return removeWatch(index);
    watches_[static_cast<std::size_t>(index)] = expression;
    saveWatches();
    evaluateWatches();
}

void Debugger::removeWatch(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= watches_.size()) return;
    watches_.erase(watches_.begin() + index);
    saveWatches();
    evaluateWatches();
}

void Debugger::attachPanes() {
    QTreeWidget* stack = panes_.callStackList();
    // Connects only once per call stack widget. A new call stack list, from a workstation opened
    // again, is connected afresh.
    if (!stack || stack == attachedStack_) return;
    attachedStack_ = stack;
    connect(stack, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* row) { selectFrame(row->data(0, Qt::UserRole).toInt()); });
    QTreeWidget* variables = panes_.debugVariables();
    connect(variables, &QTreeWidget::itemExpanded, this, &Debugger::itemExpanded);
    connect(variables, &QTreeWidget::itemClicked, this, &Debugger::itemClicked);
    QTreeWidget* watch = panes_.watchList();
    // A row typed into changes its expression; the last, empty row adds one.
    connect(watch, &QTreeWidget::itemChanged, this, [this, watch](QTreeWidgetItem* row, int column) {
        if (column != 0) return;
        // The last, empty row's index equals the number of watches. For example, with 2 watches it
        // is row 2, and text typed there is added.
        const int index = watch->indexOfTopLevelItem(row);
        const std::string expression = row->text(0).toStdString();
        // Deferred because `setWatch` and `addWatch` rebuild the list through `showWatches`. That
        // would destroy the row while its itemChanged signal is still being delivered.
        QTimer::singleShot(0, this, [this, index, expression] {
            if (static_cast<std::size_t>(index) < watches_.size()) setWatch(index, expression);
            else addWatch(expression);
            showWatches();
        });
    });
    watch->installEventFilter(this);
    QLineEdit* console = panes_.debugConsole();
    connect(console, &QLineEdit::returnPressed, this, [this, console] {
        const std::string code = console->text().toStdString();
        if (code.find_first_not_of(" \t") == std::string::npos) return;
        // The same code entered twice in a row is kept once in the history.
        if (history_.empty() || history_.back() != code) history_.push_back(code);
        // The position is set past the last entry, so the next Up shows the most recent one.
        historyAt_ = static_cast<int>(history_.size());
        console->clear();
        evaluate(code);
    });
    console->installEventFilter(this);
}

bool Debugger::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (auto* console = qobject_cast<QLineEdit*>(watched); console && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        if (history_.empty()) return true;
        // The position stays between 0 and the history's size, where the size means an empty line.
        // With 2 entries at position 2, Up gives entry 1, and Down from 1 gives back the empty
        // line.
        historyAt_ = std::clamp(historyAt_ + (key == Qt::Key_Up ? -1 : 1), 0, static_cast<int>(history_.size()));
        console->setText(static_cast<std::size_t>(historyAt_) < history_.size()
                             ? text(history_[static_cast<std::size_t>(historyAt_)])
                             : QString());
        return true;
    }
    if (auto* watch = qobject_cast<QTreeWidget*>(watched); watch && key == Qt::Key_Delete) {
        // Delete on the last, empty row gives the index past the end, which `removeWatch` ignores.
        // The key is consumed either way.
        if (QTreeWidgetItem* row = watch->currentItem()) removeWatch(watch->indexOfTopLevelItem(row));
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace qmr
