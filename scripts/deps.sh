#!/usr/bin/env bash
# Installs the Debian packages the build, the program and the tests need,
# asking apt only for what is missing; builds; starts a private X server.
# Sourced by the scripts in this folder.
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

# orvu_start_xvfb FIRST LAST: starts an Xvfb with a 1600 x 1000 screen on the
# first free display number from FIRST to LAST, exports DISPLAY for it and
# waits (up to five seconds) until it answers. The server's process id is
# left in ORVU_XVFB_PID (empty when every number was taken).
orvu_start_xvfb() {
  ORVU_XVFB_PID=""
  local n
  for n in $(seq "$1" "$2"); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
      ORVU_XVFB_PID=$!
      export DISPLAY=":$n"
      break
    fi
  done
  local _
  for _ in $(seq 1 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
}
