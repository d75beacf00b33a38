#!/usr/bin/env bash
# The headless demo that ./run shows without a display goes through every step.
. "$(dirname "$0")/common.bash"
program="$1"
demo="$(dirname "$0")/../../scripts/headless-demo"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY bash "$demo" "$program" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "exit $rc: $out"
# The line the game prints, once from the debug run and once from the published copy.
[ "$(grep -c '^\[调试信息\] -> 你好，这是墨羽的演示游戏。$' <<<"$out")" -eq 2 ] || fail "the game's line: $out"
grep -q '^\[编译信息\] -> 编译完成!' <<<"$out" || fail "no completion line: $out"
grep -q 'ProductName = 我的游戏\.' <<<"$out" || fail "no version strings: $out"
[ "$failures" -eq 0 ] && echo "headless_demo: ok"
exit $((failures > 0))
