#!/bin/sh
# Rebuilds the brand images in assets/: icon.png, logo.png and icon.ico
# (16 to 256 pixels), and the desktop entry's icons in packaging/icons
# (hicolor, 16 to 512 pixels). Needs a build tree with the orvu-make-assets target and
# ImageMagick's convert for the .ico file.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target orvu-make-assets
tool="$build/bin/orvu-make-assets"
sizes=$(mktemp -d)
trap 'rm -rf "$sizes"' EXIT
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$tool" "$root/assets" "$sizes" "$root/packaging/icons"
convert "$sizes/icon-16.png" "$sizes/icon-24.png" "$sizes/icon-32.png" "$sizes/icon-48.png" \
        "$sizes/icon-64.png" "$sizes/icon-128.png" "$sizes/icon-256.png" "$root/assets/icon.ico"
ls -l "$root/assets"
find "$root/packaging/icons" -name '*.png' -exec ls -l {} +
