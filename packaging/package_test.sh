#!/usr/bin/env bash
# Builds the Debian package as a user would (cpack -G DEB), checks its control fields and its
# files, unpacks it into a temporary root and starts the program from there.
#   package_test.sh BUILD_DIR APP_ID VERSION
set -euo pipefail
build=$1
id=$2
version=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/brevink-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() {
    echo "package test: $*" >&2
    exit 1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack failed"
fi
deb=$(echo "$work"/out/brevink_"$version"_*.deb)
[ -f "$deb" ] || fail "no brevink_${version}_*.deb in the output: $(ls "$work/out")"

[ "$(dpkg-deb -f "$deb" Package)" = brevink ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "no maintainer"
# The dependencies were computed from the program's libraries.
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libcurl4 libsqlite3-0 libc6; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

dpkg-deb -x "$deb" "$work/root"
for file in usr/bin/brevink "usr/share/applications/$id.desktop" \
            "usr/share/metainfo/$id.metainfo.xml" usr/share/icons/hicolor/scalable/apps/brevink.svg \
            usr/share/icons/hicolor/48x48/apps/brevink.png \
            usr/share/icons/hicolor/256x256/apps/brevink.png; do
    [ -f "$work/root/$file" ] || fail "$file is not in the package"
done

answer=$("$work/root/usr/bin/brevink" --version)
[ "$answer" = "brevink $version" ] || fail "--version answered '$answer'"
echo "package test: $(basename "$deb") installs brevink $version"
