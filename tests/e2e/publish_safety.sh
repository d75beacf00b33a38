#!/usr/bin/env bash
# `quillmoor publish` on projects that hold links, files with their own permissions, files
# named like the game's own, or whose output folder is a link or busy with another publish:
# nothing outside the project is read or written, modes stay, a clash or a second publish
# is a failure line, and the folder is always a whole game.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QMR_FRAMES=2

project="$work/游戏"
folder="$project/编译"
"$program/quillmoor" new game "$work" 游戏 >/dev/null || fail "new game"
printf '局部 工具 = require("工具")\n函数 入口() print(工具.名字) 结束\n' > "$project/Game.lua"
printf '局部 模块 = {} 模块.名字 = "工具模块" 返回 模块\n' > "$project/工具.lua"
mkdir -p "$work/外面" "$project/数据"
echo 'secret' > "$work/外面/shadow" && chmod 600 "$work/外面/shadow"
ln -s "$work/外面/shadow" "$project/shadow"
ln -s ../../外面/shadow "$project/数据/相对"
for mode in 600 640 755 444; do echo "$mode" > "$project/数据/$mode.txt" && chmod "$mode" "$project/数据/$mode.txt"; done
publish() { "$program/quillmoor" publish "$project" 2>&1; }
# runs_whole: the game in the output folder runs and prints what it should.
runs_whole() {
  local got
  got=$(cd / && "$folder/Run" 2>&1) || fail "$1: the game exit $?: $got"
  [ "$got" = '[调试信息] -> 工具模块' ] || fail "$1: the game printed: $got"
}

# Links: the one leading out of the project is named and left behind; modes are kept.
out=$(publish) || fail "publish exit $?: $out"
grep -qxF "[编译信息] -> 跳过 shadow：它链接到工程之外的 $work/外面/shadow" <<<"$out" || fail "no line for shadow: $out"
grep -qxF "[编译信息] -> 跳过 数据/相对：它链接到工程之外的 $work/外面/shadow" <<<"$out" || fail "no line for 相对: $out"
for skipped in shadow 数据/相对; do [ -e "$folder/$skipped" ] && fail "$skipped was copied"; done
for mode in 600 640 755 444; do
  [ "$(stat -c %a "$folder/数据/$mode.txt")" = "$mode" ] || fail "$mode.txt: mode $(stat -c %a "$folder/数据/$mode.txt")"
done
runs_whole "first publish"
ls -A "$project" | grep -q '^\.编译' && fail "a work folder was left: $(ls -A "$project")"

# Links inside the output folder at names publishing writes are replaced, not written
# through; the user's own files there stay.
echo 'outside' > "$work/外面/目标"
ln -sf "$work/外面/目标" "$folder/Run"
ln -sf "$work/外面/目标" "$folder/游戏.desktop"
echo '说明' > "$folder/说明.txt"
out=$(publish) || fail "publish over links exit $?: $out"
[ "$(cat "$work/外面/目标")" = outside ] || fail "written through a link: $(head -c 100 "$work/外面/目标")"
[ -x "$work/外面/目标" ] && fail "the file outside was made executable"
for f in Run 游戏.desktop; do [ -L "$folder/$f" ] && fail "$f is still a link"; done
[ "$(cat "$folder/说明.txt")" = '说明' ] || fail "the user's file in the output folder was lost"
runs_whole "publish over links"

# A project file named as a file publishing writes: a failure line naming it, the game
# of the last publish left whole.
cp "$folder/Run" "$work/Run.before"
for name in Run lib Run.png 游戏.desktop; do
  echo 'not a game file' > "$project/$name"
  out=$(publish); rc=$?
  [ "$rc" -eq 1 ] || fail "$name: exit $rc: $out"
  [ "$(tail -1 <<<"$out")" = "[编译信息] -> 编译失败..工程文件 $name 与编译生成的文件同名，请改名后再编译" ] ||
    fail "$name: $out"
  grep -q '编译完成' <<<"$out" && fail "$name: reported done: $out"
  rm "$project/$name"
done
cmp -s "$work/Run.before" "$folder/Run" || fail "a failed publish changed Run"
runs_whole "after clashes"

# Another publish holds the project: the second says so and changes nothing.
out=$(flock --nonblock "$project" "$program/quillmoor" publish "$project" 2>&1); rc=$?
[ "$rc" -eq 1 ] || fail "while locked: exit $rc: $out"
[ "$(tail -1 <<<"$out")" = '[编译信息] -> 编译失败..另一个编译正在进行' ] || fail "while locked: $out"
cmp -s "$work/Run.before" "$folder/Run" || fail "a refused publish changed Run"
# Two at once: each ends either done or refused, and the game is whole afterwards.
for round in 1 2 3; do
  publish >"$work/a.out" & first=$!
  publish >"$work/b.out" & second=$!
  wait "$first"; wait "$second"
  for side in a b; do
    grep -qE '编译完成|编译失败\.\.另一个编译正在进行' "$work/$side.out" || fail "round $round $side: $(cat "$work/$side.out")"
  done
  runs_whole "round $round"
done

# An output folder that is a link, or is not the user's, is refused with nothing written.
rm -rf "$folder"
ln -s "$work/外面" "$folder"
out=$(publish); rc=$?
[ "$rc" -eq 1 ] || fail "output folder a link: exit $rc"
[ "$(tail -1 <<<"$out")" = "[编译信息] -> 编译失败..输出目录 $folder 是一个符号链接，编译不会写入它指向的位置" ] ||
  fail "output folder a link: $out"
[ "$(ls "$work/外面")" = "$(printf 'shadow\n目标')" ] || fail "written into the link's folder: $(ls "$work/外面")"
rm "$folder"
if [ "$(id -u)" -eq 0 ]; then
  mkdir "$folder" && chown 65534 "$folder"
  out=$(publish); rc=$?
  [ "$rc" -eq 1 ] || fail "someone else's output folder: exit $rc"
  grep -qF "输出目录 $folder 不属于当前用户" <<<"$out" || fail "someone else's output folder: $out"
  [ -z "$(ls -A "$folder")" ] || fail "written into someone else's folder"
fi

[ "$failures" -eq 0 ] && echo "publish_safety: ok"
exit $((failures > 0))
