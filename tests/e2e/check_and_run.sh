#!/usr/bin/env bash
# quillmoor check and run: the check before a run, and the game's lines from the runner.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
gbk() { iconv -f UTF-8 -t GBK; }

mk() {  # mk FOLDER TYPE: a project whose entry is main.lua
  mkdir -p "$work/$1"
  printf '[配置]\r\n工程名称=%s\r\n工程类型=%s\r\n入口文件=main.lua\r\n依赖库=core.qlb$\r\n' "$1" "$2" | gbk > "$work/$1/Project.qmp"
}

mk game 1
printf '局部 工具 = require("工具")\n函数 入口()\n  打印("第一行")\n  打印(工具.名, 取颜色(255, 0, 0, 0))\n结束\n' | gbk > "$work/game/main.lua"
printf '返回 { 名 = "工具库" }\n' | gbk > "$work/game/工具.lua"
out=$("$program" run "$work/game") || fail "run exit $?: $out"
expected=$'[调试信息] -> 程序调试开始...\n[调试信息] -> 第一行\n[调试信息] -> 工具库\t-16777216'
[ "$(head -3 <<<"$out")" = "$expected" ] || fail "run output: $out"
grep -q '^\[调试信息\] -> 程序调试结束,共耗时 .* 秒$' <<<"$out" || fail "no end line: $out"

mk lib 2
printf '函数 f() 结束\n' > "$work/lib/main.lua"
out=$("$program" check "$work/lib") || fail "library check exit $?"
[ "$(wc -l <<<"$out")" -eq 2 ] || fail "a library check gave: $out"
# run is for games: a library project, or one without a type, is refused.
printf '[配置]\r\n工程名称=x\r\n入口文件=main.lua\r\n' > "$work/lib/Project.qmp"
for type in 2 ""; do
  [ -n "$type" ] && mk lib "$type"
  err=$("$program" run "$work/lib" 2>&1 >/dev/null); code=$?
  [ "$code" -eq 1 ] || fail "run of a non-game project (type '$type') exited $code"
  grep -q "该工程不是游戏工程" <<<"$err" || fail "non-game message: $err"
done

mk broken 1
printf '函数 入口()\n  打印(1)\n' > "$work/broken/main.lua"
out=$("$program" check "$work/broken") && fail "syntax error passed"
grep -qx "\[语法错误\] -> $work/broken/main.lua:3: 第 1 行的 '函数' 缺少对应的 '结束'（到了文件末尾）" <<<"$out" ||
  fail "syntax line: $out"
# QMR_ERRORS=en keeps LuaJIT's wording.
out=$(QMR_ERRORS=en "$program" check "$work/broken") && fail "syntax error passed in English"
grep -qx "\[语法错误\] -> $work/broken/main.lua:3: '结束' expected (to close '函数' at line 1) near '<eof>'" <<<"$out" ||
  fail "English syntax line: $out"

mk req 1
printf 'require "坏"\n' > "$work/req/main.lua"
printf '如果 则\n' | gbk > "$work/req/坏.lua"
out=$("$program" check "$work/req") && fail "broken required script passed"
grep -q '^\[语法错误\] -> .*坏.lua:1:' <<<"$out" || fail "required syntax line: $out"

mk missing 1
printf 'require "没有"\n' > "$work/missing/main.lua"
out=$("$program" run "$work/missing") && fail "missing required script passed"
grep -qx "\[调试信息\] -> 文件不存在 $work/missing/没有.lua" <<<"$out" || fail "missing line: $out"

# The engine's own modules need no script; a name that is neither fails the check.
mk mods 1
printf 'require "bit"\nlocal jit = require("jit")\n函数 入口()\n  打印(bit.band(6, 3), type(jit.version))\n结束\n' > "$work/mods/main.lua"
out=$("$program" check "$work/mods") || fail "require of engine modules failed the check: $out"
out=$("$program" run "$work/mods") || fail "require of engine modules failed the run: $out"
grep -qx '\[调试信息\] -> 2	string' <<<"$out" || fail "engine modules at run time: $out"
printf 'require "bit"\nrequire "nothere"\n' > "$work/mods/main.lua"
out=$("$program" check "$work/mods") && fail "require of a name that is no script passed"
grep -qx "\[调试信息\] -> 文件不存在 $work/mods/nothere.lua" <<<"$out" || fail "nothere line: $out"

# The game's arguments come as arg, as the stand-alone interpreter gives them; a
# script the check found by its dotted file name is the one require loads.
mk args 1
printf 'local d = require "x.y"\nlocal s = require "sub.d"\nprint(#arg, arg[0], arg[1], arg[2], d, s)\nprint(arg[-1])\n' > "$work/args/main.lua"
printf 'return "点名"\n' > "$work/args/x.y.lua"
mkdir -p "$work/args/sub" && printf 'return "子目录"\n' > "$work/args/sub/d.lua"
out=$("$program" run "$work/args" -- 一 "二 三") || fail "run with arguments exit $?: $out"
grep -qx "\[调试信息\] -> 2	$work/args/main.lua	一	二 三	点名	子目录" <<<"$out" || fail "arg: $out"
grep -q '^\[调试信息\] -> /.*/qmr-runner$' <<<"$out" || fail "arg[-1]: $out"

mk crash 1
printf '函数 入口()\n  error("出错了")\n结束\n' > "$work/crash/main.lua"
out=$("$program" run "$work/crash") && fail "a runtime error exited 0"
grep -q '^\[运行错误\] -> .*main.lua:2: 出错了$' <<<"$out" || fail "runtime error line: $out"
grep -q '^\[调试信息\] -> 调用经过：$' <<<"$out" || fail "traceback: $out"
grep -qx "\[调试信息\] ->   $work/crash/main.lua:2: 在函数 '入口' 中" <<<"$out" ||
  fail "traceback line: $out"
# LuaJIT's own runtime message in Chinese, and in English with QMR_ERRORS=en.
printf '函数 入口()\n  未定义的引擎.创建()\n结束\n' > "$work/crash/main.lua"
out=$("$program" run "$work/crash") && fail "a runtime error exited 0"
grep -qx "\[运行错误\] -> $work/crash/main.lua:2: 全局变量 '未定义的引擎' 是空值，不能取它的成员" <<<"$out" ||
  fail "Chinese runtime error: $out"
out=$(QMR_ERRORS=en "$program" run "$work/crash") && fail "a runtime error exited 0"
grep -qx "\[运行错误\] -> $work/crash/main.lua:2: attempt to index global '未定义的引擎' (a nil value)" <<<"$out" ||
  fail "English runtime error: $out"
grep -q '^\[调试信息\] -> stack traceback:$' <<<"$out" || fail "English traceback: $out"

# The game's exit status comes through; a game killed by a signal says which.
mk exits 1
printf '函数 入口()\n  打印("走了")\n  os.exit(3)\nend\n' > "$work/exits/main.lua"
out=$("$program" run "$work/exits"); code=$?
[ "$code" -eq 3 ] || fail "os.exit(3) gave exit $code"
grep -q '^\[调试信息\] -> 程序调试结束' <<<"$out" || fail "no end line after os.exit: $out"
printf '函数 入口()\n  os.execute("kill -SEGV $PPID")\n  判断首 真 执行 结束\nend\n' > "$work/exits/main.lua"
out=$(timeout 20 "$program" run "$work/exits"); code=$?
[ "$code" -eq $((128 + 11)) ] || fail "a game killed by SIGSEGV gave exit $code"
grep -qx '\[编译信息\] -> 调试器被信号 SIGSEGV (11) 终止' <<<"$out" || fail "signal line: $out"

# Ending quillmoor run ends its game, whichever signal, even SIGKILL.
printf '函数 入口()\n  打印("开始")\n  判断首 真 执行 结束\nend\n' > "$work/exits/main.lua"
for sig in TERM INT HUP KILL; do
  # Gone before the start: the loop below must not read the last round's line before the
  # new run has emptied the file.
  rm -f "$work/run.out"
  "$program" run "$work/exits" > "$work/run.out" &
  front=$!
  for _ in $(seq 400); do grep -qs -- '-> 开始$' "$work/run.out" && break; sleep 0.05; done
  runner=$(pgrep -P "$front" qmr-runner)
  [ -n "$runner" ] || { fail "SIG$sig: no runner under quillmoor run"; kill -9 "$front"; continue; }
  kill -"$sig" "$front"; wait "$front" 2>/dev/null
  # An ended runner that nobody has reaped yet (a container's first process may never
  # reap) is a zombie: ended all the same.
  alive() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state:0:1}" != Z ]; }
  for _ in $(seq 100); do alive "$runner" || break; sleep 0.05; done
  if alive "$runner"; then fail "SIG$sig left the game running"; kill -9 "$runner"; fi
done

"$program" check "$work/none" 2>/dev/null && fail "a missing project passed"

# A folder without a project file, or with one that is not a project file, is not a
# project folder: said before anything else (even before "not a game").
mkdir -p "$work/plain" && printf 'print(1)\n' > "$work/plain/main.lua"
for what in none garbage; do
  [ "$what" = garbage ] && printf '\x89PNG\r\n\x1a\n' > "$work/plain/Project.qmp"
  for cmd in check run; do
    err=$("$program" "$cmd" "$work/plain" 2>&1 >/dev/null); code=$?
    [ "$code" -eq 1 ] || fail "$cmd of a folder with project file '$what' exited $code"
    grep -q "^quillmoor: 该目录不是工程目录（.*）：$work/plain\$" <<<"$err" || fail "$cmd, '$what': $err"
  done
done
[ "$failures" -eq 0 ] && echo "check and run: all passed"
exit $((failures > 0))
