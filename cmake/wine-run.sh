#!/bin/sh
# Runs a 32-bit Windows program under wine with the toolchain's runtime DLLs (libstdc++,
# libgcc, winpthread) on its path, in whichever folders the compiler finds them.
# VO_MINGW_CXX names the compiler (default i686-w64-mingw32-g++-posix).
cxx=${VO_MINGW_CXX:-i686-w64-mingw32-g++-posix}
runtime=""
for dll in libstdc++-6.dll libgcc_s_dw2-1.dll libwinpthread-1.dll; do
  # Without the file the compiler answers the bare name.
  file=$("$cxx" -print-file-name="$dll" 2>/dev/null) || continue
  case $file in
    */*) [ -f "$file" ] || continue ;;
    *) continue ;;
  esac
  dir=$(cd "$(dirname "$file")" && pwd -P)
  case ";$runtime;" in
    *";$dir;"*) ;;
    *) runtime="${runtime:+$runtime;}$dir" ;;
  esac
done
WINEPATH="${runtime}${WINEPATH:+;$WINEPATH}"
WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH WINEDEBUG
exec wine "$@"
