#!/usr/bin/env bash
# Static checks of the library (ToolLibs/ and the engine headers of include/ whose inline
# code it carries): clang-format (.clang-format) over every C++ file of the repository,
# clang-tidy (.clang-tidy) and cppcheck over the library's sources. Fails on any finding.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${VO_BUILD_DIR:-$top/build}/static
cd "$top"
mkdir -p "$(dirname "$build")"

# The compile commands of the native build, as clang sees them; configuring is enough.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DVO_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 \
  || { cat "$build.configure.log"; exit 1; }

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
mapfile -t library < <(git ls-files 'ToolLibs/*.cpp' | grep -v '/win32/')

status=0
echo "==== clang-format ===="
clang-format-14 --dry-run --Werror "${sources[@]}" || status=1

echo "==== clang-tidy ===="
clang-tidy-14 --quiet -p "$build" "${library[@]}" || status=1

echo "==== cppcheck ===="
# Engine headers are outside the library: their findings are not reported. The list's
# destructor empties it through its own layer's DestroyItem on purpose (the layer above
# adds nothing), which is what the virtual call from the destructor does.
cppcheck --project="$build/compile_commands.json" --file-filter='*/ToolLibs/*' \
  --enable=warning,portability,performance --std=c++17 --inline-suppr \
  --suppress='*:*/engine/*' --suppress=missingIncludeSystem \
  --suppress='virtualCallInConstructor:*/include/VoTPointerListBase.h' \
  --error-exitcode=1 --quiet -j "$(nproc 2>/dev/null || echo 2)" || status=1

[ $status -eq 0 ] && echo "static checks: no findings"
exit $status
