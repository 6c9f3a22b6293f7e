#!/usr/bin/env bash
# Draws the icon of the configuration file type (application-x-corvanta-zel):
# a sheet with the program's picture on it, a tetrahedron of lime pondons on
# black joined by green paths. Writes the PNGs beside this script, one folder
# per size; needs ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
big=$(mktemp --suffix=.png)
trap 'rm -f "$big"' EXIT
convert -size 64x64 xc:none \
  -stroke '#5a5a5a' -strokewidth 2 -fill '#f4f4f4' -draw "polygon 12,3 42,3 54,15 54,61 12,61" \
  -fill '#d8d8d8' -draw "polygon 42,3 42,15 54,15" \
  -stroke none -fill black -draw "rectangle 17,21 48,54" \
  -stroke '#008000' -strokewidth 1.5 -fill none -draw "polygon 33,25 21,49 45,46" \
  -draw "line 33,25 31,40" -draw "line 31,40 21,49" -draw "line 31,40 45,46" \
  -stroke none -fill '#00ff00' -draw "rectangle 31,23 34,26" -draw "rectangle 19,47 22,50" \
  -draw "rectangle 43,44 46,47" -draw "rectangle 29,38 32,41" \
  -depth 8 "$big"
for size in 32 48 64; do
  mkdir -p "$here/${size}x${size}"
  convert "$big" -resize "${size}x${size}" -depth 8 -strip "$here/${size}x${size}/application-x-corvanta-zel.png"
done
