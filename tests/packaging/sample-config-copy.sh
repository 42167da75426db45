#!/usr/bin/env bash
# The build puts the sample config.ini beside the programs when there is none there, and never
# replaces one that exists: the programs write their own settings into it.
# Usage: sample-config-copy.sh <source-folder> <build output folder>
set -euo pipefail
source="$1"
bin="$2"
sample="$source/resources/config.ini"
copy="$source/resources/CopySampleConfig.cmake"
area="$(mktemp -d)"
trap 'rm -rf "$area"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

[ -f "$bin/config.ini" ] || fail "the build left no config.ini beside the programs in $bin"

# None there (the folder itself missing, too): the sample is copied byte for byte.
cmake -DSOURCE="$sample" -DDESTINATION="$area/bin/config.ini" -P "$copy"
cmp -s "$sample" "$area/bin/config.ini" || fail "the sample was not copied"

# One there: kept as it is, also when it is older than the sample.
printf '[Trelvik Log]\r\nLogCategory=3\r\n\r\n' >"$area/bin/config.ini"
touch -d '2000-01-01' "$area/bin/config.ini"
cp -p "$area/bin/config.ini" "$area/own.ini"
cmake -DSOURCE="$sample" -DDESTINATION="$area/bin/config.ini" -P "$copy"
cmp -s "$area/own.ini" "$area/bin/config.ini" || fail "an existing config.ini was replaced"

# A link to a file not made yet is someone's choice too: it stays, and nothing is written.
ln -s "$area/elsewhere.ini" "$area/link.ini"
cmake -DSOURCE="$sample" -DDESTINATION="$area/link.ini" -P "$copy"
[ -L "$area/link.ini" ] && [ ! -e "$area/elsewhere.ini" ] || fail "a link to no file was replaced"
echo "The sample is copied when none is there and never replaces one."
