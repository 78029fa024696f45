#!/usr/bin/env bash
# The Debian package: built by scripts/package, it holds the programs, the desktop entries,
# the icons, the metadata and the manual pages, and lintian finds no error in it.
#   package.sh BUILD_DIR SOURCE_DIR VERSION with-cli|without-cli
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2") version=$3 cli=$4
fail() { echo "FAIL: $*" >&2; exit 1; }

BUILD_DIR=$build bash "$source/scripts/package" >/dev/null
deb=$(ls "$build"/drelvo-config_"$version"_*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
expected=(
  ./usr/bin/drelvo-config
  ./usr/bin/drelvo-demo
  ./usr/share/applications/drelvo-config.desktop
  ./usr/share/applications/drelvo-demo.desktop
  ./usr/share/icons/hicolor/48x48/apps/drelvo-config.png
  ./usr/share/icons/hicolor/128x128/apps/drelvo-config.png
  ./usr/share/icons/hicolor/256x256/apps/drelvo-config.png
  ./usr/share/metainfo/com.drelvo.config.metainfo.xml
  ./usr/share/man/man1/drelvo-config.1.gz
  ./usr/share/man/man1/drelvo-demo.1.gz
  ./usr/share/doc/drelvo-config/copyright
)
if [ "$cli" = with-cli ]; then
  expected+=(./usr/bin/drelvo-cli ./usr/share/man/man1/drelvo-cli.1.gz)
fi
for path in "${expected[@]}"; do
  grep -qxF "$path" <<<"$contents" || fail "$deb lacks $path"
done
dpkg-deb -f "$deb" Depends | grep -q libqt5serialport5 || fail "no dependencies from dpkg-shlibdeps"
for driver in libqt5sql5-sqlite libqt5sql5-psql; do
  dpkg-deb -f "$deb" Depends | grep -q "$driver" || fail "the record's SQL driver $driver is not declared"
done
echo "$deb holds ${#expected[@]} expected paths"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
echo "package: ok"
