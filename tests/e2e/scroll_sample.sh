#!/usr/bin/env bash
# The sample "卷轴地图" headless: its scripts pass the check, it runs 300 frames, and holding
# the right arrow key scrolls the map while the same run without a key leaves it still.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
gbk() { iconv -f UTF-8 -t GBK; }

cp -r "$1/Samples/卷轴地图" "$work/卷轴地图"
for picture in 图块.png 主角.png 旗子.png; do
  [ -s "$work/卷轴地图/$picture" ] || fail "the sample has no $picture"
done
out=$("$program" check "$work/卷轴地图" 2>&1) || fail "check: $out"
if grep -q '^\[语法错误\]\|^\[运行错误\]' <<<"$out"; then fail "check reported an error: $out"; fi

out=$(timeout 120 "$program" run "$work/卷轴地图" --frames 300 2>&1) || fail "300 frames: exit $?: $out"
if grep -q '^\[运行错误\]\|^\[语法错误\]' <<<"$out"; then fail "300 frames reported an error: $out"; fi
grep -q '^\[调试信息\] -> 程序调试结束' <<<"$out" || fail "300 frames: no end line: $out"

# A driver entry loads the sample's Game.lua unchanged, holds a key or none, and prints a row
# of the window's pixels (across the map, clear of the hero, the minimap and the text box)
# at the second frame and at a later one.
row_at() {  # row_at FRAMES KEY: the two pixel rows, one line each, into $rows
  cp -r "$work/卷轴地图" "$work/驱动"
  printf '[配置]\r\n工程名称=驱动\r\n工程类型=1\r\n入口文件=驱动.lua\r\n依赖库=core.qlb$\r\n' | gbk > "$work/驱动/Project.qmp"
  gbk > "$work/驱动/驱动.lua" <<LUA
局部 按住 = $2
局部 原按住 = KEL引擎.按键按住
函数 KEL引擎:按键按住(键码)
    如果 按住 ~= 空 则 返回 键码 == 按住 结束
    返回 原按住(self, 键码)
结束
局部 帧 = 0
局部 原结束 = KEL引擎.渲染结束
函数 KEL引擎:渲染结束()
    帧 = 帧 + 1
    如果 帧 == 2 或 帧 == $1 则
        局部 行 = {}
        循环首 x = 0, 600, 24 执行 行[#行 + 1] = self:取像素(x, 200) 结束
        打印(table.concat(行, ","))
    结束
    原结束(self)
结束
require "Game"
LUA
  local out
  out=$(timeout 120 "$program" run "$work/驱动" --frames "$1" 2>&1) || fail "driver ($2): exit $?: $out"
  rows=$(grep '^\[调试信息\] -> -' <<<"$out")
  [ "$(wc -l <<<"$rows")" -eq 2 ] || fail "driver ($2) printed: $out"
  rm -rf "$work/驱动"
}
row_at 240 空
[ "$(sed -n 1p <<<"$rows")" = "$(sed -n 2p <<<"$rows")" ] || fail "the map moved with no key held: $rows"
for key in 键_右 键_D; do
  row_at 240 "$key"
  [ "$(sed -n 1p <<<"$rows")" != "$(sed -n 2p <<<"$rows")" ] || fail "holding $key did not scroll the map: $rows"
done

exit $((failures > 0))
