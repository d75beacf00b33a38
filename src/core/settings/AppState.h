// The one object that owns the state the whole program shares.
#pragma once

#include <string>
#include <string_view>

#include "library/CompletionLists.h"
#include "library/LibraryFile.h"
#include "platform/RegExp.h"
#include "project/Project.h"
#include "run/EngineBridge.h"
#include "script/Completion.h"
#include "settings/ProgramSettings.h"

namespace qmr {

inline constexpr const char* kMessageTitleText = "Qmr 程序提示！";
inline constexpr const char* kProductCaptionSuffix = " - Quillmoor beta 2";

/// The four patterns compiled once at start-up and shared by the outline, the
/// library parser, the compiler, the debug run and publishing.
struct SharedPatterns {
    RegExp FunctionPattern;    ///< function definitions, for the outline
    RegExp DocCommentPattern;  ///< a library's header comment
    RegExp RequirePattern;     ///< require lines; sub-match 1 names the script
    RegExp CommentPattern;     ///< block and line comments

    /// Compiles the four patterns with their exact texts and flags, in order.
    void compile();
    bool compiled() const { return FunctionPattern.ok(); }
};

/// The pattern texts, exactly as they are compiled.
namespace pattern_text {
inline constexpr std::string_view Function = "(\\S.*)=.*函数 [\\s\\S]*?结束|函数 (.*)\\([\\s\\S]*?结束";
inline constexpr std::string_view DocComment = "--&\\[\\[[\\s\\S]*?\\--&]\\]|--&.*";
inline constexpr std::string_view Require = "require.*\"(.*)\"";
inline constexpr std::string_view Comment = "--\\[\\[[\\s\\S]*?\\--]\\]|--.*";
}  // namespace pattern_text

/// How the program runs for the whole of its run.
enum class StartMode { Workstation, Toolbox };

/// The shared state: created once by the program's entry and passed by reference.
struct AppState {
    /// `programFolder` is the folder of the running executable; a missing trailing "/" is added.
    explicit AppState(std::string programFolder);

    std::string ProgramFolder;    ///< ends with "/"
    std::string DocumentsFolder;  ///< "" until the workstation starts; stays "" in toolbox mode
    std::string MessageTitle;     ///< title of message boxes; "" in toolbox mode
    ProgramSettings settings;
    SharedPatterns patterns;
    ProjectInfo project;  ///< the open project
    std::vector<LibraryFile> LoadedLibraries;  ///< the open project's libraries, in load order
    CompletionLists completion;  ///< lives for the whole run of the workstation
    CompletionState typing;      ///< the open project's variables and the current word
    std::unique_ptr<EngineLibrary> engine;  ///< set by the engine check
    EngineBridge engineBridge;              ///< the state for syntax checks

    /// `ProgramFolder` + "Config.ini".
    std::string configPath() const { return ProgramFolder + kConfigFileName; }
    /// Reads a key of section "配置" of "Config.ini" ("" when missing).
    std::string readConfig(std::string_view key) const;
    /// Writes a key of section "配置" of "Config.ini"; false when the file could not be
    /// written, with the reason in `error` when given.
    bool writeConfig(std::string_view key, std::string_view value, std::string* error = nullptr) const;
};

/// The start-up steps that need no window: reads the tool mode; in workstation
/// mode also runs `prepareWorkstation`. Returns the mode the program runs in.
StartMode prepareStartUp(AppState& state);

/// Sets `MessageTitle`, reads `DocumentsFolder` and compiles the shared patterns.
void prepareWorkstation(AppState& state);

/// The folder of the running executable, ending with "/".
std::string executableFolder();

/// The user's documents folder as the XDG user-dirs configuration names it
/// (`XDG_DOCUMENTS_DIR` in user-dirs.dirs), else `home` + "/Documents"; never created.
std::string documentsFolderFor(const std::string& home, const std::string& configHome);

/// `documentsFolderFor` with the HOME and XDG_CONFIG_HOME of the environment.
std::string userDocumentsFolder();

}  // namespace qmr
