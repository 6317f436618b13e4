# Sourced by the lost-port test and its CPU benchmark: an installation of its own in $work/prog
# (the program, its driver folder and firmware file) with a home in $work/home, and four units of
# dravonsim on older firmware, unit 2 (channel C2) closing its terminal in the middle of its upgrade. Needs
# $build and $work; sets $sim.
mkdir -p "$work/prog" "$work/home"
cp "$build/src/ui/dravonprog" "$work/prog/"
cp -r "$build/src/ui/VelmorDRVs" "$build/src/ui/DravonLAPS.FWR" "$work/prog/"

"$build/sim/dravonsim" --units 4 --pace --old 1:V1.05 --old 2:V1.05 --old 3:V1.05 \
  --old 4:V1.05 --hangup 2:10 --dir "$work/prog" > "$work/sim.out" 2> "$work/sim.err" &
sim=$!
# dravonsim writes the port list once its terminals are open.
for _ in $(seq 300); do [ -f "$work/prog/ConfigDqg.ini" ] && break; sleep 0.1; done
[ -f "$work/prog/ConfigDqg.ini" ] || { echo "FAIL: dravonsim wrote no ConfigDqg.ini"; exit 1; }
