// The debug runner's channel, driven through DebugSession as a starter drives it: who may
// connect, breakpoints set while the game runs (in compiled code too), what a stopped game
// shows, pause, evaluation between frames.
#include "run/DebugSession.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "run/RunnerLaunch.h"
#include "support/ChildProcess.h"
#include "support/TempProgramFolder.h"

namespace qmr {
namespace {

/// A game whose hot loop LuaJIT compiles within its first frames, with globals of each kind to show.
constexpr const char* kGame = R"(局部 步长 = 7
帧 = 0
大表 = {}
循环首 i = 1, 300 执行 大表[i] = i * i 结束
函数 更新游戏()
    帧 = 帧 + 1
    局部 s = 0
    循环首 i = 1, 20000 执行
        s = s + i % 步长
    结束
结束

函数 入口()
    b = KEL引擎.创建("调试", 64, 48)
    画 = 画布.创建(32, 48)
    b:启动(0)
结束
)";

/// The debug runner on a fixture project, started by this process and listening in a folder of
/// the test's own (reachable by other users: only the runner's own checks keep them out).
class DebuggedGame {
public:
    /// `scripts`: other scripts of the project (name, text), which the game may require.
    explicit DebuggedGame(const std::string& game = kGame,
                          const std::vector<std::pair<std::string, std::string>>& scripts = {}) {
        folder_.write("游戏/Project.qmp", "[配置]\r\n工程名称=调试\r\n工程类型=1\r\n入口文件=Game.lua\r\n");
        folder_.write("游戏/Game.lua", game);
        for (const auto& [name, text] : scripts) folder_.write("游戏/" + name, text);
        folder_.write("通道/.keep", "");
        ::chmod(folder_.path().c_str(), 0755);
        ::chmod(folder_.file("通道").c_str(), 0755);
        socket = folder_.file("通道/channel");
        RunnerArguments arguments;
        arguments.projectFolder = folder_.file("游戏");
        arguments.entry = arguments.projectFolder + "/Game.lua";
        arguments.libraries = {std::string(QMR_PROGRAM_DIR) + "/lib/core.qlb"};
        for (const auto& [name, text] : scripts) arguments.required.push_back(arguments.projectFolder + "/" + name);
        RunnerLaunchOptions options;
        options.programFolder = std::string(QMR_PROGRAM_DIR) + "/";
        options.debugSocket = socket;
        options.waitForBreakpoints = true;
        std::vector<std::string> environment = currentEnvironment();
        environment.push_back("SDL_VIDEODRIVER=dummy");
        environment.push_back("SDL_AUDIODRIVER=dummy");
        const RunnerLaunch launch = runnerLaunch(arguments, options, environment);
        std::vector<char*> argv{const_cast<char*>(launch.program.c_str())};
        for (const std::string& a : launch.arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : launch.environment) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        output_ = folder_.file("output.txt");
        posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::posix_spawn(&pid_, launch.program.c_str(), &files, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&files);
    }
    ~DebuggedGame() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }

    /// Connects `session` once the runner listens.
    bool connect(DebugSession& session) const {
        std::string reason;
        for (int i = 0; i < 500; ++i) {
            if (session.connect(socket, reason)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << reason;
        return false;
    }

    std::string output() const { return folder_.read("output.txt"); }
    /// Writes a script of the project anew, as saving its page does.
    void rewrite(const std::string& name, const std::string& text) { folder_.write("游戏/" + name, text); }
    std::string socket;

private:
    test::TempProgramFolder folder_;
    std::string output_;
    pid_t pid_ = -1;
};

/// The events answering request `id`, its Done or Result last (waiting up to 10 s for each).
std::vector<DebugEvent> answersTo(DebugSession& session, int id) {
    std::vector<DebugEvent> events;
    while (auto event = session.waitEvent(10000)) {
        if (event->id != id) continue;
        events.push_back(*event);
        if (event->kind == DebugEvent::Kind::Done || event->kind == DebugEvent::Kind::Result) break;
    }
    return events;
}

/// The next Stopped event (waiting up to 10 s).
std::optional<DebugEvent> nextStop(DebugSession& session) {
    while (auto event = session.waitEvent(10000))
        if (event->kind == DebugEvent::Kind::Stopped) return event;
    return std::nullopt;
}

std::optional<DebugEvent> variableNamed(const std::vector<DebugEvent>& events, const std::string& name) {
    for (const DebugEvent& e : events)
        if (e.kind == DebugEvent::Kind::Variable && e.name == name) return e;
    return std::nullopt;
}

DebugRequest variables(VariableScope scope, int ref = 0, int offset = 0) {
    DebugRequest r{DebugRequest::Kind::Variables};
    r.scope = scope;
    r.ref = ref;
    r.offset = offset;
    return r;
}

DebugRequest evaluation(int frame, const std::string& code) {
    DebugRequest r{DebugRequest::Kind::Evaluate};
    r.frame = frame;
    r.code = code;
    return r;
}

/// Waits up to 5 s, asking between frames, until the game's frame counter `帧` is past 30.
bool ranFrames(DebugSession& session) {
    for (int i = 0; i < 100; ++i) {
        const auto answers = answersTo(session, session.send(evaluation(-1, "帧 > 30")));
        if (!answers.empty() && answers.back().text == "真") return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(DebugChannel, OnlyTheStarterIsHeard) {
    DebuggedGame game;
    // Whoever else connects is closed at once: the request gets no answer, the socket its end.
    const auto refused = [&](test::ChildChecks& checks) {
        DebugSession session;
        std::string reason;
        bool connected = false;
        for (int i = 0; i < 500 && !(connected = session.connect(game.socket, reason)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        checks.expect(connected, "cannot connect at all: " + reason);
        session.send(DebugRequest{DebugRequest::Kind::Stack});
        checks.expect(!session.waitEvent(5000), "another process was answered");
        checks.expect(!session.connected(), "another process's connection stays open");
    };
    struct Case {
        const char* who;
        std::function<test::ChildResult()> run;
    };
    // The socket is the runner's user's alone; another user is let reach it here, so that the
    // runner's own check of its peer is what refuses.
    const std::string folder = game.socket.substr(0, game.socket.rfind('/'));
    const Case cases[] = {
        {"a process of this user that is not the starter", [&] { return test::runInChild(refused); }},
        {"another user", [&] {
             for (int i = 0; i < 500 && ::chmod(game.socket.c_str(), 0666) != 0; ++i)
                 std::this_thread::sleep_for(std::chrono::milliseconds(20));
             return test::runUnprivileged(folder, refused);
         }},
    };
    for (const Case& c : cases) {
        const test::ChildResult result = c.run();
        if (!result.skipped.empty()) {
            std::printf("skipped (%s): %s\n", c.who, result.skipped.c_str());
            continue;
        }
        EXPECT_EQ(result.failures, "") << c.who;
    }
    DebugSession starter;
    ASSERT_TRUE(game.connect(starter));
    const auto answers = answersTo(starter, starter.send(DebugRequest{DebugRequest::Kind::Stack}));
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().kind, DebugEvent::Kind::Done);
}

TEST(DebugChannel, AStoppedGameShowsItsFramesAndValues) {
    DebuggedGame game;
    DebugSession session;
    ASSERT_TRUE(game.connect(session));
    session.send(DebugRequest{DebugRequest::Kind::Go});
    // The loop has run (and been compiled) for a while before the breakpoint inside it comes.
    ASSERT_TRUE(ranFrames(session)) << "the game does not run frames";
    DebugRequest breakpoint{DebugRequest::Kind::Break};
    breakpoint.breakpoint = {"Game.lua", 9};
    session.send(breakpoint);
    const auto stop = nextStop(session);
    ASSERT_TRUE(stop) << "a breakpoint in compiled code does not stop: " << game.output();
    EXPECT_EQ(stop->reason, StopReason::Breakpoint);
    EXPECT_EQ(stop->path, "Game.lua");
    EXPECT_EQ(stop->line, 9);

    const auto frames = answersTo(session, session.send(DebugRequest{DebugRequest::Kind::Stack}));
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].name, "更新游戏");
    EXPECT_EQ(frames[1].path, "Game.lua");
    EXPECT_EQ(frames[1].line, 16);
    EXPECT_EQ(frames[1].name, "入口");

    const auto locals = answersTo(session, session.send(variables(VariableScope::Locals)));
    ASSERT_TRUE(variableNamed(locals, "i"));
    EXPECT_EQ(variableNamed(locals, "i")->text, "1");
    const auto upvalues = answersTo(session, session.send(variables(VariableScope::Upvalues)));
    ASSERT_TRUE(variableNamed(upvalues, "步长"));
    EXPECT_EQ(variableNamed(upvalues, "步长")->text, "7");
    EXPECT_FALSE(variableNamed(upvalues, "__kel_debug_control")) << "the debugger's own upvalue is shown";

    // The game's own globals only: not the engine's, the standard library's or the libraries' commands.
    const auto globals = answersTo(session, session.send(variables(VariableScope::Globals)));
    for (const char* own : {"帧", "大表", "更新游戏", "入口", "b", "画"})
        EXPECT_TRUE(variableNamed(globals, own)) << own;
    for (const char* theirs : {"print", "string", "KEL引擎", "图片", "画布", "打印"})
        EXPECT_FALSE(variableNamed(globals, theirs)) << theirs;
    EXPECT_EQ(variableNamed(globals, "画")->text, "画布 (32×48)");
    EXPECT_EQ(variableNamed(globals, "更新游戏")->text, "函数 Game.lua:5");

    // A big table opens lazily: 200 entries, then the marker with where the rest starts.
    const auto table = variableNamed(globals, "大表");
    ASSERT_TRUE(table && table->ref > 0);
    EXPECT_EQ(table->text, "表 (300 项)");
    const auto first = answersTo(session, session.send(variables(VariableScope::Table, table->ref)));
    ASSERT_EQ(first.size(), 202u);
    EXPECT_EQ(first[0].name, "[1]");
    EXPECT_EQ(first[199].name, "[200]");
    EXPECT_EQ(first[199].text, "40000");
    EXPECT_EQ(first[200].name, "更多…");
    EXPECT_EQ(first[200].more, 200);
    const auto rest = answersTo(session, session.send(variables(VariableScope::Table, table->ref, 200)));
    ASSERT_EQ(rest.size(), 101u);
    EXPECT_EQ(rest[99].name, "[300]");

    // Running on: the breakpoint gone, a pause stops the game at its next line of game code.
    DebugRequest unbreak{DebugRequest::Kind::Unbreak};
    unbreak.breakpoint = {"Game.lua", 9};
    session.send(unbreak);
    session.send(DebugRequest{DebugRequest::Kind::Continue});
    session.send(DebugRequest{DebugRequest::Kind::Pause});
    const auto paused = nextStop(session);
    ASSERT_TRUE(paused);
    EXPECT_EQ(paused->reason, StopReason::Pause);
    EXPECT_EQ(paused->path, "Game.lua");
    session.send(DebugRequest{DebugRequest::Kind::Continue});

    // Between two frames: globals only.
    const auto between = answersTo(session, session.send(evaluation(-1, "帧 = -100")));
    ASSERT_FALSE(between.empty());
    EXPECT_TRUE(between.back().ok) << between.back().text;
    const auto after = answersTo(session, session.send(evaluation(-1, "帧 < 0")));
    EXPECT_EQ(after.back().text, "真");
    const auto inFrame = answersTo(session, session.send(evaluation(0, "s")));
    EXPECT_FALSE(inFrame.back().ok);
}

TEST(DebugChannel, ABreakpointInAFunctionCompiledIntoAnotherScriptsLoopStops) {
    // LuaJIT takes 双倍 into the trace of the loop in Game.lua: the trace belongs to Game.lua's
    // function, yet the breakpoint in 工具.lua must stop it.
    DebuggedGame game(R"(局部 工具 = require("工具")
帧 = 0
函数 更新游戏()
    帧 = 帧 + 1
    局部 s = 0
    循环首 i = 1, 20000 执行
        s = s + 工具.双倍(i)
    结束
结束
函数 入口()
    b = KEL引擎.创建("调试", 64, 48)
    b:启动(0)
结束
)",
                      {{"工具.lua", "局部 M = {}\n函数 M.双倍(v)\n    返回 v * 2\n结束\n返回 M\n"}});
    DebugSession session;
    ASSERT_TRUE(game.connect(session));
    session.send(DebugRequest{DebugRequest::Kind::Go});
    ASSERT_TRUE(ranFrames(session)) << "the game does not run frames: " << game.output();
    DebugRequest breakpoint{DebugRequest::Kind::Break};
    breakpoint.breakpoint = {"工具.lua", 3};
    session.send(breakpoint);
    const auto stop = nextStop(session);
    ASSERT_TRUE(stop) << "a breakpoint in code compiled into another script's loop does not stop";
    EXPECT_EQ(stop->path, "工具.lua");
    EXPECT_EQ(stop->line, 3);
    const auto frames = answersTo(session, session.send(DebugRequest{DebugRequest::Kind::Stack}));
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1].path, "Game.lua");
    EXPECT_EQ(frames[1].line, 7);
}

/// Waits up to 10 s for `text` to appear in the game's output after offset `from`; its offset or npos.
std::size_t waitForOutput(const DebuggedGame& game, const std::string& text, std::size_t from) {
    for (int i = 0; i < 500; ++i) {
        const std::size_t at = game.output().find(text, from);
        if (at != std::string::npos) return at;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::string::npos;
}

TEST(DebugChannel, ASavedScriptReachesTheRunningGame) {
    const std::string before = R"(计数 = 0
函数 值() 返回 "旧" 结束
函数 更新游戏()
    计数 = 计数 + 1
    打印("值=" .. 值() .. " 计数=" .. 计数)
结束
函数 入口()
    b = KEL引擎.创建("更新", 64, 48)
    b:启动(0)
结束
)";
    DebuggedGame game(before);
    DebugSession session;
    ASSERT_TRUE(game.connect(session));
    session.send(DebugRequest{DebugRequest::Kind::Go});
    ASSERT_NE(waitForOutput(game, "值=旧 计数=3", 0), std::string::npos) << game.output();

    // The new body is used from the next frame on; the counter the game keeps goes on counting.
    std::string after = before;
    after.replace(after.find("\"旧\""), std::string("\"旧\"").size(), "\"新\"");
    game.rewrite("Game.lua", after);
    DebugRequest reload{DebugRequest::Kind::Reload};
    reload.path = "Game.lua";
    answersTo(session, session.send(reload));
    const std::size_t said = waitForOutput(game, "已更新 Game.lua（", 0);
    ASSERT_NE(said, std::string::npos) << game.output();
    const std::size_t fresh = waitForOutput(game, "值=新 计数=", said);
    ASSERT_NE(fresh, std::string::npos) << game.output();
    const std::string line = game.output().substr(fresh, game.output().find('\n', fresh) - fresh);
    EXPECT_GT(std::stoi(line.substr(line.find("计数=") + std::string("计数=").size())), 3) << line;
    EXPECT_EQ(game.output().find("计数=1\n", said), std::string::npos) << "the counter started again";

    // Text that does not compile is not loaded: the error is shown and the game runs on, unchanged.
    game.rewrite("Game.lua", "函数 值() 返回 \"坏\"\n");
    const std::size_t failedFrom = game.output().size();
    answersTo(session, session.send(reload));
    const std::size_t error = waitForOutput(game, "Game.lua:", failedFrom);
    ASSERT_NE(error, std::string::npos) << game.output();
    const std::size_t stillNew = waitForOutput(game, "值=新 计数=", error);
    EXPECT_NE(stillNew, std::string::npos) << game.output();
    EXPECT_EQ(game.output().find("值=坏", failedFrom), std::string::npos);
}

}  // namespace
}  // namespace qmr
