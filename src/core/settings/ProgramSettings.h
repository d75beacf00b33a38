// The program settings file "Config.ini" and the in-memory settings record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qmr {

inline constexpr const char* kConfigFileName = "Config.ini";
inline constexpr const char* kConfigSection = "配置";

/// The keys of section "配置" in "Config.ini".
namespace config {
inline constexpr const char* ToolMode = "工具模式";
inline constexpr const char* OpenOutputFolder = "打开目录";
inline constexpr const char* RunAfterCompile = "自动运行";
inline constexpr const char* BackupOnSave = "备份文件";
inline constexpr const char* AutosaveMinutes = "备份间隔";
inline constexpr const char* WordWrap = "自动换行";
inline constexpr const char* History = "历史";
inline constexpr const char* EnglishErrors = "英文错误信息";
inline constexpr const char* ReloadOnSave = "保存时更新运行中的游戏";
}  // namespace config

/// The settings held in memory; flags are the texts "1" (on) and "0" (off),
/// and only "1" counts as on.
struct ProgramSettings {
    std::string toolMode;          ///< "工具模式"
    std::string openOutputFolder;  ///< "打开目录"
    std::string runAfterCompile;   ///< "自动运行"
    std::string backupOnSave;      ///< "备份文件"
    std::int32_t autosaveMinutes = 0;  ///< "备份间隔"; 0 or less: no autosave
    std::string englishErrors;     ///< "英文错误信息": error messages in LuaJIT's English, not in Chinese
    std::string reloadOnSave = "1";  ///< "保存时更新运行中的游戏": a saved script goes into the running game
};

/// True for the text "1" exactly.
inline bool isOn(std::string_view flag) { return flag == "1"; }

/// The integer a settings text holds: optional leading blanks, an optional sign
/// and the decimal digits that follow; a text without such digits gives 0. Values
/// beyond the 32-bit range are clamped to it.
std::int32_t parseSettingInteger(std::string_view text);

/// Reads "打开目录", "自动运行", "备份文件", "备份间隔", "英文错误信息" and
/// "保存时更新运行中的游戏" (on when missing) from `configPath` into `settings`.
void LoadSettings(ProgramSettings& settings, const std::string& configPath);

/// True when the tool-mode text asks for the toolbox: exactly "1".
inline bool isToolboxMode(std::string_view toolMode) { return toolMode == "1"; }

}  // namespace qmr
