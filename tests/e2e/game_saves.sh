#!/usr/bin/env bash
# Saves: a table saved in one run reads back in the next, from the debug run and from a
# published copy in a read-only folder; saves live in the user's data folder under the
# game's name, never in the game's folder; a damaged save gives a warning and the default.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export XDG_DATA_HOME="$work/用户数据"

# game NAME: a game project that prints its saved record, then saves a new one.
game() {
  "$program/quillmoor" new game "$work" "$1" >/dev/null || fail "new game $1"
  cat > "$work/$1/Game.lua" <<'LUA'
函数 入口()
    局部 记录 = 存档.读("最高分", { 分数 = 0, 名字 = "无" })
    print("读到 " .. 记录.分数 .. " " .. 记录.名字)
    print("资源 " .. 文件.读资源("关卡.txt"))
    存档.写("最高分", { 分数 = 记录.分数 + 150, 名字 = "小明" })
结束
LUA
  echo 第一关 > "$work/$1/关卡.txt"
}

game 打砖块
saves="$XDG_DATA_HOME/quillmoor/打砖块"
out=$("$program/quillmoor" run "$work/打砖块" 2>&1) || fail "first debug run: $out"
grep -qx '\[调试信息\] -> 读到 0 无' <<<"$out" || fail "first run printed: $out"
grep -qx '\[调试信息\] -> 资源 第一关' <<<"$out" || fail "first run read no resource: $out"
[ -f "$saves/最高分.sav" ] || fail "no save in $saves: $(ls -R "$XDG_DATA_HOME" 2>&1)"
out=$("$program/quillmoor" run "$work/打砖块" 2>&1) || fail "second debug run: $out"
grep -qx '\[调试信息\] -> 读到 150 小明' <<<"$out" || fail "second run printed: $out"

# Another game does not see it.
game 贪吃蛇
out=$("$program/quillmoor" run "$work/贪吃蛇" 2>&1) || fail "other game: $out"
grep -qx '\[调试信息\] -> 读到 0 无' <<<"$out" || fail "another game saw the save: $out"

# Published, in a read-only folder, with saves of its own name: the first run finds the
# debug run's save, the second the first's.
out=$("$program/quillmoor" publish "$work/打砖块" 2>&1) || fail "publish: $out"
mkdir -p "$work/安装"
cp -r "$work/打砖块/编译" "$work/安装/打砖块"
chmod -R a-w "$work/安装/打砖块"
# (The superuser writes into it all the same: then no new file in it shows it was left alone.)
before=$(find "$work/安装/打砖块" | sort)
for score in 300 450; do
  out=$(cd / && "$work/安装/打砖块/Run" 2>&1) || fail "published run exit $?: $out"
  grep -qx "\[调试信息\] -> 读到 $score 小明" <<<"$out" || fail "published run printed: $out"
  grep -qx '\[调试信息\] -> 资源 第一关' <<<"$out" || fail "published run read no resource: $out"
done
[ "$(find "$work/安装/打砖块" | sort)" = "$before" ] || fail "the published game wrote into its own folder"
out=$("$program/quillmoor" res list "$work/安装/打砖块/Run" 2>&1)
grep -q 'name GAMENAME' <<<"$out" || fail "no game name in the published file: $out"

# A save cut short: a warning naming the file, the default, and the game goes on.
head -c 20 "$saves/最高分.sav" > "$work/cut" && cp "$work/cut" "$saves/最高分.sav"
out=$("$program/quillmoor" run "$work/打砖块" 2>&1) || fail "run with a damaged save: $out"
grep -q "^\[调试信息\] -> 警告：存档 $saves/最高分.sav 已损坏（.*），改用默认值$" <<<"$out" || fail "no warning: $out"
grep -qx '\[调试信息\] -> 读到 0 无' <<<"$out" || fail "the damaged save gave: $out"

# What a save cannot hold is an error at the game's line, naming where it is.
printf '函数 入口()\n    存档.写("坏", { 动作 = print })\n结束\n' > "$work/贪吃蛇/Game.lua"
out=$("$program/quillmoor" run "$work/贪吃蛇" 2>&1) && fail "a function was saved: $out"
grep -q 'Game.lua:2: 存档.写: 值.动作 是函数，不能存档' <<<"$out" || fail "function refusal: $out"
printf '函数 入口()\n    局部 t = {}\n    t.自己 = t\n    存档.写("坏", t)\n结束\n' > "$work/贪吃蛇/Game.lua"
out=$("$program/quillmoor" run "$work/贪吃蛇" 2>&1) && fail "a cycle was saved: $out"
grep -q 'Game.lua:4: 存档.写: 值.自己 就是 值 本身（循环引用）' <<<"$out" || fail "cycle refusal: $out"

exit $((failures > 0))
