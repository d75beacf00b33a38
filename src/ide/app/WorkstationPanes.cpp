// The controllers' views of the workstation.
#include "app/WorkstationPanes.h"

namespace qmr {

// A new workstation is created through `open_` only while none exists; with one open, the call
// does nothing.
void WorkstationPanes::openWorkstation() const {
    if (!workstation_) open_();
}

// Gives an empty string while no workstation is open.
std::string WorkstationPanes::historyEntry(int n) const {
    return workstation_ ? workstation_->historyEntry(n) : std::string();
}

// `workstation_` is a reference to the caller's QPointer, so each call checks it afresh: it
// follows a replaced window and reads null once the window is destroyed.
void WorkstationPanes::setHistoryTexts(const std::vector<std::string>& entries) const {
    if (workstation_) workstation_->setHistoryTexts(entries);
}

void WorkstationPanes::ShowProjectPanes(bool on) const {
    if (workstation_) workstation_->ShowProjectPanes(on);
}

void WorkstationPanes::ClearProjectPanes() const {
    if (workstation_) workstation_->ClearProjectPanes();
}

void WorkstationPanes::RegisterShortcuts() const {
    if (workstation_) workstation_->RegisterShortcuts();
}

void WorkstationPanes::UnregisterShortcuts() const {
    if (workstation_) workstation_->UnregisterShortcuts();
}

// Turning on restarts the workstation's message-loop timer with the argument 5; turning off stops
// it; nothing happens without a workstation.
void WorkstationPanes::setMessageLoop(bool on) const {
    if (!workstation_) return;
    if (on)
        workstation_->messageLoopTimer()->start(5);
    else
        workstation_->messageLoopTimer()->stop();
}

void WorkstationPanes::setRunning(bool running) const {
    if (workstation_) workstation_->setRunning(running);
}

void WorkstationPanes::setStopped(bool stopped) const {
    if (workstation_) workstation_->setStopped(stopped);
}

void WorkstationPanes::ShowSearchResults() const {
    if (workstation_) workstation_->ShowSearchResults();
}

}  // namespace qmr
