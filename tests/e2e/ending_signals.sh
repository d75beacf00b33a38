#!/usr/bin/env bash
# The windowed program on termination signals, and runner files a killed workstation left behind.
. "$(dirname "$0")/common.bash"
cp -r "$1" "$work/Quillmoor"
copy="$work/Quillmoor/quillmoor"
mkdir -m 700 "$work/run"

for sig in TERM INT HUP; do
  # What a killed run leaves: its runner file; beside it a file that only looks alike.
  cp "$work/Quillmoor/qmr-runner" "$work/Quillmoor/ab3de.tmp"
  echo note > "$work/Quillmoor/notes.tmp"
  env QT_QPA_PLATFORM=offscreen HOME="$work" XDG_RUNTIME_DIR="$work/run" "$copy" 2>"$work/err" &
  pid=$!
  for _ in $(seq 100); do [ -e "$work/Quillmoor/ab3de.tmp" ] || break; sleep 0.05; done
  [ -e "$work/Quillmoor/ab3de.tmp" ] && fail "SIG$sig: the leftover runner file is still there"
  [ -e "$work/Quillmoor/notes.tmp" ] || fail "SIG$sig: a file that is no runner file was removed"
  sleep 0.3
  kill -"$sig" "$pid"
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if kill -0 "$pid" 2>/dev/null; then fail "SIG$sig: the program did not end"; kill -9 "$pid"; fi
  wait "$pid"; code=$?
  # Ending through the event loop, not killed on the spot (which would be 128 + the signal).
  [ "$code" -eq 0 ] || fail "SIG$sig: exit $code: $(cat "$work/err")"
done
[ "$failures" -eq 0 ] && echo "ending signals: all passed"
exit $((failures > 0))
