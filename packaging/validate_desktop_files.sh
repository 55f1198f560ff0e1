#!/usr/bin/env bash
# The desktop entry and the AppStream metadata as the desktop's own validators read them, and
# the desktop entry's required keys.
#   validate_desktop_files.sh PACKAGING_DIR APP_ID METAINFO VERSION
# (METAINFO: the AppStream file as the build made it, its release the project's VERSION.)
set -euo pipefail
dir=$1
id=$2
metainfo=$3
version=$4
desktop="$dir/$id.desktop"
status=0

desktop-file-validate "$desktop" || status=1
appstreamcli validate --no-net "$metainfo" || status=1

for line in 'Name=Brevink' 'Name\[zh_CN\]=.+' 'Comment=.+' 'Icon=brevink' 'Exec=brevink' \
            'Categories=Network;WebDevelopment;'; do
    if ! grep -Eqx "$line" "$desktop"; then
        echo "$desktop: no line matching $line" >&2
        status=1
    fi
done
if ! grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo"; then
    echo "$metainfo: does not launch $id.desktop" >&2
    status=1
fi
if ! grep -Eq "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"/>" "$metainfo"; then
    echo "$metainfo: its newest release is not $version" >&2
    status=1
fi
# A PNG's width and height are the 4-byte big-endian numbers at bytes 16 and 20.
png_size() {
    od -An -tu1 -j16 -N8 "$1" | awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}
for size in 16 24 32 48 64 128 256; do
    if [ "$(png_size "$dir/icons/brevink-$size.png")" != "${size}x$size" ]; then
        echo "icons/brevink-$size.png is not a $size x $size PNG (run scripts/render_icons.sh)" >&2
        status=1
    fi
done
exit $status
