#!/usr/bin/env bash
# A published game whose scripts use the value of require: each module runs once, and
# the game run from a copy of its folder prints what its debug run prints.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# new_game NAME: a game project from the template, its entry script "Game.lua".
new_game() {
  "$program/quillmoor" new game "$work" "$1" >/dev/null || fail "new game $1"
}

# same_as_debug NAME: publishes the game, runs a copy of its output folder from
# elsewhere and compares its lines with the debug run's own lines.
same_as_debug() {
  local project="$work/$1" copy="$work/别处/$1"
  local debug expected rc out  # got stays for the caller
  debug=$("$program/quillmoor" run "$project" --frames 3 2>&1) || fail "$1: debug run: $debug"
  expected=$(sed '1d;$d' <<<"$debug")
  out=$("$program/quillmoor" publish "$project" 2>&1) || fail "$1: publish: $out"
  mkdir -p "$work/别处"
  cp -r "$project/编译" "$copy"
  rm -rf "$project/编译"
  got=$(cd / && QMR_FRAMES=3 "$copy/Run" 2>&1)
  rc=$?; [ "$rc" -eq 0 ] || fail "$1: published run exit $rc: $got"
  [ "$got" = "$expected" ] || fail "$1: published run printed: $got / expected: $expected"
  [ -e "$copy/错误日志.txt" ] && fail "$1: error log: $(cat "$copy/错误日志.txt")"
}

# A module whose value the entry script keeps.
new_game 工具游戏
printf '局部 工具 = require("工具")\n函数 入口() print(工具.名字) 结束\n' > "$work/工具游戏/Game.lua"
printf '局部 模块 = {} 模块.名字 = "工具模块" 返回 模块\n' > "$work/工具游戏/工具.lua"
same_as_debug 工具游戏
[ "$(grep -c '工具模块' <<<"$got")" -eq 1 ] || fail "工具游戏 printed: $got"
"$program/quillmoor" publish "$work/工具游戏" >/dev/null 2>&1 || fail "publish again"
res=$("$program/quillmoor" res list "$work/工具游戏/编译/Run" 2>&1) || fail "res list: $res"
grep -q '^type 10 (data)  name SCRIPTNAMES  language 0' <<<"$res" || fail "no script names: $res"
grep -qP '^  [0-9]+\t工具$' <<<"$res" || fail "script names lines: $res"

# A module required as a statement in one script and for its value in another runs once.
new_game 计数游戏
printf 'require "计"\n局部 乙 = require("乙")\n函数 入口() print(乙.值, 计数) 结束\n' > "$work/计数游戏/Game.lua"
printf '计数 = (计数 或 0) + 1\nprint("计 运行")\n返回 { 值 = 计数 }\n' > "$work/计数游戏/计.lua"
printf '局部 计 = require("计")\n返回 { 值 = 计.值 }\n' > "$work/计数游戏/乙.lua"
same_as_debug 计数游戏
[ "$got" = $'[调试信息] -> 计 运行\n[调试信息] -> 1\t1' ] || fail "计数游戏 printed: $got"

# A game whose scripts need no value keeps only the version and icon resources.
new_game 平常游戏
printf 'require "甲"\n函数 入口() print(甲) 结束\n' > "$work/平常游戏/Game.lua"
printf '甲 = "甲值"\n' > "$work/平常游戏/甲.lua"
same_as_debug 平常游戏
"$program/quillmoor" publish "$work/平常游戏" >/dev/null 2>&1 || fail "publish 平常游戏"
res=$("$program/quillmoor" res list "$work/平常游戏/编译/Run" 2>&1) || fail "res list: $res"
grep -q 'SCRIPTNAMES' <<<"$res" && fail "an ordinary game got script names: $res"

# A module that fails is a runtime error of the published game, logged beside it.
new_game 坏游戏
printf '局部 坏 = require("坏")\n函数 入口() 结束\n' > "$work/坏游戏/Game.lua"
printf '\nerror("模块坏了")\n' > "$work/坏游戏/坏.lua"
"$program/quillmoor" publish "$work/坏游戏" >/dev/null 2>&1 || fail "publish 坏游戏"
got=$(QMR_FRAMES=3 "$work/坏游戏/编译/Run" 2>&1)
rc=$?; [ "$rc" -eq 1 ] || fail "failing module exit $rc: $got"
# The error names the script's own file and line.
grep -q '坏.lua:2: 模块坏了' "$work/坏游戏/编译/错误日志.txt" 2>/dev/null ||
  fail "error log: $(cat "$work/坏游戏/编译/错误日志.txt" 2>&1) / $got"

[ "$failures" -eq 0 ] && echo "publish_modules: ok"
exit $((failures > 0))
