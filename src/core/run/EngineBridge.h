// The engine library loaded from the program folder, its start-up check, and the
// workstation's one Lua state for syntax checks.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kel.h"
#include "shared/EngineVersion.h"

namespace qmr {

inline constexpr const char* kEngineFileName = "libkel.so";

/// The engine's functions, resolved by name.
struct EngineApi {
    decltype(&::KelFileVersion) fileVersion = nullptr;
    decltype(&::Kel_110) colour = nullptr;
    decltype(&::Kel_306) compress = nullptr;
    decltype(&::Kel_277) uncompress = nullptr;
    decltype(&::Kel_newstate) newState = nullptr;
    decltype(&::Kel_openlibs) openLibs = nullptr;
    decltype(&::Kel_close) close = nullptr;
    decltype(&::Kel_loadfile) loadFile = nullptr;
    decltype(&::Kel_loadbuffer) loadBuffer = nullptr;
    decltype(&::Kel_pcall) pcall = nullptr;
    decltype(&::Kel_seterrors) setErrors = nullptr;
    decltype(&::Kel_tolstring) toLString = nullptr;
    decltype(&::Kel_gettop) getTop = nullptr;
    decltype(&::Kel_settop) setTop = nullptr;
};

/// A loaded engine library; unloaded when destroyed.
class EngineLibrary {
public:
    /// Loads the engine file at `path`. On failure returns nullptr and sets `error`
    /// to the loader's reason (a damaged file, a wrong architecture, missing names).
    static std::unique_ptr<EngineLibrary> load(const std::string& path, std::string* error);
    ~EngineLibrary();
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    const EngineApi& api() const { return api_; }
    /// The names the library lacks ("" for a complete engine).
    const std::string& missing() const { return missing_; }
    /// The engine's version text ("2.2.0.0").
    std::string version() const;
    /// `Kel_110`: the signed 32-bit ARGB colour.
    int colour(int alpha, int red, int green, int blue) const;
    /// Compresses `bytes` with the engine's compressor; nullopt on failure.
    std::optional<std::string> compress(std::string_view bytes) const;
    /// Uncompresses into at most `maxLength` bytes; nullopt when the data is damaged
    /// or longer than that.
    std::optional<std::string> uncompress(std::string_view bytes, std::size_t maxLength) const;

private:
    EngineLibrary() = default;
    void* handle_ = nullptr;
    EngineApi api_;
    std::string missing_;
};

/// The outcome of the engine check at start-up.
struct EngineCheck {
    bool ok = false;
    std::string text;   ///< message box text when not ok
    std::string title;  ///< message box title when not ok
    std::unique_ptr<EngineLibrary> engine;  ///< the loaded engine when ok
};

/// Checks the engine in `programFolder`: present, loadable and of version
/// "2.2.0.0" (its last seven characters). A missing or unloadable file gives
/// "引擎核心文件丢失！\r\n" + the file name (and the loader's reason), titled
/// "KEL游戏引擎启动不完整！"; another version gives the pairing message, titled
/// "配对错误提示！".
EngineCheck CheckEngine(const std::string& programFolder);

/// The workstation's one Lua state, used only to syntax-check scripts.
class EngineBridge {
public:
    EngineBridge() = default;
    ~EngineBridge();
    EngineBridge(const EngineBridge&) = delete;
    EngineBridge& operator=(const EngineBridge&) = delete;

    /// The engine whose state this bridge opens; closes any open state first.
    void setEngine(const EngineLibrary* engine);
    /// Closes any state, then opens a new one with the standard libraries.
    /// False when there is no engine or no memory.
    bool Open();
    /// Closes the state if there is one.
    void Close();
    bool isOpen() const { return state_ != nullptr; }
    /// With `on`, the state's messages keep LuaJIT's English wording from now on (the
    /// open state's too); without it they follow the engine's default (Chinese unless
    /// the environment variable QMR_ERRORS is "en").
    void setEnglishErrors(bool on);
    /// Loads (without running) the script at `path`: "" when it compiles or does
    /// not exist, else the engine's message ("path:line: ..." with dialect words).
    /// Without a state (none opened, or the engine could not create one) no script
    /// passes: the text then says that `path` could not be checked.
    /// The stack is left as it was found.
    std::string CheckFile(const std::string& path);

private:
    /// Tells the open state the language of its messages.
    void applyErrorLanguage();

    const EngineLibrary* engine_ = nullptr;
    lua_State* state_ = nullptr;
    bool englishErrors_ = false;
};

/// The engine as the program holds it: loaded once, checked through its bridge.
struct EngineState {
    std::unique_ptr<EngineLibrary> engine;  ///< set by the engine check
    EngineBridge engineBridge;              ///< the state for syntax checks
};

}  // namespace qmr
