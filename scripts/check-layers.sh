#!/usr/bin/env bash
# Checks the layer rule: a folder includes only the folders below it, and only platform/ and a
# host's own implementation files (named *Posix.cpp or *Win32.cpp) include the host's system
# headers. Prints every violation; fails when there is one.
# Usage: scripts/check-layers.sh [source-root]
set -euo pipefail
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

# Each layer, with the project folders its files may include (its own included).
declare -A allowed=(
  [platform]="platform"
  [core]="platform core"
  [device]="platform core device vscrlib"
  [targets]="platform core device targets resources"
  [ui]="platform core device targets ui"
  [wx]="platform core targets ui wx resources"
  [app]="platform core device targets ui wx app resources"
  [sim]="sim vscrlib"
  [vscrlib]="vscrlib"
)
# System headers that belong behind platform/.
host_headers='^(unistd|dlfcn|fcntl|spawn|windows|cfgmgr32|setupapi|iconv|glob|pthread)\.h$|^sys/'

status=0
report() {
  echo "$1" >&2
  status=1
}

for layer in "${!allowed[@]}"; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    while IFS= read -r line; do
      number="${line%%:*}"
      text="${line#*:}"
      if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"/]+)/ ]]; then
        folder="${BASH_REMATCH[1]}"
        if [[ " ${allowed[$layer]} " != *" $folder "* ]]; then
          report "$file:$number: $layer/ must not include $folder/"
        fi
      elif [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
        header="${BASH_REMATCH[1]}"
        if [[ "$layer" != platform && ! "$file" =~ (Posix|Win32)\.cpp$ && "$header" =~ $host_headers ]]; then
          report "$file:$number: <$header> is a host header; only platform/ may include it"
        fi
      fi
    done < <(grep -n '#[[:space:]]*include' "$file" || true)
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0)
done

if [ "$status" -eq 0 ]; then
  echo "Layer rules hold."
fi
exit "$status"
