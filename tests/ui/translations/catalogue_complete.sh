#!/usr/bin/env bash
# Every text of the sources has a finished German translation: lupdate, run into a copy of the
# catalogue, marks each new or changed text unfinished.
set -euo pipefail
lupdate=$1
sources=$2
catalogue=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/$(basename "$catalogue")
cp "$catalogue" "$copy"
"$lupdate" -silent -locations none -no-obsolete -extensions cpp,h "$sources" -ts "$copy"
if grep -q 'type="unfinished"' "$copy"; then
  echo "texts without a finished translation in $(basename "$catalogue"); add them with" >&2
  echo "'cmake --build <build> --target update_translations' and translate them:" >&2
  awk '/<name>/ { context = $0 } /<source>/ { source = $0 }
       /type="unfinished"/ { gsub(/ *<\/?name>/, "", context); gsub(/ *<\/?source>/, "", source)
                             print "  " context ": " source }' "$copy" >&2
  exit 1
fi
