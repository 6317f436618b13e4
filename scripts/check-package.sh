#!/usr/bin/env bash
# Builds the Debian package from build/default, installs it on this machine, and checks that the
# installed program answers --version and, under a virtual display, finds four simulated
# programmers. Installs system-wide: CI runs it on its fresh machine after the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/dravonprog_*.deb | head -n 1)
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "./$deb" >/dev/null
echo "installed $(dpkg-query -W -f='${Package} ${Version}' dravonprog)"

dravonprog --version
dravonctl --version
dravonrecords --version
for f in /usr/share/applications/dravonprog.desktop /lib/udev/rules.d/70-dravonprog.rules \
         /opt/dravonprog/samples/ML630Q464-sample.hex; do
  [ -f "$f" ] || { echo "FAIL: the package did not install $f"; exit 1; }
done

work=$(mktemp -d)
sim=""
prog=""
cleanup() {
  [ -n "$prog" ] && kill "$prog" 2>/dev/null || true
  [ -n "$sim" ] && kill "$sim" 2>/dev/null || true
  "${sudo_cmd[@]}" rm -f /opt/dravonprog/ConfigDqg.ini
  rm -rf "$work"
}
trap cleanup EXIT
"${sudo_cmd[@]}" /opt/dravonprog/tools/dravonsim --units 4 --pace --dir /opt/dravonprog \
  > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
for _ in $(seq 300); do [ -f /opt/dravonprog/ConfigDqg.ini ] && break; sleep 0.1; done
mkdir -p "$work/home"
# Under a virtual X display, as on a line PC (not Qt's offscreen platform).
HOME="$work/home" env -u QT_QPA_PLATFORM xvfb-run -a dravonprog > "$work/prog.out" 2>&1 &
prog=$!
answered() { [ "$(grep -c "answered a search" "$work/sim.out" || true)" -ge 4 ]; }
for _ in $(seq 600); do answered && break; sleep 0.05; done
answered || { echo "FAIL: the installed program did not search the four units"; cat "$work/prog.out"; exit 1; }
sleep 1
pkill -TERM -f "^/opt/dravonprog/dravonprog$|^dravonprog$" || true
wait "$prog" || true
prog=""
log=$(ls "$work/home/QuelarxLogS"/*.log 2>/dev/null | head -n 1)
[ -n "$log" ] || { echo "FAIL: the installed program wrote no log"; cat "$work/prog.out"; exit 1; }
found=$(grep -c "Find Device: DravonQ40LAP" "$log" || true)
[ "$found" -eq 4 ] || { echo "FAIL: $found of 4 programmers found"; tr -d '\r' < "$log"; exit 1; }
echo "package check passed: the installed program found 4 simulated programmers"

# The README's first run on the installed package: the sample it ships for the README's chip
# loads and programs the four simulated programmers (dravonctl, the window's engine).
ctl_out=$(HOME="$work/home" dravonctl auto --chip ML630Q464 \
  /opt/dravonprog/samples/ML630Q464-sample.hex 2>&1) ||
  { echo "FAIL: the installed sample did not program the four units"; echo "$ctl_out"; exit 1; }
grep -q "4 of 4 channel(s) passed." <<< "$ctl_out" ||
  { echo "FAIL: not every unit passed with the installed sample"; echo "$ctl_out"; exit 1; }
echo "package check passed: the installed sample programmed 4 simulated programmers"
