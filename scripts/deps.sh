#!/usr/bin/env bash
# Installs what Brevink needs to build, test and show its windows (Debian 12, as root).
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config
          qt6-base-dev qt6-charts-dev libqt6opengl6-dev libcurl4-openssl-dev libcpp-httplib-dev libssl-dev openssl
          libsimdjson-dev libsqlite3-dev sqlite3 libidn2-dev libpsl-dev publicsuffix
          libgtest-dev clang clang-format
          xvfb xauth imagemagick fonts-wqy-microhei
          dpkg-dev desktop-file-utils appstream librsvg2-bin
          qt6-translations-l10n)
# One query for all of them: this runs before every start of scripts/run.sh.
installed=" $(dpkg-query -W -f='${Package}:${Status}\n' "${packages[@]}" 2>/dev/null |
              sed -n 's/:install ok installed$//p' | tr '\n' ' ' || true) "
missing=()
for p in "${packages[@]}"; do
    [[ $installed == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
