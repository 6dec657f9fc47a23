#!/usr/bin/env bash
# Runs the sample host and checks the PDF it writes (and the workbook after it): a sound file of two
# pages with its title, the groups (the one that goes on over the page break
# repeats its caption), their totals, the grand total and the page numbers.
set -euo pipefail
sample=$1
dir=$(mktemp -d -t vlsample.XXXXXX)
trap 'rm -rf "$dir"' EXIT

printed=$("$sample" "$dir/customers.pdf")
[ "$printed" = "$dir/customers.pdf" ] || { echo "printed path: $printed"; exit 1; }
qpdf --check "$dir/customers.pdf" > /dev/null
info=$(pdfinfo "$dir/customers.pdf")
grep -q '^Pages: *2$' <<< "$info" || { echo "$info"; exit 1; }
grep -q '^Title: *Customer balances by city$' <<< "$info" || { echo "$info"; exit 1; }
text=$(pdftotext -layout "$dir/customers.pdf" -)
for want in "Customer balances by city" "Berlin" "Lisbon" "Oslo" "Valencia" "Total Berlin" "4,154.50" \
  "5,512.50" "5,784.00" "5,048.25" "Grand total" "20,499.25" "Page 1 of 2" "Page 2 of 2"; do
  grep -qF -- "$want" <<< "$text" || { echo "missing in the PDF text: $want"; echo "$text"; exit 1; }
done
# The group that goes on over the page break repeats its caption there, and
# only there.
page2=$(pdftotext -f 2 -l 2 -layout "$dir/customers.pdf" -)
grep -q '^ *Valencia (continued)$' <<< "$page2" || { echo "no continued caption on page 2:"; echo "$page2"; exit 1; }
[ "$(grep -c 'continued' <<< "$text")" = 1 ] || { echo "a caption says continued outside the page break:"; echo "$text"; exit 1; }
# The logo is in the file as a picture.
pdfimages -list "$dir/customers.pdf" | grep -Eq '^ +1 +0 +image +9[6-8] +4[8-9] ' || { pdfimages -list "$dir/customers.pdf"; exit 1; }
# A template whose picture is damaged: the load's reason stays listed, so
# the sample says why and fails instead of printing the path of a report
# that lacks the picture (its logo).
sed 's/89504E470D0A1A0A0000000D49484452/89504E470D0A1A0A0000000D58585858/' \
  "$(dirname "$sample")/customers.vl3" > "$dir/damaged.vl3"
! cmp -s "$(dirname "$sample")/customers.vl3" "$dir/damaged.vl3" || { echo "the picture was not damaged"; exit 1; }
if "$sample" "$dir/damaged.pdf" "$dir/damaged.vl3" > "$dir/damaged.out" 2> "$dir/damaged.err"; then
  echo "a template with a damaged picture passed:"; cat "$dir/damaged.out" "$dir/damaged.err"; exit 1
fi
grep -q 'PNG image is not valid' "$dir/damaged.err" || { echo "the errors do not tell why:"; cat "$dir/damaged.err"; exit 1; }
echo "sample host: PDF checked"

# The same report as a workbook (the output's name ends in .xls): LibreOffice
# opens it, and its CSV conversion of every sheet holds the report's texts
# and numbers.
printed=$("$sample" "$dir/customers.xls")
[ "$printed" = "$dir/customers.xls" ] || { echo "printed path: $printed"; exit 1; }
mkdir "$dir/csv"
soffice "-env:UserInstallation=file://$dir/lo-profile" --headless --norestore \
  --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1' \
  --outdir "$dir/csv" "$dir/customers.xls" > /dev/null 2>&1
sheets=$(ls "$dir/csv" | wc -l)
[ "$sheets" = 2 ] || { echo "LibreOffice made $sheets CSV files, not one per page:"; ls "$dir/csv"; exit 1; }
csv=$(cat "$dir/csv"/*.csv)
for want in "Customer balances by city" "Berlin" "Lisbon" "Oslo" "Valencia" "Total Berlin" "Grand total" \
  "Page 1 of 2" "Page 2 of 2"; do
  grep -qF -- "$want" <<< "$csv" || { echo "missing in the workbook: $want"; echo "$csv"; exit 1; }
done
for number in "4,154.50" "5,512.50" "5,784.00" "5,048.25" "20,499.25"; do
  grep -qF -- "$number" <<< "$csv" || { echo "missing in the workbook: $number"; echo "$csv"; exit 1; }
done
echo "sample host: workbook checked"
