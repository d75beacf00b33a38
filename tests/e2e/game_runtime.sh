#!/usr/bin/env bash
# The standard library on the engine, headless: the game template as the wizard writes it,
# every sample, the class pattern of the library template, drawing read back pixel by pixel,
# and the declarations of the shipped libraries against what their code defines.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
here=$(cd "$(dirname "$0")" && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
gbk() { iconv -f UTF-8 -t GBK; }
utf8() { iconv -f GBK -t UTF-8; }

mk() {  # mk FOLDER: a game project with the standard library, its entry Game.lua from stdin
  mkdir -p "$work/$1"
  printf '[配置]\r\n工程名称=%s\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$\r\n' "$1" | gbk > "$work/$1/Project.qmp"
  gbk > "$work/$1/Game.lua"
}
out=""
run_ok() {  # run_ok FOLDER WHAT [run options]: runs the project into $out; it must exit 0 with no error line
  local folder=$1 what=$2 code
  shift 2
  out=$(timeout 120 "$program" run "$work/$folder" "$@" 2>&1); code=$?
  [ "$code" -eq 0 ] || fail "$what: exit $code: $out"
  if grep -q '^\[运行错误\]\|^\[语法错误\]' <<<"$out"; then fail "$what reported an error: $out"; fi
}

# The game template, unchanged, runs 60 frames.
"$program" new game "$work" 模板 >/dev/null || fail "new game"
run_ok 模板 "the game template" --frames 60
grep -q '^\[调试信息\] -> 程序调试结束' <<<"$out" || fail "template: no end line: $out"

# Its frame is dark slate blue: a copy takes a screenshot before showing the frame, and a
# second project draws that picture and reads the pixels back.
cp -r "$work/模板" "$work/截图"
utf8 < "$work/模板/Game.lua" | sed 's/^b:渲染结束()/b:截图("帧.png")\r\nb:渲染结束()/' | gbk > "$work/截图/Game.lua"
run_ok 截图 "the template with a screenshot" --frames 3
[ -f "$work/截图/帧.png" ] || fail "no screenshot of the template"
cp "$work/截图/帧.png" "$work/" 2>/dev/null
mk 读图 <<'LUA'
函数 入口()
    b = KEL引擎.创建("读图", 800, 600)
    局部 图 = 图片.载入("../帧.png")
    b:渲染开始()
    b:清屏(颜色_白色)
    图:显示(0, 0)
    打印(图:宽(), 图:高(), 取颜色分量(b:取像素(0, 0)))
    打印(取颜色分量(b:取像素(400, 300)))
    打印(取颜色分量(b:取像素(799, 599)))
结束
LUA
run_ok 读图 "reading the screenshot back"
expected=$'[调试信息] -> 800\t600\t255\t72\t61\t139\n[调试信息] -> 255\t72\t61\t139\n[调试信息] -> 255\t72\t61\t139'
[ "$(sed -n 2,4p <<<"$out")" = "$expected" ] || fail "template frame colour: $out"

# A headless run is unpaced, but its clock moves on by one frame at the game's rate per frame.
mk 时钟 <<'LUA'
帧 = 0
函数 更新游戏()
    帧 = 帧 + 1
    如果 帧 == 120 则 打印(b:运行毫秒(), b:帧耗时() > 16 且 b:帧耗时() < 17, b:帧率()) 结束
结束
b = KEL引擎.创建("时钟", 64, 48)
b:启动()
LUA
run_ok 时钟 "the game clock of a headless run" --frames 120
grep -qx $'\[调试信息\] -> 2000\ttrue\t60' <<<"$out" || fail "game time after 120 frames: $out"

# Every sample runs headless (its own folder copied, so nothing is written into the program).
cp -r "$1/Samples" "$work/Samples"
samples=0
for sample in "$work"/Samples/*/; do
  samples=$((samples + 1))
  name=$(basename "$sample")
  rm -rf "$work/sample" && cp -r "$sample" "$work/sample"
  run_ok sample "sample $name" --frames 120
done
[ "$samples" -ge 4 ] || fail "only $samples samples in Samples/"

# The class pattern of the library template: its code as the wizard writes it (the prose
# after the code on a line removed), then objects made and used as its comments describe.
"$program" new library "$work" 类库 >/dev/null || fail "new library"
mkdir -p "$work/类"
{ utf8 < "$work/类库/Qlb.lua" | tr -d '\r' | sed -n '/^怪物类=class()/,/^--\]\]/p' | sed '$d' |
    sed -E 's/^(函数 [^)]*\)).*/\1/; s/   .*$//'; cat "$here/runtime/classes.lua"; } | mk 类
grep -q '^函数 怪物类:new(怪物名,攻击力,防御力)$' <(utf8 < "$work/类/Game.lua") || fail "the template's class code was not found"
run_ok 类 "the class pattern"
grep -qx '\[调试信息\] -> 类检查通过' <<<"$out" || fail "class pattern: $out"

# Drawing, pictures, text, sound and the basic commands, each read back.
mk 接口 < "$here/runtime/api.lua"
cp "$work/Samples/打砖块/砖块.wav" "$work/接口/声.wav"
run_ok 接口 "the API cases"
grep -qx '\[调试信息\] -> 接口检查通过' <<<"$out" || fail "API cases: $out"

# The loop ends when 更新游戏 returns true or 结束游戏 is called, and 启动 then returns.
for ending in '返回 帧 >= 5' 'b:结束游戏()'; do
  mk 结束 <<LUA
帧 = 0
函数 入口()
    b = KEL引擎.创建()
    b:启动()
    打印("启动返回", 帧, b:窗口是否打开())
结束
函数 更新游戏()
    帧 = 帧 + 1
    如果 帧 >= 5 则 $ending 结束
结束
LUA
  run_ok 结束 "ending with $ending"
  grep -qx $'\[调试信息\] -> 启动返回\t5\tfalse' <<<"$out" || fail "ending with $ending: $out"
done

# An error inside 显示游戏 names the user's script and line.
mk 出错 <<'LUA'
函数 入口()
    b = KEL引擎.创建()
    b:启动()
结束
函数 显示游戏()
    b:画矩形(0, 0, 10, 10, 颜色_不存在的颜色.值)
结束
LUA
out=$("$program" run "$work/出错" --frames 5 2>&1) && fail "an error in 显示游戏 exited 0"
grep -q '^\[运行错误\] -> .*Game.lua:6: ' <<<"$out" || fail "error line: $out"

# A command's help line has its seven fields: a "*" in the help would drop the command from the reference.
stray=$(awk -F'*' '/^--\*[01]\*/ && NF != 7' "$here/../../resources/lib/core.lua")
[ -z "$stray" ] || fail "help lines with a stray '*': $stray"

# Every class member, method and constant that the libraries declare exists when they are loaded
# (the event functions are declared for the game to define).
for library in core.qlb 示例扩展.qlb; do
  info=$("$program" lib info "$1/lib/$library") || { fail "lib info $library"; continue; }
  checks=$(awk '
    /^数据类型$/ { part = "classes"; next }
    /^公开常量$/ { part = "constants"; next }
    part == "classes" && /^  [^ ]/ { group = substr($0, 3); next }
    part == "classes" && /^    [^ ]/ { printf "检查(%s, \"%s\")\n", group, substr($0, 5); next }
    part == "classes" && /^[^ ]/ { part = "methods"; group = $0; next }
    part == "methods" && /^[^ ]/ { group = $0; next }
    part == "methods" && group != "事件" && /^  [^ ]/ { printf "检查(_G, \"%s\")\n", substr($0, 3); next }
    part == "constants" && /^  / { printf "检查(_G, \"%s\", \"number\")\n", substr($0, 3) }
  ' <<<"$info")
  [ "$(wc -l <<<"$checks")" -gt 5 ] || fail "$library declares almost nothing: $info"
  mk 声明 <<LUA
局部 缺少 = {}
函数 检查(表, 名字, 类型)
    如果 type(rawget(表, 名字) 或 表[名字]) ~= (类型 或 "function") 则 缺少[#缺少 + 1] = 名字 结束
结束
$checks
打印("缺少：" .. table.concat(缺少, "，"))
LUA
  printf '[配置]\r\n工程名称=声明\r\n工程类型=1\r\n入口文件=Game.lua\r\n依赖库=core.qlb$%s$\r\n' "$library" | gbk > "$work/声明/Project.qmp"
  run_ok 声明 "declarations of $library"
  grep -qx '\[调试信息\] -> 缺少：' <<<"$out" || fail "$library declares what it does not define: $out"
done

# The standard library's tree: its classes, a command's help and its constant groups.
info=$("$program" lib info "$1/lib/core.qlb")
for line in '  KEL引擎' '  图片' '  音效' '  音乐' '基础命令' '  颜色_暗岩蓝' '  键_ESC' '  鼠标_左键' '  翻转_水平' \
    '        [文本型] 标题 [可空] ' '      返回值：[数组型] 引擎对象'; do
  grep -qxF -- "$line" <<<"$info" || fail "core.qlb info lacks '$line'"
done
[ "$(grep -c '^  颜色_' <<<"$info")" -ge 140 ] || fail "core.qlb: too few colour constants"

[ "$failures" -eq 0 ] && echo "game runtime: all passed"
exit $((failures > 0))
