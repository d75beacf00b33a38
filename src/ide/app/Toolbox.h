// The toolbox: the small tool window that replaces the workstation in toolbox mode.
#pragma once

#include <array>
#include <string>

#include "kit/Kit.h"

namespace qmr {

struct ProgramConfig;
struct CommandRow;
struct WorkstationCommands;
class DialogService;

/// Starts the particle editor "VOX" of `programFolder` (which ends with "/") without
/// arguments and without waiting for it; false when it is missing or does not
/// start, which is not reported.
bool LaunchParticleEditor(const std::string& programFolder);

/// Why "粒子编辑器" is disabled when the particle editor is missing.
inline constexpr const char* kParticleEditorMissing = "未安装粒子编辑器";

/// True when the particle editor "VOX" is an executable file in `programFolder`.
bool particleEditorInstalled(const std::string& programFolder);

/// "QMR开发工具箱": a banner, the boxes "总在最前" and "工具箱模式", and one button
/// for each of the six tools that the workstation's tool menu also launches.
class Toolbox : public kit::KitWindow {
    Q_OBJECT
public:
    /// Builds the window, not yet shown. The tools' launch operations are the
    /// ones in `commands`.
    Toolbox(ProgramConfig& config, DialogService& dialogs, const WorkstationCommands& commands);
    ~Toolbox() override;

    /// Runs the launch operation of `row`; a tool that is not built yet says that
    /// it comes in a later version.
    void launch(const CommandRow& row);

    /// Enables each tool button whose command can run now; one that cannot (its program
    /// is not installed) is disabled with the reason as its tool tip. Done when the
    /// toolbox is built and each time it becomes active.
    void refreshButtons();

    kit::KitCheckBox* topMostBox() const { return topMostBox_; }
    kit::KitCheckBox* toolModeBox() const { return toolModeBox_; }
    /// The tool buttons, in the order of the tool menu.
    const std::array<kit::KitButton*, 6>& toolButtons() const { return toolButtons_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    ProgramConfig& config_;
    DialogService& dialogs_;
    const WorkstationCommands& commands_;
    kit::KitCheckBox* topMostBox_ = nullptr;
    kit::KitCheckBox* toolModeBox_ = nullptr;
    std::array<kit::KitButton*, 6> toolButtons_{};
    std::array<const CommandRow*, 6> toolRows_{};
};

}  // namespace qmr
