#!/usr/bin/env bash
# Runs the host whose strings are CP850 bytes (VELMORA_CODEPAGE=CP850) and
# the host that passes windows-1252 bytes to a UTF-8 library, and reads
# every file back with real tools: pdftotext for the PDF, iconv for the
# plain text and CSV written in the host's code page.
set -euo pipefail
host=$1
dir=$(mktemp -d -t vlcodepage.XXXXXX)
trap 'rm -rf "$dir"' EXIT
names=("Grüße" "Ñandú" "Çelik" "Málaga" "Zürich" "Besançon")

check() {  # FOLDER ENCODING-OF-TEXT-FILES
  local text
  text=$(pdftotext -layout "$1/names.pdf" -)
  for name in "${names[@]}"; do
    grep -qF -- "$name" <<< "$text" || { echo "PDF lacks $name:"; echo "$text"; exit 1; }
  done
  for file in names.txt names.csv; do
    text=$(iconv -f "$2" -t UTF-8 "$1/$file")
    for name in "${names[@]}"; do
      grep -qF -- "$name" <<< "$text" || { echo "$file ($2) lacks $name:"; echo "$text"; exit 1; }
    done
  done
}

mkdir "$dir/cp850" "$dir/utf8"
VELMORA_CODEPAGE=CP850 "$host" "$dir/cp850" cp850
check "$dir/cp850" CP850
env -u VELMORA_CODEPAGE "$host" "$dir/utf8" utf8
check "$dir/utf8" UTF-8
echo "code pages: CP850 and misplaced windows-1252 bytes checked"
