#!/usr/bin/env bash
# quillmoor lib pack | info | unpack on real files, including damaged and missing ones.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"

printf '%s\r\n' '--&示例库&1.2&第一行\n第二行' '--*1*窗口*创建*i宽,i高*b成功*新建窗口' \
  '--*0*工具*求和*i甲,i乙○*i和*相加' '函数 求和(a, b) 返回 a + (b 或 0) 结束' '--*2*PI*3.14' > "$work/src.lua"

out=$("$program" lib pack "$work/src.lua" -o "$work/示例.qlb") || fail "pack exit $?"
grep -q '^\[编译信息\] -> 编译成功..输出地址:' <<<"$out" || fail "pack output: $out"
[ "$(head -c 3 "$work/示例.qlb")" = "QMR" ] || fail "no QMR mark"

info=$("$program" lib info "$work/示例.qlb") || fail "info exit $?"
for want in '库名：示例库' '版本：1.2' '第二行' '  窗口' '      [数值型] 宽' '工具' \
            '    [数值型] 乙 [可空] ' '    返回值：[数值型]和' '  PI'; do
  grep -qF -- "$want" <<<"$info" || fail "info lacks '$want': $info"
done

"$program" lib unpack "$work/示例.qlb" > "$work/back.lua" || fail "unpack exit $?"
cmp -s "$work/src.lua" "$work/back.lua" || fail "unpack differs from the source"

# A GBK source packs the same text.
iconv -f UTF-8 -t GBK "$work/src.lua" > "$work/gbk.lua"
"$program" lib pack "$work/gbk.lua" -o "$work/gbk.qlb" >/dev/null || fail "pack GBK"
"$program" lib unpack "$work/gbk.qlb" | cmp -s - "$work/src.lua" || fail "GBK source unpacked differently"

# A damaged file is reported as such and fails, printing nothing; an empty file is
# what an empty source packs into, an empty library.
head -c 40 "$work/示例.qlb" > "$work/cut.qlb"
printf 'QMR\0garbage' > "$work/garbage.qlb"
printf 'not a library' > "$work/text.qlb"
for file in cut garbage text; do
  for action in info unpack; do
    "$program" lib $action "$work/$file.qlb" >"$work/out" 2>"$work/err"
    rc=$?; [ "$rc" -eq 1 ] || fail "$action of $file.qlb exit $rc"
    [ -s "$work/out" ] && fail "$action of $file.qlb printed: $(cat "$work/out")"
    grep -q "$file.qlb is damaged (支持库文件已损坏)" "$work/err" || fail "$action of $file.qlb message: $(cat "$work/err")"
  done
done
: > "$work/empty.lua"
"$program" lib pack "$work/empty.lua" -o "$work/empty.qlb" >/dev/null || fail "pack of an empty source"
info=$("$program" lib info "$work/empty.qlb") || fail "empty library info exit $?"
grep -q '^库名：$' <<<"$info" || fail "empty library info: $info"

# Output that cannot be written is a failure.
for action in info unpack; do
  "$program" lib $action "$work/示例.qlb" >/dev/full 2>"$work/err"
  rc=$?; [ "$rc" -eq 1 ] || fail "$action to /dev/full exit $rc"
  grep -q 'cannot write the output' "$work/err" || fail "$action to /dev/full message: $(cat "$work/err")"
done

# Groups that keep reopening are listed once each, and the listing says so.
awk 'BEGIN { for (i = 0; i < 4000; i++) printf "--*0*%s*命令%d*n*n*\r\n", (i % 2 ? "乙组" : "甲组"), i }' \
  > "$work/interleaved.lua"
"$program" lib pack "$work/interleaved.lua" -o "$work/交错.qlb" >/dev/null || fail "pack interleaved"
timeout 20 "$program" lib info "$work/交错.qlb" > "$work/out" || fail "interleaved info exit $?"
size=$(stat -c %s "$work/out")
[ "$size" -lt 1000000 ] || fail "interleaved info printed $size bytes"
grep -q '^支持库 交错.qlb 的分组.*每个分组只显示一次$' "$work/out" || fail "interleaved info lacks the notice"
[ "$(grep -c '^甲组$' "$work/out")" -eq 1 ] || fail "interleaved info lists 甲组 more than once"

"$program" lib info "$work/none.qlb" 2>"$work/err" && fail "missing file succeeded"
grep -q 'cannot read' "$work/err" || fail "missing file message: $(cat "$work/err")"
"$program" lib pack "$work/none.lua" -o "$work/x.qlb" 2>/dev/null && fail "missing source succeeded"
"$program" lib pack "$work/src.lua" -o "$work/no/such/dir/x.qlb" >/dev/null 2>&1 && fail "unwritable target succeeded"
printf '\xf0\x9f\x98\x80 = 1\n' > "$work/emoji.lua"
"$program" lib pack "$work/emoji.lua" -o "$work/e.qlb" >/dev/null 2>&1 && fail "non-GBK source succeeded"
[ -e "$work/e.qlb" ] && fail "a failed pack left a file"

# Writing follows a symbolic link and refuses what is not a regular file; reading
# refuses it without waiting (a FIFO would block, /dev/zero never ends).
ln -s 示例.qlb "$work/link.qlb"
"$program" lib pack "$work/src.lua" -o "$work/link.qlb" >/dev/null || fail "pack through a link"
[ -L "$work/link.qlb" ] || fail "the link was replaced by a file"
"$program" lib unpack "$work/示例.qlb" | cmp -s - "$work/src.lua" || fail "the link's target was not written"
mkfifo "$work/pipe.qlb"
timeout 20 "$program" lib pack "$work/src.lua" -o "$work/pipe.qlb" >/dev/null 2>"$work/err"
rc=$?; [ "$rc" -eq 1 ] || fail "pack into a FIFO exit $rc"
[ -p "$work/pipe.qlb" ] || fail "the FIFO was replaced"
grep -q '命名管道' "$work/err" || fail "FIFO message: $(cat "$work/err")"
for file in "$work/pipe.qlb" /dev/zero; do
  timeout 20 "$program" lib info "$file" >/dev/null 2>"$work/err"
  rc=$?; [ "$rc" -eq 1 ] || fail "info on $file exit $rc"
  grep -q '不是普通文件' "$work/err" || fail "info on $file message: $(cat "$work/err")"
done

# A source over the library size limit is refused: the reader could not open the result.
truncate -s 65M "$work/big.lua"
"$program" lib pack "$work/big.lua" -o "$work/big.qlb" >/dev/null 2>"$work/err" && fail "an oversized library was packed"
grep -q '64 MiB' "$work/err" || fail "size limit message: $(cat "$work/err")"
[ -e "$work/big.qlb" ] && fail "an oversized pack left a file"
rm -f "$work/big.lua"

# A source holding a zero byte would unpack only up to it: it is refused, and nothing is written.
printf -- '--&库&1&\r\n甲 = 1\r\n\0乙 = 2\r\n' > "$work/zero.lua"
"$program" lib pack "$work/zero.lua" -o "$work/zero.qlb" >/dev/null 2>"$work/err"
rc=$?; [ "$rc" -eq 1 ] || fail "pack of a source with a zero byte exit $rc"
grep -q '第 3 行含有零字节' "$work/err" || fail "zero byte message: $(cat "$work/err")"
[ -e "$work/zero.qlb" ] && fail "a refused pack left a file"

# The output may not be the source itself, by any name: the same path, another path to
# it, or a link to it. The source stays as it was.
mkdir -p "$work/sub"
cp "$work/src.lua" "$work/self.lua"
ln -s self.lua "$work/self-link.lua"
for target in "$work/self.lua" "$work/sub/../self.lua" "$work/self-link.lua"; do
  "$program" lib pack "$work/self.lua" -o "$target" >/dev/null 2>"$work/err"
  rc=$?; [ "$rc" -eq 1 ] || fail "pack onto its own source ($target) exit $rc"
  grep -q '就是源文件' "$work/err" || fail "same file message for $target: $(cat "$work/err")"
  cmp -s "$work/self.lua" "$work/src.lua" || fail "the source was overwritten through $target"
done
ln "$work/self.lua" "$work/hard.lua"
"$program" lib pack "$work/hard.lua" -o "$work/self.lua" >/dev/null 2>&1 && fail "pack onto a hard link of the source"
cmp -s "$work/self.lua" "$work/src.lua" || fail "the source was overwritten through a hard link"

# The standard library ships packed in the program folder.
"$program" lib info "$1/lib/core.qlb" | grep -q '^库名：标准支持库$' || fail "core.qlb"

[ "$failures" -eq 0 ] && echo "library commands: all passed"
exit $((failures > 0))
