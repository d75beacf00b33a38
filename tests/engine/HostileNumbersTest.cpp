// Every command of the standard library that takes numbers, driven with numbers no game should
// give (not numbers, infinities, huge and negative ones) on the software renderer: none crashes,
// and each either names the command and the parameter in an error or draws nothing.
#include <vector>

#include "LibraryGame.h"

namespace qmr::test {
namespace {

// The values tried, as Lua expressions, and how a message shows the first three.
constexpr const char* kValues[] = {"0/0", "1/0", "-1/0", "1e300", "-1e300", "-3", "0"};
constexpr const char* kShown[] = {"nan", "inf", "-inf"};

// What each value above must give, one letter a value: E an error naming the command and the
// parameter, O an error naming the command and another parameter, N no error and nothing drawn,
// W no error (the command may draw).
constexpr const char* kDrawn = "EEENNWW";   // coordinates, sizes, scales: far out draws nothing
constexpr const char* kFree = "EEEWWWW";    // angles, flips, text sizes, volumes: any finite number works
constexpr const char* kColour = "NNNWWWW";  // any number is a colour; one that is not finite is transparent
constexpr const char* kRead = "NNNNNNN";    // read back, never drawn
constexpr const char* kSide = "EEEEEEE";    // a window's side: 1 to 16384
constexpr const char* kRate = "EEEEEEW";    // a frame rate: 1 to 1000, or 0
constexpr const char* kWait = "EEEEWWW";    // a wait: at most a day, none when not positive
constexpr const char* kChoice = "EEEEEEW";  // one of a few small numbers, 0 among them
constexpr const char* kPositive = "EEEWEEE"; // a size or duration that must be above 0
constexpr const char* kPitch = "EEEEEEE";   // a pitch: 0.1 to 10
constexpr const char* kBalance = "EEEEEEW"; // a balance between the sides: -1 to 1
constexpr const char* kComponent = "EEEEEEW"; // a colour component: 0 to 255
constexpr const char* kNotNegative = "EEEWEEW"; // a spread: 0 or more
constexpr const char* kLower = "EEEOWWW";    // a lower bound, under an upper one of 10 (over it: the upper one is wrong)
constexpr const char* kUpper = "EEEWEWW";    // an upper bound, over a lower one of -5
constexpr const char* kWhole = "EEEEEWW";    // a whole-number bound within 2^53, the other -5 or 10

struct Parameter {
    int position;  // among the command's arguments
    const char* name;
    const char* outcomes;
    const char* usual;  // the value it has while another parameter is tried
};

struct Command {
    const char* name;
    const char* call;  // {1}, {2}, ... stand for the parameters in order
    std::vector<Parameter> parameters;
};

const Command kCommands[] = {
    {"KEL引擎:画点", "b:画点({1}, {2}, {3})", {{1, "x", kDrawn, "5"}, {2, "y", kDrawn, "5"}, {3, "颜色", kColour, "-1"}}},
    {"KEL引擎:画线", "b:画线({1}, {2}, {3}, {4}, {5}, {6})",
     {{1, "x1", kDrawn, "1"}, {2, "y1", kDrawn, "1"}, {3, "x2", kDrawn, "30"}, {4, "y2", kDrawn, "20"},
      {5, "颜色", kColour, "-1"}, {6, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画线", "b:画线({1}, {2}, {3}, {4})",
     {{1, "x1", kDrawn, "1"}, {2, "y1", kDrawn, "1"}, {3, "x2", kDrawn, "30"}, {4, "y2", kDrawn, "20"}}},
    {"KEL引擎:画矩形", "b:画矩形({1}, {2}, {3}, {4}, {5})",
     {{1, "x", kDrawn, "2"}, {2, "y", kDrawn, "2"}, {3, "宽", kDrawn, "20"}, {4, "高", kDrawn, "10"},
      {5, "颜色", kColour, "-1"}}},
    {"KEL引擎:画矩形", "b:画矩形({1}, {2}, {3}, {4}, 颜色_白色, 真)",
     {{1, "x", kDrawn, "2"}, {2, "y", kDrawn, "2"}, {3, "宽", kDrawn, "20"}, {4, "高", kDrawn, "10"}}},
    {"KEL引擎:填充矩形", "b:填充矩形({1}, {2}, {3}, {4}, {5})",
     {{1, "x", kDrawn, "2"}, {2, "y", kDrawn, "2"}, {3, "宽", kDrawn, "20"}, {4, "高", kDrawn, "10"},
      {5, "颜色", kColour, "-1"}}},
    {"KEL引擎:画圆", "b:画圆({1}, {2}, {3}, {4})",
     {{1, "x", kDrawn, "20"}, {2, "y", kDrawn, "20"}, {3, "半径", kDrawn, "8"}, {4, "颜色", kColour, "-1"}}},
    {"KEL引擎:填充圆", "b:填充圆({1}, {2}, {3}, {4})",
     {{1, "x", kDrawn, "20"}, {2, "y", kDrawn, "20"}, {3, "半径", kDrawn, "8"}, {4, "颜色", kColour, "-1"}}},
    {"KEL引擎:画矩形", "b:画矩形(2, 2, 20, 10, 颜色_白色, 假, {1})", {{7, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画圆", "b:画圆(20, 20, 8, 颜色_白色, 假, {1})", {{6, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画多边形", "b:画多边形({2, 2, 30, 5, 20, 30}, {1}, 假, {2})",
     {{2, "颜色", kColour, "-1"}, {4, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画折线", "b:画折线({2, 2, 30, 5, 20, 30}, 颜色_白色, {1})", {{3, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画椭圆", "b:画椭圆({1}, {2}, {3}, {4}, {5}, 假, {6})",
     {{1, "x", kDrawn, "20"}, {2, "y", kDrawn, "20"}, {3, "横半径", kDrawn, "10"}, {4, "纵半径", kDrawn, "6"},
      {5, "颜色", kColour, "-1"}, {7, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画椭圆", "b:画椭圆({1}, {2}, {3}, {4}, 颜色_白色, 真)",
     {{1, "x", kDrawn, "20"}, {2, "y", kDrawn, "20"}, {3, "横半径", kDrawn, "10"}, {4, "纵半径", kDrawn, "6"}}},
    {"KEL引擎:画圆弧", "b:画圆弧({1}, {2}, {3}, {4}, {5}, 颜色_白色, 真)",
     {{1, "x", kDrawn, "20"}, {2, "y", kDrawn, "20"}, {3, "半径", kDrawn, "10"}, {4, "起始角", kFree, "30"},
      {5, "结束角", kFree, "300"}}},
    {"KEL引擎:画圆弧", "b:画圆弧(20, 20, 10, {1}, {2}, 颜色_白色, 假, {3})",
     {{4, "起始角", kFree, "30"}, {5, "结束角", kFree, "300"}, {8, "线宽", kDrawn, "3"}}},
    {"KEL引擎:画圆角矩形", "b:画圆角矩形({1}, {2}, {3}, {4}, {5}, 颜色_白色, 真)",
     {{1, "x", kDrawn, "2"}, {2, "y", kDrawn, "2"}, {3, "宽", kDrawn, "30"}, {4, "高", kDrawn, "20"},
      {5, "圆角半径", kDrawn, "5"}}},
    {"KEL引擎:画圆角矩形", "b:画圆角矩形(2, 2, 30, 20, {1}, 颜色_白色, 假, {2})",
     {{5, "圆角半径", kDrawn, "5"}, {8, "线宽", kDrawn, "3"}}},
    {"KEL引擎:清屏", "b:清屏({1})", {{1, "颜色", kColour, "颜色_黑色"}}},
    {"KEL引擎:取像素", "b:取像素({1}, {2})", {{1, "x", kRead, "1"}, {2, "y", kRead, "1"}}},
    {"KEL引擎:写字", "b:写字('墨羽', {1}, {2}, {3}, {4})",
     {{2, "x", kDrawn, "2"}, {3, "y", kDrawn, "2"}, {4, "颜色", kColour, "-1"}, {5, "字号", kFree, "16"}}},
    {"KEL引擎:文字宽度", "b:文字宽度('墨羽', {1})", {{2, "字号", kFree, "16"}}},
    {"KEL引擎:文字高度", "b:文字高度({1})", {{1, "字号", kFree, "16"}}},
    {"图片:显示", "图:显示({1}, {2})", {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}}},
    {"图片:显示部分", "图:显示部分({1}, {2}, {3}, {4}, {5}, {6})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "源x", kDrawn, "2"}, {4, "源y", kDrawn, "2"},
      {5, "源宽", kDrawn, "4"}, {6, "源高", kDrawn, "4"}}},
    {"图片:显示格", "图:显示格({1}, {2}, {3}, {4}, {5})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "格宽", kDrawn, "4"}, {4, "格高", kDrawn, "4"},
      {5, "序号", kDrawn, "2"}}},
    {"图片:缩放显示", "图:缩放显示({1}, {2}, {3}, {4})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "横向比例", kDrawn, "2"}, {4, "纵向比例", kDrawn, "3"}}},
    {"图片:旋转显示", "图:旋转显示({1}, {2}, {3}, {4}, {5})",
     {{1, "x", kDrawn, "10"}, {2, "y", kDrawn, "10"}, {3, "角度", kFree, "30"}, {4, "中心x", kDrawn, "4"},
      {5, "中心y", kDrawn, "4"}}},
    {"图片:旋转显示", "图:旋转显示({1}, {2}, {3})",
     {{1, "x", kDrawn, "10"}, {2, "y", kDrawn, "10"}, {3, "角度", kFree, "30"}}},
    {"图片:翻转显示", "图:翻转显示({1}, {2}, {3})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "翻转方式", kFree, "1"}}},
    {"图片:透明显示", "图:透明显示({1}, {2}, {3})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "透明度", kFree, "128"}}},
    {"图片:着色显示", "图:着色显示({1}, {2}, {3})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "颜色", kColour, "-1"}}},
    {"图片:高级显示", "图:高级显示({1}, {2}, {3}, {4}, {5}, {6}, {7}, {8}, {9}, {10}, {11}, {12}, {13})",
     {{1, "x", kDrawn, "10"}, {2, "y", kDrawn, "10"}, {3, "源x", kDrawn, "0"}, {4, "源y", kDrawn, "0"},
      {5, "源宽", kDrawn, "8"}, {6, "源高", kDrawn, "8"}, {7, "横向比例", kDrawn, "2"}, {8, "纵向比例", kDrawn, "2"},
      {9, "角度", kFree, "45"}, {10, "中心x", kDrawn, "8"}, {11, "中心y", kDrawn, "8"},
      {12, "翻转方式", kFree, "3"}, {13, "颜色", kColour, "-1"}}},
    {"KEL引擎:写字排版", "b:写字排版('墨羽 Quillmoor', {1}, {2}, {3}, {4}, {5}, {6})",
     {{2, "x", kDrawn, "2"}, {3, "y", kDrawn, "2"}, {4, "宽度", kFree, "30"}, {5, "对齐", kChoice, "1"},
      {6, "颜色", kColour, "-1"}, {7, "字号", kFree, "16"}}},
    {"图片:显示格", "图:显示格({1}, {2}, {3}, {4}, {5}, {6})",
     {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "格宽", kDrawn, "4"}, {4, "格高", kDrawn, "4"},
      {5, "序号", kDrawn, "2"}, {6, "翻转方式", kFree, "1"}}},
    {"动画.创建", "走 = 动画.创建(图, {1}, {2}, {1, 2}, {3})",
     {{2, "格宽", kPositive, "4"}, {3, "格高", kPositive, "4"}, {5, "每帧毫秒", kPositive, "100"}}},
    {"动画:显示", "走:显示({1}, {2}, {3})", {{1, "x", kDrawn, "3"}, {2, "y", kDrawn, "3"}, {3, "翻转方式", kFree, "2"}}},
    {"动画:更新", "走:更新({1})", {{1, "毫秒", kFree, "16"}}},
    {"KEL引擎:延时", "b:延时({1})", {{1, "毫秒数", kWait, "1"}}},
    {"音效:播放", "声:播放({1})", {{1, "音量", kFree, "50"}}},
    {"音乐:播放", "曲:播放({1}, 假)", {{1, "音量", kFree, "50"}}},
    {"音乐:置音量", "曲:置音量({1})", {{1, "音量", kFree, "50"}}},
    {"音效:播放", "声:播放(50, 假, {1}, {2})", {{3, "音调", kPitch, "1"}, {4, "声道平衡", kBalance, "0"}}},
    {"声音实例:置音量", "实例:置音量({1})", {{1, "音量", kFree, "50"}}},
    {"声音实例:置音调", "实例:置音调({1})", {{1, "音调", kPitch, "2"}}},
    {"声音实例:置声道平衡", "实例:置声道平衡({1})", {{1, "声道平衡", kBalance, "0.5"}}},
    {"音乐:播放", "曲:播放(50, 假, {1})", {{3, "渐入毫秒", kFree, "10"}}},
    {"音乐:渐出停止", "曲:渐出停止({1})", {{1, "毫秒", kFree, "10"}}},
    {"音乐:跳到", "曲:跳到({1})", {{1, "秒", kFree, "0.05"}}},
    {"KEL引擎:按键按住", "b:按键按住({1})", {{1, "键码", kRead, "65"}}},
    {"KEL引擎:鼠标按下", "b:鼠标按下({1})", {{1, "按钮", kRead, "1"}}},
    {"取颜色", "取颜色({1}, {2}, {3}, {4})",
     {{1, "透明度", kComponent, "255"}, {2, "红", kComponent, "1"}, {3, "绿", kComponent, "2"},
      {4, "蓝", kComponent, "3"}}},
    {"取随机数", "取随机数({1}, {2})", {{1, "最小值", kWhole, "-5"}, {2, "最大值", kWhole, "10"}}},
    {"随机数生成器:整数", "随机数生成器.创建(1):整数({1}, {2})", {{1, "最小", kWhole, "-5"}, {2, "最大", kWhole, "10"}}},
    {"随机数生成器:小数", "随机数生成器.创建(1):小数({1}, {2})", {{1, "最小", kLower, "-5"}, {2, "最大", kUpper, "10"}}},
    {"随机数生成器:正态", "随机数生成器.创建(1):正态({1}, {2})", {{1, "均值", kFree, "0"}, {2, "标准差", kNotNegative, "1"}}},
    {"随机数生成器.创建", "随机数生成器.创建({1})", {{1, "种子", kFree, "1"}}},
    {"取噪声", "取噪声({1}, {2}, {3})", {{1, "x", kFree, "1.5"}, {2, "y", kFree, "2.5"}, {3, "z", kFree, "0"}}},
    {"输入框:显示", "输入框.创建('字'):显示({1}, {2}, {3}, {4})",
     {{1, "x", kDrawn, "2"}, {2, "y", kDrawn, "2"}, {3, "宽", kPositive, "30"}, {4, "字号", kPositive, "12"}}},
    // Last: a window of the size the others draw in takes the place of the one there is.
    {"KEL引擎.创建", "b = KEL引擎.创建('t', {1}, {2}, 32, {3})",
     {{2, "宽", kSide, "40"}, {3, "高", kSide, "40"}, {5, "帧率", kRate, "60"}}},
};

/// `call` with its {n} replaced by the parameters' usual values, the one at `tried` by `value`.
std::string callWith(const Command& command, std::size_t tried, const std::string& value) {
    std::string call = command.call;
    for (std::size_t i = 0; i < command.parameters.size(); ++i) {
        const std::string slot = "{" + std::to_string(i + 1) + "}";
        call.replace(call.find(slot), slot.size(), i == tried ? value : command.parameters[i].usual);
    }
    return call;
}

TEST(HostileNumbers, EveryCommandNamesTheParameterOrDrawsNothing) {
    LibraryGame game(false);
    writeWav(game.file("声.wav"));
    ASSERT_EQ(game.run("走 = 动画.创建(图, 4, 4, {1, 2, 4}) "
                       "声 = 音效.载入('" + game.file("声.wav") + "') 实例 = 声:播放(0, 真) 曲 = 音乐.载入('" + game.file("声.wav") +
                       "') 函数 非黑() 局部 n = 0 循环首 y = 0, 39 执行 循环首 x = 0, 39 执行 "
                       "如果 kel.graphics.pixel(x, y) ~= -16777216 则 n = n + 1 结束 结束 结束 返回 n 结束"),
              "");
    for (const Command& command : kCommands) {
        for (std::size_t p = 0; p < command.parameters.size(); ++p) {
            const Parameter& parameter = command.parameters[p];
            for (std::size_t v = 0; v < std::size(kValues); ++v) {
                const std::string call = callWith(command, p, kValues[v]);
                SCOPED_TRACE(call);
                const std::string result = game.run("b:清屏(颜色_黑色) " + call + " b:渲染结束()");
                const std::string blamed = "error: test:1: " + std::string(command.name) + ": 参数 " +
                                           std::to_string(parameter.position) + "（" + parameter.name + "）应";
                switch (parameter.outcomes[v]) {
                    case 'E':
                        if (v < std::size(kShown))
                            EXPECT_EQ(result, blamed + "为有限数值，实际是 " + kShown[v]);
                        else
                            EXPECT_EQ(result.rfind(blamed, 0), 0u) << result;
                        break;
                    case 'O':
                        EXPECT_EQ(result.rfind("error: test:1: " + std::string(command.name) + ": 参数 ", 0), 0u) << result;
                        break;
                    case 'N':
                        EXPECT_EQ(result, "");
                        EXPECT_EQ(game.run("返回 非黑()"), "0") << "something was drawn";
                        break;
                    default: EXPECT_EQ(result, "");
                }
                // The state goes on working, with a window of its size.
                ASSERT_EQ(game.run("返回 b:窗口宽度(), b:窗口高度()"), "40 40");
            }
        }
    }
}

}  // namespace
}  // namespace qmr::test
