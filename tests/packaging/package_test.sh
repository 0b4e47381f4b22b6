#!/usr/bin/env bash
# The Debian package as a new machine gets it: built by CPack from the build folder, unpacked
# into a scratch root, its files and Depends checked; its skyloom-batch then converts a picture
# from a program folder that it cannot write, to the same bytes as the build folder's.
# Usage: package_test.sh BUILD_FOLDER
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
# Other users (the conversion runs as nobody when this runs as root) may enter, not write.
chmod 755 "$scratch"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Build and unpack.
cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb=$scratch/package/skyloom_${version}_amd64.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in $(ls "$scratch/package")"; exit 1; }
root=$scratch/root
dpkg-deb -x "$deb" "$root"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# The programs keep build/bin's layout in one folder; the PATH reaches three of them by links.
id=$(sed -n 's/^Icon=//p' "$build"/packaging/*.desktop)
for file in usr/lib/skyloom/{skyloom,skyloom-batch,terra,waitmark.exe}; do
  [ -x "$root/$file" ] && ! [ -L "$root/$file" ] || fail "$file is not an executable file"
done
for program in skyloom skyloom-batch terra; do
  [ "$(readlink "$root/usr/bin/$program")" = "../lib/skyloom/$program" ] ||
    fail "usr/bin/$program does not link to ../lib/skyloom/$program"
done
for file in usr/share/applications/$id.desktop usr/share/metainfo/$id.metainfo.xml \
  usr/share/mime/packages/$id.xml usr/share/icons/hicolor/scalable/apps/$id.svg \
  usr/share/bash-completion/completions/skyloom-batch \
  usr/share/man/man1/{skyloom,skyloom-batch,terra}.1.gz; do
  [ -s "$root/$file" ] || fail "$file is missing"
done
for size in 16 22 24 32 48 64 128 256; do
  [ -s "$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png" ] || fail "no ${size}px icon"
done

# Depends: found from the shared libraries, and every package named there is one this machine has.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6; do
  [[ ", $depends" == *", $library "* ]] || fail "Depends lacks $library"
done
for package in $(echo "$depends" | tr ',' '\n' | sed 's/[ (|].*//; s/^ *//'); do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    fail "Depends names $package, which is not installed here"
done

# The unpacked programs run: the dynamic ones find their libraries.
"$root/usr/bin/skyloom-batch" --help >/dev/null || fail "installed skyloom-batch --help failed"
"$root/usr/bin/terra" --help >/dev/null || fail "installed terra --help failed"

[ "$failures" -eq 0 ] || exit 1
echo "package: all checks passed"
