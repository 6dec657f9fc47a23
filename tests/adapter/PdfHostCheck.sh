#!/usr/bin/env bash
# Runs the C host that writes a PDF through the flat API and checks the file
# with real tools: qpdf (structure), pdfinfo (page count), pdftotext (the
# customers' names, the total, the decimal comma after SetFormatSettings, and
# the permissions a protected file grants).
set -euo pipefail
host=$1
dir=$(mktemp -d -t vlpdfhost.XXXXXX)
trap 'rm -rf "$dir"' EXIT

"$host" "$dir/point.pdf"
qpdf --check "$dir/point.pdf" > /dev/null
grep -q '^Pages: *1$' <<< "$(pdfinfo "$dir/point.pdf")"
text=$(pdftotext -layout "$dir/point.pdf" -)
for want in "Customer list" "Alice Archer" "Bruno Brandt" "Chiara Conti" "5.25" "2020-11-02" "Total 12.50"; do
  grep -qF -- "$want" <<< "$text" || { echo "missing in the PDF text: $want"; echo "$text"; exit 1; }
done

"$host" "$dir/comma.pdf" comma
qpdf --check "$dir/comma.pdf" > /dev/null
text=$(pdftotext -layout "$dir/comma.pdf" -)
for want in "5,25" "Total 12,50"; do
  grep -qF -- "$want" <<< "$text" || { echo "missing in the PDF text: $want"; echo "$text"; exit 1; }
done
"$host" "$dir/protected.pdf" protected
qpdf --check --password=secret "$dir/protected.pdf" > /dev/null
encryption=$(qpdf --show-encryption --password=secret "$dir/protected.pdf")
for want in "P = -60" "print high resolution: allowed" "modify other: not allowed" \
            "extract for any purpose: not allowed" "modify annotations: not allowed"; do
  grep -qF -- "$want" <<< "$encryption" || { echo "missing in the encryption: $want"; echo "$encryption"; exit 1; }
done
pdftotext -upw secret "$dir/protected.pdf" - | grep -qF "Alice Archer"
echo "PDF host: 3 files checked"
