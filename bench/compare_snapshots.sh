#!/usr/bin/env bash
# Runs two builds of dirsurvey on every tree and image that whole_run_bench made, paging
# through the whole table, and compares every text snapshot they write. A host tree is copied
# to a tmpfs first, so that nothing else writing to the disk changes the free space between
# the two runs; the snapshots go elsewhere, so that the first run's do not change it either.
#
#   bench/compare_snapshots.sh OLD_BINARY NEW_BINARY [TREES_DIR] [TMPFS_DIR]
set -euo pipefail
if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BINARY NEW_BINARY [TREES_DIR] [TMPFS_DIR]" >&2
  exit 2
fi
old=$1
new=$2
trees=${3:-${XDG_CACHE_HOME:-$HOME/.cache}/dirsurvey-bench}
work=$(mktemp -d "${4:-/dev/shm}/dirsurvey-compare.XXXXXX")
snaps=$(mktemp -d "${TMPDIR:-/tmp}/dirsurvey-snapshots.XXXXXX")
trap 'rm -rf "$work" "$snaps"' EXIT
# Seven pages of forty directories hold the 271 entries; the eighth m shows the first again.
keys=mmmmmmmmq
status=0
for source in "$trees"/*; do
  name=$(basename "$source")
  case $name in *.done | *.staging) continue ;; esac
  target=$source
  if [ -d "$source" ]; then
    mkdir "$work/$name"
    cp -a "$source/." "$work/$name/"  # the tree itself, where $source is a link to it
    target=$work/$name
  fi
  for build in old new; do
    MTOOLS_SKIP_CHECK=1 "${!build}" --headless --keys "$keys" --snapshots "$snaps/$build" \
      "$target" >/dev/null 2>&1
  done
  count=$(ls "$snaps/new" | wc -l)
  if diff -r -q "$snaps/old" "$snaps/new" >/dev/null; then
    echo "$name: $count snapshots, all equal"
  else
    echo "$name: snapshots differ:"
    diff -r "$snaps/old" "$snaps/new" | head -20 || true
    status=1
  fi
  rm -rf "$snaps/old" "$snaps/new"
  if [ "$target" != "$source" ]; then rm -rf "$target"; fi
done
exit $status
