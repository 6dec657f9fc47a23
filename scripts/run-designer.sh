#!/usr/bin/env bash
# Opens the designer window on a template: installs what is missing, builds
# the library and a small host in release mode (build/release) and shows
# the designer. Without TEMPLATE it opens a copy of the sample's template
# (build/release/designer/customers.vl3), so the sample itself stays as it
# is. Usage: bash scripts/run-designer.sh [TEMPLATE]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${VELMORA_RELEASE_DIR:-$root/build/release}

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run-designer: the designer is a window; run it on a desktop (DISPLAY is not set)" >&2
  exit 1
fi
bash scripts/setup-deps.sh >&2
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF >&2
cmake --build "$build" --target velmora_designer_host >&2

if [ $# -ge 1 ]; then
  template=$(realpath -m "$1")
else
  mkdir -p "$build/designer"
  template="$build/designer/customers.vl3"
  [ -f "$template" ] || cp "$root/examples/customers/customers.vl3" "$template"
fi
exec "$build/examples/designer/velmora_designer_host" "$template"
