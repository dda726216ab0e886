#!/usr/bin/env bash
# Sets up the machine, builds the plug-ins and the standalone app (not the tests and benchmarks),
# installs the VST3 into ~/.vst3 and the LV2 into ~/.lv2, and starts the standalone app (on a
# private Xvfb display when there is no display).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/setup.sh"
"$here/scripts/build.sh" --target VexilunePlugins

artefacts="$here/build/Vexilune_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vexilune.vst3" "$HOME/.lv2/Vexilune.lv2"
cp -a "$artefacts/VST3/Vexilune.vst3" "$HOME/.vst3/"
cp -a "$artefacts/LV2/Vexilune.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/Vexilune.vst3 and $HOME/.lv2/Vexilune.lv2"

app="$artefacts/Standalone/Vexilune"
if [ -n "${DISPLAY:-}" ]; then
  exec "$app"
fi
echo "No display: starting the standalone app on a private Xvfb server (Ctrl+C to stop)"
exec "$here/scripts/with-display.sh" 1 "$app"
