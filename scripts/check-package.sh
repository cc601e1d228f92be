#!/usr/bin/env bash
# Builds a release, installs it into a scratch root, validates the desktop files, makes the Debian
# package, checks its contents and dependencies, and starts the packaged program offscreen.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/package
stage=$build/stage
unpacked=$build/unpacked

fail() {
  echo "check-package: $*" >&2
  exit 1
}

scripts/install-deps.sh

echo "== Release build in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTELVIX_BUILD_BENCH=OFF
cmake --build "$build"
# The application id as the build generated it for the code and the install rules.
appId=$(sed -n 's/^inline constexpr const char\* AppId = "\(.*\)";$/\1/p' "$build/src/common/generated/common/app_info.h")
[ -n "$appId" ] || fail "no application id in the generated app_info.h"

echo "== Install into a scratch root"
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr
share=$stage/usr/share
helper=usr/libexec/telvix/telvix-privileged
policy=usr/share/polkit-1/actions/io.telvix.telvix.policy
polkitActions=(io.telvix.telvix.collect-profile io.telvix.telvix.manage-process)
for f in "$stage/usr/bin/telvix" "$share/applications/$appId.desktop" "$share/metainfo/$appId.metainfo.xml" \
  "$share/icons/hicolor/scalable/apps/$appId.svg" "$stage/usr/lib/systemd/user/telvix-serve.service" \
  "$stage/$helper" "$stage/$policy"; do
  [ -f "$f" ] || fail "cmake --install did not install ${f#"$stage"}"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$share/icons/hicolor/${size}x$size/apps/$appId.png
  [ -f "$png" ] || fail "cmake --install did not install ${png#"$stage"}"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x$size" ] || fail "${png#"$stage"} is not $size by $size pixels"
done
grep -qx 'ExecStart=/usr/bin/telvix serve' "$stage/usr/lib/systemd/user/telvix-serve.service" \
  || fail "the user unit does not start /usr/bin/telvix serve"

echo "== The privileged helper and its polkit actions"
# pkexec picks an action by the path it runs, so both actions must name the installed helper.
[ "$(grep -c "<annotate key=\"org.freedesktop.policykit.exec.path\">/$helper</annotate>" "$stage/$policy")" = 2 ] \
  || fail "the polkit actions do not both name /$helper"
xmllint --noout --nonet "$stage/$policy" || fail "the polkit actions are not well-formed XML"
if readelf -d "$stage/$helper" | grep -q 'NEEDED.*libQt'; then
  fail "the helper runs as root and must not link Qt"
fi
status=0
"$stage/$helper" shell >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "the helper did not refuse an unknown request with exit status 2 (got $status)"

echo "== Validate the desktop entry and the metainfo"
desktop-file-validate "$share/applications/$appId.desktop" || fail "desktop-file-validate rejected the desktop entry"
appstreamcli validate --no-net "$share/metainfo/$appId.metainfo.xml" || fail "appstreamcli rejected the metainfo"
appstreamcli validate-tree --no-net "$stage/usr" || fail "appstreamcli rejected the installed tree"

echo "== Debian package"
rm -rf "$build/packages"
(cd "$build" && cpack -G DEB)
debs=("$build"/packages/*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  fail "cpack did not make exactly one .deb in $build/packages"
fi
deb=${debs[0]}
echo "$deb"

contents=$(dpkg-deb -c "$deb")
for f in usr/bin/telvix "usr/share/applications/$appId.desktop" "usr/share/metainfo/$appId.metainfo.xml" \
  "usr/share/icons/hicolor/scalable/apps/$appId.svg" usr/lib/systemd/user/telvix-serve.service \
  usr/share/doc/telvix/telvix-alerts.yml usr/share/doc/telvix/telvix-dashboard.json "$helper" "$policy"; do
  grep -q " \./$f\$" <<<"$contents" || fail "$deb does not contain /$f"
done

# Each name must stand as a whole package name in the comma-separated list.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6dbus6 qt6-qpa-plugins libqt6svg6 libcurl4; do
  grep -Eq "(^|, )$p(t64)?( |,|$)" <<<"$depends" || fail "the package does not depend on $p"
done

recommends=$(dpkg-deb -f "$deb" Recommends)
echo "Recommends: $recommends"
for p in pkexec polkitd; do
  grep -Eq "(^|, )$p( |,|$)" <<<"$recommends" || fail "the package does not recommend $p"
done

# The newest release listed for software centres must be the one being packaged.
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}
grep -q "<release version=\"$version\"" "$share/metainfo/$appId.metainfo.xml" \
  || fail "the metainfo lists no release $version"

rm -rf "$unpacked"
dpkg -x "$deb" "$unpacked"

echo "== polkit lists the packaged actions"
# A polkit daemon of its own reads the package's actions as an installed system's would.
rules=$build/polkit-rules
mkdir -p "$rules"
listing=$build/pkaction.log
scripts/private-polkit.sh "$unpacked/usr/share/polkit-1/actions" "$rules" bash -c '
  if [ -n "${TELVIX_POLKIT_SKIP:-}" ]; then echo "skipped: $TELVIX_POLKIT_SKIP"; exit 0; fi
  for action in "$@"; do pkaction --action-id "$action" --verbose || exit 1; done' _ "${polkitActions[@]}" >"$listing" 2>&1 \
  || { cat "$listing" >&2; fail "pkaction does not list the packaged actions"; }
cat "$listing"
if ! grep -q '^skipped: ' "$listing"; then
  [ "$(grep -c "org.freedesktop.policykit.exec.path -> /$helper\$" "$listing")" = 2 ] \
    || fail "pkaction does not show both actions running /$helper"
fi

echo "== Start the packaged program offscreen"
log=$build/offscreen-run.log
QT_QPA_PLATFORM=offscreen "$unpacked/usr/bin/telvix" >"$log" 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
sleep 3
if ! kill -0 "$pid" 2>/dev/null; then
  status=0
  wait "$pid" || status=$?
  cat "$log" >&2
  fail "the packaged program ended within 3 s (exit status $status)"
fi
kill "$pid"
wait "$pid" 2>/dev/null || true
trap - EXIT

echo "== The window's class is the desktop entry's StartupWMClass"
wmclass=$(sed -n 's/^StartupWMClass=//p' "$unpacked/usr/share/applications/$appId.desktop")
[ -n "$wmclass" ] || fail "the desktop entry names no StartupWMClass"
display=
for n in $(seq 140 180); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || fail "no free X display number"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >"$build/xvfb.log" 2>&1 &
xvfb=$!
trap 'kill "$pid" "$xvfb" 2>/dev/null || true' EXIT
for _ in $(seq 50); do DISPLAY=$display xdotool getmouselocation >/dev/null 2>&1 && break; sleep 0.1; done
DISPLAY=$display XDG_CONFIG_HOME=$build/config "$unpacked/usr/bin/telvix" >"$log" 2>&1 &
pid=$!
window=$(DISPLAY=$display timeout 20 xdotool search --sync --name '^Telvix 2\.0$' | head -1) || true
[ -n "$window" ] || fail "the packaged program showed no window under Xvfb; see $log"
class=$(DISPLAY=$display xprop -id "$window" WM_CLASS)
echo "$class"
grep -q "\"$wmclass\"\$" <<<"$class" || fail "the window's class is not $wmclass"
kill "$pid" "$xvfb"
wait "$pid" "$xvfb" 2>/dev/null || true
trap - EXIT

echo "check-package: all checks passed for $deb"
