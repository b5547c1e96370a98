#!/usr/bin/env bash
# The plug-in of docs/plugins.md built as that page says, with the system's C++ compiler, laid
# out as a bundle in a folder of plug-ins, and called by the application beside it.
#   pluginwriting_run.sh QZBUILD QZDESKRUN SAMPLE_FOLDER SOURCE_TREE
set -euo pipefail
qzbuild=$1 qzdeskrun=$2 sample=$3 tree=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bundle=$work/plugins/Twice.bundle/Contents
mkdir -p "$bundle/Linux64"
c++ -std=c++20 -shared -fPIC -fvisibility=hidden -I "$tree" "$sample/plugin/Twice.cpp" -o "$bundle/Linux64/Twice.so"
cp "$sample/plugin/manifest.json" "$bundle/"
export QZ_PLUGIN_FOLDERS=$work/plugins
"$qzbuild" "$sample" "$work/Doubler.QZB"
"$qzdeskrun" --headless "$work/Doubler.QZB"
