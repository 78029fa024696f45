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
# Its dependencies come from dpkg-shlibdeps: the Qt of the build, and not the other one.
qt=$(sed -n 's/^DRELVO_QT_MAJOR:STRING=//p' "$build/CMakeCache.txt")
case "$qt" in 5) other=6 ;; 6) other=5 ;; *) fail "the build names no Qt major version" ;; esac
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libqt${qt}serialport${qt}" <<<"$depends" || fail "no Qt $qt dependencies from dpkg-shlibdeps: $depends"
if grep -q "libqt${other}" <<<"$depends"; then fail "the Qt $qt build's package depends on the other Qt: $depends"; fi
echo "$deb holds ${#expected[@]} expected paths"
lintian --fail-on error "$deb" 2>&1 | grep -v 'running with root privileges' || true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports errors"
echo "package: ok"
