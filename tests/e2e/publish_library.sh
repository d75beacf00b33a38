#!/usr/bin/env bash
# quillmoor publish for a library project: the check, the entry file compiled into a ".qlb".
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"

"$program" new library "$work" 库 >/dev/null || fail "new library"
printf '%s\n' '--&示例库&1.0&说明' '函数 求和(a, b) 返回 a + b 结束' > "$work/库/Qlb.lua"
out=$("$program" publish "$work/库" -o "$work/out.qlb") || fail "publish exit $?"
mapfile -t lines <<<"$out"
[ "${#lines[@]}" -eq 5 ] || fail "line count: $out"
[[ "${lines[0]}" == '[调试信息] -> 程序调试开始...' ]] || fail "start line: ${lines[0]}"
[[ "${lines[1]}" == '[调试信息] -> 程序调试结束,共耗时 '*' 秒' ]] || fail "end line: ${lines[1]}"
[[ "${lines[2]}" == '[编译信息] -> 编译器打开...开始处理编码...' ]] || fail "compiler line: ${lines[2]}"
[[ "${lines[3]}" == "[编译信息] -> 编译成功..输出地址:$work/out.qlb" ]] || fail "success line: ${lines[3]}"
[[ "${lines[4]}" == '[编译信息] -> 共耗时:'*' 秒' ]] || fail "time line: ${lines[4]}"
"$program" lib unpack "$work/out.qlb" | cmp -s - "$work/库/Qlb.lua" || fail "the library is not the entry file"

# A name without the extension gets ".qlb", as the save dialog adds it; one that has it, in
# any case, is kept.
out=$("$program" publish "$work/库" -o "$work/mylib") || fail "publish without extension exit $?"
grep -qx "\[编译信息\] -> 编译成功..输出地址:$work/mylib.qlb" <<<"$out" || fail "no-extension success line: $out"
[ -e "$work/mylib" ] && fail "written without its extension"
"$program" lib info "$work/mylib.qlb" >/dev/null || fail "lib info of the published mylib.qlb"
"$program" publish "$work/库" -o "$work/UPPER.QLB" >/dev/null || fail "publish UPPER.QLB exit $?"
[ -f "$work/UPPER.QLB" ] && [ ! -e "$work/UPPER.QLB.qlb" ] || fail "UPPER.QLB renamed: $(ls "$work")"

# A place that cannot be written: the reason, no success line, exit 1.
echo keep > "$work/plain"
out=$("$program" publish "$work/库" -o "$work/plain/x.qlb") && fail "a write under a file succeeded"
grep -q "^\[编译信息\] -> 编译失败..无法写出 $work/plain/x.qlb : " <<<"$out" || fail "write failure: $out"
grep -q '编译成功' <<<"$out" && fail "success after a failed write: $out"

# A failed check compiles nothing.
printf '函数 f(\n' > "$work/库/Qlb.lua"
out=$("$program" publish "$work/库" -o "$work/bad.qlb") && fail "a broken library was compiled"
[ "$(tail -1 <<<"$out")" = '[编译信息] -> 编译失败..请查看[调试信息]' ] || fail "check failure: $out"
grep -q '^\[语法错误\] -> ' <<<"$out" || fail "no syntax error line: $out"
[ -e "$work/bad.qlb" ] && fail "a file was written after a failed check"

# Without -o: usage. A game project is published into its own folder, so -o is a mistake.
"$program" publish "$work/库" >/dev/null 2>"$work/err"
rc=$?; [ "$rc" -eq 2 ] || fail "no -o exit $rc"
grep -q -- '-o FILE.qlb' "$work/err" || fail "no -o message: $(cat "$work/err")"
"$program" new game "$work" 游戏 >/dev/null || fail "new game"
"$program" publish "$work/游戏" -o "$work/g.qlb" >"$work/out" 2>"$work/err"
rc=$?; [ "$rc" -eq 2 ] || fail "game publish with -o exit $rc"
grep -q -- '-o is for a library project' "$work/err" || fail "game message: $(cat "$work/err")"
[ -e "$work/g.qlb" ] && fail "a game wrote a library"

[ "$failures" -eq 0 ] && echo "publish_library: ok"
exit $((failures > 0))
