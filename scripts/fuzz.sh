#!/usr/bin/env bash
# Fuzzes one parser with libFuzzer: scripts/fuzz.sh TARGET [SECONDS [TIMEOUT]]
# (TIMEOUT: the seconds one input may take before it counts as a finding;
# default 20)
# TARGET is one of fuzz/CMakeLists.txt's list (template, script_pascal,
# script_cpp, script_basic, script_js, xml_document, xml_script, image, gzip,
# ini, prepared, truetype, export_text, memo_layout, rtf, rich_text). Builds with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer in build/fuzz, starts from the seeds in
# fuzz/corpus/TARGET and keeps what it finds in build/fuzz/corpus/TARGET;
# inputs that crash, leak or time out are written to build/fuzz/findings/.
# Add a finding to fuzz/corpus/TARGET once it is fixed: the normal test run
# replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

if [ $# -lt 1 ]; then
  echo "usage: scripts/fuzz.sh TARGET [SECONDS [TIMEOUT]]" >&2
  exit 2
fi
target=$1
seconds=${2:-60}
timeout=${3:-20}
if [ ! -d "fuzz/corpus/$target" ]; then
  echo "fuzz.sh: unknown target '$target' (targets: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi

bash scripts/setup-deps.sh clang libclang-rt-14-dev

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
build=${VELMORA_FUZZ_BUILD_DIR:-$root/build/fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_SANITIZE=ON -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF
cmake --build "$build" --target "fuzz_$target"

mkdir -p "$build/corpus/$target" "$build/findings"
export QT_QPA_PLATFORM=offscreen
export FONTCONFIG_FILE="$root/tests/fonts.conf"
export VELMORA_CONFIG_DIR=$(mktemp -d -t vlfuzz.XXXXXX)
trap 'rm -rf "$VELMORA_CONFIG_DIR"' EXIT
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 \
  -artifact_prefix="$build/findings/$target-" "$build/corpus/$target" "fuzz/corpus/$target"
