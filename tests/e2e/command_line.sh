#!/usr/bin/env bash
# Drives the assembled program from outside: help, usage errors, no display, the demo,
# and the windows' library that only a window loads.
. "$(dirname "$0")/common.bash"
program="$1/quillmoor"
check() {  # check NAME EXPECTED_CODE PATTERN -- command...
  local name=$1 code=$2 pattern=$3; shift 4
  local output status
  output=$("$@" 2>&1); status=$?
  if [ "$status" -ne "$code" ] || ! grep -q -- "$pattern" <<<"$output"; then
    echo "FAIL $name: exit $status (want $code), output:"; echo "$output"; failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}
# A copy of the program folder, so the demo reads a Config.ini of our own.
cp -r "$1" "$work/Quillmoor"
copy="$work/Quillmoor/quillmoor"

check help 0 "quillmoor lib info FILE.qlb" -- "$program" --help
check version 0 "Quillmoor beta 2" -- "$program" --version
check unknown 2 "unknown subcommand" -- "$program" frobnicate
check "missing project folder" 1 "该工程不存在" -- "$program" "$work/no such project"
check "bad arguments" 2 "usage: quillmoor check PROJECT" -- "$program" check
check "no display" 1 "no display" -- env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program"
check "demo workstation" 0 "starts the workstation" -- env HOME="$work" "$copy" demo
printf '[\xc5\xe4\xd6\xc3]\r\n\xb9\xa4\xbe\xdf\xc4\xa3\xca\xbd=1\r\n' > "$work/Quillmoor/Config.ini"  # GBK: [配置] 工具模式=1
check "demo toolbox" 0 "starts the toolbox" -- env HOME="$work" "$copy" demo
# The command line starts without the windows' libraries; without their library
# only the windows are missing.
if ldd "$program" | grep -qi 'libQt\|qscintilla'; then
  echo "FAIL the program links the windows' libraries:"; ldd "$program" | grep -i 'libQt\|qscintilla'
  failures=$((failures + 1))
fi
rm "$work/Quillmoor/libqmr-windows.so"
check "no windows library, a window" 1 "the windows cannot be loaded" -- env QT_QPA_PLATFORM=offscreen HOME="$work" "$copy"
check "no windows library, the command line" 0 "Quillmoor beta 2" -- "$copy" --version
exit $((failures > 0))
