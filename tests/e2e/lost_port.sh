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

# The three units that stay answer the search that follows their upgrade with the new
# version; then the program is asked to close, as a session's end would, and writes its log.
found_again() { [ "$(grep -c "answered a search as V1.06" "$work/sim.out" || true)" -ge 3 ]; }
for _ in $(seq 1200); do
  found_again && break
  kill -0 "$prog" 2>/dev/null || break
  sleep 0.05
done
found_again || { echo "FAIL: the units were not searched again after their upgrade"; cat "$work/sim.out" "$work/prog.out"; exit 1; }
# The program takes the answers in; its lines for them are what the log is checked for.
sleep 1
kill -TERM "$prog"
wait "$prog" || true
prog=""
log=$(ls "$work/home/QuelarxLogS"/*.log 2>/dev/null | head -n 1)
[ -n "$log" ] || { echo "FAIL: no log written"; cat "$work/prog.out"; exit 1; }
tr -d '\r' < "$log" > "$work/log.txt"

fail=0
check() {  # description, expected count, pattern
  local n
  n=$(grep -c -- "$3" "$work/log.txt" || true)
  if [ "$n" -ne "$2" ]; then echo "FAIL: $1: $n lines, expected $2"; fail=1; else echo "ok: $1"; fi
}
check "four units found" 4 "Find Device: DravonQ40LAP V1.05!"
for c in C1 C3 C4; do check "$c upgraded" 1 "$c : Programmer .s Firmware Fpgrade Completed!"; done
check "C2 reported lost once" 1 "C2 : Programmer connection lost: "
check "C2 ends at once, not by a time-out" 0 "C2 : Command Executed Time Out!"
check "C2 says what to do, at the loss and at the search after the upgrades" 2 "C2 : Check the cable of port "
for c in C1 C3 C4; do check "$c found again after its upgrade" 1 "$c : Find Device: DravonQ40LAP V1.06!"; done
check "no other channel lost" 1 "connection lost"
grep -q "unit 1 hung up" "$work/sim.err" || { echo "FAIL: the unit did not go away"; fail=1; }
if [ "$fail" -ne 0 ]; then cat "$work/log.txt"; exit 1; fi
echo "lost-port end-to-end test passed"
