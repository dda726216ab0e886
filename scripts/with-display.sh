#!/usr/bin/env bash
# Runs a command on a private X server: Xvfb with one 1280x800 screen, or, for two displays,
# Xorg's dummy driver with a 1280x800 and a 1024x768 screen side by side under Xinerama
# (Xvfb stacks its Xinerama screens at the same origin).
# Usage: with-display.sh 1|2 COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
screens=$1; shift
if [ "$screens" != 2 ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" "$@"
fi

number=90
while [ -e "/tmp/.X$number-lock" ] || [ -e "/tmp/.X11-unix/X$number" ]; do number=$((number + 1)); done
log=$(mktemp)
Xorg ":$number" -config "$here/xorg-two-displays.conf" -noreset -nolisten tcp -logfile "$log" >/dev/null 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  DISPLAY=":$number" xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
DISPLAY=":$number" "$@"
