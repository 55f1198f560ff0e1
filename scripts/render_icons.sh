#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/brevink.svg) to the PNG sizes that the desktop's
# icon theme and the window use; the PNGs are committed, so building needs no SVG renderer.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" brevink.svg --output "brevink-$size.png"
done
