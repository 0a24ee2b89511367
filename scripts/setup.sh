#!/usr/bin/env bash
# Installs the tools on a fresh Debian machine (run as root). What to install is named:
#   setup.sh build   the compiler, CMake and Ninja: enough to build the library and the
#                    host program (configure with -DVO_BUILD_TESTS=OFF)
#   setup.sh test    that and everything the test suites, the fuzz targets and the static
#                    checks need: GoogleTest sources, pkg-config, the 32-bit Windows cross
#                    toolchain with wine, valgrind, clang 14 with its sanitizer and
#                    libFuzzer runtimes, clang-format, clang-tidy and cppcheck
# Without an argument it installs what "test" does.
set -euo pipefail

what=${1:-test}
case $what in
  build | test) ;;
  *)
    echo "usage: setup.sh [build|test]" >&2
    exit 2
    ;;
esac

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
if [ "$what" = test ]; then
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  command -v pkg-config >/dev/null 2>&1 || need+=(pkg-config)
  command -v i686-w64-mingw32-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-i686)
  command -v wine >/dev/null 2>&1 || need+=(wine)
  dpkg -s wine32:i386 >/dev/null 2>&1 || need+=(wine32:i386)
  command -v valgrind >/dev/null 2>&1 || need+=(valgrind)
  command -v clang++-14 >/dev/null 2>&1 || need+=(clang-14)
  ls /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 \
    || need+=(libclang-rt-14-dev)
  command -v clang-format-14 >/dev/null 2>&1 || need+=(clang-format-14)
  command -v clang-tidy-14 >/dev/null 2>&1 || need+=(clang-tidy-14)
  command -v cppcheck >/dev/null 2>&1 || need+=(cppcheck)
  # The watch latency benchmark compares the host's --watch with entr.
  command -v entr >/dev/null 2>&1 || need+=(entr)
fi

if [ ${#need[@]} -eq 0 ]; then
  echo "setup: everything for \"$what\" is installed"
  exit 0
fi

echo "setup: installing ${need[*]}"
if [[ " ${need[*]} " == *":i386 "* ]]; then
  dpkg --add-architecture i386
fi
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
