#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS on a scratch copy of its seed corpus.
set -euo pipefail
name=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
seeds=$ROOT/fuzz/corpus/$name
log=$work/log
# A target's own dictionary (fuzz/<name>.dict) and flags (fuzz/<name>.options, one line).
extra=()
if [ -f "$ROOT/fuzz/$name.dict" ]; then
  extra+=("-dict=$ROOT/fuzz/$name.dict")
fi
if [ -f "$ROOT/fuzz/$name.options" ]; then
  read -r -a options <"$ROOT/fuzz/$name.options"
  extra+=("${options[@]}")
fi
if "$BUILD/fuzz/fuzz/$name" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$BUILD/fuzz/$name-" ${extra[@]+"${extra[@]}"} \
  "$work/corpus" "$seeds" >"$log" 2>&1; then
  echo "fuzz $name: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
else
  echo "fuzz $name: FAILED"
  tail -n 60 "$log"
  exit 1
fi
