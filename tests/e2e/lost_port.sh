#!/usr/bin/env bash
# The real program on pseudo-terminals of dravonsim: it finds every unit, upgrades their older
# firmware, and when one unit's terminal goes away in the middle of its upgrade, that channel is
# reported lost once and ends at once, and the others finish and are found again.
#   tests/e2e/lost_port.sh BUILD_FOLDER
set -euo pipefail
build=$(realpath "$1")
work=$(mktemp -d)
sim=""
prog=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/lost_port_units.sh"

HOME="$work/home" QT_QPA_PLATFORM=offscreen "$work/prog/dravonprog" > "$work/prog.out" 2>&1 &
prog=$!

# The lines after the search that follows the upgrades (the second time port 2 is checked). The
# lost unit's terminal number may meanwhile belong to another process: the port then opens and
# stays silent instead of failing to open, and either way C2 says what to do.
after_search() { awk '/Checking Device 2 In/ { n++ } n >= 2' "$@"; }
told_again="C2 : (Check the cable of port|No programmer answered on port)"
# Waits for everything the checks below look at: the three units that stay found again with
# their new version, and C2's line at that search (the journal holds every line as it is shown).
# Then the program is asked to close, as a session's end would, and writes its log.
all_said() {
  local journal
  journal=$(cat "$work/home/QuelarxLogS"/*.journal 2>/dev/null || true)
  [ "$(grep -c "Find Device: DravonQ40LAP V1.06!" <<< "$journal" || true)" -ge 3 ] &&
    after_search <<< "$journal" | grep -Eq "$told_again"
}
while ! all_said; do
  kill -0 "$prog" 2>/dev/null || { echo "FAIL: the program ended by itself"; cat "$work/prog.out"; exit 1; }
  sleep 0.05
done
kill -TERM "$prog"
wait "$prog" || true
prog=""
log=$(ls "$work/home/QuelarxLogS"/*.log 2>/dev/null | head -n 1)
[ -n "$log" ] || { echo "FAIL: no log written"; cat "$work/prog.out"; exit 1; }
tr -d '\r' < "$log" > "$work/log.txt"

fail=0
awk '/Checking Device 2 In/ { n++ } n < 2' "$work/log.txt" > "$work/upgrade.txt"
after_search "$work/log.txt" > "$work/search.txt"
check() {  # description, expected count, pattern, file (default the whole log)
  local n
  n=$(grep -Ec -- "$3" "${4:-$work/log.txt}" || true)
  if [ "$n" -ne "$2" ]; then echo "FAIL: $1: $n lines, expected $2"; fail=1; else echo "ok: $1"; fi
}
check "four units found" 4 "Find Device: DravonQ40LAP V1.05!"
for c in C1 C3 C4; do check "$c upgraded" 1 "$c : Programmer .s Firmware Fpgrade Completed!"; done
check "C2 reported lost once" 1 "C2 : Programmer connection lost: " "$work/upgrade.txt"
check "C2 ends at once, not by a time-out" 0 "C2 : Command Executed Time Out!"
check "C2 says what to do at the loss" 1 "C2 : Check the cable of port " "$work/upgrade.txt"
check "C2 says what to do at the search after the upgrades" 1 "$told_again" "$work/search.txt"
for c in C1 C3 C4; do check "$c found again after its upgrade" 1 "$c : Find Device: DravonQ40LAP V1.06!"; done
check "no other channel lost" 0 "C[134] : Programmer connection lost"
grep -q "unit 2 hung up" "$work/sim.err" || { echo "FAIL: the unit did not go away"; fail=1; }
if [ "$fail" -ne 0 ]; then cat "$work/log.txt"; exit 1; fi
echo "lost-port end-to-end test passed"
