#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Exit code = test result.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

bash scripts/setup-deps.sh

# ccache hits across checkouts in different folders: paths below the source
# root are hashed relative to it.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# The sanitized build compiles with clang: under AddressSanitizer and
# UndefinedBehaviorSanitizer it takes half the CPU time of gcc over the test
# units and a third over the library's.
build=${VELMORA_BUILD_DIR:-$root/build/asan}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_SANITIZE=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
cmake --build "$build"
# The workbook export's workers are the one part that runs on several
# threads: the pool's tests and a parallel export of a prepared report,
# built again with ThreadSanitizer (only the libraries the export links:
# about 5 minutes of compiling on one core without a compiler cache). It
# stays with gcc: clang 14's ThreadSanitizer runtime fails a check of its
# own in a child process that the tests start after threads have run.
tsan_build=${VELMORA_TSAN_BUILD_DIR:-$root/build/tsan}
cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELMORA_TSAN=ON
cmake --build "$tsan_build"

config_dir=$(mktemp -d -t vltest.XXXXXX)
# A private print server for the printer tests (scripts/cups-test-server.sh).
source scripts/cups-test-server.sh
# ... and a private PostgreSQL server for the database tests.
source scripts/postgres-test-server.sh
# ... the embedded Firebird engine and an ODBC configuration of our own.
source scripts/firebird-test-server.sh
source scripts/odbc-test-setup.sh
trap 'velmora_odbc_stop; velmora_fb_stop; velmora_pg_stop; velmora_cups_stop; rm -rf "$config_dir"' EXIT
velmora_cups_start
velmora_pg_start
velmora_fb_start
velmora_odbc_start

export QT_QPA_PLATFORM=offscreen
export QT_FONT_DPI=96
export FONTCONFIG_FILE="$root/tests/fonts.conf"
export VELMORA_CONFIG_DIR="$config_dir"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
ctest --test-dir "$build" --output-on-failure -j "${VELMORA_TEST_JOBS:-$(nproc)}" "$@" || status=$?
ctest --test-dir "$tsan_build" --output-on-failure || status=$?
exit $status
