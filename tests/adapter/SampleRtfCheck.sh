#!/usr/bin/env bash
# Runs the sample host for an RTF file: LibreOffice (headless, a profile of
# its own) and unrtf both read it, and both find the report's texts in order.
set -euo pipefail
sample=$1
dir=$(mktemp -d -t vlsample.XXXXXX)
trap 'rm -rf "$dir"' EXIT

printed=$("$sample" "$dir/customers.rtf")
[ "$printed" = "$dir/customers.rtf" ] || { echo "printed path: $printed"; exit 1; }
soffice "-env:UserInstallation=file://$dir/profile" --headless --convert-to "txt:Text (encoded):UTF8" \
  --outdir "$dir" "$dir/customers.rtf" > /dev/null
unrtf --text "$dir/customers.rtf" > "$dir/unrtf.txt"
for reader in "$dir/customers.txt" "$dir/unrtf.txt"; do
  text=$(tr -s ' \t\r\n' ' ' < "$reader")
  rest=$text
  for want in "Customer balances by city" "Berlin" "Total Berlin" "4,154.50" "Lisbon" "5,512.50" "Oslo" \
    "5,784.00" "Valencia" "5,048.25" "Grand total" "20,499.25"; do
    case "$rest" in
      *"$want"*) rest=${rest#*"$want"} ;;
      *) echo "missing (or out of order) in $(basename "$reader"): $want"; echo "$text"; exit 1 ;;
    esac
  done
  grep -qF "Page 1 of 2" <<< "$text" || { echo "no page number in $(basename "$reader")"; exit 1; }
done
echo "sample host: RTF checked"
