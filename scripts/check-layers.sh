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
  [production]="platform core production"
  [device]="platform core device vscrlib"
  [targets]="platform core production device targets resources"
  [line]="platform core production line"
  [operations]="platform core production line targets operations"
  [ui]="platform core production line targets operations ui"
  [wx]="platform core production line targets operations ui wx resources"
  [app]="platform core production line targets operations ui wx app resources"
  [sim]="sim vscrlib"
  [vscrlib]="vscrlib"
)
# System headers that belong behind platform/.
host_headers='^(unistd|dlfcn|fcntl|spawn|windows|wincred|cfgmgr32|setupapi|iconv|glob|pthread|sql|sqlext|sqltypes)\.h$|^sys/'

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

# The walls: nothing that operations/, ui/ or wx/ includes, directly or through other headers,
# may reach the device layer or the library's header. They see the target only through its table
# of operations.
# The project headers each file includes, read once for the whole tree.
declare -A direct_includes=()
while IFS= read -r line; do
  file="${line%%:*}"
  header="${line#*:}"
  header="${header#*\"}"
  header="${header%%\"*}"
  [ -f "$header" ] && direct_includes[$file]+="$header "
done < <(grep -rHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/[^"]+"' \
  --include='*.h' --include='*.cpp' platform core production line device targets operations ui wx vscrlib 2>/dev/null || true)

walled_off='^(device|vscrlib)/'
for layer in operations ui wx; do
  [ -d "$layer" ] || continue
  while IFS= read -r -d '' file; do
    # Breadth first, remembering how each header was reached, so a violation names its chain.
    declare -A reached_from=(["$file"]="")
    queue=("$file")
    while [ "${#queue[@]}" -gt 0 ]; do
      current="${queue[0]}"
      queue=("${queue[@]:1}")
      for header in ${direct_includes[$current]:-}; do
        [[ -n "${reached_from[$header]+set}" ]] && continue
        reached_from[$header]="$current"
        if [[ "$header" =~ $walled_off ]]; then
          chain="$header"
          step="$current"
          while [ -n "$step" ]; do
            chain="$step -> $chain"
            step="${reached_from[$step]}"
          done
          report "$file: $layer/ reaches ${header%%/*}/ through $chain"
          continue
        fi
        queue+=("$header")
      done
    done
    unset reached_from
  done < <(find "$layer" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done

if [ "$status" -eq 0 ]; then
  echo "Layer rules hold."
fi
exit "$status"
