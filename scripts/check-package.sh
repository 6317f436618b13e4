#!/usr/bin/env bash
# Builds the Debian package from build/default, installs it on this machine, and checks that the
# installed program answers --version and, under a virtual display, finds four simulated
# programmers; then, as two operator accounts sharing the installation, that both operators'
# chips are recorded and that neither can replace a program, a driver or the firmware.
# Installs system-wide and adds two accounts: CI runs it on its fresh machine after the tests.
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
  "${sudo_cmd[@]}" rm -f /var/lib/dravonprog/ConfigDqg.ini
  rm -rf "$work"
}
trap cleanup EXIT
data=/var/lib/dravonprog
[ -f /opt/dravonprog/DataFolder.cfg ] && [ -d "$data" ] ||
  { echo "FAIL: the package did not name or make the data folder $data"; exit 1; }
"${sudo_cmd[@]}" /opt/dravonprog/tools/dravonsim --units 4 --pace --dir "$data" \
  > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
for _ in $(seq 300); do [ -f "$data/ConfigDqg.ini" ] && break; sleep 0.1; done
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

# Two operators of the line, in group dialout with the usual umask, share the installation.
# The simulated programmers' terminals are given to dialout, as the udev rule gives the adapters.
chmod 0755 "$work"
for pty in $(sed -n 's/^DEV[0-9]*=//p' "$data/ConfigDqg.ini" | tr -d '\r'); do
  "${sudo_cmd[@]}" chgrp dialout "$pty"
  "${sudo_cmd[@]}" chmod 0660 "$pty"
done
cat > "$work/chips.hex" <<'HEX'
:020000041000EA
:10000000010E1B2835424F5C697683909DAAB7C4C8
:10001000D1DEEBF805121F2C394653606D7A8794B8
:10002000A1AEBBC8D5E2EFFC091623303D4A5764A8
:10003000717E8B98A5B2BFCCD9E6F3000D1A273498
:10004000414E5B6875828F9CA9B6C3D0DDEAF70488
:10005000111E2B3845525F6C798693A0ADBAC7D478
:10006000E1EEFB0815222F3C495663707D8A97A468
:10007000B1BECBD8E5F2FF0C192633404D5A677458
:00000001FF
HEX
chmod 0644 "$work/chips.hex"
rows() { dravonrecords --db "$data/DravonRecord.db" --result pass | tail -n +2 | grep -c . || true; }
# Rows an earlier installation on this machine left count as they are.
expected=$(rows)
for op in dravonop1 dravonop2; do
  id "$op" >/dev/null 2>&1 || "${sudo_cmd[@]}" useradd -m -G dialout "$op"
  as_op() { "${sudo_cmd[@]}" runuser -u "$op" -- sh -c "umask 022; cd; $1"; }
  as_op "dravonctl auto --chip ML630Q464 $work/chips.hex" > "$work/$op.out" 2>&1 ||
    { echo "FAIL: $op could not program four chips"; cat "$work/$op.out"; exit 1; }
  expected=$((expected + 4))
  [ "$(rows)" -eq "$expected" ] ||
    { echo "FAIL: $(rows) passed rows after $op, $expected expected"; cat "$work/$op.out"; exit 1; }
  for f in dravonprog dravonctl dravonrecords DravonLAPS.FWR DataFolder.cfg \
           $(cd /opt/dravonprog && ls VelmorDRVs/* | head -n 3); do
    target="/opt/dravonprog/$f"
    if as_op "mv -f '$target' '$target.old'" 2>/dev/null ||
       as_op "rm -f '$target'" 2>/dev/null ||
       as_op "printf x >> '$target'" 2>/dev/null; then
      echo "FAIL: $op could change $target"; exit 1
    fi
    [ -f "$target" ] || { echo "FAIL: $target is gone"; exit 1; }
  done
  if as_op ": > /opt/dravonprog/planted" 2>/dev/null; then
    echo "FAIL: $op could put a file among the programs"; exit 1
  fi
done
echo "package check passed: two operators' chips recorded, no program or firmware replaceable"

# The README's first run on the installed package: the sample it ships for the README's chip
# loads and programs the four simulated programmers (dravonctl, the window's engine).
ctl_out=$(HOME="$work/home" dravonctl auto --chip ML630Q464 \
  /opt/dravonprog/samples/ML630Q464-sample.hex 2>&1) ||
  { echo "FAIL: the installed sample did not program the four units"; echo "$ctl_out"; exit 1; }
grep -q "4 of 4 channel(s) passed." <<< "$ctl_out" ||
  { echo "FAIL: not every unit passed with the installed sample"; echo "$ctl_out"; exit 1; }
echo "package check passed: the installed sample programmed 4 simulated programmers"
