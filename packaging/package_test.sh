#!/usr/bin/env bash
# Builds the Debian package as a user would (cpack -G DEB), checks its control fields, installs
# it with dpkg into a temporary root (a dpkg database of its own), finds its files there, the
# documentation among them, and starts the program from there.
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
for library in libqt6widgets6 libcurl4 libsqlite3-0 libc6 qt6-translations-l10n; do
    grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done

root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The dependencies are the host's business here, not the temporary root's.
if ! dpkg --root="$root" --force-depends --force-not-root --force-script-chrootless \
        --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1; then
    cat "$work/dpkg.log" >&2
    fail "dpkg could not install the package into $root"
fi
dpkg --root="$root" -s brevink | grep -qx 'Status: install ok installed' || fail "not installed"
for file in usr/bin/brevink "usr/share/applications/$id.desktop" \
            "usr/share/metainfo/$id.metainfo.xml" usr/share/icons/hicolor/scalable/apps/brevink.svg \
            usr/share/icons/hicolor/48x48/apps/brevink.png \
            usr/share/icons/hicolor/256x256/apps/brevink.png \
            usr/share/doc/brevink/copyright usr/share/doc/brevink/changelog.gz; do
    [ -f "$root/$file" ] || fail "$file is not in the package"
done
grep -q '^License: GPL-3.0-or-later$' "$root/usr/share/doc/brevink/copyright" ||
    fail "copyright names no GPL-3.0-or-later"
head -n1 < <(gzip -dc "$root/usr/share/doc/brevink/changelog.gz") | grep -q "^brevink ($version)" ||
    fail "the changelog's newest entry is not $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "the AppStream release is not $version"

answer=$("$root/usr/bin/brevink" --version)
[ "$answer" = "brevink $version" ] || fail "--version answered '$answer'"
echo "package test: $(basename "$deb") installs brevink $version"
