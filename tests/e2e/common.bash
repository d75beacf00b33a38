# The start every end-to-end script shares, sourced first: `fail` counts failures for the
# script's last line (`exit $((failures > 0))`), and `work` is a scratch folder removed at
# exit (made writable first, so a test may leave read-only files in it).
set -u
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
