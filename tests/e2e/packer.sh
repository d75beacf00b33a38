#!/usr/bin/env bash
# The packer on the published runner: a smaller file that runs as the unpacked one does,
# from a copy of its folder, keeps its version resource and the user's environment;
# files it must not pack are refused untouched; a damaged packed file says so.
. "$(dirname "$0")/common.bash"
program="$1"
make_published=${QMR_MAKE_PUBLISHED:?the tool that appends scripts to a runner}
no_memory_file=${QMR_NO_MEMORY_FILE:?a preloaded library that makes memory files fail}
pack="$program/qmr-pack"
unset DISPLAY WAYLAND_DISPLAY
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy QMR_FRAMES=2

# A published folder as publishing makes it: "Run" with its version resource, packed
# when QMR_PACK names the packer, then the scripts; the engine in the folder "lib" beside it.
publish() {  # FOLDER SCRIPT...
  local folder=$1; shift
  mkdir -p "$folder/lib"
  cp "$program/libkel.so" "$program/libkel2d.so" "$folder/lib/"
  QMR_WITH_VERSION=1 "$make_published" "$program/qmr-published-runner" "$folder/Run" "$@" >/dev/null ||
    fail "making $folder"
  chmod +x "$folder/Run"
}
size() { stat -c %s "$1"; }
# Where a 64-bit ELF file ends by its header: after its section header table.
elf_end() {
  local offset entry count
  offset=$(od -An -tu8 -j40 -N8 "$1"); read -r entry count <<<"$(od -An -tu2 -j58 -N4 "$1")"
  echo $((offset + entry * count))
}

# Packing: one line, a smaller file with the same mode bits, the resources unchanged.
cp "$program/qmr-published-runner" "$work/runner"
chmod 755 "$work/runner"
# A runner with its version resource and no scripts: the checksum, N and the count (12 bytes) cut off.
QMR_WITH_VERSION=1 "$make_published" "$work/runner" "$work/versioned" && truncate -s -12 "$work/versioned"
chmod 755 "$work/versioned"
before=$(size "$work/versioned")
resources=$("$program/quillmoor" res list "$work/versioned")
out=$("$pack" "$work/versioned" 2>"$work/err"); rc=$?
[ "$rc" -eq 0 ] || fail "packing exit $rc: $(cat "$work/err")"
[ "$(wc -l <<<"$out")" -eq 1 ] && grep -q "$before" <<<"$out" || fail "packing printed: $out"
[ "$(size "$work/versioned")" -lt $((before * 2 / 3)) ] || fail "packed $before bytes into $(size "$work/versioned")"
[ "$(stat -c %a "$work/versioned")" = 755 ] || fail "mode after packing: $(stat -c %a "$work/versioned")"
[ "$("$program/quillmoor" res list "$work/versioned")" = "$resources" ] || fail "resources changed by packing"

# Files the packer refuses: a message on stderr, a non-zero exit, the file as it was.
cp "$work/versioned" "$work/packed-twice"
printf '函数 入口() 结束\n' > "$work/text.lua"
head -c 200 "$work/runner" > "$work/cut-short" && chmod 755 "$work/cut-short"
QMR_WITH_VERSION=1 "$make_published" "$work/runner" "$work/resources-and-scripts" "$work/text.lua"
cp "$work/runner" "$work/read-only" && chmod 555 "$work/read-only"
for name in packed-twice text.lua cut-short resources-and-scripts read-only missing; do
  [ -e "$work/$name" ] && cp -p "$work/$name" "$work/before"
  "$pack" "$work/$name" >"$work/out" 2>"$work/err"; rc=$?
  [ "$rc" -eq 1 ] || fail "$name exit $rc"
  [ -s "$work/out" ] && fail "$name printed: $(cat "$work/out")"
  grep -q "$work/$name" "$work/err" || fail "$name message: $(cat "$work/err")"
  [ -e "$work/$name" ] && { cmp -s "$work/before" "$work/$name" || fail "$name changed"; }
done
"$pack" >/dev/null 2>&1; [ $? -eq 2 ] || fail "no file named: not a usage error"

# A game published unpacked and packed prints the same lines, run from a copy of its
# folder in another place, with its arguments and its asset found; --version reads the
# version resource of the packed file.
cat > "$work/game.lua" <<'LUA'
局部 文件 = io.open("数据/问候.txt", "r")
局部 问候 = 文件 且 文件:read("*l") 或 "没有找到问候"
如果 文件 则 文件:close() 结束
函数 入口()
  print(问候)
  print("参数 " .. (arg[1] 或 "无"))
结束
LUA
publish "$work/plain" "$work/game.lua"
QMR_PACK="$pack" publish "$work/packed" "$work/game.lua"
[ "$(size "$work/packed/Run")" -lt "$(size "$work/plain/Run")" ] || fail "the packed game is not smaller"
for folder in plain packed; do
  mkdir -p "$work/$folder/数据" && echo '你好，世界' > "$work/$folder/数据/问候.txt"
  mkdir -p "$work/copies" && cp -r "$work/$folder" "$work/copies/$folder 副本"
  (cd / && "$work/copies/$folder 副本/Run" 甲乙) >"$work/$folder.out" 2>"$work/err" ||
    fail "$folder game exit $?: $(cat "$work/err")"
done
grep -qx '\[调试信息\] -> 你好，世界' "$work/plain.out" || fail "the unpacked game printed: $(cat "$work/plain.out")"
cmp -s "$work/plain.out" "$work/packed.out" || fail "the packed game printed: $(cat "$work/packed.out")"
out=$("$work/copies/packed 副本/Run" --version) || fail "--version exit $?"
[ "$out" = "我的游戏. 1.0.0.0" ] || fail "--version of the packed game printed: $out"

# Where memory files cannot be made, the packed game runs from a temporary file beside
# it and leaves none behind.
out=$(cd / && LD_PRELOAD="$no_memory_file" "$work/copies/packed 副本/Run" 甲乙 2>"$work/err") ||
  fail "without memory files exit $?: $(cat "$work/err")"
[ "$out" = "$(cat "$work/plain.out")" ] || fail "without memory files printed: $out"
ls -A "$work/copies/packed 副本" | grep -q '^\.Run-' && fail "a temporary runner was left beside the game"

# The game sees the environment it was started with, and the engine it loads is the one
# beside it in its copied folder, not the one it was published from.
cat > "$work/environment.lua" <<'LUA'
函数 入口()
  print("文件 " .. (os.getenv("QMR_PUBLISHED_FILE") 或 "无"))
  print("之前 " .. (os.getenv("QMR_LIBRARY_PATH_BEFORE") 或 "无"))
  print("路径 [" .. (os.getenv("LD_LIBRARY_PATH") 或 "无") .. "]")
  局部 映射 = io.open("/proc/self/maps", "r")
  局部 内容 = 映射:read("*a")
  映射:close()
  循环首 路径 in 内容:gmatch("(/%S*libkel%.so)") 执行 print("引擎 " .. 路径) 停止 结束
结束
LUA
QMR_PACK="$pack" publish "$work/environment" "$work/environment.lua"
cp -r "$work/environment" "$work/copies/environment"
game="$work/copies/environment/Run"
for case in "unset|-|无" "empty||" "set|/某处:/别处|/某处:/别处"; do
  IFS='|' read -r name value expected <<<"$case"
  if [ "$name" = unset ]; then
    out=$(env -u LD_LIBRARY_PATH "$game" 2>&1); rc=$?
  else
    out=$(LD_LIBRARY_PATH="$value" "$game" 2>&1); rc=$?
  fi
  [ "$rc" -eq 0 ] || fail "library path $name: exit $rc: $out"
  grep -qx '\[调试信息\] -> 文件 无' <<<"$out" || fail "library path $name: the game saw the published file: $out"
  grep -qx '\[调试信息\] -> 之前 无' <<<"$out" || fail "library path $name: the game saw the path before: $out"
  grep -qxF "[调试信息] -> 路径 [$expected]" <<<"$out" || fail "library path $name: the game saw: $out"
  grep -qxF "[调试信息] -> 引擎 $work/copies/environment/lib/libkel.so" <<<"$out" ||
    fail "library path $name: the engine loaded: $out"
done

# A damaged packed file: a message on stderr and in the log beside it, exit 1, nothing run.
packed="$work/packed/Run"
start=$(elf_end "$packed")
[ "$(tail -c +$((start + 1)) "$packed" | head -c 8)" = QMRPACK1 ] || fail "no packed header after the stub"
mkdir -p "$work/bad/lib"; cp "$program/libkel.so" "$program/libkel2d.so" "$work/bad/lib/"
head -c $((start + 24 + 5000)) "$packed" > "$work/bad/truncated"
{ head -c $((start + 24 + 5000)) "$packed"; printf '\xff\xff\xff\xff'; tail -c +$((start + 24 + 5005)) "$packed"; } \
  > "$work/bad/corrupt"
{ head -c "$start" "$packed"; printf 'QMRPACK0'; tail -c +$((start + 9)) "$packed"; } > "$work/bad/wrong-magic"
for name in truncated corrupt wrong-magic; do
  chmod +x "$work/bad/$name"
  rm -f "$work/bad/错误日志.txt"
  (cd / && "$work/bad/$name") >"$work/out" 2>"$work/err"; rc=$?
  [ "$rc" -eq 1 ] || fail "$name exit $rc: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$name printed: $(cat "$work/out")"
  grep -q '^程序文件已损坏：' "$work/err" || fail "$name message: $(cat "$work/err")"
  [ "$(cat "$work/bad/错误日志.txt" 2>&1)" = "$(cat "$work/err")" ] ||
    fail "$name log: $(cat "$work/bad/错误日志.txt" 2>&1)"
done

[ "$failures" -eq 0 ] && echo "packer: all passed"
exit $((failures > 0))
