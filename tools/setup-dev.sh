#!/usr/bin/env bash
# Installs what building and running need (setup.sh), and then what the tests, benchmarks and
# package checks need: GoogleTest and Google Benchmark; Xvfb, xdotool, ImageMagick and the X
# utilities for the real-window tests; the accessibility bus for the screen-reader tests; clang
# for the fuzzer; cage, Xwayland and Qt's Wayland plugin for the kiosk; for
# tools/check-package.sh, dpkg-dev, lintian, systemd's systemd-analyze, man and python3; and, for
# tools/check-appliance.sh, mmdebstrap and QEMU, which make and boot a lobby computer; Kamailio,
# the building's SIP server in the real calls' tests, and openssl, which makes a phone's TLS
# certificate there; the JACK server (dummy driver) and its client library, the sound card of the
# calls' audio test and delay benchmark.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils
  at-spi2-core python3-pyatspi dbus
  clang libclang-rt-14-dev clang-format
  cage xwayland qt6-wayland
  dpkg-dev lintian systemd man-db python3
  mmdebstrap qemu-system-x86 e2fsprogs
  kamailio openssl
  jackd2 libjack-jackd2-dev
)
bash "$(dirname "$0")/setup.sh"
bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
