// The command line's debugger console.
#include "cli/DebugConsole.h"

#include <unistd.h>

#include "shared/Codec.h"
#include "shared/Files.h"

namespace qmr::cli {
namespace {

/// Line `line` (1-based) of the project script `path`, decoded as the editor reads it; "" when none.
std::string sourceLine(const std::string& folder, const std::string& path, int line) {
    // A path starting with '/' is used as is; any other path is taken relative to the project
    // folder.
    const std::string file = !path.empty() && path[0] == '/' ? path : folder + "/" + path;
    const auto bytes = readFileBytes(file, nullptr);
    if (!bytes) return {};
    const std::string text = decodeText(*bytes).text;
    std::size_t from = 0;
    for (int n = 1; n < line; ++n) {
        from = text.find('\n', from);
        if (from == std::string::npos) return {};
        ++from;
    }
    // With no later '\n', find gives npos and substr takes the rest of the text. The CR of a CRLF
    // break is then dropped.
    std::string shown = text.substr(from, text.find('\n', from) - from);
    if (!shown.empty() && shown.back() == '\r') shown.pop_back();
    return shown;
}

const char* reasonText(StopReason reason) {
    switch (reason) {
        case StopReason::Breakpoint: return "断点";
        case StopReason::Step: return "单步";
        case StopReason::Pause: return "暂停";
        case StopReason::Error: return "运行错误";
    }
    // This is reached only for a value outside the four enum cases.
    return "";
}

/// The events answering request `id` up to its `Done` or `Result`; false when the channel closed first.
bool answers(DebugSession& session, int id, const std::function<void(const DebugEvent&)>& each) {
    // A negative id is never waited on, and the result is false at once.
    if (id < 0) return false;
    while (auto event = session.waitEvent()) {
        // Events for other requests are discarded while waiting, whatever their kind.
        if (event->id != id) continue;
        // Done ends the answer without reaching `each`. A Result event is passed to `each` and
        // then ends it.
        if (event->kind == DebugEvent::Kind::Done) return true;
        each(*event);
        if (event->kind == DebugEvent::Kind::Result) return true;
    }
    return false;
}

void printLocals(DebugSession& session, std::ostream& out) {
    DebugRequest request{DebugRequest::Kind::Variables};
    request.scope = VariableScope::Locals;
    bool any = false;
    answers(session, session.send(request), [&](const DebugEvent& e) {
        // Events with a positive `more` are skipped.
        if (e.kind != DebugEvent::Kind::Variable || e.more > 0) return;
        // The heading is printed only before the first variable, so a frame with no locals prints
        // nothing.
        if (!any) out << "局部变量：\n";
        any = true;
        out << "  " << e.name << " = " << e.text << "\n";
    });
}

void printStop(DebugSession& session, const DebugEvent& stop, const std::string& folder, std::ostream& out) {
    out << "停在 " << stop.path << ":" << stop.line << "（" << reasonText(stop.reason) << "）\n";
    if (stop.reason == StopReason::Error) out << "错误：" << stop.text << "\n";
    // The source line follows its number after a tab. An unreadable file or a missing line shows
    // just the number.
    out << stop.line << "\t" << sourceLine(folder, stop.path, stop.line) << "\n";
    printLocals(session, out);
    out << std::flush;
}

}  // namespace

void runDebugConsole(DebugSession& session, const std::vector<DebugBreakpoint>& breakpoints, const std::string& folder,
                     std::istream& in, std::ostream& out, const std::function<void()>& endGame) {
    // Breakpoints are sent before Go, so they are in place before the game runs.
    for (const DebugBreakpoint& b : breakpoints) {
        DebugRequest request{DebugRequest::Kind::Break};
        request.breakpoint = b;
        session.send(request);
    }
    session.send(DebugRequest{DebugRequest::Kind::Go});
    // The prompt is shown only when standard input is a terminal, so piped commands give output
    // without prompts.
    const bool prompt = ::isatty(STDIN_FILENO);
    while (auto event = session.waitEvent()) {
        // Only Stopped events open a command loop; other events here are ignored.
        if (event->kind != DebugEvent::Kind::Stopped) continue;
        printStop(session, *event, folder, out);
        for (bool stopped = true; stopped;) {
            if (prompt) out << "(调试) " << std::flush;
            std::string line;
            // End of input or "q" ends the game through the caller's endGame and leaves the
            // console.
            if (!std::getline(in, line) || line == "q") {
                endGame();
                return;
            }
            while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
            // The command is the first space-separated word; for example, "p x+1" gives "p".
            const std::string command = line.substr(0, line.find(' '));
            DebugRequest request;
            if (command == "c" || command == "n" || command == "s" || command == "o") {
                request.kind = command == "c"   ? DebugRequest::Kind::Continue
                               : command == "n" ? DebugRequest::Kind::StepOver
                               : command == "s" ? DebugRequest::Kind::StepInto
                                                : DebugRequest::Kind::StepOut;
                session.send(request);
                // Resuming leaves the inner loop, and the outer loop waits for the next stop.
                stopped = false;
            } else if (command == "p" && line.size() > 2) {
                request.kind = DebugRequest::Kind::Evaluate;
                request.code = line.substr(2);
                answers(session, session.send(request), [&](const DebugEvent& e) {
                    // A failed evaluation shows the error, and empty text means the code ran
                    // without giving a value.
                    if (!e.ok) out << "错误：" << e.text << "\n";
                    else if (e.text.empty()) out << "（已执行）\n";
                    else out << "= " << e.text << "\n";
                });
            } else if (command == "bt") {
                request.kind = DebugRequest::Kind::Stack;
                answers(session, session.send(request), [&](const DebugEvent& e) {
                    out << "#" << e.index << " " << e.path << ":" << e.line << " " << e.name << "\n";
                });
            } else if (!command.empty()) {
                // Unknown commands list the accepted ones, and an empty line just prompts again.
                out << "命令：" << kDebugCommands << "\n";
            }
            out << std::flush;
            // A lost connection ends the console without calling endGame.
            if (!session.connected()) return;
        }
    }
}

}  // namespace qmr::cli
