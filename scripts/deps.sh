#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the suite
# need, when any of them is missing. Sourced by test.sh and run.sh.

nusk_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libsqlite3-dev sqlite3
  libgsf-1-dev
  libgtest-dev googletest
  clang libclang-rt-14-dev
  python3 python3-xlrd python3-xlwt
  fonts-noto-cjk
)

nusk_install_missing() {
  local missing=()
  local p
  for p in "${nusk_packages[@]}" "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || return 1
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || return 1
}
