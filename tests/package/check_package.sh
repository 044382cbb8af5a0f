#!/usr/bin/env bash
# check_package.sh BUILD_DIR [CPACK] — makes the .deb of BUILD_DIR, checks what it holds and
# runs the game it installs (unpacked into a temporary root) from a folder of its own.
set -euo pipefail
build=$1
cpack=${2:-cpack}
command -v "$cpack" >/dev/null 2>&1 || { echo "skipped: no cpack"; exit 77; }
command -v dpkg-deb >/dev/null 2>&1 || { echo "skipped: no dpkg-deb"; exit 77; }

work=$(mktemp -d /tmp/exposure-package.XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.txt" 2>&1 ||
  { cat "$work/cpack.txt"; fail "cpack could not make the package"; }
debs=("$work"/out/*.deb)
[ -f "${debs[0]}" ] || fail "cpack made no .deb"
deb=${debs[0]}

# The files: the program, its authored and built content, the menu entry and the icon.
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|' >"$work/files.txt"
for f in /usr/bin/exposure \
         /usr/share/exposure/content/layers.json \
         /usr/share/exposure/content/scenes/TitleScene.json \
         /usr/share/exposure/content/localization/Tip.json \
         /usr/share/applications/exposure.desktop \
         /usr/share/icons/hicolor/48x48/apps/exposure.png \
         /usr/share/icons/hicolor/256x256/apps/exposure.png; do
  grep -qx "$f" "$work/files.txt" || fail "the package lacks $f"
done
# Built, never committed: sounds from recipes and the houses' scenes.
grep -q '^/usr/share/exposure/content/audio/.*\.wav$' "$work/files.txt" || fail "the package lacks the built sounds"
grep -q '^/usr/share/exposure/content/scenes/PlayerDemo.json$' "$work/files.txt" || fail "the package lacks the built houses"
# Nothing outside /usr, nothing from the build tree.
if grep -v '^/usr' "$work/files.txt" | grep -vqx '/'; then fail "files outside /usr: $(grep -v '^/usr' "$work/files.txt" | grep -vx '/')"; fi
if grep -q 'CMakeCache\|CMakeFiles' "$work/files.txt"; then fail "build files in the package"; fi

# What it needs: the libraries it links (from dpkg-shlibdeps) and what it opens at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libsdl2-2.0-0 libopenal1 libfreetype6 libgl1 libegl1 fonts-noto-cjk; do
  [[ ",$depends," == *", $d"[\ ,]* || ",$depends," == *",$d"[\ ,]* ]] || fail "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = exposure ] || fail "the package is not named exposure"

dpkg-deb -x "$deb" "$work/root"
desktop=$work/root/usr/share/applications/exposure.desktop
grep -qx 'Exec=exposure' "$desktop" || fail "the menu entry does not start exposure"
grep -qx 'Icon=exposure' "$desktop" || fail "the menu entry does not name the icon"
command -v desktop-file-validate >/dev/null 2>&1 || fail "desktop-file-validate is missing (scripts/setup.sh installs it)"
desktop-file-validate "$desktop" || fail "the menu entry is not valid"
for px in 16 32 48 128 256; do
  png=$work/root/usr/share/icons/hicolor/${px}x${px}/apps/exposure.png
  [ "$(head -c 4 "$png" | tail -c 3)" = PNG ] || fail "$png is no PNG"
  # Width and height: the big-endian words at bytes 16 and 20.
  size=$(od -An -tu1 -j16 -N8 "$png" | awk '{print ($3*256+$4) "x" ($7*256+$8)}')
  [ "$size" = "${px}x${px}" ] || fail "$png is $size, not ${px}x${px}"
done

# The installed game started from an unrelated folder finds its content beside itself
# (../share/exposure/content), with nothing in the environment pointing at the build tree,
# and runs as cleanly as the build tree's own program.
mkdir -p "$work/elsewhere"
run() {  # run PROGRAM NAME SCENE
  (cd "$work/elsewhere" &&
   env -u EXPOSURE_CONTENT -u EXPOSURE_GENERATED_CONTENT -u EXPOSURE_DATA_DIR \
     "$1" --headless --frames 60 --scene "$3" --data-dir "$work/data-$2" --report "$work/report-$2.json") \
    >"$work/run-$2.txt" 2>&1 || { cat "$work/run-$2.txt"; fail "$2 run of $3 failed"; }
}
for scene in TitleScene PlayerDemo; do
  run "$work/root/usr/bin/exposure" installed-$scene $scene
  run "$build/app/exposure" built-$scene $scene
  grep -q "scene '$scene' loaded" "$work/run-installed-$scene.txt" || fail "the installed game did not load $scene"
  count() { grep -o "\"$1\": [0-9]*" "$work/report-$2.json" | grep -o '[0-9]*$'; }
  for level in errors warnings; do
    [ "$(count $level installed-$scene)" = "$(count $level built-$scene)" ] ||
      { cat "$work/run-installed-$scene.txt"; fail "the installed game logs more $level in $scene than the built one"; }
  done
done
echo "package ok: $(basename "$deb"), $(wc -l <"$work/files.txt") entries"
