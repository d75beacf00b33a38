// Subcommand dispatch for the headless command line.
#include "cli/CommandLine.h"

#include <functional>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/Codec.h"
#include "platform/Files.h"
#include "platform/Pinyin.h"
#include "settings/AppState.h"

namespace qmr::cli {
namespace {

using Args = std::vector<std::string>;
using Handler = std::function<int(AppState&, const Args&, std::ostream&, std::ostream&)>;

/// One subcommand: its words, how many operands it takes and what runs it.
struct Command {
    std::vector<std::string> words;  ///< "lib", "info"
    std::string usage;               ///< operands and options as shown in the usage line
    std::size_t minOperands = 0;
    std::size_t maxOperands = 0;
    Handler handler;                 ///< empty while the subcommand is not built
};

/// The headless tour that ./run shows when there is no display: what the program
/// would find and do at start-up, without changing anything.
int runDemo(AppState& state, const Args&, std::ostream& out, std::ostream&) {
    out << "Quillmoor beta 2 — headless demo\n";
    out << "program folder: " << state.ProgramFolder << "\n";
    const bool hasConfig = isRegularFile(state.configPath());
    out << "settings file:  " << state.configPath() << (hasConfig ? "" : " (absent: defaults apply)")
        << "\n";
    EngineCheck engine = CheckEngine(state.ProgramFolder);
    if (!engine.ok) {
        out << "engine check failed: " << engine.title << " " << engine.text << "\n";
        return kExitFailure;
    }
    out << "engine: " << kEngineFileName << " " << engine.engine->version() << "\n";
    const StartMode mode = prepareStartUp(state);
    LoadSettings(state.settings, state.configPath());
    auto shown = [](const std::string& v) { return "\"" + v + "\""; };
    out << "  工具模式 = " << shown(state.settings.toolMode) << " -> starts the "
        << (mode == StartMode::Toolbox ? "toolbox \"QMR开发工具箱\"" : "workstation \"工作站 - Quillmoor beta 2\"")
        << "\n";
    out << "  打开目录 = " << shown(state.settings.openOutputFolder) << "\n";
    out << "  自动运行 = " << shown(state.settings.runAfterCompile) << "\n";
    out << "  备份文件 = " << shown(state.settings.backupOnSave) << "\n";
    out << "  备份间隔 = " << state.settings.autosaveMinutes << " minute(s)"
        << (state.settings.autosaveMinutes > 0 ? "" : " (no autosave)") << "\n";
    out << "  自动换行 = " << shown(state.readConfig(config::WordWrap)) << "\n";
    if (mode == StartMode::Workstation) {
        out << "documents folder: " << state.DocumentsFolder << "\n";
        const RegExp* patterns[] = {&state.patterns.FunctionPattern, &state.patterns.DocCommentPattern,
                                    &state.patterns.RequirePattern, &state.patterns.CommentPattern};
        int compiled = 0;
        for (const RegExp* p : patterns) compiled += p->ok() ? 1 : 0;
        out << "shared patterns compiled: " << compiled << " of 4\n";
        const std::string sample = "函数 入口()\n  创建窗口()\n结束\n";
        MatchSet fn = state.patterns.FunctionPattern.execute(sample);
        out << "outline of a sample script: " << fn.count() << " function(s), first \""
            << fn.subMatch(1, 2) << "\"; pinyin initials of \"创建窗口\": "
            << PinyinInitials("创建窗口") << "\n";
        state.engineBridge.setEngine(engine.engine.get());
        state.engineBridge.Open();
        char scratch[] = "/tmp/quillmoor-demo-XXXXXX";
        if (int fd = ::mkstemp(scratch); fd >= 0) {
            ::close(fd);
            const std::string path = scratch;
            writeFileAtomic(path, utf8ToGbk("函数 入口()\r\n  如果 真 则 打印(\"你好\")\r\n结束\r\n"));
            const std::string message = state.engineBridge.CheckFile(path);
            out << "syntax check of a script missing its 结束: "
                << message.substr(std::min(message.size(), path.size() + 1)) << "\n";
            ::unlink(path.c_str());
        }
        state.engineBridge.Close();
    }
    return kExitOk;
}

const std::vector<Command>& commands() {
    static const std::vector<Command> table = {
        {{"new"}, "game|library PARENT NAME", 3, 3, {}},
        {{"check"}, "PROJECT", 1, 1, {}},
        {{"run"}, "PROJECT [--frames N]", 1, 3, {}},
        {{"publish"}, "PROJECT [-o FILE.qlb]", 1, 3, {}},
        {{"lib", "info"}, "FILE.qlb", 1, 1, {}},
        {{"lib", "unpack"}, "FILE.qlb", 1, 1, {}},
        {{"lib", "pack"}, "SOURCE.lua -o FILE.qlb", 3, 3, {}},
        {{"res", "list"}, "FILE", 1, 1, {}},
        {{"demo"}, "", 0, 0, runDemo},
    };
    return table;
}

std::string usageOf(const Command& c) {
    std::string line = "quillmoor";
    for (const auto& w : c.words) line += " " + w;
    return c.usage.empty() ? line : line + " " + c.usage;
}

}  // namespace

bool wantsCommandLine(int argc, char**) { return argc > 1; }

std::string helpText() {
    std::string text =
        "Quillmoor (墨羽) beta 2 — a workstation for 2D games in a Chinese-keyword Lua.\n"
        "\n"
        "Without arguments the program opens its window (the workstation, or the toolbox\n"
        "when \"工具模式\" is \"1\" in Config.ini). With a subcommand it works headless:\n"
        "\n";
    for (const auto& c : commands()) text += "  " + usageOf(c) + "\n";
    text +=
        "  quillmoor --help | --version\n"
        "\n"
        "Exit status: 0 success, 1 failure, 2 bad usage.\n";
    return text;
}

int runCommandLine(AppState& state, const Args& args, std::ostream& out, std::ostream& err) {
    if (args.empty()) {
        err << "usage: quillmoor --help\n";
        return kExitUsage;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << helpText();
        return kExitOk;
    }
    if (args[0] == "--version") {
        out << "Quillmoor beta 2\n";
        return kExitOk;
    }
    // The longest matching word sequence names the subcommand.
    const Command* found = nullptr;
    bool groupMatched = false;
    for (const auto& c : commands()) {
        if (c.words[0] != args[0]) continue;
        groupMatched = true;
        if (c.words.size() <= args.size() &&
            std::equal(c.words.begin(), c.words.end(), args.begin()) &&
            (!found || c.words.size() > found->words.size()))
            found = &c;
    }
    if (!found) {
        if (groupMatched) {
            err << "quillmoor: unknown or missing action for '" << args[0] << "'; usage:\n";
            for (const auto& c : commands())
                if (c.words[0] == args[0]) err << "  " << usageOf(c) << "\n";
        } else {
            err << "quillmoor: unknown subcommand '" << args[0] << "'; see quillmoor --help\n";
        }
        return kExitUsage;
    }
    const Args operands(args.begin() + static_cast<long>(found->words.size()), args.end());
    if (operands.size() < found->minOperands || operands.size() > found->maxOperands) {
        err << "usage: " << usageOf(*found) << "\n";
        return kExitUsage;
    }
    if (!found->handler) {
        std::string name;
        for (const auto& w : found->words) name += (name.empty() ? "" : " ") + w;
        err << "quillmoor: '" << name << "' is not available in this build yet\n";
        return kExitFailure;
    }
    return found->handler(state, operands, out, err);
}

}  // namespace qmr::cli
