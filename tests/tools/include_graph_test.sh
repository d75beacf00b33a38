#!/usr/bin/env bash
# scripts/include-graph on small source trees: which cycles it finds and which the known list lets pass.
set -euo pipefail
graph=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# header FOLDER NAME INCLUDE...: src/FOLDER/NAME.h including each "INCLUDE".
header() {
  mkdir -p "$work/src/$1"
  local file="$work/src/$1/$2.h"
  echo "#pragma once" > "$file"
  shift 2
  for i in "$@"; do echo "#include \"$i\"" >> "$file"; done
}
run() { "$graph" "$@" "$work/src" > "$work/out" 2>&1; }

# No cycle: a chain, a shared folder used by all, an include resolved beside the file.
header core/a A b/B.h shared/S.h Local.h
header core/a Local
header core/b B shared/S.h
header shared S
header ide/w W a/A.h
run || fail "a tree without cycles fails: $(cat "$work/out")"
grep -q cycle "$work/out" && fail "a cycle is reported where there is none"

# Two folders including each other: reported with the lines that close it, and failing
# unless the known list holds them.
header core/b B a/A.h
run && fail "a cycle passes without a known list"
grep -q "NEW cycle between: core/a core/b" "$work/out" || fail "the cycle is not named: $(cat "$work/out")"
grep -q 'core/b/B.h: #include "a/A.h"' "$work/out" || fail "the closing include is not shown"
printf '# known today\ncore/a core/b\n' > "$work/known"
run --known "$work/known" || fail "a known cycle fails: $(cat "$work/out")"
grep -q "known cycle between: core/a core/b" "$work/out" || fail "a known cycle is not printed"

# A longer cycle bringing in another folder fails though part of it is known; an ide header
# resolves in ide/ before core/.
header core/b B c/C.h
header core/c C a/A.h
header ide/a A x/X.h
header ide/x X a/A.h
run --known "$work/known" && fail "a cycle through a new folder passes"
grep -q "NEW cycle between: core/a core/b core/c" "$work/out" || fail "the longer cycle is not named"
grep -q "NEW cycle between: ide/a ide/x" "$work/out" || fail "an ide include was resolved in core: $(cat "$work/out")"

# Once untangled, a line of the known list is pointed out as stale, without failing.
header core/c C
header ide/x X
run --known "$work/known" || fail "an untangled tree fails"
grep -q "no longer tangled, remove from the known list: core/a core/b" "$work/out" || fail "stale line not shown"

# A known list that cannot be read is an error, not a pass.
run --known "$work/missing" && fail "a missing known list passes"
grep -q "cannot read" "$work/out" || fail "no message for a missing known list"
echo "include-graph: all cases passed"
