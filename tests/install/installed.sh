#!/usr/bin/env bash
# The installed programs stand on their own: install into a temporary prefix, copy the tree
# elsewhere, and run the programs from the copy in a private mount namespace in which the
# source and build trees are hidden under empty file systems, so that any path into them
# fails. Nothing is moved on the real file system, so tests running beside this one, or this
# one dying half-way, leave the trees as they were. Then the desktop entries and the AppStream
# metadata are validated.
#   installed.sh BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(realpath "$1") source=$(realpath "$2") version=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" --strip >/dev/null
cp -a "$work/prefix" "$work/copy"
rm -rf "$work/prefix"
copy=$work/copy

for program in drelvo-config drelvo-demo; do
  [ -x "$copy/bin/$program" ] || fail "$program is not installed"
done
programs=(drelvo-config drelvo-demo)
[ -x "$copy/bin/drelvo-cli" ] && programs+=(drelvo-cli)
# Nothing of the trees is compiled into the programs (no run path, no data path). A sanitizer
# build keeps source file names for its reports, so there only the run below tells.
if ! grep -q '^DRELVO_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  for program in "${programs[@]}"; do
    if grep -qaF -e "$source/" -e "$build/" "$copy/bin/$program"; then
      fail "$program holds a path into the source or build tree"
    fi
  done
fi

# Each program links the Qt it was built for and nothing of the other major version: libraries
# of both in one process would clash at run time.
qt=$(sed -n 's/^DRELVO_QT_MAJOR:STRING=//p' "$build/CMakeCache.txt")
case "$qt" in 5) other=6 ;; 6) other=5 ;; *) fail "the build names no Qt major version" ;; esac
for program in "${programs[@]}"; do
  libs=$(ldd "$copy/bin/$program") || fail "ldd cannot read $program"
  grep -q "libQt${qt}Core\.so" <<<"$libs" || fail "$program does not link Qt $qt"
  if grep -q "libQt${other}" <<<"$libs"; then fail "$program links Qt $other: $(grep "libQt${other}" <<<"$libs")"; fi
done
echo "the programs link Qt $qt only"

# Runs `PROGRAM --version` from the copy in a namespace where both trees are hidden.
unshare_args=(--mount)
[ "$(id -u)" -eq 0 ] || unshare_args+=(--map-root-user)
unshare "${unshare_args[@]}" true 2>/dev/null || fail "needs mount namespaces (unshare --mount)"
version_of() {
  unshare "${unshare_args[@]}" bash -c '
    set -e
    copy=$1 source=$2 build=$3 program=$4
    mount -t tmpfs hidden "$source"
    case "$build/" in "$source"/*) ;; *) mount -t tmpfs hidden "$build" ;; esac
    [ ! -e "$source/CMakeLists.txt" ] && [ ! -e "$build/CMakeCache.txt" ]
    cd /
    QT_QPA_PLATFORM=offscreen "$copy/bin/$program" --version' hide "$copy" "$source" "$build" "$1" 2>&1
}
out=$(version_of drelvo-config) || fail "installed drelvo-config --version: $out"
echo "$out"
[ "$out" = "drelvo-config $version" ] || fail "installed drelvo-config --version says: $out"
if [ -x "$copy/bin/drelvo-cli" ]; then
  out=$(version_of drelvo-cli) || fail "installed drelvo-cli --version: $out"
  echo "$out"
  grep -qF "$version" <<<"$out" || fail "installed drelvo-cli --version says: $out"
fi

# What the desktop and the software centres read.
desktop-file-validate "$copy/share/applications/drelvo-config.desktop" \
                      "$copy/share/applications/drelvo-demo.desktop"
appstreamcli validate --no-net "$copy/share/metainfo/com.drelvo.config.metainfo.xml"
for size in 48 128 256; do
  [ -f "$copy/share/icons/hicolor/${size}x${size}/apps/drelvo-config.png" ] || fail "no ${size} px icon"
done
# The demo's sample firmware images, where the demo looks for them from its own folder.
for image in README sample-bootloader-for-simulated-tool-only.hex; do
  [ -f "$copy/share/drelvo-config/sample-images/$image" ] || fail "sample image $image is not installed"
done
echo "installed tree: ok"
