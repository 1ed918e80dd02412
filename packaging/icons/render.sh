#!/usr/bin/env bash
# Renders the hicolor PNG sizes of Kairon's icon from kairon.svg (rsvg-convert, Debian's
# librsvg2-bin). The PNGs are committed, so a build needs no renderer; run this after
# changing the SVG.
set -euo pipefail
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" kairon.svg -o "hicolor/${size}x${size}/kairon.png"
done
