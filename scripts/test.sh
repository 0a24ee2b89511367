#!/usr/bin/env bash
# Builds and runs every test suite: native Linux; the optimised native build that ships
# (the release preset's: NDEBUG, assertions compiled out); the native suite again under
# valgrind memcheck; native with AddressSanitizer and UndefinedBehaviorSanitizer; the
# threaded tests with ThreadSanitizer; and 32-bit Windows under wine where the cross
# toolchain and wine are installed. Set VO_REQUIRE_WINDOWS=1 to make a missing toolchain
# an error, VO_REQUIRE_MEMCHECK=1 likewise for a missing valgrind. VO_JOBS sets the
# number of parallel build and test jobs (all processors by default). A seventh suite,
# msvc32, is the 32-bit Windows build with the Microsoft C++ ABI under wine
# (VO_REQUIRE_MSVC=1 makes its missing tools an error).
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VO_BUILD_DIR:-$top/build}
jobs=${VO_JOBS:-$(nproc 2>/dev/null || echo 2)}

# suite NAME [CMAKE OPTIONS...]; VO_TARGET and VO_TESTS narrow it to the targets it
# names (separated by spaces) and the tests matching a CTest regular expression. The
# tests are switched on whatever the build folder's cache holds (the main job configures
# build/native without them), and a suite that runs no test fails.
suite() {
  local name=$1
  shift
  echo "==== $name ===="
  cmake -S "$top" -B "$build/$name" -G Ninja -DVO_BUILD_TESTS=ON "$@" \
    >"$build/$name.configure.log" 2>&1 || { cat "$build/$name.configure.log"; return 1; }
  # Unquoted: the list of targets splits into their names.
  cmake --build "$build/$name" -j "$jobs" ${VO_TARGET:+--target $VO_TARGET}
  (cd "$build/$name" && ctest -j "$jobs" --output-on-failure --no-tests=error \
    ${VO_TESTS:+-R "$VO_TESTS"})
}

# missing_tools TOOL...: those of the TOOLs not on the PATH, each after a space.
missing_tools() {
  local tool
  for tool; do
    command -v "$tool" >/dev/null 2>&1 || printf ' %s' "$tool"
  done
}

# optional_suite NAME REQUIRE MISSING [CMAKE OPTIONS...]: the suite, unless MISSING (the
# tools it lacks, each after a space) is not empty; then it is skipped with a message,
# or fails where the variable named REQUIRE is 1.
optional_suite() {
  local name=$1 require=$2 missing=$3
  shift 3
  if [ -z "$missing" ]; then
    suite "$name" "$@"
  elif [ "${!require:-0}" = 1 ]; then
    echo "The $name suite is required, but these are missing:$missing." >&2
    exit 1
  else
    echo "==== $name ===="
    echo "SKIPPED: the $name suite needs$missing (see docs/testing.md)."
  fi
}

mkdir -p "$build"
suite native
# The shipped configuration: its tests check the fail-safe outcomes without assertions.
suite release -DCMAKE_BUILD_TYPE=Release
optional_suite memcheck VO_REQUIRE_MEMCHECK "$(missing_tools valgrind)" -DVO_MEMCHECK=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 suite sanitize -DVO_SANITIZE=ON
# Maps on two threads share the engine's item pool; lists on two threads break a
# precondition at once; finders walked, asked and destroyed on different threads share
# the records of what they left out; the allocation tracker serves two threads at once.
TSAN_OPTIONS=halt_on_error=1 VO_TARGET='VoIncludeTests VoMaterialToolkitTests VoEngineTests' \
  VO_TESTS='^(VoTStringMapTest\.|VoTPointerListBaseTest\.NullPositionOnTwoThreads|VoWin32FileFinderTest\.(LeftOutCount|CountIsKept|FindersDestroyed)|VoSystemStandInTest\.TrackerServesTwoThreadsAtOnce)' \
  suite thread -DVO_SANITIZE_THREAD=ON

win32_missing=$(missing_tools i686-w64-mingw32-g++-posix wine)
optional_suite win32 VO_REQUIRE_WINDOWS "$win32_missing" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake"

# The Microsoft-ABI build: clang 14 for i686-pc-windows-msvc with wine's and libc++'s
# headers, linked by lld-link, its tests under wine.
missing=$(missing_tools clang++-14 lld-link-14 llvm-dlltool-14 llvm-rc-14 llvm-readobj-14 wine)
[ -f /usr/include/wine/wine/windows/windows.h ] || missing="$missing libwine-dev"
[ -f /usr/lib/llvm-14/include/c++/v1/vector ] || missing="$missing libc++-14-dev"
# Its host's output is compared with the win32 suite's host, where that suite was built.
mingw_host=""
[ -z "$win32_missing" ] && mingw_host="$build/win32/bin/VoMaterialHost.exe"
optional_suite msvc32 VO_REQUIRE_MSVC "$missing" \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-pc-windows-msvc.cmake" -DVO_MINGW_HOST="$mingw_host"
