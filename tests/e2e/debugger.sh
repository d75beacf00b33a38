#!/usr/bin/env bash
# quillmoor run --break: stops at breakpoints (with a condition, with a hit count), steps over,
# into and out of functions across two scripts, stops at a runtime error with that frame's
# locals and reports the error on continuing, and evaluates expressions and statements in the
# stopped frame; --debug stops at an error without breakpoints. Each case pipes its commands
# into the console.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

mk() {  # mk FOLDER: a game project with the standard library, its entry Game.lua from stdin
  mkdir -p "$work/$1"
  printf '[配置]\r\n工程名称=%s\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n' "$1" | iconv -f UTF-8 -t GBK > "$work/$1/Project.qmp"
  cat > "$work/$1/Game.lua"
}

mk 游戏 <<'LUA'
局部 工具 = require("工具")
计数 = 0
局部 倍数 = 3

函数 加分(x)
    局部 y = x * 倍数
    计数 = 计数 + y
    返回 y
结束

函数 入口()
    b = KEL引擎.创建("调试", 64, 48)
    b:启动()
结束

函数 更新游戏()
    局部 n = 工具.双倍(计数)
    加分(1)
    如果 计数 > 10 则
        b:结束游戏()
    结束
结束
LUA
mkdir -p "$work/游戏/子目录"
cat > "$work/游戏/工具.lua" <<'LUA'
局部 M = {}
函数 M.双倍(v)
    局部 r = v * 2
    返回 r
结束
返回 M
LUA

# debug NAME COMMANDS BREAK...: the console's output for COMMANDS (one a line) with those breakpoints.
debug() {
  local name=$1 commands=$2; shift 2
  local args=()
  for b in "$@"; do args+=(--break "$b"); done
  printf '%b' "$commands" | timeout 30 "$program" run "$work/$name" --frames 100 "${args[@]}" 2>&1
}

# expect CASE OUTPUT PATTERN...: each pattern (a grep -x line) is in the output, in order.
expect() {
  local what=$1 out=$2; shift 2
  local rest=$out
  for pattern in "$@"; do
    local found
    found=$(grep -nx -m1 -- "$pattern" <<<"$rest") || { fail "$what: no line '$pattern' in order in:"$'\n'"$out"; return; }
    rest=$(tail -n +$((${found%%:*} + 1)) <<<"$rest")
  done
}

# A breakpoint in a function that 更新游戏 calls: its place, its source line and its locals.
out=$(debug 游戏 'bt\nq\n' Game.lua:7)
expect "a breakpoint in 加分" "$out" '停在 Game.lua:7（断点）' $'7\t    计数 = 计数 + y' '局部变量：' '  x = 1' '  y = 3' \
  '#0 Game.lua:7 加分' '#1 Game.lua:18 更新游戏' '#2 Game.lua:13 入口'
grep -q '程序调试结束' <<<"$out" || fail "q does not end the game: $out"

# Steps across the two scripts: each case starts at its breakpoint and lists the stops in order.
while IFS='|' read -r what place commands stops; do
  out=$(debug 游戏 "$commands" "$place")
  IFS=';' read -ra wanted <<<"$stops"
  patterns=()
  for s in "${wanted[@]}"; do patterns+=("停在 $s"); done
  expect "$what" "$out" "${patterns[@]}"
done <<'CASES'
into the other script and back|Game.lua:17|s\ns\ns\ns\nq\n|Game.lua:17（断点）;工具.lua:3（单步）;工具.lua:4（单步）;Game.lua:18（单步）;Game.lua:6（单步）
over a call into the other script|Game.lua:17|n\nn\nq\n|Game.lua:17（断点）;Game.lua:18（单步）;Game.lua:19（单步）
out of the other script|工具.lua:3|o\nq\n|工具.lua:3（断点）;Game.lua:18（单步）
out of a function into its caller|Game.lua:6|o\nq\n|Game.lua:6（断点）;Game.lua:19（单步）
into a function of the same script|Game.lua:18|s\nq\n|Game.lua:18（断点）;Game.lua:6（单步）
a line calling a library's function is one step|Game.lua:12|n\nq\n|Game.lua:12（断点）;Game.lua:13（单步）
CASES

# Conditions and hit counts: where the game first stops, shown by the global 计数 there.
while IFS='|' read -r what place value; do
  out=$(debug 游戏 'p 计数\nq\n' "$place")
  expect "$what" "$out" "停在 ${place%%[# ]*}（断点）" "= $value"
done <<'CASES'
no condition stops at the first hit|Game.lua:7|0
a condition stops only where it holds|Game.lua:7 计数 > 5|6
a hit count stops at that hit|Game.lua:7#3|6
both: the second hit where the condition holds|Game.lua:7#2 计数 >= 3|6
CASES
out=$(debug 游戏 'q\n' 'Game.lua:7 计数 > 1000')
grep -q '^停在' <<<"$out" && fail "a condition that never holds stopped: $out"
out=$(debug 游戏 'q\n' 'Game.lua:7 没有的表.字段 > 1')
[ "$(grep -c '的断点条件出错（当作不成立）' <<<"$out")" -eq 1 ] || fail "a failing condition is not reported once: $out"
grep -q '^停在' <<<"$out" && fail "a failing condition stopped: $out"

# p in the stopped frame: a local, an upvalue, a global, an assignment to a local that the game then uses.
out=$(debug 游戏 'p x\np 倍数\np 计数\np y = 2\np y\nc\np 计数\nq\n' Game.lua:7)
expect "p" "$out" '= 1' '= 3' '= 0' '（已执行）' '= 2' '停在 Game.lua:7（断点）' '= 2'
out=$(debug 游戏 'p 倍数 = 5\nc\np y\np 没有的表.字段\np 1 +\nq\n' Game.lua:7)
expect "p assigns an upvalue" "$out" '（已执行）' '停在 Game.lua:7（断点）' '= 5'
grep -q "^错误：.*没有的表" <<<"$out" || fail "an error in p is not said: $out"
grep -q "^错误：" <<<"$(tail -n 2 <<<"$out")" || fail "a syntax error in p is not said: $out"

# A runtime error stops at its line with that frame's locals; continuing reports it as a plain run does.
mk 出错 <<'LUA'
局部 上限 = 2
函数 入口()
    b = KEL引擎.创建("错", 64, 48)
    b:启动()
结束

函数 更新游戏()
    局部 敌人 = 空
    局部 血量 = 上限 * 5
    血量 = 血量 + 敌人.血
结束
LUA
plain=$(timeout 30 "$program" run "$work/出错" --frames 10 2>&1); plainCode=$?
out=$(debug 出错 'p 上限\nc\n' Game.lua:100); code=$?
expect "an error" "$out" '停在 Game.lua:10（运行错误）' "错误：$work/出错/Game.lua:10: 局部变量 '敌人' 是空值，不能取它的成员" \
  $'10\t    血量 = 血量 + 敌人.血' '局部变量：' '  敌人 = 空' '  血量 = 10' '= 2'
[ "$code" -eq "$plainCode" ] || fail "the error's exit status $code, without the debugger $plainCode"
diff <(grep '^\[' <<<"$out" | grep -v 耗时) <(grep -v 耗时 <<<"$plain") >/dev/null || fail "continuing does not report as a plain run: $out"

# Under the debugger a script runs as it does without: text that looks like a function in its
# strings and comments is left alone, and lines keep their numbers.
mk 文字 <<'LUA'
-- function(a) 在注释里
--[==[ function(b)
]==]
局部 长 = [[function(c)
]] .. "function(d)\"" .. 'function(e)'
局部 函数 加(a, b) 返回 a + b 结束
函数 入口()
    打印(长)
    打印(加(1, 2), (函数(x) 返回 x * 2 结束)(4))
    error("第 10 行")
结束
LUA
plain=$(timeout 30 "$program" run "$work/文字" 2>&1); plainCode=$?
out=$(printf 'c\n' | timeout 30 "$program" run "$work/文字" --debug 2>&1); code=$?
[ "$code" -eq "$plainCode" ] || fail "a script under the debugger exits $code, without $plainCode"
diff <(grep '^\[' <<<"$out" | grep -v 耗时) <(grep -v 耗时 <<<"$plain") >/dev/null || fail "a script under the debugger: $out"$'\n'"without: $plain"
expect "an error() stops at its line" "$out" '停在 Game.lua:10（运行错误）'

# A breakpoint in a script the project does not have is said, and the game runs.
err=$(printf 'q\n' | timeout 30 "$program" run "$work/游戏" --frames 10 --break 没有.lua:3 2>&1 >/dev/null); code=$?
[ "$code" -eq 0 ] && grep -qx 'quillmoor: --break 没有.lua:3: 工程里没有这个脚本' <<<"$err" || fail "a missing script: $code $err"

# Wrong --break values are usage errors, before anything runs.
for value in Game.lua Game.lua:0 :3 Game.lua:x Game.lua:3#0; do
  err=$(timeout 20 "$program" run "$work/游戏" --break "$value" 2>&1 >/dev/null); code=$?
  [ "$code" -eq 2 ] && grep -q -- "--break 应为 脚本:行号" <<<"$err" || fail "--break '$value': $code $err"
done
err=$(timeout 20 "$program" run "$work/游戏" --break Game.lua:7 --timeout 5 2>&1 >/dev/null); code=$?
[ "$code" -eq 2 ] && grep -q -- "--break 和 --debug 不能与 --timeout 同时使用" <<<"$err" || fail "--break with --timeout: $code $err"
# --debug alone: no breakpoint, a stop at the error all the same.
out=$(printf 'p 上限\nq\n' | timeout 30 "$program" run "$work/出错" --frames 10 --debug 2>&1)
expect "--debug" "$out" '停在 Game.lua:10（运行错误）' '= 2'

exit $((failures > 0))
