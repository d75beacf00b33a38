#!/usr/bin/env bash
# The published runner on games made by hand: scripts appended to a copy of it, run from
# its folder and from a copy of that folder; damaged payloads and runtime errors.
. "$(dirname "$0")/common.bash"
program="$1"
make_published=${QMR_MAKE_PUBLISHED:?the tool that appends scripts to a runner}
# No window for the runtime error: the test has no one to close it.
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# A published folder: the runner as "Run" with the scripts appended, the engine in "lib" beside it.
publish() {  # FOLDER SCRIPT...
  local folder=$1; shift
  mkdir -p "$folder/lib"
  cp "$program/libkel.so" "$program/libkel2d.so" "$folder/lib/"
  "$make_published" "$program/qmr-published-runner" "$folder/Run" "$@" || fail "making $folder"
  chmod +x "$folder/Run"
}

printf '%s\n' '函数 加倍(x)' '  返回 x * 2' '结束' > "$work/lib.lua"
cat > "$work/game.lua" <<'LUA'
局部 文件 = io.open("数据/问候.txt", "r")
局部 问候 = 文件 且 文件:read("*l") 或 "没有找到问候"
如果 文件 则 文件:close() 结束
函数 入口()
  print("结果 " .. 加倍(21))
  print(问候)
  print("参数 " .. (arg[1] 或 "无"))
结束
LUA
publish "$work/game" "$work/lib.lua" "$work/game.lua"
mkdir -p "$work/game/数据" && echo '你好，世界' > "$work/game/数据/问候.txt"

expected=$'[调试信息] -> 结果 42\n[调试信息] -> 你好，世界\n[调试信息] -> 参数 甲乙'
# Started from elsewhere, and from a copy of its folder in another place: the scripts come
# from its own file and the asset from its own folder.
for run in "$work/game/Run" "$work/copies/游戏 副本/Run"; do
  if [ ! -e "$run" ]; then mkdir -p "$work/copies" && cp -r "$work/game" "$work/copies/游戏 副本"; fi
  out=$(cd / && "$run" 甲乙 2>"$work/err"); rc=$?
  [ "$rc" -eq 0 ] || fail "$run exit $rc: $(cat "$work/err")"
  [ "$out" = "$expected" ] || fail "$run printed: $out"
done
[ -e "$work/game/错误日志.txt" ] && fail "a game without error wrote a log"

out=$("$work/game/Run" --version) || fail "--version exit $?"
[ "$out" = "Run 1.0.0.0" ] || fail "--version printed: $out"
# With its version resource (written before the scripts) it answers from there and still
# finds its scripts behind the resource block.
QMR_WITH_VERSION=1 publish "$work/versioned" "$work/lib.lua" "$work/game.lua"
out=$("$work/versioned/Run" --version) || fail "--version with a resource exit $?"
[ "$out" = "我的游戏. 1.0.0.0" ] || fail "--version from the resource printed: $out"
out=$("$work/versioned/Run" 2>&1) || fail "a game with a version resource exit $?: $out"
grep -qx '\[调试信息\] -> 结果 42' <<<"$out" || fail "a game with a version resource ran: $out"

# Damaged or missing payloads: a message naming the damage on stderr and in the log beside
# the game, exit 1, no output.
size=$(stat -c %s "$work/game/Run")
mkdir -p "$work/bad/lib"; cp "$program/libkel.so" "$program/libkel2d.so" "$work/bad/lib/"
head -c $((size - 3)) "$work/game/Run" > "$work/bad/truncated"
{ head -c $((size - 4)) "$work/game/Run"; printf '\x00\x00\x00\x03'; } > "$work/bad/wrong-count"
{ head -c $((size - 8)) "$work/game/Run"; printf '\x99\x99\x99\x99\x00\x00\x00\x02'; } > "$work/bad/wrong-n"
cp "$program/qmr-published-runner" "$work/bad/no-payload"
for name in truncated wrong-count wrong-n no-payload; do
  chmod +x "$work/bad/$name"
  rm -f "$work/bad/错误日志.txt"
  (cd / && "$work/bad/$name") >"$work/out" 2>"$work/err"; rc=$?
  [ "$rc" -eq 1 ] || fail "$name exit $rc"
  [ -s "$work/out" ] && fail "$name printed: $(cat "$work/out")"
  grep -q '^发布数据已损坏：' "$work/err" || fail "$name message: $(cat "$work/err")"
  [ "$(cat "$work/bad/错误日志.txt" 2>&1)" = "$(cat "$work/err")" ] ||
    fail "$name log: $(cat "$work/bad/错误日志.txt" 2>&1)"
done
# The log replaces a link standing at its name instead of writing through it.
echo 'not the log' > "$work/elsewhere.txt"
ln -sf "$work/elsewhere.txt" "$work/bad/错误日志.txt"
"$work/bad/truncated" >/dev/null 2>&1
[ "$(cat "$work/elsewhere.txt")" = 'not the log' ] || fail "the log was written through a link"
[ -L "$work/bad/错误日志.txt" ] && fail "the log is still a link"
grep -q '^发布数据已损坏：' "$work/bad/错误日志.txt" || fail "log after a link: $(cat "$work/bad/错误日志.txt")"

# A runtime error: tagged on stdout, written with its traceback to the log beside the game.
printf '%s\n' '函数 入口()' '  print("开始")' '  局部 x = 空 + 1' '结束' > "$work/broken.lua"
publish "$work/broken" "$work/lib.lua" "$work/broken.lua"
out=$(cd / && "$work/broken/Run"); rc=$?
[ "$rc" -eq 1 ] || fail "runtime error exit $rc"
grep -qx '\[调试信息\] -> 开始' <<<"$out" || fail "runtime error output: $out"
first=$(grep '^\[运行错误\] -> ' <<<"$out" | head -1 | sed 's/^\[运行错误\] -> //')
grep -q '游戏脚本2:3' <<<"$first" || fail "error line does not name the script and line: $first"
log="$work/broken/错误日志.txt"
if [ -f "$log" ]; then
  [ "$(head -1 "$log")" = "$first" ] || fail "log starts with: $(head -1 "$log")"
  [ "$(wc -l < "$log")" -gt 1 ] || fail "log has no traceback: $(cat "$log")"
  iconv -f UTF-8 -t UTF-8 "$log" >/dev/null || fail "log is not UTF-8"
else
  fail "no error log beside the game"
fi

# A syntax error in an entry stops the game before 入口 as well.
printf '%s\n' '函数 入口() print("不应运行") 结束' > "$work/ok.lua"
printf '%s\n' '如果 则' > "$work/syntax.lua"
publish "$work/syntax" "$work/syntax.lua" "$work/ok.lua"
out=$("$work/syntax/Run"); rc=$?
[ "$rc" -eq 1 ] || fail "syntax error exit $rc"
grep -q '不应运行' <<<"$out" && fail "ran on after a syntax error: $out"
[ -s "$work/syntax/错误日志.txt" ] || fail "syntax error not logged"

# A frame that runs longer than 5 seconds says where it is, as in a debug run; the game goes on.
cat > "$work/slow.lua" <<'LUA'
帧 = 0 局部 kel = require("kel")
函数 入口()
  kel.window.open("慢", 32, 32)
  kel.run(0)
结束
函数 更新游戏()
  帧 = 帧 + 1
  局部 到 = os.clock() + 6
  如果 帧 == 2 则 判断首 os.clock() < 到 执行 结束 结束
  返回 帧 == 3
结束
LUA
publish "$work/slow" "$work/slow.lua"
out=$(timeout 60 "$work/slow/Run") || fail "a slow frame exit $?: $out"
grep -qx '\[调试信息\] -> 游戏已有 5 秒没有画出新的一帧，正在执行 游戏脚本1:9' <<<"$out" || fail "a slow frame: $out"

[ "$failures" -eq 0 ] && echo "published runner: all passed"
exit $((failures > 0))
