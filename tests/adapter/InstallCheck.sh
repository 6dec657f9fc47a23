#!/usr/bin/env bash
# Installs the library into a fresh prefix with cmake --install, builds the
# sample host against the installed files only (pkg-config --cflags --libs
# velmora), runs it, and has SampleCheck.sh read its PDF back.
# Usage: InstallCheck.sh CMAKE BUILD_DIR SOURCE_DIR CC [EXTRA_CFLAGS...]
set -euo pipefail
cmake=$1 build=$2 source=$3 cc=$4
shift 4
dir=$(mktemp -d -t vlinstall.XXXXXX)
trap 'rm -rf "$dir"' EXIT
prefix=$dir/prefix

"$cmake" --install "$build" --prefix "$prefix" > /dev/null
pc=$(find "$prefix" -name velmora.pc)
[ -n "$pc" ] || { echo "no velmora.pc under the prefix"; find "$prefix"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir velmora)
[ "$(realpath "$libdir")" = "$(realpath "$(dirname "$PKG_CONFIG_PATH")")" ] || { echo "libdir: $libdir"; exit 1; }
[ -f "$(pkg-config --variable=includedir velmora)/velmora.h" ] || { echo "velmora.h is not installed"; exit 1; }
# The versioned library, the name hosts load and the name linkers find.
soname=$(readelf -d "$libdir/libvelmora.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libvelmora.so.0 ] || { echo "soname: $soname"; exit 1; }
[ -L "$libdir/libvelmora.so" ] && [ -e "$libdir/libvelmora.so.0" ] || { ls -l "$libdir"; exit 1; }
ls "$libdir"/libvelmora.so.0.* > /dev/null

mkdir "$dir/sample"
cp "$source/examples/customers/customers.vl3" "$source/examples/customers/customers.db" "$dir/sample/"
# shellcheck disable=SC2046 # pkg-config prints several words on purpose
"$cc" "$@" -o "$dir/sample/customers" "$source/examples/customers/customers.c" \
  $(pkg-config --cflags --libs velmora) $(pkg-config --cflags --libs sqlite3)
export LD_LIBRARY_PATH=$libdir
# Read whole before grep: grep -q leaving a pipe early kills the writer with
# SIGPIPE, which pipefail reports as a failure.
deps=$(ldd "$dir/sample/customers")
grep -q "libvelmora.so.0 => $libdir/" <<< "$deps" || { echo "$deps"; exit 1; }
bash "$(dirname "$0")/SampleCheck.sh" "$dir/sample/customers"
echo "installed library: sample built with pkg-config and checked"
