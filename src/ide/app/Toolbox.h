// The toolbox: the small tool window that replaces the workstation in toolbox mode.
#pragma once

#include "kit/Kit.h"

namespace qmr {

struct AppState;
class DialogService;

class Toolbox : public kit::KitWindow {
    Q_OBJECT
public:
    Toolbox(AppState& state, DialogService& dialogs);
    ~Toolbox() override;

private:
    AppState& state_;
    DialogService& dialogs_;
};

}  // namespace qmr
