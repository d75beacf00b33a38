#!/usr/bin/env bash
# quillmoor run against games and options that would run forever or crash: --frames and
# --timeout checked, a frozen frame reported with its place, a stop by --timeout, entry files
# that are no scripts, pictures over the limits, numbers no game should draw with, and the
# libraries' own lines on standard error tagged.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
gbk() { iconv -f UTF-8 -t GBK; }

mk() {  # mk FOLDER: a game project with the standard library, its entry Game.lua from stdin
  mkdir -p "$work/$1"
  printf '[配置]\r\n工程名称=%s\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n' "$1" | gbk > "$work/$1/Project.qmp"
  gbk > "$work/$1/Game.lua"
}

mk 快 <<'LUA'
函数 入口()
    打印("跑完了")
结束
LUA
# Values that are no whole number from 1 up to the limit are usage errors, before anything runs.
for option in --frames --timeout; do
  for value in abc 0 -1 "" 99999999999999999999 1e99 " 5" 1.5 86401000000; do
    err=$(timeout 20 "$program" run "$work/快" "$option" "$value" 2>&1 >/dev/null); code=$?
    [ "$code" -eq 2 ] || fail "$option '$value' exited $code"
    grep -q "^quillmoor: $option 应为 1 到 [0-9]* 之间的整数（.*），实际是 \"$value\"$" <<<"$err" ||
      fail "$option '$value': $err"
  done
  err=$("$program" run "$work/快" "$option" 2>&1 >/dev/null); code=$?
  [ "$code" -eq 2 ] && grep -q "^quillmoor: $option 后面缺少" <<<"$err" || fail "$option without a value: $code $err"
done
out=$(timeout 20 "$program" run "$work/快" --frames 1000000000 --timeout 86400) || fail "the largest values: exit $?"
grep -qx '\[调试信息\] -> 跑完了' <<<"$out" || fail "the largest values: $out"

# A frame that never ends: reported after 5 seconds with its place, then stopped by --timeout.
mk 冻住 <<'LUA'
函数 入口()
    b = KEL引擎.创建("冻住", 64, 48)
    b:启动()
结束

函数 更新游戏()
    局部 n = 0
    判断首 真 执行
        n = n + 1
    结束
结束
LUA
out=$(timeout 60 "$program" run "$work/冻住" --frames 3 --timeout 7); code=$?
[ "$code" -eq 124 ] || fail "a frozen game under --timeout exited $code: $out"
place="$work/冻住/Game.lua:[89]"
grep -qx "\[调试信息\] -> 游戏已有 5 秒没有画出新的一帧，正在执行 $place" <<<"$out" || fail "no report of the frame: $out"
grep -qx "\[调试信息\] -> 游戏停止时正在执行 $place" <<<"$out" || fail "no report of the stop: $out"
[ "$(grep -c '^\[调试信息\] -> 调用经过：$' <<<"$out")" -eq 2 ] || fail "call lists: $out"
grep -qx '\[编译信息\] -> 游戏运行超过 7 秒（--timeout），已停止' <<<"$out" || fail "no timeout line: $out"
grep -q '^\[调试信息\] -> 程序调试结束' <<<"$out" || fail "no end line: $out"
# A game that ends in time is not touched.
out=$(timeout 20 "$program" run "$work/快" --timeout 10); code=$?
[ "$code" -eq 0 ] && ! grep -q '游戏停止\|--timeout' <<<"$out" || fail "a game in time: $code $out"

# Entry files that are no script say what they are.
mk 入口 <<<''
rm "$work/入口/Game.lua" && mkdir "$work/入口/Game.lua"
err=$("$program" run "$work/入口" 2>&1 >/dev/null); code=$?
[ "$code" -eq 1 ] && grep -qx "quillmoor: 入口文件 $work/入口/Game.lua 无法读取（是一个目录），请检查！" <<<"$err" ||
  fail "an entry folder: $code $err"
rmdir "$work/入口/Game.lua" && mkfifo "$work/入口/Game.lua"
err=$(timeout 20 "$program" run "$work/入口" 2>&1 >/dev/null); code=$?
[ "$code" -eq 1 ] && grep -qx "quillmoor: 入口文件 $work/入口/Game.lua 无法读取（是一个命名管道，不是普通文件），请检查！" <<<"$err" ||
  fail "an entry FIFO: $code $err"
rm "$work/入口/Game.lua" && truncate -s 270M "$work/入口/Game.lua"
err=$(timeout 20 "$program" run "$work/入口" 2>&1 >/dev/null); code=$?
[ "$code" -eq 1 ] && grep -qx "quillmoor: 入口文件 $work/入口/Game.lua 无法读取（文件过大（超过 256 MiB）），请检查！" <<<"$err" ||
  fail "an entry of 270 MiB: $code $err"
rm "$work/入口/Game.lua"

# A picture claiming 40000 x 40000 in 70 bytes is refused at once, and the game goes on.
mk 大图 <<'LUA'
函数 入口()
    打印(pcall(图片.载入, "大.bmp"))
结束
LUA
printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x40\x9c\0\0\x40\x9c\0\0\x01\0\x18\0' > "$work/大图/大.bmp"
head -c 40 /dev/zero >> "$work/大图/大.bmp"
out=$(timeout 20 "$program" run "$work/大图") || fail "a huge picture: exit $?"
grep -q '^\[调试信息\] -> false	.*图片无法加载：大.bmp（图片太大：40000×40000，最大 16384×16384）$' <<<"$out" ||
  fail "a huge picture: $out"

# Numbers that are not finite are argument errors naming the command, never a crash.
mk 非数 <<'LUA'
函数 入口()
    b = KEL引擎.创建("非数", 64, 48)
    b:截图("图.png")
    局部 图 = 图片.载入("图.png")
    打印(pcall(函数() 图:旋转显示(1, 1, 30, 0/0, 0/0) 结束))
    图:旋转显示(1, 1, 0/0)
结束
LUA
out=$(timeout 20 "$program" run "$work/非数"); code=$?
[ "$code" -eq 1 ] || fail "a NaN angle exited $code: $out"
grep -q '^\[调试信息\] -> false	.*Game.lua:5: 图片:旋转显示: 参数 4（中心x）应为有限数值，实际是 nan$' <<<"$out" || fail "NaN centre: $out"
grep -qx "\[运行错误\] -> $work/非数/Game.lua:6: 图片:旋转显示: 参数 3（角度）应为有限数值，实际是 nan" <<<"$out" ||
  fail "NaN angle: $out"

# What libraries write to standard error themselves comes out as tagged lines.
mk 杂音 <<'LUA'
函数 入口()
    打印(pcall(图片.载入, "坏.png"))
    io.stderr:write("写到标准错误\n")
结束
LUA
printf '\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x04\0\0\0\x04\x08\x06\0\0\0\xa9\xf1\x9e\x7e\0\0\0\x07IDATgarbage\0\0\0\0' > "$work/杂音/坏.png"
out=$(timeout 20 "$program" run "$work/杂音" 2>"$work/err") || fail "library lines: exit $?"
grep -qx '\[调试信息\] -> 写到标准错误' <<<"$out" || fail "standard error line: $out"
grep -q '^\[调试信息\] -> libpng' <<<"$out" || fail "libpng's line: $out"
grep -v '^\[' <<<"$out" | grep -q . && fail "untagged lines: $out"
[ -s "$work/err" ] && fail "standard error: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "run limits: all passed"
exit $((failures > 0))
