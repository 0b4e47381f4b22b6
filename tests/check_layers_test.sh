#!/usr/bin/env bash
# scripts/check-layers over scratch trees, each holding one include: the arrows the folder table
# forbids (an OS header outside platform/ and the mains, pipeline reaching terra or a platform
# header that is not one of its interfaces, Qt in a core room or in such an interface) must fail
# naming the file and line, and the arrows it allows must pass.
# Usage: tests/check_layers_test.sh [SOURCE_DIR]
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/..}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# check FILE LINE EXPECTED: a tree holding only FILE with LINE as its second line, where EXPECTED
# is "pass" or "fail".
check() {
  local file=$1 line=$2 expected=$3 tree output
  tree=$(mktemp -d "$scratch/tree.XXXXXX")
  mkdir -p "$tree/$(dirname "$file")"
  printf '// A file of the scratch tree.\n%s\n' "$line" >"$tree/$file"
  if output=$("$source_dir/scripts/check-layers" "$tree"); then
    got=pass
  else
    got=fail
  fi
  if [ "$got" != "$expected" ]; then
    echo "FAILED: $file with '$line': expected $expected, got $got: $output"
    failures=$((failures + 1))
  elif [ "$got" = fail ] && ! grep -q "^$file:2: " <<<"$output"; then
    echo "FAILED: $file with '$line': the refusal does not name $file:2: $output"
    failures=$((failures + 1))
  fi
}

check mesh/work.cpp '#include <unistd.h>' fail
check btg/writer.cpp '#  include <sys/stat.h>' fail
check batch/watch.cpp '#include <signal.h>' fail
check batch/watch.cpp '#include <csignal>' pass
check sphere/view.cpp '#include <pthread.h>' fail
check app/window.cpp '#include <fcntl.h>' fail
check app/main.cpp '#include <unistd.h>' pass
check batch/main.cpp '#include <unistd.h>' pass
check terra/main.cpp '#include <sys/mman.h>' pass
check terra/mesher.cpp '#include <sys/mman.h>' fail
check platform/files.cpp '#include <dirent.h>' pass
check pipeline/steps.cpp '#include "terra/mesher.h"' fail
check pipeline/steps.cpp '#include "platform/picture_file.h"' fail
check pipeline/steps.cpp '#include "platform/safe_save.h"' pass
check pipeline/steps.cpp '#include "sphere/wrap.h"' pass
check pipeline/steps.cpp '#include "app/main_window.h"' fail
check platform/safe_save.h '#include <QString>' fail
check platform/safe_save.h '#include "platform/preview_raster.h"' fail
check render/walk.cpp '#include <QImage>' fail
check batch/options.cpp '#include "app/main_window.h"' fail

[ $failures -eq 0 ] && echo "check-layers: every planted include judged right"
exit $((failures > 0))
