#!/usr/bin/env bash
# The program in a folder its user cannot write, as an installed copy is: it still reads the
# controller, keeps config.ini and Trelvik.log in the user's XDG folders (the configuration seeded
# from the sample beside the program), says so on standard error only the first time, traces it,
# and leaves its own folder untouched. The same user in a folder it can write keeps the files
# beside the program, as always.
# Usage: read-only-program-folder.sh <folder holding trelvik and VsCRLib.so>
set -euo pipefail
bin="$1"

# Root writes anywhere, so as root the program runs as nobody; any other user is unprivileged
# already and the folder is made read-only instead.
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  if ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "SKIP: running as root without setpriv or the user nobody to drop privileges to"
    exit 77
  fi
  as_user=(setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups)
fi

area="$(mktemp -d)"
trap 'chmod -R u+w "$area"; rm -rf "$area"' EXIT
chmod 755 "$area"
app="$area/app"
mkdir "$app" "$area/home" "$area/sim" "$area/out"
cp "$bin/trelvik" "$bin/VsCRLib.so" "$app/"
# A sample that turns the trace on: the log then shows that the copy came from it.
printf '; the administrator'"'"'s defaults\r\n[Trelvik Log]\r\nLogCategory=1\r\n\r\n' >"$app/config.ini"
if [ ${#as_user[@]} -gt 0 ]; then
  chown nobody "$area/home" "$area/sim" "$area/out"
else
  chmod 555 "$app"
fi
cp "$app/config.ini" "$area/sample.ini"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Runs the program as the unprivileged user with a clean environment plus the given variables;
# sets status and the standard error text.
run() {
  local output="$1"
  shift
  status=0
  env -i PATH=/usr/bin:/bin HOME="$area/home" TRELVIK_SIM_DIR="$area/sim" "$@" \
    "${as_user[@]}" "$app/trelvik" -R "$output" 2>"$area/stderr" || status=$?
  stderr="$(cat "$area/stderr")"
}

utf16() {
  iconv -f UTF-16LE -t UTF-8 "$1" | tr -d '\r'
}

config="$area/home/.config/trelvik"
state="$area/home/.local/state/trelvik"

run "$area/out/first.bin"
[ "$status" -eq 0 ] || fail "the read ended with status $status: $stderr"
cmp -s "$area/out/first.bin" "$area/sim/c0-flash.bin" || fail "the bytes read differ from the flash"
expected="trelvik: $app/ cannot be written; config.ini is kept in $config/ and Trelvik.log in $state/"
[ "$stderr" = "$expected" ] || fail "standard error at the first run was
$stderr
instead of
$expected"
grep -q '^LogCategory=1' "$config/config.ini" || fail "config.ini was not seeded from the sample"
grep -q "^; the administrator's defaults" "$config/config.ini" || fail "the sample's comment is lost"
log="$(utf16 "$state/Trelvik.log")"
grep -q "trelvik::TraceFileFolders:> Program folder not writable: $app/; config.ini in $config/, Trelvik.log in $state/\$" <<<"$log" ||
  fail "the log does not say where the files are:
$log"
grep -q "CParseArg::Parse_Arg:> Cmd Line: $app/trelvik -R $area/out/first.bin\$" <<<"$log" ||
  fail "the log lacks the command line:
$log"
[ ! -e "$app/Trelvik.log" ] || fail "a log was made beside the program"
cmp -s "$app/config.ini" "$area/sample.ini" || fail "the sample beside the program changed"

run "$area/out/second.bin"
[ "$status" -eq 0 ] || fail "the second read ended with status $status: $stderr"
[ -z "$stderr" ] || fail "the second run wrote to standard error: $stderr"

# The XDG variables move both files.
run "$area/out/third.bin" XDG_CONFIG_HOME="$area/home/cfg" XDG_STATE_HOME="$area/home/st"
[ "$status" -eq 0 ] || fail "the read with XDG folders ended with status $status: $stderr"
[ -f "$area/home/cfg/trelvik/config.ini" ] || fail "config.ini is not in \$XDG_CONFIG_HOME/trelvik"
[ -f "$area/home/st/trelvik/Trelvik.log" ] || fail "Trelvik.log is not in \$XDG_STATE_HOME/trelvik"
grep -q "cfg/trelvik/" <<<"$stderr" || fail "the new folder was not announced: $stderr"

# The same user in a folder it may write: everything stays beside the program.
if [ ${#as_user[@]} -gt 0 ]; then
  chown nobody "$app"
else
  chmod 755 "$app"
fi
run "$area/out/fourth.bin"
[ "$status" -eq 0 ] || fail "the read from a writable folder ended with status $status: $stderr"
[ -z "$stderr" ] || fail "a writable folder gave a line on standard error: $stderr"
[ -f "$app/Trelvik.log" ] || fail "no log beside the program in a writable folder"
echo "read-only program folder: files in the user's folders, announced once; the writable folder unchanged"
