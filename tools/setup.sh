#!/usr/bin/env bash
# Installs the Debian packages the panel needs to be built and run: the compiler and build
# tools, Qt 6 with its SVG module and window system plugins, SDL2 for sound, toml++ for the
# building file, libgpiod, Qt Serial Port and libsodium for the door, baresip, the SIP stack the
# call agent drives, and the fonts.
# The test tools are in setup-dev.sh.
# Safe to run again: only missing packages are installed.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-qpa-plugins libgl-dev
  libsdl2-dev libsystemd-dev
  libtomlplusplus-dev
  libgpiod-dev qt6-serialport-dev libsodium-dev
  baresip-core
  fonts-liberation2 fonts-dejavu-core
)
bash "$(dirname "$0")/install-missing.sh" "${packages[@]}"
