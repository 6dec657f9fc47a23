#!/usr/bin/env bash
# Checks that two builds write the same files: the PDF of the sample host,
# of the C host of the tests (when both builds have it) and of the host
# benchmark, byte for byte once their dates and document IDs are blanked,
# and the prepared report (vp3) of the host benchmark, byte for byte. Both
# builds need the sample host and bench_host (-DVELMORA_BENCH=ON), e.g. a
# release build of main and one of a branch. The sample reads the template
# and the database of the first build in both runs.
# Usage: bash scripts/compare-output.sh BUILD_DIR_A BUILD_DIR_B [RECORDS]
set -euo pipefail
a=$(realpath "$1")
b=$(realpath "$2")
records=${3:-3000}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d -t vlcompare.XXXXXX)
trap 'rm -rf "$dir"' EXIT
export QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 FONTCONFIG_FILE="$root/tests/fonts.conf"
export VELMORA_CONFIG_DIR="$dir/config"
mkdir -p "$dir/config"

# Dates and document IDs change from run to run: blanked to equal lengths.
normalize() {
  sed -E -e 's#/(CreationDate|ModDate) ?\(D:[^)]*\)#/\1 (D:)#g' \
    -e 's#/ID ?\[ ?<[0-9A-Fa-f]*> ?<[0-9A-Fa-f]*> ?\]#/ID []#g' "$1" > "$1.normal"
}

files=(customers.pdf "bench_host_$records.pdf")
pdfhost=0
[ -x "$a/tests/test_adapter_pdfhost" ] && [ -x "$b/tests/test_adapter_pdfhost" ] && pdfhost=1
[ $pdfhost = 1 ] && files+=(pdfhost.pdf)
for side in a b; do
  build=${!side}
  mkdir -p "$dir/$side"
  "$build/examples/customers/velmora_sample" "$dir/$side/customers.pdf" \
    "$a/examples/customers/customers.vl3" "$a/examples/customers/customers.db" > /dev/null
  "$build/bench/bench_host" -o "$dir/$side" -k -p "$records" > /dev/null
  [ $pdfhost = 1 ] && "$build/tests/test_adapter_pdfhost" "$dir/$side/pdfhost.pdf" > /dev/null
  for pdf in "$dir/$side"/*.pdf; do normalize "$pdf"; done
done

status=0
for file in "${files[@]}"; do
  if cmp -s "$dir/a/$file.normal" "$dir/b/$file.normal"; then
    echo "same: $file"
  else
    echo "DIFFERENT: $file"
    status=1
  fi
done
if cmp -s "$dir/a/bench_host_$records.vp3" "$dir/b/bench_host_$records.vp3"; then
  echo "same: bench_host_$records.vp3"
else
  echo "DIFFERENT: bench_host_$records.vp3"
  status=1
fi
exit $status
