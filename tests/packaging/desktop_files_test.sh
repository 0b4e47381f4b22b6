#!/usr/bin/env bash
# The files that make Skyloom a desktop program, as built: the launcher entry, the metadata and
# the MIME type pass their validators, the icons are the window's, the manual pages format without
# a warning and name every option the programs' --help gives, and the bash completion offers those
# options and the right files after each option.
# Usage: desktop_files_test.sh BUILD_FOLDER SOURCE_FOLDER
set -euo pipefail
build=$1
source=$2
packaging=$build/packaging
id=$(sed -n 's/^Icon=//p' "$packaging"/*.desktop)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Validators: each fails on an error or a warning.
desktop-file-validate "$packaging/$id.desktop" >"$scratch/out" 2>&1 && ! [ -s "$scratch/out" ] ||
  fail "desktop-file-validate: $(cat "$scratch/out")"
appstreamcli validate --no-net "$packaging/$id.metainfo.xml" >"$scratch/out" 2>&1 ||
  fail "appstreamcli validate: $(cat "$scratch/out")"
mkdir -p "$scratch/mime/packages"
cp "$packaging/$id.xml" "$scratch/mime/packages/"
XDG_DATA_HOME=$scratch update-mime-database "$scratch/mime" >"$scratch/out" 2>&1 && ! [ -s "$scratch/out" ] ||
  fail "update-mime-database: $(cat "$scratch/out")"
grep -q "application/x-vantor-btg" "$scratch/mime/types" ||
  fail "the MIME database made from $id.xml has no BTG type"

# The launcher shows the window's own icon: the theme's 32 and 256 pixel icons are the window's,
# pixel for pixel, and the scalable one keeps the mesh as lines over the tile's picture.
cmp -s "$packaging/icons/32x32.png" "$source/app/art/icon-32.png" &&
  cmp -s "$packaging/icons/256x256.png" "$source/app/art/icon-256.png" ||
  fail "the launcher icons differ from the window's icon in app/art"
grep -q 'xlink:href="data:image/png;base64,' "$packaging/icons/scalable.svg" &&
  [ "$(grep -c '<polyline\|<path\|<ellipse\|<circle' "$packaging/icons/scalable.svg")" -ge 7 ] ||
  fail "the scalable icon lacks its tile picture or its mesh lines"

# The options each program's --help names: words that start with - or --.
help_options() {
  "$@" --help | grep -o -E '(^|[ [,])--?[a-z][a-z-]*' | sed 's/^[][ ,]*//' | sort -u
}
batch_options=$(help_options "$build/bin/skyloom-batch")
terra_options=$(help_options "$build/bin/terra")
skyloom_options=$(help_options "$build/bin/skyloom")

# Manual pages: no formatting warning, every option of --help written (with roff's \- dashes).
for page in skyloom skyloom-batch terra; do
  file=$packaging/man/$page.1.gz
  warnings=$(MANWIDTH=80 man --warnings -l -E UTF-8 "$file" 2>&1 >/dev/null || echo "man failed")
  [ -z "$warnings" ] || fail "man $page: $warnings"
  case $page in
    skyloom) options=$skyloom_options ;;
    skyloom-batch) options=$batch_options ;;
    terra) options=$terra_options ;;
  esac
  for option in $options; do
    zcat "$file" | grep -q -F -- "${option//-/\\-}" || fail "man $page does not name $option"
  done
done

# Bash completion, as bash runs it: COMP_WORDS and COMP_CWORD in, COMPREPLY out.
mkdir -p "$scratch/files/meshes" "$scratch/files/My Pictures"
touch "$scratch/files/"{a.png,x.BTG,y.btg,notes.txt}
complete_line() {
  (
    cd "$scratch/files"
    # shellcheck source=/dev/null
    source "$source/packaging/skyloom-batch.bash"
    read -r -a COMP_WORDS <<<"$1"
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _skyloom_batch
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -s -d '|'
  )
}
while IFS='|' read -r line expected; do
  got=$(complete_line "$line")
  [ "$got" = "$expected" ] || fail "completing '$line': expected '$expected', got '$got'"
done <<'CASES'
skyloom-batch --qu|--quality
skyloom-batch --quality |best|standard
skyloom-batch --quality b|best
skyloom-batch -p |
skyloom-batch --timeout |
skyloom-batch -o |My Pictures|meshes
skyloom-batch --work-folder m|meshes
skyloom-batch --show |My Pictures|meshes|x.BTG|y.btg
skyloom-batch -p 2000 a|a.png
skyloom-batch --render render.png n|notes.txt
CASES
completed=$(complete_line "skyloom-batch -" | tr '|' '\n' | sort -u)
[ "$completed" = "$batch_options" ] ||
  fail "completed options differ from --help: $(diff <(echo "$completed") <(echo "$batch_options") | grep '^[<>]' | paste -s -d ' ')"

[ "$failures" -eq 0 ] || exit 1
echo "desktop files: all checks passed"
