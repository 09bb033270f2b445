#!/usr/bin/env bash
# The Debian package as a user gets it: built with CPack from the build
# folder, its control fields and contents read with dpkg-deb, unpacked into a
# scratch root whose desktop entry and metadata pass their validators, whose
# program runs, and whose entry becomes the handler of Markdown files in a
# scratch XDG data and configuration home. Nothing outside the scratch folder
# is touched.
# Usage: debian_package_test.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2
app_id=top.brightfield.quirevale
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
check() {  # check DESCRIPTION COMMAND...: runs the command, reports a failure
  local what=$1; shift
  if "$@" >"$scratch/out" 2>&1; then
    echo "ok: $what"
  else
    echo "FAILED: $what"; sed 's/^/    /' "$scratch/out"; failures=$((failures + 1))
  fi
}
has_line() { grep -qxF -- "$1" "$2"; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/package/quirevale_"$version"_*.deb)
echo "built $(basename "$deb")"

dpkg-deb -f "$deb" Package Version Depends Recommends Suggests >"$scratch/fields"
check "Package and Version" grep -qx "Package: quirevale" "$scratch/fields"
check "Version is the project's" grep -qx "Version: $version" "$scratch/fields"
# Depends comes from the libraries the program links, not from a list.
for library in libgtk-3-0 libwebkit2gtk-4.1-0 libenchant-2-2 libssl3 libc6; do
  check "Depends names $library" grep -Eq "^Depends: (.*, )?$library( |,|$)" "$scratch/fields"
done
check "Chromium is recommended, not required" grep -Eq "^Recommends: (.*, )?chromium(,|$)" "$scratch/fields"
check "Depends leaves Chromium out" bash -c "! grep -q '^Depends:.*chromium' '$scratch/fields'"
check "the diagram renderer's installer is suggested" grep -Eq "^Suggests: (.*, )?npm(,|$)" "$scratch/fields"

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$scratch/contents"
for file in /usr/bin/quirevale \
            /usr/share/applications/$app_id.desktop \
            /usr/share/metainfo/$app_id.metainfo.xml \
            /usr/share/icons/hicolor/scalable/apps/$app_id.svg \
            /usr/share/icons/hicolor/48x48/apps/$app_id.png \
            /usr/share/icons/hicolor/256x256/apps/$app_id.png; do
  check "the package holds $file" has_line "$file" "$scratch/contents"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check "the desktop entry is valid" desktop-file-validate "$root/usr/share/applications/$app_id.desktop"
check "the metadata is valid" appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "the metadata's release is this version" grep -q "<release version=\"$version\"" \
  "$root/usr/share/metainfo/$app_id.metainfo.xml"
check "the 48 px icon is 48 px" bash -c \
  "[ \"\$(identify -format %wx%h '$root/usr/share/icons/hicolor/48x48/apps/$app_id.png')\" = 48x48 ]"
program=$root/usr/bin/quirevale
check "the unpacked program answers --version without a display" bash -c \
  "[ \"\$(env -u DISPLAY -u WAYLAND_DISPLAY '$program' --version)\" = 'quirevale $version' ]"
check "--help names the options" bash -c "env -u DISPLAY '$program' --help | grep -q -- '--version'"
# In a terminal (script(1) gives it one) a file that can be neither opened
# nor created ends the run with the reason and status 1, before any window.
env -u DISPLAY -u WAYLAND_DISPLAY script -qec "'$program' '$scratch/gone/missing.md'" /dev/null >"$scratch/refusal" 2>&1 &&
  status=0 || status=$?
check "a file in a missing folder in a terminal: status 1" test "$status" -eq 1
check "a file in a missing folder in a terminal: the reason" \
  grep -q "无法新建文件 $scratch/gone/missing.md: 文件夹 $scratch/gone 不存在" "$scratch/refusal"

# The file manager's "Open with" reads the cache of the entries' MimeType;
# a double-click opens the default, which xdg-mime sets and answers.
data=$scratch/xdg/data
mkdir -p "$data/applications" "$scratch/xdg/config"
cp "$root/usr/share/applications/$app_id.desktop" "$data/applications/"
update-desktop-database "$data/applications"
for type in text/markdown text/x-markdown; do
  check "$type lists the entry" grep -Eq "^$type=(.*;)?$app_id.desktop;" "$data/applications/mimeinfo.cache"
done
xdg() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$data" XDG_CONFIG_HOME="$scratch/xdg/config" "$@"
}
xdg xdg-mime default "$app_id.desktop" text/markdown
check "xdg-mime names the app for text/markdown" \
  xdg bash -c '[ "$(xdg-mime query default text/markdown)" = "$0" ]' "$app_id.desktop"

# apt resolves the package's dependencies (simulated: nothing is installed).
if command -v apt-get >/dev/null; then
  check "apt accepts the package" bash -c "apt-get install -s --no-install-recommends '$deb' 2>&1 | grep -q '^Inst quirevale'"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed"; exit 1; }
echo "all checks passed"
