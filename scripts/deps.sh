#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# asking apt only for what is missing. Sourced by scripts/run and scripts/test.
set -euo pipefail

ORVU_PACKAGES=(
  cmake ninja-build g++ clang pkg-config ccache lld
  qtbase5-dev libqt5svg5-dev
  libvlc-dev libvlccore-dev vlc-plugin-base vlc-plugin-video-output
  libcurl4-openssl-dev nlohmann-json3-dev libsimdjson-dev
  libsodium-dev libarchive-dev libxcb1-dev
  libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool imagemagick fonts-dejavu fonts-noto-color-emoji ffmpeg
  desktop-file-utils
)

orvu_install_deps() {
  local missing=()
  for p in "${ORVU_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# orvu_build ROOT [TARGET...]: configures build/ (or $ORVU_BUILD_DIR) on its
# first use, with the settings in $ORVU_CMAKE_ARGS, and builds the named
# targets, or everything without any, on $ORVU_JOBS jobs (default: one per
# core).
orvu_configure() {
  local root="$1"
  local build="${ORVU_BUILD_DIR:-$root/build}"
  if [ ! -f "$build/build.ninja" ]; then
    # shellcheck disable=SC2086  # the settings are words
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ORVU_CMAKE_ARGS:-}
  fi
}

# True when the configured build folder of ROOT has the target NAME.
orvu_has_target() {
  local build="${ORVU_BUILD_DIR:-$1/build}"
  grep -q "^build $2: phony" "$build/build.ninja" 2>/dev/null
}

orvu_build() {
  local root="$1"
  shift
  orvu_configure "$root"
  local build="${ORVU_BUILD_DIR:-$root/build}"
  local targets=()
  if [ $# -gt 0 ]; then targets=(--target "$@"); fi
  cmake --build "$build" --parallel "${ORVU_JOBS:-$(nproc)}" "${targets[@]}"
}
