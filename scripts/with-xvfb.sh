#!/usr/bin/env bash
# Runs a command on a private Xvfb server with one screen, or two screens joined by Xinerama.
# Usage: with-xvfb.sh SCREENS COMMAND [ARGS...]
set -euo pipefail
screens=$1; shift
args=(-screen 0 1280x800x24)
if [ "$screens" = 2 ]; then
  args+=(-screen 1 1024x768x24 +xinerama)
fi
exec xvfb-run -a -s "${args[*]} -nolisten tcp" "$@"
