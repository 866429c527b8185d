#!/usr/bin/env bash
# Checks that every C++ file of the project is formatted as .clang-format says; lists the
# files that are not and fails. `tools/check-format.sh --fix` formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- \
  '*.cc' '*.h' | grep -v '^fuzz/corpus/')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi
# One run over every file; each line that it complains of starts with the file's name.
if ! report=$(clang-format --dry-run -Werror "${files[@]}" 2>&1); then
  echo "not formatted as .clang-format says (tools/check-format.sh --fix formats them):" >&2
  grep -oE '^[^:]+\.(cc|h):' <<<"$report" | sort -u | sed 's/:$//; s/^/  /' >&2
  exit 1
fi
