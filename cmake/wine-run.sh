#!/bin/sh
# Runs a 32-bit Windows program under wine with the mingw-w64 runtime DLLs on its path.
runtime="/usr/lib/gcc/i686-w64-mingw32/12-posix;/usr/i686-w64-mingw32/lib"
WINEPATH="${runtime}${WINEPATH:+;$WINEPATH}"
WINEDEBUG="${WINEDEBUG:--all}"
export WINEPATH WINEDEBUG
exec wine "$@"
