#!/usr/bin/env bash
# quillmoor run (and a published copy) on games whose calls of the standard library fail: the
# first line of the error names the game's script and line that called the command (and, for a
# bad argument, the command as the library's reference writes it); the call list still goes
# through the library; the game's own errors stay as they are.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
gbk() { iconv -f UTF-8 -t GBK; }

mk() {  # mk FOLDER: a game project with the standard library, its entry Game.lua from stdin
  mkdir -p "$work/$1"
  printf '[配置]\r\n工程名称=%s\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n' "$1" | gbk > "$work/$1/Project.qmp"
  gbk > "$work/$1/Game.lua"
}
out=""
run_failing() {  # run_failing FOLDER: runs the project into $out; it must exit 1
  local code
  out=$(timeout 60 "$program" run "$work/$1" 2>&1); code=$?
  [ "$code" -eq 1 ] || fail "$1 exited $code: $out"
}
first_error() { grep -m1 '^\[运行错误\]' <<<"$out"; }

# A picture that is not there, loaded on line 3.
mk 缺图 <<'LUA'
b = KEL引擎.创建("缺图", 64, 48)
局部 背景
背景 = 图片.载入("没有.png")
LUA
run_failing 缺图
[ "$(first_error)" = "[运行错误] -> $work/缺图/Game.lua:3: 图片无法加载：没有.png（找不到这个文件）" ] ||
  fail "missing picture: $out"
grep -q '^\[调试信息\] ->   .*core\.qlb:[0-9]*: ' <<<"$out" || fail "missing picture: no library frame: $out"
grep -q "^\[调试信息\] ->   $work/缺图/Game.lua:3: 在脚本主体中\$" <<<"$out" || fail "missing picture: no game frame: $out"

# The published game says the same line (no window for its error: no one would close it).
"$program" publish "$work/缺图" >/dev/null || fail "publishing the missing picture"
out=$(cd / && env -u DISPLAY -u WAYLAND_DISPLAY "$work/缺图/编译/Run" 2>&1)
[ "$(first_error)" = "[运行错误] -> Game.lua:3: 图片无法加载：没有.png（找不到这个文件）" ] ||
  fail "published missing picture: $out"

# A bad argument inside the frame loop names the command as the game wrote it.
mk 坏参数 <<'LUA'
b = KEL引擎.创建("坏参数", 64, 48)
函数 显示游戏()
    b:渲染开始()
    b:画圆(10, 10, "大")
    b:渲染结束()
结束
b:启动()
LUA
run_failing 坏参数
[ "$(first_error)" = "[运行错误] -> $work/坏参数/Game.lua:4: KEL引擎:画圆: 参数 3（半径）应为数值，实际是 string" ] ||
  fail "bad argument: $out"

# The game's own error is reported as it always was.
mk 自己的错 <<'LUA'
b = KEL引擎.创建("自己的错", 64, 48)

error("关卡文件不对")
LUA
run_failing 自己的错
[ "$(first_error)" = "[运行错误] -> $work/自己的错/Game.lua:3: 关卡文件不对" ] || fail "own error: $out"

[ "$failures" -eq 0 ] && echo "error lines: all passed"
exit $((failures > 0))
