#!/bin/bash
# A lobby's kiosk keeps no drawn copies of its pictures: started with --kiosk, the program
# writes none in the user's cache, where the desktop panel keeps them. (That a kiosk reads
# none either is checked on the panel itself, in tests/panel/kiosk_test.cpp.)
# Usage: kiosk_pictures.sh PATH/TO/vexa-panel
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy HOME=$work

# copies OPTIONS...: how many drawn copies a start with OPTIONS leaves in a fresh cache.
copies() {
  rm -rf "$work/cache"
  XDG_CACHE_HOME=$work/cache timeout 60 "$program" --quit-after-first-frame "$@" 2>"$work/stderr" ||
    { cat "$work/stderr"; echo "FAIL: vexa-panel $* did not start"; exit 1; }
  find "$work/cache" -name '*.pixels' 2>/dev/null | wc -l
}

desktop=$(copies)
kiosk=$(copies --kiosk)
echo "drawn copies kept: desktop $desktop, kiosk $kiosk"
[ "$desktop" -gt 0 ] || { echo "FAIL: the desktop panel kept no copy, so this test shows nothing"; exit 1; }
[ "$kiosk" -eq 0 ] || { echo "FAIL: the kiosk kept $kiosk drawn copies"; exit 1; }
