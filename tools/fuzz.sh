#!/usr/bin/env bash
# The long fuzzing campaign: builds the fuzz preset (clang) and runs every fuzz target side by
# side, one process each, until it has tried RUNS inputs or SECONDS have passed (10 million
# and 900 by default), starting from the seeds in fuzz/corpus and from what earlier campaigns
# found (build/fuzz/campaign/NAME). Prints one table row per target: inputs, crashes, time.
# A crash, leak or hang stops its target and leaves the input in build/fuzz/campaign/findings.
#
#   tools/fuzz.sh [SECONDS [RUNS]]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-900}
runs=${2:-10000000}
source tools/setup.sh
dirsurvey_install_missing "${DIRSURVEY_PACKAGES[@]}" "${DIRSURVEY_TEST_PACKAGES[@]}"
dirsurvey_build fuzz

# The longest input each target is given: room beyond its seeds.
max_len() {
  case $1 in
    fat_image) echo 65537 ;;
    format_using) echo 64 ;;
    *) echo 16384 ;;
  esac
}

campaign=build/fuzz/campaign
findings=$campaign/findings
mkdir -p "$findings"
pids=()
targets=()
for binary in build/fuzz/*_fuzz; do
  name=$(basename "$binary" _fuzz)
  targets+=("$name")
  mkdir -p "$campaign/$name"
  (
    start=$(date +%s)
    status=0
    "$binary" -runs="$runs" -max_total_time="$seconds" -max_len="$(max_len "$name")" \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
      "$campaign/$name" "fuzz/corpus/$name" >"$campaign/$name.log" 2>&1 || status=$?
    echo "$status $(($(date +%s) - start))" >"$campaign/$name.result"
  ) &
  pids+=($!)
done
echo "fuzzing ${targets[*]} for up to $seconds s or $runs inputs each ..." >&2
for pid in "${pids[@]}"; do wait "$pid"; done

echo "| target | inputs | crashes | time |"
echo "|---|---:|---:|---:|"
failed=0
for name in "${targets[@]}"; do
  read -r status elapsed <"$campaign/$name.result"
  inputs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$campaign/$name.log" | tail -1)
  crashes=$(find "$findings" -name "$name-*" | wc -l)
  [ "$status" -ne 0 ] && failed=1
  inputs=$(echo "${inputs:-0}" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta')  # 1,234,567
  printf '| %s | %s | %s | %d min %02d s |\n' "$name" "$inputs" \
    "$crashes" $((elapsed / 60)) $((elapsed % 60))
done
[ "$failed" -eq 0 ] || echo "a target failed: see $campaign/*.log and $findings" >&2
exit "$failed"
