#!/usr/bin/env bash
# A published game on a bare machine: its folder in a root of its own that holds nothing
# but the system's C library, display, sound and font libraries (no Quillmoor, no LuaJIT,
# no SDL2), run there headless. Needs root and mount namespaces; skipped (77) without them.
. "$(dirname "$0")/common.bash"
program="$1"
unset DISPLAY WAYLAND_DISPLAY LD_LIBRARY_PATH
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

if [ "$(id -u)" -ne 0 ] || ! unshare --mount true 2>/dev/null; then
  echo "published_bare: skipped (needs root and mount namespaces)"
  exit 77
fi

cp -r "$program/Samples/打砖块" "$work/打砖块"
"$program/quillmoor" publish "$work/打砖块" >"$work/publish.out" 2>&1 || fail "publish: $(cat "$work/publish.out")"
game="$work/打砖块/编译"
expected=$("$program/quillmoor" run "$work/打砖块" --frames 40 2>&1 | sed '1d;$d')

# What the folder's programs and libraries load from outside it, as the published game
# loads them (its folder "lib" first). Each must be a base or session library.
root="$work/root"
mkdir -p "$root/lib64" "$root/proc" "$root/dev" "$root/etc/fonts" "$root/usr/share/fonts" "$root/tmp" \
  "$root/var/cache/fontconfig"
outside=$( { for f in "$game"/lib/*.so* "$program/qmr-published-runner"; do
               LD_LIBRARY_PATH="$game/lib" ldd "$f" 2>&1; done; } |
           awk '/=>/ { print $3 } /^\t\/lib64\// { print $1 }' | sort -u | grep -v "^$game/")
grep -q 'not found' <<<"$outside" && fail "unresolved: $outside"
for lib in $outside; do
  case "$(basename "$lib")" in
    libluajit*|libSDL2*|libkel*|libjpeg*|libtiff*|libwebp*|libmpg123*|libFLAC*|libvorbis*|libogg*|libopus*|libfluidsynth*|libmodplug*)
      fail "$lib is loaded from outside the published folder" ;;
  esac
  mkdir -p "$root$(dirname "$lib")"
  cp -L "$lib" "$root$lib"
done
cp -r "$game" "$root/游戏"
# Nothing of the engine's own libraries is in the root but the game's copies.
found=$(find "$root" -name 'libluajit*' -o -name 'libSDL2*' | grep -v "^$root/游戏/")
[ -z "$found" ] || fail "the root holds $found"

got=$(unshare --mount --fork sh -c '
  root=$1
  mount -t proc proc "$root/proc" && mount --bind /dev "$root/dev" &&
  mount --bind /etc/fonts "$root/etc/fonts" && mount --bind /usr/share/fonts "$root/usr/share/fonts" &&
  { [ ! -d /var/cache/fontconfig ] || mount --bind /var/cache/fontconfig "$root/var/cache/fontconfig"; } &&
  cd / && HOME=/tmp QMR_FRAMES=40 exec chroot "$root" /游戏/Run' sh "$root" 2>&1)
rc=$?
[ "$rc" -eq 0 ] || fail "the game in the bare root exit $rc: $got"
[ "$got" = "$expected" ] || fail "printed: $got / expected: $expected"

[ "$failures" -eq 0 ] && echo "published_bare: ok"
exit $((failures > 0))
