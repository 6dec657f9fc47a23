#!/usr/bin/env bash
# The main job in one command: installs what is missing, builds the library
# and the sample host in release mode (build/release), and runs the sample,
# which reads its customers from SQLite and writes a PDF report. Prints the
# path of the PDF. Usage: bash scripts/run-sample.sh [OUTPUT.pdf]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
output=$(realpath -m "${1:-$root/build/release/customers.pdf}")

bash scripts/setup-deps.sh >&2
build=${VELMORA_RELEASE_DIR:-$root/build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >&2
cmake --build "$build" --target velmora_sample >&2
# Without a display the library draws offscreen; a console program needs none.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}; fi
"$build/examples/customers/velmora_sample" "$output"
