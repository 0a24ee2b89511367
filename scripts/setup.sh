#!/usr/bin/env bash
# Installs the build and test tools on a fresh Debian machine (run as root): CMake,
# Ninja, GoogleTest sources, the 32-bit Windows cross toolchain with wine, valgrind,
# clang 14 with its sanitizer and libFuzzer runtimes for the fuzz targets, and the static
# checkers (clang-format, clang-tidy, cppcheck).
set -euo pipefail

need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v g++ >/dev/null 2>&1 || need+=(g++)
[ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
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

if [ ${#need[@]} -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

echo "setup: installing ${need[*]}"
dpkg --add-architecture i386
apt-get update
DEBIAN_FRONTEND=noninteractive apt-get install -y "${need[@]}"
