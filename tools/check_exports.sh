#!/usr/bin/env bash
# Fails when a program or shared library of ours exports a symbol of our namespaces: such a
# symbol could take the place of a dependency's symbol of the same name (or the reverse).
set -uo pipefail
build=$1
pattern='^[0-9a-f]+ [A-Za-z] (\(anonymous namespace\)::)?(talk_base|webrtc|voip2|voip|voip_stat_proto|cricket|sigslot|im|config|layout|mask|namecase|h264|telvo|pp)::'
status=0
checked=0
while IFS= read -r file; do
  head -c 4 "$file" 2>/dev/null | grep -q $'\x7fELF' || continue
  checked=$((checked + 1))
  leaks=$(nm -DC --defined-only "$file" 2>/dev/null | grep -E "$pattern" | head -n 5)
  if [ -n "$leaks" ]; then
    echo "$file exports symbols of our namespaces:"
    echo "$leaks"
    status=1
  fi
done < <(find "$build" -path '*/CMakeFiles' -prune -o -type f \( -perm -u+x -o -name '*.so' -o -name '*.node' \) -print)
echo "checked $checked binaries"
exit $status
