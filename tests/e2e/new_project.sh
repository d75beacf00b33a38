#!/usr/bin/env bash
# quillmoor new: creates game and library projects; refuses to overwrite without --force.
set -u
program="$1/quillmoor"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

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
"$program" new game "$work/none/such" x 2>/dev/null && fail "missing parent accepted"
[ "$failures" -eq 0 ] && echo "new project: all passed"
exit $((failures > 0))
