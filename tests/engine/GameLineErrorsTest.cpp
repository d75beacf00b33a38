// Errors of the standard library's commands, reported at the game's line that called them.
#include <string>
#include <vector>

#include "LibraryGame.h"
#include "PushedEvents.h"

namespace qmr::test {
namespace {

/// The lines a run of `script` (as the game's "Game.lua") writes to the output, as a runner
/// reports them: an error's first line, then its call list.
std::vector<std::string> reportOf(LibraryGame& game, const std::string& script) {
    std::vector<std::string> lines;
    Kel_setoutput(
        game.L,
        [](void* to, const char* text, size_t length, int) {
            static_cast<std::vector<std::string>*>(to)->emplace_back(text, length);
        },
        &lines);
    Kel_runbuffer(game.L, script.data(), script.size(), "@Game.lua");
    Kel_setoutput(game.L, nullptr, nullptr);
    return lines;
}

/// A PNG whose header reads well and whose pixel data is damaged.
const std::string kDamagedPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0\xa9\xf1\x9e\x7e"
                                            "\0\0\0\x07IDATgarbage\0\0\0\0",
                                            52);

TEST(GameLineErrors, TheFirstLineNamesTheGamesLineAndTheCommand) {
    struct Case {
        const char* call;   // line 3 of the game's script
        const char* first;  // the report's first line after "Game.lua:3: "; {dir} is the test's folder
    };
    const Case cases[] = {
        // Files that cannot be loaded
        {"图片.载入('没有.png')", "图片无法加载：没有.png（找不到这个文件）"},
        {"图片.载入('{dir}/坏.png')", "图片无法加载：{dir}/坏.png（文件已损坏）"},
        {"图片.载入('{dir}/文字.png')", "图片无法加载：{dir}/文字.png（不支持这种格式）"},
        {"音效.载入('没有.wav')", "声音无法加载：没有.wav（找不到这个文件）"},
        {"音乐.载入('没有.ogg')", "声音无法加载：没有.ogg（找不到这个文件）"},
        {"音效.载入('{dir}/文字.wav')", "声音无法加载：{dir}/文字.wav（不支持这种格式）"},
        // Wrong colours
        {"b:清屏('红色')", "KEL引擎:清屏: 参数 1（颜色）应为数值，实际是 string"},
        {"b:画矩形(1, 2, 3, 4, {})", "KEL引擎:画矩形: 参数 5（颜色）应为数值，实际是 table"},
        {"图:着色显示(1, 2, '白')", "图片:着色显示: 参数 3（颜色）应为数值，实际是 string"},
        // Bad arguments: pictures, drawing, text, sound, input, time
        {"图:显示(空, 5)", "图片:显示: 参数 1（x）应为数值，实际是 nil"},
        {"图片.显示(图, 空, 5)", "图片:显示: 参数 2（x）应为数值，实际是 nil"},
        {"图:旋转显示(1, 2, '斜')", "图片:旋转显示: 参数 3（角度）应为数值，实际是 string"},
        {"图:显示格(1, 2, 空, 4, 1)", "图片:显示格: 参数 3（格宽）应为数值，实际是 nil"},
        {"图:显示格(1, 2, 4, 4)", "图片:显示格: 参数 5（序号）应为数值，实际是 nil"},
        {"b:画圆(1, 2, '大')", "KEL引擎:画圆: 参数 3（半径）应为数值，实际是 string"},
        {"b:画线(1, 2, 3, 4, 颜色_红色, 0/0)", "KEL引擎:画线: 参数 6（线宽）应为有限数值，实际是 nan"},
        {"b:写字('字', 空, 1)", "KEL引擎:写字: 参数 2（x）应为数值，实际是 nil"},
        {"b:文字宽度('字', '大')", "KEL引擎:文字宽度: 参数 2（字号）应为数值，实际是 string"},
        {"声:播放('响')", "音效:播放: 参数 1（音量）应为数值，实际是 string"},
        {"曲:置音量({})", "音乐:置音量: 参数 1（音量）应为数值，实际是 table"},
        {"声:播放(50, 假, 20)", "音效:播放: 参数 3（音调）应在 0.1 到 10 之间，实际是 20"},
        {"声:播放(50, 假, 1, -2)", "音效:播放: 参数 4（声道平衡）应在 -1 到 1 之间，实际是 -2"},
        {"声:播放():置音调(0)", "声音实例:置音调: 参数 1（音调）应在 0.1 到 10 之间，实际是 0"},
        {"声:播放():置声道平衡('左')", "声音实例:置声道平衡: 参数 1（声道平衡）应为数值，实际是 string"},
        {"曲:播放(50, 真, '慢')", "音乐:播放: 参数 3（渐入毫秒）应为数值，实际是 string"},
        {"曲:跳到()", "音乐:跳到: 参数 1（秒）应为数值，实际是 nil"},
        {"声音实例.停止播放(曲)", "声音实例:停止播放: 参数 1（self）应为声音，实际是 userdata"},
        {"图片.显示(声, 1, 2)", "图片:显示: 参数 1（self）应为图片，实际是 userdata"},
        {"音效.播放(图)", "音效:播放: 参数 1（self）应为声音，实际是 userdata"},
        {"b:按键按住('A')", "KEL引擎:按键按住: 参数 1（键码）应为数值，实际是 string"},
        {"b:鼠标按下('左')", "KEL引擎:鼠标按下: 参数 1（按钮）应为数值，实际是 string"},
        {"b:延时('一秒')", "KEL引擎:延时: 参数 1（毫秒数）应为数值，实际是 string"},
        {"b:手柄按住('一', 手柄_A)", "KEL引擎:手柄按住: 参数 1（序号）应为数值，实际是 string"},
        {"b:手柄摇杆(1)", "KEL引擎:手柄摇杆: 参数 2（轴）应为数值，实际是 nil"},
        {"b:手柄震动(1, 0/0, 100)", "KEL引擎:手柄震动: 参数 2（强度）应为有限数值，实际是 nan"},
        {"b:手柄震动(1, 1, 1/0)", "KEL引擎:手柄震动: 参数 3（毫秒）应为有限数值，实际是 inf"},
        {"取颜色(255, 1, 2)", "取颜色: 参数 4（蓝）应为数值，实际是 no value"},
        {"置随机种子('今天')", "置随机种子: 参数 1（种子）应为数值，实际是 string"},
        // Colours, random numbers, noise and input boxes
        {"取颜色(300, 1, 2, 3)", "取颜色: 参数 1（透明度）应在 0 到 255 之间，实际是 300"},
        {"取颜色(255, 1, -2, 3)", "取颜色: 参数 3（绿）应在 0 到 255 之间，实际是 -2"},
        {"取颜色(255, 0/0, 2, 3)", "取颜色: 参数 2（红）应为有限数值，实际是 nan"},
        {"图:透明显示(1, 2, 0/0)", "图片:透明显示: 参数 3（透明度）应为有限数值，实际是 nan"},
        {"画布.创建(4, 4):透明显示(1, 2, 1/0)", "画布:透明显示: 参数 3（透明度）应为有限数值，实际是 inf"},
        {"取随机数(1.5, 3.5)", "取随机数: 参数 1（最小值）应为整数，实际是 1.5"},
        {"取随机数(1, 3.5)", "取随机数: 参数 2（最大值）应为整数，实际是 3.5"},
        {"取随机数(5, 1)", "取随机数: 参数 2（最大值）应不小于最小值 5，实际是 1"},
        {"取随机数(0)", "取随机数: 参数 1（最小值）只给一个数时应不小于 1，实际是 0"},
        // Beyond 2^53 neighbouring whole numbers are the same number: the ends could not come up.
        {"取随机数(1, 2^60)", "取随机数: 参数 2（最大值）应在 -9007199254740992 到 9007199254740992 之间，实际是 1.1529215046068e+18"},
        {"取随机数(-2^52, 2^52)", "取随机数: 参数 2（最大值）与最小值相差应小于 9007199254740992，实际是 4.5035996273705e+15"},
        {"取随机数('一', 2)", "取随机数: 参数 1（最小值）应为数值，实际是 string"},
        {"随机数生成器.创建('今天')", "随机数生成器.创建: 参数 1（种子）应为数值，实际是 string"},
        {"随机数生成器.创建(1):整数(1.5, 3)",
         "随机数生成器:整数: 参数 1（最小）应为 -9007199254740992 到 9007199254740992 之间的整数，实际是 1.5"},
        {"随机数生成器.创建(1):整数(5, 1)", "随机数生成器:整数: 参数 2（最大）应不小于最小值 5，实际是 1"},
        {"随机数生成器.创建(1):整数(-2^53, 2^53)",
         "随机数生成器:整数: 参数 2（最大）与最小值相差应小于 9007199254740992，实际是 9007199254740992"},
        {"随机数生成器.创建(1):小数(2, 1)", "随机数生成器:小数: 参数 2（最大）应不小于最小值 2，实际是 1"},
        {"随机数生成器.创建(1):正态(0, -1)", "随机数生成器:正态: 参数 2（标准差）应在 0 到 1e+300 之间，实际是 -1"},
        // Means and deviations near the largest numbers would draw infinities.
        {"随机数生成器.创建(1):正态(1e308)", "随机数生成器:正态: 参数 1（均值）应在 -1e+300 到 1e+300 之间，实际是 1e+308"},
        {"随机数生成器.创建(1):置状态('abc')",
         "随机数生成器:置状态: 参数 1（状态）应为 取状态() 得到的 32 位十六进制文本，实际是 \"abc\""},
        {"随机数生成器.创建(1):打乱(5)", "随机数生成器:打乱: 参数 1（表）应为表，实际是 number"},
        {"取噪声(1)", "取噪声: 参数 2（y）应为数值，实际是 nil"},
        {"输入框.创建():显示(1, 2, 0)", "输入框:显示: 参数 3（宽）应为正数，实际是 0"},
        {"输入框.创建('', '多')", "输入框.创建: 参数 2（最多字数）应为数值，实际是 string"},
        // LuaJIT's own error inside a command, and one caught by the game before it reports it
        {"图片.显示(1, 2)", "局部变量 'self' 是数值，不能取它的成员"},
        {"局部 好, 错 = pcall(图片.载入, '没有.png') error(错, 0)", "图片无法加载：没有.png（找不到这个文件）"},
    };
    LibraryGame game(false);
    game.folder.write("坏.png", kDamagedPng);
    game.folder.write("文字.png", "not a picture");
    game.folder.write("文字.wav", "not a sound at all, only words");
    writeWav(game.file("声.wav"));
    ASSERT_EQ(game.run("声 = 音效.载入('" + game.file("声.wav") + "') 曲 = 音乐.载入('" + game.file("声.wav") + "')"), "");
    std::string dir = game.folder.path();
    if (dir.ends_with('/')) dir.pop_back();
    auto withDir = [&](std::string text) {
        for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const auto lines = reportOf(game, "局部 这一行 = 1\n\n" + withDir(c.call) + "\n");
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], "Game.lua:3: " + withDir(c.first));
        // The call list below still goes through the library (取颜色 is the engine's own
        // function; the caught error is raised again by the game).
        std::string list;
        for (std::size_t i = 1; i < lines.size(); ++i) list += lines[i] + "\n";
        EXPECT_NE(list.find("Game.lua:3:"), std::string::npos) << list;
        const std::string call = c.call;
        if (call.find("取颜色") == std::string::npos && call.find("pcall") == std::string::npos) {
            EXPECT_NE(list.find("core.lua:"), std::string::npos) << lines[0] << "\n" << list;
        }
    }
}

TEST(GameLineErrors, DeeperInTheGameTheLineThatCalledTheCommand) {
    LibraryGame game(false);
    // From a function the frame loop calls, through a function of the game's.
    const auto inLoop = reportOf(game,
                                 "函数 载入背景()\n    背景 = 图片.载入('没有.png')\n结束\n"
                                 "函数 更新游戏()\n    载入背景()\n结束\n"
                                 "b:启动()\n");
    ASSERT_FALSE(inLoop.empty());
    EXPECT_EQ(inLoop[0], "Game.lua:2: 图片无法加载：没有.png（找不到这个文件）");
    // A drawing command without a window says so at the game's line.
    const auto noWindow = reportOf(game, "b:关闭窗口()\n图:显示(1, 2)\n");
    ASSERT_FALSE(noWindow.empty());
    EXPECT_EQ(noWindow[0], "Game.lua:2: 请先创建游戏窗口（KEL引擎.创建）");
}

TEST(GameLineErrors, AnEventFunctionsErrorIsReportedAsOneInTheFrame) {
    // The same error, on the same line, in the frame's function and in event functions.
    const auto reportIn = [](const std::string& function, const std::string& sent) {
        LibraryGame game(false);
        addEventSender(game.L);
        return reportOf(game, sent + "\n函数 " + function + "()\n    error('坏了')\n结束\nb:启动()\n");
    };
    const auto inFrame = reportIn("更新游戏", "");
    ASSERT_FALSE(inFrame.empty());
    EXPECT_EQ(inFrame[0], "Game.lua:3: 坏了");
    const std::pair<std::string, std::string> events[] = {
        {"按键按下事件", "send('key', " + std::to_string(SDLK_a) + ", 真)"},
        {"关闭窗口事件", "send('window', " + std::to_string(SDL_WINDOWEVENT_CLOSE) + ")"},
    };
    for (const auto& [function, sent] : events) {
        SCOPED_TRACE(function);
        std::vector<std::string> expected = inFrame;
        for (std::string& line : expected)
            for (std::size_t at; (at = line.find("更新游戏")) != std::string::npos;) line.replace(at, 12, function);
        EXPECT_EQ(reportIn(function, sent), expected);
    }
}

TEST(GameLineErrors, TheGamesOwnErrorsStayAsTheyAre) {
    struct Case {
        const char* script;
        const char* first;
    };
    const Case cases[] = {
        {"\nerror('我的错')\n", "Game.lua:2: 我的错"},
        {"\nerror('不带位置', 0)\n", "不带位置"},
        {"函数 检查(颜色)\n    error('颜色不对：' .. 颜色, 2)\n结束\n检查('红')\n", "Game.lua:4: 颜色不对：红"},
        // The game's own function, called by the library (a class's new), raises its own error.
        {"怪物 = class()\n函数 怪物:new()\n    error('造不出来')\n结束\n怪物()\n", "Game.lua:3: 造不出来"},
        {"局部 t = 空\n打印(t.x)\n", "Game.lua:2: 局部变量 't' 是空值，不能取它的成员"},
    };
    LibraryGame game(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto lines = reportOf(game, c.script);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], c.first);
    }
}

}  // namespace
}  // namespace qmr::test
