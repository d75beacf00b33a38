#!/usr/bin/env bash
# One example project of the guide, run headless on a copy for a number of frames:
# it must end well and print nothing but the game's own lines.
#   run_example.sh PROGRAM-FOLDER EXAMPLE-FOLDER [FRAMES]
set -u
program="$1/quillmoor"
example="$2"
frames="${3:-60}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$example/." "$work/"
# Examples that save write into the scratch folder, never into the repository or the home folder.
out=$(XDG_DATA_HOME="$work/.saves" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$program" run "$work" --frames "$frames" --timeout 60 2>"$work/.stderr")
rc=$?
err=$(cat "$work/.stderr")
if [ "$rc" -ne 0 ] || [ -n "$err" ] || grep -qv '^\[调试信息\] -> ' <<<"$out"; then
  echo "FAIL $example (exit $rc)"
  echo "$out"
  echo "$err"
  exit 1
fi
echo "$(basename "$(dirname "$example")")/$(basename "$example"): ok"
