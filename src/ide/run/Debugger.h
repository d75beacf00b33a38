// The workstation's side of a debugged run: the channel to the runner, the stop shown in the
// pages, the panes "调用栈", "变量" and "监视", the console line and live reload.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "run/DebugSession.h"

class QLineEdit;
class QSocketNotifier;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace qmr {

class EditorControl;
struct OpenProject;
class Pages;
class RunPanes;

class Debugger : public QObject {
    Q_OBJECT
public:
    /// Lines for the output pane go to `write` (text, kind).
    Debugger(OpenProject& open, Pages& pages, const RunPanes& panes,
             std::function<void(const std::string&, int)> write);
    ~Debugger() override;

    /// Makes the run's private socket folder; false with the reason when it cannot be made.
    bool prepare(std::string& reason);
    /// Where the runner is to listen ("" before `prepare`).
    std::string socketPath() const;
    /// The runner has started: connects to it (trying again until it listens, for as long as
    /// `alive` says it runs), sends the enabled breakpoints, then "go". When no connection
    /// is made in time, the reason goes to the output and `lost` is called.
    void start(std::function<bool()> alive, std::function<void()> lost);
    /// The run has ended: the channel closes, the arrow and the panes are emptied.
    void end();

    bool connected() const { return session_ && session_->connected(); }
    /// The game stands at a line.
    bool stopped() const { return stopped_; }
    const std::string& stopPath() const { return stopPath_; }
    int stopLine() const { return stopLine_; }

    /// The commands while stopped; each does nothing otherwise.
    void Continue();
    void StepOver();
    void StepInto();
    void StepOut();
    /// While running: stops at the next line of game code.
    void Pause();

    /// Sends what changed in the project's enabled breakpoints since they were last sent.
    void syncBreakpoints();
    /// A project script `path` (absolute) was saved: has the running game reload it.
    /// Nothing for a file outside the project or without a connection.
    void reload(const std::string& path);
    /// Evaluates `code` in the selected frame while stopped, between two frames while
    /// running; "> code" and then the result or the error go to the output.
    void evaluate(const std::string& code);
    /// Shows the line of frame `index` of the stop and its variables.
    void selectFrame(int index);
    int selectedFrame() const { return frame_; }
    /// Evaluates `name` in the selected frame and hands its value to `show` (not called
    /// when not stopped or the evaluation fails).
    void valueOf(const std::string& name, std::function<void(const std::string&)> show);

    /// The watch list: read from the project's file, changed and written back at once.
    void loadWatches();
    const std::vector<std::string>& watches() const { return watches_; }
    /// Adds, changes or removes an expression (an empty text removes); the list is written.
    void addWatch(const std::string& expression);
    void setWatch(int index, const std::string& expression);
    void removeWatch(int index);

    /// Connects the panes' controls (a frame click, a table opened, "更多…", the console's
    /// Enter and history keys, the watch list's edits); once per workstation.
    void attachPanes();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Purpose { Stack, Variables, Console, Watch, Hover };
    struct Pending {
        Purpose purpose;
        QTreeWidgetItem* item = nullptr;  ///< where variables go
        int index = 0;                    ///< the watch row
        std::string code{};
        std::function<void(const std::string&)> show{};
    };

    void tryConnect();
    void readEvents();
    void handle(const DebugEvent& event);
    void send(DebugRequest::Kind kind);
    int request(const DebugRequest& request, Pending pending);
    void stoppedAt(const DebugEvent& event);
    void runningOn();
    void fillVariables();
    void askVariables(QTreeWidgetItem* parent, int scope, int ref, int offset);
    void itemExpanded(QTreeWidgetItem* item);
    void itemClicked(QTreeWidgetItem* item);
    void evaluateWatches();
    void showWatches();
    void saveWatches();
    void clearPanes();
    void restoreStatus();
    /// While stopped, the mouse resting on a name in `editor` shows its value.
    void hoverIn(EditorControl* editor);

    OpenProject& open_;
    Pages& pages_;
    const RunPanes& panes_;
    std::function<void(const std::string&, int)> write_;
    std::unique_ptr<DebugSocketFolder> folder_;
    std::unique_ptr<DebugSession> session_;
    QPointer<QSocketNotifier> notifier_;
    QPointer<QTimer> connectTimer_;
    std::function<bool()> alive_;
    std::function<void()> lost_;
    std::vector<DebugBreakpoint> sent_;
    std::map<int, Pending> pending_;
    bool stopped_ = false;
    std::string stopPath_;
    int stopLine_ = 0;
    QString statusBefore_;  ///< the status bar's first pane before the stop
    int frame_ = 0;
    std::vector<std::pair<std::string, int>> frames_;  ///< path and line of each frame of the stop
    std::vector<std::string> watches_;
    std::vector<std::string> history_;
    int historyAt_ = 0;
    QPointer<QTreeWidget> attachedStack_;
};

}  // namespace qmr
