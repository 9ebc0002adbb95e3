#!/usr/bin/env bash
# Builds the fuzz targets with clang in the sanitizer pass's tree and runs every
# target for a short time, as many at once as there are cores. Fails on any
# crash, leak, hang or sanitizer report; prints each target's coverage.
#   ORVEX_FUZZ_SECONDS    seconds per target (default 30, at most 60)
#   ORVEX_FUZZ_BUILD_DIR  build folder (default: the sanitizer pass's,
#                         ORVEX_SANITIZE_DIR or build-asan)
#   ORVEX_FUZZ_JOBS       targets run at once (default: the number of cores)
#   ORVEX_FUZZ_TARGETS    names of the targets to run, without "_fuzz",
#                         separated by spaces (default: every target)
# Longer runs by hand: see fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh fuzz

seconds=${ORVEX_FUZZ_SECONDS:-30}
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -lt 1 ] || [ "$seconds" -gt 60 ]; then
  echo "fuzz: ORVEX_FUZZ_SECONDS must be a whole number from 1 to 60, not '$seconds'" >&2
  exit 2
fi
build=${ORVEX_FUZZ_BUILD_DIR:-${ORVEX_SANITIZE_DIR:-build-asan}}
jobs=${ORVEX_FUZZ_JOBS:-$(nproc)}

# The sanitizer pass's tree (tools/sanitized_tree.sh): after tools/sanitize.sh
# nothing is left to build; alone, only what the targets need is built.
. tools/sanitized_tree.sh
configure_sanitized_tree
built_from=$SECONDS
cmake --build "$build" -j "$jobs" --target fuzz
echo "fuzz: build took $((SECONDS - built_from)) s"

out="$build/fuzz"
rm -rf "$out/seeds" "$out/logs"
mkdir -p "$out/logs"
"$out/make_seeds" fuzz/seeds data/base "$out/seeds"

# Text formats have a dictionary each; the map targets share theirs.
dictionary_for() {
  case "$1" in
    map_*) echo fuzz/dict/map.dict ;;
    ovx_*) echo fuzz/dict/ovx.dict ;;
    *) [ -f "fuzz/dict/$1.dict" ] && echo "fuzz/dict/$1.dict" ;;
  esac
  return 0
}

export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# Off for the reason tools/sanitize.sh gives.
export ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0

run_one() {
  local name=$1 program=$2
  local dict
  dict=$(dictionary_for "$name")
  mkdir -p "$out/corpus/$name" "$out/artifacts/$name"
  local args=(-max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$out/artifacts/$name/")
  [ -n "$dict" ] && args+=(-dict="$dict")
  if "$program" "${args[@]}" "$out/corpus/$name" "$out/seeds/$name" >"$out/logs/$name.log" 2>&1; then
    echo ok >"$out/logs/$name.result"
  else
    echo "failed ($?)" >"$out/logs/$name.result"
  fi
}

names=()
running=0
only=" ${ORVEX_FUZZ_TARGETS:-} "
for program in "$out"/*_fuzz; do
  name=$(basename "$program" _fuzz)
  if [ "$only" != "  " ] && [[ "$only" != *" $name "* ]]; then
    continue
  fi
  names+=("$name")
  run_one "$name" "$program" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %8s %10s  %s\n' target edges runs result
for name in "${names[@]}"; do
  log="$out/logs/$name.log"
  result=$(cat "$out/logs/$name.result" 2>/dev/null || echo "no result")
  edges=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
  runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | cut -d' ' -f2 || true)
  printf '%-16s %8s %10s  %s\n' "$name" "${edges:--}" "${runs:--}" "$result"
  [ "$result" = ok ] || failed=1
done
if [ "$failed" -ne 0 ]; then
  for name in "${names[@]}"; do
    if [ "$(cat "$out/logs/$name.result" 2>/dev/null)" != ok ]; then
      echo "=== $name: $out/logs/$name.log (reproducer in $out/artifacts/$name/)"
      tail -n 60 "$out/logs/$name.log"
    fi
  done
  exit 1
fi
