#!/usr/bin/env bash
# Runs the Harbour sample's glue over the stand-in runtime (HarbourGlueHost.c)
# with the sample's template and reads its three files back: the PDF with
# qpdf, pdfinfo and pdftotext, the text and CSV files as they are.
set -euo pipefail
host=$1 template=$2
dir=$(mktemp -d -t vlharbour.XXXXXX)
trap 'rm -rf "$dir"' EXIT

"$host" "$template" "$dir"
qpdf --check "$dir/customers.pdf" > /dev/null
info=$(pdfinfo "$dir/customers.pdf")
grep -q '^Title: *Customer balances by city$' <<< "$info" || { echo "$info"; exit 1; }
text=$(pdftotext -layout "$dir/customers.pdf" -)
# Event 8 (COMPANY), event 16 (Stars), accented text, dates, logical values,
# integers, totals.
for want in "Comercial Ibérica Núñez & Söhne" "José Núñez" "Zoë Åberg" "Łukasz Wróbel" "Göteborg" "Montréal" \
  "14 Mar 2019" "*****" "yes" "no" "61" "Total Sevilla" "2,435.75" "Grand total" "6,175.90"; do
  grep -qF -- "$want" <<< "$text" || { echo "missing in the PDF text: $want"; echo "$text"; exit 1; }
done
for want in "José Núñez" "Ángel Peña" "Total München" "6,175.90"; do
  grep -qF -- "$want" "$dir/customers.txt" || { echo "missing in the text file: $want"; cat "$dir/customers.txt"; exit 1; }
done
grep -q 'José Núñez;' "$dir/customers.csv" || { echo "no José Núñez; in the CSV file"; cat "$dir/customers.csv"; exit 1; }
echo "Harbour glue: PDF, text and CSV checked"
