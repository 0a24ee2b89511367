#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 and runs each for a bounded time from its
# committed seed corpus (fuzz/corpus/TARGET), all at once. New inputs go to a scratch
# corpus in the build directory, never into the committed one; a finding is saved there
# too and makes the script fail. Prints each target's executions and seconds.
#
#   bash scripts/fuzz.sh [SECONDS [TARGET...]]     (default: 60 seconds, every target)
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VO_BUILD_DIR:-$top/build}/fuzz
seconds=${1:-60}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(VoStringFuzz VoTArrayFuzz VoTStringMapFuzz VoTListFuzz VoFinderPathFuzz VoPeImageFuzz
    VoElfCheckFuzz)
fi

mkdir -p "$(dirname "$build")"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DVO_FUZZ=ON \
  >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" --target "${targets[@]}"

run=$build/run
mkdir -p "$run"
pids=()
for target in "${targets[@]}"; do
  rm -rf "$run/$target"
  mkdir -p "$run/$target/corpus" "$run/$target/findings"
  cp -r "$top/fuzz/corpus/$target/." "$run/$target/corpus/"
  # Leaks are the targets' own checks (engine blocks) and the sanitizer's at exit.
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -max_len=4096 -print_final_stats=1 -artifact_prefix="$run/$target/findings/" \
      "$run/$target/corpus" >"$run/$target/log" 2>&1 &
  pids+=($!)
done

status=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then result="no finding"; else result="FINDING"; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$run/$target/log" | tail -1)
  secs=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$run/$target/log" | tail -1)
  echo "$target: ${runs:-?} executions in ${secs:-?} s, $result"
  if [ "$result" != "no finding" ]; then
    tail -40 "$run/$target/log"
    ls "$run/$target/findings"
  fi
done
exit $status
