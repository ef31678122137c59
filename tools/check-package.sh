#!/usr/bin/env bash
# Builds the .deb, installs it (as root), and starts the installed panel twice: offscreen, and
# full screen under the cage kiosk compositor with its headless backend, as a lobby would.
set -euo pipefail
cd "$(dirname "$0")/.."

[ "$(id -u)" -eq 0 ] || { echo "check-package: run as root (it installs the package)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target vexa-panel
(cd build/release && cpack -G DEB >/dev/null)
deb=$(ls -t build/release/vexa-panel_*.deb | head -1)
apt-get install -y -qq --reinstall "./$deb" >/dev/null
echo "installed $deb"

export SDL_AUDIODRIVER=dummy
QT_QPA_PLATFORM=offscreen timeout 60 vexa-panel --quit-after-first-frame
echo "offscreen: first frame painted"

# cage will not run as root; it runs as nobody, with a runtime directory of its own.
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chown nobody "$runtime"
chmod 700 "$runtime"
log="$runtime/cage.log"
runuser -u nobody -- env XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=1 \
  WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 QT_QPA_PLATFORM=wayland SDL_AUDIODRIVER=dummy \
  timeout 60 cage -- sh -c 'vexa-panel --kiosk --quit-after-first-frame; echo "panel exit $?"' >"$log" 2>&1 || true
if ! grep -q "panel exit 0" "$log"; then
  echo "check-package: the panel did not start under cage:" >&2
  cat "$log" >&2
  exit 1
fi
echo "cage: full-screen first frame painted"
