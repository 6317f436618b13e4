#!/usr/bin/env bash
# The program's CPU use after a unit went away: four units of dravonsim with older firmware, one
# closing its terminal in the middle of its upgrade. Once it has gone and the other three have
# had time to finish their upgrades, the program's CPU time over the next seconds is printed as
# a share of one core.
#   bench/lost_port_cpu.sh BUILD_FOLDER [SECONDS]
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-2}
work=$(mktemp -d)
sim=""
prog=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

source "$(dirname "$0")/../tests/e2e/lost_port_units.sh"

HOME="$work/home" QT_QPA_PLATFORM=offscreen "$work/prog/dravonprog" > "$work/prog.out" 2>&1 &
prog=$!
for _ in $(seq 300); do grep -q "hung up" "$work/sim.err" && break; sleep 0.1; done
grep -q "hung up" "$work/sim.err" || { echo "the unit did not go away"; exit 1; }

# The other upgrades end within a second of the loss; the program is then idle but for its timers.
sleep 2
# Nanoseconds on a CPU, all of the program's threads.
cpu_ns() { cat /proc/"$prog"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
before=$(cpu_ns)
sleep "$seconds"
after=$(cpu_ns)
awk -v a="$before" -v b="$after" -v s="$seconds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
  'BEGIN { printf "program CPU over %g s after a lost port: %.2f %% of one core (load %s)\n", s, (b - a) / 1e7 / s, load }'
