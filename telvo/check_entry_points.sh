#!/usr/bin/env bash
# Fails unless the plugin library exports exactly its three entry points.
set -euo pipefail
exports=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ')
expected="PPP_GetInterface PPP_InitializeModule PPP_ShutdownModule "
if [ "$exports" != "$expected" ]; then
  echo "$1 exports: $exports"
  exit 1
fi
echo "$1 exports only the entry points"
