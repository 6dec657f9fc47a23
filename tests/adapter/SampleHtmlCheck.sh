#!/usr/bin/env bash
# Runs the sample host for an HTML file and for a PDF file: tidy finds no
# error in the HTML, python3's html.parser finds the report's texts in it,
# and headless Chromium shows page 1 where pdftoppm shows the PDF's page 1
# (tests/export/html/compare_render.py; both pictures stay in artefacts/).
set -euo pipefail
sample=$1
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d -t vlsample.XXXXXX)
trap 'rm -rf "$dir"' EXIT

printed=$("$sample" "$dir/customers.html")
[ "$printed" = "$dir/customers.html" ] || { echo "printed path: $printed"; exit 1; }
"$sample" "$dir/customers.pdf" > /dev/null
status=0
tidy -e -q "$dir/customers.html" 2> "$dir/tidy.txt" || status=$?
[ "$status" -le 1 ] || { echo "tidy found errors:"; cat "$dir/tidy.txt"; exit 1; }
cells=$(python3 "$here/export/html/cell_texts.py" "$dir/customers.html")
for want in "Customer balances by city" "Berlin" "Lisbon" "Oslo" "Valencia" "Total Berlin" "4,154.50" \
  "5,512.50" "5,784.00" "5,048.25" "Grand total" "20,499.25" "Page 1 of 2" "Page 2 of 2"; do
  grep -qF -- "$want" <<< "$cells" || { echo "missing in the HTML text: $want"; echo "$cells"; exit 1; }
done
ls "$dir/customers.files/"img0.png > /dev/null
mkdir -p artefacts
python3 "$here/export/html/compare_render.py" "$dir/customers.html" "$dir/customers.pdf" artefacts/html-sample-page1
echo "sample host: HTML checked"
