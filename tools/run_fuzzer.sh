#!/usr/bin/env bash
# Runs one fuzz target for FUZZ_SECONDS on a scratch copy of its seed corpus, then replays every
# input it kept (and the seeds) again in other orders (fuzz/replay_check.cc): an input that
# behaves differently depends on state the target carried over, so a finding would not reproduce
# alone; such inputs are kept beside the crash artifacts.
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
  replay=$BUILD/fuzz/fuzz/${name}_replay
  if [ -x "$replay" ] && ! "$replay" "$work/corpus" "$seeds" >"$work/replay" 2>&1; then
    echo "fuzz $name: inputs behave differently after other inputs"
    tail -n 20 "$work/replay"
    sed -n 's/^differs from one run to the next: //p' "$work/replay" | while read -r input; do
      cp "$input" "$BUILD/fuzz/$name-unstable-$(basename "$input")"
    done
    exit 1
  fi
else
  echo "fuzz $name: FAILED"
  tail -n 60 "$log"
  exit 1
fi
