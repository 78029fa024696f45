#!/usr/bin/env bash
# The Debian package: built by scripts/package, it holds the programs, the desktop entries,
# the icons, the metadata and the manual pages; lintian finds no error and no hardening tag in
# it, and its programs carry the distribution's usual hardening.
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
  ./usr/share/drelvo-config/sample-images/for-simulated-tool-only.txt
  ./usr/share/drelvo-config/sample-images/sample-bootloader-for-simulated-tool-only.hex
  ./usr/share/drelvo-config/sample-images/sample-application-tx3-for-simulated-tool-only.hex
  ./usr/share/drelvo-config/sample-images/sample-application-tx2-tx1-for-simulated-tool-only.hex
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
# The fonts the windows are laid out for (Arial's metrics), and the one that has the glyph of the
# temperature unit "℃", which Liberation lacks.
for font in fonts-liberation2 fonts-dejavu-core; do
  grep -qE "(^|, )$font(,|\$| )" <<<"$depends" || fail "the package does not depend on $font: $depends"
done
for driver in "libqt${qt}sql${qt}-sqlite" "libqt${qt}sql${qt}-psql"; do
  grep -q "$driver" <<<"$depends" || fail "the record's SQL driver $driver is not declared"
done
echo "$deb holds ${#expected[@]} expected paths"
# With its informational tags too: the hardening tags (hardening-no-relro,
# hardening-no-fortify-functions, ...) are among them.
report=$(lintian --display-info --fail-on error "$deb" 2>&1) || fail "lintian reports errors: $report"
grep -v 'running with root privileges' <<<"$report" || true

# A sanitizer or fuzz build is instrumented instead of hardened, and never installed.
if grep -qE '^DRELVO_(SANITIZE|TSAN|FUZZ):BOOL=ON' "$build/CMakeCache.txt"; then
  echo "hardening not checked: an instrumented build"
else
  if grep -q 'hardening-' <<<"$report"; then fail "lintian reports a hardening tag"; fi
  # The hardening read from the programs themselves: position-independent, relocations
  # read-only and bound at start, the stack protector linked in.
  unpacked=$(mktemp -d)
  trap 'rm -rf "$unpacked"' EXIT
  dpkg-deb -x "$deb" "$unpacked"
  for program in "$unpacked"/usr/bin/*; do
    name=$(basename "$program")
    # Read whole before they are searched: grep -q would end a pipe early, and pipefail with it.
    header=$(readelf -h "$program") segments=$(readelf -lW "$program") dynamic=$(readelf -dW "$program")
    symbols=$(readelf --dyn-syms -W "$program")
    grep -q 'Type: *DYN' <<<"$header" || fail "$name is not position-independent"
    grep -q 'GNU_RELRO' <<<"$segments" || fail "$name has no read-only relocations"
    grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$dynamic" || fail "$name is not bound at start"
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "$name has no stack protector"
  done
  # Fortification leaves no mark where no call needs a checked variant: every optimised
  # compile command of the build carries it.
  unfortified=$(grep -E '"command": ".* -O[123s] ' "$build/compile_commands.json" |
                  grep -vc -- '-D_FORTIFY_SOURCE=2' || true)
  [ "$unfortified" -eq 0 ] || fail "$unfortified optimised compile commands without -D_FORTIFY_SOURCE=2"
  echo "programs hardened: $(ls "$unpacked"/usr/bin | tr '\n' ' ')"
fi
echo "package: ok"
