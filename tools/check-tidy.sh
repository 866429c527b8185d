#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy at the root and in the analyser's folders) over every C++ file
# that the dev build compiles, in parallel; lists what it finds and fails. Skipped, with a
# line that says so, where clang-tidy is not installed.
#
#   tools/check-tidy.sh [BUILD_DIR]    (default build/dev, which must have been configured)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/dev}
if ! command -v clang-tidy >/dev/null; then
  echo "clang-tidy is not installed (package clang-tidy): its checks skipped" >&2
  exit 0
fi
files=$(python3 -c '
import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1]))})))
' "$build/compile_commands.json")
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet <<<"$files" >"$report" 2>/dev/null; then
  grep -E '(warning|error):' "$report" | sort -u >&2
  echo "clang-tidy found the above (.clang-tidy says which checks and names)" >&2
  exit 1
fi
