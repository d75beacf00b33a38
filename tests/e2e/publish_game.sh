#!/usr/bin/env bash
# `quillmoor publish` on a game: the playable sample published, its folder copied to another
# place and run from there with its pictures and sounds, printing what the debug run prints.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

cp -r "$program/Samples/打砖块" "$work/打砖块"
out_folder="$work/打砖块/编译"
mkdir -p "$out_folder" && echo kept > "$out_folder/说明.txt"
# An engine beside Run, as publishing put it before the libraries had their own folder.
echo old > "$out_folder/libkel.so"
out=$("$program/quillmoor" publish "$work/打砖块" 2>&1)
rc=$?; [ "$rc" -eq 0 ] || fail "publish exit $rc: $out"
mapfile -t lines <<<"$out"
[ "${lines[0]}" = '[调试信息] -> 程序调试开始...' ] || fail "line 1: ${lines[0]}"
[ "${lines[1]}" = '[编译信息] -> 正在执行编译...' ] || fail "line 2: ${lines[1]}"
[ "${lines[2]}" = "[正在处理] -> $work/打砖块/Game.lua" ] || fail "line 3: ${lines[2]}"
[[ "${lines[3]}" == '[编译信息] -> 编译完成!正在打开工程目录...耗时 '*' 秒!' ]] || fail "line 4: ${lines[3]}"
[ "${lines[4]}" = "$out_folder" ] || fail "folder line: ${lines[4]}"

# Packed: smaller than the runner it came from. The scripts are packed, not copied.
run_size=$(stat -c %s "$out_folder/Run"); runner_size=$(stat -c %s "$program/qmr-published-runner")
[ "$run_size" -lt "$runner_size" ] || fail "Run is $run_size bytes, the runner $runner_size"
[ -x "$out_folder/Run" ] || fail "Run is not executable"
for f in lib/libkel.so lib/libkel2d.so Run.png 打砖块.desktop 球.png 音乐.wav 说明.txt; do
  [ -f "$out_folder/$f" ] || fail "missing $f"
done
# The engine's libraries keep to the folder "lib": beside Run lie only the game's own files.
beside=$(cd "$out_folder" && ls -A | grep '\.so')
[ -z "$beside" ] || fail "libraries beside Run: $beside"
[ "$(ls "$out_folder/lib" | grep -c '\.so')" -ge 3 ] || fail "lib holds: $(ls "$out_folder/lib")"
for f in Game.lua Project.qmp; do [ -e "$out_folder/$f" ] && fail "$f copied"; done
res=$("$program/quillmoor" res list "$out_folder/Run" 2>&1) || fail "res list: $res"
grep -q 'ProductName.*我的游戏\.' <<<"$res" || fail "no version strings: $res"
grep -qx '  OriginalFilename = Run' <<<"$res" || fail "OriginalFilename names another file: $res"
[ "$("$out_folder/Run" --version)" = '我的游戏. 1.0.0.0' ] || fail "--version: $("$out_folder/Run" --version)"

# A copy of the folder in another place runs from there, started from elsewhere, and
# prints what the debug run of the project prints between its first and last lines.
debug=$("$program/quillmoor" run "$work/打砖块" --frames 40 2>&1) || fail "debug run: $debug"
expected=$(sed '1d;$d' <<<"$debug")
[ -n "$expected" ] || fail "the debug run printed nothing of the game's own: $debug"
mkdir -p "$work/别处"
cp -r "$out_folder" "$work/别处/打 砖 块"
rm -rf "$out_folder"
got=$(cd / && QMR_FRAMES=40 "$work/别处/打 砖 块/Run" 2>&1)
rc=$?; [ "$rc" -eq 0 ] || fail "published run exit $rc: $got"
[ "$got" = "$expected" ] || fail "published run printed: $got / expected: $expected"
[ -e "$work/别处/打 砖 块/错误日志.txt" ] && fail "error log: $(cat "$work/别处/打 砖 块/错误日志.txt")"
# Started from its new place, the copy's desktop entry starts and shows the copy, naming no other folder.
entry="$work/别处/打 砖 块/打砖块.desktop"
grep -qF "$out_folder" "$entry" && fail "the copy's entry names the original folder: $(cat "$entry")"
grep -qxF "Icon=$work/别处/打 砖 块/Run.png" "$entry" || fail "the copy's entry icon: $(cat "$entry")"
grep -qF "d='$work/别处/打 砖 块'" "$entry" || fail "the copy's entry start: $(cat "$entry")"
# A folder whose name holds ":" (which separates the folders of a library path).
mv "$work/别处/打 砖 块" "$work/别处/打:砖块"
got=$(cd / && QMR_FRAMES=40 "$work/别处/打:砖块/Run" 2>&1)
[ "$got" = "$expected" ] || fail "run from a folder with ':' printed: $got"

# A failed check: its lines, the failure line, exit 1, and nothing written.
printf '函数 入口(\n' > "$work/打砖块/Game.lua"
out=$("$program/quillmoor" publish "$work/打砖块" 2>&1)
rc=$?; [ "$rc" -eq 1 ] || fail "failed check exit $rc"
[ "$(tail -1 <<<"$out")" = '[编译信息] -> 编译失败，错误请见输出信息...' ] || fail "failed check: $out"
[ -e "$out_folder" ] && fail "a failed check made the folder"

[ "$failures" -eq 0 ] && echo "publish_game: ok"
exit $((failures > 0))
