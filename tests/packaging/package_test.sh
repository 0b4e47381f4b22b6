#!/usr/bin/env bash
# The Debian package as a new machine gets it: built by CPack from the build folder, unpacked
# into a scratch root, its files and Depends checked; its skyloom-batch then converts a picture
# from a program folder that it cannot write, to the same bytes as the build folder's.
# Usage: package_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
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
# The preparation module lies beside them, where they open it.
[ -f "$root/usr/lib/skyloom/libskyloom-prepare.so" ] || fail "usr/lib/skyloom/libskyloom-prepare.so is missing"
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

# What a desktop learns from the package: the BTG type, with Skyloom as its handler.
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1 || fail "update-mime-database failed"
update-desktop-database "$root/usr/share/applications" || fail "update-desktop-database failed"
grep -q "^application/x-vantor-btg=$id.desktop;" "$root/usr/share/applications/mimeinfo.cache" ||
  fail "Skyloom does not handle BTG files: $(cat "$root/usr/share/applications/mimeinfo.cache")"
for program in skyloom skyloom-batch terra; do
  [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] ||
    fail "installed $program --version is not '$program $version'"
done

# A picture converted by the installed skyloom-batch, whose program folder the user cannot write
# (as root, the conversion runs as nobody), gives the bytes the build folder's gives in a
# writable program folder of its own.
mkdir "$scratch/built" "$scratch/results" "$scratch/home"
cp "$build/bin/"{skyloom-batch,terra,waitmark.exe,libskyloom-prepare.so} "$scratch/built/"
cp "$source/app/art/default.png" "$scratch/picture.png"
chmod 644 "$scratch/picture.png"
chmod 777 "$scratch/results"
"$scratch/built/skyloom-batch" -p 1500 "$scratch/picture.png" "$scratch/built.BTG" >/dev/null
"$scratch/built/skyloom-batch" -p 1500 --prepare auto "$scratch/picture.png" \
  "$scratch/built-prepared.BTG" >/dev/null
if [ "$(id -u)" = 0 ]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  # The home is the user's own: a cache home that others may write to is refused.
  chown nobody:nogroup "$scratch/home"
else
  as_user=()
  chmod -R a-w "$root/usr/lib/skyloom"
fi
if env -u XDG_CACHE_HOME HOME="$scratch/home" "${as_user[@]}" "$root/usr/bin/skyloom-batch" \
  --verbose -p 1500 "$scratch/picture.png" "$scratch/results/installed.BTG" \
  >"$scratch/out" 2>"$scratch/err"; then
  cmp "$scratch/built.BTG" "$scratch/results/installed.BTG" ||
    fail "the installed skyloom-batch wrote other bytes than the build folder's"
  expected="skyloom-batch: work files in $scratch/home/.cache/skyloom (the program folder $root/usr/lib/skyloom cannot be written)"
  [ "$(cat "$scratch/err")" = "$expected" ] || fail "--verbose said '$(cat "$scratch/err")'"
  [ "$(stat -c %a "$scratch/home/.cache/skyloom")" = 700 ] || fail "the work folder is not 0700"
  echo "installed conversion: $(tr '\n' ' ' <"$scratch/out")"
else
  fail "the installed skyloom-batch failed: $(cat "$scratch/err")"
fi
# A preparation, in the module the installed program opens from its own folder.
if env -u XDG_CACHE_HOME -u SKYLOOM_MODULE_DIR HOME="$scratch/home" "${as_user[@]}" \
  "$root/usr/bin/skyloom-batch" -p 1500 --prepare auto "$scratch/picture.png" \
  "$scratch/results/prepared.BTG" >/dev/null 2>"$scratch/err"; then
  cmp "$scratch/built-prepared.BTG" "$scratch/results/prepared.BTG" ||
    fail "the installed skyloom-batch prepared the picture otherwise than the build folder's"
else
  fail "the installed skyloom-batch failed to prepare a picture: $(cat "$scratch/err")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "package: all checks passed"
