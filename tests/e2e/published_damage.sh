#!/usr/bin/env bash
# A published game with one byte changed in each of its parts (the stub's own header, the
# packed runner's header, the compressed runner, the resource block, the appended scripts):
# every one stops before the game runs, says the file is damaged and writes the message
# to the log beside the game, as every failure of a published game does.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QMR_FRAMES=2

"$program/quillmoor" new game "$work" 游戏 >/dev/null || fail "new game"
printf '局部 工具 = require("工具")\n函数 入口() print(工具.名字) 结束\n' > "$work/游戏/Game.lua"
printf '局部 模块 = {} 模块.名字 = "工具模块" 返回 模块\n' > "$work/游戏/工具.lua"
out=$("$program/quillmoor" publish "$work/游戏" 2>&1) || fail "publish: $out"
game="$work/游戏/编译"
run="$game/Run"
got=$(cd / && "$run" 2>&1) || fail "the whole game exit $?: $got"
[ "$got" = '[调试信息] -> 工具模块' ] || fail "the whole game printed: $got"

size=$(stat -c %s "$run")
# Where the packed runner's header lies: behind the stub, which ends with its section table.
read -r shoff <<<"$(od -An -tu8 -j40 -N8 "$run")"
read -r entry count <<<"$(od -An -tu2 -j58 -N4 "$run")"
packed=$((shoff + entry * count))
[ "$(tail -c +$((packed + 1)) "$run" | head -c 8)" = QMRPACK1 ] || fail "no packed runner at $packed"
# The resource block: the last one in the file; the scripts: from N, the packed-decimal
# number before the count at the very end.
block=$(grep -obUa QMRRSRC "$run" | tail -1 | cut -d: -f1)
[ -n "$block" ] || fail "no resource block"
scripts=$((10#$(od -An -tx1 -j $((size - 8)) -N4 "$run" | tr -d ' \n')))
[ "$scripts" -gt "$block" ] && [ "$scripts" -lt "$size" ] || fail "scripts at $scripts of $size"

# flip NAME OFFSET: a copy of the game's folder with the byte at OFFSET of "Run" changed.
flip() {
  local copy="$work/损坏/$1"
  mkdir -p "$work/损坏" && cp -r "$game" "$copy"
  local byte
  byte=$(od -An -tu1 -j "$2" -N1 "$copy/Run" | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte ^ 0x10) & 0xff)))" |
    dd of="$copy/Run" bs=1 seek="$2" conv=notrunc status=none
}
cases=(
  "stub-header|$((40 + 1))|程序文件已损坏："
  "packed-size|$((packed + 8))|程序文件已损坏："
  "packed-size-high|$((packed + 12))|程序文件已损坏："
  "runner-size|$((packed + 17))|程序文件已损坏："
  "packed-magic|$((packed + 3))|程序文件已损坏："
  "compressed-runner|$((packed + 24 + 5000))|程序文件已损坏："
  "resource-block|$((block + 40))|发布数据已损坏："
  "script-data|$((scripts + 10))|发布数据已损坏："
  "script-count|$((size - 1))|发布数据已损坏："
)
for case in "${cases[@]}"; do
  IFS='|' read -r name offset message <<<"$case"
  flip "$name" "$offset"
  copy="$work/损坏/$name"
  cmp -s "$run" "$copy/Run" && fail "$name: nothing changed"
  (cd / && "$copy/Run") >"$work/out" 2>"$work/err"; rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit $rc: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$name: the game ran: $(cat "$work/out")"
  grep -q "^$message" "$work/err" || fail "$name: message: $(cat "$work/err")"
  if [ -f "$copy/错误日志.txt" ]; then
    [ "$(cat "$copy/错误日志.txt")" = "$(cat "$work/err")" ] || fail "$name: log: $(cat "$copy/错误日志.txt")"
  else
    fail "$name: no 错误日志.txt"
  fi
done

[ "$failures" -eq 0 ] && echo "published_damage: ok"
exit $((failures > 0))
