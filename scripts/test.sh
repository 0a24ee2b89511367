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

mkdir -p "$build"
suite native
# The shipped configuration: its tests check the fail-safe outcomes without assertions.
suite release -DCMAKE_BUILD_TYPE=Release
if command -v valgrind >/dev/null 2>&1; then
  suite memcheck -DVO_MEMCHECK=ON
elif [ "${VO_REQUIRE_MEMCHECK:-0}" = 1 ]; then
  echo "The memcheck suite is required, but valgrind is missing." >&2
  exit 1
else
  echo "==== memcheck ===="
  echo "SKIPPED: the memcheck suite needs valgrind (see docs/testing.md)."
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 suite sanitize -DVO_SANITIZE=ON
# Maps on two threads share the engine's item pool; lists on two threads break a
# precondition at once; finders walked, asked and destroyed on different threads share
# the records of what they left out; the allocation tracker serves two threads at once.
TSAN_OPTIONS=halt_on_error=1 VO_TARGET='VoIncludeTests VoMaterialToolkitTests VoEngineTests' \
  VO_TESTS='^(VoTStringMapTest\.|VoTPointerListBaseTest\.NullPositionOnTwoThreads|VoWin32FileFinderTest\.(LeftOutCount|CountIsKept|FindersDestroyed)|VoSystemStandInTest\.TrackerServesTwoThreadsAtOnce)' \
  suite thread -DVO_SANITIZE_THREAD=ON

if command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 && command -v wine >/dev/null 2>&1; then
  suite win32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake"
elif [ "${VO_REQUIRE_WINDOWS:-0}" = 1 ]; then
  echo "The 32-bit Windows suite is required, but i686-w64-mingw32-g++-posix or wine is missing." >&2
  exit 1
else
  echo "==== win32 ===="
  echo "SKIPPED: the 32-bit Windows suite needs g++-mingw-w64-i686 and wine (see docs/testing.md)."
fi

# The Microsoft-ABI build: clang 14 for i686-pc-windows-msvc with wine's and libc++'s
# headers, linked by lld-link, its tests under wine.
msvc_missing=""
for tool in clang++-14 lld-link-14 llvm-dlltool-14 llvm-rc-14 llvm-readobj-14 wine; do
  command -v "$tool" >/dev/null 2>&1 || msvc_missing="$msvc_missing $tool"
done
[ -f /usr/include/wine/wine/windows/windows.h ] || msvc_missing="$msvc_missing libwine-dev"
[ -f /usr/lib/llvm-14/include/c++/v1/vector ] || msvc_missing="$msvc_missing libc++-14-dev"
if [ -z "$msvc_missing" ]; then
  suite msvc32 -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-pc-windows-msvc.cmake"
elif [ "${VO_REQUIRE_MSVC:-0}" = 1 ]; then
  echo "The Microsoft-ABI suite is required, but these are missing:$msvc_missing." >&2
  exit 1
else
  echo "==== msvc32 ===="
  echo "SKIPPED: the Microsoft-ABI suite needs$msvc_missing (see docs)."
fi
