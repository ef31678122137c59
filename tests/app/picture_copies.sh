#!/bin/bash
# No start keeps drawn copies of its pictures in the user's cache: a cache folder that others
# can write (XDG_CACHE_HOME in a shared folder) gets nothing from the panel, on the desktop at
# scales 1 and 2 or in a kiosk. (Fontconfig may keep its own cache there: only the panel's
# folder is looked at.)
# Usage: picture_copies.sh PATH/TO/vexa-panel
set -u
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy HOME=$work
cache=$work/shared/cache
mkdir -p "$cache" && chmod 1777 "$work/shared" "$cache"

for options in "" "--scale 2" "--kiosk"; do
  # shellcheck disable=SC2086 # the options are words
  XDG_CACHE_HOME=$cache timeout 60 "$program" --quit-after-first-frame $options 2>"$work/stderr" ||
    { cat "$work/stderr"; echo "FAIL: vexa-panel ${options:-at scale 1} did not start"; exit 1; }
  if [ -e "$cache/vexa-panel" ]; then
    find "$cache/vexa-panel"
    echo "FAIL: vexa-panel ${options:-at scale 1} kept files in the user's cache"
    exit 1
  fi
done
echo "nothing kept in the user's cache: desktop at scales 1 and 2, kiosk"
