// The standard library's input box: typed text, editing keys, focus, the input method's word, its pixels.
#include <string>

#include "InputEvents.h"
#include "LibraryGame.h"

namespace qmr::test {
namespace {

/// Runs `frames` (Lua source: a table of functions, one per frame, each may record in `seen`)
/// in a 200 x 40 window of the library, after `setUp`; the entries of `seen` joined by " ".
std::string playBox(const std::string& setUp, const std::string& frames) {
    LibraryGame game(false);
    addInputEvents(game);
    const std::string keys = "BACKSPACE, DELETE, LEFT, RIGHT, HOME, END, RETURN = " + std::to_string(SDLK_BACKSPACE) +
                             ", " + std::to_string(SDLK_DELETE) + ", " + std::to_string(SDLK_LEFT) + ", " +
                             std::to_string(SDLK_RIGHT) + ", " + std::to_string(SDLK_HOME) + ", " +
                             std::to_string(SDLK_END) + ", " + std::to_string(SDLK_RETURN) + "\n";
    return game.run(keys +
                    "function tap(k, times) key(k, true) for i = 2, times or 1 do key(k, true, true) end key(k, false) end\n"
                    "b = KEL引擎.创建('box', 200, 40, 32, 0)\n" + setUp +
                    "\nlocal frames = " + frames +
                    "\nseen = {} local n = 0 "
                    "function 更新游戏() n = n + 1 frames[n]() return n == #frames end "
                    "b:启动() return table.concat(seen, ' ')");
}

TEST(InputBox, TypingAndEditingKeysChangeTheTextAtTheCaret) {
    EXPECT_EQ(playBox("框 = 输入框.创建()",
                      "{function() 框:取文字() typed('ab') typed('你好') end,"
                      "function() seen[1] = 框:取文字() tap(LEFT, 2) end,"
                      "function() 框:取文字() typed('X') end,"
                      "function() seen[2] = 框:取文字() tap(BACKSPACE) end,"
                      "function() seen[3] = 框:取文字() tap(DELETE) end,"
                      // Text typed in a frame goes in before that frame's keys move the caret.
                      "function() seen[4] = 框:取文字() typed('>') tap(HOME) end,"
                      "function() seen[5] = 框:取文字() typed('<') tap(END) end,"
                      "function() seen[6] = 框:取文字() typed('!') tap(BACKSPACE, 3) tap(RIGHT) end,"
                      "function() seen[7] = 框:取文字() tap(HOME) end,"
                      // Nothing to delete or move to before the first character or after the last.
                      "function() 框:取文字() tap(BACKSPACE) tap(LEFT) end,"
                      "function() seen[8] = 框:取文字() tap(END) end,"
                      "function() 框:取文字() tap(DELETE) tap(RIGHT) end,"
                      "function() seen[9] = 框:取文字() end}"),
              "ab你好 abX你好 ab你好 ab好 ab>好 <ab>好 <ab <ab <ab");
}

TEST(InputBox, TextAndEditingKeysOfOneFrameApplyInTheOrderTyped) {
    // A slow frame can hold a word, a Backspace and more letters: the Backspace takes the letter
    // typed before it, not the last one.
    EXPECT_EQ(playBox("框 = 输入框.创建()",
                      "{function() 框:取文字() typed('ab') tap(BACKSPACE) typed('c') end,"
                      "function() seen[1] = 框:取文字() typed('d') tap(HOME) typed('>') tap(END) typed('<') end,"
                      "function() seen[2] = 框:取文字() end}"),
              "ac >acd<");
}

TEST(InputBox, EnterConfirmsOnceAndControlCharactersStayOut) {
    EXPECT_EQ(playBox("框 = 输入框.创建('名', 4)",
                      "{function() seen[1] = tostring(框:是否确认()) typed('字\\t\\r\\n') tap(RETURN) end,"
                      "function() seen[2] = tostring(框:是否确认()) .. 框:取文字() end,"
                      "function() seen[3] = tostring(框:是否确认()) typed('abcdef') end,"
                      // The longest text counts characters, a Chinese one as one.
                      "function() seen[4] = 框:取文字() 框:置文字('你好世界再见') seen[5] = 框:取文字() "
                      "  框:置最多字数(0) typed('!') end,"
                      "function() seen[6] = 框:取文字() 框:置文字(12) seen[7] = 框:取文字() end}"),
              "false true名字 false 名字ab 你好世界 你好世界! 12");
}

TEST(InputBox, OnlyTheFocusedEnabledBoxTakesInput) {
    EXPECT_EQ(playBox("甲 = 输入框.创建() 乙 = 输入框.创建()",
                      "{function() 甲:取文字() 乙:取文字() typed('a') end,"
                      "function() seen[1] = 甲:取文字() .. '|' .. 乙:取文字() 乙:获得焦点() typed('b') end,"
                      "function() seen[2] = 甲:取文字() .. '|' .. 乙:取文字() .. tostring(甲:是否有焦点()) "
                      "  b:渲染开始() 甲:显示(0, 0, 200) 乙:显示(0, 100, 200) "
                      // A click into a box gives it the focus, with the caret where it was clicked.
                      "  mouse(1, 5, 1, true) end,"
                      "function() 乙:显示(0, 100, 200) 甲:显示(0, 0, 200) typed('c') mouse(1, 5, 1, false) end,"
                      "function() seen[3] = 甲:取文字() .. '|' .. 乙:取文字() .. tostring(乙:是否有焦点()) "
                      // A click outside takes the focus away.
                      "  甲:显示(0, 0, 200) mouse(150, 150, 1, true) end,"
                      "function() 甲:显示(0, 0, 200) typed('d') mouse(150, 150, 1, false) end,"
                      "function() seen[4] = 甲:取文字() .. tostring(甲:是否有焦点()) 甲:获得焦点() 甲:置可用(假) typed('e') end,"
                      "function() seen[5] = 甲:取文字() .. tostring(甲:是否有焦点()) 甲:获得焦点() "
                      "  seen[6] = tostring(甲:是否有焦点()) 甲:置可用(真) 甲:获得焦点() typed('f') end,"
                      "function() seen[7] = 甲:取文字() end}"),
              "a| a|bfalse ca|bfalse cafalse cafalse false cfa");
}

TEST(InputBox, TheCaretBlinksAndTheInputMethodsWordIsUnderlined) {
    // Red components in the box's rows: the caret's column, and the underline's row under the
    // caret, while the input method spells "ni", after it is sent, and while the caret is off.
    const std::string frame = "b:渲染开始() b:清屏(颜色_黑色) 框:显示(0, 0, 200) ";
    const std::string read = "local function red(x, y) local _, r = 取颜色分量(b:取像素(x, y)) return r end "
                             "local h = b:文字高度(20) + 8 local middle = math.floor(h / 2) ";
    EXPECT_EQ(playBox("框 = 输入框.创建()",
                      "{function() " + frame + read + "seen[1] = red(4, middle) .. ',' .. red(5, h - 4) composing('ni', 2) end,"
                      "function() " + frame + read + "seen[2] = red(5, h - 4) typed('你') end,"
                      "function() " + frame + read + "seen[3] = red(5, h - 4) .. ',' .. 框:取文字() end,"
                      // Half a second of game time later the caret is off, then on again.
                      "function() kel.time.sleep(500) " + frame + read +
                          "local w = b:文字宽度('你', 20) seen[4] = red(4 + w, middle) end,"
                      "function() kel.time.sleep(500) " + frame + read +
                          "local w = b:文字宽度('你', 20) seen[5] = red(4 + w, middle) end}"),
              "255,24 255 24,你 24 255");
}

}  // namespace
}  // namespace qmr::test
