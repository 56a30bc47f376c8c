#!/usr/bin/env bash
# Fails when the 3D plugin library needs an EGL or GL library: it draws through the host's GL
# interface only.
set -euo pipefail
needed=$(readelf -d "$1" | awk '/NEEDED/ {print $5}' | tr -d '[]')
if echo "$needed" | grep -Eq '^lib(EGL|GLESv1_CM|GLESv2|GL|OpenGL)\.so'; then
  echo "$1 needs:" $needed
  exit 1
fi
echo "$1 needs no GL library"
