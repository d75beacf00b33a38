// Loading the engine library at run time and talking to it by name.
#include "run/EngineBridge.h"

#include <dlfcn.h>

#include <type_traits>

#include "shared/Files.h"

namespace qmr {

std::unique_ptr<EngineLibrary> EngineLibrary::load(const std::string& path, std::string* error) {
    // Clears any earlier loader error so that the text read after a failed dlopen belongs to this
    // call.
    dlerror();
    // RTLD_NOW binds every symbol at load, so unresolvable dependencies fail here rather than
    // later; RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            const char* why = dlerror();
            *error = why ? why : "cannot be loaded";
        }
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<EngineLibrary> engine(new EngineLibrary());
    engine->handle_ = handle;
    EngineApi& a = engine->api_;
    std::string missing;
    // Casts each dlsym result to the slot's own pointer type; every name not found is appended,
    // comma-separated, e.g. "Kel_close, Kel_pcall".
    auto resolve = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
        if (!slot) missing += (missing.empty() ? "" : ", ") + std::string(name);
    };
    resolve(a.fileVersion, "KelFileVersion");
    resolve(a.colour, "Kel_110");
    resolve(a.compress, "Kel_306");
    resolve(a.uncompress, "Kel_277");
    resolve(a.newState, "Kel_newstate");
    resolve(a.openLibs, "Kel_openlibs");
    resolve(a.close, "Kel_close");
    resolve(a.loadFile, "Kel_loadfile");
    resolve(a.loadBuffer, "Kel_loadbuffer");
    resolve(a.pcall, "Kel_pcall");
    resolve(a.setErrors, "Kel_seterrors");
    resolve(a.toLString, "Kel_tolstring");
    resolve(a.getTop, "Kel_gettop");
    resolve(a.setTop, "Kel_settop");
    // A library without its version cannot be paired at all; other names are
    // checked when they are used, so an engine of another version still loads
    // far enough to say which version it is.
    if (!a.fileVersion) {
        if (error) *error = "not an engine library (missing " + missing + ")";
        return nullptr;
    }
    // Kept so that CheckEngine can refuse an incomplete engine after its version check.
    engine->missing_ = missing;
    return engine;
}

// EngineState declares engineBridge after engine, so the bridge is destroyed first and closes its
// state while the library is still loaded.
EngineLibrary::~EngineLibrary() {
    if (handle_) ::dlclose(handle_);
}

std::string EngineLibrary::version() const {
    // Empty when the function is unresolved or returns null.
    const char* v = api_.fileVersion ? api_.fileVersion() : nullptr;
    return v ? v : "";
}

int EngineLibrary::colour(int alpha, int red, int green, int blue) const {
    return api_.colour ? api_.colour(alpha, red, green, blue) : 0;
}

std::optional<std::string> EngineLibrary::compress(std::string_view bytes) const {
    if (!api_.compress) return std::nullopt;
    // zlib's bound for the worst case: incompressible data grows a little.
    unsigned long room = bytes.size() + bytes.size() / 1000 + 64;
    // room goes in as the buffer size and comes back as the written length. Example: 1000 bytes
    // gives room 1000 + 1 + 64 = 1065.
    std::string out(room, '\0');
    int rc = api_.compress(reinterpret_cast<unsigned char*>(out.data()), &room,
                           reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (rc != 0) return std::nullopt;
    out.resize(room);
    return out;
}

std::optional<std::string> EngineLibrary::uncompress(std::string_view bytes, std::size_t maxLength) const {
    if (!api_.uncompress) return std::nullopt;
    std::string out(maxLength, '\0');
    // length carries the capacity in and the real length out; data longer than maxLength makes the
    // call fail.
    unsigned long length = maxLength;
    int rc = api_.uncompress(reinterpret_cast<unsigned char*>(out.data()), &length,
                             reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (rc != 0) return std::nullopt;
    out.resize(length);
    return out;
}

EngineCheck CheckEngine(const std::string& programFolder) {
    EngineCheck check;
    // No separator is added, so programFolder must end with '/'.
    const std::string path = programFolder + kEngineFileName;
    std::string reason;
    // A file that is not there leaves reason empty, so the text gets no loader line.
    if (isRegularFile(path)) check.engine = EngineLibrary::load(path, &reason);
    if (!check.engine) {
        check.title = "KEL游戏引擎启动不完整！";
        check.text = std::string("引擎核心文件丢失！\r\n") + kEngineFileName;
        if (!reason.empty()) check.text += "\r\n" + reason;
        return check;
    }
    std::string version = check.engine->version();
    std::string lastSeven = version.size() > 7 ? version.substr(version.size() - 7) : version;
    if (lastSeven != kEngineVersion) {
        check.engine.reset();
        check.title = "配对错误提示！";
        check.text = std::string("所需模块版本：") + kEngineVersion + "\r\n当前模块版本：" + lastSeven +
                     "\r\n请注意模块与核心库的配对！否则无法运行！";
        return check;
    }
    // This is checked after the version, so an engine of another version gets the pairing message
    // even when names are missing.
    if (!check.engine->missing().empty()) {
        check.title = "KEL游戏引擎启动不完整！";
        check.text = std::string("引擎核心文件丢失！\r\n") + kEngineFileName +
                     "\r\nmissing " + check.engine->missing();
        // Reset only after the text is built, since missing() reads from the engine.
        check.engine.reset();
        return check;
    }
    check.ok = true;
    return check;
}

EngineBridge::~EngineBridge() { Close(); }

void EngineBridge::setEngine(const EngineLibrary* engine) {
    // The old state is closed through the engine that made it before the pointer changes.
    Close();
    engine_ = engine;
}

bool EngineBridge::Open() {
    Close();
    // Close ran first, so a failed Open leaves no state.
    if (!engine_ || !engine_->api().newState || !engine_->api().openLibs) return false;
    state_ = engine_->api().newState();
    if (!state_) return false;
    engine_->api().openLibs(state_);
    applyErrorLanguage();
    return true;
}

void EngineBridge::setEnglishErrors(bool on) {
    // The flag outlives the state: Open applies it to each new state.
    englishErrors_ = on;
    applyErrorLanguage();
}

void EngineBridge::applyErrorLanguage() {
    if (state_ && engine_ && engine_->api().setErrors)
        engine_->api().setErrors(state_, englishErrors_ ? KEL_ERRORS_ENGLISH : KEL_ERRORS_ENVIRONMENT);
}

void EngineBridge::Close() {
    if (state_ && engine_ && engine_->api().close) engine_->api().close(state_);
    // Cleared even when close is unresolved, so isOpen turns false.
    state_ = nullptr;
}

std::string EngineBridge::CheckFile(const std::string& path) {
    // Passing a script unchecked would hide its errors until the game runs.
    if (!state_ || !engine_)
        return path + ": 无法检查语法：引擎的脚本状态未能创建";
    if (!isRegularFile(path)) return {};
    const EngineApi& a = engine_->api();
    // top is restored below, dropping the compiled chunk or the message that loadFile pushed.
    const int top = a.getTop(state_);
    std::string message;
    if (a.loadFile(state_, path.c_str()) != 0) {
        size_t length = 0;
        const char* text = a.toLString(state_, -1, &length);
        // Index -1 is the message loadFile left on top; passing the length keeps any zero bytes
        // inside it.
        message = text ? std::string(text, length) : std::string("unknown error");
    }
    a.setTop(state_, top);
    return message;
}

}  // namespace qmr
