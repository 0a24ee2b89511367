#!/usr/bin/env bash
# A probe, not a test: how often a library file swapped between the POSIX loader's check
# and the dynamic loader's own open of it still gets through. For each case a loop keeps
# renaming a bad file (a FIFO, or a copy cut inside its loadable segments) and the sound
# file in turn onto the sample's fabric plugin or onto the library it imports, while the
# host program loads the tree RUNS times (default 1000). Each run ends in one of: a
# failed load named in the log (the check saw the bad file), a load (it saw the sound
# one, and so did the dynamic loader), a hang (the dynamic loader opened the FIFO; ended
# after 3 seconds) or SIGBUS (it mapped the cut copy). Prints the count of each.
#
#   VO_BUILD_DIR=build bash scripts/loader-race-probe.sh [RUNS]
#
# Needs a native build (its host program and sample tree) and perl for the fast loop.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VO_BUILD_DIR:-$top/build}
[ -x "$build/bin/VoMaterialHost" ] || build=$build/native
host=$build/bin/VoMaterialHost
sample=$build/share/VoMaterialToolkit/sample/Materials
runs=${1:-1000}
[ -x "$host" ] && [ -d "$sample" ] || { echo "no native build in $build" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/VoLoaderRace-XXXXXX")
swapper=
cleanup() {
  [ -n "$swapper" ] && kill "$swapper" 2>/dev/null && wait "$swapper" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

echo "runs per case: $runs"
for target in plugin import; do
  for bad in fifo cut; do
    tree=$work/$target-$bad
    cp -r "$sample" "$tree"
    if [ "$target" = plugin ]; then
      file=$tree/Lib/VC80/Fabric/VoFabricMaterials.dlm
    else
      file=$tree/Lib/VC80/Fabric/libVoFabricWeave.so
    fi
    # The sound file and a copy cut to half of it, as hard links the loop renames.
    ln "$file" "$work/sound-$target-$bad"
    head -c "$(($(stat -c %s "$file") / 2))" "$file" >"$work/cut-$target-$bad"
    perl -MPOSIX -e '
      my ($file, $sound, $cut, $bad) = @ARGV;
      my $next = "$file.next";
      while (1) {
        unlink $next;
        if ($bad eq "fifo") { POSIX::mkfifo($next, 0644) } else { link $cut, $next }
        rename $next, $file;
        unlink $next;
        link $sound, $next;
        rename $next, $file;
      }' "$file" "$work/sound-$target-$bad" "$work/cut-$target-$bad" "$bad" &
    swapper=$!
    refused=0 loaded=0 hung=0 bus=0 other=0
    for ((run = 0; run < runs; ++run)); do
      status=0
      timeout -s KILL 3 "$host" "$tree" >"$work/out" 2>&1 || status=$?
      if [ "$status" = 137 ]; then
        hung=$((hung + 1))
      elif [ "$status" = 135 ]; then
        bus=$((bus + 1))
      elif grep -q "Cannot load the material library \"[^\"]*VoFabricMaterials.dlm\"" "$work/out"; then
        refused=$((refused + 1))
      elif grep -q "VoFabricMaterials.dlm offers" "$work/out"; then
        loaded=$((loaded + 1))
      else
        other=$((other + 1))
      fi
    done
    kill "$swapper" && wait "$swapper" 2>/dev/null || true
    swapper=
    printf '%-6s swapped with a %-4s: %5d refused, %5d loaded, %3d hung, %3d SIGBUS, %3d other\n' \
      "$target" "$bad" "$refused" "$loaded" "$hung" "$bus" "$other"
  done
done
