#!/usr/bin/env bash
# The layer check on scratch copies of the tree: it passes on the tree as it is, and each edit
# below, which lets the windows reach the device layer, makes it fail with a message that names
# the include chain.
# Usage: tests/layers/scratch-edits.sh <source-root>
set -euo pipefail
root="$(cd "${1:?source root}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
  rm -rf "$scratch/tree"
  mkdir -p "$scratch/tree"
  (cd "$root" && cp -r platform core device targets ui wx app sim vscrlib resources scripts "$scratch/tree/")
}

failures=0
# expect <name> <pattern the message must hold>; the edit is already made in the copy.
expect() {
  local name="$1" pattern="$2" output status=0
  output="$(bash "$scratch/tree/scripts/check-layers.sh" "$scratch/tree" 2>&1)" || status=$?
  if [ "$status" -eq 0 ]; then
    echo "FAIL $name: the check passed" >&2
    failures=$((failures + 1))
  elif ! grep -qF -- "$pattern" <<<"$output"; then
    echo "FAIL $name: no line with '$pattern' in:" >&2
    echo "$output" >&2
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

fresh_copy
if ! bash "$scratch/tree/scripts/check-layers.sh" "$scratch/tree" >/dev/null; then
  echo "FAIL the unedited tree does not pass" >&2
  failures=$((failures + 1))
fi

# A header the windows include starts to include the full target object.
fresh_copy
printf '#include "targets/DevTypeInfo.h"\n' >>"$scratch/tree/targets/MpConfig.h"
expect "ui reaches device/ through a header chain" \
  "ui/DetailPage2Model.h -> targets/TargetTable.h -> targets/MpConfig.h -> targets/DevTypeInfo.h -> device/"

# A window calls a device method through the target object.
fresh_copy
cat >>"$scratch/tree/wx/AboutDlg.cpp" <<'CPP'
#include "targets/DevTypeInfo.h"
void OpenTheDeviceFromTheWindow() {
    g_pDevTypeInfo->OpenDevice();
}
CPP
expect "wx calls a device method" "wx/AboutDlg.cpp: wx/ reaches device/ through wx/AboutDlg.cpp -> targets/DevTypeInfo.h -> device/MpFlowFlash.h"

# The library's header itself, two headers down.
fresh_copy
printf '#include "device/KxEntryPoints.h"\n' >>"$scratch/tree/targets/ImageAccessors.h"
expect "ui reaches the binding two headers down" "-> device/KxEntryPoints.h"

# A window includes the device layer directly.
fresh_copy
printf '#include "device/KxFun.h"\n' >>"$scratch/tree/wx/AboutDlg.h"
expect "wx includes device/ directly" "wx/AboutDlg.h:"

[ "$failures" -eq 0 ]
