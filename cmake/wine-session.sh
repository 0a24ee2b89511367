#!/bin/sh
# Keeps one wine server with its services running for a whole test run:
#   wine-session.sh start STATE   before the first Windows program
#   wine-session.sh stop STATE    after the last one
# Without it every program started on its own starts wine's services, which hold the
# caller's output open until the server ends about three seconds after the program:
# a serial CTest run waits that long for each test. "start" runs the server persistent
# and the services detached from its caller's output; STATE records that this run
# started the server, so that "stop" ends only a server it started. The prefix is
# the caller's (WINEPREFIX, or wine's default).
set -u
action=${1:-}
state=${2:-}
if [ -z "$state" ]; then
  echo "usage: wine-session.sh start|stop STATE" >&2
  exit 2
fi
export WINEDEBUG="${WINEDEBUG:--all}"

case $action in
start)
  rm -f "$state"
  prefix=${WINEPREFIX:-$HOME/.wine}
  if [ ! -d "$prefix" ]; then
    # The first program makes the prefix; wait for the server it started to go away.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    wineserver -w
  fi
  # Answers 0 when it started a server, and fails when one is running already. A
  # server left by a program that just ended (such as CTest's listing of the tests) goes
  # away within seconds; one that stays belongs to someone else and is left alone.
  if wineserver -p </dev/null >/dev/null 2>&1 ||
    { timeout 5 wineserver -w && wineserver -p </dev/null >/dev/null 2>&1; }; then
    : >"$state"
  else
    echo "wine-session.sh: a wine server is running in $prefix already; using it as it is" >&2
  fi
  if ! wine cmd /c exit </dev/null >/dev/null 2>&1; then
    echo "wine-session.sh: wine does not run programs in $prefix" >&2
    exit 1
  fi
  ;;
stop)
  if [ -f "$state" ]; then
    rm -f "$state"
    wineserver -k
  fi
  ;;
*)
  echo "usage: wine-session.sh start|stop STATE" >&2
  exit 2
  ;;
esac
