// `quillmoor demo`: the headless tour of start-up.
#include <unistd.h>

#include <algorithm>

#include "app/ProgramVersion.h"
#include "cli/CommandLine.h"
#include "cli/Commands.h"
#include <filesystem>

#include "app/AppState.h"
#include "library/LibraryFile.h"
#include "library/LibraryFormat.h"
#include "platform/Pinyin.h"
#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr::cli {

/// The headless tour that ./run shows when there is no display: what the program
/// would find and do at start-up, without changing anything.
int runDemo(AppState& state, const Args&, std::ostream& out, std::ostream&) {
    out << kProductName << " — headless demo\n";
    out << "program folder: " << state.ProgramFolder << "\n";
    // The settings file is only checked for existence here; when it is absent the tour still goes
    // on, and the lines below show the values the program falls back to.
    const bool hasConfig = isRegularFile(state.configPath());
    out << "settings file:  " << state.configPath() << (hasConfig ? "" : " (absent: defaults apply)")
        << "\n";
    // Everything after this needs a working engine, so a failed check prints the check's own title
    // and text and ends the tour before any settings are read.
    EngineCheck engine = CheckEngine(state.ProgramFolder);
    if (!engine.ok) {
        out << "engine check failed: " << engine.title << " " << engine.text << "\n";
        return kExitFailure;
    }
    out << "engine: " << kEngineFileName << " " << engine.engine->version() << "\n";
    // The start mode is fixed before LoadSettings fills state.settings from the file, and the
    // setting lines below print what was loaded.
    const StartMode mode = prepareStartUp(state, state.patterns);
    LoadSettings(state.settings, state.configPath());
    // Quoting makes an empty setting visible as "" rather than as nothing.
    auto shown = [](const std::string& v) { return "\"" + v + "\""; };
    out << "  工具模式 = " << shown(state.settings.toolMode) << " -> starts the "
        << (mode == StartMode::Toolbox ? std::string("toolbox \"QMR开发工具箱\"")
                                     : std::string("workstation \"工作站") + kProductCaptionSuffix + "\"")
        << "\n";
    out << "  打开目录 = " << shown(state.settings.openOutputFolder) << "\n";
    out << "  自动运行 = " << shown(state.settings.runAfterCompile) << "\n";
    out << "  备份文件 = " << shown(state.settings.backupOnSave) << "\n";
    out << "  备份间隔 = " << state.settings.autosaveMinutes << " minute(s)"
        << (state.settings.autosaveMinutes > 0 ? "" : " (no autosave)") << "\n";
    // Word wrap is read through readConfig rather than from state.settings.
    out << "  自动换行 = " << shown(state.readConfig(config::WordWrap)) << "\n";
    out << "  英文错误信息 = " << shown(state.settings.englishErrors) << "\n";
    if (mode == StartMode::Workstation) {
        out << "documents folder: " << state.DocumentsFolder << "\n";
        const RegExp* patterns[] = {&state.patterns.FunctionPattern, &state.patterns.DocCommentPattern,
                                    &state.patterns.RequirePattern, &state.patterns.CommentPattern};
        int compiled = 0;
        // A pattern counts when ok() reports it compiled; the "4" printed next matches the four
        // entries of this array.
        for (const RegExp* p : patterns) compiled += p->ok() ? 1 : 0;
        out << "shared patterns compiled: " << compiled << " of 4\n";
        const std::string sample = "函数 入口()\n  创建窗口()\n结束\n";
        MatchSet fn = state.patterns.FunctionPattern.execute(sample);
        out << "outline of a sample script: " << fn.count() << " function(s), first \""
            << fn.subMatch(1, 2) << "\"; pinyin initials of \"创建窗口\": "
            << PinyinInitials("创建窗口") << "\n";
        // The bridge gets a raw pointer into `engine`, which keeps ownership; Close below runs
        // while `engine` is still alive.
        state.engineBridge.setEngine(engine.engine.get());
        state.engineBridge.Open();
        // mkstemp rewrites the XXXXXX in place, so the name must be a writable array. When it
        // fails, the syntax check is skipped without a message.
        char scratch[] = "/tmp/quillmoor-demo-XXXXXX";
        if (int fd = ::mkstemp(scratch); fd >= 0) {
            ::close(fd);
            const std::string path = scratch;
            writeFileAtomic(path, utf8ToGbk("函数 入口()\r\n  如果 真 则 打印(\"你好\")\r\n结束\r\n"));
            const std::string message = state.engineBridge.CheckFile(path);
            // The first path.size() + 1 characters are dropped from the checker's message. With a
            // 26-character path, 27 characters go. std::min keeps substr from throwing when the
            // message is shorter, so an empty message prints empty.
            out << "syntax check of a script missing its 结束: "
                << message.substr(std::min(message.size(), path.size() + 1)) << "\n";
            ::unlink(path.c_str());
        }
        state.engineBridge.Close();
        // The program folder is joined without a separator, so it must already end with a slash.
        const std::string core = state.ProgramFolder + "lib/core.qlb";
        if (isRegularFile(core)) {
            LibraryFile library = ParseLibrary(core, ReadLibraryText(core), state.patterns, Utf8::Valid);
            out << "standard library lib/core.qlb: \"" << library.name << "\" " << library.version << ", "
                << library.commands.size() << " command(s), " << library.constants.size() << " constant(s)\n";
        }
        int samples = 0;
        std::error_code ec;  // a missing folder counts none
        // Only subfolders are counted. An iterator error stops the loop with the count it has
        // reached.
        for (std::filesystem::directory_iterator it(state.ProgramFolder + "Samples", ec), end; !ec && it != end;
             it.increment(ec))
            samples += it->is_directory(ec) ? 1 : 0;
        out << "sample projects in Samples/: " << samples << "\n";
    }
    return kExitOk;
}

}  // namespace qmr::cli
