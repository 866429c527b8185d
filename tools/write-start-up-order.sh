#!/usr/bin/env bash
# Writes tools/start_up_order.txt: the functions that dirsurvey runs to start, to ask for its
# version and to survey an empty folder and a small one, in that order, each once. The link
# puts them first in the binary, side by side (CMakeLists.txt), so that a run maps a few pages
# of code rather than one or two pages of each of many places. Run it after a change that moves
# much of what a run's start calls, with the build folders to read (by default build/dev and
# build/release, those the program is timed and packaged from); it needs valgrind.
#
#   tools/write-start-up-order.sh [BUILD_DIR...]
set -euo pipefail
cd "$(dirname "$0")/.."
builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(build/dev build/release)
command -v valgrind >/dev/null || { echo "write-start-up-order.sh: needs valgrind" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/empty" "$scratch/small/SUB/DEEPER"
for name in ONE.TXT TWO.DAT SUB/THREE.EXE SUB/DEEPER/FOUR.BAT; do
  head -c 1234 /dev/zero >"$scratch/small/$name"
done

# The functions (by their symbols) one run calls, as callgrind names them.
functions_of() {
  local binary=$1
  shift
  if ! valgrind --tool=callgrind --demangle=no --callgrind-out-file="$scratch/out" \
    "$binary" "$@" >/dev/null 2>&1; then
    echo "write-start-up-order.sh: $binary $* failed" >&2
    exit 1
  fi
  sed -n 's/^c\{0,1\}fn=([0-9]*) //p' "$scratch/out"
}

: >"$scratch/all"
for run in "--version" "--headless --keys q $scratch/empty" "--headless --keys q $scratch/small"; do
  for build in "${builds[@]}"; do
    # shellcheck disable=SC2086  # the run's words
    functions_of "$build/dirsurvey" $run >>"$scratch/all"
  done
done
# Each once, where it first came, and only those the binaries define.
for build in "${builds[@]}"; do nm --defined-only "$build/dirsurvey" | awk '{print $3}'; done |
  sort -u >"$scratch/defined"
awk 'NR == FNR { defined[$0] = 1; next } defined[$0] && !seen[$0]++' "$scratch/defined" \
  "$scratch/all" >tools/start_up_order.txt
echo "tools/start_up_order.txt: $(wc -l <tools/start_up_order.txt) functions" >&2
