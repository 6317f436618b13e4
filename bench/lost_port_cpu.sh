#!/usr/bin/env bash
# The program's CPU use while one channel waits for the time-out of a unit that went away: four
# units of dravonsim with older firmware, one closing its terminal in the middle of its upgrade.
# Once it has gone and the other three have had time to finish their upgrades, the program's
# CPU time over the next seconds is printed as a share of one core.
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

mkdir -p "$work/prog" "$work/home"
cp "$build/src/ui/dravonprog" "$work/prog/"
cp -r "$build/src/ui/VelmorDRVs" "$build/src/ui/DravonLAPS.FWR" "$work/prog/"

"$build/sim/dravonsim" --units 4 --pace --old 0:V1.05 --old 1:V1.05 --old 2:V1.05 \
  --old 3:V1.05 --hangup 1:10 --dir "$work/prog" > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
for _ in $(seq 300); do [ -f "$work/prog/ConfigDqg.ini" ] && break; sleep 0.1; done

HOME="$work/home" QT_QPA_PLATFORM=offscreen "$work/prog/dravonprog" > "$work/prog.out" 2>&1 &
prog=$!
for _ in $(seq 300); do grep -q "hung up" "$work/sim.err" && break; sleep 0.1; done
grep -q "hung up" "$work/sim.err" || { echo "the unit did not go away"; exit 1; }

# The other upgrades end within a second of the loss; the lost channel's time-out takes 10 s.
sleep 2
# Nanoseconds on a CPU, all of the program's threads.
cpu_ns() { cat /proc/"$prog"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum }'; }
before=$(cpu_ns)
sleep "$seconds"
after=$(cpu_ns)
awk -v a="$before" -v b="$after" -v s="$seconds" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
  'BEGIN { printf "program CPU over %g s after a lost port: %.2f %% of one core (load %s)\n", s, (b - a) / 1e7 / s, load }'
