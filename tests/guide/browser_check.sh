#!/usr/bin/env bash
# The program's pages in a real browser (headless Chromium) at 800 pixels wide: each page is
# loaded with a small checking script and fails on a broken link, a missing picture, a page
# wider than the window, a code block too wide to read without scrolling or text smaller than
# 12 pixels; each is photographed into OUT-FOLDER.
#   browser_check.sh PROGRAM-FOLDER OUT-FOLDER
# Chromium is installed when missing (as root, through apt-get); otherwise the test is skipped (77).
set -u
docs="$(cd "$1/docs" && pwd)"
out="$2"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "installing chromium for the page check"
    export DEBIAN_FRONTEND=noninteractive
    apt-get install -y --no-install-recommends chromium >/dev/null 2>&1 ||
      { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends chromium >/dev/null 2>&1; }
    browser=$(command -v chromium || true)
  fi
  if [ -z "$browser" ]; then
    echo "SKIPPED: chromium is not installed and cannot be installed here (install it as root: apt-get install chromium)"
    exit 77
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
chrome() {
  # A profile of its own, so that runs never share state with each other or the user's browser.
  timeout 120 "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars --no-first-run \
    --user-data-dir="$work/profile" --window-size=800,1000 --virtual-time-budget=10000 "$@" 2>/dev/null
}

# Runs once the page and its pictures have loaded; its findings replace the page's body.
read -r -d '' checker <<'JS'
<script>
window.addEventListener("load", function () {
  var lines = [];
  var doc = document.documentElement;
  if (doc.scrollWidth > window.innerWidth)
    lines.push("PROBLEM\t页面比窗口宽：" + doc.scrollWidth + " > " + window.innerWidth);
  document.querySelectorAll("img").forEach(function (img) {
    if (!img.complete || img.naturalWidth === 0) lines.push("PROBLEM\t图片缺失：" + img.getAttribute("src"));
  });
  document.querySelectorAll("pre").forEach(function (pre) {
    if (pre.scrollWidth > pre.clientWidth + 1)
      lines.push("PROBLEM\t代码要横向滚动才看得全：" + pre.textContent.trim().split("\n")[0].slice(0, 30));
  });
  var walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  var small = {};
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    var element = node.parentElement;
    if (!node.textContent.trim() || !element || element.closest("script, style")) continue;
    if (!element.getClientRects().length) continue;
    var size = parseFloat(getComputedStyle(element).fontSize);
    if (size < 12 && !small[element.tagName]) {
      small[element.tagName] = true;
      lines.push("PROBLEM\t文字太小（" + size + "px）：" + node.textContent.trim().slice(0, 30));
    }
  }
  document.querySelectorAll("a[href]").forEach(function (a) {
    var url = new URL(a.href);
    if (url.protocol !== "file:") { lines.push("PROBLEM\t链接到本地以外：" + a.href); return; }
    lines.push("LINK\t" + decodeURIComponent(url.pathname) + "\t" + decodeURIComponent(url.hash.slice(1)));
  });
  var pre = document.createElement("pre");
  pre.id = "qmr-check";
  pre.textContent = "\n" + lines.join("\n") + "\nEND\n";
  document.body.replaceChildren(pre);
});
</script>
JS

# A copy of the folder, each page with the checker added, so links lead where they would.
cp -R "$docs" "$work/docs"
# "&" in a replacement stays itself.
shopt -u patsub_replacement 2>/dev/null || true
pages=$(cd "$docs" && ls guide*.html index.html reference.html 2>/dev/null)
for page in guide.html index.html reference.html; do
  [ -f "$docs/$page" ] || fail "$page is missing from $docs"
done
for page in $pages; do
  text=$(cat "$docs/$page")
  printf '%s\n' "${text/<\/body>/$checker</body>}" > "$work/docs/$page"
  report=$(chrome --dump-dom "file://$work/docs/$page" | sed -n '/<pre id="qmr-check">/,/END/p' |
    sed 's/&gt;/>/g; s/&lt;/</g; s/&quot;/"/g; s/&amp;/\&/g')
  grep -q '^END' <<<"$report" || { fail "$page: the check did not run"; continue; }
  while IFS=$'\t' read -r kind what where; do
    case "$kind" in
      PROBLEM) fail "$page: $what" ;;
      LINK)
        if [ ! -f "$what" ]; then fail "$page: broken link to ${what#$work/docs/}"
        elif [ -n "$where" ] && ! grep -q "id=\"$where\"" "$what"; then fail "$page: broken link to ${what#$work/docs/}#$where"
        fi ;;
    esac
  done <<<"$report"
  chrome --screenshot="$out/${page%.html}.png" "file://$docs/$page" >/dev/null
  [ -s "$out/${page%.html}.png" ] || fail "$page: no screenshot"
done
[ "$failures" -eq 0 ] && echo "browser_check: $(wc -w <<<"$pages") pages ok, screenshots in $out"
exit $((failures > 0))
