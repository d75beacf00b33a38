// The switch "消息循环" of the workstation, which the tool windows turn off while they are open.
#pragma once

#include <QObject>

#include <algorithm>

namespace qmr {

/// The switch "消息循环". It keeps the face of the timer it stands for (started
/// with a period of 5 while a project is open, stopped at 0), but never ticks:
/// focus changes run `MessagePump` while it is on, so an idle workstation sleeps.
class MessageLoopSwitch : public QObject {
    Q_OBJECT
public:
    explicit MessageLoopSwitch(QObject* parent) : QObject(parent) {}
    /// On with a period above 0, off with 0.
    void start(int period) { period_ = std::max(0, period); }
    void stop() { period_ = 0; }
    int interval() const { return period_; }
    bool isActive() const { return period_ > 0; }

private:
    int period_ = 0;
};

}  // namespace qmr
