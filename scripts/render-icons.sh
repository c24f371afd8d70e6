#!/usr/bin/env bash
# Renders packaging/icons/pelmora.svg into the committed PNGs, one per hicolor size.
# Run it after changing the drawing, then commit the PNGs; the build itself needs no renderer.
# Usage: scripts/render-icons.sh
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icons="$root/packaging/icons"

bash "$root/scripts/install-deps.sh" icons
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
    rsvg-convert --width "$size" --height "$size" --keep-aspect-ratio \
        --output "$icons/pelmora-$size.png" "$icons/pelmora.svg"
done
echo "render-icons: wrote ${#sizes[@]} PNGs into $icons"
