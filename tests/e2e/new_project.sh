#!/usr/bin/env bash
# quillmoor new: creates game and library projects; refuses to overwrite without --force.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"

folder=$(USERNAME=ann "$program" new game "$work" 我的游戏) || fail "new game exit $?"
[ "$folder" = "$work/我的游戏" ] || fail "printed folder: $folder"
[ -f "$work/我的游戏/Game.lua" ] || fail "no Game.lua"
iconv -f GBK -t UTF-8 "$work/我的游戏/Project.qmp" | grep -q '^依赖库=core.qlb\$' || fail "Project.qmp"
iconv -f GBK -t UTF-8 "$work/我的游戏/Game.lua" | head -1 | grep -q '^--创建作者：ann    创建时间：' || fail "first line"
"$program" new game "$work" 我的游戏 2>/dev/null && fail "existing folder accepted"
touch "$work/我的游戏/extra.txt"
"$program" new game "$work" 我的游戏 --force >/dev/null || fail "--force exit $?"
[ -e "$work/我的游戏/extra.txt" ] && fail "--force kept an old file"
"$program" new library "$work" 库 >/dev/null || fail "new library"
iconv -f GBK -t UTF-8 "$work/库/Project.qmp" | grep -q '依赖库' && fail "a library lists libraries"
"$program" new game "$work" ../escape 2>/dev/null && fail "a name with a separator was accepted"
"$program" new game "$work/none/such" x 2>"$work/err" && fail "missing parent accepted"
grep -q '没有那个文件或目录' "$work/err" || fail "no reason given: $(cat "$work/err")"

# --force replaces only a project folder or an empty one; anything else stays as it was.
mkdir "$work/杂物"; echo mine > "$work/杂物/photo.jpg"
"$program" new game "$work" 杂物 --force 2>"$work/err" && fail "a folder that is not a project was replaced"
[ "$(cat "$work/杂物/photo.jpg")" = mine ] || fail "a file of a refused folder changed"
grep -q '不是工程目录' "$work/err" || fail "refusal message: $(cat "$work/err")"
echo text > "$work/文件"
"$program" new game "$work" 文件 --force 2>/dev/null && fail "a file was replaced"
[ "$(cat "$work/文件")" = text ] || fail "the file changed"
mkdir "$work/空"
"$program" new library "$work" 空 --force >/dev/null || fail "an empty folder was not replaced"
[ -f "$work/空/Qlb.lua" ] || fail "no Qlb.lua in the replaced empty folder"
ls -A "$work" | grep -q '^\.qmr-replaced' && fail "an old folder was left aside"

# A line break in a name would break the project file.
"$program" new game "$work" $'两\n行' 2>"$work/err" && fail "a name with a line break was accepted"
grep -q '控制字符' "$work/err" || fail "control character message: $(cat "$work/err")"
# A project file that cannot be read is named with the reason, never waited on.
"$program" new game "$work" 管道 >/dev/null || fail "new game 管道"
rm "$work/管道/Project.qmp" && mkfifo "$work/管道/Project.qmp"
timeout 20 "$program" check "$work/管道" >/dev/null 2>"$work/err"
rc=$?; [ "$rc" -eq 1 ] || fail "check with a FIFO as its project file exit $rc"
grep -q 'Project.qmp：是一个命名管道' "$work/err" || fail "FIFO project file message: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "new project: all passed"
exit $((failures > 0))
