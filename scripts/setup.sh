#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Idempotent: when everything is present it only asks dpkg and returns.
set -euo pipefail

PACKAGES=(
  # toolchain
  g++ clang cmake ninja-build ccache pkg-config libclang-rt-14-dev
  # engine libraries
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-dev
  libbullet-dev librecast-dev
  libopenal-dev libsndfile1-dev
  libfreetype-dev libmeshoptimizer-dev
  nlohmann-json3-dev libfmt-dev libspdlog-dev libglm-dev libstb-dev
  # video clips (VP8 in WebM: libavcodec decodes it, and encodes it through libvpx)
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the game shows Korean and Japanese text
  fonts-noto-cjk
  # the Debian package (cpack -G DEB works out its dependencies with dpkg-shlibdeps and file)
  dpkg-dev file
  # the package test validates its menu entry
  desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then SUDO="sudo"; else
    echo "setup: missing packages (${missing[*]}) and not root; install them with apt-get" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
