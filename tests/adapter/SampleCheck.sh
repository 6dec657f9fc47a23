#!/usr/bin/env bash
# Runs the sample host and checks the PDF it writes: a sound file of two
# pages with the groups, their totals, the grand total and the page numbers.
set -euo pipefail
sample=$1
dir=$(mktemp -d -t vlsample.XXXXXX)
trap 'rm -rf "$dir"' EXIT

printed=$("$sample" "$dir/customers.pdf")
[ "$printed" = "$dir/customers.pdf" ] || { echo "printed path: $printed"; exit 1; }
qpdf --check "$dir/customers.pdf" > /dev/null
pdfinfo "$dir/customers.pdf" | grep -q '^Pages: *2$' || { pdfinfo "$dir/customers.pdf"; exit 1; }
text=$(pdftotext -layout "$dir/customers.pdf" -)
for want in "Customer balances by city" "Berlin" "Lisbon" "Oslo" "Valencia" "Total Berlin" "4,154.50" \
  "5,512.50" "5,784.00" "5,048.25" "Grand total" "20,499.25" "Page 1 of 2" "Page 2 of 2"; do
  grep -qF -- "$want" <<< "$text" || { echo "missing in the PDF text: $want"; echo "$text"; exit 1; }
done
# The logo is in the file as a picture.
pdfimages -list "$dir/customers.pdf" | grep -Eq '^ +1 +0 +image +9[6-8] +4[8-9] ' || { pdfimages -list "$dir/customers.pdf"; exit 1; }
echo "sample host: PDF checked"
